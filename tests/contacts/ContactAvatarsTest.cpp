#include "contacts/ContactAvatars.h"

#include "support/TestPictures.h"
#include "support/WaitUntil.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace tavrel {
namespace {

qint64 peakMemoryKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST(ContactAvatars, AThinPhotoIsReadWithoutALargeImage)
{
    // A few kilobytes on disk that scaled to cover the edge would take 1.6 GB.
    QTemporaryDir folder;
    const QString path = test::writePhoto(folder.path(), {1, 100000});
    ContactAvatars avatars(64);
    bool ready = false;
    QObject::connect(&avatars, &ContactAvatars::avatarReady, [&](const QString&) { ready = true; });
    const qint64 before = peakMemoryKilobytes();
    avatars.avatar(path);
    ASSERT_TRUE(test::waitUntil([&] { return ready; }, 60000));
    EXPECT_LT(peakMemoryKilobytes() - before, 100 * 1024);
    // The placeholder stands in for it.
    EXPECT_EQ(avatars.avatar(path).cacheKey(), avatars.avatar(QString()).cacheKey());
}

} // namespace
} // namespace tavrel
