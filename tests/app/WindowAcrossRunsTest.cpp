/*
 * Checks that a main window maximised when the program quits through the terminate command comes
 * back maximised on the next launch over the same settings, and that restoring it returns it to
 * its earlier normal geometry. The test sets a known normal rectangle and waits for it to apply.
 * It records the geometry the window actually got, maximises, quits, ends the delegate, then
 * launches again and compares.
 */
#include "AppShellTest.h"
#include "app/RealMainWindowController.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/ResponderChain.h"
#include "support/WaitUntil.h"

#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

namespace tavrel::test {
namespace {

// The program's own main window across a quit and a new start over the same settings.
class WindowAcrossRunsTest : public AppShellTest
{
protected:
    MainWindowFactory windowFactory() const override { return RealMainWindowController::factory(); }
    QWidget* mainWindow() const
    {
        // Yields null when there is no delegate or no main controller yet, so callers assert on
        // the result.
        IMainWindowController* controller = m_delegate ? m_delegate->existingMainController() : nullptr;
        return controller ? controller->window() : nullptr;
    }
};

TEST_F(WindowAcrossRunsTest, AWindowMaximisedAtQuitComesBackMaximisedOverItsFormerPlace)
{
    launchSignedIn();
    if (HasFatalFailure())
        return;
    QWidget* window = mainWindow();
    ASSERT_TRUE(window);
    const QRect available = window->screen()->availableGeometry();
    const QRect normal(available.x() + 30, available.y() + 40, 680, 460);
    window->setGeometry(normal);
    ASSERT_TRUE(waitUntil([&] { return window->geometry().size() == normal.size(); }, 5000));
    // The geometry the window really took is the reference, not the requested rectangle; only the
    // size was awaited, so the position may differ from the request.
    const QRect before = window->geometry();
    window->showMaximized();
    // Requiring a width above 680 shows the maximise took effect on screen, not only in the flag.
    ASSERT_TRUE(waitUntil([&] { return window->isMaximized() && window->width() > normal.width(); }, 5000));

    // Quit as the menu's Quit does, then the program ends.
    ASSERT_TRUE(ResponderChain::send(Commands::terminate, window, nullptr, window));
    ASSERT_TRUE(m_delegate->isTerminating());
    endDelegate();

    launchSignedIn();
    if (HasFatalFailure())
        return;
    QWidget* next = mainWindow();
    ASSERT_TRUE(next);
    EXPECT_TRUE(waitUntil([&] { return next->isMaximized() && next->width() > normal.width(); }, 5000));
    next->showNormal();
    // Demands exact equality with the geometry recorded before maximising; on failure the message
    // prints the actual x,y and size.
    EXPECT_TRUE(waitUntil([&] { return next->geometry() == before; }, 5000))
        << next->geometry().x() << "," << next->geometry().y() << " " << next->width() << "x"
        << next->height();
}

} // namespace
} // namespace tavrel::test
