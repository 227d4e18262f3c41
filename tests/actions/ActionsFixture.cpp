/*
 * Provides the fixture for action tests. ActionRequester records each action callback's result,
 * error and thread under a mutex and counts the calls. ActionsTest logs into a small account,
 * copies its documents into the master context, and clears the account's journal. Its runAction
 * overloads then start an action or request and wait until the requester's call count rises.
 */
#include "ActionsFixture.h"

#include "actions/ContactManager.h"
#include "actions/DocumentManager.h"
#include "model/TQMOCMaster.h"
#include "platform/gdata/GDataEndpoints.h"
#include "platform/gdata/GDataFeedBase.h"
#include "platform/gdata/GDataServiceGoogleDocs.h"
#include "support/WaitUntil.h"

namespace tavrel::test {

void ActionRequester::actionDidFinishWithResult(const QVariant& result, const QVariant& error)
{
    // Runs before the new values are stored and outside the lock, so result() inside it still
    // returns the previous call's value.
    if (onCallback)
        onCallback(result);
    {
        std::lock_guard lock(m_mutex);
        m_result = result;
        // An error variant that holds anything other than an Error, an invalid variant included,
        // is recorded as a default Error.
        m_error = error.metaType() == QMetaType::fromType<Error>() ? error.value<Error>() : Error();
        m_thread = QThread::currentThread();
    }
    // Counted after the lock is released, so a waiter that sees the count rise finds the result,
    // error and thread already written.
    ++m_calls;
}

InvocationPtr ActionRequester::callback()
{
    // The invocation points at this requester, so the requester must outlive any action given it.
    return Invocation::invocationForSelector(QStringLiteral("actionDidFinishWithResult:error:"), this);
}

QVariant ActionRequester::result() const
{
    std::lock_guard lock(m_mutex);
    return m_result;
}

Error ActionRequester::error() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

QThread* ActionRequester::thread() const
{
    std::lock_guard lock(m_mutex);
    return m_thread;
}

void ActionsTest::SetUp()
{
    AccountTest::SetUp();
    startAccount(TestAccount::smallAccount());
    // ASSERTs inside startAccount only return from that helper, so this check is what stops SetUp
    // when one of them failed.
    ASSERT_FALSE(HasFatalFailure());
    fillStore();
    // Cleared last, after the store is filled, so each test's journal starts empty.
    m_account.service.clearJournal();
}

std::shared_ptr<FileEntryAbstract> ActionsTest::record(const QString& resourceId) const
{
    return FileEntryAbstract::fileEntryAbstractWithIdentifier(
        FileEntryAbstract::identifierFromGDataResourceId(resourceId), master());
}

// The account's documents as records of the master context, as the first synchronisation leaves them.
void ActionsTest::fillStore()
{
    GDataServiceGoogleDocs service;
    service.setAuthorizer(m_account.authentication);
    GDataFeedPtr feed;
    bool done = false;
    QUrl url = GDataEndpoints::docsExpandACLFeedURL();
    url.setQuery(QStringLiteral("showfolders=true"));
    service.fetchFeedWithURL(url,
                             [&](const GDataServiceTicketPtr&, const GDataObjectPtr& object, const Error&) {
                                 feed = std::dynamic_pointer_cast<GDataFeedBase>(object);
                                 done = true;
                             });
    // Waits up to 10000 ms. A failed fetch still sets done, and its null feed then fails the next
    // assert.
    ASSERT_TRUE(waitUntil([&] { return done; }, 10000));
    ASSERT_TRUE(feed);
    QList<QPair<std::shared_ptr<FileEntryAbstract>, GDataEntryPtr>> filled;
    for (const GDataEntryPtr& base : feed->entries()) {
        const auto entry = std::dynamic_pointer_cast<GDataEntryDocBase>(base);
        ASSERT_TRUE(entry);
        // A resource id starting with "folder:" becomes a Category record and anything else a File
        // record. Only files go into m_documentIds.
        const bool folder = entry->resourceID().startsWith(QLatin1String("folder:"));
        const auto stored = master()->insertNewObject<FileEntryAbstract>(folder ? QStringLiteral("Category")
                                                                                : QStringLiteral("File"));
        stored->fillAttributeFromGDataEntry(entry);
        filled.append({stored, entry});
        if (!folder)
            m_documentIds.append(entry->resourceID());
    }
    // Relationships once every record exists (collections link their parents).
    for (const auto& [stored, entry] : filled)
        stored->fillRelationshipFromGdataEntry(entry, master());
    master()->save();
    // The tests need at least three documents.
    ASSERT_GE(m_documentIds.size(), 3);
}

bool ActionsTest::runAction(const QString& action, ActionRequester& requester, const QVariantMap& parameters,
                            int timeoutMs)
{
    // Comparing with the count taken before this call lets one requester serve several actions in
    // a row. The result is false when no callback arrives within timeoutMs.
    const int before = requester.calls();
    documents()->executeAction(action, requester.callback(), parameters);
    return waitUntil([&] { return requester.calls() > before; }, timeoutMs);
}

bool ActionsTest::runAction(const ActionRequest& request, ActionRequester& requester, int timeoutMs)
{
    const int before = requester.calls();
    // Contacts requests go to the session's contact manager and every other request to the
    // documents manager. The wait works as in the overload above.
    VUvodozuManager* manager = request.manager == ActionRequest::Manager::Contacts
                                   ? static_cast<VUvodozuManager*>(m_account.session->contactManager())
                                   : static_cast<VUvodozuManager*>(documents());
    manager->executeRequest(request, requester.callback());
    return waitUntil([&] { return requester.calls() > before; }, timeoutMs);
}

} // namespace tavrel::test
