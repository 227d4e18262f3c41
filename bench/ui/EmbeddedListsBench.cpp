#include "EmbeddedListsBench.h"

#include "accounts/TQAccount.h"
#include "app/RealMainWindowController.h"
#include "chrome/TQFolderFilteringViewController.h"
#include "contacts/TQContactItemsFilteringViewController.h"
#include "contacts/TQContactViewController.h"
#include "documents/TQAllItemsController.h"
#include "documents/TQCollectionsViewController.h"
#include "documents/TQFileViewController.h"
#include "lists/ListModel.h"
#include "model/Category.h"
#include "model/File.h"
#include "model/Mail.h"
#include "model/TQMOCManager.h"
#include "model/TQMOCMaster.h"
#include "platform/gdata/OAuth2Authentication.h"
#include "platform/gdata/OAuth2Configuration.h"
#include "platform/store/FetchRequest.h"
#include "platform/ui/Animations.h"
#include "session/TQSession.h"
#include "session/TQSessionManager.h"
#include "support/BenchHome.h"
#include "window/TQNavigationController.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <ctime>

namespace tavrel::bench {

namespace {

// Answers the middle of a sorted copy; for an even count the upper middle, so {1, 2, 3, 4} gives
// 3, and an empty list gives 0.
double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// The CPU time of the whole process (every thread), in ms.
double cpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    // Seconds and nanoseconds combined into one figure: 2 s and 500000 ns give 2000.5 ms.
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Spins the event loop until the condition holds; false after two minutes.
template <typename Condition> bool spinUntil(Condition condition)
{
    QElapsedTimer waited;
    waited.start();
    while (!condition()) {
        // Two minutes, in elapsed ms.
        if (waited.elapsed() > 120000)
            return false;
        // At most 5 ms of events per pass, then a 200 µs sleep only while the condition is still
        // false, so the wait polls without spinning flat out.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!condition())
            QThread::usleep(200);
    }
    // One more pass after the condition holds, to deliver what the last step posted.
    QCoreApplication::processEvents();
    return true;
}

// Renders the viewport into an image of the same size, so the measured time includes painting the
// visible rows; the image is then dropped.
void paint(QAbstractItemView* table)
{
    QWidget* viewport = table->viewport();
    QImage image(viewport->size(), QImage::Format_ARGB32_Premultiplied);
    viewport->render(&image);
}

// One typing run: the first key's time, the median wall and processor times of the later keys, and
// the rows shown after the last key.
struct Typed
{
    // Holds whatever the first filter sets up, which is why it is kept out of the medians.
    double first = 0;
    double keystroke = 0;
    double cpu = 0;
    // The table model's row count after the last key, or 0 without a model.
    int rows = 0;
};

// Types the text into the field one key at a time, as the keyboard does, each key followed by the
// list's new rows painted; then clears the field. The median of the keys after the first.
Typed typeInto(QLineEdit* field, const QString& whole, QAbstractItemView* table,
               const std::function<bool()>& busy)
{
    // BENCH_KEYS types only the first keys (a list that takes seconds a key).
    bool limited = false;
    // limited is true only when BENCH_KEYS holds an integer; keys above 1 then cut the text, so
    // BENCH_KEYS=3 types "rep" of "report 123", while 0 or 1 types all of it.
    const int keys = qEnvironmentVariableIntValue("BENCH_KEYS", &limited);
    const QString text = limited && keys > 1 ? whole.left(keys) : whole;
    Typed typed;
    QList<double> walls;
    QList<double> cpus;
    for (qsizetype n = 0; n < text.size(); ++n) {
        const QChar c = text.at(n);
        // Key codes as Qt numbers them: letters by their upper case (Qt::Key_A is 'A'), space as
        // Key_Space, anything else by its Unicode value; the event text keeps the character as
        // given, so the field receives lower case.
        const int key = c.isLetter()            ? int(c.toUpper().unicode())
                        : c == QLatin1Char(' ') ? int(Qt::Key_Space)
                                                : int(c.unicode());
        QElapsedTimer wall;
        wall.start();
        const double cpuBefore = cpuMs();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        // Press and release reach the field synchronously through sendEvent.
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &release);
        // busy tells when the list has caught up with the key; the time covers the events that
        // follow the key.
        spinUntil([&] { return !busy(); });
        paint(table);
        const double ms = wall.nsecsElapsed() / 1e6;
        // The first key's time is kept apart, and no processor figure is recorded for it.
        if (n == 0) {
            typed.first = ms;
            continue;
        }
        walls << ms;
        cpus << cpuMs() - cpuBefore;
    }
    typed.keystroke = median(walls);
    typed.cpu = median(cpus);
    typed.rows = table->model() ? table->model()->rowCount() : 0;
    // A field that does not hold the typed text is reported on stderr, but the figures are still
    // answered.
    if (field->text() != text)
        std::fprintf(stderr, "the field holds \"%s\", not \"%s\"\n", qPrintable(field->text()),
                     qPrintable(text));
    // Clearing refilters the list, and the wait lets it settle before the next measurement starts.
    field->clear();
    spinUntil([&] { return !busy(); });
    return typed;
}

// Answers the first object of entity matching predicate, or null when nothing matches or the
// object is not a T; the fetch limit keeps the fetch to one row.
template <typename T>
std::shared_ptr<T> fetchOne(ManagedObjectContext* context, const QString& entity, const Predicate& predicate)
{
    FetchRequest request(entity);
    request.setPredicate(predicate);
    request.setFetchLimit(1);
    const QList<ManagedObjectPtr> found = context->executeFetchRequest(request);
    return found.isEmpty() ? nullptr : std::dynamic_pointer_cast<T>(found.first());
}

} // namespace

int runEmbeddedListsBench(const QString& me)
{
    Animations::setFactor(0);
    RealMainWindowController::registerViewClasses();
    // An authentication from a default configuration with only the user email set; no token is
    // obtained here.
    auto authentication = OAuth2Authentication::create(OAuth2Configuration());
    authentication->setUserEmail(me);
    auto session = std::make_unique<TQSession>(TQAccount::accountWithAuthToken(authentication));
    // Made current before any view exists, and cleared again at the end before the session is
    // destroyed.
    TQSessionManager::sharedManager()->setCurrentSession(session.get());
    // Every fetch below reads through the master context.
    ManagedObjectContext* context = session->mocManager()->masterMOC();

    // A shown 1000 by 800 window, with the stack's view filling it, gives the lists a real
    // viewport to lay out and paint.
    auto window = std::make_unique<QWidget>();
    window->resize(1000, 800);
    auto* stack = new TQNavigationController(window.get());
    stack->view()->setParent(window.get());
    stack->view()->setGeometry(window->rect());
    window->show();
    auto* root = new TQViewController(QString(), window.get());
    // A blank controller at the bottom of the stack, beneath every view pushed later.
    stack->installControllerFromBottom(root);
    // Text typed into the collection's and the person's search; the collections tab gets its own
    // text.
    const QString typed = QStringLiteral("report 123");
    // Set to 1 when the person's page or the collections tab cannot be measured; a missing
    // collection exits at once.
    int status = 0;

    // A collection's contents: its detail view opens on them.
    const auto collection = fetchOne<Category>(
        context, QStringLiteral("Category"),
        Predicate::format(QStringLiteral("title == %@"), QStringLiteral("Collection 007")));
    if (!collection) {
        std::fprintf(stderr, "no collection named \"Collection 007\"\n");
        return 1;
    }
    QElapsedTimer timer;
    // The open time runs from creating the view through its first fetch to the first paint.
    timer.start();
    auto* details = new TQFileViewController;
    details->setItem(collection);
    stack->pushController(details);
    // Tab 0 is the folder filter whose controller lists the contents; either cast failing leaves
    // nothing to measure and exits.
    auto* folder = qobject_cast<TQFolderFilteringViewController*>(details->tabController(0));
    auto* contents = folder ? qobject_cast<TQAllItemsController*>(folder->controller()) : nullptr;
    if (!contents || !spinUntil([&] { return contents->isViewLoaded() && !contents->isFetching(); })) {
        std::fprintf(stderr, "the collection's contents never showed\n");
        return 1;
    }
    paint(contents->table());
    const double openCollection = timer.nsecsElapsed() / 1e6;
    // Rows before any search.
    const int inside = contents->dataProvider()->count();
    // A person types after a moment: what the search reads ahead has had that moment.
    spinUntil(
        [&] { return contents->dataProvider()->hasSearchBase() || timer.elapsed() > openCollection + 2000; });
    const Typed inCollection = typeInto(folder->searchField(), typed, contents->table(),
                                        [contents] { return contents->isFetching(); });
    // The peak after the collection stage only; the final peak covers the whole run.
    const double collectionPeak = peakRssMb();
    std::fprintf(stderr, "memory now %.1f MB\n", rssKb() / 1024.0);
    std::fprintf(stderr, "collection: %d rows, %d for \"%s\", first keystroke %.1f ms\n", inside,
                 inCollection.rows, qPrintable(typed), inCollection.first);

    // A person's page.
    const auto person = fetchOne<Mail>(
        context, QStringLiteral("Mail"),
        Predicate::format(QStringLiteral("address == %@"), QStringLiteral("person001@example.com")));
    Typed onPage;
    double openPage = 0;
    // Without the person, or when its list never settles, status becomes 1 and the page's figures
    // stay 0, but the run goes on.
    if (person) {
        timer.restart();
        auto* page = new TQContactViewController;
        page->setEmail(person);
        stack->pushController(page);
        // The page's shared-files list, searched through its filter controller's field.
        auto* list = qobject_cast<TQAllItemsController*>(page->sharedFilesController());
        if (list && spinUntil([&] { return list->isViewLoaded() && !list->isFetching(); })) {
            paint(list->table());
            openPage = timer.nsecsElapsed() / 1e6;
            const int listed = list->dataProvider()->count();
            spinUntil(
                [&] { return list->dataProvider()->hasSearchBase() || timer.elapsed() > openPage + 2000; });
            onPage = typeInto(page->filterController()->searchField(), typed, list->table(),
                              [list] { return list->isFetching(); });
            std::fprintf(stderr, "person's page: %d rows, %d for \"%s\", first keystroke %.1f ms\n", listed,
                         onPage.rows, qPrintable(typed), onPage.first);
        } else {
            std::fprintf(stderr, "the person's page never listed its documents\n");
            status = 1;
        }
    } else {
        std::fprintf(stderr, "no person001@example.com\n");
        status = 1;
    }

    // A document's collections tab (document 7 lies in "Collection 007"), found by its indexed identifier.
    const auto document =
        fetchOne<File>(context, QStringLiteral("File"),
                       Predicate::format(QStringLiteral("identifier == %@"), QStringLiteral("7")));
    Typed inTab;
    double openTab = 0;
    // A missing document leaves status untouched and the tab's figures at 0.
    if (document) {
        timer.restart();
        auto* documentView = new TQFileViewController;
        // Filter 2 opens the view on the same tab index that is read back below.
        documentView->setInitialFilter(2);
        documentView->setItem(document);
        stack->pushController(documentView);
        auto* tab = qobject_cast<TQFolderFilteringViewController*>(documentView->tabController(2));
        auto* outline = tab ? qobject_cast<TQCollectionsViewController*>(tab->controller()) : nullptr;
        // No fetch wait here: the tab is painted after one event pass if its view is loaded.
        if (outline && outline->isViewLoaded()) {
            QCoreApplication::processEvents();
            paint(outline->table());
            openTab = timer.nsecsElapsed() / 1e6;
            inTab = typeInto(tab->searchField(), QStringLiteral("collection 12"), outline->table(),
                             [] { return false; });
            std::fprintf(stderr, "collections tab: %d rows for \"collection 12\", first keystroke %.1f ms\n",
                         inTab.rows, inTab.first);
        } else {
            std::fprintf(stderr, "the document's collections tab never showed\n");
            status = 1;
        }
    }

    // Rounds of use: each view opened as the program opens it (the stack owns it), searched, and closed.
    const auto round = [&] {
        // Each round pushes the three views in turn, searches the two lists and pops every view
        // again.
        auto* shown = new TQFileViewController;
        shown->setItem(collection);
        stack->pushOwnedController(shown);
        auto* tab = qobject_cast<TQFolderFilteringViewController*>(shown->tabController(0));
        auto* list = tab ? qobject_cast<TQAllItemsController*>(tab->controller()) : nullptr;
        if (list && spinUntil([&] { return list->isViewLoaded() && !list->isFetching(); }))
            typeInto(tab->searchField(), typed, list->table(), [list] { return list->isFetching(); });
        stack->popController();
        if (person) {
            auto* page = new TQContactViewController;
            page->setEmail(person);
            stack->pushOwnedController(page);
            auto* listed = qobject_cast<TQAllItemsController*>(page->sharedFilesController());
            if (listed && spinUntil([&] { return listed->isViewLoaded() && !listed->isFetching(); }))
                typeInto(page->filterController()->searchField(), typed, listed->table(),
                         [listed] { return listed->isFetching(); });
            stack->popController();
        }
        if (document) {
            auto* documentView = new TQFileViewController;
            documentView->setInitialFilter(2);
            documentView->setItem(document);
            stack->pushOwnedController(documentView);
            // The document view gets only one event pass before it is popped; nothing is typed
            // into it.
            QCoreApplication::processEvents();
            stack->popController();
        }
        // Waits for the stack to stop sliding, then runs deferred deletions so released views are
        // gone before memory is read.
        spinUntil([&] { return !stack->isSliding(); });
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    // BENCH_ROUNDS unset or not a number gives 0 rounds, and the memory lines below are not
    // printed.
    const int rounds = qEnvironmentVariableIntValue("BENCH_ROUNDS");
    double afterFirstRound = 0;
    for (int n = 0; n < rounds; ++n) {
        round();
        if (n == 0)
            afterFirstRound = rssKb() / 1024.0;
    }
    const double afterRounds = rssKb() / 1024.0;

    // The figures of a stage that could not be measured print as 0.
    std::printf("collection_rows: %d\n", inside);
    std::printf("collection_open_ms: %.1f\n", openCollection);
    std::printf("collection_keystroke_ms: %.1f\n", inCollection.keystroke);
    std::printf("collection_keystroke_cpu_ms: %.1f\n", inCollection.cpu);
    std::printf("collection_peak_rss_mb: %.1f\n", collectionPeak);
    std::printf("person_page_open_ms: %.1f\n", openPage);
    std::printf("person_page_keystroke_ms: %.1f\n", onPage.keystroke);
    std::printf("person_page_keystroke_cpu_ms: %.1f\n", onPage.cpu);
    std::printf("collections_tab_open_ms: %.1f\n", openTab);
    std::printf("collections_tab_keystroke_ms: %.1f\n", inTab.keystroke);
    std::printf("collections_tab_keystroke_cpu_ms: %.1f\n", inTab.cpu);
    std::printf("embedded_lists_peak_rss_mb: %.1f\n", peakRssMb());
    if (rounds > 0) {
        std::printf("memory_after_first_round_mb: %.1f\n", afterFirstRound);
        std::printf("memory_after_%d_rounds_mb: %.1f\n", rounds, afterRounds);
    }
    // The times as ratios to the baseline of the run that started this one (none when run alone).
    if (const double base = qEnvironmentVariable("BENCH_BASE_MS").toDouble(); base > 0) {
        std::printf("collection_open_per_base: %.1f\n", openCollection / base);
        std::printf("collection_keystroke_per_base: %.1f\n", inCollection.keystroke / base);
        std::printf("collection_keystroke_cpu_per_base: %.1f\n", inCollection.cpu / base);
        std::printf("person_page_open_per_base: %.1f\n", openPage / base);
        std::printf("person_page_keystroke_per_base: %.1f\n", onPage.keystroke / base);
        std::printf("person_page_keystroke_cpu_per_base: %.1f\n", onPage.cpu / base);
        std::printf("collections_tab_open_per_base: %.1f\n", openTab / base);
        std::printf("collections_tab_keystroke_per_base: %.1f\n", inTab.keystroke / base);
        std::printf("collections_tab_keystroke_cpu_per_base: %.1f\n", inTab.cpu / base);
    }
    std::fflush(stdout);

    // The views go before the session whose store they read.
    window.reset();
    TQSessionManager::sharedManager()->setCurrentSession(nullptr);
    session.reset();
    return status;
}

} // namespace tavrel::bench
