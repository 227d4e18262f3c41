/*
 * Tests a navigation stack that installs, pushes and pops content controllers with sliding
 * transitions, along with its title bar of back buttons and a few view-controller helpers. The
 * fixture places the stack's view in a 400×300 window and gives the stack a 300×36 title bar as
 * its toolbar. It also counts each detach notification, which the tests expect once per completed
 * slide. HookedController writes every install and uninstall hook into a shared journal, so tests
 * can compare the exact hook order. Tests that need a slide in progress set an animation factor
 * and poll isSliding until it is false, and QPointer shows when a stack-owned controller has been
 * deleted.
 */
#include "controls/TQTriStateButton.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/system/DMTracker.h"
#include "platform/ui/Animations.h"
#include "platform/ui/CellButton.h"
#include "platform/ui/DragBus.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/UserInterfaceItem.h"
#include "support/WaitUntil.h"
#include "window/TQNavigationController.h"
#include "window/TQTitlebar.h"
#include "window/TQViewController.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace tavrel {
namespace {

// A content controller that writes down its hooks as "name:hook".
class HookedController : public TQViewController
{
    Q_OBJECT
public:
    // The name is used both as the nib name (which prefixes every journal entry) and as the title
    // shown on back buttons. The journal is not owned and must outlive the controller.
    HookedController(const QString& name, QStringList* journal, int contentType = NoContent)
        : TQViewController(name), m_journal(journal), m_contentType(contentType)
    {
        setTitle(name);
    }
    // Returns the kind chosen at construction; ValidationAndSorting relies on it, expecting
    // "share:" to be refused for contacts content and allowed for documents content.
    int contentType() const override { return m_contentType; }
    void viewDidInstall() override
    {
        // The base runs first, so whatever it does on install (the responder entry and the usage
        // event that later tests check) has happened before the entry is written.
        TQViewController::viewDidInstall();
        m_journal->append(nibName() + QStringLiteral(":install"));
    }
    // Only records the hook; the tests expect this entry right before the matching didUninstall.
    void viewWillUninstall() override { m_journal->append(nibName() + QStringLiteral(":willUninstall")); }
    void viewDidUninstall() override
    {
        // The base runs first, then the entry, mirroring the order used on install.
        TQViewController::viewDidUninstall();
        m_journal->append(nibName() + QStringLiteral(":didUninstall"));
    }

private:
    // Points at the fixture's journal or a test's local list; several controllers share one
    // journal so their entries interleave in call order.
    QStringList* m_journal;
    int m_contentType;
};

// Members are destroyed in reverse order of declaration, so the controllers held by the vector go
// first, then the stack, the title bar and the window.
class NavigationTest : public ::testing::Test
{
protected:
    // The 400×300 area fixes the numbers the slide tests expect: an incoming view starts one width
    // or one height away from (0, 0).
    NavigationTest()
    {
        window.resize(400, 300);
        stack.view()->setParent(&window);
        stack.view()->setGeometry(0, 0, 400, 300);
        titlebar.resize(300, 36);
        stack.setToolbar(&titlebar);
        // observerContext is the observer's context, and the lambda counts each notification. It
        // also checks that the notification's object is the window that holds the stack's view.
        NotificationCenter::defaultCenter().addObserver(
            &observerContext, TQNavigationController::kQuickShareDialogShouldDetachNotification, QVariant(),
            [this](const Notification& notification) {
                ++detachCount;
                EXPECT_EQ(notification.objectAsQObject(), &window);
            });
    }
    // The vector keeps each controller alive until the fixture ends. The raw pointer stays valid
    // because the vector moves only the unique_ptrs, not the controllers.
    HookedController* make(const QString& name)
    {
        controllers.push_back(std::make_unique<HookedController>(name, &journal));
        return controllers.back().get();
    }
    // Returns the entries and leaves the journal empty, so each check sees only the hooks since
    // the previous take.
    QStringList takeJournal() { return std::exchange(journal, {}); }

    QWidget window;
    TQTitlebar titlebar;
    TQNavigationController stack;
    QObject observerContext;
    QStringList journal;
    int detachCount = 0;
    std::vector<std::unique_ptr<HookedController>> controllers;
};

// The first root goes in with no slide: it fills the area at once, is installed, and knows its
// stack.
TEST_F(NavigationTest, FirstRootShowsAtOnceAndInstalls)
{
    HookedController* root = make(QStringLiteral("root"));
    stack.installControllerFromBottom(root);
    EXPECT_EQ(takeJournal(), QStringList{QStringLiteral("root:install")});
    EXPECT_EQ(root->view()->geometry(), stack.view()->rect());
    EXPECT_TRUE(root->isInstalled());
    EXPECT_EQ(root->navigationController(), &stack);
    EXPECT_EQ(detachCount, 0); // no slide ran
    // The controller stands right behind its view, once, however often it is installed.
    root->viewDidInstall();
    // The controller must appear exactly once behind its view, even after the second install call
    // above.
    EXPECT_EQ(ResponderChain::respondersBehind(root->view()).count(root), 1);
}

// A push or a pop runs the outgoing controller's two uninstall hooks, then the incoming one's
// install, and posts one detach notification each.
TEST_F(NavigationTest, HooksRunInOrderWithOneDetachPerSlide)
{
    HookedController* root = make(QStringLiteral("root"));
    HookedController* detail = make(QStringLiteral("detail"));
    stack.installControllerFromBottom(root);
    takeJournal();

    stack.pushController(detail);
    EXPECT_EQ(takeJournal(),
              (QStringList{QStringLiteral("root:willUninstall"), QStringLiteral("root:didUninstall"),
                           QStringLiteral("detail:install")}));
    EXPECT_EQ(stack.level(), 1);
    EXPECT_EQ(stack.topController(), detail);
    EXPECT_EQ(detachCount, 1);
    // A push adds one back button to the title bar; the pop below removes it again.
    ASSERT_EQ(titlebar.navigationHistory().size(), 1);

    EXPECT_EQ(stack.popController(), detail);
    EXPECT_EQ(takeJournal(),
              (QStringList{QStringLiteral("detail:willUninstall"), QStringLiteral("detail:didUninstall"),
                           QStringLiteral("root:install")}));
    EXPECT_EQ(stack.level(), 0);
    // After a pop the controller is fully detached: it has no stack, is not installed, and its
    // view has no parent.
    EXPECT_EQ(detail->navigationController(), nullptr);
    EXPECT_FALSE(detail->isInstalled());
    EXPECT_EQ(detail->view()->parentWidget(), nullptr);
    EXPECT_EQ(detachCount, 2);
    EXPECT_TRUE(titlebar.navigationHistory().isEmpty());

    // Popping at the root answers nothing and changes nothing.
    EXPECT_EQ(stack.popController(), nullptr);
    // The count stays at 2 because the empty pop posted no notification.
    EXPECT_EQ(detachCount, 2);
    EXPECT_TRUE(takeJournal().isEmpty());
}

// The start positions follow from the 400×300 area: a push starts at (400, 0), right of the area;
// from the bottom at (0, 300), below it; from the top at (0, -300), above it.
TEST_F(NavigationTest, SlideFramesByKind)
{
    // Watched with time running, sampled at the start of each slide.
    Animations::FactorOverride slow(1.0);
    HookedController* root = make(QStringLiteral("root"));
    stack.installControllerFromBottom(root);
    // run performs one kind of transition on the incoming controller; incomingStart is where its
    // view is expected right after the call.
    struct Row
    {
        const char* name;
        std::function<void(TQViewController*)> run;
        QPoint incomingStart;
    };
    const Row rows[] = {
        {"push", [&](TQViewController* c) { stack.pushController(c); }, QPoint(400, 0)},
        {"from bottom", [&](TQViewController* c) { stack.installControllerFromBottom(c); }, QPoint(0, 300)},
        {"from top", [&](TQViewController* c) { stack.installControllerFromTop(c); }, QPoint(0, -300)},
    };
    for (const Row& row : rows) {
        // Labels any failure in this iteration with the row's name.
        SCOPED_TRACE(row.name);
        HookedController* incoming = make(QString::fromLatin1(row.name));
        row.run(incoming);
        EXPECT_TRUE(stack.isSliding());
        EXPECT_EQ(incoming->view()->pos(), row.incomingStart);
        // Polls for up to 5000 ms. An ASSERT ends the test if the slide never ends, so the next
        // row never starts in the middle of a slide.
        ASSERT_TRUE(test::waitUntil([&] { return !stack.isSliding(); }, 5000));
        EXPECT_EQ(incoming->view()->geometry(), stack.view()->rect());
    }
}

// The window takes its size while a view slides in (the first synchronisation's screen at a first
// start): once the slide ends, the view fills the area as it now is, not as it was when the slide began.
TEST_F(NavigationTest, AViewSlidingInWhileTheAreaResizesEndsFillingIt)
{
    Animations::FactorOverride slow(1.0);
    HookedController* root = make(QStringLiteral("root"));
    HookedController* incoming = make(QStringLiteral("incoming"));
    stack.installControllerFromBottom(root);
    stack.installControllerFromBottom(incoming);
    ASSERT_TRUE(stack.isSliding());
    // Resizes the area mid-slide from 400×300 to 700×500; the expected final rect is the new size,
    // not the one in effect when the slide began.
    stack.view()->resize(700, 500);
    ASSERT_TRUE(test::waitUntil([&] { return !stack.isSliding(); }, 5000));
    EXPECT_EQ(incoming->view()->geometry(), QRect(0, 0, 700, 500));
}

// A second install while the first is still sliding stops the first slide, and its outgoing root
// is removed at once.
TEST_F(NavigationTest, InterruptedSlideIsCleanedUp)
{
    Animations::FactorOverride slow(1.0);
    HookedController* root = make(QStringLiteral("root"));
    HookedController* first = make(QStringLiteral("first"));
    HookedController* second = make(QStringLiteral("second"));
    stack.installControllerFromBottom(root);
    takeJournal();

    stack.installControllerFromBottom(first); // root slides out ...
    stack.installControllerFromTop(second);   // ... and is stopped half-way by this one
    // The stopped slide's outgoing root is uninstalled and gone from the area at once.
    EXPECT_EQ(takeJournal(),
              (QStringList{QStringLiteral("root:willUninstall"), QStringLiteral("root:didUninstall")}));
    // The root's view loses its parent right away, before the second slide has ended.
    EXPECT_EQ(root->view()->parentWidget(), nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return !stack.isSliding(); }, 5000));
    EXPECT_EQ(takeJournal(),
              (QStringList{QStringLiteral("first:willUninstall"), QStringLiteral("first:didUninstall"),
                           QStringLiteral("second:install")}));
    EXPECT_EQ(detachCount, 1); // only the slide that completed
    EXPECT_EQ(first->view()->parentWidget(), nullptr);
    // currentController names the stack's root; second replaced first as root here.
    EXPECT_EQ(stack.currentController(), second);
}

// Push and pop leave a controller's search string alone. Installing a new root sets the outgoing
// root's string to a null QString, not merely an empty one.
TEST_F(NavigationTest, SearchStringClearedOnlyByInstalls)
{
    HookedController* root = make(QStringLiteral("root"));
    HookedController* pushed = make(QStringLiteral("pushed"));
    HookedController* other = make(QStringLiteral("other"));
    stack.installControllerFromBottom(root);
    pushed->setSearchString(QStringLiteral("report"));
    stack.pushController(pushed);
    stack.popController();
    EXPECT_EQ(pushed->searchString(), QStringLiteral("report"));
    root->setSearchString(QStringLiteral("budget"));
    stack.installControllerFromTop(other);
    EXPECT_TRUE(root->searchString().isNull());
}

// a, b and c are already uninstalled except the visible top c. So popping to the root journals
// only c's two hooks and root's install, with a single detach.
TEST_F(NavigationTest, PopToRootRunsOneSlide)
{
    HookedController* root = make(QStringLiteral("root"));
    stack.installControllerFromBottom(root);
    for (const char* name : {"a", "b", "c"})
        stack.pushController(make(QString::fromLatin1(name)));
    ASSERT_EQ(stack.level(), 3);
    ASSERT_EQ(titlebar.navigationHistory().size(), 3);
    const int before = detachCount;
    takeJournal();
    stack.popToRootController();
    // Three levels are removed, but only one notification is posted, because one slide ran.
    EXPECT_EQ(detachCount - before, 1);
    EXPECT_EQ(stack.level(), 0);
    EXPECT_EQ(takeJournal(), (QStringList{QStringLiteral("c:willUninstall"), QStringLiteral("c:didUninstall"),
                                          QStringLiteral("root:install")}));
    EXPECT_TRUE(titlebar.navigationHistory().isEmpty());
}

// A page made for one visit goes once it has left the stack (popped, or dropped by a new root) and the
// stored copy: a closed page holds no rows or records. Controllers the caller owns stay.
TEST_F(NavigationTest, OwnedControllersGoOnceTheyLeaveTheStack)
{
    // Creates a controller with new and watches it with QPointer, which turns null once the object
    // is deleted; the test keeps no other owner.
    const auto owned = [this](const char* name) {
        return QPointer<TQViewController>(new HookedController(QString::fromLatin1(name), &journal));
    };
    // Delivers pending DeferredDelete events now, so anything passed to deleteLater is gone before
    // the next check.
    const auto flushDeletes = [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); };
    HookedController* root = make(QStringLiteral("root"));
    HookedController* callers = make(QStringLiteral("callers"));
    stack.installControllerFromBottom(root);

    // Popped: the owned page goes, the caller's stays.
    const QPointer<TQViewController> page = owned("page");
    stack.pushController(callers);
    // After this push the stack is the page's QObject parent, so the stack decides when it is
    // deleted.
    stack.pushOwnedController(page);
    EXPECT_EQ(page->parent(), &stack);
    EXPECT_EQ(stack.popController(), page.data());
    // The popped owned page is deleted; waitUntil polls with its default timeout.
    EXPECT_TRUE(test::waitUntil([&] { return page.isNull(); }));
    // The caller's controller is popped too but survives; it is only uninstalled.
    stack.popController();
    flushDeletes();
    EXPECT_EQ(stack.topController(), root);
    EXPECT_FALSE(callers->isInstalled());

    // Kept by the stored copy across another root, and gone once popped after the restore.
    const QPointer<TQViewController> a = owned("a");
    const QPointer<TQViewController> b = owned("b");
    stack.pushOwnedController(a);
    stack.pushOwnedController(b);
    // The stored copy now holds root, a and b, and keeps the owned a and b alive after they leave
    // the visible stack.
    stack.storeNavigationHistory();
    HookedController* other = make(QStringLiteral("other"));
    // The new root replaces the stack; with a stored copy, a and b must survive both the slide and
    // a flush.
    stack.installControllerFromBottom(other);
    ASSERT_TRUE(test::waitUntil([&] { return !stack.isSliding(); }));
    flushDeletes();
    ASSERT_FALSE(a.isNull());
    ASSERT_FALSE(b.isNull());
    // The restore brings back root, a and b with b on top. popToRootController then removes a and
    // b, and both are deleted since no copy is stored any more.
    stack.restoreNavigationHistory();
    ASSERT_TRUE(test::waitUntil([&] { return !stack.isSliding(); }));
    flushDeletes();
    ASSERT_EQ(stack.topController(), b.data());
    stack.popToRootController();
    EXPECT_TRUE(test::waitUntil([&] { return a.isNull() && b.isNull(); }));
    EXPECT_EQ(stack.currentController(), root);

    // Dropped by a new root with nothing stored: the one sliding out and the one below it both go.
    const QPointer<TQViewController> c = owned("c");
    const QPointer<TQViewController> d = owned("d");
    stack.pushOwnedController(c);
    stack.pushOwnedController(d);
    // With nothing stored, the new root drops c and d: d was sliding out and c was below it, and
    // both are deleted.
    stack.installControllerFromTop(other);
    EXPECT_TRUE(test::waitUntil([&] { return c.isNull() && d.isNull(); }));
    EXPECT_EQ(stack.topController(), other);
}

// An owned page that leaves while something it started runs stays until that has ended: a drag from
// a widget of its view (the drag's own loop runs deferred deletes, and would take the drag's source
// with the page), an action that it or a list of its own reports on. Left by a pop or by a new root
// (the place a drag rests on opens under it).
TEST_F(NavigationTest, AnOwnedPageThatLeavesWhileItsWorkRunsGoesOnceTheWorkHasEnded)
{
    Animations::FactorOverride instant{0};
    const auto flushDeletes = [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); };
    HookedController* root = make(QStringLiteral("root"));
    HookedController* other = make(QStringLiteral("other"));
    // The four kinds of running work that must keep a leaving page alive.
    enum Work { DragMoved, DragCancelled, OwnAction, ListsAction };
    // byNewRoot picks how the page leaves: true installs other as root, false pops the page.
    const struct
    {
        const char* name;
        Work work;
        bool byNewRoot;
    } rows[] = {
        {"a drag from its list, the page popped", DragMoved, false},
        {"a drag from its list, a new root on the drag's way", DragMoved, true},
        {"a drag that drops nothing", DragCancelled, true},
        {"its own action", OwnAction, false},
        {"an action of its list", ListsAction, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from root as a fresh root, so rows share no stack state.
        stack.installControllerFromBottom(root);
        ASSERT_TRUE(test::waitUntil([&] { return !stack.isSliding(); }));
        // list is a controller whose QObject parent is the page, and table is a widget inside the
        // page's view that acts as the drag source.
        QPointer<TQViewController> page = new HookedController(QStringLiteral("page"), &journal);
        auto* list = new TQViewController(QString(), page);
        auto* table = new QWidget(page->view());
        stack.pushOwnedController(page);
        ASSERT_TRUE(test::waitUntil([&] { return !stack.isSliding(); }));

        quint64 drag = 0;
        switch (row.work) {
        case DragMoved:
        case DragCancelled:
            // Starts a drag whose source lies in the page's view; the returned id is needed to end
            // it later.
            drag = DragBus::postBegin(table, nullptr);
            break;
        case OwnAction:
            page->actionWillStart(QString(), {});
            break;
        case ListsAction:
            list->actionWillStart(QString(), {});
            break;
        }
        if (row.byNewRoot)
            stack.installControllerFromBottom(other);
        else
            stack.popController();
        ASSERT_TRUE(test::waitUntil([&] { return !stack.isSliding(); }));
        flushDeletes();
        // The page has left the history but still exists, even after the slide ended and deletes
        // were flushed.
        ASSERT_FALSE(page.isNull()) << "went under its running work";
        EXPECT_FALSE(stack.navigationHistory().contains(page.data()));

        // Ends the work in the same form it was started: a move or an ignored drag, or the
        // action's finish from the same controller.
        switch (row.work) {
        case DragMoved:
            DragBus::postEnd(table, drag, Qt::MoveAction);
            break;
        case DragCancelled:
            DragBus::postEnd(table, drag, Qt::IgnoreAction);
            break;
        case OwnAction:
            page->actionDidFinish(QString(), {});
            break;
        case ListsAction:
            list->actionDidFinish(QString(), {});
            break;
        }
        // Once the work ends the page is deleted, whether the drag moved something or was
        // cancelled.
        EXPECT_TRUE(test::waitUntil([&] { return page.isNull(); })) << "kept once its work ended";
    }

    // Work of another view holds nothing: the page goes at once.
    stack.installControllerFromBottom(root);
    ASSERT_TRUE(test::waitUntil([&] { return !stack.isSliding(); }));
    QPointer<TQViewController> page = new HookedController(QStringLiteral("page"), &journal);
    stack.pushOwnedController(page);
    ASSERT_TRUE(test::waitUntil([&] { return !stack.isSliding(); }));
    // This drag's source is outside the page's view and the action belongs to root, so neither may
    // keep the page.
    QWidget elsewhere;
    const quint64 drag = DragBus::postBegin(&elsewhere, nullptr);
    root->actionWillStart(QString(), {});
    stack.popController();
    ASSERT_TRUE(test::waitUntil([&] { return !stack.isSliding(); }));
    flushDeletes();
    EXPECT_TRUE(page.isNull());
    // Closes the drag and the action opened above once the page is confirmed gone.
    DragBus::postEnd(&elsewhere, drag, Qt::MoveAction);
    root->actionDidFinish(QString(), {});
}

// The title bar shows a back button only while there is somewhere to go back to, also after a view
// under the top one went by itself (a detail view whose record left): the user's clicks on the back
// buttons end at the root with no button left.
TEST_F(NavigationTest, BackButtonsLeadSomewhereAfterAViewUnderTheTopWent)
{
    Animations::FactorOverride instant{0};
    HookedController* root = make(QStringLiteral("All Items"));
    stack.installControllerFromBottom(root);
    // Clicks the newest back button. An ASSERT inside a lambda returns only from the lambda, which
    // is why the loop below checks HasFatalFailure.
    const auto clickBack = [this] {
        QList<QAbstractButton*> buttons = titlebar.navigationHistory();
        ASSERT_FALSE(buttons.isEmpty());
        ASSERT_NE(qobject_cast<CellButton*>(buttons.constLast()), nullptr);
        qobject_cast<CellButton*>(buttons.constLast())->performClick();
        ASSERT_TRUE(test::waitUntil([&] { return !stack.isSliding(); }));
    };
    // gone is the index in the pushed list that is deleted while deeper views stay. "Two under the
    // top" also deletes index 1: with root, view 0, view 1 and view 2, only view 2 and root
    // remain.
    const struct
    {
        const char* name;
        int gone; // index of the history entry that goes by itself
        int pushed;
    } rows[] = {
        {"under the top", 0, 2},
        {"in the middle", 1, 3},
        {"two under the top", 0, 3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QList<QPointer<TQViewController>> pushed;
        for (int i = 0; i < row.pushed; ++i) {
            pushed.append(new HookedController(QStringLiteral("view %1").arg(i), &journal));
            stack.pushController(pushed.constLast());
            ASSERT_TRUE(test::waitUntil([&] { return !stack.isSliding(); }));
        }
        // Deleting through the QPointer's object takes the view away behind the stack's back.
        delete pushed.at(row.gone).data();
        if (row.pushed == 3 && row.gone == 0)
            delete pushed.at(1).data();
        while (stack.topController() != root) {
            clickBack();
            if (HasFatalFailure())
                return;
            // After every click there is one back button per level above the root.
            EXPECT_EQ(titlebar.navigationHistory().size(), stack.level());
        }
        EXPECT_TRUE(titlebar.navigationHistory().isEmpty()) << "a back button with nowhere to go";
        // Controllers that were already deleted give a null QPointer here, and deleting a null
        // pointer does nothing.
        for (const auto& view : pushed)
            delete view.data();
    }
}

// A stored stack comes back with the same back-button objects, the last one visible, and back
// still works from there.
TEST_F(NavigationTest, StoreAndRestoreBringBackTheStackAndItsButtons)
{
    HookedController* root = make(QStringLiteral("root"));
    HookedController* a = make(QStringLiteral("a"));
    HookedController* b = make(QStringLiteral("b"));
    HookedController* other = make(QStringLiteral("other"));
    stack.installControllerFromBottom(root);
    stack.restoreNavigationHistory(); // nothing stored: nothing happens
    EXPECT_EQ(stack.topController(), root);
    stack.pushController(a);
    stack.pushController(b);
    // Keeps the button pointers so the restore can be checked to bring back the same objects, not
    // new ones.
    const QList<QAbstractButton*> buttons = titlebar.navigationHistory();
    stack.storeNavigationHistory();
    EXPECT_TRUE(stack.hasStoredState());
    // The new root empties both the levels and the title bar's buttons.
    stack.installControllerFromBottom(other);
    EXPECT_EQ(stack.level(), 0);
    EXPECT_TRUE(titlebar.navigationHistory().isEmpty());

    stack.restoreNavigationHistory();
    EXPECT_FALSE(stack.hasStoredState());
    EXPECT_EQ(stack.level(), 2);
    // After the restore the root is current again while b is on top, two levels up.
    EXPECT_EQ(stack.currentController(), root);
    EXPECT_EQ(stack.topController(), b);
    EXPECT_TRUE(b->isInstalled());
    EXPECT_EQ(titlebar.navigationHistory(), buttons);
    EXPECT_TRUE(buttons.constLast()->isVisibleTo(&titlebar));
    // Back still works from the restored state.
    EXPECT_EQ(stack.popController(), b);
    EXPECT_EQ(stack.topController(), a);
}

// A view stored for a cancelled drag may go before the restore (a detail view whose record left): what
// comes back ends below it, with one back button per view above the root, each naming the one below.
// Without the stored root nothing comes back and the copy is forgotten.
TEST_F(NavigationTest, ARestoreBringsBackWhatIsStillThereUpToTheFirstThatWent)
{
    // Worked rows: with root, a and b stored, deleting b restores up to a with one button "root".
    // Deleting a restores root alone with no buttons. Deleting root restores nothing and returns
    // false.
    Animations::FactorOverride instant{0};
    HookedController* other = make(QStringLiteral("other"));
    const struct
    {
        const char* name;
        int gone; // index in the stored copy (0 the root), -1 none
        bool restored;
        QStringList backButtons;
    } rows[] = {
        {"nothing went", -1, true, {QStringLiteral("root"), QStringLiteral("a")}},
        {"the top went", 2, true, {QStringLiteral("root")}},
        {"the middle went", 1, true, {}},
        {"the root went", 0, false, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QList<QPointer<TQViewController>> stored;
        for (const char* name : {"root", "a", "b"})
            stored.append(new HookedController(QString::fromLatin1(name), &journal));
        stack.installControllerFromBottom(stored.at(0));
        stack.pushController(stored.at(1));
        stack.pushController(stored.at(2));
        ASSERT_TRUE(test::waitUntil([&] { return !stack.isSliding(); }));
        stack.storeNavigationHistory();
        stack.installControllerFromBottom(other);
        ASSERT_TRUE(test::waitUntil([&] { return !stack.isSliding(); }));
        // The deletion happens after the store, so the stored copy refers to a controller that no
        // longer exists.
        if (row.gone >= 0)
            delete stored.at(row.gone).data();

        EXPECT_EQ(stack.restoreNavigationHistory(), row.restored);
        ASSERT_TRUE(test::waitUntil([&] { return !stack.isSliding(); }));
        // The copy is forgotten whether or not anything came back.
        EXPECT_FALSE(stack.hasStoredState());
        // Without the stored root, the stack keeps other as its root.
        EXPECT_EQ(stack.currentController(), row.restored ? stored.at(0).data() : other);
        EXPECT_EQ(stack.level(), row.backButtons.size());
        QStringList titles;
        for (QAbstractButton* button : titlebar.navigationHistory())
            titles << UserInterfaceItem::title(button);
        EXPECT_EQ(titles, row.backButtons);
        if (!row.backButtons.isEmpty()) {
            EXPECT_TRUE(titlebar.navigationHistory().constLast()->isVisibleTo(&titlebar));
        }
        EXPECT_TRUE(stack.topController()->isInstalled());
        // Moves the stored controllers off the stack before deleting them in the loop below.
        stack.installControllerFromBottom(other);
        ASSERT_TRUE(test::waitUntil([&] { return !stack.isSliding(); }));
        for (const auto& controller : stored)
            delete controller.data();
    }
}

// The back button takes the title of the controller below, sits at x 0 and is centred vertically:
// in the 36-high bar, a 26-high button would sit at y 5.
TEST_F(NavigationTest, BackButtonCarriesThePreviousTitleAndGoesBack)
{
    HookedController* root = make(QStringLiteral("Documents"));
    HookedController* detail = make(QStringLiteral("detail"));
    stack.installControllerFromBottom(root);
    stack.pushController(detail);
    ASSERT_EQ(titlebar.navigationHistory().size(), 1);
    QAbstractButton* back = titlebar.navigationHistory().constFirst();
    EXPECT_EQ(UserInterfaceItem::title(back), QStringLiteral("Documents"));
    EXPECT_EQ(back->x(), 0);
    EXPECT_EQ(back->y(), (titlebar.height() - back->height()) / 2);
    ASSERT_NE(qobject_cast<CellButton*>(back), nullptr);
    qobject_cast<CellButton*>(back)->performClick();
    EXPECT_EQ(stack.level(), 0);
}

// Own buttons are 20×20 at y 8, right-aligned: the last at 300 - 35 = 265 and the one before it 40
// further left at 225. referenceX is the leftmost own button's x.
TEST(TitlebarTest, NavigationButtonsSlideAndOwnButtonsStayRight)
{
    TQTitlebar bar;
    bar.resize(300, 36);
    auto* own1 = new TQTriStateButton;
    auto* own2 = new TQTriStateButton;
    bar.setButtons({own1, own2});
    EXPECT_EQ(own2->geometry(), QRect(300 - 35, 8, 20, 20));
    EXPECT_EQ(own1->geometry(), QRect(300 - 35 - 40, 8, 20, 20));
    EXPECT_EQ(bar.referenceX(), own1->x());

    // A null button adds nothing, and popping with no buttons does nothing.
    bar.pushButton(nullptr, true);
    EXPECT_TRUE(bar.navigationHistory().isEmpty());
    bar.popButtonAnimated(true); // empty: nothing
    auto* first = new TQTriStateButton;
    first->resize(60, 26);
    auto* second = new TQTriStateButton;
    second->resize(60, 26);
    bar.pushNavigationButton(first);
    bar.pushNavigationButton(second);
    // Pushing a second button hides the first. The second sits at (0, 5), since a 26-high button
    // in the 36-high bar is offset by (36 - 26) / 2 = 5.
    EXPECT_FALSE(first->isVisibleTo(&bar)); // slid out to the left
    EXPECT_EQ(second->pos(), QPoint(0, 5));
    // Popping brings the earlier button back, visible and again at x 0.
    bar.popNavigationButton();
    EXPECT_EQ(bar.navigationHistory(), QList<QAbstractButton*>{first});
    EXPECT_TRUE(first->isVisibleTo(&bar));
    EXPECT_EQ(first->x(), 0);

    TQTitlebar bare;
    bare.resize(200, 36);
    // With no own buttons, referenceX is the bar's right edge, its width of 200.
    EXPECT_EQ(bare.referenceX(), 200); // no own buttons: from the right edge
}

TEST(ViewControllerTest, NewItemMenuArrangements)
{
    // Tags: documents below 200, the divider 200, contacts above it, the tail from 300.
    TQTriStateButton button;
    QMenu menu;
    button.setMenu(&menu);
    // Reads the tag of each menu action in menu order.
    const auto order = [&] {
        QList<int> tags;
        for (QAction* action : menu.actions())
            tags.append(UserInterfaceItem::tag(action));
        return tags;
    };
    // Rebuilds the menu with one action per tag, labelled with the tag number.
    const auto fill = [&](const QList<int>& tags) {
        menu.clear();
        for (int tag : tags)
            menu.addAction(UserInterfaceItem::makeAction(QString::number(tag), QString(), &menu, tag));
    };
    // documentsFirst puts documents, the divider, then contacts; contactsFirst puts contacts, the
    // divider, then documents. The tail from 300 stays last in both.
    const QList<int> documentsFirst{1, 2, 3, 200, 201, 202, 300, 301};
    const QList<int> contactsFirst{201, 202, 200, 1, 2, 3, 300, 301};
    struct Row
    {
        const char* name;
        QList<int> start;
        // Each arrangement is a static function of the controller class that takes the button as a
        // plain QObject.
        void (*arrange)(QObject*);
        QList<int> expected;
    };
    const Row rows[] = {
        {"contacts to documents", contactsFirst, TQViewController::rearrangePopupMenuForDocuments,
         documentsFirst},
        {"documents stay", documentsFirst, TQViewController::rearrangePopupMenuForDocuments, documentsFirst},
        {"documents to contacts", documentsFirst, TQViewController::rearrangePopupMenuForContacts,
         contactsFirst},
        {"contacts stay", contactsFirst, TQViewController::rearrangePopupMenuForContacts, contactsFirst},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fill(row.start);
        row.arrange(&button);
        EXPECT_EQ(order(), row.expected);
    }
    // A round trip gives the order back; an item that is not a button with a menu changes nothing.
    fill(contactsFirst);
    TQViewController::rearrangePopupMenuForDocuments(&button);
    TQViewController::rearrangePopupMenuForContacts(&button);
    EXPECT_EQ(order(), contactsFirst);
    QObject plain;
    // A plain QObject has no menu to arrange; the call must simply pass without effect.
    TQViewController::rearrangePopupMenuForDocuments(&plain);
}

// Checks that the content type decides validation of "share:". It also checks that the sort calls
// change only the direction of an existing descriptor and create none when there is none.
TEST(ViewControllerTest, ValidationAndSorting)
{
    QStringList journal;
    HookedController contacts(QStringLiteral("contacts"), &journal, TQViewController::ContactsContent);
    HookedController documents(QStringLiteral("documents"), &journal, TQViewController::DocumentsContent);
    QAction share;
    UserInterfaceItem::setCommand(&share, QStringLiteral("share:"));
    EXPECT_FALSE(ResponderChain::validate(QStringLiteral("share:"), &share, &contacts));
    EXPECT_TRUE(ResponderChain::validate(QStringLiteral("share:"), &share, &documents));

    documents.sortAscending(nullptr); // no descriptor: nothing
    EXPECT_FALSE(documents.sortDescriptor().has_value());
    documents.setSortDescriptor(SortDescriptor(QStringLiteral("title"), true));
    // Flips the direction of the descriptor set above while keeping its "title" key.
    documents.sortDescending(nullptr);
    ASSERT_TRUE(documents.sortDescriptor().has_value());
    EXPECT_FALSE(documents.sortDescriptor()->ascending());
    EXPECT_EQ(documents.sortDescriptor()->key(), QStringLiteral("title"));
    documents.sortAscending(nullptr);
    EXPECT_TRUE(documents.sortDescriptor()->ascending());
}

// An install reports one tracked event, with category "Navigation" and the nib name as its event
// name.
TEST(ViewControllerTest, InstallReportsNavigationUsage)
{
    QStringList journal;
    HookedController controller(QStringLiteral("FileList"), &journal);
    QStringList events;
    QObject context;
    // The connection has context as its context object, so Qt removes it when context is destroyed
    // at the end of the test.
    QObject::connect(DMTracker::defaultTracker(), &DMTracker::eventTracked, &context,
                     [&](const QString& category, const QString& name, const QString&) {
                         // The third argument of the signal is ignored; only category and name are
                         // recorded.
                         events << category + QLatin1Char('/') + name;
                     });
    controller.viewDidInstall();
    EXPECT_EQ(events, QStringList{QStringLiteral("Navigation/FileList")});
}

} // namespace
} // namespace tavrel

#include "NavigationTest.moc"
