#include "WindowTestSupport.h"
#include "platform/runtime/Timing.h"
#include "platform/ui/Animations.h"
#include "platform/ui/DragBus.h"
#include "platform/ui/UserInterfaceItem.h"
#include "support/WaitUntil.h"
#include "support/ui/WidgetTesting.h"
#include "window/TQMainWindow.h"
#include "window/TQMainWindowController.h"
#include "window/TQNavigationController.h"
#include "window/TQSidebar.h"
#include "window/TQSidebarController.h"
#include "window/TQTitlebar.h"
#include "window/TQTitlebarView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

// A drag as the program's drag sources run it (DragBus::exec around QDrag::exec), its events sent to
// the window's real widgets: it starts from a widget of a page, rests on sidebar places until they
// open, and ends dropped, or cancelled with Escape in the list it moved into. A document list inside a
// place keeps the window's stack as its drag starts, so `fromPlaceList` does that first.
class PlayedDrag
{
public:
    PlayedDrag(TQMainWindowController* window, QWidget* source, bool fromPlaceList) : m_window(window)
    {
        DragBus::setFileItems(&m_data, {QStringLiteral("doc-1")});
        if (fromPlaceList)
            window->navigationController()->storeNavigationHistory();
        m_source = source;
        m_sequence = DragBus::postBegin(source, &m_data);
    }

    // Moves over the place's button and rests there until the place opens.
    void restOn(SidebarMode mode)
    {
        TQSidebar* bar = sidebar();
        QAbstractButton* button = bar->buttons().at(int(mode) - 1);
        const QPoint at = button->geometry().center();
        if (!m_overSidebar) {
            QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, &m_data, Qt::LeftButton,
                                  Qt::NoModifier);
            QApplication::sendEvent(bar, &enter);
            m_overSidebar = true;
        }
        QDragMoveEvent move(at, Qt::CopyAction | Qt::LinkAction, &m_data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &move);
        ASSERT_TRUE(test::waitUntil([&] { return bar->activeButton() == button; }, 5000))
            << "the place did not open under the drag";
        ASSERT_TRUE(test::waitUntil([&] { return !m_window->navigationController()->isSliding(); }, 5000));
    }

    // Leaves the sidebar for the list the place shows.
    void intoTheList()
    {
        if (!m_overSidebar)
            return;
        QDragLeaveEvent leave;
        QApplication::sendEvent(sidebar(), &leave);
        m_overSidebar = false;
    }

    // Lets go over the sidebar's active place, which takes the drop.
    void dropOnTheActivePlace()
    {
        TQSidebar* bar = sidebar();
        QDropEvent drop(bar->activeButton()->geometry().center(), Qt::CopyAction | Qt::LinkAction, &m_data,
                        Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &drop);
        ASSERT_TRUE(drop.isAccepted());
        m_overSidebar = false;
        DragBus::postEnd(m_source, m_sequence, Qt::LinkAction);
    }

    // Lets go in the list, which takes the drop (a collection row).
    void dropInTheList()
    {
        intoTheList();
        DragBus::postEnd(m_source, m_sequence, Qt::LinkAction);
    }

    // Escape: the drag takes the key's press and ends dropping nothing; the window may see the release
    // before the drag's end is told, or after it.
    void cancel(bool releaseSeenFirst = true)
    {
        intoTheList();
        if (releaseSeenFirst)
            QTest::keyRelease(m_window->mainWindow(), Qt::Key_Escape);
        DragBus::postEnd(m_source, m_sequence, Qt::IgnoreAction);
        if (!releaseSeenFirst)
            QTest::keyRelease(m_window->mainWindow(), Qt::Key_Escape);
    }

private:
    TQSidebar* sidebar() const { return m_window->sidebarController()->sidebar(); }

    TQMainWindowController* m_window;
    QPointer<QWidget> m_source;
    QMimeData m_data;
    quint64 m_sequence = 0;
    bool m_overSidebar = false;
};

class DragPlacesTest : public test::WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        if (HasFatalFailure())
            return;
        window = makeWindow(5);
        window->mainWindow()->resize(900, 600);
        ASSERT_TRUE(test::showAndExpose(window->mainWindow()));
        stack = window->navigationController();
    }

    // Clicks the place's button in the sidebar.
    void choose(SidebarMode mode)
    {
        QAbstractButton* button = window->sidebarController()->sidebar()->buttons().at(int(mode) - 1);
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
        ASSERT_TRUE(test::waitUntil([&] { return !stack->isSliding(); }, 5000));
    }

    // A page pushed on the place shown, with a widget to drag from. A person's page goes once it has
    // left the stack; so does a collection's page, which nothing else owns (the detail view).
    QPointer<TQViewController> open(const QString& title)
    {
        auto* page = new TQViewController(title);
        page->setTitle(title);
        auto* list = new QWidget(page->view());
        list->setObjectName(QStringLiteral("list"));
        stack->pushOwnedController(page);
        EXPECT_TRUE(test::waitUntil([&] { return !stack->isSliding(); }, 5000));
        return page;
    }
    static QWidget* listOf(TQViewController* page) { return page->view()->findChild<QWidget*>("list"); }

    QString titleShown() const { return window->mainWindow()->titlebarView()->title(); }
    // The titles of the back buttons the title bar shows.
    QStringList backButtonsShown() const
    {
        QStringList titles;
        for (QAbstractButton* button : window->titleToolbar()->navigationHistory())
            if (button->isVisibleTo(window->titleToolbar()))
                titles << UserInterfaceItem::title(button);
        return titles;
    }
    QString placeTitle(SidebarMode mode) { return window->controllerForMode(mode)->title(); }

    // What the window shows agrees: the sidebar's place, the stack's root, the top controller's view on
    // screen and the title bar's title and back button.
    void expectShows(SidebarMode mode, TQViewController* top, const QStringList& backButtons)
    {
        TQSidebar* bar = window->sidebarController()->sidebar();
        EXPECT_EQ(bar->activeButton(), bar->buttons().at(int(mode) - 1)) << "the sidebar's place";
        EXPECT_EQ(window->sidebarController()->mode(), mode);
        EXPECT_EQ(stack->currentController(), window->controllerForMode(mode)) << "the stack's root";
        EXPECT_EQ(stack->topController(), top);
        ASSERT_NE(top, nullptr);
        EXPECT_TRUE(top->view()->isVisibleTo(stack->view()));
        EXPECT_EQ(top->view()->geometry(), stack->view()->rect()) << "the list shown";
        EXPECT_EQ(titleShown(), top->title());
        EXPECT_EQ(backButtonsShown(), backButtons);
        EXPECT_EQ(window->titleToolbar()->navigationHistory().size(), stack->level());
    }

    TQMainWindowController* window = nullptr;
    TQNavigationController* stack = nullptr;
    Animations::FactorOverride instant{0};
    Timing::Override quick{QStringLiteral("sidebarAutoactivationDelay"), 30};
};

// A drag from a person's page rests on Starred until it opens, moves into its list and is cancelled
// with Escape: the person's page comes back, whatever the drags before it did. The sidebar shows
// Contacts, the title bar the person with a back button to Contacts, and the stack shows her page;
// Back and the other places work from there.
TEST_F(DragPlacesTest, ACancelledDragPutsBackThePageItLeftWhateverEarlierDragsOpened)
{
    enum Earlier { None, FromAPersonDroppedInTheList, FromACollectionDroppedOnTheSidebar, TheIssuesSequence };
    const struct
    {
        const char* name;
        Earlier earlier;
        QList<SidebarMode> opened; // by the cancelled drag
        bool releaseSeenFirst;
    } rows[] = {
        {"no drag before", None, {SidebarMode::Starred}, true},
        {"a person's drag dropped in the place it opened",
         FromAPersonDroppedInTheList,
         {SidebarMode::Starred},
         true},
        {"a collection's drag dropped on the place it opened",
         FromACollectionDroppedOnTheSidebar,
         {SidebarMode::Starred},
         true},
        {"the long sequence", TheIssuesSequence, {SidebarMode::Starred}, true},
        {"the long sequence, Escape's release seen late", TheIssuesSequence, {SidebarMode::Starred}, false},
        {"two places opened", TheIssuesSequence, {SidebarMode::Starred, SidebarMode::Collections}, true},
        {"back over the place it left",
         TheIssuesSequence,
         {SidebarMode::Starred, SidebarMode::Contacts},
         true},
    };
    const auto fromPerson = [&](const QString& name, SidebarMode opened, bool onSidebar) {
        choose(SidebarMode::Contacts);
        const QPointer<TQViewController> page = open(name);
        PlayedDrag drag(window, listOf(page), false);
        drag.restOn(opened);
        if (onSidebar)
            drag.dropOnTheActivePlace();
        else
            drag.dropInTheList();
    };
    const auto fromCollection = [&] {
        choose(SidebarMode::Collections);
        const QPointer<TQViewController> contents = open(QStringLiteral("Plans"));
        PlayedDrag drag(window, listOf(contents), true);
        drag.restOn(SidebarMode::Starred);
        drag.dropOnTheActivePlace();
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        choose(SidebarMode::AllItems);
        switch (row.earlier) {
        case None:
            break;
        case FromAPersonDroppedInTheList:
            fromPerson(QStringLiteral("Bob"), SidebarMode::Starred, false);
            break;
        case FromACollectionDroppedOnTheSidebar:
            fromCollection();
            break;
        case TheIssuesSequence:
            for (int i = 0; i < 4; ++i)
                fromPerson(QStringLiteral("Bob"), SidebarMode::Starred, i != 1);
            fromPerson(QStringLiteral("Bob"), SidebarMode::Collections, false);
            fromCollection();
            // A person's page opened over a document's details in Starred.
            choose(SidebarMode::Starred);
            open(QStringLiteral("Plan.pdf"));
            {
                const QPointer<TQViewController> page = open(QStringLiteral("Carol"));
                PlayedDrag drag(window, listOf(page), false);
                drag.restOn(SidebarMode::Collections);
                drag.dropInTheList();
            }
            break;
        }
        if (HasFatalFailure())
            return;

        choose(SidebarMode::Contacts);
        const QPointer<TQViewController> ann = open(QStringLiteral("Ann"));
        {
            PlayedDrag drag(window, listOf(ann), false);
            for (SidebarMode mode : row.opened)
                drag.restOn(mode);
            if (HasFatalFailure())
                return;
            drag.cancel(row.releaseSeenFirst);
        }
        ASSERT_TRUE(test::waitUntil([&] { return !stack->isSliding(); }, 5000));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(ann.isNull()) << "the page the drag left went";
        expectShows(SidebarMode::Contacts, ann, {placeTitle(SidebarMode::Contacts)});

        // Back goes to Contacts, and another place shows that place.
        QTest::mouseClick(window->titleToolbar()->navigationHistory().constLast(), Qt::LeftButton);
        ASSERT_TRUE(test::waitUntil([&] { return !stack->isSliding(); }, 5000));
        expectShows(SidebarMode::Contacts, window->controllerForMode(SidebarMode::Contacts), {});
        choose(SidebarMode::Collections);
        expectShows(SidebarMode::Collections, window->controllerForMode(SidebarMode::Collections), {});
        EXPECT_TRUE(test::waitUntil([&] { return ann.isNull(); }, 5000)) << "the page outlived its visit";
        EXPECT_FALSE(stack->hasStoredState());
    }
}

// A drag that opened a place and dropped there keeps the place; the next drag, cancelled before it
// opens anything, changes nothing, however it is cancelled.
TEST_F(DragPlacesTest, ADroppedDragKeepsThePlaceItOpenedAndALaterCancelPutsNothingBack)
{
    choose(SidebarMode::Contacts);
    const QPointer<TQViewController> ann = open(QStringLiteral("Ann"));
    {
        PlayedDrag drag(window, listOf(ann), false);
        drag.restOn(SidebarMode::Starred);
        drag.dropInTheList();
    }
    TQViewController* starred = window->controllerForMode(SidebarMode::Starred);
    expectShows(SidebarMode::Starred, starred, {});
    EXPECT_TRUE(test::waitUntil([&] { return ann.isNull(); }, 5000)) << "the page left stays";
    EXPECT_FALSE(stack->hasStoredState());

    const QPointer<TQViewController> details = open(QStringLiteral("Plan.pdf"));
    PlayedDrag drag(window, listOf(details), true);
    drag.cancel();
    ASSERT_TRUE(test::waitUntil([&] { return !stack->isSliding(); }, 5000));
    expectShows(SidebarMode::Starred, details, {placeTitle(SidebarMode::Starred)});
    EXPECT_FALSE(stack->hasStoredState());
}

} // namespace
} // namespace tavrel
