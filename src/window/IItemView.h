#pragma once

#include "platform/store/ManagedObject.h"

namespace tavrel {

// A view of one record that another part of the program makes by design name and hands the record
// to: the detail view and its tabs, the rename sheet, the share-with and change-owner dialogs. Those
// views live in the rooms above; what opens them reaches them through this.
class IItemView
{
public:
    virtual ~IItemView() = default;
    virtual void setItem(const ManagedObjectPtr& item) = 0;
};

} // namespace tavrel
