/*
 * Exercises the contact manager's CreateMail and UpdateMails actions against the account's store
 * through the ActionsTest fixture. Each action is sent by name with a parameter map and a
 * requester's callback. The helpers wait for that callback, then read its result or error, and
 * compare the records they find by address in the master context. The cases cover a new record's
 * defaults, required parameters that are missing or of the wrong type, hiding several records in
 * one call, changing an address, and an empty list.
 */
#include "ActionsFixture.h"
#include "actions/ContactActions.h"
#include "actions/ContactManager.h"
#include "model/Mail.h"
#include "model/TQMOCMaster.h"
#include "pipeline/VUvodozuManager.h"
#include "support/WaitUntil.h"

namespace tavrel::test {

namespace {

// Action names as executeAction takes them, as strings, when a raw parameter map is sent instead
// of a request built by ContactActions.
const QString kCreateMail = QStringLiteral("CreateMail");
const QString kUpdateMails = QStringLiteral("UpdateMails");

} // namespace

class MailRecordsTest : public ActionsTest
{
protected:
    // Counts the calls made before sending, so a requester reused across several runs waits for a
    // new answer rather than an earlier one. Returns false only when no answer comes within the
    // 10000 passed to waitUntil. Whether that answer is an error is left to the caller.
    bool runContactAction(const QString& action, ActionRequester& requester, const QVariantMap& parameters)
    {
        const int before = requester.calls();
        m_account.session->contactManager()->executeAction(action, requester.callback(), parameters);
        return waitUntil([&] { return requester.calls() > before; }, 10000);
    }

    // Copies the extra parameters first and then inserts mailAddress, so the address argument
    // overrides any mailAddress in more. Returns null on no answer or an error, and also when the
    // result is not a Mail, because dynamic_pointer_cast gives null then.
    std::shared_ptr<Mail> created(const QString& address, const QVariantMap& more = {})
    {
        ActionRequester requester;
        QVariantMap parameters = more;
        parameters.insert(QStringLiteral("mailAddress"), address);
        if (!runContactAction(kCreateMail, requester, parameters) || !requester.error().isNull())
            return nullptr;
        return std::dynamic_pointer_cast<Mail>(requester.result().value<ManagedObjectPtr>());
    }

    // Looks the address up in the master context; null when no record holds it.
    std::shared_ptr<Mail> stored(const QString& address) const
    {
        return Mail::mailEntityWithAddress(address, master());
    }
};

TEST_F(MailRecordsTest, CreateMailWithOnlyAnAddressMakesAVisibleFavouriteWithoutLabel)
{
    const auto mail = created(QStringLiteral("typed@example.test"));
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail, stored(QStringLiteral("typed@example.test"))) << "the master context's record";
    EXPECT_EQ(mail->address(), QStringLiteral("typed@example.test"));
    // With only an address given, the record starts as a favourite and visible, with an empty
    // label.
    EXPECT_TRUE(mail->favorite().toBool());
    EXPECT_TRUE(mail->visible().toBool());
    EXPECT_TRUE(mail->label().isEmpty());

    // Passing isFavorite false overrides the favourite default, and mailLabel sets the label.
    const auto labelled =
        created(QStringLiteral("work@example.test"), {{QStringLiteral("mailLabel"), QStringLiteral("Work")},
                                                      {QStringLiteral("isFavorite"), false}});
    ASSERT_TRUE(labelled);
    EXPECT_EQ(labelled->label(), QStringLiteral("Work"));
    EXPECT_FALSE(labelled->favorite().toBool());
}

TEST_F(MailRecordsTest, MissingOrMistypedRequiredParametersAnswer701AndChangeNothing)
{
    // Counted before the rows run; the same count afterwards shows that no failed row added a
    // record.
    const qint64 mailsBefore = master()->countForFetchRequest(FetchRequest(QStringLiteral("Mail")));
    const struct
    {
        QString action;
        QVariantMap parameters;
    } rows[] = {
        {kCreateMail, {}},
        {kCreateMail, {{QStringLiteral("mailAddress"), 42}}},
        {kUpdateMails, {}},
        {kUpdateMails, {{QStringLiteral("mailEntities"), QStringLiteral("not a list")}}},
    };
    for (const auto& row : rows) {
        ActionRequester requester;
        // Asserted, so an action that never calls back fails here and not at the error checks
        // below.
        ASSERT_TRUE(runContactAction(row.action, requester, row.parameters));
        EXPECT_EQ(requester.error().domain(), VUvodozuManager::kErrorDomain) << row.action.toStdString();
        EXPECT_EQ(requester.error().code(), 701) << row.action.toStdString();
        // A failed action answers with an invalid QVariant, not an empty value.
        EXPECT_FALSE(requester.result().isValid());
    }
    EXPECT_EQ(master()->countForFetchRequest(FetchRequest(QStringLiteral("Mail"))), mailsBefore);
}

TEST_F(MailRecordsTest, UpdateMailsHidingAnAddressAlsoTakesItsFavouriteMark)
{
    const auto first = created(QStringLiteral("one@example.test"));
    const auto second = created(QStringLiteral("two@example.test"));
    ASSERT_TRUE(first && second);
    ActionRequester requester;
    ContactActions::MailChange change;
    // Asks to hide the records and mark them favourite at once; hiding wins, so both records end
    // up not favourite.
    change.visible = false;
    change.favorite = true;
    ASSERT_TRUE(
        runAction(ContactActions::updateMails({},
                                              QVariantList{QVariant::fromValue<ManagedObjectPtr>(first),
                                                           QVariant::fromValue<ManagedObjectPtr>(second)},
                                              change),
                  requester));
    EXPECT_TRUE(requester.error().isNull());
    // One result entry for each record given.
    EXPECT_EQ(requester.result().toList().size(), 2);
    for (const auto& mail : {first, second}) {
        EXPECT_FALSE(mail->visible().toBool());
        EXPECT_FALSE(mail->favorite().toBool());
    }
}

TEST_F(MailRecordsTest, UpdateMailsChangingTheAddressFindsTheRecordByItsOldOne)
{
    const auto mail = created(QStringLiteral("old@example.test"));
    ASSERT_TRUE(mail);
    ActionRequester requester;
    ContactActions::MailChange change;
    change.address = QStringLiteral("new@example.test");
    change.label = QStringLiteral("Home");
    ASSERT_TRUE(runAction(
        ContactActions::updateMails({}, QVariantList{QVariant::fromValue<ManagedObjectPtr>(mail)}, change),
        requester));
    EXPECT_TRUE(requester.error().isNull());
    EXPECT_EQ(mail->address(), QStringLiteral("new@example.test"));
    EXPECT_EQ(mail->label(), QStringLiteral("Home"));
    // The old address no longer finds a record, and the new one finds the same instance. The
    // record was changed in place, not replaced.
    EXPECT_FALSE(stored(QStringLiteral("old@example.test")));
    EXPECT_EQ(stored(QStringLiteral("new@example.test")), mail);
}

TEST_F(MailRecordsTest, UpdateMailsWithAnEmptyListAnswersAnEmptyList)
{
    ActionRequester requester;
    ASSERT_TRUE(
        runContactAction(kUpdateMails, requester, {{QStringLiteral("mailEntities"), QVariantList{}}}));
    EXPECT_TRUE(requester.error().isNull());
    // The result's type is exactly QVariantList, so an empty answer differs from the invalid
    // result a failure gives.
    EXPECT_EQ(requester.result().metaType(), QMetaType::fromType<QVariantList>());
    EXPECT_TRUE(requester.result().toList().isEmpty());
    // An empty list leaves no unsaved change in the master context.
    EXPECT_FALSE(master()->hasChanges());
}

} // namespace tavrel::test
