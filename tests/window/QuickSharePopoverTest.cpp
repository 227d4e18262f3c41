#include "WindowTestSupport.h"
#include "support/ui/WidgetTesting.h"
#include "window/TQFloatingContentController.h"
#include "window/TQMainWindowController.h"

#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

using test::WindowTest;

// A dialog of the popover whose view is a plain panel. Like the share list, it may push a second dialog
// into its view: both then watch the same window, and the second is held by the first one's view.
class PanelController : public TQFloatingContentController
{
public:
    PanelController* push()
    {
        auto* inner = new PanelController;
        inner->setShouldReleaseOnWindowClose(true);
        inner->setWindow(window());
        inner->view()->setParent(view());
        inner->setParent(view());
        return inner;
    }

protected:
    QWidget* loadView() override
    {
        auto* panel = new QWidget;
        panel->resize(320, 240);
        return panel;
    }
};

// Counts the objects that went. A connection, not a pointer that watches them: such a pointer would
// itself keep the count of their watchers alive.
struct Goings
{
    int count = 0;
    void watch(QObject* object)
    {
        QObject::connect(object, &QObject::destroyed, [this] { ++count; });
    }
};

// The quick-share popover is the main window controller's while it is open, and its dialogs are the
// popover's: they all go once, before the window, however the popover was opened and whether or not
// its close was still to be handled when the program ended.
TEST_F(WindowTest, TheQuickSharePopoverAndItsDialogsGoOnceBeforeTheMainWindow)
{
    struct Row
    {
        const char* name;
        QPoint point;
        bool closedFirst;
    };
    const Row rows[]{
        {"attached by its arrow", QPoint(60, 80), false},
        {"attached, its close not handled yet", QPoint(60, 80), true},
        {"centred, free of the window", QPoint(), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TQMainWindowController* controller = makeWindow(5);
        ASSERT_TRUE(test::showAndExpose(controller->window()));
        auto* dialog = new PanelController;
        QWidget* popover = controller->showQuickShareDialogForContent(dialog->view(), dialog, {}, row.point);
        ASSERT_NE(popover, nullptr);
        EXPECT_EQ(popover->parentWidget() == controller->window(), !row.point.isNull());
        PanelController* pushed = dialog->push();
        Goings gone;
        for (QObject* object :
             {static_cast<QObject*>(popover), static_cast<QObject*>(dialog), static_cast<QObject*>(pushed)})
            gone.watch(object);
        if (row.closedFirst)
            popover->close();

        // As at the program's end.
        m_controller.reset();
        EXPECT_EQ(gone.count, 3);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        EXPECT_EQ(gone.count, 3);
    }
}

} // namespace
} // namespace tavrel
