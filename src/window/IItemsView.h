#pragma once

#include "platform/store/ManagedObject.h"

#include <QList>

namespace tavrel {

// A view of several records standing as one, made by design name like IItemView's: the sharing
// dialogs and settings, the sharing details and the collections of a selection.
class IItemsView
{
public:
    virtual ~IItemsView() = default;
    virtual void setItems(const QList<ManagedObjectPtr>& items) = 0;
};

} // namespace tavrel
