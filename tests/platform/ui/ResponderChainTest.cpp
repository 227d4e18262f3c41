/*
 * Tests how a command string such as share: travels from a starting widget along a chain of
 * responders until one whose CommandTable answers it, and how menu items, shortcuts and registered
 * actions are enabled and retitled by validating along that same chain. SetUp builds a window
 * whose content widget holds a ListWidget and a QLineEdit. It inserts a ViewController at the
 * content widget and a WindowController at the window, and sets an ApplicationDelegate as the
 * chain's end; TearDown clears the delegate. Handlers log to g_received, so each test reads from
 * it which responder acted and with which sender.
 */
#include "platform/ui/ResponderChain.h"

#include "platform/ui/CommandRight.h"
#include "platform/ui/CommandTable.h"
#include "platform/ui/CommandValidation.h"
#include "platform/ui/OnlineFlag.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "support/ui/WidgetTesting.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace tavrel {
namespace {

// Each handler appends what ran and the sender's object name. It is global because the tables are
// static and their handler lambdas take no captures.
QStringList g_received;

// The focus widget: a list that opens its selection.
class ListWidget : public QWidget, public CommandResponder
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    // The list answers only open:, so every other command passes on from the focus widget.
    void open(QObject* sender) { g_received << QStringLiteral("list open ") + sender->objectName(); }
    const CommandTable& commandTable() const override
    {
        static const CommandTable table =
            CommandTableOf<ListWidget>().on(QLatin1String("open:"), &ListWidget::open);
        return table;
    }
};

// It holds the records its commands act on (they give every right), online.
class ViewController : public QObject, public CommandResponder, public CommandRightsSource
{
    Q_OBJECT
public:
    // The view starts online and every right is granted, so the CommandRight checks these commands
    // may declare pass, and only the table validators decide.
    ViewController() { OnlineFlag::of(&view)->setOnline(true); }
    bool grantsRight(const CommandRight&, QObject*) override { return true; }
    const QWidget* onlineView() override { return &view; }
    QWidget view;
    // Starts false, so deleteEntity: begins disabled until a test sets it.
    bool allowDelete = false;
    // Starts true, so the star item is first titled with MenuRemoveStar.
    bool starred = true;
    void share(QObject* sender) { g_received << QStringLiteral("view share ") + sender->objectName(); }
    void deleteEntity(QObject*) { g_received << QStringLiteral("view deleteEntity"); }
    void toggleStarState(QObject*) { g_received << QStringLiteral("view toggleStarState"); }
    bool canDelete(QObject*) const { return allowDelete; }
    // A validator that sets the item's title and always returns true, so the star item stays
    // enabled whatever starred holds.
    bool titleStar(QObject* item)
    {
        UserInterfaceItem::setTitle(item, StringTable::text(starred ? QStringLiteral("MenuRemoveStar")
                                                                    : QStringLiteral("MenuAddStar")));
        return true;
    }
    static const CommandTable& commands()
    {
        // share: has no validator and stays enabled. deleteEntity: is gated by canDelete, and
        // toggleStarState: by titleStar.
        static const CommandTable table =
            CommandTableOf<ViewController>()
                .on(QLatin1String("share:"), &ViewController::share)
                .on(QLatin1String("deleteEntity:"), &ViewController::deleteEntity, &ViewController::canDelete)
                .on(QLatin1String("toggleStarState:"), &ViewController::toggleStarState,
                    &ViewController::titleStar);
        return table;
    }
    const CommandTable& commandTable() const override { return commands(); }
};

class WindowController : public QObject, public CommandResponder
{
    Q_OBJECT
public:
    const CommandTable& commandTable() const override
    {
        // share: is answered earlier in the chain by the view controller, so this handler runs
        // only once that controller is gone. newDocument: is answered here before it reaches the
        // delegate.
        static const CommandTable table =
            CommandTableOf<WindowController>()
                .on(QLatin1String("share:"),
                    [](WindowController&, QObject*) { g_received << "window share"; })
                .on(QLatin1String("newDocument:"),
                    [](WindowController&, QObject*) { g_received << "window newDocument"; });
        return table;
    }
};

class ApplicationDelegate : public QObject, public CommandResponder
{
    Q_OBJECT
public:
    const CommandTable& commandTable() const override
    {
        // The last responder: it answers what nothing before it takes, such as showPreferences:.
        static const CommandTable table =
            CommandTableOf<ApplicationDelegate>()
                .on(QLatin1String("newDocument:"),
                    [](ApplicationDelegate&, QObject*) { g_received << "delegate newDocument"; })
                .on(QLatin1String("showPreferences:"),
                    [](ApplicationDelegate&, QObject*) { g_received << "delegate showPreferences"; });
        return table;
    }
};

// A view controller of a list that works online only: it takes over one command, refuses another
// so that it travels on, and keeps the rest of its base's table under its guard.
class OnlineListController : public ViewController
{
    Q_OBJECT
public:
    // A member of this class that the guard reads; it is separate from the view's OnlineFlag.
    bool online = true;
    void trashShare(QObject*) { g_received << QStringLiteral("online share"); }
    static const CommandTable& commands()
    {
        // Starts from the base table, replaces share: with trashShare, removes deleteEntity: and
        // adds a guard. The test expects the guard to disable both share: and the inherited
        // toggleStarState: when online is false, while this controller stays their target.
        static const CommandTable table =
            CommandTableOf<OnlineListController>(ViewController::commands())
                .on(QLatin1String("share:"), &OnlineListController::trashShare)
                .without(QLatin1String("deleteEntity:"))
                .guard([](OnlineListController& self, QObject*) { return self.online; });
        return table;
    }
    const CommandTable& commandTable() const override { return commands(); }
};

// A window: a content view holding the list (the view controller behind the content view), the
// window controller behind the window, the application delegate at the end.
class ResponderChainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The log is global, so it is reset before every test.
        g_received.clear();
        window = std::make_unique<QWidget>();
        window->setObjectName(QStringLiteral("window"));
        auto* content = new QWidget(window.get());
        auto* layout = new QVBoxLayout(content);
        list = new ListWidget(content);
        list->setObjectName(QStringLiteral("list"));
        list->setFocusPolicy(Qt::StrongFocus);
        field = new QLineEdit(content);
        layout->addWidget(list);
        layout->addWidget(field);
        auto* windowLayout = new QVBoxLayout(window.get());
        windowLayout->addWidget(content);
        viewController = std::make_unique<ViewController>();
        // Insertion points set the chain's order after the list: content widget's controller, then
        // the window's controller, then the delegate.
        ResponderChain::insertResponder(content, viewController.get());
        ResponderChain::insertResponder(window.get(), &windowController);
        ResponderChain::setApplicationDelegate(&delegate);
        sender.setObjectName(QStringLiteral("sender"));
    }
    // The delegate is set on ResponderChain rather than on the fixture, so it is cleared before
    // the fixture's own delegate is destroyed.
    void TearDown() override { ResponderChain::setApplicationDelegate(nullptr); }

    // Returns false if the window never becomes active or the widget never gets focus, so callers
    // can ASSERT on it.
    bool activateWithFocusOn(QWidget* widget)
    {
        window->show();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get()))
            return false;
        widget->setFocus();
        return QTest::qWaitFor([widget] { return widget->hasFocus(); });
    }

    std::unique_ptr<QWidget> window;
    ListWidget* list = nullptr;
    QLineEdit* field = nullptr;
    std::unique_ptr<ViewController> viewController;
    WindowController windowController;
    ApplicationDelegate delegate;
    QObject sender;
};

TEST_F(ResponderChainTest, ACommandWithoutTargetReachesTheFirstResponderThatAnswersIt)
{
    struct Row
    {
        const char* command;
        const char* received;
    };
    const Row rows[]{
        {"open:", "list open sender"},
        {"share:", "view share sender"},
        {"newDocument:", "window newDocument"},
        {"showPreferences:", "delegate showPreferences"},
    };
    for (const Row& row : rows) {
        g_received.clear();
        // Each command starts at the list, with no explicit target. send returns the responder
        // that handled it, so a non-null result plus the single log entry show which one acted.
        EXPECT_NE(ResponderChain::send(QString::fromLatin1(row.command), &sender, nullptr, list), nullptr);
        EXPECT_EQ(g_received, QStringList{QString::fromLatin1(row.received)}) << row.command;
    }
    g_received.clear();
    // A command that nobody answers returns null.
    EXPECT_EQ(ResponderChain::send(QStringLiteral("unknownCommand:"), &sender, nullptr, list), nullptr);
    // A target that does not answer is not replaced by the chain.
    EXPECT_EQ(ResponderChain::send(QStringLiteral("open:"), &sender, &windowController, list), nullptr);
    EXPECT_TRUE(g_received.isEmpty());
}

TEST_F(ResponderChainTest, TheChainStartsAtTheFocusWidgetAndDropsDestroyedResponders)
{
    // With the list focused, the chain starts at the focus widget without an explicit start.
    ASSERT_TRUE(activateWithFocusOn(list));
    EXPECT_EQ(ResponderChain::firstResponder(), list);
    EXPECT_EQ(ResponderChain::targetForCommand(QStringLiteral("share:")), viewController.get());
    // Destroying the view controller removes it from the chain, so share: falls through to the
    // window controller.
    viewController.reset();
    EXPECT_EQ(ResponderChain::targetForCommand(QStringLiteral("share:")), &windowController);
}

TEST_F(ResponderChainTest, AMenuItemIsEnabledAndTitledByValidationAlongTheSameChain)
{
    QMenu menu;
    struct Row
    {
        const char* command;
        bool enabled;
    };
    const Row rows[]{
        {"share:", true},           // answered, the view controller agrees
        {"deleteEntity:", false},   // answered, the view controller refuses
        {"showPreferences:", true}, // answered by a responder that does not validate
        {"unknownCommand:", false}, // nobody answers
        {"toggleStarState:", true},
    };
    for (const Row& row : rows)
        menu.addAction(
            UserInterfaceItem::makeAction(QStringLiteral("item"), QString::fromLatin1(row.command), &menu));
    // Validation starts from the list; emitting aboutToShow runs it once for every item.
    CommandValidation::attachToMenu(&menu, list);
    emit menu.aboutToShow();
    for (int i = 0; i < int(std::size(rows)); ++i)
        EXPECT_EQ(menu.actions().at(i)->isEnabled(), rows[i].enabled) << rows[i].command;
    // Item 4 is toggleStarState:, whose validator retitles it from starred.
    EXPECT_EQ(menu.actions().at(4)->text(), StringTable::text(QStringLiteral("MenuRemoveStar")));

    // Changes take effect only at the next aboutToShow: deleting becomes allowed and the star
    // title switches to MenuAddStar.
    viewController->allowDelete = true;
    viewController->starred = false;
    emit menu.aboutToShow();
    EXPECT_TRUE(menu.actions().at(1)->isEnabled());
    EXPECT_EQ(menu.actions().at(4)->text(), StringTable::text(QStringLiteral("MenuAddStar")));

    // A triggered item sends from where its menu was opened, with itself as sender.
    QAction* share = menu.actions().at(0);
    share->setObjectName(QStringLiteral("shareItem"));
    // The handler logs the sender's name, which shows the QAction itself was passed as sender.
    share->trigger();
    EXPECT_EQ(g_received, QStringList{QStringLiteral("view share shareItem")});
}

TEST_F(ResponderChainTest, RegisteredItemsFollowTheChainAtTheCoalescedWindowUpdate)
{
    auto* remove = UserInterfaceItem::makeAction(QStringLiteral("Delete"), QStringLiteral("deleteEntity:"),
                                                 window.get());
    // The origin makes the item validate from the list even though the window holds no focus in
    // this test.
    UserInterfaceItem::setOrigin(remove, list);
    CommandValidation::registerAction(remove);
    QSignalSpy updates(&CommandValidation::instance(), &CommandValidation::windowDidUpdate);
    // A direct update validates at once; the spy is then cleared so only the scheduled update is
    // counted.
    CommandValidation::instance().updateWindows();
    EXPECT_FALSE(remove->isEnabled());
    updates.clear();

    viewController->allowDelete = true;
    // Three schedules before the event loop runs must coalesce into one update: the item stays
    // disabled until the signal arrives, and processEvents afterward shows that no further update
    // follows.
    for (int i = 0; i < 3; ++i)
        CommandValidation::instance().scheduleWindowUpdate();
    EXPECT_FALSE(remove->isEnabled()); // not before the event loop turns
    ASSERT_TRUE(updates.wait(2000));
    EXPECT_TRUE(remove->isEnabled());
    QCoreApplication::processEvents();
    EXPECT_EQ(updates.count(), 1);
}

TEST_F(ResponderChainTest, AShortcutIsValidatedBeforeItIsMatched)
{
    auto* remove = UserInterfaceItem::makeAction(QStringLiteral("Delete"), QStringLiteral("deleteEntity:"),
                                                 window.get());
    remove->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    window->addAction(remove);
    CommandValidation::registerAction(remove);
    ASSERT_TRUE(activateWithFocusOn(list));
    CommandValidation::instance().updateWindows();
    ASSERT_FALSE(remove->isEnabled());

    // The state changes without a window update; the key press itself brings the item up to date.
    viewController->allowDelete = true;
    // The shortcut fires only because the item is validated again on the key press; without that
    // it would still be disabled from the earlier update.
    QTest::keyClick(list, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(g_received, QStringList{QStringLiteral("view deleteEntity")});
}

TEST_F(ResponderChainTest, TextFieldsAnswerTheStandardEditCommands)
{
    field->setText(QStringLiteral("quarterly report"));
    field->deselect();
    QAction copy;
    UserInterfaceItem::setCommand(&copy, QStringLiteral("copy:"));
    // copy: is disabled while no text is selected. selectAll: is answered by the field itself,
    // which send returns, and after it copy: is enabled.
    EXPECT_FALSE(ResponderChain::validate(QStringLiteral("copy:"), &copy, nullptr, field));
    EXPECT_EQ(ResponderChain::send(QStringLiteral("selectAll:"), &sender, nullptr, field), field);
    EXPECT_EQ(field->selectedText(), QStringLiteral("quarterly report"));
    EXPECT_TRUE(ResponderChain::validate(QStringLiteral("copy:"), &copy, nullptr, field));
    // A read-only field refuses cut: even with text selected.
    field->setReadOnly(true);
    EXPECT_FALSE(ResponderChain::validate(QStringLiteral("cut:"), &copy, nullptr, field));
}

TEST_F(ResponderChainTest, ASubclassTableReplacesDropsAndGuardsInheritedCommands)
{
    OnlineListController online;
    // Swaps the plain view controller for the online subclass at the same content widget, so the
    // rest of the chain is unchanged.
    ResponderChain::removeResponder(list->parentWidget(), viewController.get());
    ResponderChain::insertResponder(list->parentWidget(), &online);
    QAction item;
    struct Row
    {
        const char* command;
        bool online;
        QObject* target; // who answers
        bool enabled;
    };
    const Row rows[]{
        {"share:", true, &online, true},
        {"share:", false, &online, false},         // the guard refuses, the command stays here
        {"toggleStarState:", true, &online, true}, // inherited with its validator
        {"toggleStarState:", false, &online, false},
        {"deleteEntity:", true, nullptr, false}, // dropped: nobody else answers it
    };
    for (const Row& row : rows) {
        online.online = row.online;
        const QString command = QString::fromLatin1(row.command);
        UserInterfaceItem::setCommand(&item, command);
        // The target is who answers, while validate also applies the guard. Offline rows keep this
        // controller as target but come back disabled, and the dropped deleteEntity: finds no
        // other responder.
        EXPECT_EQ(ResponderChain::targetForCommand(command, nullptr, list), row.target) << row.command;
        EXPECT_EQ(ResponderChain::validate(command, &item, nullptr, list), row.enabled)
            << row.command << " online " << row.online;
    }
    g_received.clear();
    // share: reaches the replacement handler, while toggleStarState: still runs the inherited one.
    ResponderChain::send(QStringLiteral("share:"), &sender, nullptr, list);
    ResponderChain::send(QStringLiteral("toggleStarState:"), &sender, nullptr, list);
    EXPECT_EQ(g_received,
              (QStringList{QStringLiteral("online share"), QStringLiteral("view toggleStarState")}));
}

} // namespace
} // namespace tavrel

#include "ResponderChainTest.moc"
