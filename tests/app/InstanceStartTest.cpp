#include "app/InstanceStart.h"

#include "app/InstanceChannel.h"
#include "app/InstanceLock.h"
#include "platform/system/Paths.h"
#include "platform/ui/StringTable.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

namespace tavrel {
namespace {

struct Sent
{
    bool taken = false;
    bool refused = false;
    QString error;
};

// A later start of this session, which blocks as a real one does, beside the loop that answers it.
std::future<Sent> sendInBackground(LaunchCommand::Verb verb, const QStringList& files = {})
{
    return std::async(std::launch::async, [verb, files] {
        Sent sent;
        sent.taken = InstanceChannel::sendToRunningInstance(LaunchCommand(verb, files), 5000, &sent.error,
                                                            &sent.refused);
        return sent;
    });
}

QMessageBox* shownBox()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    return nullptr;
}

class InstanceStartTest : public test::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        ASSERT_TRUE(m_channel.listen());
        QDir().mkpath(QFileInfo(InstanceLock::fileName()).path());
    }
    void TearDown() override
    {
        release();
        m_channel.close();
        TempHomeTest::TearDown();
    }
    // Another process holding the lock, noted with the channel it listens on.
    void hold(const QString& channel)
    {
        m_held = ::open(QFile::encodeName(InstanceLock::fileName()).constData(), O_RDWR | O_CREAT, 0644);
        ASSERT_GE(m_held, 0);
        ASSERT_EQ(::flock(m_held, LOCK_EX | LOCK_NB), 0);
        const QByteArray note = QByteArray::number(QCoreApplication::applicationPid()) +
                                "\ntavrel\nhost\nmachine\nboot\n" + channel.toUtf8() + '\n';
        ASSERT_EQ(::write(m_held, note.constData(), note.size()), note.size());
    }
    void release()
    {
        if (m_held >= 0)
            ::close(m_held);
        m_held = -1;
    }
    // Runs the check on the loop of refuse() or of the wait, every few milliseconds, until it answers
    // true.
    void whileRunning(std::function<bool()> check)
    {
        auto* timer = new QTimer(&m_channel);
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, check = std::move(check)] {
            if (check())
                timer->deleteLater();
        });
        timer->start();
    }

    InstanceChannel m_channel;
    int m_held = -1;
};

// Refused because another session holds the folder, a start keeps its session's channel while its alert
// shows: a later start of the session is told the refusal (and ends with a failure) instead of having its
// files taken and dropped. Closing the alert ends the start with status 1.
TEST_F(InstanceStartTest, ARefusedStartAnswersLaterStartsWithItsRefusalUntilItsAlertIsClosed)
{
    hold(QStringLiteral("/run/another-session.socket"));
    InstanceLock lock;
    InstanceStart start(lock, m_channel, true);
    QElapsedTimer elapsed;
    elapsed.start();
    ASSERT_FALSE(start.acquire());
    EXPECT_LT(elapsed.elapsed(), 1000);
    const QString told = StringTable::format(QStringLiteral("AnotherInstanceUsesDataFolder"),
                                             QDir::toNativeSeparators(Paths::dataHome()));
    EXPECT_EQ(start.refusal(), told);

    std::future<Sent> upload = sendInBackground(LaunchCommand::Verb::Upload, {QStringLiteral("/tmp/a.txt")});
    std::future<Sent> quit;
    QString shownText;
    whileRunning([&] {
        QMessageBox* box = shownBox();
        if (!box || upload.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return false;
        if (!quit.valid()) {
            quit = sendInBackground(LaunchCommand::Verb::Quit);
            return false;
        }
        if (quit.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return false;
        shownText = box->text();
        box->defaultButton()->click();
        return true;
    });
    EXPECT_EQ(start.refuse(), 1);
    EXPECT_EQ(shownText, told);
    for (std::future<Sent>* sent : {&upload, &quit}) {
        const Sent answer = sent->get();
        EXPECT_FALSE(answer.taken);
        EXPECT_TRUE(answer.refused);
        EXPECT_EQ(answer.error, told);
    }
}

// A start of this session while the one before is still saving waits for it; past a second it says so
// in a window, and meanwhile it takes no command it might then fail to run. The window goes once the
// lock is taken.
TEST_F(InstanceStartTest, AWaitPastASecondIsShownInAWindowThatGoesOnceTheLockIsTaken)
{
    hold(InstanceChannel::serverName());
    InstanceLock lock;
    InstanceStart start(lock, m_channel, true);
    const QString waiting = StringTable::format(QStringLiteral("WaitingForPreviousInstance"),
                                                QDir::toNativeSeparators(Paths::dataHome()));
    QElapsedTimer elapsed;
    elapsed.start();
    qint64 shownAfter = -1;
    QString shownText;
    std::future<Sent> activate;
    whileRunning([&] {
        QMessageBox* box = shownBox();
        if (!box)
            return false;
        if (shownAfter < 0) {
            shownAfter = elapsed.elapsed();
            shownText = box->text();
            activate = sendInBackground(LaunchCommand::Verb::Activate);
        }
        if (activate.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return false;
        release();
        return true;
    });
    EXPECT_TRUE(start.acquire(30000));
    EXPECT_TRUE(lock.isLocked());
    EXPECT_GE(shownAfter, InstanceStart::kQuietWaitMs);
    EXPECT_EQ(shownText, waiting);
    const Sent answer = activate.get();
    EXPECT_FALSE(answer.taken);
    EXPECT_TRUE(answer.refused);
    EXPECT_EQ(answer.error, waiting);
    EXPECT_EQ(shownBox(), nullptr);

    // Once it runs, the channel takes commands again.
    int received = 0;
    QObject::connect(&m_channel, &InstanceChannel::commandReceived, [&received] { ++received; });
    std::future<Sent> later = sendInBackground(LaunchCommand::Verb::Activate);
    ASSERT_TRUE(test::waitUntil(
        [&] { return later.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 10000));
    EXPECT_TRUE(later.get().taken);
    EXPECT_EQ(received, 1);
}

// A holder of this session that never ends: the start gives up with its reason, in the alert.
TEST_F(InstanceStartTest, AHolderThatNeverEndsRefusesTheStartWithItsReason)
{
    hold(InstanceChannel::serverName());
    InstanceLock lock;
    InstanceStart start(lock, m_channel, false);
    EXPECT_FALSE(start.acquire(300));
    EXPECT_EQ(start.refusal(), StringTable::format(QStringLiteral("PreviousInstanceDidNotEnd"),
                                                   QDir::toNativeSeparators(Paths::dataHome())));
    EXPECT_EQ(start.refuse(), 1);
}

} // namespace
} // namespace tavrel
