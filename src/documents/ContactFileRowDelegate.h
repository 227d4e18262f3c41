#pragma once

#include "documents/SharedFileRowDelegate.h"

#include <memory>

namespace tavrel {

class TQItemPermissionTableCell;

// The document rows of the documents shared with one person, as that person's access: the
// document's thumbnail, title and collections from the row's roles (a new thumbnail is that row's
// dataChanged), and a button that removes the person's access (removeClicked); a document the person
// owns has none. The switch of the person's role is the list's row widget.
class ContactFileRowDelegate : public SharedFileRowDelegate
{
    Q_OBJECT
public:
    explicit ContactFileRowDelegate(TQTableView* table);
    ~ContactFileRowDelegate() override;

signals:
    void removeClicked(const ManagedObjectPtr& record);

protected:
    Cell* configureDocumentCell(const QModelIndex& index) override;
    void prototypesWereCopied() override;

private:
    std::unique_ptr<TQItemPermissionTableCell> m_permissionCell;
};

} // namespace tavrel
