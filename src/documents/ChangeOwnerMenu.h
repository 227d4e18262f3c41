#pragma once

#include "platform/store/ManagedObject.h"

#include <QList>
#include <functional>

class QObject;

namespace tavrel {

class ManagedObjectContext;

// The change-owner item of the document lists' row menus. It is enabled while every document is the
// user's own and of a kind whose owner can change (documents, spreadsheets, drawings); its submenu
// lists the people who could become the owner, each once, then the entry that opens the change-owner
// dialog; with more people than a menu can show it has no submenu and opens the dialog itself. Its
// entries send "changeOwnership:" to the target.
class ChangeOwnerMenu
{
public:
    // The most people the submenu lists.
    static constexpr int kMostListed = 40;

    static void setup(QObject* item, const QList<ManagedObjectPtr>& documents, ManagedObjectContext* context,
                      QObject* target);

    // The same for documents too many to read whole: `enabled` tells whether every one is the user's
    // own and of such a kind, and `next` hands the documents that have people, in turn, until the
    // submenu has more than it lists (none: no more).
    static void setup(QObject* item, bool enabled, const std::function<ManagedObjectPtr()>& next,
                      QObject* target);
};

} // namespace tavrel
