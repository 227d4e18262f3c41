// Acts on a selection of every row, in the program's own main window, offscreen, against the local
// service in a process of its own. Usage: bench_bulk [documents [collections [contacts]]] (20,000, one
// collection for a hundred documents up to 500, and 2,000 contacts unless given; BENCH_DOCUMENTS,
// BENCH_COLLECTIONS and BENCH_CONTACTS too). The window is the one the program makes
// (RealMainWindowController, signed in through the service's page as the program does with
// --sign-in-without-browser), with its lists, their selection and every handler the program connects.
// After the first synchronisation, each act is made as a user makes it: a click on the list, Ctrl+A,
// then the row menu's item (right click), the Delete key, a sidebar place, a drag, and every alert
// answered by its default button. The acts: Add Star, Remove Star, Mark as Viewed, Sharing Details,
// Collections (the window, then a tick), a drag onto a collection, Share With (the window, then an
// address), Copy Link, Change Owner where offered, Download, Move to Trash, Restore (from the Trash
// place), Move to Trash again and Delete Forever (from the Trash place). BENCH_ACTS (names, by commas)
// runs some of them.
//
// For each act, "name: value" lines prefixed by the act: the longest stretch the main thread spent away
// from its event loop and how many passed 100 ms (a 5 ms timer's lateness), the main thread's processor
// time, the time until its outcome was said (the progress ended, banner or not), the requests the
// service received and its own time answering them (by kind), the progress the status bar's top
// session showed (its names, its last part and total, how many steps were seen), the program's peak
// and current resident memory (the peak started anew before the act where the kernel allows), what
// the banner and the alerts said, the log's error lines, and what the service holds after it (a check
// that says "ok" or what is missing). An act that has not ended after BENCH_TIMEOUT seconds (600) says
// so and the run goes on; once the program's resident memory passes BENCH_MEMORY_LIMIT_MB (6,144; 0 for
// none) the run ends, the machine being shared. The start's figures come first: the first
// synchronisation's time, the main thread's stretches until it settled, and the memory then. Details go
// to stderr; the home folder goes at the end unless BENCH_KEEP is set.
#include "MainThreadWatch.h"
#include "ServiceProcess.h"
#include "WindowHand.h"
#include "app/ApplicationResources.h"
#include "app/CordelAppDelegate.h"
#include "app/CordelApplication.h"
#include "app/DirectSignIn.h"
#include "app/RealMainWindowController.h"
#include "chrome/TQFilteringViewController.h"
#include "controls/TQCollectionTableCell.h"
#include "controls/TQOutlineView.h"
#include "controls/TQTableView.h"
#include "documents/TQAllItemsController.h"
#include "documents/TQCollectionsViewController.h"
#include "lists/TQTimeGroupedFilesController.h"
#include "model/FileEntryAbstract.h"
#include "pipeline/TQOperation.h"
#include "platform/gdata/GDataEndpoints.h"
#include "platform/gdata/OAuth2SignIn.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/OperationQueue.h"
#include "platform/system/Paths.h"
#include "platform/system/TQLogger.h"
#include "platform/ui/DragBus.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UiPlatform.h"
#include "progress/TQProgressManager.h"
#include "progress/TQProgressSession.h"
#include "session/TQSession.h"
#include "session/TQSessionManager.h"
#include "support/BenchHome.h"
#include "window/ControlServicesFeed.h"
#include "window/SidebarMode.h"
#include "window/TQMainWindow.h"
#include "window/TQMainWindowController.h"
#include "window/TQNotificationController.h"
#include "window/TQSidebar.h"
#include "window/TQSidebarController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QDrag>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

using namespace tavrel;
using namespace tavrel::bench;

namespace {

int argOr(int argc, char** argv, int index, const char* env, int fallback)
{
    if (argc > index) {
        bool ok = false;
        const int value = QString::fromLocal8Bit(argv[index]).toInt(&ok);
        if (ok && value >= 0)
            return value;
    }
    return envInt(env, fallback);
}

void figure(const QString& name, const QString& value)
{
    std::printf("%s: %s\n", qPrintable(name), qPrintable(value));
    std::fflush(stdout);
}

void figure(const QString& name, double value)
{
    figure(name, QString::number(value, 'f', value == qint64(value) ? 0 : 1));
}

QString oneLine(QString text)
{
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.simplified();
}

// What one act is measured by, from its start to the end of its outcome.
class Act
{
public:
    struct Ending
    {
        bool ended = false;
        qint64 outcomeMs = 0;
        QString why; // when it has not ended: why not, if not the time limit
    };

    Act(QString name, MainThreadWatch* watch, ServiceProcess* service)
        : m_name(std::move(name)), m_watch(watch), m_service(service)
    {}

    const QString& name() const { return m_name; }

    // Starts the clocks, the service's time, the memory's peak, the banner's and the log's records.
    void begin()
    {
        m_service->command("clear-time");
        m_peakReset = Memory::resetPeak();
        m_said.clear();
        m_alerts.clear();
        m_logStart = QFileInfo(Paths::logFile()).size();
        m_cpuStart = MainThreadWatch::mainThreadCpuMs();
        m_clock.start();
        m_watch->restart();
    }
    qint64 elapsed() const { return m_clock.elapsed(); }
    void noteAlert(const QString& text) { m_alerts.append(oneLine(text)); }
    void noteBanner(const QString& text)
    {
        const QString line = oneLine(text);
        if (!line.isEmpty() && (m_said.isEmpty() || m_said.constLast() != line))
            m_said.append(line);
    }

    // What the status bar's top session says of its progress now.
    void noteProgress(const QString& name, quint64 part, quint64 total)
    {
        if (!name.isEmpty() && !m_progressNames.contains(name) && m_progressNames.size() < 4)
            m_progressNames.append(name);
        if (total == 0)
            return;
        if (total == m_progressTotal && part < m_progressPart)
            m_progressWentBack = true;
        if (total != m_progressTotal || part != m_progressPart)
            ++m_progressSteps;
        m_progressTotal = total;
        m_progressPart = part;
    }

    // Prints the act's figures; `check` is what the service holds, said as "ok ..." or what is wrong.
    void end(const Ending& ending, const QString& check)
    {
        const QString n = m_name + QLatin1Char('_');
        figure(n + QStringLiteral("longest_stretch_ms"), double(m_watch->longestMs()));
        figure(n + QStringLiteral("stretches_over_100ms"), double(m_watch->stretchesOverLimit()));
        figure(n + QStringLiteral("main_thread_cpu_ms"),
               double(MainThreadWatch::mainThreadCpuMs() - m_cpuStart));
        figure(n + QStringLiteral("total_ms"), double(ending.outcomeMs));
        if (!ending.ended)
            figure(n + QStringLiteral("ended"),
                   !ending.why.isEmpty()
                       ? ending.why
                       : QStringLiteral("no: BENCH_TIMEOUT after %1 s").arg(envInt("BENCH_TIMEOUT", 600)));
        const QByteArrayList time = m_service->command("time");
        qint64 requests = 0;
        qint64 micros = 0;
        QStringList kinds;
        for (const QByteArray& line : time) {
            if (line.startsWith("requests "))
                requests = line.mid(9).toLongLong();
            else if (line.startsWith("handling-us "))
                micros = line.mid(12).toLongLong();
            else if (kinds.size() < 6) {
                const QList<QByteArray> f = line.split(' ');
                if (f.size() >= 4)
                    kinds.append(QStringLiteral("%1 %2 %3 (%4 ms)")
                                     .arg(QString::fromUtf8(f[0]), QString::fromUtf8(f[2]),
                                          QString::fromUtf8(f.mid(3).join(' ')))
                                     .arg(f[1].toLongLong() / 1000));
            }
        }
        figure(n + QStringLiteral("requests"), double(requests));
        figure(n + QStringLiteral("service_ms"), double(micros / 1000));
        if (!kinds.isEmpty())
            figure(n + QStringLiteral("request_kinds"), kinds.join(QStringLiteral("; ")));
        figure(n + QStringLiteral("peak_rss_mb"), Memory::peakMb());
        figure(n + QStringLiteral("rss_mb"), Memory::residentMb());
        if (!m_peakReset)
            figure(n + QStringLiteral("peak_since"), QStringLiteral("the start (no clear_refs)"));
        if (!m_alerts.isEmpty())
            figure(n + QStringLiteral("alerts"), m_alerts.join(QStringLiteral(" | ")));
        if (!m_progressNames.isEmpty() || m_progressSteps > 0)
            figure(n + QStringLiteral("progress"),
                   QStringLiteral("%1; %2").arg(
                       m_progressNames.join(QStringLiteral(", ")),
                       m_progressSteps == 0
                           ? QStringLiteral("no measure")
                           : QStringLiteral("last %1 of %2, %3 steps seen%4")
                                 .arg(m_progressPart)
                                 .arg(m_progressTotal)
                                 .arg(m_progressSteps)
                                 .arg(m_progressWentBack ? QStringLiteral(", went back") : QString())));
        figure(n + QStringLiteral("said"),
               m_said.isEmpty() ? QStringLiteral("nothing") : m_said.join(QStringLiteral(" | ")));
        const QStringList errors = logErrors();
        figure(n + QStringLiteral("log_errors"), double(errors.size()));
        if (!errors.isEmpty())
            figure(n + QStringLiteral("log_first_error"), errors.constFirst());
        figure(n + QStringLiteral("service_check"), check);
    }

private:
    // The log's lines of errors and warnings written since the act began.
    QStringList logErrors() const
    {
        QFile log(Paths::logFile());
        QStringList errors;
        if (!log.open(QIODevice::ReadOnly) || !log.seek(m_logStart))
            return errors;
        while (!log.atEnd()) {
            const QString line = QString::fromUtf8(log.readLine()).trimmed();
            // What the offscreen platform cannot do (raise a window, grab the keyboard) is no error.
            if (line.contains(QLatin1String("This plugin does not support")))
                continue;
            if (line.contains(QLatin1String(" E: ")) || line.contains(QLatin1String("Warning")) ||
                line.contains(QLatin1String("Critical")) || line.contains(QLatin1String("Fatal")))
                errors.append(line.left(400));
        }
        return errors;
    }

    QString m_name;
    MainThreadWatch* m_watch;
    ServiceProcess* m_service;
    QElapsedTimer m_clock;
    qint64 m_cpuStart = 0;
    qint64 m_logStart = 0;
    bool m_peakReset = false;
    QStringList m_said;
    QStringList m_alerts;
    QStringList m_progressNames;
    quint64 m_progressPart = 0;
    quint64 m_progressTotal = 0;
    int m_progressSteps = 0;
    bool m_progressWentBack = false;
};

class Bench
{
public:
    Bench(ServiceProcess& service, MainThreadWatch& watch) : m_service(service), m_watch(watch)
    {
        const QStringList acts = qEnvironmentVariable("BENCH_ACTS").split(u',', Qt::SkipEmptyParts);
        m_acts = QSet<QString>(acts.cbegin(), acts.cend());
        m_timeoutMs = qint64(envInt("BENCH_TIMEOUT", 600)) * 1000;
        m_memoryLimitMb = envInt("BENCH_MEMORY_LIMIT_MB", 6144);
        // Every 50 ms: alerts answered (their clicks posted, so that what an answer starts is the
        // program's time) and the banner read.
        m_watch.setChore([this] { chore(); });
        QObject::connect(TQProgressManager::progressManager(), &TQProgressManager::hasActivityChanged,
                         &m_context, [this](bool active) {
                             if (!m_act)
                                 return;
                             m_activitySeen = m_activitySeen || active;
                             m_lastChangeMs = m_act->elapsed();
                         });
    }

    bool launch(CordelAppDelegate& delegate);
    void run();

private:
    bool wanted(const char* act) const
    {
        return !m_overLimit && (m_acts.isEmpty() || m_acts.contains(QLatin1String(act)));
    }
    void chore();
    // The list of a place, shown in the window; the place's sidebar button clicked first.
    TQAllItemsController* showPlace(SidebarMode mode);
    TQAllItemsController* listOf(SidebarMode mode);
    bool listSettled(TQAllItemsController* list) const;
    // Waits until the list has read the rows and nothing runs (at most a minute).
    void settle(TQAllItemsController* list);
    // A click on the list's first document row, then Ctrl+A; the selection's size.
    int selectAll(TQAllItemsController* list);
    int firstDocumentRow(TQAllItemsController* list) const;
    QPoint pictureOf(TQAllItemsController* list, int row) const;
    // The row menu opened by a right click on the first document row, its item for the command
    // chosen; false (and said) when the item is missing or disabled.
    bool chooseFromRowMenu(TQAllItemsController* list, const QString& command, QString* title = nullptr);
    // Waits for the outcome of what was started: the progress started and ended (or nothing started
    // within three seconds of the last change or stretch), no alert shown and no act's operation in
    // the queues, then half a second for the banner.
    Act::Ending waitForOutcome();
    // Waits for a window to show; the outcome's time is when it showed and painted.
    QWidget* waitForWindow(const QSet<QWidget*>& before, Act::Ending* ending);
    void closeWindow(QWidget* shown);

    void beginAct(const QString& name)
    {
        m_act = std::make_unique<Act>(name, &m_watch, &m_service);
        m_activitySeen = false;
        m_lastChangeMs = 0;
        std::fprintf(stderr, "%s: begins\n", qPrintable(name));
        m_act->begin();
    }
    void endAct(const Act::Ending& ending, const QString& check)
    {
        chore();
        m_act->end(ending, check);
        std::fprintf(stderr, "%s: ends\n", qPrintable(m_act->name()));
        m_act.reset();
    }
    void skipAct(const QString& name, const QString& why)
    {
        figure(name + QStringLiteral("_skipped"), why);
        std::fprintf(stderr, "%s: skipped: %s\n", qPrintable(name), qPrintable(why));
    }
    // "ok" when `missing` is 0, else how many of the total are not as they should be.
    static QString check(qint64 missing, qint64 total, const QString& what)
    {
        if (missing < 0 || total < 0)
            return QStringLiteral("the service's console did not answer");
        return missing == 0 ? QStringLiteral("ok: %1 of %1 %2").arg(total).arg(what)
                            : QStringLiteral("FAILED: %1 of %2 not %3").arg(missing).arg(total).arg(what);
    }

    // The acts.
    void markAct(const char* name, const QString& command, const QByteArray& notYet, const QByteArray& of,
                 const QString& what);
    void markViewed();
    void sharingDetails();
    void collections();
    void dragOntoCollection();
    void shareWith();
    void copyLink();
    void changeOwner();
    void download();
    void moveToTrash(const char* name);
    void restore();
    void deleteForever();

    ServiceProcess& m_service;
    MainThreadWatch& m_watch;
    QObject m_context;
    QSet<QString> m_acts;
    qint64 m_timeoutMs = 600000;
    // A machine shared with others is not the program's to fill: past this, the run ends.
    int m_memoryLimitMb = 6144;
    bool m_overLimit = false;
    std::unique_ptr<Act> m_act;
    bool m_activitySeen = false;
    qint64 m_lastChangeMs = 0;
    QString m_lastBanner;
    QList<QPointer<QWidget>> m_answered;
    TQMainWindowController* m_window = nullptr;
};

void Bench::chore()
{
    if (m_memoryLimitMb > 0 && !m_overLimit && Memory::residentMb() > m_memoryLimitMb) {
        m_overLimit = true;
        figure(QStringLiteral("aborted"), QStringLiteral("the program's resident memory passed %1 MB "
                                                         "(BENCH_MEMORY_LIMIT_MB)")
                                              .arg(m_memoryLimitMb));
    }
    // The banner's words, while it shows.
    if (TQNotificationController* banner = TQNotificationController::sharedNotificationController();
        banner && banner->isShown()) {
        const QString text = banner->plainText();
        if (text != m_lastBanner) {
            m_lastBanner = text;
            if (m_act) {
                m_act->noteBanner(text);
                m_lastChangeMs = m_act->elapsed();
            }
        }
    } else {
        m_lastBanner.clear();
    }
    if (TQProgressSession* top = TQProgressManager::progressManager()->topSession(); top && m_act)
        m_act->noteProgress(top->humanReadableName(), top->progressPart(), top->progressTotal());
    // Alerts: answered with their default button by a click of its own, in the loop.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        QList<QMessageBox*> boxes = top->findChildren<QMessageBox*>();
        if (auto* box = qobject_cast<QMessageBox*>(top))
            boxes.append(box);
        for (QMessageBox* box : boxes) {
            QAbstractButton* button = box->defaultButton();
            if (!box->isVisible() || !button || m_answered.contains(QPointer<QWidget>(box)))
                continue;
            m_answered.append(box);
            if (m_act) {
                m_act->noteAlert(box->text());
                m_lastChangeMs = m_act->elapsed();
            }
            std::fprintf(stderr, "  alert: %s\n", qPrintable(oneLine(box->text())));
            const QPointer<QAbstractButton> answer(button);
            QTimer::singleShot(0, [answer] {
                if (answer)
                    QTest::mouseClick(answer.data(), Qt::LeftButton);
            });
        }
    }
    m_answered.removeAll(QPointer<QWidget>());
}

bool Bench::launch(CordelAppDelegate& delegate)
{
    QElapsedTimer clock;
    clock.start();
    m_watch.restart();
    const qint64 cpu = MainThreadWatch::mainThreadCpuMs();
    delegate.applicationDidFinishLaunching();
    const auto window = [&]() -> TQMainWindowController* {
        IMainWindowController* shell = delegate.existingMainController();
        return shell ? qobject_cast<TQMainWindowController*>(shell->controllerObject()) : nullptr;
    };
    const auto running = [] {
        TQSession* session = TQSessionManager::sharedManager()->currentSession();
        return session && session->state() == TQSession::kRunning;
    };
    if (!hand::waitFor([&] { return window() && running(); }, 3600000)) {
        std::fprintf(stderr, "the window never showed a synchronised account\n");
        return false;
    }
    m_window = window();
    TQAllItemsController* list = listOf(SidebarMode::AllItems);
    if (!list || !hand::waitFor([&] { return listSettled(list); }, 3600000)) {
        std::fprintf(stderr, "All Items never listed the account\n");
        return false;
    }
    figure(QStringLiteral("first_sync_ms"), double(clock.elapsed()));
    // The tour over a first start (a window of its own, or over the main window): skipped, as a user
    // does. The click may take the tour and its buttons away.
    QList<QWidget*> tours = m_window->mainWindow()->findChildren<QWidget*>(QStringLiteral("splashWindow"));
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == QLatin1String("splashWindow"))
            tours.append(top);
    QPointer<QPushButton> skip;
    for (QWidget* tour : std::as_const(tours))
        for (QPushButton* button : tour->findChildren<QPushButton*>())
            if (tour->isVisible() && button->isVisible() &&
                button->text() == StringTable::text(QStringLiteral("SkipTour")))
                skip = button;
    if (skip)
        hand::click(skip, skip->rect().center());
    // What the first synchronisation leaves to do after the list shows: until nothing runs and the main
    // thread has answered for three seconds.
    QElapsedTimer quiet;
    quiet.start();
    int stretches = m_watch.stretchesOverLimit();
    hand::waitFor(
        [&] {
            if (m_watch.stretchesOverLimit() != stretches ||
                TQProgressManager::progressManager()->hasActivity()) {
                stretches = m_watch.stretchesOverLimit();
                quiet.restart();
            }
            return quiet.elapsed() > 3000;
        },
        600000);
    figure(QStringLiteral("start_settled_ms"), double(clock.elapsed() - 3000));
    figure(QStringLiteral("start_longest_stretch_ms"), double(m_watch.longestMs()));
    figure(QStringLiteral("start_stretches_over_100ms"), double(m_watch.stretchesOverLimit()));
    figure(QStringLiteral("start_main_thread_cpu_ms"), double(MainThreadWatch::mainThreadCpuMs() - cpu));
    figure(QStringLiteral("first_sync_peak_rss_mb"), Memory::peakMb());
    figure(QStringLiteral("first_sync_rss_mb"), Memory::residentMb());
    figure(QStringLiteral("service_peak_rss_mb"), m_service.peakRssMb());
    m_window->mainWindow()->activateWindow();
    hand::waitFor([&] { return m_window->mainWindow()->isActiveWindow(); }, 5000);
    return true;
}

TQAllItemsController* Bench::listOf(SidebarMode mode)
{
    TQViewController* shown = m_window->existingControllerForMode(mode);
    if (auto* filtering = qobject_cast<TQFilteringViewController*>(shown))
        shown = filtering->controller();
    return qobject_cast<TQAllItemsController*>(shown);
}

TQAllItemsController* Bench::showPlace(SidebarMode mode)
{
    const QList<QAbstractButton*> buttons = m_window->sidebarController()->sidebar()->buttons();
    QAbstractButton* button = buttons.value(int(mode) - 1);
    if (!button)
        return nullptr;
    hand::click(button, button->rect().center());
    TQAllItemsController* list = nullptr;
    hand::waitFor(
        [&] {
            list = listOf(mode);
            return list && list->view()->isVisible();
        },
        20000);
    return list;
}

bool Bench::listSettled(TQAllItemsController* list) const
{
    TQTimeGroupedFilesController* grouped = list->groupedProvider();
    return list->tableView() && list->tableView()->model() && list->tableView()->model()->rowCount() > 0 &&
           !list->isFetching() && (!grouped || grouped->factsAreCurrent());
}

void Bench::settle(TQAllItemsController* list)
{
    hand::waitFor([&] { return listSettled(list) && !TQProgressManager::progressManager()->hasActivity(); },
                  60000);
    hand::idle(300);
}

int Bench::firstDocumentRow(TQAllItemsController* list) const
{
    TQTableView* table = list->tableView();
    const int rows = table->model() ? table->model()->rowCount() : 0;
    for (int row = 0; row < rows && row < 200; ++row)
        if (!table->isGroupRow(row))
            return row;
    return -1;
}

QPoint Bench::pictureOf(TQAllItemsController* list, int row) const
{
    const QRect rect = list->tableView()->rectOfRow(row);
    return QPoint(rect.left() + 60, rect.center().y());
}

int Bench::selectAll(TQAllItemsController* list)
{
    TQTableView* table = list->tableView();
    const int row = firstDocumentRow(list);
    if (row < 0)
        return 0;
    table->scrollToTop();
    hand::click(table->viewport(), pictureOf(list, row));
    hand::key(table, Qt::Key_A, Qt::ControlModifier);
    hand::idle(50);
    return int(list->selectedRows().size());
}

bool Bench::chooseFromRowMenu(TQAllItemsController* list, const QString& command, QString* title)
{
    const int row = firstDocumentRow(list);
    if (row < 0)
        return false;
    hand::rightClick(list->tableView()->viewport(), pictureOf(list, row));
    QMenu* menu = nullptr;
    hand::waitFor([&] { return (menu = hand::shownMenu()) != nullptr; }, int(m_timeoutMs));
    QAction* item = hand::itemOf(menu, command);
    if (title)
        *title = item ? item->text() : QString();
    if (!item || !item->isEnabled() || !item->isVisible()) {
        QStringList items;
        for (QAction* each : menu ? menu->actions() : QList<QAction*>())
            if (!each->isSeparator())
                items.append(each->text() + (each->isEnabled() ? QString() : QStringLiteral(" (disabled)")));
        std::fprintf(
            stderr, "  %s: %s\n", qPrintable(command),
            !menu   ? "no menu showed"
            : !item ? qPrintable(QStringLiteral("not in the menu of ") + items.join(QStringLiteral(", ")))
                    : "its item is disabled");
        hand::closeMenus();
        return false;
    }
    std::fprintf(stderr, "  row menu: %s\n", qPrintable(item->text()));
    return hand::choose(menu, item);
}

// Whether the session's queues hold work other than the periodic update: an act's operation may wait
// or run for seconds before its progress shows.
bool queuedWork()
{
    TQSession* session = TQSessionManager::sharedManager()->currentSession();
    if (!session || !session->queueManager())
        return false;
    for (OperationQueue* queue :
         {session->queueManager()->heavyQueue(), session->queueManager()->lightQueue()})
        for (const OperationPtr& operation : queue->operations()) {
            const auto* named = dynamic_cast<const TQOperation*>(operation.get());
            if (!named || named->name() != QLatin1String("ChangesFeed"))
                return true;
        }
    return false;
}

Act::Ending Bench::waitForOutcome()
{
    Act::Ending ending;
    const auto alertShown = [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if ((qobject_cast<QMessageBox*>(top) && top->isVisible()))
                return true;
        return false;
    };
    QElapsedTimer quiet;
    quiet.start();
    int stretches = m_watch.stretchesOverLimit();
    ending.ended = hand::waitFor(
        [&] {
            if (m_overLimit)
                return true;
            // A stretch away from the loop may hold the start of the work: the quiet starts after it.
            if (TQProgressManager::progressManager()->hasActivity() || alertShown() || queuedWork() ||
                m_watch.stretchesOverLimit() != stretches) {
                stretches = m_watch.stretchesOverLimit();
                quiet.restart();
                return false;
            }
            const qint64 since = m_act->elapsed() - m_lastChangeMs;
            return since > 500 && quiet.elapsed() > (m_activitySeen ? 500 : 3000);
        },
        int(std::max<qint64>(1, m_timeoutMs - m_act->elapsed())));
    // The outcome came with the last change: the progress's end, the banner, an alert.
    ending.ended = ending.ended && !m_overLimit;
    ending.outcomeMs = ending.ended ? m_lastChangeMs : m_act->elapsed();
    if (m_overLimit)
        ending.why = QStringLiteral("no: the memory limit ended the run");
    return ending;
}

QWidget* Bench::waitForWindow(const QSet<QWidget*>& before, Act::Ending* ending)
{
    QWidget* shown = nullptr;
    ending->ended =
        hand::waitFor([&] { return (shown = hand::newWindow(before)) != nullptr; }, int(m_timeoutMs));
    if (shown)
        shown->repaint();
    ending->outcomeMs = m_act->elapsed();
    // What the window reads after it shows is the act's too: a second of the loop.
    const QPointer<QWidget> kept(shown);
    hand::idle(1000);
    return kept;
}

void Bench::closeWindow(QWidget* shown)
{
    const QPointer<QWidget> window(shown);
    if (!window)
        return;
    hand::key(window, Qt::Key_Escape);
    if (window && window->isVisible())
        window->close();
    hand::idle(200);
}

void Bench::markAct(const char* name, const QString& command, const QByteArray& notYet, const QByteArray& of,
                    const QString& what)
{
    if (!wanted(name))
        return;
    TQAllItemsController* list = showPlace(SidebarMode::AllItems);
    settle(list);
    const int selected = selectAll(list);
    figure(QLatin1String(name) + QStringLiteral("_rows"), double(selected));
    beginAct(QLatin1String(name));
    QString title;
    if (!chooseFromRowMenu(list, command, &title)) {
        m_act.reset();
        skipAct(QLatin1String(name), QStringLiteral("the row menu offers no %1").arg(command));
        return;
    }
    figure(QLatin1String(name) + QStringLiteral("_item"), title);
    const Act::Ending ending = waitForOutcome();
    endAct(ending, check(m_service.count(notYet), m_service.count(of), what));
}

void Bench::markViewed()
{
    if (!wanted("mark_viewed"))
        return;
    TQAllItemsController* list = showPlace(SidebarMode::AllItems);
    settle(list);
    figure(QStringLiteral("mark_viewed_rows"), double(selectAll(list)));
    beginAct(QStringLiteral("mark_viewed"));
    QString title;
    if (!chooseFromRowMenu(list, Commands::toggleViewedState, &title)) {
        m_act.reset();
        skipAct(QStringLiteral("mark_viewed"), QStringLiteral("the row menu offers no Mark as Viewed"));
        return;
    }
    // The item says which way it marks them.
    const bool viewed = title == StringTable::text(QStringLiteral("MenuMarkViewed"));
    figure(QStringLiteral("mark_viewed_item"), title);
    const Act::Ending ending = waitForOutcome();
    endAct(ending,
           check(m_service.count(viewed ? "untrashed+unhidden+unviewed" : "untrashed+unhidden+viewed"),
                 m_service.count("untrashed+unhidden"),
                 viewed ? QStringLiteral("viewed") : QStringLiteral("unviewed")));
}

void Bench::sharingDetails()
{
    if (!wanted("sharing_details"))
        return;
    TQAllItemsController* list = showPlace(SidebarMode::AllItems);
    settle(list);
    selectAll(list);
    beginAct(QStringLiteral("sharing_details"));
    const QSet<QWidget*> before = hand::shownWindows();
    if (!chooseFromRowMenu(list, Commands::showSharingContacts)) {
        m_act.reset();
        skipAct(QStringLiteral("sharing_details"), QStringLiteral("not offered"));
        return;
    }
    Act::Ending ending;
    const QPointer<QWidget> shown = waitForWindow(before, &ending);
    endAct(ending, shown ? QStringLiteral("ok: its window shows (%1)").arg(oneLine(shown->windowTitle()))
                         : QStringLiteral("FAILED: no window"));
    closeWindow(shown);
}

void Bench::collections()
{
    if (!wanted("collections_window") && !wanted("collections_tick"))
        return;
    TQAllItemsController* list = showPlace(SidebarMode::AllItems);
    settle(list);
    selectAll(list);
    beginAct(QStringLiteral("collections_window"));
    const QSet<QWidget*> before = hand::shownWindows();
    if (!chooseFromRowMenu(list, Commands::organize)) {
        m_act.reset();
        skipAct(QStringLiteral("collections_window"), QStringLiteral("not offered"));
        return;
    }
    Act::Ending ending;
    const QPointer<QWidget> shown = waitForWindow(before, &ending);
    TQCollectionsViewController* organize = nullptr;
    TQOutlineView* outline = shown ? shown->findChild<TQOutlineView*>() : nullptr;
    for (QWidget* at = outline; at && !organize; at = at->parentWidget())
        for (QObject* responder : ResponderChain::respondersBehind(at))
            if ((organize = qobject_cast<TQCollectionsViewController*>(responder)))
                break;
    // The first collection the window lists.
    QModelIndex target;
    if (organize)
        for (int row = 0; row < organize->outline()->rowCount() && !target.isValid(); ++row) {
            const QModelIndex index = organize->outline()->index(row, 0);
            if (!organize->outline()->isGroup(index))
                target = index;
            for (int child = 0; child < organize->outline()->rowCount(index) && !target.isValid(); ++child)
                if (!organize->outline()->isGroup(organize->outline()->index(child, 0, index)))
                    target = organize->outline()->index(child, 0, index);
        }
    endAct(ending, !shown             ? QStringLiteral("FAILED: no window")
                   : !organize        ? QStringLiteral("FAILED: the window holds no collections outline")
                   : target.isValid() ? QStringLiteral("ok: %1 rows").arg(organize->outline()->rowCount())
                                      : QStringLiteral("FAILED: it lists no collection to tick (%1 rows)")
                                            .arg(organize->outline()->rowCount()));
    if (!target.isValid() || !wanted("collections_tick")) {
        if (wanted("collections_tick"))
            skipAct(QStringLiteral("collections_tick"), QStringLiteral("no collection to tick"));
        closeWindow(shown);
        return;
    }
    const auto collection =
        std::dynamic_pointer_cast<FileEntryAbstract>(organize->outline()->recordAt(target));
    const QByteArray folder = collection ? collection->resourceId().toUtf8() : QByteArray();
    figure(QStringLiteral("collections_tick_collection"), collection ? collection->title() : QString());
    outline->scrollTo(target);
    auto* cell = dynamic_cast<TQCollectionTableCell*>(organize->cellForIndex(target));
    const QPoint box =
        cell ? cell->frameForStateCellInBounds(outline->visualRect(target)).center().toPoint() : QPoint();
    beginAct(QStringLiteral("collections_tick"));
    hand::click(outline->viewport(), box);
    const Act::Ending ticked = waitForOutcome();
    const qint64 files = m_service.count("untrashed+unhidden+files");
    endAct(ticked, check(files - m_service.count("untrashed+unhidden+files+in:" + folder), files,
                         QStringLiteral("documents in ") + QString::fromUtf8(folder)));
    closeWindow(shown);
}

void Bench::dragOntoCollection()
{
    if (!wanted("drag"))
        return;
    TQAllItemsController* list = showPlace(SidebarMode::AllItems);
    settle(list);
    selectAll(list);
    // What the list's drag carries, as it starts it.
    QMimeData carried;
    QPointer<QObject> source;
    QObject observer;
    NotificationCenter::defaultCenter().addObserver(
        &observer, DragBus::kDragDidBeginNotification, QVariant(), [&](const Notification& notification) {
            if (!carried.formats().isEmpty())
                return;
            source = notification.object().value<QObject*>();
            const quint64 sequence = notification.userInfo().value(DragBus::kDragSequenceKey).toULongLong();
            if (source)
                for (QDrag* drag : source->findChildren<QDrag*>(Qt::FindDirectChildrenOnly))
                    if (DragBus::sequence(drag->mimeData()) == sequence)
                        for (const QString& format : drag->mimeData()->formats())
                            carried.setData(format, drag->mimeData()->data(format));
        });
    beginAct(QStringLiteral("drag"));
    const int row = firstDocumentRow(list);
    const QPoint from = pictureOf(list, row);
    hand::pressAndDrag(list->tableView()->viewport(), from, from + QPoint(0, 80),
                       [&] { return !carried.formats().isEmpty(); });
    NotificationCenter::defaultCenter().removeObserver(&observer);
    if (carried.formats().isEmpty()) {
        m_act.reset();
        skipAct(QStringLiteral("drag"), QStringLiteral("the list started no drag"));
        return;
    }
    // The drag goes on over the window as the pointer moves: it rests on the sidebar's Collections
    // place until it opens, goes into its list and lets go on the first collection's row.
    const quint64 sequence = DragBus::postBegin(source ? source.data() : list->tableView(), &carried);
    TQSidebar* sidebar = m_window->sidebarController()->sidebar();
    QAbstractButton* place = sidebar->buttons().value(int(SidebarMode::Collections) - 1);
    const QPoint at = place->geometry().center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &carried, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(sidebar, &enter);
    TQAllItemsController* target = nullptr;
    hand::waitFor(
        [&] {
            QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &carried,
                                Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(sidebar, &move);
            target = listOf(SidebarMode::Collections);
            return sidebar->activeButton() == place && target && target->view()->isVisible() &&
                   listSettled(target);
        },
        20000);
    QDragLeaveEvent leave;
    QApplication::sendEvent(sidebar, &leave);
    const int collectionRow = target ? firstDocumentRow(target) : -1;
    QByteArray folder;
    bool dropped = false;
    if (collectionRow >= 0) {
        const auto collection =
            std::dynamic_pointer_cast<FileEntryAbstract>(target->recordAtRow(collectionRow));
        folder = collection ? collection->resourceId().toUtf8() : QByteArray();
        figure(QStringLiteral("drag_collection"), collection ? collection->title() : QString());
        QWidget* viewport = target->tableView()->viewport();
        const QPoint over = pictureOf(target, collectionRow);
        QDragEnterEvent into(over, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &carried, Qt::LeftButton,
                             Qt::NoModifier);
        QApplication::sendEvent(viewport, &into);
        QDragMoveEvent move(over, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &carried, Qt::LeftButton,
                            Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QDropEvent drop(QPointF(over), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &carried,
                        Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        dropped = drop.isAccepted();
    }
    DragBus::postEnd(source ? source.data() : list->tableView(), sequence,
                     dropped ? Qt::LinkAction : Qt::IgnoreAction);
    if (!dropped) {
        endAct({true, m_act->elapsed(), {}}, QStringLiteral("FAILED: the collection's row took no drop"));
        return;
    }
    const Act::Ending ending = waitForOutcome();
    const qint64 files = m_service.count("untrashed+unhidden+files");
    endAct(ending, check(files - m_service.count("untrashed+unhidden+files+in:" + folder), files,
                         QStringLiteral("documents in ") + QString::fromUtf8(folder)));
}

void Bench::shareWith()
{
    if (!wanted("share_with_window") && !wanted("share_with"))
        return;
    const QString address = QStringLiteral("bench.reader@example.com");
    TQAllItemsController* list = showPlace(SidebarMode::AllItems);
    settle(list);
    selectAll(list);
    beginAct(QStringLiteral("share_with_window"));
    const QSet<QWidget*> before = hand::shownWindows();
    if (!chooseFromRowMenu(list, Commands::share)) {
        m_act.reset();
        skipAct(QStringLiteral("share_with_window"), QStringLiteral("not offered"));
        return;
    }
    Act::Ending ending;
    const QPointer<QWidget> shown = waitForWindow(before, &ending);
    QWidget* field = shown ? shown->findChild<QWidget*>(QStringLiteral("contacts")) : nullptr;
    auto* share = shown ? shown->findChild<QPushButton*>(QStringLiteral("shareButton")) : nullptr;
    endAct(ending, !shown             ? QStringLiteral("FAILED: no window")
                   : !field || !share ? QStringLiteral("FAILED: no address field or Share button")
                                      : QStringLiteral("ok: %1").arg(oneLine(shown->windowTitle())));
    if (!field || !share || !wanted("share_with")) {
        closeWindow(shown);
        return;
    }
    QLineEdit* edit = qobject_cast<QLineEdit*>(field);
    if (!edit)
        edit = field->findChild<QLineEdit*>();
    QWidget* typing = edit ? static_cast<QWidget*>(edit) : field;
    hand::click(typing, typing->rect().center());
    hand::type(typing, address + QLatin1Char(','));
    hand::idle(200);
    beginAct(QStringLiteral("share_with"));
    if (!share->isEnabled()) {
        m_act.reset();
        skipAct(QStringLiteral("share_with"), QStringLiteral("Share is disabled after the address"));
        closeWindow(shown);
        return;
    }
    hand::click(share, share->rect().center());
    const Act::Ending shared = waitForOutcome();
    const qint64 own = m_service.count("own+untrashed+unhidden");
    endAct(shared, check(own - m_service.count("own+untrashed+unhidden+shared:" + address.toUtf8()), own,
                         QStringLiteral("own documents shared with ") + address));
    closeWindow(shown);
}

void Bench::copyLink()
{
    if (!wanted("copy_link"))
        return;
    TQAllItemsController* list = showPlace(SidebarMode::AllItems);
    settle(list);
    figure(QStringLiteral("copy_link_rows"), double(selectAll(list)));
    beginAct(QStringLiteral("copy_link"));
    if (!chooseFromRowMenu(list, Commands::getLinkToShare)) {
        m_act.reset();
        skipAct(QStringLiteral("copy_link"), QStringLiteral("not offered"));
        return;
    }
    const Act::Ending ending = waitForOutcome();
    const qint64 own = m_service.count("own+untrashed+unhidden");
    endAct(ending, check(own - m_service.count("own+untrashed+unhidden+linked"), own,
                         QStringLiteral("own documents with a link")));
}

void Bench::changeOwner()
{
    if (!wanted("change_owner"))
        return;
    TQAllItemsController* list = showPlace(SidebarMode::AllItems);
    settle(list);
    selectAll(list);
    const int row = firstDocumentRow(list);
    hand::rightClick(list->tableView()->viewport(), pictureOf(list, row));
    QMenu* menu = nullptr;
    hand::waitFor([&] { return (menu = hand::shownMenu()) != nullptr; }, 20000);
    QAction* item = hand::itemOf(menu, Commands::changeOwnership);
    const bool offered =
        item && item->isEnabled() && item->isVisible() && item->menu() && !item->menu()->actions().isEmpty();
    hand::closeMenus();
    skipAct(QStringLiteral("change_owner"),
            offered
                ? QStringLiteral("offered, but not for a bench: it hands every document to another person")
                : QStringLiteral("not offered for a selection of every row"));
}

void Bench::download()
{
    if (!wanted("download"))
        return;
    TQAllItemsController* list = showPlace(SidebarMode::AllItems);
    settle(list);
    figure(QStringLiteral("download_rows"), double(selectAll(list)));
    beginAct(QStringLiteral("download"));
    if (!chooseFromRowMenu(list, Commands::download)) {
        m_act.reset();
        skipAct(QStringLiteral("download"), QStringLiteral("not offered"));
        return;
    }
    const Act::Ending ending = waitForOutcome();
    qint64 files = 0;
    QDirIterator each(QDir::homePath(), QDir::Files, QDirIterator::Subdirectories);
    QStringList folders;
    while (each.hasNext()) {
        const QString path = each.next();
        if (path.contains(QLatin1String("/Downloads/"))) {
            ++files;
            const QString folder = QFileInfo(path).absolutePath();
            if (!folders.contains(folder) && folders.size() < 3)
                folders.append(folder);
        }
    }
    const qint64 documents = m_service.count("untrashed+unhidden+files");
    endAct(ending, QStringLiteral("%1: %2 files in Downloads for %3 documents (%4)")
                       .arg(files >= documents ? QStringLiteral("ok") : QStringLiteral("FAILED"))
                       .arg(files)
                       .arg(documents)
                       .arg(folders.join(QStringLiteral(", "))));
}

void Bench::moveToTrash(const char* name)
{
    if (!wanted(name))
        return;
    TQAllItemsController* list = showPlace(SidebarMode::AllItems);
    settle(list);
    figure(QLatin1String(name) + QStringLiteral("_rows"), double(selectAll(list)));
    const qint64 own = m_service.count("own+untrashed+unhidden");
    beginAct(QLatin1String(name));
    hand::key(list->tableView(), Qt::Key_Delete);
    const Act::Ending ending = waitForOutcome();
    endAct(ending,
           check(m_service.count("own+untrashed+unhidden"), own, QStringLiteral("own documents trashed")) +
               QStringLiteral("; others' left in the list: %1")
                   .arg(m_service.count("others+untrashed+unhidden")));
}

void Bench::restore()
{
    if (!wanted("restore"))
        return;
    TQAllItemsController* list = showPlace(SidebarMode::Trash);
    if (!list) {
        skipAct(QStringLiteral("restore"), QStringLiteral("no Trash place"));
        return;
    }
    settle(list);
    figure(QStringLiteral("restore_rows"), double(selectAll(list)));
    const qint64 trashed = m_service.count("own+trashed+unhidden");
    beginAct(QStringLiteral("restore"));
    if (!chooseFromRowMenu(list, Commands::restore)) {
        m_act.reset();
        skipAct(QStringLiteral("restore"), QStringLiteral("the Trash's row menu offers no Restore"));
        return;
    }
    const Act::Ending ending = waitForOutcome();
    endAct(ending, check(m_service.count("own+trashed+unhidden"), trashed, QStringLiteral("restored")));
}

void Bench::deleteForever()
{
    if (!wanted("delete_forever"))
        return;
    TQAllItemsController* list = showPlace(SidebarMode::Trash);
    if (!list) {
        skipAct(QStringLiteral("delete_forever"), QStringLiteral("no Trash place"));
        return;
    }
    settle(list);
    figure(QStringLiteral("delete_forever_rows"), double(selectAll(list)));
    const qint64 trashed = m_service.count("own+trashed+unhidden");
    beginAct(QStringLiteral("delete_forever"));
    if (!chooseFromRowMenu(list, Commands::deleteEntity)) {
        m_act.reset();
        skipAct(QStringLiteral("delete_forever"), QStringLiteral("the Trash's row menu offers no Delete"));
        return;
    }
    const Act::Ending ending = waitForOutcome();
    endAct(ending,
           check(m_service.count("own+trashed+unhidden"), trashed, QStringLiteral("deleted for good")));
}

void Bench::run()
{
    markAct("add_star", Commands::toggleStarState, "untrashed+unhidden+unstarred", "untrashed+unhidden",
            QStringLiteral("starred"));
    markAct("remove_star", Commands::toggleStarState, "untrashed+unhidden+starred", "untrashed+unhidden",
            QStringLiteral("unstarred"));
    markViewed();
    sharingDetails();
    collections();
    dragOntoCollection();
    shareWith();
    copyLink();
    changeOwner();
    download();
    moveToTrash("trash");
    restore();
    moveToTrash("trash_again");
    deleteForever();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int documents = argOr(argc, argv, 1, "BENCH_DOCUMENTS", 20000);
    const int collections = argOr(argc, argv, 2, "BENCH_COLLECTIONS", std::clamp(documents / 100, 1, 500));
    const int contacts = argOr(argc, argv, 3, "BENCH_CONTACTS", 2000);
    const QString home = makeHome(QStringLiteral("bulk"));
    if (home.isEmpty())
        return 1;
    std::fprintf(stderr, "home %s\n", qPrintable(home));

    CordelApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tavrel"));
    QCoreApplication::setOrganizationName(QStringLiteral("Tavrel"));
    QGuiApplication::setQuitOnLastWindowClosed(false);
    TQLogger::installMessageHandler();
    int status = 0;
    {
        ServiceProcess service;
        QElapsedTimer generating;
        generating.start();
        if (!service.start(documents, collections, contacts)) {
            std::fprintf(stderr, "the local service did not start\n");
            QDir(home).removeRecursively();
            return 1;
        }
        figure(QStringLiteral("documents"), double(documents));
        figure(QStringLiteral("collections"), double(collections));
        figure(QStringLiteral("contacts"), double(contacts));
        figure(QStringLiteral("service_start_ms"), double(generating.elapsed()));
        GDataEndpoints::setServiceBaseURL(QUrl(service.baseUrl));
        app.setActivationPolicy(CordelApplication::Regular);
        UiPlatform::initialize();
        ControlServicesFeed::install();
        ApplicationResources::initialize();
        OAuth2SignIn::setDefaultBrowserOpener(DirectSignIn::browserOpener());
        // Nothing leaves for a browser or a file manager.
        CordelAppDelegate::setURLOpener([](const QUrl& url) {
            std::fprintf(stderr, "  opened %s\n", qPrintable(url.toString().left(200)));
            return true;
        });
        MainThreadWatch watch;
        QElapsedTimer quitting;
        {
            CordelAppDelegate delegate(RealMainWindowController::factory());
            delegate.setActivationPolicy(app.activationPolicy());
            Bench bench(service, watch);
            if (bench.launch(delegate))
                bench.run();
            else
                status = 1;
            // As at the end of the program: the store saved, the delegate gone, the sessions stopped.
            quitting.start();
            delegate.applicationWillTerminate();
        }
        CordelAppDelegate::applicationDidEnd();
        figure(QStringLiteral("quit_ms"), double(quitting.elapsed()));
        figure(QStringLiteral("service_peak_rss_mb"), service.peakRssMb());
    }
    if (qEnvironmentVariableIsEmpty("BENCH_KEEP"))
        QDir(home).removeRecursively();
    return status;
}
