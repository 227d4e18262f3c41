/*
 * Drives the tray item through its status line, icons, upload rows, badge, recent-documents
 * submenu, popup menu, window toggling and web-page failure notice. The fixture hands the shared
 * tray controller its own ConnectionStatus, so each test decides with setOnline whether the
 * program is online instead of probing the network. Activity is fed straight into
 * TQProgressManager with actionWillStart, actionDidProgress and actionDidFinish, each carrying a
 * parameter map whose actionID names the action. The progress model takes these events on a later
 * turn of the event loop, so every check on what follows from them waits with waitUntil before
 * asserting.
 */
#include "AppShellTest.h"
#include "app/LaunchCommand.h"
#include "app/TQActionMenuItemController.h"
#include "app/TQMainStatusItemController.h"
#include "app/TQSessionMenuItemController.h"
#include "model/ContextFetch.h"
#include "model/File.h"
#include "model/TQMOCMaster.h"
#include "model/TQPreferencesManager.h"
#include "platform/gdata/GDataEndpoints.h"
#include "platform/store/SortDescriptor.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "platform/ui/WindowPresence.h"
#include "progress/TQProgressManager.h"
#include "progress/TQProgressSession.h"
#include "support/RecordedNotifications.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QScopeGuard>
#include <QScreen>
#include <QSet>
#include <QTest>

namespace tavrel::test {
namespace {

// Whether the tray item enables its menu item.
bool validate(TQMainStatusItemController* controller, QAction* item)
{
    // The command is read from the menu item itself, so the answer is the one the tray's own
    // validation would give for that entry.
    return ResponderChain::validate(UserInterfaceItem::command(item), item, controller);
}

// Fixture whose tray item can be taken with nobody signed in, or after a signed-in launch, with
// its connection under the test's control.
class StatusItemTest : public AppShellTest
{
protected:
    localservice::GenerateOptions accountOptions() const override
    {
        localservice::GenerateOptions options = TestAccount::smallAccount();
        // Fourteen documents are enough for the recent-documents submenu to stay full after one of
        // its documents is trashed, as the recent-list test checks.
        options.documents = 14;
        return options;
    }

    // The tray item of a program with nobody signed in, whose connection the test switches.
    TQMainStatusItemController* idleTrayItem()
    {
        // The controller is shared, so the connection set here replaces whatever it watched
        // before; setupMenubarIcon comes after, with that connection already in place.
        TQMainStatusItemController* controller = TQMainStatusItemController::sharedStatusItemController();
        controller->setConnectionStatus(&m_connection);
        controller->setupMenubarIcon();
        return controller;
    }
    // The same with a user signed in and the first synchronisation done.
    TQMainStatusItemController* trayItem()
    {
        launchSignedIn();
        // Returns nullptr after a fatal failure in the launch, so callers can stop on a null
        // controller instead of testing HasFatalFailure again.
        return HasFatalFailure() ? nullptr : idleTrayItem();
    }

    // Builds the map an upload action carries: its actionID and one file URL under /tmp per name.
    // A later call with the same id, as in actionDidProgress, refers to the same action.
    static QVariantMap upload(const QString& id, const QStringList& names)
    {
        QVariantList urls;
        for (const QString& name : names)
            urls.append(QUrl::fromLocalFile(QStringLiteral("/tmp/") + name));
        return {{QStringLiteral("actionID"), id}, {QStringLiteral("fileURLs"), urls}};
    }

    // No reachability source is given, so the online state changes only when a test calls
    // setOnline.
    ConnectionStatus m_connection{std::unique_ptr<Reachability>()};
};

TEST_F(StatusItemTest, StatusLineAndIconFollowTheConnectionAndTheActivity)
{
    struct Row
    {
        const char* name;
        bool online;
        int uploads;
        bool otherActivity;
        bool updatedBefore;
        QString status;
        QString statusIcon;
        QString barIcon;
    };
    // Keeps only the first word of the UpdatedAt text formatted with an empty time: for a text of
    // the form "word time" this gives "word", a prefix that holds whatever time is later formatted
    // in.
    const QString updatedAt =
        StringTable::format(QStringLiteral("UpdatedAt"), QString()).section(QLatin1Char(' '), 0, 0);
    // Offline is tried with an update already made, so the offline text and icons are shown to win
    // over "updated". Online with no update leaves the status icon empty.
    const QList<Row> rows{
        {"offline", false, 0, false, true, StringTable::text(QStringLiteral("Offline")), "icon-offline",
         "disabled-top-bar"},
        {"online, never updated", true, 0, false, false,
         StringTable::text(QStringLiteral("ConnectionOnline")), "", "icon-top-bar"},
        {"one upload", true, 1, false, false, StringTable::text(QStringLiteral("Uploading1Item")),
         "icon-uploading", "icon-top-bar"},
        {"three uploads", true, 3, false, false, StringTable::format(QStringLiteral("UploadingXItems"), 3),
         "icon-uploading", "icon-top-bar"},
        {"a synchronisation", true, 0, true, false, StringTable::text(QStringLiteral("Updating")),
         "icon-updating", "icon-top-bar"},
    };
    TQMainStatusItemController* controller = trayItem();
    ASSERT_NE(controller, nullptr);
    TQProgressManager* progress = TQProgressManager::progressManager();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears the actions of the previous row, so each row counts only its own.
        progress->resetForTesting();
        // An invalid QDateTime stands for never having updated.
        TQPreferencesManager::sharedManager()->setLastUpdate(
            row.updatedBefore ? QDateTime::currentDateTimeUtc() : QDateTime());
        m_connection.setOnline(row.online);
        // Each upload gets its own actionID (u0, u1, u2), so three uploads count as three actions
        // instead of one repeated.
        for (int i = 0; i < row.uploads; ++i)
            progress->actionWillStart(
                QStringLiteral("UploadFiles"),
                upload(QStringLiteral("u%1").arg(i), {QStringLiteral("f%1.txt").arg(i)}));
        if (row.otherActivity)
            progress->actionWillStart(QStringLiteral("FastCoreDataUpdateOperation"),
                                      {{QStringLiteral("actionID"), QStringLiteral("s")}});
        // The progress model takes its events on the next turn of the event loop.
        const int actions = row.uploads + (row.otherActivity ? 1 : 0);
        ASSERT_TRUE(waitUntil([&] {
            int running = 0;
            for (TQProgressSession* session : progress->activeSessions())
                running += session->numberOfActions();
            // Waits also for hasActivity to agree with the count, since the status is read right
            // after.
            return running == actions && progress->hasActivity() == (actions > 0);
        }));
        EXPECT_EQ(controller->status(), row.status);
        EXPECT_EQ(controller->statusIcon(), row.statusIcon);
        EXPECT_EQ(controller->statusBarIconImage(), row.barIcon);
        // While uploads run the line follows their progress session's own name instead.
        if (row.uploads == 0) {
            EXPECT_EQ(controller->statusController()->title(), row.status);
        }
    }
    // Idle again after an update: the time of the update.
    progress->resetForTesting();
    TQPreferencesManager::sharedManager()->setLastUpdate(QDateTime::currentDateTimeUtc());
    EXPECT_TRUE(controller->status().startsWith(updatedAt));
    EXPECT_EQ(controller->statusIcon(), QStringLiteral("icon-updated"));

    // Signed out: nothing is updated any more, whatever was last.
    m_browserSignsIn = false;
    // Ends the current session; the wait covers its end happening later than the call.
    m_delegate->toggleSession(nullptr);
    ASSERT_TRUE(waitUntil([this] { return currentSession() == nullptr; }));
    EXPECT_EQ(controller->status(), StringTable::text(QStringLiteral("NotSignedIn")));
    EXPECT_EQ(controller->statusIcon(), QStringLiteral("icon-offline"));
    EXPECT_EQ(controller->statusController()->title(), StringTable::text(QStringLiteral("NotSignedIn")));
}

TEST_F(StatusItemTest, TheIconAnimatesWhileActionsRunAndTheEndOfActivityIsNoUpdate)
{
    // No sign-in: only the progress manager drives the icon here.
    TQMainStatusItemController* controller = idleTrayItem();
    m_connection.setOnline(true);
    // An invalid last update lets the final check tell whether the end of activity recorded one.
    TQPreferencesManager::sharedManager()->setLastUpdate(QDateTime());
    TQProgressManager* progress = TQProgressManager::progressManager();
    const QVariantMap sync{{QStringLiteral("actionID"), QStringLiteral("s")}};
    progress->actionWillStart(QStringLiteral("FastCoreDataUpdateOperation"), sync);
    ASSERT_TRUE(waitUntil([&] { return controller->isAnimating(); }));

    QStringList frames;
    // Nine calls step the animation nine frames; the expected list fixes the order, including the
    // turn at frame 5 back down.
    for (int i = 0; i < 9; ++i) {
        controller->animateMenuIcon();
        frames.append(controller->currentIconImage());
    }
    const QString base = QStringLiteral("icon-top-bar-activity-");
    EXPECT_EQ(frames, (QStringList{base + "2", base + "1", base + "2", base + "3", base + "4", base + "5",
                                   base + "4", base + "3", base + "2"}));

    // The same map as at the start, so the finish matches that action by its actionID.
    progress->actionDidFinish(QStringLiteral("FastCoreDataUpdateOperation"), sync);
    ASSERT_TRUE(waitUntil([&] { return !progress->hasActivity(); }));
    EXPECT_FALSE(controller->isAnimating());
    EXPECT_EQ(controller->currentIconImage(), QStringLiteral("icon-top-bar"));
    // The end of activity is no update: only a synchronisation that succeeded is (it may have failed).
    EXPECT_FALSE(TQPreferencesManager::sharedManager()->lastUpdate().isValid());
}

TEST_F(StatusItemTest, UploadRowsShowForTwoOrMoreUploadsAndARowCancelsItsUpload)
{
    TQMainStatusItemController* controller = idleTrayItem();
    m_connection.setOnline(true);
    TQProgressManager* progress = TQProgressManager::progressManager();
    // The status line is the menu entry that takes over an upload's progress session.
    TQSessionMenuItemController* line = controller->statusController();

    // A single upload is carried by the line itself: it gets the session and the cancel action,
    // and no rows.
    progress->actionWillStart(QStringLiteral("UploadFiles"),
                              upload(QStringLiteral("a"), {QStringLiteral("a.txt")}));
    ASSERT_TRUE(waitUntil([&] { return line->progressSession() != nullptr; }));
    EXPECT_TRUE(line->hasAction()) << "the status line cancels the uploads";
    EXPECT_TRUE(line->rows().isEmpty());

    // A second upload, of two files, makes two rows: one naming a.txt, one counting the 2 files of
    // upload b.
    progress->actionWillStart(
        QStringLiteral("UploadFiles"),
        upload(QStringLiteral("b"), {QStringLiteral("b.txt"), QStringLiteral("c.txt")}));
    ASSERT_TRUE(waitUntil([&] { return line->rows().size() == 2; }));
    QStringList titles;
    for (TQActionMenuItemController* row : line->rows())
        titles.append(row->title());
    // Sorted, so the check does not depend on the order the rows were made in.
    titles.sort();
    EXPECT_EQ(titles,
              (QStringList{StringTable::format(QStringLiteral("UploadingMany"), 2),
                           StringTable::format(QStringLiteral("UploadingOne"), QStringLiteral("a.txt"))}));

    // 37 of 200 bytes: 37 × 100 / 200 = 18.5, shown as 18%.
    progress->actionDidProgress(QStringLiteral("UploadFiles"),
                                upload(QStringLiteral("a"), {QStringLiteral("a.txt")}), 37, 200);
    ASSERT_TRUE(waitUntil([&] { return line->progressSession()->progressPart() == 37; }));
    for (TQActionMenuItemController* row : line->rows()) {
        if (row->progressAction()->identifier() == QLatin1String("a")) {
            EXPECT_EQ(row->titleExtension(), QStringLiteral(" (18%)"));
        }
    }

    // The remove button of a row: its upload leaves the session, and one upload stands alone again.
    TQActionMenuItemController* first = line->rows().first();
    // Whichever row comes first, removing its upload leaves exactly one, and one upload has no
    // rows.
    first->actionPressed();
    ASSERT_TRUE(waitUntil([&] { return line->rows().isEmpty(); }));
    EXPECT_EQ(line->progressSession()->numberOfActions(), 1);
}

TEST_F(StatusItemTest, PercentagesAreTruncatedAndNothingWithoutATotal)
{
    // 37/200 is 18.5 and shows 18, so the percentage is cut, not rounded; a total of 0 gives an
    // empty text whatever the part, so nothing is divided by zero.
    const QList<std::tuple<quint64, quint64, QString>> rows{{37, 200, QStringLiteral(" (18%)")},
                                                            {0, 0, QString()},
                                                            {5, 0, QString()},
                                                            {200, 200, QStringLiteral(" (100%)")}};
    for (const auto& [part, total, text] : rows)
        EXPECT_EQ(TQActionMenuItemController::percentageExtension(part, total), text) << part << "/" << total;
}

TEST_F(StatusItemTest, NewDocumentsRaiseTheBadgeUntilTrashedOrSeen)
{
    launchSignedIn();
    if (HasFatalFailure())
        return;
    // The signed-in launch has set the controller up; existingController returns it without making
    // one.
    TQMainStatusItemController* controller = TQMainStatusItemController::existingController();
    ASSERT_NE(controller, nullptr);
    TQMOCMaster* master = currentSession()->mocManager()->masterMOC();
    // Whatever the first synchronisation marked new is counted; start from none.
    for (const auto& document :
         ContextFetch::executeFetchRequestSafely<File>(master, FetchRequest(QStringLiteral("File"))))
        document->setIsNew(false);
    master->save();
    ASSERT_TRUE(waitUntil([&] { return controller->badgeLabel().isEmpty(); }));

    const auto document =
        ContextFetch::executeFetchRequestSafely<File>(master, FetchRequest(QStringLiteral("File"))).first();
    document->setIsNew(true);
    master->save();
    ASSERT_TRUE(waitUntil([&] { return controller->badgeLabel() == QLatin1String("1"); }));
    // The blue icon is checked only when the controller has a connection that is online.
    if (controller->connectionStatus() && controller->connectionStatus()->isOnline()) {
        EXPECT_EQ(controller->statusBarIconImage(), QStringLiteral("icon-top-bar-blue"));
    }

    // A trashed document is no longer counted even though it is still new.
    document->setIsTrashed(true);
    master->save();
    ASSERT_TRUE(waitUntil([&] { return controller->badgeLabel().isEmpty(); }));

    // Taken out of the trash, the still-new document counts again; only marking it seen clears the
    // badge.
    document->setIsTrashed(false);
    master->save();
    ASSERT_TRUE(waitUntil([&] { return controller->badgeLabel() == QLatin1String("1"); }));
    document->setIsNew(false);
    master->save();
    EXPECT_TRUE(waitUntil([&] { return controller->badgeLabel().isEmpty(); }));
}

TEST_F(StatusItemTest, RecentlyChangedListsTheTenLatestDocumentsAndOpensTheirPage)
{
    // Without a session the item is disabled.
    TQMainStatusItemController* idle = idleTrayItem();
    // Checked on an idle controller, with no session behind it.
    EXPECT_FALSE(validate(idle, idle->recentModifiedItem()));
    // Drops the idle controller, so the one existingController returns later belongs to the
    // signed-in launch.
    TQMainStatusItemController::resetForTesting();

    launchSignedIn();
    if (HasFatalFailure())
        return;
    TQMainStatusItemController* controller = TQMainStatusItemController::existingController();
    // Each read of the submenu below follows a validation, as a menu shown to the user would.
    ASSERT_TRUE(validate(controller, controller->recentModifiedItem()));
    const QList<QAction*> rows = controller->recentModifiedItem()->menu()->actions();
    ASSERT_EQ(rows.size(), TQMainStatusItemController::kRecentFilesLimit);

    // The expected list: files by updatedDate, newest first, cut to the menu's limit, so row i
    // should carry the title of expected[i].
    FetchRequest latest(QStringLiteral("File"));
    latest.setSortDescriptors({SortDescriptor(QStringLiteral("updatedDate"), false)});
    latest.setFetchLimit(TQMainStatusItemController::kRecentFilesLimit);
    const auto expected =
        ContextFetch::executeFetchRequestSafely<File>(currentSession()->mocManager()->masterMOC(), latest);
    for (int i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i]->text(), expected[i]->title());

    // A native document with no application chosen for it opens on the web while online.
    std::shared_ptr<File> native;
    for (const auto& document : expected) {
        // A document whose resourceId starts with neither file: nor pdf:; the last one found in
        // the list is used.
        if (!document->resourceId().startsWith(QLatin1String("file:")) &&
            !document->resourceId().startsWith(QLatin1String("pdf:")))
            native = document;
    }
    ASSERT_NE(native, nullptr);
    m_delegate->connectionStatus()->setOnline(true);
    QAction* row = rows[expected.indexOf(native)];
    controller->openRecentModified(row);
    ASSERT_EQ(m_openedURLs.size(), 1);
    EXPECT_EQ(m_openedURLs.first(), QUrl(native->alternateLink()));
    // Opening it also puts it first among the recents.
    EXPECT_EQ(TQPreferencesManager::sharedManager()->allRecents().value(0), native->identifier());

    // A document put in the trash leaves the list, however recently it changed.
    const std::shared_ptr<File> newest = expected.first();
    newest->setIsTrashed(true);
    currentSession()->mocManager()->masterMOC()->save();
    ASSERT_TRUE(validate(controller, controller->recentModifiedItem()));
    QStringList titles;
    for (const QAction* shown : controller->recentModifiedItem()->menu()->actions())
        titles.append(shown->text());
    EXPECT_EQ(titles.size(), TQMainStatusItemController::kRecentFilesLimit);
    EXPECT_FALSE(titles.contains(newest->title()));

    // A title of any length leaves the menu narrow: cut in the middle, whole in the item's tool tip.
    const QString longTitle = QString(400, QLatin1Char('W'));
    // The second-newest gets a 400-character title, so its entry is found by its tool tip, not its
    // position.
    expected[1]->setTitle(longTitle);
    currentSession()->mocManager()->masterMOC()->save();
    ASSERT_TRUE(validate(controller, controller->recentModifiedItem()));
    QMenu* recent = controller->recentModifiedItem()->menu();
    const QAction* cut = nullptr;
    for (const QAction* shown : recent->actions())
        if (shown->toolTip() == longTitle)
            cut = shown;
    ASSERT_TRUE(cut);
    EXPECT_LT(cut->text().size(), longTitle.size());
    // However long the title, the menu is no wider than half of the primary screen's available
    // width.
    EXPECT_LE(recent->sizeHint().width(), QGuiApplication::primaryScreen()->availableGeometry().width() / 2);
}

// A minimised window is on no screen: the menu offers Show for it, and Show, a click on the tray's
// icon and a later start of the program each bring it back, restored and shown.
// X11 tells the application it is no longer active up to 400 ms after its last window lost the focus,
// and the application then closes its popups: a menu the user opened from the tray just after a
// minimise opens again where it was; one the user closed stays closed.
TEST_F(StatusItemTest, TheMenuJustOpenedOutlivesALateDeactivationNotTheUsersClose)
{
    QMenu* menu = idleTrayItem()->menu();
    // Sends the application the deactivation X11 can deliver late, directly and at once.
    const auto deactivate = [] {
        QEvent event(QEvent::ApplicationDeactivate);
        QCoreApplication::sendEvent(qApp, &event);
    };
    menu->popup(QPoint(40, 40));
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    // Kept, to check that the reopened menu comes back where it was.
    const QPoint at = menu->pos();
    deactivate();
    EXPECT_FALSE(menu->isVisible()); // closed by the application, as Qt does
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    EXPECT_EQ(menu->pos(), at);

    // Escape is the user's own close, which a later deactivation must not undo.
    QTest::keyClick(menu, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !menu->isVisible(); }));
    QCoreApplication::processEvents(); // the close is taken in
    deactivate();
    QCoreApplication::processEvents();
    EXPECT_FALSE(menu->isVisible());
}

TEST_F(StatusItemTest, AMinimisedWindowIsOfferedAndBroughtBackByShowTheIconAndALaterStart)
{
    TQMainStatusItemController* controller = trayItem();
    if (!controller)
        return;
    // The top-level window that holds the main view.
    QWidget* main = window()->window();
    ASSERT_TRUE(main);
    QAction* show = nullptr;
    // The Show entry is found by its command, not by its text or position.
    for (QAction* item : controller->menu()->actions())
        if (UserInterfaceItem::command(item) == Commands::showMainWindow)
            show = item;
    ASSERT_TRUE(show);
    struct Row
    {
        const char* name;
        std::function<void()> bringBack;
    };
    // Three ways to bring the window back, each tried after a fresh minimise.
    const Row rows[] = {
        {"Show",
         [&] {
             QMenu* menu = controller->menu();
             menu->popup(QPoint(40, 40));
             ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
             QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(show).center());
         }},
        {"a click on the icon", [&] { m_delegate->toggleMainWindow(nullptr); }},
        {"a later start",
         [&] { m_delegate->handleCommand(LaunchCommand(LaunchCommand::Verb::Activate, {})); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        main->showMinimized();
        ASSERT_TRUE(waitUntil([&] { return main->isMinimized(); }));
        // Show is enabled while the window is minimised and disabled once it is back, as checked
        // after each way.
        EXPECT_TRUE(ResponderChain::validate(Commands::showMainWindow, show, m_delegate.get()));
        EXPECT_TRUE(show->isVisible());
        row.bringBack();
        EXPECT_TRUE(waitUntil([&] { return main->isVisible() && !main->isMinimized(); }));
        EXPECT_FALSE(ResponderChain::validate(Commands::showMainWindow, show, m_delegate.get()));
    }
}

// A click on the icon hides only a window the user sees on top. One that another program's window covers
// comes to the front instead, whether or not it kept the focus, and the next click hides it.
TEST_F(StatusItemTest, AClickOnTheIconHidesOnlyAWindowOnTop)
{
    if (!trayItem())
        return;
    QWidget* main = window()->window();
    ASSERT_TRUE(main);
    QWidget other;
    other.resize(200, 100);
    QSet<const QWidget*> covered;
    // The cover probe answers from the test's set, so "covered by another program" is decided
    // without a real window manager.
    WindowPresence::setCoverProbeForTesting([&](const QWidget* shown) { return covered.contains(shown); });
    // Puts back the empty probe when the test ends, on an early ASSERT return too.
    const auto restore = qScopeGuard([] { WindowPresence::setCoverProbeForTesting({}); });
    // Shows, raises and activates a window, then waits until the platform reports it active.
    const auto activate = [](QWidget* shown) {
        shown->show();
        shown->raise();
        QApplication::setActiveWindow(shown);
        return waitUntil([&] { return shown->isActiveWindow(); });
    };
    // Only the active, uncovered row hides on the first click; each other row comes to the front
    // and hides on the second.
    const struct
    {
        const char* name;
        bool active;
        bool covered;
        bool hides;
    } rows[] = {
        {"active and uncovered", true, false, true},
        {"covered while it keeps the focus", true, true, false},
        {"covered by the active window", false, true, false},
        {"behind the active window, uncovered", false, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        main->show();
        ASSERT_TRUE(activate(row.active ? main : &other));
        ASSERT_TRUE(main->isVisible());
        // Set after activating, so the activation itself is not judged with the row's cover.
        covered = row.covered ? QSet<const QWidget*>{main} : QSet<const QWidget*>{};
        m_delegate->toggleMainWindow(nullptr);
        EXPECT_EQ(main->isVisible(), !row.hides);
        // A hidden window is shown again at the top of the next row.
        if (row.hides)
            continue;
        // Brought forward (the window manager makes it active), it is on top: the next click hides it.
        ASSERT_TRUE(activate(main));
        covered.clear();
        m_delegate->toggleMainWindow(nullptr);
        EXPECT_FALSE(main->isVisible());
    }
    other.hide();
}

// The tray's "Open Documents on the Web" while the window is hidden: the desktop's opener finds no
// browser, and a desktop notification says so, since no window is there to say it in.
TEST_F(StatusItemTest, TheWebPageThatCouldNotOpenIsSaidInANotificationWhileTheWindowIsHidden)
{
    TQMainStatusItemController* controller = trayItem();
    if (!controller)
        return;
    // Hidden, so no window is there to report the failure in.
    window()->window()->hide();
    const QString bin = QDir(home().path()).filePath(QStringLiteral("bin"));
    const QString opened = QDir(home().path()).filePath(QStringLiteral("opened.txt"));
    ASSERT_TRUE(QDir().mkpath(bin));
    QFile opener(QDir(bin).filePath(QStringLiteral("xdg-open")));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    opener.write("#!/bin/sh\nprintf '%s\\n' \"$1\" > '" + QFile::encodeName(opened) + "'\nexit 3\n");
    opener.close();
    opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin));
    const auto restore = qScopeGuard([&] { qputenv("PATH", path); });
    CordelAppDelegate::setURLOpener({});
    RecordedNotifications notifications;

    // The item, as a user clicks it in the tray's menu.
    QMenu* menu = controller->menu();
    QAction* web = nullptr;
    for (QAction* item : menu->actions())
        if (UserInterfaceItem::command(item) == Commands::openGoogleDocs)
            web = item;
    ASSERT_TRUE(web);
    menu->popup(QPoint(40, 40));
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(web).center());

    QList<Shown> shown;
    // Notifications are collected across polls, so one taken in an earlier poll is kept.
    ASSERT_TRUE(waitUntil([&] {
        shown += notifications.takeAll();
        return !shown.isEmpty();
    }));
    EXPECT_EQ(shown.constFirst().title, StringTable::text(QStringLiteral("FailedOpenDocumentsOnTheWeb")));
    EXPECT_TRUE(shown.constFirst().message.startsWith(QStringLiteral("No web browser")))
        << shown.constFirst().message.toStdString();
    QFile noted(opened);
    ASSERT_TRUE(noted.open(QIODevice::ReadOnly));
    EXPECT_EQ(QUrl(QString::fromUtf8(noted.readAll().trimmed())), GDataEndpoints::serviceBaseURL());
}

} // namespace
} // namespace tavrel::test
