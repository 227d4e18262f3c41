#pragma once

#include "platform/runtime/Error.h"
#include "platform/store/ManagedObjectID.h"

#include <QList>
#include <QString>
#include <atomic>
#include <memory>

namespace tavrel {

class PersistentStoreCoordinator;

// Who becomes a favourite when the user has none yet: the people named on the user's own documents
// (as editors, viewers or commenters), those linked to the most documents first, at most a few. Read
// in a context of the calling thread (a thread of its own: an account of 100,000 documents names
// thousands), in a few statements, never a relationship per document.
class AutomaticFavorites
{
public:
    struct Choice
    {
        // The user has favourites already: nobody is chosen.
        bool favoritesExist = false;
        // Most linked first; ties by address.
        QList<ManagedObjectID> people;
        Error error;
        // Given up before it was made: nobody is chosen.
        bool cancelled = false;
    };

    // Reads nothing once the coordinator has gone; gives up between statements once `cancelled` is set.
    static Choice choose(const std::weak_ptr<PersistentStoreCoordinator>& store, const QString& user,
                         int most, const std::atomic<bool>* cancelled = nullptr);
};

} // namespace tavrel
