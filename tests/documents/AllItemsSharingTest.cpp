/*
 * Tests how the all-items document list chooses and carries out its sharing commands, using a
 * seeded account whose documents differ in owner and access list. Each test calls
 * list->documentCommands() directly or reaches it through the row menu. It then checks the log
 * lines that name the quick-share mode, the clipboard, the recorded notifications, and any visible
 * sheets or floating windows. A Banner is installed as the responder chain's application delegate
 * and counts processActionError commands, so a test can tell when a failed action reached it.
 * SetUp registers the sharing classes and the delegate only after the seed has loaded, and
 * TearDown undoes both before the fixture's own teardown.
 */
#include "DocumentViewsFixture.h"
#include "actions/DocumentActions.h"
#include "actions/TransferKeys.h"
#include "controls/TQFloatingWindow.h"
#include "documents/TQAllItemsCommands.h"
#include "documents/TQAllItemsRowMenus.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/CommandTable.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "sharing/SharingClasses.h"
#include "support/RecordedNotifications.h"
#include "support/ui/WidgetTesting.h"
#include "window/ActionRequests.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QSet>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

// The user (demo@tavrel.test) owns alpha (Ann edits), beta (Ann views), gamma (nobody), and "linked"
// and "linked2" (anyone with the link); Bob owns plan (the user edits; writers may not invite) and
// notes (the user only comments); Carol owns third (the user edits; writers may invite).
const char* const kSeed = R"({
  "owner": {"email": "demo@tavrel.test", "name": "Demo User"},
  "documents": [
    {"resourceId": "document:alpha", "kind": "document", "title": "Alpha",
     "acl": [{"scope": "user", "value": "ann@tavrel.test", "role": "writer"}]},
    {"resourceId": "document:beta", "kind": "document", "title": "Beta",
     "acl": [{"scope": "user", "value": "ann@tavrel.test", "role": "reader"}]},
    {"resourceId": "document:gamma", "kind": "document", "title": "Gamma"},
    {"resourceId": "document:linked", "kind": "document", "title": "Linked",
     "acl": [{"scope": "default", "role": "reader", "key": "k1"}]},
    {"resourceId": "document:linked2", "kind": "document", "title": "Linked two",
     "acl": [{"scope": "default", "role": "reader", "key": "k2"}]},
    {"resourceId": "document:plan", "kind": "document", "title": "Plan", "owner": "bob@tavrel.test",
     "writersCanInvite": false,
     "acl": [{"scope": "user", "value": "demo@tavrel.test", "role": "writer"}]},
    {"resourceId": "document:notes", "kind": "document", "title": "Notes", "owner": "bob@tavrel.test",
     "acl": [{"scope": "user", "value": "demo@tavrel.test", "role": "commenter"}]},
    {"resourceId": "document:third", "kind": "document", "title": "Third", "owner": "carol@tavrel.test",
     "writersCanInvite": true,
     "acl": [{"scope": "user", "value": "demo@tavrel.test", "role": "writer"}]}
  ]
})";

// Stands in as the application delegate at the end of the responder chain, so error commands that
// no view handles are counted here instead of being shown.
class Banner : public QObject, public CommandResponder
{
    Q_OBJECT
public:
    const CommandTable& commandTable() const override
    {
        // Built once per process; the only entry routes Commands::processActionError to the
        // counter below.
        static const CommandTable table =
            CommandTableOf<Banner>().on(Commands::processActionError, &Banner::processActionError);
        return table;
    }
    // The sender is ignored; each call adds one, and the tests compare the total against 0 or 1.
    void processActionError(QObject*) { ++errors; }
    int errors = 0;
};

class AllItemsSharingTest : public test::DocumentViewsFixture
{
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        // The 8 matches the eight documents in kSeed.
        startWithSeed(kSeed, 8);
        // An ASSERT in SetUp returns from SetUp only, so this stops the sharing classes and the
        // delegate from being installed on top of a failed seed.
        ASSERT_FALSE(HasFatalFailure());
        SharingClasses::registerClasses();
        ResponderChain::setApplicationDelegate(&m_banner);
    }
    void TearDown() override
    {
        // Floating windows opened by a test are closed, and their deferred deletions are flushed,
        // while the sharing classes they use are still registered.
        test::closeFloatingWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ResponderChain::setApplicationDelegate(nullptr);
        SharingClasses::unregisterClasses();
        DocumentViewsFixture::TearDown();
    }
    // Keeps the order of resourceIds, because results are compared with == against
    // selectedRecords(), where order counts.
    QList<ManagedObjectPtr> records(const QStringList& resourceIds) const
    {
        QList<ManagedObjectPtr> found;
        for (const QString& id : resourceIds)
            found << entry(id);
        return found;
    }
    // Searches only the list's own window and returns the first visible message box. The nullptr
    // it returns when none is shown is what the waits use to detect a sheet opening or closing.
    QMessageBox* sheet() const
    {
        for (QMessageBox* box : list->view()->window()->findChildren<QMessageBox*>())
            if (box->isVisible())
                return box;
        return nullptr;
    }
    // Matches by the localized button text that StringTable gives for the key. When no button
    // matches, the test is marked failed but goes on.
    void press(const char* key)
    {
        for (QAbstractButton* button : sheet()->buttons())
            if (button->text() == StringTable::text(QLatin1String(key))) {
                button->click();
                return;
            }
        ADD_FAILURE() << "no button " << key;
    }
    // Only visible TQFloatingWindow top-levels count; hidden or other top-level widgets are
    // skipped.
    static int visibleFloatingWindows()
    {
        int count = 0;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<TQFloatingWindow*>(top) && top->isVisible())
                ++count;
        return count;
    }
    static QByteArray modeLine(char mode)
    {
        // For 'C' this gives "Quick Share Dialog: Mode C detected", the line counted in the log.
        return QByteArray("Quick Share Dialog: Mode ") + mode + " detected";
    }

    Banner m_banner;
};

TEST_F(AllItemsSharingTest, TheQuickShareDecisionChoosesTheViewForTheUsersStanding)
{
    struct Case
    {
        QStringList documents;
        char mode;
    };
    // Mine shared with nobody: share-with; mine shared: the share list; only commenting: read-only;
    // mine with one I edit: the share list; one where writers may invite: the share list.
    const Case cases[] = {
        {{QStringLiteral("document:gamma")}, 'C'},
        {{QStringLiteral("document:alpha")}, 'D'},
        {{QStringLiteral("document:notes")}, 'A'},
        {{QStringLiteral("document:alpha"), QStringLiteral("document:plan")}, 'D'},
        {{QStringLiteral("document:third")}, 'D'},
    };
    // Each case is judged by the change in its own mode line's count, so lines logged by earlier
    // cases do not matter.
    for (const Case& each : cases) {
        SCOPED_TRACE(each.documents.join(u',').toStdString());
        const int before = logCount(modeLine(each.mode));
        list->documentCommands()->shareForSelection(records(each.documents));
        // Exactly one decision per call: a second logged mode would also fail.
        EXPECT_EQ(logCount(modeLine(each.mode)), before + 1);
    }
    // Mode C opened the share-with dialog.
    EXPECT_GE(visibleFloatingWindows(), 1);

    // Nothing selected: nothing opens, no mode is chosen.
    const int decisions = logCount("Quick Share Dialog: Mode");
    // An empty record list must return before any mode is logged.
    list->documentCommands()->shareForSelection({});
    EXPECT_EQ(logCount("Quick Share Dialog: Mode"), decisions);
}

TEST_F(AllItemsSharingTest, TheModeBSheetDropsTheDocumentsTheUserMayNotShareOnYes)
{
    // alpha is the user's own document and notes is only commented on, which leads to mode B and a
    // sheet asking whether to go on without the documents the user may not share.
    select({QStringLiteral("document:alpha"), QStringLiteral("document:notes")});
    const QList<ManagedObjectPtr> mixed = list->selectedRecords();
    list->documentCommands()->shareForSelection(mixed);
    EXPECT_EQ(logCount(modeLine('B')), 1);
    ASSERT_TRUE(test::waitUntil([&] { return sheet() != nullptr; }, 3000));
    press("No");
    // After No, the selection is left as it was and the share list (mode D) is never opened.
    ASSERT_TRUE(test::waitUntil([&] { return sheet() == nullptr; }, 3000));
    EXPECT_EQ(list->selectedRecords().size(), 2);
    EXPECT_EQ(logCount(modeLine('D')), 0);

    list->documentCommands()->shareForSelection(mixed);
    ASSERT_TRUE(test::waitUntil([&] { return sheet() != nullptr; }, 3000));
    press("Yes");
    // After Yes, mode D follows asynchronously, so the test waits for it instead of checking at
    // once.
    ASSERT_TRUE(test::waitUntil([&] { return logCount(modeLine('D')) == 1; }, 3000));
    // Only the document the user may share stays selected.
    EXPECT_EQ(list->selectedRecords(), records({QStringLiteral("document:alpha")}));
}

TEST_F(AllItemsSharingTest, GetLinkCopiesTheLinksAndAnnouncesThemOnceOnlyOnSuccess)
{
    test::RecordedNotifications notifications;
    ASSERT_TRUE(notifications.active());
    Clipboard::clear();
    // Both have links: copied at once, one notification counting them.
    select({QStringLiteral("document:linked"), QStringLiteral("document:linked2")});
    // Both documents already have a general link, so no request is sent and the clipboard is
    // filled in the same call.
    list->documentCommands()->getLinkToShare(nullptr);
    EXPECT_EQ(Clipboard::urls(),
              (QList<QUrl>{QUrl(entry(QStringLiteral("document:linked"))->alternateLink()),
                           QUrl(entry(QStringLiteral("document:linked2"))->alternateLink())}));
    auto shown = notifications.takeAll();
    ASSERT_EQ(shown.size(), 1);
    // One notification for the whole batch, titled with the ManyItems format and the count 2.
    EXPECT_EQ(shown.constFirst().title, StringTable::format(QStringLiteral("ManyItems"), 2));

    // One without a link: link sharing goes on first; a failure copies nothing and says nothing.
    Clipboard::clear();
    select({QStringLiteral("document:gamma")});
    {
        // While the recorder is alive, requests are captured instead of sent, so the test can
        // answer them itself.
        ActionRequests::Recorder recorder;
        list->documentCommands()->getLinkToShare(nullptr);
        const auto sent = recorder.requestsOf(DocumentActions::kSetGeneralACLPermissions);
        ASSERT_EQ(sent.size(), 1);
        EXPECT_TRUE(Clipboard::urls().isEmpty());
        // The answer carries an error with code 500. The clipboard stays empty, no notification is
        // shown, and the error reaches the Banner once.
        recorder.answerLast(QVariant(), QVariant::fromValue(Error(QStringLiteral("test"), 500, {})));
        EXPECT_TRUE(Clipboard::urls().isEmpty());
        EXPECT_TRUE(notifications.takeAll().isEmpty());
        EXPECT_EQ(m_banner.errors, 1);
    }
    // Against the service: the link is copied when the answer comes, titled by the document.
    list->documentCommands()->getLinkToShare(nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return !Clipboard::urls().isEmpty(); }, 20000));
    EXPECT_EQ(Clipboard::urls().constFirst().toString(),
              entry(QStringLiteral("document:gamma"))->alternateLink());
    shown = notifications.takeAll();
    ASSERT_EQ(shown.size(), 1);
    // With a single document, the notification is titled with that document's title instead of a
    // count.
    EXPECT_EQ(shown.constFirst().title, QStringLiteral("Gamma"));

    // Nothing the user may share: the banner, nothing copied.
    Clipboard::clear();
    select({QStringLiteral("document:plan")});
    // The user only edits plan, and its writers may not invite, so nothing in the selection is
    // shareable.
    list->documentCommands()->getLinkToShare(nullptr);
    EXPECT_TRUE(Clipboard::urls().isEmpty());
    EXPECT_TRUE(notifications.takeAll().isEmpty());

    // Some: the sheet first; OK keeps the permitted ones selected and copies theirs.
    select({QStringLiteral("document:linked"), QStringLiteral("document:plan")});
    list->documentCommands()->getLinkToShare(nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return sheet() != nullptr; }, 3000));
    // The sheet's text is the MixedPermissionTitle format filled with 1.
    EXPECT_EQ(sheet()->text(), StringTable::format(QStringLiteral("MixedPermissionTitle"), 1));
    press("OK");
    ASSERT_TRUE(test::waitUntil([&] { return !Clipboard::urls().isEmpty(); }, 3000));
    // OK narrows the selection to linked and copies its link, again with a single notification.
    EXPECT_EQ(list->selectedRecords(), records({QStringLiteral("document:linked")}));
    EXPECT_EQ(notifications.takeAll().size(), 1);
}

TEST_F(AllItemsSharingTest, GetLinkSendsOnlyWhatHasNoLinkAndCopiesEveryLinkOnce)
{
    test::RecordedNotifications notifications;
    ASSERT_TRUE(notifications.active());
    Clipboard::clear();
    select({QStringLiteral("document:gamma"), QStringLiteral("document:linked")});
    {
        // A document shared by link already keeps its access as it is: only the other is sent.
        ActionRequests::Recorder recorder;
        list->documentCommands()->getLinkToShare(nullptr);
        const auto sent = recorder.requestsOf(DocumentActions::kSetGeneralACLPermissions);
        // Only gamma lacks a general link, so it is the only entity in the one permission request;
        // linked is left untouched.
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(
            sent.constFirst().parameters.value(TransferKeys::kDocumentEntities).toList(),
            (QVariantList{QVariant::fromValue(ManagedObjectPtr(entry(QStringLiteral("document:gamma"))))}));
    }
    // The journal is emptied so that the loop below sees only the requests caused by the next
    // call.
    m_account.service.clearJournal();
    list->documentCommands()->getLinkToShare(nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return !Clipboard::urls().isEmpty(); }, 20000));
    bool gammaSent = false;
    for (const auto& sent : m_account.service.journal()) {
        // No request may target a linked document: its access must stay exactly as it was.
        EXPECT_FALSE(sent.rawTarget.contains(QLatin1String("linked"))) << sent.method.toStdString();
        gammaSent = gammaSent || sent.rawTarget.contains(QLatin1String("gamma"));
    }
    EXPECT_TRUE(gammaSent);
    // Both links, once, in one notification counting them.
    const QList<QUrl> copied = Clipboard::urls();
    // Compared as sets, since only membership is asserted and the order of the copied links is
    // not.
    EXPECT_EQ(QSet<QUrl>(copied.cbegin(), copied.cend()),
              (QSet<QUrl>{QUrl(entry(QStringLiteral("document:linked"))->alternateLink()),
                          QUrl(entry(QStringLiteral("document:gamma"))->alternateLink())}));
    const auto shown = notifications.takeAll();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.constFirst().title, StringTable::format(QStringLiteral("ManyItems"), 2));
    // A run that succeeds must not reach the Banner.
    EXPECT_EQ(m_banner.errors, 0);
}

TEST_F(AllItemsSharingTest, SharingCommandsAreOfferedOnlyWithASelectionAndOpenTheirViews)
{
    QMenu* menu = list->rowMenus()->rowMenu();
    // Looks up the row menu's action by its command; nullptr when the menu has no such item.
    const auto item = [menu](QLatin1String command) -> QAction* {
        for (QAction* each : menu->actions())
            if (UserInterfaceItem::command(each) == command)
                return each;
        return nullptr;
    };
    // The share command asks for the list to have the keyboard, as a menu bar's item would.
    list->tableView()->setFocus();
    for (QLatin1String command : {Commands::share, Commands::getLinkToShare, Commands::showSharingContacts}) {
        SCOPED_TRACE(command.data());
        QAction* action = item(command);
        ASSERT_NE(action, nullptr);
        // With no selection, each sharing command must fail validation.
        list->tableView()->selectionModel()->clearSelection();
        EXPECT_FALSE(
            ResponderChain::validate(UserInterfaceItem::command(action), action, list->documentCommands()));
        select({QStringLiteral("document:alpha"), QStringLiteral("document:beta")});
        EXPECT_TRUE(
            ResponderChain::validate(UserInterfaceItem::command(action), action, list->documentCommands()));
        // With a selection, the action is also visible in the row menu, not just valid.
        EXPECT_TRUE(action->isVisible());
    }

    // Sharings for several documents: the sharing details in a window of their own.
    select({QStringLiteral("document:alpha"), QStringLiteral("document:beta")});
    // The details window is found by this title, the SharingDetailsTitleFormat filled with the
    // count 2.
    const QString title = StringTable::format(QStringLiteral("SharingDetailsTitleFormat"), 2);
    list->documentCommands()->showSharingContacts(nullptr);
    QWidget* window = nullptr;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible() && top->windowTitle() == title)
                    window = top;
            return window != nullptr;
        },
        3000));
    // The details window must contain a child named privacySettings.
    EXPECT_NE(window->findChild<QWidget*>(QStringLiteral("privacySettings")), nullptr);
    window->close();

    // Without the sharing views the commands are not offered at all.
    SharingClasses::unregisterClasses();
    QAction* share = item(Commands::share);
    EXPECT_FALSE(
        ResponderChain::validate(UserInterfaceItem::command(share), share, list->documentCommands()));
    EXPECT_FALSE(share->isVisible());
}

} // namespace
} // namespace tavrel

#include "AllItemsSharingTest.moc"
