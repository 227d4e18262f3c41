/*
 * Takes the data folder's lock for this start: one attempt at first, and when this session's
 * previous instance still holds it, a wait in a local event loop that tries again every 50 ms.
 * During the wait, the channel refuses later starts with the waiting text, and after kQuietWaitMs
 * an informational alert offers to quit. acquire() must run before refusal() or refuse(), which
 * turn the state it left into a message. tell() writes that message to standard error and the log
 * and, where windows are seen, runs the application loop until the critical alert is answered.
 */
#include "app/InstanceStart.h"

#include "app/InstanceChannel.h"
#include "platform/system/Paths.h"
#include "platform/system/TQLog.h"
#include "platform/ui/Alert.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UiPlatform.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTextStream>
#include <QTimer>

namespace tavrel {

namespace {

// How often a waiting start looks again.
constexpr int kPollMs = 50;

QString dataFolder()
{
    return QDir::toNativeSeparators(Paths::dataHome());
}

} // namespace

InstanceStart::InstanceStart(InstanceLock& lock, InstanceChannel& channel, bool showsWindows)
    : m_lock(lock), m_channel(channel), m_showsWindows(showsWindows)
{}

bool InstanceStart::acquire(int timeoutMs)
{
    m_problem.clear();
    m_gaveUp = false;
    // A start that locks at once returns here without touching the interface.
    m_state = m_lock.tryLock(&m_problem);
    if (m_state == InstanceLock::State::Locked)
        return true;
    // What follows speaks to the user: the texts and images of the interface.
    UiPlatform::initialize();
    if (m_state == InstanceLock::State::HeldHere)
        m_state = wait(timeoutMs, &m_problem);
    return m_state == InstanceLock::State::Locked;
}

InstanceLock::State InstanceStart::wait(int timeoutMs, QString* problem)
{
    TQLog("Start: waiting for the Tavrel that runs on this store to end");
    // Set before the loop runs and cleared after it, so any command handed over while waiting is
    // answered with this text and dropped.
    m_channel.setRefusal(StringTable::format(QStringLiteral("WaitingForPreviousInstance"), dataFolder()));
    QEventLoop loop;
    QElapsedTimer elapsed;
    elapsed.start();
    InstanceLock::State state = InstanceLock::State::HeldHere;
    QPointer<Alert> window;
    QTimer poll;
    poll.setInterval(kPollMs);
    connect(&poll, &QTimer::timeout, &loop, [&] {
        // Any state but HeldHere ends the wait: Locked succeeds, while HeldElsewhere or Failed
        // goes to refusal().
        state = m_lock.tryLock(problem);
        if (state != InstanceLock::State::HeldHere) {
            loop.quit();
            return;
        }
        // On timeout the state stays HeldHere, so refusal() gives PreviousInstanceDidNotEnd; with
        // the default 60000 ms that is about 1200 polls.
        if (elapsed.elapsed() >= timeoutMs) {
            *problem = QStringLiteral("another Tavrel still runs on this store");
            loop.quit();
            return;
        }
        // Made at most once, only after the quiet second and only when windows are seen; being a
        // QPointer, the check also sees an alert deleted elsewhere.
        if (!window && m_showsWindows && elapsed.elapsed() >= kQuietWaitMs) {
            window = new Alert(this);
            window->setStyle(Alert::Style::Informational);
            window->setMessageText(
                StringTable::format(QStringLiteral("WaitingForPreviousInstance"), dataFolder()));
            window->setDefaultButtonTitle(StringTable::text(QStringLiteral("QuitApplication")));
            // Answering the alert ends the wait with the state still HeldHere; m_gaveUp then makes
            // refusal() empty, so refuse() says nothing more.
            window->beginSheet(nullptr, [&](int, bool) {
                TQLog("Start: the user gave up waiting for the Tavrel before");
                m_gaveUp = true;
                loop.quit();
            });
        }
    });
    poll.start();
    loop.exec();
    // The alert is hidden and deleted whether or not it was answered; deleting a null pointer does
    // nothing.
    if (window && window->messageBox())
        window->messageBox()->hide();
    delete window.data();
    m_channel.setRefusal(QString());
    return state;
}

QString InstanceStart::refusal() const
{
    // Giving up was the user's own choice, so there is nothing to tell.
    if (m_gaveUp)
        return QString();
    switch (m_state) {
    case InstanceLock::State::HeldElsewhere:
        return StringTable::format(QStringLiteral("AnotherInstanceUsesDataFolder"), dataFolder());
    case InstanceLock::State::HeldHere:
        return StringTable::format(QStringLiteral("PreviousInstanceDidNotEnd"), dataFolder());
    case InstanceLock::State::Failed:
        // Only this case adds the lock's own reason, taken from m_problem.
        return StringTable::format(QStringLiteral("DataFolderCannotBeLocked"), dataFolder(), m_problem);
    case InstanceLock::State::Unlocked:
    case InstanceLock::State::Locked:
        break;
    }
    return QString();
}

int InstanceStart::refuse()
{
    const QString message = refusal();
    // Empty when the user gave up, or when nothing failed: the status is 1 and nothing is shown.
    if (message.isEmpty())
        return 1;
    // The channel stays this session's until the alert is closed: a later start is told why nothing
    // runs, rather than handing its files to a process that will not run them.
    m_channel.setRefusal(message);
    return tell(message, m_showsWindows);
}

int InstanceStart::tell(const QString& message, bool showsWindows)
{
    // The standard error is written even when an alert follows.
    QTextStream(stderr) << "tavrel: " << message << "\n";
    TQLog("E: %@", message);
    if (!showsWindows)
        return 1;
    UiPlatform::initialize();
    // The alert goes when the answer has come, whether or not it freed itself as it closed.
    QObject owner;
    auto* alert = new Alert(&owner);
    alert->setStyle(Alert::Style::Critical);
    alert->setMessageText(message);
    // Any answer ends the application loop with status 1, which exec() returns as the exit status.
    alert->beginSheet(nullptr, [](int, bool) { QCoreApplication::exit(1); });
    return QCoreApplication::exec();
}

} // namespace tavrel
