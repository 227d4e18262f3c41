#include "StoreTestModel.h"
#include "platform/runtime/FreedMemory.h"
#include "platform/runtime/Timing.h"
#include "platform/store/StoreCheckpointer.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace tavrel::test {

namespace {

constexpr int kNotes = 3000;
constexpr qint64 kMegabyte = 1 << 20;

} // namespace

// What a context's connection read stays in its page cache (up to 32 MB a connection) only while a
// context uses it: contexts come and go on every worker thread.
class StoreMemoryTest : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // No checkpoint opens a connection of its own while memory is counted.
        m_noCheckpoint.emplace(QString::fromLatin1(StoreCheckpointer::kIdleDelay.name()), 3600000);
        const QString body(1000, QLatin1Char('x'));
        for (int i = 0; i < kNotes; ++i)
            insert("Note", {{"title", QStringLiteral("note %1").arg(i)}, {"body", body}});
        Error error;
        ASSERT_TRUE(context().save(&error)) << error.description().toStdString();
        m_context->reset();
    }

    // Reads every note's text in a context of its own, which the store answers by reading the whole table.
    static qint64 scanEveryNote(ManagedObjectContext& reader)
    {
        FetchRequest request("Note");
        request.setPredicate(Predicate::format("body CONTAINS %@", QStringLiteral("never there")));
        return reader.countForFetchRequest(request);
    }

    std::optional<Timing::Override> m_noCheckpoint;
};

TEST_F(StoreMemoryTest, AConnectionKeepsNoCopyOfTheStoreOnceItsContextIsDoneOrMemoryIsReleased)
{
    const qint64 before = sqlite3_memory_used();
    {
        // A context that goes: its connection waits for the next context with nothing cached.
        ManagedObjectContext reader(m_coordinator);
        EXPECT_EQ(scanEveryNote(reader), 0);
        ASSERT_GT(sqlite3_memory_used() - before, 2 * kMegabyte) << "the scan cached the table";
    }
    EXPECT_LT(sqlite3_memory_used() - before, kMegabyte / 2);

    // A context that stays lets go of its cache when memory is released, and reads on as before.
    ManagedObjectContext reader(m_coordinator);
    EXPECT_EQ(scanEveryNote(reader), 0);
    ASSERT_GT(sqlite3_memory_used() - before, 2 * kMegabyte);
    FreedMemory::releaseNow();
    EXPECT_LT(sqlite3_memory_used() - before, kMegabyte / 2);
    EXPECT_EQ(reader.countForFetchRequest(FetchRequest("Note")), kNotes);
}

} // namespace tavrel::test
