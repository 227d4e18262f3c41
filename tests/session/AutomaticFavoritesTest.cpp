/*
 * Tests the session's automatic choice of favourite contacts against documents built by hand in
 * the store. Each test gives documents an owner and mail lists of editors, viewers and commenters,
 * saves, starts the choice and waits until choosingFavorites() turns false. The single queued
 * "UpdateMails" operation is then checked for its favourite flag and status id and awaited, and
 * the result is read back as the sorted addresses of Mail records marked favourite. Each test gets
 * a fresh session in SetUp, which TearDown destroys before the base class tears down.
 */
#include "SessionFixture.h"
#include "model/ContextFetch.h"
#include "model/FileEntryAbstract.h"
#include "model/Mail.h"
#include "model/TQMOCMaster.h"
#include "platform/store/FetchRequest.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

namespace tavrel::test {

namespace {

const QString kUser = QStringLiteral("ann@tavrel.test");

// A store of hand-made documents: who owns them and who edits, views or comments on them.
class AutomaticFavoritesTest : public SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        m_session = std::make_unique<TQSession>(makeAccount(kUser));
    }
    void TearDown() override
    {
        m_session.reset();
        SessionTest::TearDown();
    }

    TQMOCMaster* master() const { return m_session->mocManager()->masterMOC(); }
    std::shared_ptr<Mail> mail(const QString& address)
    {
        return Mail::mailEntityWithAddress(address, true, master());
    }
    std::shared_ptr<FileEntryAbstract> document(const QString& owner, const QStringList& editors,
                                                const QStringList& viewers = {},
                                                const QStringList& commenters = {},
                                                const QString& entity = QStringLiteral("File"))
    {
        // The entity defaults to "File"; passing "Category" makes a collection instead of a
        // document.
        const auto file = master()->insertNewObject<FileEntryAbstract>(entity);
        // m_count is incremented before use, so identifiers run doc1, doc2, … and stay unique
        // within one test.
        file->setValueForKey(QStringLiteral("identifier"), QStringLiteral("doc%1").arg(++m_count));
        file->setOwner(mail(owner));
        const auto mails = [this](const QStringList& addresses) {
            QList<std::shared_ptr<Mail>> list;
            for (const QString& address : addresses)
                list.append(mail(address));
            return list;
        };
        file->setEditors(mails(editors));
        file->setViewers(mails(viewers));
        file->setCommenters(mails(commenters));
        return file;
    }
    // The addresses marked as favourites in the store.
    QStringList favorites() const
    {
        FetchRequest request(QStringLiteral("Mail"));
        // Only mails whose favorite flag is true are returned, sorted so that expected lists can
        // be written in alphabetical order.
        request.setPredicate(Predicate::format(QStringLiteral("favorite == %@"), true));
        QStringList addresses;
        for (const auto& mail : ContextFetch::executeFetchRequestSafely<Mail>(master(), request))
            addresses.append(mail->address());
        addresses.sort();
        return addresses;
    }
    // Chooses, and waits until the request has run.
    QStringList chosen()
    {
        // The hand-made documents are saved before the choice is started.
        master()->save();
        m_session->createContactFavoritesAutomatically();
        EXPECT_TRUE(waitUntil([&] { return !m_session->choosingFavorites(); }, 10000));
        const QList<TQOperationPtr> queued =
            m_session->queueManager()->operationsMatchingName(QStringLiteral("UpdateMails"));
        EXPECT_EQ(queued.size(), 1);
        // When the count is not one, the parameter checks are skipped but the favourites are still
        // read, so the test fails on the count alone.
        if (queued.size() == 1) {
            const QVariantMap parameters = queued[0]->arguments();
            EXPECT_TRUE(parameters.value(QStringLiteral("isFavorite")).toBool());
            EXPECT_TRUE(parameters.value(QStringLiteral("statusID"))
                            .toString()
                            .startsWith(QLatin1String("favorites_")));
            // Waiting for the operation to finish is what lets favorites() see the marks it sets.
            EXPECT_TRUE(waitUntil([&] { return queued[0]->isFinished(); }, 10000));
        }
        return favorites();
    }

    std::unique_ptr<TQSession> m_session;
    int m_count = 0;
};

} // namespace

TEST_F(AutomaticFavoritesTest, TheFivePeopleSharedWithMostAreMarked)
{
    // p1 links 7 documents (the user's and others'), p2 6, ... p5 3, p6 2.
    const QStringList people{"p1@x.test", "p2@x.test", "p3@x.test", "p4@x.test", "p5@x.test", "p6@x.test"};
    for (int i = 0; i < 5; ++i)
        for (int n = 0; n < 7 - i; ++n)
            document(n % 2 ? kUser : QStringLiteral("other@x.test"), {people[i]});
    document(kUser, {people[5]});
    document(QStringLiteral("other@x.test"), {}, {people[5]});
    // A collection is no document: it does not count (else p6 would lead).
    for (int n = 0; n < 4; ++n)
        document(kUser, {}, {people[5]}, {}, QStringLiteral("Category"));

    // people.mid(0, 5) is p1 to p5, already in the alphabetical order favorites() returns.
    EXPECT_EQ(chosen(), people.mid(0, 5));
}

TEST_F(AutomaticFavoritesTest, OnlyTheUsersOwnDocumentsNameCandidates)
{
    // The owner's whole address counts, letter case ignored; an address that merely begins like the
    // user's is someone else.
    document(kUser.toUpper(), {QStringLiteral("friend@x.test")});
    document(kUser + QStringLiteral(".evil.test"), {QStringLiteral("stranger@x.test")});
    document(QStringLiteral("other@x.test"), {QStringLiteral("stranger@x.test")});
    // Commenting makes a candidate, but only edits, views and ownership count.
    document(kUser, {}, {}, {QStringLiteral("critic@x.test")});
    document(kUser, {}, {QStringLiteral("reader@x.test")});
    document(QStringLiteral("other@x.test"), {}, {QStringLiteral("reader@x.test")});

    EXPECT_EQ(chosen(), (QStringList{"critic@x.test", "friend@x.test", "reader@x.test"}));
}

TEST_F(AutomaticFavoritesTest, NoPeopleSendsAnEmptyList)
{
    // The document has no editors, viewers or commenters, yet chosen() still expects one
    // UpdateMails request, which marks nobody.
    document(kUser, {});
    EXPECT_TRUE(chosen().isEmpty());
}

TEST_F(AutomaticFavoritesTest, ExistingFavoritesAreKept)
{
    document(kUser, {QStringLiteral("friend@x.test")});
    // With a favourite already stored, the choice queues no UpdateMails request and the stored
    // favourite stays the only one.
    mail(QStringLiteral("chosen@x.test"))->setFavorite(true);
    master()->save();
    m_session->createContactFavoritesAutomatically();
    // The request would have been queued once they were chosen: nothing is.
    ASSERT_TRUE(waitUntil([&] { return !m_session->choosingFavorites(); }, 10000));
    EXPECT_TRUE(m_session->queueManager()->operationsMatchingName(QStringLiteral("UpdateMails")).isEmpty());
    EXPECT_EQ(favorites(), QStringList{QStringLiteral("chosen@x.test")});
}

} // namespace tavrel::test
