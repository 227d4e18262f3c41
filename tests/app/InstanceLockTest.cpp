#include "app/InstanceLock.h"

#include "app/InstanceChannel.h"
#include "platform/system/Paths.h"
#include "platform/system/TQLogger.h"
#include "support/TempHome.h"
#include "support/Unreadable.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

namespace tavrel {
namespace {

class InstanceLockTest : public test::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        TQLogger::resetForTesting();
        QDir().mkpath(QFileInfo(InstanceLock::fileName()).path());
    }
    void TearDown() override
    {
        for (const int fd : m_held)
            ::close(fd);
        TempHomeTest::TearDown();
    }

    // Another process's hold on the lock file: its own open file, locked, with the note written.
    void holdWithNote(const QByteArray& note)
    {
        const int fd =
            ::open(QFile::encodeName(InstanceLock::fileName()).constData(), O_RDWR | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        ASSERT_EQ(::ftruncate(fd, 0), 0);
        ASSERT_EQ(::write(fd, note.constData(), note.size()), note.size());
        m_held.append(fd);
    }
    static QByteArray noteOf(qint64 pid, const QString& channel)
    {
        return QByteArray::number(pid) + "\ntavrel\nsomehost\nmachine\nboot\n" + channel.toUtf8() + '\n';
    }
    static QString log()
    {
        QFile file(Paths::logFile());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QList<int> m_held;
};

// What a start finds in the data folder, and whether it may take the lock, must wait, or is refused.
// A holder not yet noted (a start of another session that has just locked) is another session's: the
// start is refused at once rather than after a long wait.
TEST_F(InstanceLockTest, AStartTakesWhatNobodyHoldsAndWaitsOnlyForItsOwnSession)
{
    const qint64 self = QCoreApplication::applicationPid();
    const QString here = InstanceChannel::serverName();
    struct Row
    {
        const char* name;
        std::function<void()> prepare;
        InstanceLock::State expected;
        const char* logged; // a line the refusal leaves in the log
    };
    const QList<Row> rows = {
        {"nothing there", [] {}, InstanceLock::State::Locked, nullptr},
        {"an empty file nobody holds",
         [] {
             QFile file(InstanceLock::fileName());
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         },
         InstanceLock::State::Locked, nullptr},
        {"the note of a holder that died",
         [&] {
             QFile file(InstanceLock::fileName());
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(noteOf(self, here));
         },
         InstanceLock::State::Locked, nullptr},
        {"held, note not written yet", [&] { holdWithNote(QByteArray()); },
         InstanceLock::State::HeldElsewhere, "E: Start: an unknown holder has locked"},
        {"held, a note that is no note", [&] { holdWithNote("\n\n\n"); }, InstanceLock::State::HeldElsewhere,
         "E: Start: an unknown holder has locked"},
        {"held by another session",
         [&] { holdWithNote(noteOf(self, QStringLiteral("/run/elsewhere.socket"))); },
         InstanceLock::State::HeldElsewhere, "uses"},
        {"held by this session", [&] { holdWithNote(noteOf(self, here)); }, InstanceLock::State::HeldHere,
         nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.prepare();
        const qsizetype logged = log().size();
        InstanceLock lock;
        QString error;
        QElapsedTimer elapsed;
        elapsed.start();
        EXPECT_EQ(lock.tryLock(&error), row.expected) << error.toStdString();
        EXPECT_EQ(lock.isLocked(), row.expected == InstanceLock::State::Locked);
        EXPECT_LT(elapsed.elapsed(), 1000);
        if (row.logged) {
            const QString written = log().mid(logged);
            EXPECT_TRUE(written.contains(QLatin1String(row.logged))) << written.toStdString();
            EXPECT_FALSE(written.contains(QStringLiteral("process 0"))) << written.toStdString();
        }
        lock.unlock();
        for (const int fd : std::as_const(m_held))
            ::close(fd);
        m_held.clear();
        QFile::remove(InstanceLock::fileName());
    }
}

// The holder's note is written with the lock: a start of this session while it runs waits for it, and
// takes the lock once it has let go, which removes the file.
TEST_F(InstanceLockTest, AWaitingStartTakesTheLockOnceTheHolderOfItsSessionLetsGo)
{
    InstanceLock first;
    ASSERT_TRUE(first.lock(0));
    QFile note(InstanceLock::fileName());
    ASSERT_TRUE(note.open(QIODevice::ReadOnly));
    EXPECT_TRUE(note.readAll().contains(InstanceChannel::serverName().toUtf8()));

    InstanceLock second;
    QString error;
    EXPECT_FALSE(second.lock(100, &error));
    EXPECT_EQ(second.state(), InstanceLock::State::HeldHere);
    EXPECT_EQ(error, QStringLiteral("another Tavrel still runs on this store"));

    auto waited = std::async(std::launch::async, [&second] { return second.lock(10000); });
    first.unlock();
    EXPECT_TRUE(waited.get());
    EXPECT_TRUE(second.isLocked());
    second.unlock();
    EXPECT_FALSE(QFile::exists(InstanceLock::fileName()));
}

// A lock that cannot be made is a failure with its reason, never a wait; a file left by another user
// that nobody holds is replaced.
TEST_F(InstanceLockTest, AFolderThatCannotBeWrittenFailsWithItsReasonAndAForeignLeftoverIsReplaced)
{
    const QString folder = QFileInfo(InstanceLock::fileName()).path();
    {
        QFile file(InstanceLock::fileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("4194304\nsomeone\n");
    }
    {
        // Read-only to us: made by another user, or by a root start.
        test::Unreadable readOnly(InstanceLock::fileName(),
                                  QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        InstanceLock lock;
        QString error;
        EXPECT_EQ(lock.tryLock(&error), InstanceLock::State::Locked) << error.toStdString();
    }
    QFile::remove(InstanceLock::fileName());

    test::Unreadable unwritable(folder, QFile::ReadOwner | QFile::ExeOwner);
    if (QFile probe(folder + QStringLiteral("/probe")); probe.open(QIODevice::WriteOnly) && probe.remove())
        GTEST_SKIP() << "this process writes into a read-only folder (root with its override kept)";
    InstanceLock lock;
    QString error;
    EXPECT_EQ(lock.tryLock(&error), InstanceLock::State::Failed);
    EXPECT_TRUE(error.contains(InstanceLock::fileName())) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("Permission denied"))) << error.toStdString();
}

} // namespace
} // namespace tavrel
