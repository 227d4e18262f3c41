#pragma once

#include "common/SharingViewNames.h"

namespace tavrel {

// Registers the sharing views the window and the lists make by name (the share-with, change-owner
// and sharing settings dialogs, the people-with-access lists and the sharing details), and the quick
// permission and link popovers the cells open.
class SharingClasses : public SharingViewNames
{
public:
    static void registerClasses();
    static void unregisterClasses();
};

} // namespace tavrel
