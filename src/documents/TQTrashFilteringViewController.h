#pragma once

#include "documents/TQAllItemsFilteringViewController.h"

#include <QPointer>

class QPushButton;

namespace tavrel {

class TQTrashItemsController;

// The trash place: the search and sort header over the trash list, with an "empty trash" button. The
// button is disabled, saying why, while the trash holds nothing. It asks first; once confirmed it stays
// disabled until the trash list shows nothing or the deletion has been answered (a failed one leaves
// records, and the user may try again).
class TQTrashFilteringViewController : public TQAllItemsFilteringViewController
{
    Q_OBJECT
public:
    explicit TQTrashFilteringViewController(QObject* parent = nullptr);
    ~TQTrashFilteringViewController() override;

    TQTrashItemsController* trashList() const;
    QPushButton* emptyTrashButton();

    // Asks whether to empty the trash, as a sheet on the view's window.
    void emptyTrash(QObject* sender);
    static const CommandTable& commands();
    const CommandTable& commandTable() const override { return commands(); }
    // The answer: the default button (1) deletes every trashed record for good.
    void alertDidEnd(int returnCode);
    void operationDidFinishWithResult(const QVariant& result, const QVariant& error) override;
    void viewDidInstall() override;

protected:
    QWidget* loadView() override;

private:
    void installEmptyTrashButton();
    void followDeletion();
    void stopFollowingDeletion();
    // Enabled while the trash holds something and no emptying is under way.
    void updateEmptyTrashButton();

    QPointer<QPushButton> m_emptyTrash;
    QMetaObject::Connection m_rowsConnection;
    QMetaObject::Connection m_deletionConnection;
    QMetaObject::Connection m_contentConnection;
    bool m_emptying = false;
};

} // namespace tavrel
