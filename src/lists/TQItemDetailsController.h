#pragma once

#include "lists/TQTableViewController.h"
#include "platform/store/ManagedObject.h"
#include "platform/ui/MessageNames.h"
#include "window/IItemView.h"

namespace tavrel {

// The base of the lists that show one aspect of a single record (its people, its collections, its
// preview). Their delete command never reaches the record itself: a list that removes something
// (a person's access) answers it for its own selection, the others leave it disabled. The record is
// deleted only by the command of the view that shows it.
class TQItemDetailsController : public TQTableViewController, public IItemView
{
    Q_OBJECT
public:
    using TQTableViewController::TQTableViewController;

    ManagedObjectPtr item() const { return m_item; }
    void setItem(const ManagedObjectPtr& item) override { m_item = item; }

    static const CommandTable& commands();
    const CommandTable& commandTable() const override { return commands(); }

private:
    ManagedObjectPtr m_item;
};

} // namespace tavrel
