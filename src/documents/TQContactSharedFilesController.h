#pragma once

#include "documents/TQSharedFilesController.h"

#include <memory>

namespace tavrel {

class TQSwitchButton;

// The documents shared with one person as that person's access: each document row carries a switch
// for the person's role (view and edit, and comment where the document has commenters) and a button
// that removes the person's access; a document the person owns shows a disabled owner badge instead.
// Its link opens the document's detail view. Everything else is the shared-files list's.
class TQContactSharedFilesController : public TQSharedFilesController
{
    Q_OBJECT
public:
    explicit TQContactSharedFilesController(QObject* parent = nullptr);
    ~TQContactSharedFilesController() override;

    void setSearchString(const QString& searchString) override;
    void refresh() override;
    void viewDidUninstall() override;

    bool respondsTo(Method method) const override;
    QWidget* dynamicTableViewViewForRow(TQDynamicTableView* table, int row) override;

    // The switch of a row (its "row" property) moved: the person's new role on that document.
    void togglePermission(QObject* sender);
    // The person loses access to the row's document.
    void deleteContact(int row);
    // The detail view of the row's document.
    void clickLink(int row);
    void deleteDidFinishWithResult(const QVariant& result, const QVariant& error);

protected:
    QAbstractItemView* makeTable(QWidget* parent) override;
    // Rows of the person's access to each document (ContactFileRowDelegate).
    SharedFileRowDelegate* makeRowDelegate(TQTableView* table) override;
    // The detail view of the row's document.
    void rowLinkClicked(const ManagedObjectPtr& record) override;
};

} // namespace tavrel
