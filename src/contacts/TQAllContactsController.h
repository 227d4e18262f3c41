#pragma once

#include "actions/ContactActions.h"
#include "controls/TQDestinationDropDelegate.h"
#include "controls/TQTableViewDelegate.h"
#include "lists/TQFirstLevelViewController.h"

#include <QPointer>
#include <memory>

class QDropEvent;
class QMenu;

namespace tavrel {

class Cell;
class ContactRowDelegate;
class Mail;
class TQAlphaGroupedContactsController;
class TQDraggingMatrix;
class TQFlyerTableView;
class TQHostView;

// The list of the people the user knows: one row per visible mail address, under upper-cased letter
// headers unless grouping is off. From a row the user opens the person's page, stars or unstars
// people, hides them, edits one, exports them as vCard files, and drops documents or files onto a
// person to share or upload them with the role of the flyer button the drop lands on.
//
// Rows are drawn by its row delegate (ContactRowDelegate) with prototype cells (a header's, a
// person's) configured from the provider's roles; menus are made once and validated when shown. Main
// thread only.
class TQAllContactsController : public TQFirstLevelViewController,
                                public TQTableViewDelegate,
                                public TQDestinationDropDelegate
{
    Q_OBJECT
    Q_PROPERTY(bool disableGroupping READ disableGroupping WRITE setDisableGroupping)
public:
    // The flyer's columns: writer, reader, and commenter when one document that takes comments is dragged.
    static constexpr int kWriterColumn = 0;
    static constexpr int kReaderColumn = 1;
    static constexpr int kCommenterColumn = 2;

    explicit TQAllContactsController(const QString& nibName = QStringLiteral("AllContactsView"),
                                     QObject* parent = nullptr);
    ~TQAllContactsController() override;

    bool disableGroupping() const { return m_disableGroupping; }
    // Takes effect when the view is loaded.
    void setDisableGroupping(bool disable) { m_disableGroupping = disable; }

    int contentType() const override { return ContactsContent; }
    QString noSearchString() const override;
    void awakeFromNib() override;
    void viewDidInstall() override;
    void viewWillUninstall() override;
    void reactivate() override;
    void refresh() override;
    void setSortDescriptor(const std::optional<SortDescriptor>& descriptor) override;
    void setSearchString(const QString& searchString) override;

    TQAlphaGroupedContactsController* contacts() const;
    TQFlyerTableView* flyerTable();
    TQDraggingMatrix* permissionFlyer() const { return m_matrix; }
    QMenu* rowMenu();

    // --- Rows ---
    std::shared_ptr<Mail> mailAtRow(int row) const;
    bool isGroupRow(int row) const override;
    // The row of the open contextual menu, -1 when none.
    int clickedRow() const;
    // The people of the selected rows, in row order.
    QList<std::shared_ptr<Mail>> selectedMails() const;
    // The clicked row alone, else the selection.
    QList<std::shared_ptr<Mail>> clickedOrSelectedMails() const;
    bool tableViewShouldSelectRow(int row) override;

    // --- Table delegate ---
    bool respondsTo(TQTableViewDelegate::Method method) const override;
    bool tableViewShouldSelectRow(TQTableView* table, int row) override;
    void open(TQTableView* table) override;
    void deleteEntity(TQTableView* table) override;

    // --- Commands ---
    void showProfile(QObject* sender);
    void showDetails(QObject* sender) { showProfile(sender); }
    // Return on a row opens the person's page.
    void open(QObject* sender) { showProfile(sender); }
    void toggleFavoriteState(QObject* sender);
    void editContact(QObject* sender);
    void editEntity(QObject* sender) override;
    virtual void deleteContact(QObject* sender);
    void deleteEntity(QObject* sender) override;
    void exportTovCard(QObject* sender);
    void shareFiles(QObject* sender);
    void share(QObject* sender) override;
    void showSharedFiles(QObject* sender);
    void newGroup(QObject* sender);

    // Sharing files, groups and the shared-files view are not offered here; a person's commands need
    // the clicked row or a selection, editing exactly one selected person.
    static const CommandTable& commands();
    const CommandTable& commandTable() const override { return commands(); }

    // Writes the people's vCards into the folder; answers the files written.
    QStringList exportVCards(const QList<std::shared_ptr<Mail>>& mails, const QString& folder);

    // --- Drop onto a person (the drop delegate of the table and the flyer's matrix) ---
    bool acceptorCanAcceptDraggingInfo(QObject* acceptor, QDropEvent* info) override;
    bool acceptorValidateDraggingInfo(QObject* acceptor, QDropEvent* info) override;
    bool acceptorProcessDraggingInfo(QObject* acceptor, QDropEvent* info) override;
    // The role (TQACLEntry) of a flyer column.
    static int roleForFlyerColumn(int column);

protected:
    QWidget* loadView() override;
    QAbstractItemView* makeTable(QWidget* parent) override;
    void arrangedObjectsDidChange() override;
    // Sends "UpdateMails" for the people with the change and a status identifier of the verb.
    void updateMails(const QList<std::shared_ptr<Mail>>& mails, const ContactActions::MailChange& change,
                     const char* verb);

private:
    void fitFlyerToDocuments(int documents, bool commenterSupport);
    void noteHeightOfRows();
    void selectFirstContactRow();
    // Validators of the table.
    bool hasClickedOrSelectedMail(QObject* item);
    bool hasOneSelectedMail(QObject* item);
    bool validateFavoriteState(QObject* item);

    bool m_disableGroupping = false;
    QMenu* m_rowMenu = nullptr;
    TQHostView* m_flyer = nullptr;
    TQDraggingMatrix* m_matrix = nullptr;
    ContactRowDelegate* m_rowDelegate = nullptr;
};

} // namespace tavrel
