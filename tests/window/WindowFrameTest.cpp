#include "platform/system/Settings.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"
#include "support/ui/WidgetTesting.h"
#include "window/TQMainWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

class WindowFrameTest : public test::TempHomeTest
{
protected:
    static bool maximised(const QWidget& window)
    {
        const QRect available = window.screen()->availableGeometry();
        return test::waitUntil(
            [&] {
                return window.isMaximized() && available.contains(window.frameGeometry()) &&
                       window.width() > 700;
            },
            5000);
    }
};

// Maximised by the program or by the window manager (which may tell the new size before the state),
// hidden or deleted as a quit deletes it: the next window opens maximised, and returns to the place
// and size the last one had before.
TEST_F(WindowFrameTest, AMaximisedWindowComesBackMaximisedOverThePlaceItHadBefore)
{
    const QRect normal(40, 50, 660, 420);
    const struct
    {
        const char* name;
        std::function<void(TQMainWindow&)> maximise;
        bool deleted; // else hidden, as closing it does
    } rows[] = {
        {"maximised by the program, then deleted", [](TQMainWindow& window) { window.showMaximized(); },
         true},
        {"maximised by the window manager, its size told first, then hidden",
         [normal](TQMainWindow& window) {
             QWindow* handle = window.windowHandle();
             handle->setGeometry(window.screen()->availableGeometry());
             ASSERT_TRUE(test::waitUntil([&] { return window.width() > normal.width(); }, 5000));
             handle->setWindowStates(Qt::WindowMaximized);
         },
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Settings::remove(TQMainWindow::kFrameKey);
        Settings::remove(TQMainWindow::kMaximizedKey);
        {
            auto* window = new TQMainWindow;
            window->setWindowFlag(Qt::FramelessWindowHint);
            ASSERT_TRUE(test::showAndExpose(window));
            window->setGeometry(normal);
            ASSERT_TRUE(test::waitUntil([&] { return window->geometry() == normal; }, 5000));
            row.maximise(*window);
            ASSERT_TRUE(maximised(*window));
            if (row.deleted) {
                delete window;
            } else {
                window->close();
                EXPECT_FALSE(window->isVisible());
                delete window;
            }
        }
        TQMainWindow next;
        next.setWindowFlag(Qt::FramelessWindowHint);
        ASSERT_TRUE(test::showAndExpose(&next));
        EXPECT_TRUE(maximised(next));
        next.showNormal();
        EXPECT_TRUE(test::waitUntil([&] { return next.geometry() == normal; }, 5000))
            << next.geometry().x() << "," << next.geometry().y() << " " << next.width() << "x"
            << next.height();
        next.hide();
        // Left unmaximised, it opens so the next time.
        TQMainWindow third;
        third.setWindowFlag(Qt::FramelessWindowHint);
        ASSERT_TRUE(test::showAndExpose(&third));
        EXPECT_FALSE(third.isMaximized());
        EXPECT_EQ(third.geometry(), normal);
    }
}

} // namespace
} // namespace tavrel
