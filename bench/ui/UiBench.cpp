// The all-items list over a large account, offscreen. Usage: bench_ui [documents] (default 100,000).
// A store of that many documents in BENCH_COLLECTIONS collections (200) with their access lists is
// written first, by a child process, so that the time and the peak memory are the list's alone. Then:
// the time from opening the store to the first rows painted, and on to every row read; the paint after
// each page of scrolling (median of 200 pages); each character after the first of a 10-character search
// in the first order (median); switching the grouping from date to owner; the first character of the
// search in each grouping (by date, typed once the list is read and the work its paints started is
// done; by owner, typed right after the regrouping), also as a ratio to the baseline's query; a selection
// of every row in each grouping (Ctrl+A and its paint, then a right click on a row: the row menu's
// validation; the window's update: the title bar's, the main menu's and the list keys' commands
// validated along the chain; the drag data of the selection), each as a multiple of one paint; the peak
// memory, and the memory the list holds per row once shown and searched. An absolute time does not hold from
// machine to machine, so each time is also printed as a ratio ("_per_base") to a baseline measured in the
// same run: one indexed query of a screen's rows, as the list reads its first screen, and one paint of those
// rows (the medians of 21). Then, in a process of its own, the lists embedded in other views (a collection's
// contents, a person's page, a document's collections tab; see EmbeddedListsBench.h), unless BENCH_EMBEDDED
// is 0. Figures on stdout, details on stderr. BENCH_KEEP keeps the home folder, BENCH_HOME reuses a kept one
// (to profile the list alone); `bench_ui --embedded-lists` with BENCH_HOME runs the embedded lists alone.
#include "EmbeddedListsBench.h"
#include "UiBenchStore.h"
#include "accounts/TQAccount.h"
#include "controls/BasicPopUpButton.h"
#include "documents/TQAllItemsController.h"
#include "documents/TQAllItemsFilteringViewController.h"
#include "lists/ListFetch.h"
#include "lists/ListModel.h"
#include "lists/TQTableViewController.h"
#include "lists/TQTimeGroupedFilesController.h"
#include "model/TQPlaces.h"
#include "pipeline/TQQueueManager.h"
#include "platform/gdata/OAuth2Authentication.h"
#include "platform/gdata/OAuth2Configuration.h"
#include "platform/runtime/OperationQueue.h"
#include "platform/system/Paths.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/RowSelection.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UiPlatform.h"
#include "platform/ui/UserInterfaceItem.h"
#include "session/TQSession.h"
#include "session/TQSessionManager.h"
#include "support/BenchHome.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QScrollBar>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace tavrel;
using bench::envInt;

namespace {

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Spins the event loop until the list's fetch is over.
bool waitForList(TQAllItemsController* list)
{
    QElapsedTimer waited;
    waited.start();
    while (list->isFetching()) {
        if (waited.elapsed() > 120000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (list->isFetching())
            QThread::usleep(200);
    }
    QCoreApplication::processEvents();
    return true;
}

// Spins the event loop until the list shows rows or is done reading.
bool waitForFirstRows(TQAllItemsController* list)
{
    QElapsedTimer waited;
    waited.start();
    while (list->isFetching() && list->dataProvider()->count() == 0) {
        if (waited.elapsed() > 120000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (list->isFetching() && list->dataProvider()->count() == 0)
            QThread::usleep(200);
    }
    return true;
}

// Writes the store in a process of its own (this program, asked to).
bool writeStoreInChild(const QString& storePath, const QString& me, int documents, int collections)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--write-store"), storePath, me, QString::number(documents),
                 QString::number(collections)});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::fprintf(stderr, "the store was not written\n");
        return false;
    }
    return true;
}

// Runs the embedded lists over the store in a process of its own (this program, asked to), its figures
// after this one's.
bool runEmbeddedListsInChild()
{
    std::fflush(stdout);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--embedded-lists")});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::fprintf(stderr, "the embedded lists were not measured\n");
        return false;
    }
    return true;
}

// Lets the work that painting rows started (pictures, cached files) end, and its answers reach the
// list, so that a keystroke timed next is timed alone.
void settle(TQSession* session)
{
    const TQQueueManager* queues = session->queueManager();
    QElapsedTimer waited;
    waited.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    } while ((queues->lightQueue()->operationCount() > 0 || queues->heavyQueue()->operationCount() > 0) &&
             waited.elapsed() < 30000);
    QCoreApplication::processEvents();
}

// Paints the rows now, as the window would after the change (offscreen, into the widget's backing).
int g_painted = 0;
void paint(TQAllItemsController* list)
{
    QWidget* viewport = list->table()->viewport();
    QImage image(viewport->size(), QImage::Format_ARGB32_Premultiplied);
    viewport->render(&image);
    ++g_painted;
}

// A selection of every row and what reads it, in ms.
struct Selected
{
    int rows = 0;
    double selectAll = 0;
    double rowMenu = 0;
    double windowUpdate = 0;
    double dragData = 0;
    quint64 reads = 0;
};

Selected selectEveryRow(TQAllItemsController* list)
{
    // What the commands read of the rows is read behind them, after the rows.
    QElapsedTimer waited;
    waited.start();
    while (!list->groupedProvider()->factsAreCurrent() && waited.elapsed() < 120000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    std::fprintf(stderr, "the rows' facts read %.0f ms after the rows\n", waited.nsecsElapsed() / 1e6);
    QAbstractItemView* table = list->table();
    table->setFocus();
    Selected figures;
    const quint64 readsBefore = RowSelection::reads();
    QElapsedTimer one;
    one.start();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    QApplication::sendEvent(table, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::ControlModifier);
    QApplication::sendEvent(table, &release);
    QCoreApplication::processEvents();
    paint(list);
    figures.selectAll = one.nsecsElapsed() / 1e6;
    figures.rows = RowSelection::of(table->selectionModel()).count();

    // A right click on a document row in the middle of the screen: the menu opens (and validates).
    const QPoint at(table->viewport()->width() / 2, table->viewport()->height() / 2);
    one.restart();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
    QApplication::sendEvent(table->viewport(), &click);
    figures.rowMenu = one.nsecsElapsed() / 1e6;
    if (QWidget* menu = QApplication::activePopupWidget())
        menu->close();
    QCoreApplication::processEvents();

    // What the window validates after each input: its title bar, its main menu and the list's keys.
    static const QLatin1String commands[] = {
        Commands::newFakeAction, Commands::fastUpdate, Commands::uploadFilesOrFolder,
        Commands::openRecent,    Commands::goFind,     Commands::toggleFilesInsideFolders,
        Commands::open,          Commands::rename,     Commands::deleteEntity,
        Commands::share,
    };
    QList<QAction*> items;
    for (const QLatin1String& command : commands)
        items.append(UserInterfaceItem::makeAction(QString(), command, table));
    one.restart();
    for (QAction* item : std::as_const(items))
        ResponderChain::validate(UserInterfaceItem::command(item), item, nullptr, table);
    figures.windowUpdate = one.nsecsElapsed() / 1e6;
    figures.reads = RowSelection::reads() - readsBefore;
    qDeleteAll(items);

    // What a drag of the selection carries.
    one.restart();
    const QList<int> rows = list->selectedRows();
    delete list->tableViewMimeDataForRows(list->tableView(), rows);
    figures.dragData = one.nsecsElapsed() / 1e6;

    // Back to one row, as the list starts.
    list->selectRow(1);
    QCoreApplication::processEvents();
    return figures;
}

void printSelected(const char* grouping, const Selected& figures, double basePaint)
{
    std::printf("select_all_%s_rows: %d\n", grouping, figures.rows);
    std::printf("select_all_%s_ms: %.1f\n", grouping, figures.selectAll);
    std::printf("select_all_%s_row_menu_ms: %.1f\n", grouping, figures.rowMenu);
    std::printf("select_all_%s_window_update_ms: %.1f\n", grouping, figures.windowUpdate);
    std::printf("select_all_%s_drag_data_ms: %.1f\n", grouping, figures.dragData);
    // Ctrl+A, its paint, the menu and the window's update together.
    std::printf("select_all_%s_selection_readings: %llu\n", grouping,
                static_cast<unsigned long long>(figures.reads));
    std::printf("select_all_%s_per_paint: %.1f\n", grouping, figures.selectAll / basePaint);
    std::printf("select_all_%s_row_menu_per_paint: %.1f\n", grouping, figures.rowMenu / basePaint);
    std::printf("select_all_%s_window_update_per_paint: %.1f\n", grouping, figures.windowUpdate / basePaint);
    std::printf("select_all_%s_menu_and_update_per_paint: %.1f\n", grouping,
                (figures.rowMenu + figures.windowUpdate) / basePaint);
    std::printf("select_all_%s_drag_data_per_paint: %.1f\n", grouping, figures.dragData / basePaint);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 6 && qstrcmp(argv[1], "--write-store") == 0) {
        QCoreApplication app(argc, argv);
        return bench::writeUiBenchStore(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                                        std::atoi(argv[4]), std::atoi(argv[5]))
                   ? 0
                   : 1;
    }
    // BENCH_HOME reuses the home (and store) a run kept with BENCH_KEEP, to profile the list alone.
    const QString kept = qEnvironmentVariable("BENCH_HOME");
    const QString me = QStringLiteral("me@example.com");
    if (argc == 2 && qstrcmp(argv[1], "--embedded-lists") == 0) {
        // The parent's home, or a kept one.
        if (!kept.isEmpty())
            bench::useHome(kept);
        // The lists in their first order, whatever the parent chose.
        QFile::remove(Paths::settingsFile());
        QApplication app(argc, argv);
        UiPlatform::initialize();
        return bench::runEmbeddedListsBench(me);
    }
    const QString home = kept.isEmpty() ? bench::makeHome(QStringLiteral("ui")) : bench::useHome(kept);
    if (home.isEmpty()) {
        std::fprintf(stderr, "no temporary home\n");
        return 1;
    }
    // A kept home starts in the list's first order, as a new one does.
    if (!kept.isEmpty())
        QFile::remove(Paths::settingsFile());
    QApplication app(argc, argv);
    UiPlatform::initialize();
    const int documents = argc > 1 ? std::max(0, std::atoi(argv[1])) : envInt("BENCH_FILES", 100000);
    const int collections = envInt("BENCH_COLLECTIONS", 200);

    const QString storePath = TQPlaces::tavrelPeristentStoreCoordinatorForUsername(me);
    QDir().mkpath(QFileInfo(storePath).path());
    QElapsedTimer timer;
    timer.start();
    if (kept.isEmpty() && !writeStoreInChild(storePath, me, documents, collections))
        return 1;
    std::fprintf(stderr, "store of %d documents in %d collections written in %.1f s\n", documents,
                 collections, timer.nsecsElapsed() / 1e9);

    auto authentication = OAuth2Authentication::create(OAuth2Configuration());
    authentication->setUserEmail(me);
    auto session = std::make_unique<TQSession>(TQAccount::accountWithAuthToken(authentication));
    TQSessionManager::sharedManager()->setCurrentSession(session.get());

    // Store open to the first rows painted.
    timer.restart();
    const long rssBeforeList = bench::rssKb();
    auto view = std::make_unique<TQAllItemsFilteringViewController>();
    view->view()->resize(1000, 800);
    view->view()->show();
    view->viewDidInstall();
    TQAllItemsController* list = view->list();
    if (!waitForFirstRows(list)) {
        std::fprintf(stderr, "the list never showed rows\n");
        return 1;
    }
    paint(list);
    const double firstPaint = timer.nsecsElapsed() / 1e6;
    std::fprintf(stderr, "first paint with %d rows\n", list->dataProvider()->count());
    if (!waitForList(list)) {
        std::fprintf(stderr, "the list never finished its fetch\n");
        return 1;
    }
    paint(list);
    const double allRows = timer.nsecsElapsed() / 1e6;
    std::fprintf(stderr, "viewport %dx%d, visible %d\n", list->table()->viewport()->width(),
                 list->table()->viewport()->height(), int(list->table()->isVisible()));
    // The documents listed (a kept home holds as many as it was written with).
    const int listed = list->dataProvider()->count() - int(list->groupedProvider()->groups().size());
    std::fprintf(stderr, "%d rows, %lld groups\n", list->dataProvider()->count(),
                 qint64(list->groupedProvider()->groups().size()));

    // The baseline, at the top of the list: its first screen's query and a paint of those rows.
    QList<double> queries, paints;
    for (int n = 0; n < 21; ++n) {
        const ListFetchPtr first =
            list->dataProvider()->makeFirstRowsFetch(TQTableViewController::kFirstRows);
        if (!first) {
            std::fprintf(stderr, "the list's first screen cannot be read alone\n");
            return 1;
        }
        QElapsedTimer one;
        one.start();
        if (!first->run() || first->ids().isEmpty()) {
            std::fprintf(stderr, "the first screen's query failed\n");
            return 1;
        }
        queries << one.nsecsElapsed() / 1e6;
        one.restart();
        paint(list);
        paints << one.nsecsElapsed() / 1e6;
    }
    const double baseQuery = median(queries);
    const double basePaint = median(paints);
    const double base = baseQuery + basePaint;
    // The lists embedded in other views, measured in a process of their own, use the same baseline.
    qputenv("BENCH_BASE_MS", QByteArray::number(base, 'f', 4));

    // A page of scrolling, then the paint.
    QScrollBar* bar = list->table()->verticalScrollBar();
    QList<double> pages;
    for (int page = 0; page < 200; ++page) {
        QElapsedTimer one;
        one.start();
        bar->setValue(bar->value() + bar->pageStep());
        paint(list);
        pages << one.nsecsElapsed() / 1e6;
    }
    std::fprintf(stderr, "scrolled to %d of %d\n", bar->value(), bar->maximum());

    // A search typed one character at a time, then cleared: the first character, and the median of
    // those after it.
    const QString typed = QStringLiteral("report 123");
    struct Typed
    {
        double first = 0;
        double later = 0;
    };
    const auto typeSearch = [&] {
        QList<double> keystrokes;
        double first = 0;
        for (int n = 1; n <= typed.size(); ++n) {
            QElapsedTimer one;
            one.start();
            view->setSearchString(typed.left(n));
            waitForList(list);
            paint(list);
            if (n == 1)
                first = one.nsecsElapsed() / 1e6;
            else
                keystrokes << one.nsecsElapsed() / 1e6;
        }
        std::fprintf(stderr, "first keystroke: %.1f ms\n", first);
        std::fprintf(stderr, "%d rows for \"%s\"\n", list->dataProvider()->count(), qPrintable(typed));
        view->setSearchString(QString());
        waitForList(list);
        return Typed{first, median(keystrokes)};
    };
    // In the list's first order (by date), as the window opens.
    settle(session.get());
    const Typed typedByTime = typeSearch();
    const double keystroke = typedByTime.later;
    // What the list holds for its rows, their order, groups and search, over what the process held
    // before it (the store's page cache included).
    const double bytesPerRow = listed > 0 ? (bench::rssKb() - rssBeforeList) * 1024.0 / listed : 0;

    // Every row selected, in the first order.
    bar->setValue(0);
    paint(list);
    settle(session.get());
    const Selected selectedByTime = selectEveryRow(list);
    settle(session.get());

    // Date groups to owner groups (the owner key of the sort menu).
    bar->setValue(0);
    paint(list);
    settle(session.get());
    QAction* byOwner = nullptr;
    for (QAction* entry : view->sortControl()->menu()->actions())
        if (entry->text() == StringTable::text(QStringLiteral("SortOwner")))
            byOwner = entry;
    if (!byOwner) {
        std::fprintf(stderr, "no owner entry in the sort menu\n");
        return 1;
    }
    timer.restart();
    view->changeSortDescriptor(byOwner);
    waitForList(list);
    paint(list);
    const double regroup = timer.nsecsElapsed() / 1e6;
    std::fprintf(stderr, "%lld owner groups\n", qint64(list->groupedProvider()->groups().size()));

    // Typed right after the regrouping, as a user who groups then searches does.
    const Typed typedByOwner = typeSearch();
    std::fprintf(stderr, "by owner, a keystroke: %.1f ms\n", typedByOwner.later);
    // Every row selected among the owners' groups (a range of rows per group).
    bar->setValue(0);
    paint(list);
    settle(session.get());
    const Selected selectedByOwner = selectEveryRow(list);

    std::printf("documents: %d\n", listed);
    std::printf("open_to_first_paint_ms: %.1f\n", firstPaint);
    std::printf("open_to_all_rows_ms: %.1f\n", allRows);
    std::printf("scroll_page_ms: %.2f\n", median(pages));
    std::printf("regroup_ms: %.1f\n", regroup);
    std::printf("filter_keystroke_ms: %.1f\n", keystroke);
    std::printf("first_keystroke_by_time_ms: %.1f\n", typedByTime.first);
    std::printf("first_keystroke_by_owner_ms: %.1f\n", typedByOwner.first);
    std::printf("filter_keystroke_by_owner_ms: %.1f\n", typedByOwner.later);
    std::printf("peak_rss_mb: %.1f\n", bench::peakRssMb());
    std::printf("list_bytes_per_row: %.0f\n", bytesPerRow);
    std::printf("base_query_ms: %.2f\n", baseQuery);
    std::printf("base_paint_ms: %.2f\n", basePaint);
    std::printf("open_to_first_paint_per_base: %.1f\n", firstPaint / base);
    std::printf("open_to_all_rows_per_base: %.1f\n", allRows / base);
    std::printf("scroll_page_per_base: %.2f\n", median(pages) / base);
    std::printf("regroup_per_base: %.1f\n", regroup / base);
    std::printf("filter_keystroke_per_base: %.1f\n", keystroke / base);
    // The first character against the one indexed query of a screen's rows.
    std::printf("first_keystroke_by_time_per_base_query: %.1f\n", typedByTime.first / baseQuery);
    std::printf("first_keystroke_by_owner_per_base_query: %.1f\n", typedByOwner.first / baseQuery);
    // A selection of every row against one paint of a screen.
    printSelected("by_time", selectedByTime, basePaint);
    printSelected("by_owner", selectedByOwner, basePaint);
    std::fflush(stdout);

    view.reset();
    TQSessionManager::sharedManager()->setCurrentSession(nullptr);
    session.reset();
    const bool embedded =
        qEnvironmentVariable("BENCH_EMBEDDED") == QLatin1String("0") || runEmbeddedListsInChild();
    if (kept.isEmpty() && qEnvironmentVariableIsEmpty("BENCH_KEEP"))
        QDir(home).removeRecursively();
    return embedded ? 0 : 1;
}
