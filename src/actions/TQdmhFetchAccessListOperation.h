#pragma once

#include "actions/TQStepChainOperation.h"
#include "model/FileEntryAbstract.h"
#include "platform/gdata/GDataFeedBase.h"

namespace tavrel {

class TQSessionProtocol;

// "FetchAccessList": reads the access list of "documentEntity" from the list's own feed, a page at a
// time ("FetchFeed" of the entry's access-list link), and stores who has access in this thread's
// context, the master context told of the save. It is how a document whose list was too large for a
// page of the document list (its record marked so) comes to be known. Each page is reduced to the
// grants it gives as it arrives, so that a list of a hundred thousand people is never held whole. The
// requester receives the stored record, or the error, after which the list stays not known and the
// record says that its read failed (read again at the next start, or when the document next changes).
class TQdmhFetchAccessListOperation : public TQStepChainOperation
{
    Q_OBJECT
public:
    // Entries asked for a page.
    static constexpr int kPageSize = 500;

    TQdmhFetchAccessListOperation();

    QStringList parameterKeys() const override;
    void setup() override;
    void willStartOperation(const TQOperationPtr& operation) override;
    void fetchFeedDidFinishWithResult(const QVariant& result, const QVariant& error);

    // The feed address of the document's access list asked for in pages; empty without one.
    static QUrl pagedAccessListURL(const FileEntryAbstract& document);
    // Asks for the lists of the records, each once, in the background of the session's document manager.
    static void fetchAccessLists(TQSessionProtocol* session, const QList<ManagedObjectPtr>& documents);
    // Asks for the list of every stored record whose list is not known (a run before ended first).
    static void fetchMissingAccessLists(TQSessionProtocol* session, ManagedObjectContext* context);

protected:
    QVariant resultForCaller() const override;

private:
    Error takePage(const GDataFeedPtr& page);
    Error store();
    // Marks the record's list as one whose read failed (or no longer), in this thread's context, the
    // master told.
    void markReadFailed(bool failed);

    TQOperationPtr m_fetchStep;
    QList<FileEntryAbstract::AccessGrant> m_grants;
    GDataEntryACLPtr m_general;
    ManagedObjectPtr m_stored;
};

} // namespace tavrel
