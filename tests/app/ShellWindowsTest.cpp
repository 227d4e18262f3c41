/*
 * Exercises the application's shell windows: the About box, where the Preferences window opens,
 * how information keys are looked up, the first-launch tour, the first-synchronisation screen
 * shown beside that tour, the error-detail window, and the General preferences pane. Every test
 * runs in a temporary home, and the fixture resets the shared window controllers before and after
 * each one, so no window or stored value carries over between tests. The preferences tests also
 * install two application entries in that home and give the General pane a JSON schema of suites
 * and document kinds. Many checks wait for the event loop, because windows are placed and shown
 * over several turns.
 */
#include "app/ApplicationInfo.h"
#include "app/ApplicationResources.h"
#include "app/TQAboutController.h"
#include "app/TQDefaultPrefViewController.h"
#include "app/TQErrorDetailWindowController.h"
#include "app/TQPreferencesWindowController.h"
#include "app/TQSplashWindowController.h"
#include "chrome/TQInitializeViewController.h"
#include "model/TQPreferencesManager.h"
#include "platform/system/DMTracker.h"
#include "platform/system/Settings.h"
#include "platform/ui/StringTable.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

namespace tavrel::test {
namespace {

// Test fixture for the shell windows. The base fixture supplies a fresh temporary home; this class
// adds resetting the singleton controllers on both sides of each test.
class ShellWindowsTest : public TempHomeTest
{
protected:
    // The base setup runs first, so the temporary home exists before resources are initialised.
    // The preferences and splash controllers are then reset, so each test builds them again.
    void SetUp() override
    {
        TempHomeTest::SetUp();
        ApplicationResources::initialize();
        TQPreferencesWindowController::resetForTesting();
        TQSplashWindowController::resetForTesting();
    }
    // Undoes everything a test may leave behind, in the reverse order of setup. The base teardown
    // runs last, after the controllers have been dropped.
    void TearDown() override
    {
        TQAboutController::resetForTesting();
        TQErrorDetailWindowController::resetForTesting();
        TQPreferencesWindowController::resetForTesting();
        TQSplashWindowController::resetForTesting();
        // Clears the relauncher hook. The launch-policy tests install a lambda that captures a
        // local counter by reference, and that counter is gone once the test returns.
        TQDefaultPrefViewController::setRelauncher({});
        // Removes the transient first-launch mark that the tour test sets, so later tests do not
        // start as a first launch.
        TQPreferencesManager::sharedManager()->setTransientValue({}, TQPreferencesManager::kTQFirstLaunchKey);
        TempHomeTest::TearDown();
    }

    // An application entry in the user's applications folder.
    QUrl installApplication(const QString& id, const QString& name)
    {
        // The entry goes under the temporary home's data directory. mkpath creates any missing
        // parents and also succeeds when the folder already exists.
        const QString folder = home().dataHome() + QStringLiteral("/applications");
        QDir().mkpath(folder);
        QFile file(folder + QLatin1Char('/') + id);
        // EXPECT rather than ASSERT: a failed open is recorded, but the write and the returned URL
        // still go ahead.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // Writes a minimal desktop entry. For example, ("test-writer.desktop", "Test Writer")
        // gives a file …/applications/test-writer.desktop containing Name=Test Writer. The
        // preferences pane later shows that Name.
        file.write("[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\nExec=true %F\n");
        return QUrl::fromLocalFile(file.fileName());
    }
};

TEST_F(ShellWindowsTest, AboutShowsTheVersionAndIsCentredEveryTime)
{
    TQAboutController* about = TQAboutController::aboutController();
    // The version text is the translated word for "Version", one space, then the application's
    // version.
    EXPECT_EQ(about->version(), StringTable::text(QStringLiteral("Version")) + QStringLiteral(" ") +
                                    ApplicationInfo::version());
    EXPECT_EQ(about->applicationName(),
              ApplicationInfo::infoValueForKey(QStringLiteral("CFBundleName")).toString());
    EXPECT_FALSE(about->copyright().isEmpty());
    EXPECT_FALSE(about->applicationIcon().isNull());
    // The target is the centre of the primary screen's available area, which excludes panels.
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // Shown twice, after moving the window to (3, 3) each time. This proves the window is centred
    // on every showing, not only the first. The allowed error is 2 points of Manhattan distance.
    for (int i = 0; i < 2; ++i) {
        about->window()->move(3, 3);
        about->showWindow(nullptr);
        EXPECT_LE((about->window()->frameGeometry().center() - centre).manhattanLength(), 2);
    }
    // Closing through the controller must hide the window.
    about->close(nullptr);
    EXPECT_FALSE(about->window()->isVisible());
}

TEST_F(ShellWindowsTest, PreferencesOpenOverTheWindowTheyWereAskedFromAndOnTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget main;
    QMenu menu(&main);
    QAction* item = menu.addAction(QStringLiteral("Preferences…"));
    TQPreferencesWindowController* preferences = TQPreferencesWindowController::sharedPreferencesController();
    QWidget* window = preferences->window();
    // Row one puts the main window well inside the screen. Row two starts it 150 points left of
    // the screen's right edge with a width of 600, so about 450 points hang off the screen.
    const struct
    {
        const char* name;
        QRect main;
    } rows[] = {
        {"in the middle", QRect(40, 50, 700, 500)},
        {"at the screen's right edge", QRect(screen.right() - 150, 60, 600, 400)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        main.setGeometry(row.main);
        main.show();
        ASSERT_TRUE(waitUntil([&] { return main.isVisible(); }));
        // The menu item is passed as the sender, as a real menu choice would pass it.
        preferences->showWindow(item);
        ASSERT_TRUE(waitUntil([&] { return window->isVisible(); }));
        const QRect frame = window->frameGeometry();
        // In both rows, the whole Preferences frame must lie within the available screen.
        EXPECT_TRUE(screen.contains(frame));
        // Centred, give or take the few points its layout settles by once shown.
        if (screen.contains(main.frameGeometry())) {
            EXPECT_LE((frame.center() - main.frameGeometry().center()).manhattanLength(), 8);
        }
        // Both windows are hidden so that the next row shows them again from scratch.
        window->hide();
        main.hide();
    }
}

TEST_F(ShellWindowsTest, InformationKeysPreferTheirTranslation)
{
    // The strings table translates the name; keys it lacks come from the program itself.
    EXPECT_EQ(ApplicationInfo::infoValueForKey(QStringLiteral("CFBundleName")),
              QVariant(StringTable::text(QStringLiteral("CFBundleName"), ApplicationInfo::kLocalizedTable)));
    // With no translation for it, the version key yields the program's own version.
    EXPECT_EQ(ApplicationInfo::infoValueForKey(QStringLiteral("CFBundleVersion")),
              QVariant(ApplicationInfo::version()));
    // An unknown key gives an invalid QVariant, not an empty string.
    EXPECT_FALSE(ApplicationInfo::infoValueForKey(QStringLiteral("NoSuchKey")).isValid());
}

TEST_F(ShellWindowsTest, TheTourStepsThroughFourScreensAndClearsTheFirstLaunchMarkOnce)
{
    TQPreferencesManager* preferences = TQPreferencesManager::sharedManager();
    // Usage statistics are switched on. The test then expects exactly one installation event from
    // the tracker once the tour ends.
    Settings::setValue(TQPreferencesManager::kUsageStatisticsKey, true);
    QStringList events;
    // Acts as the connection's context object. Destroying it at the end of the test breaks the
    // connection, and with it the lambda that holds events by reference.
    QObject listening;
    QObject::connect(DMTracker::defaultTracker(), &DMTracker::eventTracked, &listening,
                     [&events](const QString& category, const QString& name, const QString& value) {
                         events.append(category + QLatin1Char('/') + name + QLatin1Char('/') + value);
                     });
    // Marks this run as a first launch, in the transient store only.
    preferences->setTransientValue(QStringLiteral("1"), TQPreferencesManager::kTQFirstLaunchKey);
    QWidget main;
    main.show();

    // Allocated with new and never deleted here. The QPointer turns null when the tour deletes
    // itself, and the wait further down watches for that.
    auto* tour = new TQSplashWindowController();
    QPointer<TQSplashWindowController> alive = tour;
    tour->showWindowModalToWindow(&main);
    QStringList labels;
    QList<bool> skips;
    // On each screen the test records the index, the label of the continue button and whether Skip
    // shows, then clicks on. The click on the last screen ends the tour. The expected lists below
    // hold four entries each.
    for (int i = 0; i < TQSplashWindowController::kScreenCount; ++i) {
        EXPECT_EQ(tour->currentIndex(), i);
        labels.append(tour->continueButton()->text());
        skips.append(!tour->skipButton()->isHidden());
        tour->continueButton()->click();
    }
    // The last screen ends the tour with "Close": nothing is left to skip there.
    EXPECT_EQ(skips, (QList<bool>{true, true, true, false}));
    EXPECT_EQ(labels, (QStringList{StringTable::text(QStringLiteral("Continue")),
                                   StringTable::text(QStringLiteral("Continue")),
                                   StringTable::text(QStringLiteral("Continue")),
                                   StringTable::text(QStringLiteral("Close"))}));
    ASSERT_TRUE(waitUntil([&] { return alive.isNull(); })) << "the tour releases itself when it ends";
    // Finishing the whole tour removes the first-launch mark, leaving an invalid value.
    EXPECT_FALSE(preferences->transientValueForKey(TQPreferencesManager::kTQFirstLaunchKey).isValid());
    // The event can arrive after the tour is gone, so the test waits. Each event is recorded as
    // category/name/value, here Installation/Installation/<version>.
    ASSERT_TRUE(waitUntil([&] { return !events.isEmpty(); }));
    EXPECT_EQ(events, QStringList{QStringLiteral("Installation/Installation/") + ApplicationInfo::version()});
    // Finishing the tour also stores the current version as the last one seen.
    EXPECT_EQ(preferences->lastVersion(), ApplicationInfo::version());

    // A second tour in the same process (after a new sign-in), skipped at once, leaves the mark.
    preferences->setTransientValue(QStringLiteral("1"), TQPreferencesManager::kTQFirstLaunchKey);
    // A fresh controller is needed; the previous one has already deleted itself.
    auto* again = new TQSplashWindowController();
    alive = again;
    again->showWindowModalToWindow(&main);
    again->skipButton()->click();
    ASSERT_TRUE(waitUntil([&] { return alive.isNull(); }));
    EXPECT_EQ(preferences->transientValueForKey(TQPreferencesManager::kTQFirstLaunchKey),
              QVariant(QStringLiteral("1")));
    // Lets any queued signal arrive before counting. The count must still be 1: the skipped tour
    // reported no second installation.
    QCoreApplication::processEvents();
    EXPECT_EQ(events.size(), 1);
}

// Each presentation of the first synchronisation, shown as the session reaches it (the syncing one
// first, the error or offline one once the synchronisation failed or the connection went), stands in
// the middle, whole: its texts on every line they wrap to (the error's message was cut after its
// first line, its column off the middle). While the first-run tour stands over the window, the
// presentation shows beside it; once the tour ends, it is back in the middle.
TEST_F(ShellWindowsTest, TheFirstSynchronisationScreenStaysWholeAndInSightBesideTheTour)
{
    // Each row names a presentation and holds a pointer to the controller method that shows it.
    struct Row
    {
        const char* name;
        void (TQInitializeViewController::*present)();
    };
    const Row rows[] = {{"syncing", &TQInitializeViewController::presentSyncing},
                        {"error", &TQInitializeViewController::presentError},
                        {"offline", &TQInitializeViewController::presentOffline}};
    // Maps a widget's top-left corner to screen coordinates and keeps its size. This lets widgets
    // under different parents be compared directly.
    const auto globalRect = [](QWidget* widget) {
        return QRect(widget->mapToGlobal(QPoint()), widget->size());
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new controller and window for each row, so one presentation cannot leave layout behind
        // for the next.
        TQInitializeViewController first;
        QWidget main;
        auto* layout = new QVBoxLayout(&main);
        // With no margins, the controller's view fills the window, so its centre is the window's
        // centre.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(first.view());
        // Every row starts from the syncing state with a progress report, so the progress bar is
        // up before the row's own presentation replaces it.
        first.presentSyncing();
        first.progressStatus(TQInitializeViewController::ProcessingFiles, 4000, 20000, 20);
        // The window takes the available screen, inset by 20 points on every side.
        main.setGeometry(QGuiApplication::primaryScreen()->availableGeometry().adjusted(20, 20, -20, -20));
        main.show();
        // A visible progress bar means the window has been shown and laid out.
        ASSERT_TRUE(waitUntil([&] { return first.progressControl()->isVisible(); }));
        (first.*row.present)();
        // The view now presented must exist and become visible before its parts are measured.
        QWidget* shown = first.presentedView();
        ASSERT_TRUE(shown);
        ASSERT_TRUE(waitUntil([&] { return shown->isVisible(); }));
        // Collects the labels, progress bars and buttons anywhere under the presented view. At
        // least three are required, so the checks below cannot pass on an almost empty view.
        QList<QWidget*> parts;
        for (QWidget* part : shown->findChildren<QWidget*>())
            if (qobject_cast<QLabel*>(part) || qobject_cast<QProgressBar*>(part) ||
                qobject_cast<QPushButton*>(part))
                parts << part;
        ASSERT_GE(parts.size(), 3);
        // A part is whole when it is visible and, for a label, at least as tall as its text needs
        // at its current width. For example, a label 300 points wide that needs 48 points for two
        // wrapped lines but is only 24 high fails this test.
        const auto whole = [](QWidget* part) {
            auto* label = qobject_cast<QLabel*>(part);
            return part->isVisible() && !(label && label->height() < label->heightForWidth(label->width()));
        };
        for (QWidget* part : std::as_const(parts))
            EXPECT_TRUE(whole(part)) << part->objectName().toStdString();
        // Every part's horizontal centre must lie within 1 point of the view's centre.
        const int middle = globalRect(first.view()).center().x();
        for (QWidget* part : std::as_const(parts))
            EXPECT_LE(qAbs(globalRect(part).center().x() - middle), 1) << part->objectName().toStdString();
        // Records each part's position in screen coordinates, in the order of parts, so that later
        // positions can be compared index by index.
        QList<QRect> centred;
        for (QWidget* part : std::as_const(parts))
            centred << globalRect(part);

        auto* tour = new TQSplashWindowController();
        QPointer<TQSplashWindowController> alive = tour;
        tour->showWindowModalToWindow(&main);
        const QWidget* sheet = tour->window();
        ASSERT_TRUE(sheet->isVisible());
        // The tour must cover the first part's centred position. Otherwise the side-by-side checks
        // below would pass without anything having moved.
        ASSERT_TRUE(sheet->frameGeometry().intersects(centred.constFirst()))
            << "the tour stands where the presentation was";
        // Try Again waits for the tour to go: it would take no click beside it (the tour is modal).
        const auto waitsForTheTour = [](QWidget* part) {
            return qobject_cast<QPushButton*>(part) != nullptr;
        };
        // True once every other part is whole, clear of the tour's frame, and inside the main
        // window's geometry. Any visible button makes it false.
        const auto inSight = [&] {
            for (QWidget* part : std::as_const(parts)) {
                if (waitsForTheTour(part)) {
                    if (part->isVisible())
                        return false;
                    continue;
                }
                const QRect rect = globalRect(part);
                if (!whole(part) || rect.intersects(sheet->frameGeometry()) ||
                    !main.geometry().contains(rect))
                    return false;
            }
            return true;
        };
        // Waits because the presentation moves over several event turns. The loop after it repeats
        // the same checks part by part, so a failure names the part at fault.
        EXPECT_TRUE(waitUntil(inSight));
        for (QWidget* part : std::as_const(parts))
            EXPECT_TRUE(waitsForTheTour(part)
                            ? !part->isVisible()
                            : whole(part) && !globalRect(part).intersects(sheet->frameGeometry()))
                << part->objectName().toStdString();

        // Skipping closes the tour, and the wait confirms that the controller has deleted itself.
        tour->skipButton()->click();
        ASSERT_TRUE(waitUntil([&] { return alive.isNull(); }));
        // Requires exact equality with the recorded rectangles, index by index. This relies on
        // parts keeping the order in which it was collected.
        const auto backInTheMiddle = [&] {
            for (qsizetype i = 0; i < parts.size(); ++i)
                if (globalRect(parts.at(i)) != centred.at(i))
                    return false;
            return true;
        };
        EXPECT_TRUE(waitUntil(backInTheMiddle));
        // Back in the middle, the texts must still show every wrapped line.
        for (QWidget* part : std::as_const(parts))
            EXPECT_TRUE(whole(part)) << part->objectName().toStdString();
    }
}

// The first synchronisation fails while the tour, modal to the window, is up: a Try Again shown beside
// it would lose every click. Whatever button the screen shows acts on a real click (through the
// window system, where modality holds); once the tour is skipped, Try Again is there and acts.
TEST_F(ShellWindowsTest, TheFirstSynchronisationsTryAgainIsShownOnlyWhereAClickReachesIt)
{
    struct Row
    {
        const char* name;
        void (TQInitializeViewController::*present)();
    };
    // Only the failure presentations; each one is expected to hold a button named "retry".
    const Row rows[] = {{"error", &TQInitializeViewController::presentError},
                        {"offline", &TQInitializeViewController::presentOffline}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TQInitializeViewController first;
        QWidget main;
        auto* layout = new QVBoxLayout(&main);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(first.view());
        main.setGeometry(QGuiApplication::primaryScreen()->availableGeometry().adjusted(20, 20, -20, -20));
        first.presentSyncing();
        main.show();
        // Waits for exposure so the window has a native handle that the simulated mouse clicks can
        // be sent to.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
        // Unlike the previous test, the tour is up before the failure is presented.
        auto* tour = new TQSplashWindowController();
        QPointer<TQSplashWindowController> alive = tour;
        tour->showWindowModalToWindow(&main);
        ASSERT_TRUE(tour->window()->isVisible());
        (first.*row.present)();
        QWidget* shown = first.presentedView();
        ASSERT_TRUE(shown);
        auto* retry = shown->findChild<QPushButton*>(QStringLiteral("retry"));
        ASSERT_TRUE(retry);
        int clicks = 0;
        // Counts clicks that reach the button. Using the button as the context object ties the
        // connection to its lifetime.
        QObject::connect(retry, &QPushButton::clicked, retry, [&clicks] { ++clicks; });
        // Sends a real press and release to the main window's handle, at the button's centre
        // mapped into window coordinates. Going through the window system lets modality take
        // effect, which calling click() would bypass.
        const auto clickThroughTheWindow = [&] {
            QTest::mouseClick(main.windowHandle(), Qt::LeftButton, {},
                              retry->mapTo(&main, retry->rect().center()));
        };
        // Placed after this turn, as the tour moves in steps.
        ASSERT_TRUE(waitUntil([&] { return shown->isVisible(); }));
        // Spins a few event turns so the presentation reaches its place next to the tour before
        // the button's visibility is read.
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        // A hidden button needs nothing more. A visible one must take exactly one real click, or
        // it would be shown where clicks are lost.
        if (retry->isVisible()) {
            clickThroughTheWindow();
            EXPECT_EQ(clicks, 1) << "Try Again is shown beside the tour, but the click is lost";
        }

        // After the tour is skipped and gone, the button must appear.
        tour->skipButton()->click();
        ASSERT_TRUE(waitUntil([&] { return alive.isNull(); }));
        ASSERT_TRUE(waitUntil([&] { return retry->isVisible(); }));
        // Reset, because a click may already have been counted while the tour was up.
        clicks = 0;
        clickThroughTheWindow();
        EXPECT_EQ(clicks, 1);
    }
}

TEST_F(ShellWindowsTest, ErrorDetailsReuseTheirWindowAndTheCloseBoxEndsTheModalRun)
{
    TQErrorDetailWindowController* details = TQErrorDetailWindowController::sharedController();
    // The first error carries plain values, one a string and one an integer. The second carries
    // its detail only through a nested error under "cause", whose localized description is
    // "inner".
    const QList<Error> errors{
        Error(QStringLiteral("d"), 704,
              {{QStringLiteral("a"), QStringLiteral("one")}, {QStringLiteral("b"), 2}}),
        Error(QStringLiteral("d"), 704,
              {{QStringLiteral("cause"),
                QVariant::fromValue(Error(QStringLiteral("d"), 1,
                                          {{Error::kLocalizedDescriptionKey, QStringLiteral("inner")}}))}}),
    };
    // The container lists the first error's values as text, so the integer 2 becomes "2". For the
    // second error it lists only the nested error's description.
    const QList<QStringList> expected{{QStringLiteral("one"), QStringLiteral("2")},
                                      {QStringLiteral("inner")}};
    // Each showing must reuse this same window.
    QWidget* firstWindow = details->window();
    for (int i = 0; i < errors.size(); ++i) {
        // Queued with no delay, so it runs inside the modal loop that showDetailsForError starts,
        // closing the window as the close box would. Without it, the call below would never
        // return.
        QTimer::singleShot(0, details->window(), [details] { details->window()->close(); });
        // Ending the run through the close box is expected to return 1, with the run no longer
        // marked modal afterwards.
        EXPECT_EQ(details->showDetailsForError(errors[i]), 1);
        EXPECT_EQ(details->container(), expected[i]);
        EXPECT_FALSE(details->isRunningModal());
        EXPECT_EQ(details->window(), firstWindow);
    }
    EXPECT_EQ(details->title(), StringTable::text(QStringLiteral("ErrorDetailTitle")));
}

// Adds two installed applications, Test Writer and Test Slides, to the shell fixture, for checking
// the General pane's choices.
class PreferencesTest : public ShellWindowsTest
{
protected:
    void SetUp() override
    {
        ShellWindowsTest::SetUp();
        m_writer = installApplication(QStringLiteral("test-writer.desktop"), QStringLiteral("Test Writer"));
        m_slides = installApplication(QStringLiteral("test-slides.desktop"), QStringLiteral("Test Slides"));
    }

    // Browser, an installed suite and one that is not installed.
    static QJsonObject schema()
    {
        return QJsonDocument::fromJson(R"({
            "suites": [{"id": "web", "name": "SuiteWeb"},
                       {"id": "test", "name": "Test Suite", "apps": ["test-writer.desktop"]},
                       {"id": "absent", "name": "Absent Suite", "apps": ["absent.desktop"]}],
            "documents": [{"name": "OpenInBrowser"}, {"name": "Test Writer", "app": "test-writer.desktop"}, {"name": "A", "app": "absent.desktop"}],
            "presentations": [{"name": "OpenInBrowser"}, {"name": "Test Slides", "app": "test-slides.desktop"}, {"name": "A", "app": "absent.desktop"}],
            "spreadsheets": [{"name": "OpenInBrowser"}, {"name": "OpenInBrowser"}, {"name": "A", "app": "absent.desktop"}],
            "forms": [{"name": "OpenInBrowser"}, {"name": "OpenInBrowser"}, {"name": "A"}],
            "drawings": [{"name": "OpenInBrowser"}, {"name": "Gone", "app": "gone.desktop"}, {"name": "A"}]})")
            .object();
    }

    // Fetches the General pane from the shared Preferences controller and sets the schema on every
    // call. After a reset, this gives the pane of the newly created window, freshly configured.
    TQDefaultPrefViewController* pane()
    {
        TQDefaultPrefViewController* general =
            TQPreferencesWindowController::sharedPreferencesController()->generalPane();
        general->setSchema(schema());
        return general;
    }

    QUrl m_writer;
    QUrl m_slides;
};

TEST_F(PreferencesTest, ChoosingASuiteSetsEveryKindAndSurvivesARestart)
{
    TQDefaultPrefViewController* general = pane();
    QStringList suites;
    // Collects the suite names. The web suite shows its translated name, the test suite shows its
    // name as written, and the absent suite is left out.
    for (int i = 0; i < general->suitesPopup()->count(); ++i)
        suites.append(general->suitesPopup()->itemText(i));
    EXPECT_EQ(suites,
              (QStringList{StringTable::text(QStringLiteral("SuiteWeb")), QStringLiteral("Test Suite")}))
        << "a suite none of whose applications is installed is not offered";
    // With nothing stored yet, the first suite is selected.
    EXPECT_EQ(general->suitesPopup()->currentIndex(), 0);

    // Choosing the second suite fills each kind from the second entry of its list. Documents get
    // Test Writer and presentations get Test Slides. Spreadsheets get an empty URL, because that
    // entry is the browser. Drawings stay empty, because gone.desktop is not installed.
    general->changeSuite(1);
    TQPreferencesManager* store = TQPreferencesManager::sharedManager();
    EXPECT_EQ(store->applicationsSuite(), QStringLiteral("test"));
    EXPECT_EQ(store->documentsAppURL(), m_writer);
    EXPECT_EQ(store->presentationsAppURL(), m_slides);
    EXPECT_TRUE(store->spreadsheetsAppURL().isEmpty());
    EXPECT_TRUE(store->drawingsAppURL().isEmpty()) << "an application that is not installed stores nothing";

    // A new window reads what was stored.
    TQPreferencesWindowController::resetForTesting();
    TQDefaultPrefViewController* reopened = pane();
    EXPECT_EQ(reopened->suitesPopup()->currentText(), QStringLiteral("Test Suite"));
    EXPECT_EQ(reopened->popupForKind(TQDefaultPrefViewController::Documents)->currentText(),
              QStringLiteral("Test Writer"));
    // A kind that stores no application shows the translated browser entry.
    EXPECT_EQ(reopened->popupForKind(TQDefaultPrefViewController::Spreadsheets)->currentText(),
              StringTable::text(QStringLiteral("OpenInBrowser")));
}

TEST_F(PreferencesTest, CancellingTheOtherApplicationPanelKeepsTheChoiceAndAcceptingStoresIt)
{
    TQDefaultPrefViewController* general = pane();
    QComboBox* documents = general->popupForKind(TQDefaultPrefViewController::Documents);
    general->changeApp(TQDefaultPrefViewController::Documents,
                       documents->findText(QStringLiteral("Test Writer")));
    ASSERT_EQ(TQPreferencesManager::sharedManager()->documentsAppURL(), m_writer);

    // The last item of the documents popup is the "other application" entry, marked by kOtherRole.
    const int other = documents->count() - 1;
    ASSERT_TRUE(documents->itemData(other, TQDefaultPrefViewController::kOtherRole).toBool());
    // Choosing that entry opens a file panel. Meanwhile the popup keeps showing the current choice
    // rather than the "other" item.
    general->changeApp(TQDefaultPrefViewController::Documents, other);
    ASSERT_NE(general->openPanel(), nullptr);
    EXPECT_EQ(documents->currentText(), QStringLiteral("Test Writer"));
    // Rejecting the panel leaves both the stored URL and the popup's text unchanged.
    general->openPanel()->reject();
    EXPECT_EQ(TQPreferencesManager::sharedManager()->documentsAppURL(), m_writer);
    EXPECT_EQ(documents->currentText(), QStringLiteral("Test Writer"));

    // Accepting with the slides entry selected stores its URL, and the popup then shows that
    // entry's Name.
    general->changeApp(TQDefaultPrefViewController::Documents, other);
    general->openPanel()->selectFile(m_slides.toLocalFile());
    static_cast<QDialog*>(general->openPanel())->accept();
    EXPECT_EQ(TQPreferencesManager::sharedManager()->documentsAppURL(), m_slides);
    EXPECT_EQ(documents->currentText(), QStringLiteral("Test Slides"));
}

TEST_F(PreferencesTest, TheDownloadsFolderIsKeptUntilReset)
{
    TQDefaultPrefViewController* general = pane();
    // The folder lies inside the temporary home and is created before it is chosen.
    const QString folder = home().path() + QStringLiteral("/Elsewhere");
    QDir().mkpath(folder);
    general->chooseOtherDownloads();
    ASSERT_NE(general->openPanel(), nullptr);
    general->openPanel()->selectFile(folder);
    static_cast<QDialog*>(general->openPanel())->accept();
    // The chosen path is stored, and the popup shows only the folder's last path component.
    EXPECT_EQ(TQDefaultPrefViewController::downloadsFolder(), folder);
    EXPECT_EQ(general->downloadsPopup()->currentText(), QStringLiteral("Elsewhere"));

    // A new window still shows the folder, so the choice outlives the window.
    TQPreferencesWindowController::resetForTesting();
    EXPECT_EQ(pane()->downloadsPopup()->currentText(), QStringLiteral("Elsewhere"));
    // Resetting clears the stored bookmark. The popup goes back to the default item, identified by
    // its kTagRole tag.
    pane()->resetDownloadFolder();
    EXPECT_TRUE(TQPreferencesManager::sharedManager()->downloadsBookmark().isEmpty());
    EXPECT_EQ(pane()->downloadsPopup()->currentData(TQDefaultPrefViewController::kTagRole).toInt(),
              TQDefaultPrefViewController::kDownloadsFolderTag);
}

TEST_F(PreferencesTest, WithoutATrayTheTrayOnlyChoiceIsOffWithItsReasonAndTheWindowIsInForce)
{
    // Guards the premise: with a tray available, the expectations below would not hold.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()); // offscreen has none
    // The tray-only policy is stored before the pane is built, so the pane has to deal with a
    // stored choice it cannot offer.
    TQPreferencesManager::sharedManager()->setApplicationLaunchPolicy(
        TQDefaultPrefViewController::kTrayOnlyPolicy);
    QComboBox* launch = pane()->launchPopup();
    // The model row for the tray-only choice is the one at the policy's own value. It must be
    // disabled and carry the reason as its tooltip, while the popup itself shows the same reason.
    const QModelIndex trayOnly = launch->model()->index(TQDefaultPrefViewController::kTrayOnlyPolicy, 0);
    EXPECT_FALSE(launch->model()->flags(trayOnly).testFlag(Qt::ItemIsEnabled));
    EXPECT_EQ(trayOnly.data(Qt::ToolTipRole).toString(),
              StringTable::text(QStringLiteral("LaunchPolicyNeedsTray")));
    EXPECT_EQ(launch->toolTip(), StringTable::text(QStringLiteral("LaunchPolicyNeedsTray")));
    // The popup falls back to the first choice, but the stored policy stays as it was.
    EXPECT_EQ(launch->currentIndex(), 0);
    // The stored choice is kept for a desktop that has a tray.
    EXPECT_EQ(TQPreferencesManager::sharedManager()->applicationLaunchPolicy(),
              TQDefaultPrefViewController::kTrayOnlyPolicy);
}

TEST_F(PreferencesTest, ChoosingTheLaunchPolicyAlreadySetAsksNothing)
{
    int relaunches = 0;
    // Counts relaunches instead of restarting the process.
    TQDefaultPrefViewController::setRelauncher([&relaunches] { ++relaunches; });
    TQDefaultPrefViewController* general = pane();
    const int policy = TQPreferencesManager::sharedManager()->applicationLaunchPolicy();
    // Emitting activated with the policy already stored behaves like picking it in the popup. The
    // pane must show no alert, store nothing new and relaunch nothing.
    emit general->launchPopup()->activated(policy);
    EXPECT_EQ(general->restartAlert(), nullptr);
    EXPECT_EQ(TQPreferencesManager::sharedManager()->applicationLaunchPolicy(), policy);
    EXPECT_EQ(relaunches, 0);
}

TEST_F(PreferencesTest, ChangingTheLaunchPolicyAsksToRestart)
{
    int relaunches = 0;
    TQDefaultPrefViewController::setRelauncher([&relaunches] { ++relaunches; });
    TQDefaultPrefViewController* general = pane();
    // The "later" answer runs first, then "restart now". relaunches accumulates, so it must read 0
    // after the first pass and 1 after the second.
    for (const bool restartNow : {false, true}) {
        SCOPED_TRACE(restartNow ? "restart now" : "later");
        const int policy = restartNow ? 0 : 1;
        // The new policy is stored at once, before the restart question is answered.
        general->changeLaunchPolicy(policy);
        EXPECT_EQ(TQPreferencesManager::sharedManager()->applicationLaunchPolicy(), policy);
        ASSERT_NE(general->restartAlert(), nullptr);
        QMessageBox* box = general->restartAlert()->messageBox();
        ASSERT_NE(box, nullptr);
        const QString title =
            StringTable::text(restartNow ? QStringLiteral("RestartNow") : QStringLiteral("Later"));
        // Clicks the alert button whose text matches the translated answer for this pass.
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == title)
                button->click();
        }
        EXPECT_EQ(relaunches, restartNow ? 1 : 0);
    }
}

} // namespace
} // namespace tavrel::test
