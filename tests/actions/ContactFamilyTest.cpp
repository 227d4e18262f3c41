/*
 * Checks that contact actions reach the service's contacts feed through the session's contact
 * manager. A test-only action "TestListContacts" pairs two handlers. The manager-side handler
 * forwards to the GData manager and passes the answer back, and the GData-side handler fetches the
 * default user's contacts feed. The tests call the contact manager directly, wait for the
 * requester's single callback, and then check either the feed and its entries or the error mapped
 * from a 401.
 */
#include "ActionsFixture.h"
#include "actions/ContactManagerHandler.h"
#include "actions/GDataContactHandler.h"
#include "actions/GDataResultValues.h"
#include "platform/gdata/GDataEntryContact.h"
#include "platform/gdata/GDataFeedContact.h"
#include "platform/runtime/ClassRegistry.h"
#include "support/WaitUntil.h"

namespace tavrel::test {

namespace {
// The keys of the last answer the store side of the test action received.
QStringList g_storeSideKeys;
} // namespace

// A contact action of the tests: the whole contacts feed, answered as it came.
class cmhTestListContacts : public ContactManagerHandler
{
    Q_OBJECT
public:
    void executeActionAndCall(const InvocationPtr& invocation, const QVariantMap& parameters) override
    {
        // Hands the invocation on to the GData manager under the same action name.
        gdataManager()->executeAction(QStringLiteral("TestListContacts"), invocation, parameters);
    }
    Q_INVOKABLE QVariantMap defaultCallbackForParams(const QVariantMap& result) override
    {
        // Keeps the keys of the answer as this side receives it, then passes the answer on
        // unchanged.
        g_storeSideKeys = result.keys();
        return result;
    }
};

class gdcmhTestListContacts : public GDataContactHandler
{
    Q_OBJECT
public:
    void executeActionAndCall(const InvocationPtr& invocation, const QVariantMap& parameters) override
    {
        const GDataServiceTicketPtr ticket = service()->fetchFeedWithURL(
            GDataServiceGoogleContact::contactFeedURLForUserID(QStringLiteral("default")), feedCallback());
        // The parameters are stored on the ticket under kParameterKey before the invocation is
        // parked on it. With no ticket, the caller is answered at once with noTicketError and no
        // result.
        if (ticket) {
            ticket->setProperty(kParameterKey, parameters);
            parkInvocation(ticket, invocation);
        } else
            callHighLevelInvocation(invocation, parameters, QVariant(), noTicketError());
    }
    Q_INVOKABLE QVariantMap defaultCallbackForParams(const QVariantMap& result) override { return result; }
};

TAVREL_REGISTER_CLASS(cmhTestListContacts)
TAVREL_REGISTER_CLASS(gdcmhTestListContacts)

using ContactFamilyTest = ActionsTest;

TEST_F(ContactFamilyTest, ContactActionsGoThroughTheContactsService)
{
    ActionRequester requester;
    // Called on the contact manager itself rather than through runAction, so the wait is done
    // here.
    m_account.session->contactManager()->executeAction(QStringLiteral("TestListContacts"),
                                                       requester.callback(), {});
    // Exactly one callback, within ten seconds.
    ASSERT_TRUE(waitUntil([&] { return requester.calls() == 1; }, 10000));
    EXPECT_TRUE(requester.error().isNull()) << requester.error().localizedDescription().toStdString();
    const auto feed = GDataResultValues::objectFromValue<GDataFeedContact>(requester.result());
    ASSERT_TRUE(feed);
    // The local service's contacts feed holds two entries in this account.
    EXPECT_EQ(feed->entries().size(), 2);
    EXPECT_FALSE(
        requests(QStringLiteral("GET"), QStringLiteral("/m8/feeds/contacts/default/full")).isEmpty());
}

TEST_F(ContactFamilyTest, AnUnauthorisedContactsServiceGives702)
{
    // A fault answers the contacts GETs with 401.
    m_account.service.addFault(
        {localservice::Fault::Status, QStringLiteral("GET"), QStringLiteral("^/m8/feeds/contacts/"), 5, 401});
    ActionRequester requester;
    m_account.session->contactManager()->executeAction(QStringLiteral("TestListContacts"),
                                                       requester.callback(), {});
    ASSERT_TRUE(waitUntil([&] { return requester.calls() == 1; }, 10000));
    // A 401 maps to the not-authorised code, not to the unexpected-error code.
    EXPECT_EQ(requester.error().code(), VUvodozuManager::kNotAuthorizedErrorCode);
    EXPECT_FALSE(requester.result().isValid());
}

} // namespace tavrel::test

#include "ContactFamilyTest.moc"
