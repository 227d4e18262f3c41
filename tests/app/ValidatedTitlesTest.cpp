#include "AppShellTest.h"
#include "actions/ContactActions.h"
#include "actions/DocumentActions.h"
#include "actions/TransferKeys.h"
#include "actions/cmhUpdateMails.h"
#include "actions/dmhMarkAsViewed.h"
#include "app/RealMainWindowController.h"
#include "chrome/TQFilterbarController.h"
#include "contacts/TQAllContactsController.h"
#include "contacts/TQTopContactsViewController.h"
#include "controls/TQRadioButtonbar.h"
#include "controls/TQTableView.h"
#include "documents/TQFileViewController.h"
#include "lists/ListModel.h"
#include "model/ContextFetch.h"
#include "model/File.h"
#include "model/Mail.h"
#include "model/TQMOCMaster.h"
#include "model/TQPreferencesManager.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/Predicate.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "sharing/TQSharingContactsController.h"
#include "support/WaitUntil.h"
#include "window/ActionRequests.h"
#include "window/SidebarMode.h"
#include "window/TQMainWindowController.h"
#include "window/TQNavigationController.h"
#include "window/TQSidebarController.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

namespace tavrel::test {
namespace {

// Alpha is shared with Ann, whose contact the address book holds, and with Cy, whose it does not.
const char* const kSeed = R"({
  "owner": {"email": "demo@tavrel.test", "name": "Demo User"},
  "documents": [
    {"resourceId": "document:alpha", "kind": "document", "title": "Alpha",
     "acl": [{"scope": "user", "value": "ann@tavrel.test", "role": "writer"},
             {"scope": "user", "value": "cy@tavrel.test", "role": "reader"}]}
  ],
  "contacts": [
    {"id": "c1", "name": "Ann Lee", "emails": [{"address": "ann@tavrel.test", "primary": true}]}
  ]
})";

// The program's own window over an account of one document and one person: a menu item whose title
// says what it does must say it for the record it is opened on, in every menu a user opens.
class ValidatedTitlesTest : public AppShellTest
{
protected:
    MainWindowFactory windowFactory() const override { return RealMainWindowController::factory(); }
    void SetUp() override
    {
        AppShellTest::SetUp();
        QString error;
        ASSERT_TRUE(m_account.service.loadSeed(QByteArray(kSeed), &error)) << error.toStdString();
    }
    void TearDown() override
    {
        m_requests.reset();
        AppShellTest::TearDown();
    }

    TQMainWindowController* mainWindow() const
    {
        return qobject_cast<TQMainWindowController*>(
            m_delegate->existingMainController()->controllerObject());
    }
    TQMOCMaster* master() const { return currentSession()->mocManager()->masterMOC(); }
    std::shared_ptr<File> document(const QString& title) const
    {
        FetchRequest request(QStringLiteral("File"));
        request.setPredicate(Predicate::format(QStringLiteral("title == %@"), title));
        const auto found = ContextFetch::executeFetchRequestSafely<File>(master(), request);
        return found.isEmpty() ? nullptr : found.constFirst();
    }
    std::shared_ptr<Mail> person(const QString& address) const
    {
        FetchRequest request(QStringLiteral("Mail"));
        request.setPredicate(Predicate::format(QStringLiteral("address == %@"), address));
        const auto found = ContextFetch::executeFetchRequestSafely<Mail>(master(), request);
        return found.isEmpty() ? nullptr : found.constFirst();
    }

    // The place shown, once its view is on screen.
    TQViewController* show(SidebarMode mode)
    {
        TQMainWindowController* window = mainWindow();
        window->navigationController()->popToRootController();
        window->sidebarController()->activateMode(mode);
        TQViewController* shown = nullptr;
        waitUntil([&] {
            shown = window->navigationController()->topController();
            return shown && shown->isViewLoaded() && shown->view()->isVisible();
        });
        return shown;
    }
    // The visible table under the view whose rows hold the record, and the record's row in it.
    static std::pair<TQTableView*, int> rowOf(QWidget* root, const ManagedObjectPtr& record)
    {
        std::pair<TQTableView*, int> found{nullptr, -1};
        waitUntil([&] {
            for (TQTableView* table : root->findChildren<TQTableView*>()) {
                if (!table->isVisible() || !table->model())
                    continue;
                for (int row = 0; row < table->model()->rowCount(); ++row) {
                    const auto shown =
                        table->model()->index(row, 0).data(ListModel::ObjectRole).value<ManagedObjectPtr>();
                    if (shown && record && shown->objectID() == record->objectID()) {
                        found = {table, row};
                        return true;
                    }
                }
            }
            return false;
        });
        return found;
    }
    // A right click on the row, as the window system delivers it.
    static void rightClick(TQTableView* table, int row)
    {
        QWidget* window = table->window();
        const QPoint inViewport = table->visualRect(table->model()->index(row, 0)).center();
        QTest::mouseClick(window->windowHandle(), Qt::RightButton, {},
                          window->mapFromGlobal(table->viewport()->mapToGlobal(inViewport)));
    }
    static QAction* itemOf(QMenu* menu, const QString& command)
    {
        for (QAction* action : menu->actions())
            if (UserInterfaceItem::command(action) == command && action->isVisible())
                return action;
        return nullptr;
    }
    // Every item of the command reads what it read when last shown for another record (or its made
    // title, which is one of the two), so that only the validation of this opening gives it its title.
    static void leaveStaleTitles(const QString& command)
    {
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* menu = qobject_cast<QMenu*>(widget))
                for (QAction* action : menu->actions())
                    if (UserInterfaceItem::command(action) == command)
                        action->setText(QStringLiteral("Title of another opening"));
    }

    // The first start's tour stands over the window: the user skips it.
    static void skipTour()
    {
        QWidget* tour = nullptr;
        if (!waitUntil(
                [&] {
                    for (QWidget* top : QApplication::topLevelWidgets())
                        if (top->isVisible() && top->objectName() == QLatin1String("splashWindow"))
                            tour = top;
                    return tour != nullptr;
                },
                5000))
            return;
        for (QPushButton* button : tour->findChildren<QPushButton*>())
            if (button->text() == StringTable::text(QStringLiteral("SkipTour")))
                QTest::mouseClick(button, Qt::LeftButton);
        waitUntil([] { return QApplication::activeModalWidget() == nullptr; });
    }

    std::unique_ptr<ActionRequests::Recorder> m_requests;
};

enum class Place {
    DocumentRow,
    StarredRow,
    TrashRow,
    DetailMenu,
    MainMenu,
    ContactRow,
    FavouriteRow,
    SharingRow
};
enum class State { Starred, New, Trashed, HiddenFiles, Favourite };

struct TitleRow
{
    const char* menu;
    Place place;
    QLatin1String command;
    State state;
    bool on;
    const char* titleKey; // what the item must read while the state is on (or off); null: disabled
    const char* person = "ann@tavrel.test"; // whose row in a list of people
};

const TitleRow kRows[] = {
    {"a document's row menu", Place::DocumentRow, Commands::toggleStarState, State::Starred, true,
     "MenuRemoveStar"},
    {"a document's row menu", Place::DocumentRow, Commands::toggleStarState, State::Starred, false,
     "MenuAddStar"},
    {"a document's row menu", Place::DocumentRow, Commands::toggleViewedState, State::New, true,
     "MenuMarkViewed"},
    {"a document's row menu", Place::DocumentRow, Commands::toggleViewedState, State::New, false,
     "MenuMarkUnviewed"},
    {"a starred document's row menu", Place::StarredRow, Commands::toggleStarState, State::Starred, true,
     "MenuRemoveStar"},
    {"the trash's row menu", Place::TrashRow, Commands::deleteEntity, State::Trashed, true, "DeleteForever"},
    {"the detail view's menu", Place::DetailMenu, Commands::toggleStarState, State::Starred, true,
     "MenuRemoveStar"},
    {"the detail view's menu", Place::DetailMenu, Commands::toggleStarState, State::Starred, false,
     "MenuAddStar"},
    {"the window's menu", Place::MainMenu, Commands::toggleFilesInsideFolders, State::HiddenFiles, true,
     "ShowFilesInFolder"},
    {"the window's menu", Place::MainMenu, Commands::toggleFilesInsideFolders, State::HiddenFiles, false,
     "HideFilesInFolder"},
    {"a person's row menu in Contacts", Place::ContactRow, Commands::toggleFavoriteState, State::Favourite,
     true, "RemoveFromFavorites"},
    {"a person's row menu in Contacts", Place::ContactRow, Commands::toggleFavoriteState, State::Favourite,
     false, "AddToFavorites"},
    {"a person's row menu in Favourites", Place::FavouriteRow, Commands::toggleFavoriteState,
     State::Favourite, true, "RemoveFromFavorites"},
    {"a person's row menu in a sharing list", Place::SharingRow, Commands::toggleFavoriteState,
     State::Favourite, true, "RemoveFromFavorites"},
    {"a person's row menu in a sharing list", Place::SharingRow, Commands::toggleFavoriteState,
     State::Favourite, false, "AddToFavorites"},
    // Favourites are the address book's: not the user's own, nor of a person without a contact.
    {"the user's own row menu in a sharing list", Place::SharingRow, Commands::toggleFavoriteState,
     State::Favourite, false, nullptr, "demo@tavrel.test"},
    {"the row menu in a sharing list of a person without a contact", Place::SharingRow,
     Commands::toggleFavoriteState, State::Favourite, false, nullptr, "cy@tavrel.test"},
};

// Every menu item whose title its validation sets, in each menu that offers it, opened as a user opens
// it (a right click on the row, a click on the window's menu button or on the detail view's picture),
// for the state on and off: the item reads what choosing it then does. An item whose command cannot act
// on the row is disabled, and a click on it sends nothing.
TEST_F(ValidatedTitlesTest, EachMenuShowsTheTitleOfWhatChoosingItDoes)
{
    launchSignedIn();
    if (HasFatalFailure())
        return;
    TQMainWindowController* window = mainWindow();
    ASSERT_TRUE(window);
    skipTour();
    ASSERT_TRUE(waitUntil(
        [&] { return document(QStringLiteral("Alpha")) && person(QStringLiteral("ann@tavrel.test")); },
        20000));
    const auto alpha = document(QStringLiteral("Alpha"));
    const auto ann = person(QStringLiteral("ann@tavrel.test"));
    TQPreferencesManager* preferences = TQPreferencesManager::sharedManager();

    for (const TitleRow& row : kRows) {
        SCOPED_TRACE(testing::Message() << row.menu << ", " << (row.titleKey ? row.titleKey : "disabled"));
        // The state, in the store the views show.
        alpha->setIsStarred(row.state == State::Starred && row.on);
        alpha->setIsNew(false);
        alpha->setIsTrashed(row.state == State::Trashed && row.on);
        ann->setFavorite(row.state == State::Favourite && row.on);
        master()->save();
        preferences->setHiddenFilesInFolder(row.state == State::HiddenFiles && row.on);

        // The menu, as a user opens it; it is read and its item clicked while it is open.
        QString shown;
        bool enabled = false;
        bool chosen = false;
        bool read = false;
        QPointer<QMenu> open;
        auto inspect = [&](QMenu* menu) {
            read = true;
            QAction* item = itemOf(menu, row.command);
            if (!item) {
                menu->close();
                return;
            }
            shown = item->text();
            enabled = item->isEnabled();
            m_requests = std::make_unique<ActionRequests::Recorder>();
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
            chosen = true;
        };
        // A menu shown by exec() waits in its own loop: it is read from a timer.
        QTimer reader;
        reader.setInterval(10);
        QObject::connect(&reader, &QTimer::timeout, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                menu && menu->isVisible()) {
                reader.stop();
                open = menu;
                inspect(menu);
            }
        });
        reader.start();
        switch (row.place) {
        case Place::DocumentRow:
        case Place::StarredRow:
        case Place::TrashRow: {
            const SidebarMode mode = row.place == Place::DocumentRow  ? SidebarMode::AllItems
                                     : row.place == Place::StarredRow ? SidebarMode::Starred
                                                                      : SidebarMode::Trash;
            TQViewController* shownPlace = show(mode);
            ASSERT_TRUE(shownPlace);
            const auto [table, at] = rowOf(shownPlace->view(), alpha);
            ASSERT_TRUE(table) << "the document is not listed";
            // A click on a row clears its new mark: a new document is one already selected when a
            // change arrives for it.
            if (row.state == State::New) {
                table->selectRowIndexes({at}, false);
                alpha->setIsNew(row.on);
                master()->save();
            }
            leaveStaleTitles(row.command);
            rightClick(table, at);
            break;
        }
        case Place::ContactRow:
        case Place::FavouriteRow: {
            auto* contacts = qobject_cast<TQTopContactsViewController*>(show(SidebarMode::Contacts));
            ASSERT_TRUE(contacts);
            const int tab = row.place == Place::FavouriteRow ? 0 : 1;
            QTest::mouseClick(contacts->filterController()->filterbar()->buttons().at(tab), Qt::LeftButton);
            const auto [table, at] = rowOf(contacts->view(), ann);
            ASSERT_TRUE(table) << "the person is not listed";
            leaveStaleTitles(row.command);
            rightClick(table, at);
            break;
        }
        case Place::SharingRow:
        case Place::DetailMenu: {
            TQViewController* list = show(SidebarMode::AllItems);
            const auto [table, at] = rowOf(list->view(), alpha);
            ASSERT_TRUE(table);
            table->selectRowIndexes({at}, false);
            table->setFocus();
            ResponderChain::send(row.place == Place::SharingRow ? QString(Commands::showSharingContacts)
                                                                : QString(Commands::showPreview),
                                 nullptr, nullptr, table);
            TQFileViewController* details = nullptr;
            ASSERT_TRUE(waitUntil([&] {
                details =
                    qobject_cast<TQFileViewController*>(window->navigationController()->topController());
                return details && details->view()->isVisible();
            }));
            if (row.place == Place::DetailMenu) {
                auto* holder = details->view()->findChild<QToolButton*>(QStringLiteral("imageHolder"));
                ASSERT_TRUE(holder);
                leaveStaleTitles(row.command);
                QTest::mouseClick(holder, Qt::LeftButton);
                break;
            }
            auto* sharing = qobject_cast<TQSharingContactsController*>(details->tabController(1));
            ASSERT_TRUE(sharing);
            int at2 = -1;
            ASSERT_TRUE(waitUntil([&] {
                for (int r = 0; r < sharing->rowCount(); ++r)
                    if (const auto shown = sharing->personAtRow(r);
                        shown && shown->address() == QLatin1String(row.person))
                        at2 = r;
                return at2 >= 0 && sharing->dynamicTable()->isVisible();
            }));
            leaveStaleTitles(row.command);
            rightClick(sharing->dynamicTable(), at2);
            break;
        }
        case Place::MainMenu: {
            show(SidebarMode::AllItems);
            auto* button = window->window()->findChild<QWidget*>(QStringLiteral("titlebar_menu"));
            ASSERT_TRUE(button);
            // A click on the window's button finds the window active, as the window manager leaves it
            // (the offscreen platform leaves the last menu active instead).
            ASSERT_TRUE(waitUntil([&] {
                if (QApplication::activeWindow() != window->window())
                    window->window()->activateWindow();
                return QApplication::activeWindow() == window->window() && !QApplication::activePopupWidget();
            }));
            leaveStaleTitles(row.command);
            QTest::mouseClick(button, Qt::LeftButton);
            break;
        }
        }
        ASSERT_TRUE(waitUntil([&] { return read; })) << "no menu opened";
        ASSERT_TRUE(chosen) << "the menu has no item " << row.command.data();
        EXPECT_EQ(enabled, row.titleKey != nullptr);
        if (!row.titleKey) {
            EXPECT_TRUE(m_requests->requests.isEmpty());
            m_requests.reset();
            if (open)
                open->close();
            continue;
        }
        EXPECT_EQ(shown, StringTable::text(QLatin1String(row.titleKey)));

        // What the click did.
        switch (row.state) {
        case State::Starred: {
            const auto sent = m_requests->requestsOf(DocumentActions::kStarredDocuments);
            ASSERT_EQ(sent.size(), 1);
            EXPECT_EQ(sent.constFirst().parameters.value(TransferKeys::kIsStarred).toBool(), !row.on);
            break;
        }
        case State::New: {
            const auto sent = m_requests->requestsOf(DocumentActions::kMarkAsViewed);
            ASSERT_EQ(sent.size(), 1);
            EXPECT_EQ(sent.constFirst().parameters.value(dmhMarkAsViewed::kIsViewedKey).toBool(), row.on);
            break;
        }
        case State::Trashed:
            EXPECT_EQ(m_requests->requestsOf(DocumentActions::kDeleteDocuments).size(), 1);
            break;
        case State::Favourite: {
            const auto sent = m_requests->requestsOf(ContactActions::kUpdateMails);
            ASSERT_EQ(sent.size(), 1);
            EXPECT_EQ(sent.constFirst().parameters.value(cmhUpdateMails::kIsFavoriteKey).toBool(), !row.on);
            break;
        }
        case State::HiddenFiles:
            EXPECT_EQ(preferences->hiddenFilesInFolder(), !row.on);
            break;
        }
        m_requests.reset();
        if (open)
            open->close();
    }
}

} // namespace
} // namespace tavrel::test
