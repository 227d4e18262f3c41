#pragma once

#include "platform/store/ManagedObject.h"
#include "sharing/PermissionRowDelegate.h"

namespace tavrel {

class TQLinkPermissionTableCell2;
class TQPermissionTableCell2;

// The rows of the people-with-access list of the document detail view: the same rows, whose role is an
// icon left of the remove button that opens the quick permission popover for that person (or the link)
// and the item, instead of a control over the row. The rows have no row widgets.
class PermissionIconRowDelegate : public PermissionRowDelegate
{
    Q_OBJECT
public:
    explicit PermissionIconRowDelegate(TQDynamicTableView* table);
    ~PermissionIconRowDelegate() override;

    // The item the popover changes.
    void setItem(const ManagedObjectPtr& item) { m_item = item; }

    QWidget* makeRowControl(const QModelIndex&) override { return nullptr; }

protected:
    Cell* cellForRow(const QModelIndex& index) const override;
    void prototypesWereCopied() override;

private:
    std::unique_ptr<TQPermissionTableCell2> m_personCell;
    std::unique_ptr<TQLinkPermissionTableCell2> m_linkCell;
    std::weak_ptr<ManagedObject> m_item;
};

} // namespace tavrel
