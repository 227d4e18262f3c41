#include "AppShellTest.h"
#include "app/RealMainWindowController.h"
#include "chrome/TQFilteringViewController.h"
#include "controls/TQContactTableCell.h"
#include "controls/TQDynamicTableView.h"
#include "documents/TQAllItemsCommands.h"
#include "documents/TQAllItemsController.h"
#include "lists/ListModel.h"
#include "pipeline/VUvodozuManager.h"
#include "platform/runtime/Timing.h"
#include "platform/ui/Animations.h"
#include "sharing/PermissionRowsModel.h"
#include "support/WaitUntil.h"
#include "support/ui/WidgetTesting.h"
#include "window/ActionError.h"
#include "window/SidebarMode.h"
#include "window/TQMainWindowController.h"
#include "window/TQNotificationController.h"
#include "window/TQSidebarController.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCursor>
#include <QGraphicsOpacityEffect>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <utility>

namespace tavrel::test {
namespace {

const QString kShared = QStringLiteral("Shared plan");
const QStringList kPeople = {QStringLiteral("ann@tavrel.test"), QStringLiteral("bob@tavrel.test"),
                             QStringLiteral("cy@tavrel.test"), QStringLiteral("di@tavrel.test")};

// The real window, its banner in the band above the content column, a document shared with four
// people.
class BannerUnderPointerTest : public AppShellTest
{
protected:
    MainWindowFactory windowFactory() const override { return RealMainWindowController::factory(); }
    void SetUp() override
    {
        AppShellTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        m_sharedId = m_account.service.addDocument(kShared);
        for (const QString& person : kPeople)
            ASSERT_TRUE(m_account.service.shareDocument(m_sharedId, person, QStringLiteral("reader")));
    }
    // The visible list of that class in the content column.
    template <class View> View* shownList() const
    {
        for (View* view : windowController()->notificationRefferal()->findChildren<View*>())
            if (view->isVisible() && view->model() && view->model()->rowCount() > 0)
                return view;
        return nullptr;
    }
    // Where a point of the viewport lies on the screen.
    static QPoint onScreen(QAbstractItemView* list, const QPoint& at)
    {
        return list->viewport()->mapToGlobal(at);
    }
    // The row under the pointer, and whether the pointer lies on the list at all.
    static int rowUnderPointer(QAbstractItemView* list)
    {
        const QPoint at = list->viewport()->mapFromGlobal(QCursor::pos());
        return list->viewport()->rect().contains(at) ? list->indexAt(at).row() : -1;
    }
    // A failure said in the banner, as a failed action's is.
    static void failAnAction()
    {
        const Error error(VUvodozuManager::kErrorDomain, VUvodozuManager::kSomeFetchErrorCode,
                          {{Error::kLocalizedDescriptionKey,
                            QStringLiteral("The document could not be renamed: the service refused it.")}});
        EXPECT_TRUE(ActionError::processActionError(error));
    }
    // Who the service lets read the shared document, in order.
    QStringList peopleAtTheService() const
    {
        QStringList people;
        for (const QJsonValue& document : QJsonDocument::fromJson(m_account.service.exportSeed())
                                              .object()
                                              .value(QStringLiteral("documents"))
                                              .toArray()) {
            if (document.toObject().value(QStringLiteral("resourceId")).toString() != m_sharedId)
                continue;
            for (const QJsonValue& rule : document.toObject().value(QStringLiteral("acl")).toArray())
                if (rule.toObject().value(QStringLiteral("scope")).toString() == QLatin1String("user") &&
                    rule.toObject().value(QStringLiteral("role")).toString() != QLatin1String("owner"))
                    people << rule.toObject().value(QStringLiteral("value")).toString();
        }
        people.sort();
        return people;
    }
    QString m_sharedId;
};

} // namespace

// The pointer rests on a row of each list of the content column (the documents, the people with
// access to a document in its detail view, the contacts); a failure brings the banner, which takes its
// band above the column, and later goes: neither moves the row under the pointer, and a click there
// lands on that row (a person's remove button removes that person, and no one else). Once the pointer
// leaves, the column takes its place below the banner again.
TEST_F(BannerUnderPointerTest, NoRowMovesUnderAStillPointerWhenTheBannerComesOrGoes)
{
    Timing::Override display(QStringLiteral("bannerDisplayTime"), 600000);
    // The views come at once; the banner's band opens and closes over many frames, as a person sees it.
    Animations::FactorOverride instant(0);
    const auto slowly = [](const std::function<void()>& act) {
        Animations::FactorOverride slow(0.2);
        act();
    };
    launchSignedIn();
    if (HasFatalFailure())
        return;
    QWidget* window = m_delegate->existingMainController()->window();
    window->resize(1000, 700);
    ASSERT_TRUE(showAndExpose(window));
    TQNotificationController* banner = TQNotificationController::sharedNotificationController();
    QWidget* column = windowController()->notificationRefferal();

    struct Place
    {
        const char* name;
        std::function<QAbstractItemView*()> show;
        // The point of the list the pointer rests on, and what a click there must have done.
        std::function<QPoint(QAbstractItemView*, int* row)> aim;
        std::function<void(QAbstractItemView*, int row)> clicked;
    };
    const auto documents = [&]() -> QAbstractItemView* {
        windowController()->sidebarController()->activateMode(SidebarMode::AllItems);
        TQAllItemsController* list = allItems();
        return list ? list->table() : nullptr;
    };
    // A document row in the middle of the list, with rows above it.
    const auto middleRow = [](QAbstractItemView* list, int* row) {
        const int rows = list->model()->rowCount();
        *row = -1;
        for (int each = rows / 2; each < rows && *row < 0; ++each)
            if (!list->model()->index(each, 0).data(ListModel::GroupRowRole).toBool() &&
                list->visualRect(list->model()->index(each, 0)).top() > 40)
                *row = each;
        // Near its top: a band's height further down lies on another row.
        const QRect rect = list->visualRect(list->model()->index(*row, 0));
        return QPoint(rect.center().x(), rect.top() + 4);
    };
    const auto selects = [](QAbstractItemView* list, int row) {
        EXPECT_EQ(list->selectionModel()->selectedRows().value(0).row(), row);
    };
    const auto people = [&]() -> QAbstractItemView* {
        documents();
        TQAllItemsController* list = allItems();
        if (!list)
            return nullptr;
        int shared = -1;
        EXPECT_TRUE(waitUntil([&] {
            for (int row = 0; row < list->dataProvider()->count() && shared < 0; ++row)
                if (list->dataProvider()->index(row).data(ListModel::TitleRole).toString() == kShared)
                    shared = row;
            return shared >= 0;
        }));
        list->selectRow(shared);
        list->documentCommands()->showSharingContacts(nullptr);
        TQDynamicTableView* table = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            table = shownList<TQDynamicTableView>();
            return table && table->model()->rowCount() >= kPeople.size() + 1;
        }));
        return table;
    };
    // The third reader's remove button.
    const auto personsRemoveButton = [](QAbstractItemView* list, int* row) {
        auto* table = static_cast<TQDynamicTableView*>(list);
        *row = table->model()->rowCount() - 2;
        auto* cell = dynamic_cast<TQContactTableCell*>(table->preparedCell(*row));
        EXPECT_TRUE(cell);
        return cell ? cell->frameForActionCellInBounds(QRectF(table->rectOfRow(*row))).center().toPoint()
                    : QPoint();
    };
    const auto removesThatPerson = [&](QAbstractItemView* list, int row) {
        const QString aimed = list->model()->index(row, 0).data(PermissionRowsModel::TitleRole).toString();
        ASSERT_TRUE(kPeople.contains(aimed)) << aimed.toStdString();
        QStringList expected = kPeople;
        expected.removeAll(aimed);
        QStringList kept;
        EXPECT_TRUE(waitUntil(
            [&] {
                kept = peopleAtTheService();
                return kept.size() < kPeople.size();
            },
            20000));
        EXPECT_EQ(kept, expected);
    };
    const auto contacts = [&]() -> QAbstractItemView* {
        windowController()->sidebarController()->activateMode(SidebarMode::Contacts);
        QAbstractItemView* list = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (list = shownList<QAbstractItemView>()) != nullptr; }));
        return list;
    };
    const Place places[] = {
        {"the documents list", documents, middleRow, selects},
        {"the people with access to a document", people, personsRemoveButton, removesThatPerson},
        {"the contacts list", contacts, middleRow, selects},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        QAbstractItemView* list = place.show();
        ASSERT_TRUE(list);
        // Shown and laid out: where it lies stays the same from one look to the next.
        QPoint last(-1, -1);
        ASSERT_TRUE(waitUntil([&] {
            const QPoint now = list->viewport()->mapToGlobal(QPoint());
            return list->isVisible() && std::exchange(last, now) == now;
        }));
        int row = -1;
        const QPoint aimed = place.aim(list, &row);
        ASSERT_GE(row, 0);
        const QRect where(onScreen(list, list->visualRect(list->model()->index(row, 0)).topLeft()),
                          list->visualRect(list->model()->index(row, 0)).size());
        QTest::mouseMove(list->viewport(), aimed);
        ASSERT_EQ(rowUnderPointer(list), row);
        const auto rowStands = [&] {
            const QRect now(onScreen(list, list->visualRect(list->model()->index(row, 0)).topLeft()),
                            list->visualRect(list->model()->index(row, 0)).size());
            return now == where && rowUnderPointer(list) == row;
        };

        // The banner comes: every frame of its opening leaves the row where it stood.
        slowly(failAnAction);
        bool stood = true;
        ASSERT_TRUE(waitUntil(
            [&] {
                stood = stood && rowStands();
                return banner->isShown() && banner->hasPendingHide();
            },
            10000));
        EXPECT_TRUE(stood);
        // At the top of the column, laid over what the column shows.
        EXPECT_GT(banner->view()->height(), 10);
        EXPECT_EQ(banner->view()->y(), 0);
        EXPECT_GT(banner->view()->geometry().bottom(), column->geometry().top());

        // It goes: every frame of its closing leaves the row where it stood too.
        slowly([banner] { banner->hideNotificationArea(); });
        ASSERT_TRUE(waitUntil(
            [&] {
                stood = stood && rowStands();
                return !banner->isShown();
            },
            10000));
        EXPECT_TRUE(stood);
        // It comes again, and the click lands on the row aimed at.
        slowly(failAnAction);
        ASSERT_TRUE(waitUntil([&] { return banner->isShown() && banner->hasPendingHide(); }, 10000));
        ASSERT_TRUE(rowStands());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->viewport()->mapFromGlobal(QCursor::pos()));
        place.clicked(list, row);

        // Off the column, the column takes its place below the banner.
        QWidget* sidebar = windowController()->sidebarController()->view();
        QCursor::setPos(sidebar->mapToGlobal(QPoint(10, 10)));
        QTest::mouseMove(window->windowHandle(), sidebar->mapTo(window, QPoint(10, 10)));
        EXPECT_TRUE(
            waitUntil([&] { return banner->view()->geometry().bottom() + 1 == column->geometry().top(); }));
        banner->hideNotificationArea();
        ASSERT_TRUE(waitUntil([&] { return !banner->isShown(); }, 10000));
    }
}

// The banner came while the pointer rested on a row, and lies over the column's top (its filter bar
// and search field). The pointer moved from the row onto the banner where it covers the search field
// finds the banner there, opaque, and the column where it stood: the bar does not drop under it. Once
// the pointer has left for the sidebar the column takes its place below the banner, and a click on the
// search field there takes what is typed.
TEST_F(BannerUnderPointerTest, ThePointerMovedOntoTheHeldBannerFindsItThereAndTheSearchFieldStaysPut)
{
    Timing::Override display(QStringLiteral("bannerDisplayTime"), 600000);
    Animations::FactorOverride instant(0);
    launchSignedIn();
    if (HasFatalFailure())
        return;
    QWidget* window = m_delegate->existingMainController()->window();
    window->resize(1000, 700);
    ASSERT_TRUE(showAndExpose(window));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    TQNotificationController* banner = TQNotificationController::sharedNotificationController();
    windowController()->sidebarController()->activateMode(SidebarMode::AllItems);
    auto* filtering = qobject_cast<TQFilteringViewController*>(
        windowController()->controllerForMode(SidebarMode::AllItems));
    ASSERT_TRUE(filtering && allItems());
    QLineEdit* search = filtering->searchField();
    QAbstractItemView* list = allItems()->table();
    ASSERT_TRUE(search && list);
    QPoint last(-1, -1);
    ASSERT_TRUE(waitUntil([&] {
        const QPoint now = list->viewport()->mapToGlobal(QPoint());
        return list->isVisible() && search->isVisible() && list->model()->rowCount() > 0 &&
               std::exchange(last, now) == now;
    }));
    // A row in sight, below the column's top.
    QRect row;
    for (int each = 0; each < list->model()->rowCount() && row.isNull(); ++each) {
        const QRect rect = list->visualRect(list->model()->index(each, 0));
        if (rect.top() > 40 && rect.bottom() < list->viewport()->height())
            row = rect;
    }
    ASSERT_FALSE(row.isNull());
    QTest::mouseMove(list->viewport(), row.center());
    ASSERT_TRUE(list->viewport()->rect().contains(list->viewport()->mapFromGlobal(QCursor::pos())));
    // The field's top, where the banner comes to lie.
    const QPoint searchAt = search->mapToGlobal(QPoint(search->width() / 2, 3));

    failAnAction();
    ASSERT_TRUE(waitUntil([&] { return banner->isShown() && banner->hasPendingHide(); }, 10000));
    QWidget* shown = banner->view();
    const QRect bannerOnScreen(shown->mapToGlobal(QPoint()), shown->size());
    ASSERT_TRUE(bannerOnScreen.contains(searchAt)) << "the banner does not lie over the search field";
    // Opaque: nothing of the field beneath shows through it.
    const auto* effect = qobject_cast<QGraphicsOpacityEffect*>(shown->graphicsEffect());
    EXPECT_TRUE(!effect || effect->opacity() >= 1.0) << effect->opacity();

    // From the row up onto the banner, by every step of the way as the pointer goes.
    const QPoint from = list->viewport()->mapToGlobal(row.center());
    for (int step = 1; step <= 8; ++step) {
        const QPoint at = from + (searchAt - from) * step / 8;
        QCursor::setPos(at);
        QTest::mouseMove(window->windowHandle(), window->mapFromGlobal(at));
        QCoreApplication::processEvents();
    }
    // Each move had the hold looked at again (once its event was handled): it goes on.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(search->mapToGlobal(QPoint(search->width() / 2, 3)), searchAt) << "the search field moved";
    EXPECT_TRUE(banner->isShown());
    EXPECT_EQ(QRect(shown->mapToGlobal(QPoint()), shown->size()), bannerOnScreen);

    // Off the column: the column takes its place below the banner, and the field takes the keys.
    QWidget* sidebar = windowController()->sidebarController()->view();
    QCursor::setPos(sidebar->mapToGlobal(QPoint(10, 10)));
    QTest::mouseMove(window->windowHandle(), sidebar->mapTo(window, QPoint(10, 10)));
    QWidget* column = windowController()->notificationRefferal();
    ASSERT_TRUE(
        waitUntil([&] { return banner->view()->geometry().bottom() + 1 == column->geometry().top(); }));
    const QPoint fieldNow = search->mapToGlobal(search->rect().center());
    QCursor::setPos(fieldNow);
    QTest::mouseMove(search, search->rect().center());
    QTest::mouseClick(search, Qt::LeftButton, {}, search->rect().center());
    ASSERT_TRUE(waitUntil([&] { return search->hasFocus(); }));
    QTest::keyClicks(search, QStringLiteral("plan"));
    EXPECT_EQ(search->text(), QStringLiteral("plan"));
    EXPECT_EQ(search->mapToGlobal(search->rect().center()), fieldNow);
    banner->hideNotificationArea();
    ASSERT_TRUE(waitUntil([&] { return !banner->isShown(); }, 10000));
}

} // namespace tavrel::test
