/*
 * Tests the action processor that banner links run through. It keeps one action per link name, and
 * a later push under the same name replaces the earlier action; a null push is also made and the
 * test goes on. Following a link runs the action under that name each time and ignores unknown
 * names. The preferences action does nothing until an opener is installed, and the shared
 * processor is one object that serves as the banners' delegate.
 */
#include "chrome/TQActionProcessor.h"
#include "chrome/TQOpenPrefAction.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

class CountingAction : public IUIAction
{
public:
    explicit CountingAction(QString name) : m_name(std::move(name)) {}
    QString name() const override { return m_name; }
    void execute() override { ++runs; }
    int runs = 0;

private:
    QString m_name;
};

TEST(ActionProcessor, RunsTheLastActionRegisteredUnderALinksName)
{
    TQActionProcessor processor;
    auto first = std::make_shared<CountingAction>(QStringLiteral("moreDetail"));
    auto second = std::make_shared<CountingAction>(QStringLiteral("moreDetail"));
    std::weak_ptr<CountingAction> firstWatch = first;
    processor.pushAction(first);
    processor.pushAction(second);
    processor.pushAction(nullptr);
    // Once this reset is done, only the processor could still hold the first action; its expiry
    // shows the second push under the same name released it.
    first.reset();
    // The replaced action is let go; the registry keeps the new one after its maker lets go.
    EXPECT_TRUE(firstWatch.expired());
    std::weak_ptr<CountingAction> secondWatch = second;
    // From here the second action is held only by the processor, so the later lock() calls read
    // its run count through the registry.
    second.reset();

    processor.notificationController(nullptr, QStringLiteral("moreDetail"));
    // An unknown name runs nothing, so the count is still 1 after both calls.
    processor.notificationController(nullptr, QStringLiteral("unknown"));
    ASSERT_FALSE(secondWatch.expired());
    EXPECT_EQ(secondWatch.lock()->runs, 1);

    // Long after the banner went, the link still works.
    processor.notificationController(nullptr, QStringLiteral("moreDetail"));
    EXPECT_EQ(secondWatch.lock()->runs, 2);
}

TEST(ActionProcessor, OpenPreferencesRunsTheInstalledOpener)
{
    TQActionProcessor processor;
    int opened = 0;
    processor.pushAction(std::make_shared<TQOpenPrefAction>());
    // Without an opener nothing happens.
    processor.notificationController(nullptr, QStringLiteral("openPreferences"));
    TQOpenPrefAction::setPreferencesOpener([&opened](QObject*) { ++opened; });
    processor.notificationController(nullptr, QStringLiteral("openPreferences"));
    // Clearing the static opener keeps later tests from calling a lambda that captures this test's
    // local counter.
    TQOpenPrefAction::setPreferencesOpener({});
    EXPECT_EQ(opened, 1);
}

TEST(ActionProcessor, IsTheBannersDelegate)
{
    QObject* processor = TQActionProcessor::sharedActionProcessor();
    EXPECT_NE(dynamic_cast<INotificationControllerDelegate*>(processor), nullptr);
    // Two calls return the same object.
    EXPECT_EQ(TQActionProcessor::sharedActionProcessor(), TQActionProcessor::sharedActionProcessor());
}

} // namespace
} // namespace tavrel
