#pragma once

#include "model/DocumentRights.h"
#include "platform/store/FetchColumn.h"
#include "platform/store/ManagedObjectID.h"

#include <QString>

namespace tavrel {

class FileEntryAbstract;

// The few facts of a document that the validation of commands reads, kept by a list for each of its
// rows as the bits of one number: read with the rows' own fetch (one column the store answers in
// SQL) so that a menu over any number of selected rows reads bits, never records. The same facts
// come from a record at hand (of()), by the same rules; the rights they give are DocumentRights'.
class DocumentFacts
{
public:
    enum Fact : quint16 {
        // A collection (from the record's entity).
        Collection = 1 << 0,
        Starred = 1 << 1,
        New = 1 << 2,
        // The user owns it.
        Owned = 1 << 3,
        // The user is one of its writers, and its writers may share it.
        InvitingWriter = 1 << 4,
        // Its access list is not read yet.
        AccessUnknown = 1 << 5,
        // Of a kind whose owner can change (ownerMayChange).
        OwnerChangeable = 1 << 6,
        // Someone is one of its writers, commenters or readers.
        People = 1 << 7,
    };
    using Facts = quint16;
    // Every combination of facts is below this.
    static constexpr int kCombinations = 1 << 8;

    // The fetch column that reads them for the user (no user: none is the user's).
    static FetchColumn column(const QString& user);
    // The facts of a row of such a column's values, with the row's id.
    static Facts fromColumn(qint64 value, const ManagedObjectID& id);
    static Facts of(const FileEntryAbstract& record, const QString& user);
    // What the user may do with a document of these facts (for commands: nobody's address is known).
    static DocumentRights rights(Facts facts);
    // Whether the owner of a document of this resource id may be changed (documents, spreadsheets,
    // drawings).
    static bool ownerMayChange(const QString& resourceId);
};

} // namespace tavrel
