#include "ActionsFixture.h"
#include "actions/ContactActions.h"
#include "actions/cmhUpdateMails.h"
#include "model/Contact.h"
#include "model/Mail.h"
#include "model/TQLocalizedStrings.h"
#include "model/TQMOCMaster.h"
#include "pipeline/VUvodozuHandler.h"
#include "pipeline/VUvodozuManager.h"
#include "support/SyncRecorder.h"
#include "support/WaitUntil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tavrel::test {

namespace {

// Bob shares Case 20 with the user, with Tim and Eve at mistyped addresses; the user shares Notes with
// Eve Other at the address Eve's correction would take, and with Zed, whom no contact names. Hidden
// Person is only in the address book of the service, so not listed.
const char* const kSeed = R"({
  "owner": {"email": "demo@tavrel.test", "name": "Demo User"},
  "contacts": [{"id": "c1", "name": "Eve Other", "emails": [{"address": "eve@example.com"}]},
               {"id": "c2", "name": "Hidden Person", "emails": [{"address": "hidden@example.com"}]},
               {"id": "c3", "name": "Tim", "emails": [{"address": "tim@example.comm"}]}],
  "documents": [
    {"resourceId": "document:case20", "kind": "document", "title": "Case 20", "owner": "bob@example.org",
     "acl": [{"scope": "user", "value": "demo@tavrel.test", "role": "writer"},
             {"scope": "user", "value": "tim@example.comm", "role": "reader"},
             {"scope": "user", "value": "eve@example.comm", "role": "writer"}]},
    {"resourceId": "document:notes", "kind": "document", "title": "Notes",
     "acl": [{"scope": "user", "value": "eve@example.com", "role": "reader"},
             {"scope": "user", "value": "zed@example.com", "role": "reader"}]}
  ]
})";

const QString kCase20 = QStringLiteral("document:case20");
const QString kTimTypo = QStringLiteral("tim@example.comm");
const QString kEveTypo = QStringLiteral("eve@example.comm");

} // namespace

// A correction of an address in the address book, against the local service: who has access stays what
// the service's access list says, and no two records hold one address, before and after the next
// synchronisation.
class MailCorrectionTest : public AccountTest
{
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        startService(m_account, TestAccount::smallAccount());
        ASSERT_FALSE(HasFatalFailure());
        QString error;
        ASSERT_TRUE(m_account.service.loadSeed(kSeed, &error)) << error.toStdString();
        m_account.useService();
        m_account.openSession();
        synchronise();
    }

    void synchronise()
    {
        SyncRecorder recorder;
        ASSERT_TRUE(m_account.runFull(recorder));
        ASSERT_TRUE(recorder.error.isNull());
    }

    std::shared_ptr<Mail> stored(const QString& address) const
    {
        return Mail::mailEntityWithAddress(address, m_account.master());
    }

    // How many records hold the address, letter case ignored.
    qint64 recordsOf(const QString& address) const
    {
        FetchRequest request(QStringLiteral("Mail"));
        request.setPredicate(Predicate::format(QStringLiteral("address ==[c] %@"), address));
        return m_account.master()->countForFetchRequest(request);
    }

    // Corrects the mail's address, naming it as the contact editor does.
    Error correct(const std::shared_ptr<Mail>& mail, const QString& address, const QString& name)
    {
        ContactActions::MailChange change;
        change.address = address;
        change.label = name;
        ActionRequester requester;
        const ActionRequest request = ContactActions::updateMails(
            {}, QVariantList{QVariant::fromValue<ManagedObjectPtr>(mail)}, change);
        m_account.session->contactManager()->executeAction(request.action, requester.callback(),
                                                           request.parameters);
        EXPECT_TRUE(waitUntil([&] { return requester.calls() > 0; }, 10000));
        return requester.error();
    }

    // The people of the document with their roles, "address role", as the store holds them.
    QStringList storedPeople(const QString& resourceId) const
    {
        const auto document = FileEntryAbstract::fileEntryAbstractWithIdentifier(
            FileEntryAbstract::identifierFromGDataResourceId(resourceId), m_account.master());
        QStringList people;
        if (!document)
            return people;
        if (const auto owner = document->owner())
            people << owner->address() + QStringLiteral(" owner");
        for (const auto& mail : document->editors())
            people << mail->address() + QStringLiteral(" writer");
        for (const auto& mail : document->viewers())
            people << mail->address() + QStringLiteral(" reader");
        people.sort();
        return people;
    }

    // The same, as the service holds them.
    QStringList servicePeople(const QString& resourceId) const
    {
        const QJsonObject seed = QJsonDocument::fromJson(m_account.service.exportSeed()).object();
        QStringList people;
        for (const QJsonValue& value : seed.value(QStringLiteral("documents")).toArray()) {
            const QJsonObject document = value.toObject();
            if (document.value(QStringLiteral("resourceId")).toString() != resourceId)
                continue;
            people << document.value(QStringLiteral("owner")).toString() + QStringLiteral(" owner");
            for (const QJsonValue& each : document.value(QStringLiteral("acl")).toArray())
                if (each.toObject().value(QStringLiteral("scope")).toString() == QLatin1String("user"))
                    people << each.toObject().value(QStringLiteral("value")).toString() + QLatin1Char(' ') +
                                  each.toObject().value(QStringLiteral("role")).toString();
        }
        // The owner is in the list too.
        people.removeDuplicates();
        people.sort();
        return people;
    }
};

TEST_F(MailCorrectionTest, ACorrectionMovesTheContactsEntryAndLeavesWhoHasAccessAsTheServiceHoldsIt)
{
    const QStringList atService = servicePeople(kCase20);
    ASSERT_EQ(atService.size(), 4);
    ASSERT_EQ(storedPeople(kCase20), atService);
    const auto typo = stored(kTimTypo);
    ASSERT_TRUE(typo && typo->visible().toBool() && typo->contact());

    EXPECT_TRUE(correct(typo, QStringLiteral("tim@example.com"), QStringLiteral("Tim Corrected")).isNull());

    const auto corrected = stored(QStringLiteral("tim@example.com"));
    ASSERT_TRUE(corrected);
    EXPECT_NE(corrected, typo);
    EXPECT_EQ(corrected->displayName(), QStringLiteral("Tim Corrected"));
    EXPECT_TRUE(corrected->visible().toBool());
    // The record the access list and the service's contact name keeps its address and nothing of the
    // entry the user corrected.
    EXPECT_EQ(typo->address(), kTimTypo);
    EXPECT_TRUE(typo->label().isNull());
    EXPECT_FALSE(typo->favorite().toBool());
    EXPECT_TRUE(typo->contact());
    EXPECT_EQ(storedPeople(kCase20), atService);

    // The next synchronisation reads the same lists again: nothing is undone and nothing made twice.
    synchronise();
    EXPECT_EQ(storedPeople(kCase20), atService);
    EXPECT_EQ(recordsOf(kTimTypo), 1);
    EXPECT_EQ(recordsOf(QStringLiteral("tim@example.com")), 1);
    EXPECT_EQ(stored(QStringLiteral("tim@example.com"))->displayName(), QStringLiteral("Tim Corrected"));
}

TEST_F(MailCorrectionTest, ACorrectionToAnAddressSomebodyListedHasIsRefusedAndSaidAndAnUnlistedOneTakesIt)
{
    const struct
    {
        QString from;
        QString to;
        QString says; // empty: taken
    } cases[] = {
        {kEveTypo, QStringLiteral("eve@example.com"),
         TQLocalizedStrings::localizedStringForKey(QStringLiteral("ContactAddressTaken"))
             .arg(QStringLiteral("eve@example.com"), QStringLiteral("Eve Other"))},
        {kEveTypo, QStringLiteral("EVE@Example.com"),
         TQLocalizedStrings::localizedStringForKey(QStringLiteral("ContactAddressTaken"))
             .arg(QStringLiteral("EVE@Example.com"), QStringLiteral("Eve Other"))},
        {kEveTypo, QStringLiteral("zed@example.com"),
         TQLocalizedStrings::localizedStringForKey(QStringLiteral("ContactAddressListed"))
             .arg(QStringLiteral("zed@example.com"))},
        // Only in the service's address book, not listed: the corrected entry goes to that record.
        {kTimTypo, QStringLiteral("hidden@example.com"), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to.toStdString());
        const auto mail = stored(c.from);
        ASSERT_TRUE(mail);
        const QString nameBefore = mail->displayName();
        const Error error = correct(mail, c.to, QStringLiteral("Corrected"));
        EXPECT_EQ(recordsOf(c.to), 1);
        EXPECT_EQ(mail->address(), c.from);
        if (!c.says.isEmpty()) {
            EXPECT_EQ(error.domain(), VUvodozuManager::kErrorDomain);
            EXPECT_EQ(error.code(), cmhUpdateMails::kAddressTakenErrorCode);
            EXPECT_EQ(error.localizedDescription(), c.says);
            EXPECT_TRUE(error.userInfo().value(VUvodozuHandler::kSameAgainKey).toBool())
                << "trying again cannot help";
            EXPECT_EQ(mail->displayName(), nameBefore);
            EXPECT_NE(stored(c.to)->displayName(), QStringLiteral("Corrected"));
            continue;
        }
        EXPECT_TRUE(error.isNull()) << error.description().toStdString();
        const auto holder = stored(c.to);
        EXPECT_EQ(holder->displayName(), QStringLiteral("Corrected"));
        EXPECT_TRUE(holder->visible().toBool());
        EXPECT_EQ(holder->contact()->name(), QStringLiteral("Hidden Person"));
    }
    EXPECT_EQ(storedPeople(kCase20), servicePeople(kCase20));
    synchronise();
    for (const char* address : {"eve@example.com", "zed@example.com", "hidden@example.com"})
        EXPECT_EQ(recordsOf(QLatin1String(address)), 1) << address;
    EXPECT_EQ(stored(QStringLiteral("hidden@example.com"))->displayName(), QStringLiteral("Corrected"));
}

} // namespace tavrel::test
