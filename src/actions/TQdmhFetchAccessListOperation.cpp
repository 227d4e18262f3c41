/*
 * Reads a document's access list through one heavy "FetchFeed" step. The step gets a feed URL
 * asking for pages of kPageSize entries and a callback that runs per page. takePage folds each
 * page into m_grants and m_general under m_stateMutex. When the step ends, store moves them out,
 * writes them onto the record in this thread's context, saves, and keeps the record as the result.
 * A failed read marks the record as failed instead. The static helpers schedule one such request
 * for each stored record, from the main thread.
 */
#include "actions/TQdmhFetchAccessListOperation.h"

#include "actions/CoreDataUpdateSupport.h"
#include "actions/DocumentActionSupport.h"
#include "actions/DocumentActions.h"
#include "actions/GDataResultValues.h"
#include "actions/TransferKeys.h"
#include "actions/gddmhFileList.h"
#include "model/ContextFetch.h"
#include "model/TQMOCManager.h"
#include "model/TQMOCMaster.h"
#include "pipeline/TQActionRequester.h"
#include "pipeline/TQSessionProtocol.h"
#include "pipeline/VUvodozuManager.h"
#include "platform/gdata/GDataEntryACL.h"
#include "platform/gdata/GDataFeedLink.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/runtime/ThreadDispatch.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/Predicate.h"
#include "platform/system/TQLog.h"

#include <QPointer>
#include <QSet>
#include <QUrlQuery>
#include <utility>

namespace tavrel {

TAVREL_REGISTER_CLASS(TQdmhFetchAccessListOperation)

namespace {

const QString kFetchFeed = QStringLiteral("FetchFeed");
// Argument key under which the step receives the paged list address.
const QString kFeedURL = QStringLiteral("feedURL");

} // namespace

TQdmhFetchAccessListOperation::TQdmhFetchAccessListOperation()
{
    // A long list takes as long as it is long; it never holds a view's answer up.
    setIsHeavy(true);
}

QStringList TQdmhFetchAccessListOperation::parameterKeys() const
{
    return {TransferKeys::kDocumentEntity};
}

// Without an entry, a link or an href, the URL is empty and willStartOperation adds no address.
// Any existing "max-results" is removed first, so "?max-results=25" becomes a single
// "max-results=500".
QUrl TQdmhFetchAccessListOperation::pagedAccessListURL(const FileEntryAbstract& document)
{
    const GDataEntryDocPtr entry = document.gdataEntry();
    const GDataFeedLinkPtr link = entry ? entry->ACLFeedLink() : nullptr;
    if (!link || link->href().isEmpty())
        return {};
    QUrl url = link->URL();
    QUrlQuery query(url);
    query.removeAllQueryItems(QStringLiteral("max-results"));
    query.addQueryItem(QStringLiteral("max-results"), QString::number(kPageSize));
    url.setQuery(query);
    return url;
}

void TQdmhFetchAccessListOperation::setup()
{
    // Setup builds the step only once; a chain already set up is kept.
    if (!operations().isEmpty())
        return;
    // The callback holds only a weak pointer, so the step does not keep this operation alive; once
    // it is gone, pages are ignored.
    const std::weak_ptr<Operation> weak = weak_from_this();
    const InvocationPtr pages = Invocation::invocationWithFunction(
        QStringLiteral("accessListPageDidArrive:"), [weak](Invocation& call) -> QVariant {
            const auto self = std::dynamic_pointer_cast<TQdmhFetchAccessListOperation>(weak.lock());
            if (!self)
                return {};
            // The page is the callback's third argument; takePage's error, if any, is the
            // callback's return value.
            const Error error =
                self->takePage(GDataResultValues::objectFromValue<GDataFeedBase>(call.argument(2)));
            return error.isNull() ? QVariant() : QVariant::fromValue(error);
        });
    m_fetchStep = makeStep(kFetchFeed, &TQdmhFetchAccessListOperation::fetchFeedDidFinishWithResult,
                           {{gddmhFileList::kFeedPageHandlerKey, QVariant::fromValue(pages)}});
    if (m_fetchStep) {
        m_fetchStep->setIsHeavy(true);
        setOperations({m_fetchStep});
    }
}

void TQdmhFetchAccessListOperation::willStartOperation(const TQOperationPtr& operation)
{
    TQStepChainOperation::willStartOperation(operation);
    QVariantMap arguments = operation->arguments();
    const auto record =
        DocumentActionSupport::documentFrom(this->arguments().value(TransferKeys::kDocumentEntity));
    // Without a record or a link, the step keeps its arguments with no feed address.
    if (const QUrl url = record ? pagedAccessListURL(*record) : QUrl(); url.isValid())
        arguments.insert(kFeedURL, url);
    setStepArguments(operation, arguments);
    // A list read again (after the user changed who has access) is no longer one whose read failed.
    if (record && record->accessListReadFailed())
        markReadFailed(false);
}

Error TQdmhFetchAccessListOperation::takePage(const GDataFeedPtr& page)
{
    // Once cancelled, each arriving page is answered with an error instead of being stored.
    if (isCancelled())
        return VUvodozuManager::unexpectedErrorWithReason(
            QStringLiteral("The access list is not wanted now"));
    if (!page)
        return {};
    std::lock_guard lock(m_stateMutex);
    for (const GDataEntryPtr& item : page->entries()) {
        const auto entry = std::dynamic_pointer_cast<GDataEntryACL>(item);
        const auto scope = entry ? entry->scope() : std::nullopt;
        if (!scope)
            continue;
        // A "default" or "domain" scope sets the general entry, and a later one replaces an
        // earlier one. Other entries become grants, and those accessGrantOf rejects are dropped.
        if (scope->type() == QLatin1String("default") || scope->type() == QLatin1String("domain"))
            m_general = entry->copyAs<GDataEntryACL>(); // the page goes when this returns
        else if (std::optional<FileEntryAbstract::AccessGrant> grant =
                     FileEntryAbstract::accessGrantOf(*entry))
            m_grants.append(std::move(*grant));
    }
    return {};
}

void TQdmhFetchAccessListOperation::fetchFeedDidFinishWithResult(const QVariant&, const QVariant& error)
{
    // On success the list is stored. On failure the record is marked failed unless the operation
    // was cancelled, so a cancelled read leaves no failure mark.
    Error failure = TQActionRequester::errorFromVariant(error);
    if (failure.isNull()) {
        failure = store();
    } else {
        TQLog("E: The access list could not be read: %@", failure.description());
        if (!isCancelled())
            markReadFailed(true);
    }
    stepDidAnswer(failure.isNull() ? QVariant() : QVariant::fromValue(failure));
}

void TQdmhFetchAccessListOperation::markReadFailed(bool failed)
{
    TQSessionProtocol* owner = session();
    TQMOCManager* stores = owner ? owner->mocManager() : nullptr;
    ManagedObjectContext* context = stores ? stores->managedObjectContextForCurrentThread() : nullptr;
    const auto record = DocumentActionSupport::documentFrom(arguments().value(TransferKeys::kDocumentEntity));
    // A list that became known meanwhile (the document changed, its list inline) failed nothing.
    if (!context || !record || record->managedObjectContext() != context || !record->accessListUnavailable())
        return;
    record->setAccessListReadFailed(failed);
    const Error error = CoreDataUpdateSupport::saveLocalContext(context, stores->masterMOC(),
                                                                QStringLiteral("FetchAccessListFailed"));
    if (!error.isNull())
        TQLog("E: Whether the access list of %@ could be read was not stored: %@", record->title(),
              error.description());
}

Error TQdmhFetchAccessListOperation::store()
{
    TQSessionProtocol* owner = session();
    TQMOCManager* stores = owner ? owner->mocManager() : nullptr;
    ManagedObjectContext* context = stores ? stores->managedObjectContextForCurrentThread() : nullptr;
    const auto record = DocumentActionSupport::documentFrom(arguments().value(TransferKeys::kDocumentEntity));
    // The record must live in this thread's context, because the writes and the save below use
    // that context.
    if (!context || !record || record->managedObjectContext() != context)
        return VUvodozuManager::unexpectedErrorWithReason(QStringLiteral("The document is not in the store"));
    QList<FileEntryAbstract::AccessGrant> grants;
    GDataEntryACLPtr general;
    {
        std::lock_guard lock(m_stateMutex);
        // Emptying the members under the lock lets the record writes run outside it, and a second
        // store finds nothing.
        grants.swap(m_grants);
        general = std::exchange(m_general, nullptr);
    }
    // The general entry may be null when no page held a "default" or "domain" scope.
    record->setGeneralACLWithGDataEntryACL(general, context);
    record->setUserPermissionWithGrants(grants, context);
    // Clearing the flag keeps fetchMissingAccessLists from picking this record again.
    record->setAccessListUnavailable(false);
    const Error error = CoreDataUpdateSupport::saveLocalContext(context, stores->masterMOC(),
                                                                QStringLiteral("FetchAccessList"));
    if (error.isNull()) {
        TQLog("Stored the access list of %@: %@ people", record->title(), QString::number(grants.size()));
        std::lock_guard lock(m_stateMutex);
        // Set only after a successful save, so a failed save leaves the caller's result empty.
        m_stored = record;
    }
    return error;
}

QVariant TQdmhFetchAccessListOperation::resultForCaller() const
{
    return recordResult(m_stored);
}

void TQdmhFetchAccessListOperation::fetchAccessLists(TQSessionProtocol* session,
                                                     const QList<ManagedObjectPtr>& documents)
{
    VUvodozuManager* manager = session ? session->documentManager() : nullptr;
    if (!manager || documents.isEmpty())
        return;
    // The records travel as identities: the asker's context goes with its worker thread, which may end
    // before the read starts. Only stored records have an identity the master context can find.
    QList<ManagedObjectID> identities;
    // Null records and those with temporary ids are dropped, since the master context cannot find
    // the latter.
    for (const ManagedObjectPtr& document : documents)
        if (document && !document->objectID().isTemporaryID())
            identities.append(document->objectID());
    if (identities.isEmpty())
        return;
    // Scheduled from the main thread, which outlives the synchronisation's worker that asks.
    QPointer<VUvodozuManager> documentsManager(manager);
    ThreadDispatch::performOnMainThread(
        [documentsManager, identities] {
            // The QPointer reads null once the manager is destroyed, and then nothing is asked.
            TQMOCMaster* master = documentsManager ? documentsManager->masterMOC() : nullptr;
            if (!master)
                return;
            // Those still in the store, asked in one statement rather than one each.
            QVariantList records;
            records.reserve(identities.size());
            for (const ManagedObjectID& identity : identities)
                records.append(QVariant::fromValue(master->objectWithID(identity)));
            FetchRequest stored(QStringLiteral("FileEntryAbstract"));
            stored.setPredicate(Predicate::format(QStringLiteral("SELF IN %@"), records));
            // One fetch confirms which identities are still in the store, rather than one lookup
            // per record.
            const QList<ManagedObjectID> found = master->executeFetchRequestForIDs(stored);
            const QSet<ManagedObjectID> present(found.cbegin(), found.cend());
            // The manager is checked again for each request, since it may go away during the loop.
            for (const ManagedObjectID& identity : identities)
                if (present.contains(identity) && documentsManager)
                    documentsManager->executeRequest(
                        DocumentActions::fetchAccessList({}, master->objectWithID(identity)), nullptr);
        },
        false);
}

void TQdmhFetchAccessListOperation::fetchMissingAccessLists(TQSessionProtocol* session,
                                                            ManagedObjectContext* context)
{
    if (!session || !context)
        return;
    FetchRequest request(QStringLiteral("FileEntryAbstract"));
    // Selects every record still marked as having an unknown list.
    request.setPredicate(Predicate::format(QStringLiteral("accessListUnavailable == YES")));
    Error error;
    const QList<ManagedObjectPtr> missing = ContextFetch::executeFetchRequestSafely(context, request, &error);
    // A fetch error is only logged; whatever list came back is still passed on, and an empty one
    // asks for nothing.
    if (!error.isNull())
        TQLog("E: The records whose access list is not known could not be read: %@", error.description());
    fetchAccessLists(session, missing);
}

} // namespace tavrel
