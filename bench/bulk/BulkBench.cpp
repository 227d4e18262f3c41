// Acts on every document of a large account, offscreen, against the local service. Usage:
// bench_bulk [documents] (default 20,000; BENCH_COLLECTIONS collections, 200). The account is generated
// by the local service and read by a full synchronisation; then All Items (grouped by time, as the window
// shows it) selects every row once it has read the rows' facts, and each act
// runs on the selection: Add Star, Mark as Not Viewed, Copy Link, Download, Collections (its window, then
// assigning a collection), Share With (its dialog, then a person), Sharing Details (its window), Move to
// Trash. For each: the time its command's handler held the main thread ("_handler_ms"), the time until it
// ended ("_total_ms"), the longest the main thread did not answer meanwhile ("_longest_stall_ms", read
// by a timer of 10 ms), the stalls over 100 ms, how many progress sessions it showed, and the resident memory
// after it ("_rss_mb"). An act that has
// not ended after BENCH_TIMEOUT seconds (600) says so. A window's act ends when a new window shows, or after
// two seconds of the loop when it opened inside the main window. BENCH_ACTS (names of the figures, by
// commas) runs some acts alone. Figures on stdout, details on stderr; the home folder goes at the end.
#include "actions/DocumentActions.h"
#include "controls/TQTableView.h"
#include "documents/TQAllItemsCommands.h"
#include "documents/TQAllItemsController.h"
#include "lists/ListModel.h"
#include "lists/TQTimeGroupedFilesController.h"
#include "model/Category.h"
#include "model/TQACLEntry.h"
#include "model/TQMOCMaster.h"
#include "platform/runtime/FreedMemory.h"
#include "platform/store/FetchRequest.h"
#include "platform/ui/UiPlatform.h"
#include "progress/TQProgressManager.h"
#include "session/ApplicationServices.h"
#include "session/ConnectionStatus.h"
#include "session/TQSessionManager.h"
#include "support/BenchHome.h"
#include "support/SyncRecorder.h"
#include "support/TestAccount.h"
#include "window/ActionRequests.h"
#include "window/ControlServicesFeed.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <functional>

using namespace tavrel;

namespace {

int envInt(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value >= 0 ? value : fallback;
}

void figure(const char* act, const char* what, double value)
{
    std::printf("%s_%s: %.0f\n", act, what, value);
    std::fflush(stdout);
}

// Answers every alert with its default button, as a user who goes on would.
void answerAlerts()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QMessageBox* box : top->findChildren<QMessageBox*>())
            if (box->isVisible() && box->defaultButton())
                box->defaultButton()->click();
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible() && box->defaultButton())
            box->defaultButton()->click();
}

// Runs an act: `start` on the main thread, then the event loop until `ended`; prints its figures.
void measure(const char* act, const std::function<void()>& start, const std::function<bool()>& ended)
{
    int sessions = 0;
    QObject context;
    QObject::connect(TQProgressManager::progressManager(), &TQProgressManager::activeSessionsChanged,
                     &context, [&] {
                         static int last = 0;
                         const int now = int(TQProgressManager::progressManager()->activeSessions().size());
                         sessions += now > last ? 1 : 0;
                         last = now;
                     });
    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 longest = 0;
    int stalls = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, &context, [&] {
        const qint64 now = clock.elapsed();
        longest = qMax(longest, now - lastTick);
        stalls += now - lastTick > 100 ? 1 : 0;
        lastTick = now;
        answerAlerts();
    });
    clock.start();
    start();
    const qint64 handler = clock.elapsed();
    longest = handler;
    stalls += handler > 100 ? 1 : 0;
    lastTick = handler;
    tick.start();
    const qint64 limit = qint64(envInt("BENCH_TIMEOUT", 600)) * 1000;
    while (!ended() && clock.elapsed() < limit)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const bool done = ended();
    const qint64 total = clock.elapsed();
    tick.stop();
    figure(act, "handler_ms", double(handler));
    figure(act, "total_ms", double(total));
    figure(act, "longest_stall_ms", double(longest));
    figure(act, "stalls_over_100ms", double(stalls));
    figure(act, "progress_sessions", double(sessions));
    if (!done)
        std::fprintf(stderr, "%s did not end in %lld s\n", act, limit / 1000);
    // What the act left resident once the memory it freed went back (a release follows its last part
    // within seconds; ten at most are waited for).
    const int releases = FreedMemory::releases();
    QElapsedTimer releasing;
    releasing.start();
    while (FreedMemory::releases() == releases && releasing.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    figure(act, "rss_mb", bench::rssKb() / 1024.0);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString home = bench::makeHome(QStringLiteral("bulk"));
    if (home.isEmpty())
        return 1;
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tavrel"));
    UiPlatform::initialize();
    ControlServicesFeed::install();
    const int documents = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20000;
    const QStringList acts = qEnvironmentVariable("BENCH_ACTS").split(u',', Qt::SkipEmptyParts);
    const auto wanted = [&](const char* act) { return acts.isEmpty() || acts.contains(QLatin1String(act)); };

    test::TestAccount account;
    localservice::GenerateOptions options;
    options.documents = documents;
    options.collections = envInt("BENCH_COLLECTIONS", 200);
    options.contacts = 200;
    QString error;
    if (!account.startService(options, &error)) {
        std::fprintf(stderr, "no service: %s\n", qPrintable(error));
        QDir(home).removeRecursively();
        return 1;
    }
    account.useService();
    account.openSession();
    test::SyncRecorder recorder;
    QElapsedTimer synchronising;
    synchronising.start();
    if (!account.runFull(recorder, nullptr, 1200000) || !recorder.error.isNull()) {
        std::fprintf(stderr, "the full synchronisation failed\n");
        account.close();
        QDir(home).removeRecursively();
        return 1;
    }
    std::fprintf(stderr, "synchronised %d documents in %lld ms\n", documents, synchronising.elapsed());
    TQSessionManager::sharedManager()->setCurrentSession(account.session.get());
    ApplicationServices::instance()->mainApplicationWindowWillShow(nullptr);
    ApplicationServices::instance()->connectionStatus()->setOnline(true);

    auto list = std::make_unique<TQAllItemsController>();
    // The list's own provider, grouped by time as the window shows it: what a menu and an act read
    // of the rows comes from it.
    ListModel* provider = list->dataProvider();
    QWidget* view = list->view();
    view->resize(900, 700);
    view->show();
    list->viewDidInstall();
    QElapsedTimer reading;
    reading.start();
    while ((list->isFetching() || provider->count() == 0) && reading.elapsed() < 300000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::fprintf(stderr, "the list holds %d rows\n", provider->count());
    figure("rows", "selected", provider->count());

    bool actionsEnded = false;
    QObject::connect(list.get(), &TQViewController::runningActionsDidEnd, list.get(),
                     [&] { actionsEnded = true; });
    const auto selectAll = [&] {
        list->tableView()->selectAll();
        QCoreApplication::processEvents();
    };
    // A user's next act comes after the list has read what the last one changed.
    const auto settled = [&] {
        QElapsedTimer waited;
        waited.start();
        while (!list->groupedProvider()->factsAreCurrent() && waited.elapsed() < 300000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    // A request's act: its handler, then the end of the actions it started.
    const auto act = [&](const char* name, const std::function<void()>& handler) {
        if (!wanted(name))
            return;
        settled();
        selectAll();
        actionsEnded = false;
        measure(name, handler, [&] { return actionsEnded && list->runningActions() == 0; });
    };
    // A window's act: its handler, then the loop until a new window shows (or two seconds passed).
    const auto window = [&](const char* name, const std::function<void()>& handler) {
        if (!wanted(name))
            return;
        selectAll();
        QSet<QWidget*> before;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible())
                before.insert(top);
        QWidget* shown = nullptr;
        // A dialog inside the main window is no new window: two seconds of the loop are its end.
        QElapsedTimer since;
        since.start();
        measure(name, handler, [&] {
            if (since.elapsed() > 2000)
                return true;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (!before.contains(top) && top->isVisible())
                    shown = top;
            return shown != nullptr;
        });
        if (shown) {
            QElapsedTimer painting;
            painting.start();
            shown->repaint();
            figure(name, "repaint_ms", double(painting.elapsed()));
            shown->close();
            QCoreApplication::processEvents();
        }
    };
    TQAllItemsCommands* commands = list->documentCommands();
    act("star", [&] { commands->toggleStarState(nullptr); });
    act("not_viewed", [&] { commands->toggleViewedState(nullptr); });
    act("copy_link", [&] { commands->getLinkToShare(nullptr); });
    window("collections_window", [&] { commands->organize(nullptr); });
    act("collections_assign", [&] {
        FetchRequest request(QStringLiteral("Category"));
        request.setFetchLimit(1);
        const auto collections = account.master()->executeFetchRequest(request);
        if (collections.isEmpty())
            return;
        QVariantList records;
        for (const ManagedObjectPtr& record : list->selectedRecords())
            if (!std::dynamic_pointer_cast<Category>(record))
                records.append(QVariant::fromValue(record));
        ActionRequests::execute(
            DocumentActions::assignCollection({QStringLiteral("tocollection_1"), list.get()}, records,
                                              collections.constFirst()),
            nullptr);
    });
    window("share_with_window", [&] { commands->shareWith(nullptr); });
    act("share_with_person", [&] {
        QVariantList records;
        for (const ManagedObjectPtr& record : list->selectedRecords())
            records.append(QVariant::fromValue(record));
        ActionRequests::execute(
            DocumentActions::setPermissions(
                {QStringLiteral("share_1"), list.get()}, records,
                {TQACLEntry(TQACLEntry::User, TQACLEntry::Reader, QStringLiteral("someone@tavrel.test"))}),
            nullptr);
    });
    window("sharing_details_window", [&] { commands->showSharingContacts(nullptr); });
    act("download", [&] { commands->download(nullptr); });
    act("trash", [&] { commands->deleteEntity(nullptr); });

    list.reset();
    ApplicationServices::instance()->resetForTesting();
    TQSessionManager::sharedManager()->setCurrentSession(nullptr);
    account.close();
    QDir(home).removeRecursively();
    return 0;
}
