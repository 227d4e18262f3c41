#include "model/RecordLookupCache.h"

#include "StoreFixture.h"
#include "model/Category.h"
#include "model/Mail.h"

#include <gtest/gtest.h>
#include <optional>

namespace tavrel::test {

namespace {

class RecordLookup : public StoreFixture
{
};

} // namespace

// While a synchronisation's cache is installed, lookups answer what the store would: exact spelling
// first, then letter case ignored; deleted and renamed records are not answered under their old keys.
TEST_F(RecordLookup, MailsAnswerAsTheStoreDoes)
{
    auto ann = Mail::mailEntityWithAddress("Ann@X.com", true, moc());
    save();
    auto bob = Mail::mailEntityWithAddress("bob@y.com", true, moc()); // not saved yet

    const RecordLookupCache cache(moc());
    EXPECT_EQ(Mail::mailEntityWithAddress("Ann@X.com", moc()), ann);
    EXPECT_EQ(Mail::mailEntityWithAddress("ann@x.com", moc()), ann);
    EXPECT_EQ(Mail::mailEntityWithAddress("BOB@y.com", moc()), bob);
    EXPECT_FALSE(Mail::mailEntityWithAddress("carl@z.com", moc()));

    auto carl = Mail::mailEntityWithAddress("carl@z.com", true, moc());
    ASSERT_TRUE(carl);
    EXPECT_EQ(Mail::mailEntityWithAddress("CARL@Z.COM", true, moc()), carl);

    moc()->deleteObject(bob);
    EXPECT_FALSE(Mail::mailEntityWithAddress("bob@y.com", moc()));

    ann->setAddress("ann@new.com");
    EXPECT_FALSE(Mail::mailEntityWithAddress("Ann@X.com", moc()));
    EXPECT_EQ(Mail::mailEntityWithAddress("ANN@new.com", moc()), ann);

    // A later exact spelling wins over the case-blind match, as in the store.
    auto other = moc()->insertNewObject<Mail>("Mail");
    other->setAddress("Carl@z.com");
    EXPECT_EQ(Mail::mailEntityWithAddress("Carl@z.com", moc()), other);

    // An unsaved record that gave its address up leaves it to the one made after it, whatever the
    // path of the change.
    auto dan = Mail::mailEntityWithAddress("dan@w.com", true, moc());
    dan->setAddress("dan@v.com");
    auto next = Mail::mailEntityWithAddress("dan@w.com", true, moc());
    EXPECT_NE(next, dan);
    EXPECT_EQ(Mail::mailEntityWithAddress("DAN@W.com", moc()), next);
    EXPECT_EQ(Mail::mailEntityWithAddress("Dan@V.com", moc()), dan);
    next->setValueForKey("address", QStringLiteral("eve@q.com"));
    EXPECT_EQ(Mail::mailEntityWithAddress("EVE@q.com", moc()), next);
    EXPECT_FALSE(Mail::mailEntityWithAddress("dan@w.com", moc()));

    // Saved, the same answers come from the store.
    save();
    EXPECT_EQ(Mail::mailEntityWithAddress("dan@V.COM", moc()), dan);
    EXPECT_EQ(Mail::mailEntityWithAddress("eve@q.com", moc()), next);
    EXPECT_EQ(Mail::mailEntityWithAddress("ann@NEW.com", moc()), ann);
    EXPECT_FALSE(Mail::mailEntityWithAddress("dan@w.com", moc()));
}

// A whole access list's addresses at once find and make the records that one lookup after another
// would: stored ones whatever their letter case, one new record per address however it is spelt.
TEST_F(RecordLookup, AListOfAddressesAnswersAsOneLookupAfterAnother)
{
    for (const bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "with the cache" : "without the cache");
        moc()->reset();
        for (const auto& mail : moc()->executeFetchRequest<Mail>(FetchRequest("Mail")))
            moc()->deleteObject(mail);
        auto ann = Mail::mailEntityWithAddress("Ann@X.com", true, moc());
        save();
        std::optional<RecordLookupCache> cache;
        if (cached)
            cache.emplace(moc());
        const QList<std::shared_ptr<Mail>> mails = Mail::mailEntitiesWithAddresses(
            {"ann@x.com", "new@y.com", QString(), "NEW@y.com", "Ann@X.com", "new@y.com"}, moc());
        ASSERT_EQ(mails.size(), 6);
        EXPECT_EQ(mails.at(0), ann);
        EXPECT_EQ(mails.at(4), ann);
        ASSERT_TRUE(mails.at(1));
        EXPECT_EQ(mails.at(1)->address(), "new@y.com");
        EXPECT_FALSE(mails.at(2));
        EXPECT_EQ(mails.at(3), mails.at(1));
        EXPECT_EQ(mails.at(5), mails.at(1));
        EXPECT_EQ(Mail::mailEntityWithAddress("NEW@Y.COM", moc()), mails.at(1));
        save();
        EXPECT_EQ(moc()->countForFetchRequest(FetchRequest("Mail")), 2);
    }
}

TEST_F(RecordLookup, OnlyTheCachesContextAndThreadAreServed)
{
    auto category = moc()->insertNewObject<Category>("Category");
    category->setIdentifier("folder1");
    {
        RecordLookupCache cache(moc());
        EXPECT_EQ(RecordLookupCache::current(moc()), &cache);
        EXPECT_EQ(Category::categoryWithIdentifier("folder1", moc()), category);
        category->setIdentifier("folder2");
        EXPECT_FALSE(Category::categoryWithIdentifier("folder1", moc()));
        EXPECT_EQ(Category::categoryWithIdentifier("folder2", moc()), category);
        EXPECT_FALSE(RecordLookupCache::current(nullptr));
    }
    EXPECT_FALSE(RecordLookupCache::current(moc()));
}

} // namespace tavrel::test
