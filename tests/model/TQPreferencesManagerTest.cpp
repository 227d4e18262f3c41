/*
 * Checks the preferences manager's recent-documents list, last-update time, stored settings and
 * in-memory values, using a fixture that gives each test a temporary home. Recents are checked to
 * be newest first, free of duplicates and at most fifty long. The batch RecentDocuments::add is
 * compared against the same ids added one at a time. Tests reach the shared instance and also read
 * Settings directly under the manager's key constants, to see what was actually written.
 */
#include "model/TQPreferencesManager.h"

#include "model/RecentDocuments.h"
#include "platform/system/Settings.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace tavrel::test {

namespace {

class TQPreferencesManagerTest : public TempHomeTest
{
protected:
    // The manager is a shared instance, so its state carries across calls within a test; tests
    // reset the recents list where they rely on a known start.
    TQPreferencesManager& preferences() { return *TQPreferencesManager::sharedManager(); }
    // For example, ids(1, 3) gives id1, id2, id3. The list is empty when from is greater than to.
    static QStringList ids(int from, int to) // "id<from>" ... "id<to>"
    {
        QStringList list;
        for (int i = from; i <= to; ++i)
            list << QStringLiteral("id%1").arg(i);
        return list;
    }
};

} // namespace

TEST_F(TQPreferencesManagerTest, RecentsAreNewestFirstWithoutDuplicatesAndAtMostFifty)
{
    EXPECT_TRUE(preferences().allRecents().isEmpty());
    for (const QString& id : ids(1, 3))
        preferences().addRecent(id);
    EXPECT_EQ(preferences().allRecents(), (QStringList{"id3", "id2", "id1"}));

    // Re-adding an id already present moves it to the front instead of inserting a copy.
    preferences().addRecent(QStringLiteral("id1"));
    EXPECT_EQ(preferences().allRecents(), (QStringList{"id1", "id3", "id2"}))
        << "moved to the front, not added";
    // An empty id is ignored.
    preferences().addRecent(QString());
    EXPECT_EQ(preferences().allRecents().size(), 3);

    // Removing an id not in the list leaves the list as it was.
    preferences().removeRecents({QStringLiteral("unknown")});
    EXPECT_EQ(preferences().allRecents(), (QStringList{"id1", "id3", "id2"}));
    preferences().removeRecents({QStringLiteral("id3"), QStringLiteral("id2")});
    EXPECT_EQ(preferences().allRecents(), QStringList{"id1"});

    preferences().resetRecents();
    // After 51 additions id51 is newest and id1, the oldest, has been dropped, so the list runs
    // from id51 down to id2.
    for (const QString& id : ids(1, 51))
        preferences().addRecent(id);
    const QStringList recents = preferences().allRecents();
    ASSERT_EQ(recents.size(), 50);
    EXPECT_EQ(recents.first(), QStringLiteral("id51"));
    EXPECT_EQ(recents.last(), QStringLiteral("id2")) << "the oldest was dropped";
}

// Many opened at once are added in one write, in the order one by one would give: the last at the
// front, those already there moved, at most fifty kept.
TEST_F(TQPreferencesManagerTest, RecentsAddedTogetherStandAsIfAddedInTurn)
{
    const struct
    {
        const char* name;
        QStringList before;
        QStringList added;
    } rows[] = {
        {"into an empty list", {}, ids(1, 3)},
        {"some there already", ids(1, 4), {"id2", "new", "id4", QString()}},
        {"more than fifty", ids(1, 10), ids(20, 80)},
    };
    // Each row first builds the expected list by adding ids one at a time, then replays the same
    // starting list and adds the ids in a single batch call. The rows cover an empty start, ids
    // already present plus an empty one, and enough ids to push past fifty.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        preferences().resetRecents();
        for (const QString& id : row.before)
            preferences().addRecent(id);
        for (const QString& id : row.added)
            preferences().addRecent(id);
        const QStringList inTurn = preferences().allRecents();
        preferences().resetRecents();
        for (const QString& id : row.before)
            preferences().addRecent(id);
        RecentDocuments::add(row.added);
        EXPECT_EQ(preferences().allRecents(), inTurn);
    }
}

TEST_F(TQPreferencesManagerTest, AStoredListLongerThanFiftyIsTrimmed)
{
    // The stored list is written directly and is newest first. Reading it keeps its first fifty,
    // id1 to id50.
    Settings::setValue(TQPreferencesManager::kRecentFilesKey, ids(1, 60));
    EXPECT_EQ(preferences().allRecents(), ids(1, 50));
    // Adding one more id writes back fifty: the new id followed by id1 to id49, so id50 is
    // dropped.
    preferences().addRecent(QStringLiteral("new"));
    const QStringList stored = Settings::stringListValue(TQPreferencesManager::kRecentFilesKey);
    ASSERT_EQ(stored.size(), 50);
    EXPECT_EQ(stored.first(), QStringLiteral("new"));
    EXPECT_EQ(stored.last(), QStringLiteral("id49"));
}

TEST_F(TQPreferencesManagerTest, LastUpdateIsStoredAsIso8601AndOlderTextIsStillRead)
{
    EXPECT_FALSE(preferences().lastUpdate().isValid());
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7, 890), Qt::UTC);
    // Written in UTC as ISO 8601, including milliseconds, which read back unchanged.
    preferences().setLastUpdate(when);
    EXPECT_EQ(Settings::stringValue(TQPreferencesManager::kLastUpdateKey),
              QStringLiteral("2026-03-04T05:06:07.890Z"));
    EXPECT_EQ(preferences().lastUpdate(), when);

    const struct
    {
        const char* stored;
        QDateTime expected;
    } rows[] = {
        {"2026-03-04 06:06:07 +0100", QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC)},
        {"2026-03-04T05:06:07Z", QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC)},
        {"yesterday-ish", QDateTime()},
        {"", QDateTime()},
    };
    // Older stored text is still accepted. A time with a +0100 offset reads as one hour earlier in
    // UTC, an ISO text with Z reads as is, and unparseable or empty text gives an invalid time.
    for (const auto& row : rows) {
        Settings::setValue(TQPreferencesManager::kLastUpdateKey, QString::fromLatin1(row.stored));
        EXPECT_EQ(preferences().lastUpdate(), row.expected) << row.stored;
    }
    // What the locale itself writes reads back too.
    const QDateTime local(QDate(2025, 11, 2), QTime(14, 30, 0));
    // Text in the locale's long format also parses. It is compared in UTC because the source time
    // is local.
    Settings::setValue(TQPreferencesManager::kLastUpdateKey, QLocale().toString(local, QLocale::LongFormat));
    EXPECT_EQ(preferences().lastUpdate(), local.toUTC());

    // Setting a null time clears the stored value.
    preferences().setLastUpdate(QDateTime());
    EXPECT_FALSE(preferences().lastUpdate().isValid());
}

TEST_F(TQPreferencesManagerTest, SettingsReadTheirDefaultsAndNullRemoves)
{
    // With nothing stored, each getter returns its default: 0, false, a null string, a null byte
    // array and an empty URL.
    EXPECT_EQ(preferences().applicationLaunchPolicy(), 0);
    EXPECT_FALSE(preferences().hiddenFilesInFolder());
    EXPECT_TRUE(preferences().applicationsSuite().isNull());
    EXPECT_TRUE(preferences().downloadsBookmark().isNull());
    EXPECT_TRUE(preferences().documentsAppURL().isEmpty());

    preferences().setApplicationLaunchPolicy(1);
    preferences().setHiddenFilesInFolder(true);
    preferences().setApplicationsSuite(QStringLiteral("office"));
    preferences().setDownloadsBookmark(QByteArray("bookmark"));
    preferences().setDrawingsAppURL(
        QUrl::fromLocalFile(QStringLiteral("/usr/share/applications/draw.desktop")));
    preferences().setLastVersion(QStringLiteral("1.2"));
    EXPECT_EQ(preferences().applicationLaunchPolicy(), 1);
    EXPECT_TRUE(preferences().hiddenFilesInFolder());
    EXPECT_EQ(preferences().applicationsSuite(), QStringLiteral("office"));
    EXPECT_EQ(preferences().downloadsBookmark(), QByteArray("bookmark"));
    EXPECT_EQ(preferences().drawingsAppURL().toLocalFile(),
              QStringLiteral("/usr/share/applications/draw.desktop"));
    EXPECT_EQ(preferences().lastVersion(), QStringLiteral("1.2"));

    // A null or empty value removes the key from Settings instead of storing an empty one.
    preferences().setApplicationsSuite(QString());
    preferences().setDownloadsBookmark(QByteArray());
    preferences().setDrawingsAppURL(QUrl());
    EXPECT_FALSE(Settings::value(TQPreferencesManager::kAppSuiteKey).isValid());
    EXPECT_FALSE(Settings::value(TQPreferencesManager::kDownloadsBookmarkKey).isValid());
    EXPECT_FALSE(Settings::value(TQPreferencesManager::kDrawingsAppURLKey).isValid());
}

TEST_F(TQPreferencesManagerTest, TransientValuesLiveInMemoryOnly)
{
    // Transient values are kept only by the manager and never reach Settings. Setting a null value
    // clears the entry.
    preferences().setTransientValue(QStringLiteral("1"), TQPreferencesManager::kTQFirstLaunchKey);
    EXPECT_EQ(preferences().transientValueForKey(TQPreferencesManager::kTQFirstLaunchKey).toString(),
              QStringLiteral("1"));
    EXPECT_FALSE(Settings::value(TQPreferencesManager::kTQFirstLaunchKey).isValid());
    preferences().setTransientValue(QVariant(), TQPreferencesManager::kTQFirstLaunchKey);
    EXPECT_FALSE(preferences().transientValueForKey(TQPreferencesManager::kTQFirstLaunchKey).isValid());
}

} // namespace tavrel::test
