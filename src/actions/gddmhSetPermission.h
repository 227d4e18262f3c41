#pragma once

#include "actions/GDataDocumentHandler.h"
#include "model/TQACLEntry.h"
#include "platform/gdata/GDataEntryACL.h"
#include "platform/gdata/GDataFeedACL.h"

namespace tavrel {

// "SetPermission", service side: one batch to the access list's batch address that updates the role
// of every person of "ACLEntries" already on "feedACL" and inserts the others, each with its own
// batch identifier ("batch_1", "batch_2" ...). People not named keep their entries. Entries that
// fail inside the accepted batch come back as 603. The owner's entry is never changed into another
// role (that would leave the document without an owner); naming only the owner sends nothing.
class gddmhSetPermission : public GDataDocumentHandler
{
    Q_OBJECT
public:
    void executeActionAndCall(const InvocationPtr& invocation, const QVariantMap& parameters) override;
    QVariantMap defaultCallbackForParams(const QVariantMap& result) override;

    // The batch entries for the new entries against the list, in their order; none for the owner.
    static QList<GDataEntryACLPtr> gdataACLEntriesWithACLFeed(const GDataFeedACL& feed,
                                                              const QList<GDataEntryACLPtr>& newEntries);
    // One entry per person or group, where the first names them: an address in other letters names the
    // same one, and the highest role asked for wins (two entries would be two inserts, the second
    // refused).
    static QList<TQACLEntry> foldedByAddress(const QList<TQACLEntry>& entries);
    // The list's first entry of the scope's type whose address is the scope's, in any letter case.
    static GDataEntryACLPtr ACLEntryWithScope(const GDataACLScope& scope, const GDataFeedACL& feed);
};

} // namespace tavrel
