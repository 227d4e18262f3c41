#include "DocumentViewsFixture.h"
#include "controls/PullToRefreshScrollView.h"
#include "controls/TQAnimatingBar.h"
#include "controls/TQBigDocumentTableCell.h"
#include "controls/TQBoxButton.h"
#include "controls/TQDynamicPhotoSubcell.h"
#include "controls/TQSwitchButton.h"
#include "controls/TQTableView.h"
#include "lists/ListModel.h"
#include "model/Mail.h"
#include "platform/runtime/Timing.h"
#include "platform/ui/CommandTable.h"
#include "platform/ui/ResponderChain.h"
#include "session/ApplicationServices.h"
#include "session/ConnectionStatus.h"
#include "sharing/TQQuickPermissionController.h"

#include <QCoreApplication>
#include <QMenu>
#include <QTest>

namespace tavrel {
namespace {

// Crowd is shared with six people and has a link; Solo with nobody.
const char* const kSeed = R"({
  "owner": {"email": "demo@tavrel.test", "name": "Demo User"},
  "documents": [
    {"resourceId": "document:crowd", "kind": "document", "title": "Crowd",
     "acl": [{"scope": "user", "value": "ann@tavrel.test", "role": "writer"},
             {"scope": "user", "value": "bob@tavrel.test", "role": "writer"},
             {"scope": "user", "value": "cat@tavrel.test", "role": "reader"},
             {"scope": "user", "value": "dan@tavrel.test", "role": "reader"},
             {"scope": "user", "value": "eve@tavrel.test", "role": "reader"},
             {"scope": "user", "value": "fay@tavrel.test", "role": "reader"},
             {"scope": "default", "role": "reader", "key": "k123"}]},
    {"resourceId": "document:solo", "kind": "document", "title": "Solo"}
  ]
})";

class PhotoStripTest : public test::DocumentViewsFixture
{
protected:
    void SetUp() override
    {
        DocumentViewsFixture::SetUp();
        startWithSeed(kSeed, 2);
        // The rows' people come from the list's own provider, which groups them.
        list = std::make_unique<TQAllItemsController>();
        list->setSortDescriptor(SortDescriptor(QStringLiteral("title")));
        QWidget* view = list->view();
        view->resize(640, 480);
        ASSERT_TRUE(test::showAndExpose(view));
        list->viewDidInstall();
        ASSERT_TRUE(test::waitUntil([&] { return rowOf(QStringLiteral("document:crowd")) >= 0; }, 10000));
    }
    // Unwinds the strip of the row, as a click on one of its photos does.
    TQAnimatingBar* unwind(int row)
    {
        QMenu* menu = list->tableView()->menuForRow(row); // the table notes the row as clicked
        Q_UNUSED(menu);
        list->unwindPhotos(nullptr);
        QCoreApplication::processEvents(); // the bar lays its buttons out on the next turn
        return list->photoBar();
    }
    static QList<TQBoxButton*> buttonsOf(TQAnimatingBar* bar)
    {
        QList<TQBoxButton*> buttons;
        for (QWidget* child : bar->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (auto* button = qobject_cast<TQBoxButton*>(child))
                buttons << button;
        return buttons;
    }
};

TEST_F(PhotoStripTest, TheStripUnwindsLeftwardsFromTheFirstPhotoAndEndsInMoreWhenShort)
{
    const int row = rowOf(QStringLiteral("document:crowd"));
    auto* cell = dynamic_cast<TQBigDocumentTableCell*>(list->dataCellForRow(row));
    ASSERT_TRUE(cell);
    const int cells = int(cell->actionCells().size());
    ASSERT_GE(cells, 6);
    const QRectF rowRect(list->tableView()->visualRect(list->tableView()->model()->index(row, 0)));
    const qreal d = rowRect.right() - cell->frameForStaticActionCellInBounds(rowRect).x();

    TQAnimatingBar* bar = unwind(row);
    ASSERT_TRUE(bar);
    EXPECT_FALSE(list->tableView()->shouldHighlightSelection());
    const QRect expected = rowRect.adjusted(1, 1, -1, -1).toRect().adjusted(0, 0, -int(d + 5), 0);
    EXPECT_EQ(bar->geometry().topLeft(), expected.topLeft());
    EXPECT_NEAR(bar->width(), expected.width(), 1);
    const int places = bar->width() / 54;
    const QList<TQBoxButton*> buttons = buttonsOf(bar);
    // Every cell and the hide button when they fit, else the places with "more" in the last.
    EXPECT_EQ(buttons.size(), qMin(cells + 1, places));
    // The hide button (on top) stays where the first photo was; the others step 54 points leftwards.
    TQBoxButton* hide = buttons.constLast();
    EXPECT_EQ(hide->externalAction(), QStringLiteral("rewindPhotos:"));
    for (int k = 1; k < buttons.size(); ++k)
        EXPECT_EQ(buttons[buttons.size() - 1 - k]->x(), hide->x() - 54 * k) << k;
    if (cells + 1 >= places) {
        EXPECT_EQ(buttons.constFirst()->externalAction(), QStringLiteral("showItemContacts:"));
    }

    list->rewindPhotos(nullptr);
    EXPECT_EQ(list->tableView()->overlay(), nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return list->tableView()->shouldHighlightSelection(); }, 5000));
}

TEST_F(PhotoStripTest, ANarrowRowShowsMoreInItsLastPlaceAndNothingAfterIt)
{
    list->view()->resize(420, 480);
    QCoreApplication::processEvents();
    const int row = rowOf(QStringLiteral("document:crowd"));
    TQAnimatingBar* bar = unwind(row);
    ASSERT_TRUE(bar);
    const int places = bar->width() / 54;
    ASSERT_LT(places, 8);
    const QList<TQBoxButton*> buttons = buttonsOf(bar);
    EXPECT_EQ(buttons.size(), places);
    EXPECT_EQ(buttons.constFirst()->externalAction(), QStringLiteral("showItemContacts:"));
    // The strip's buttons send to the list, which answers both ("more" through its commands).
    for (TQBoxButton* button : {buttons.constFirst(), buttons.constLast()})
        EXPECT_EQ(ResponderChain::targetForCommand(button->externalAction(), list.get()), list.get())
            << button->externalAction().toStdString();
}

// Cat's access to Crowd was taken away by another client of the owner a moment before; the user, the
// strip unwound, clicks Cat's photo and chooses Can edit. The read of the list shows Cat gone: nothing
// is sent for Cat, and the strip, still unwound over the row, no longer shows Cat, nor does the row:
// at once, not at the next poll.
TEST_F(PhotoStripTest, ARoleChosenForAPersonRemovedElsewhereTakesThemOffTheStripAtOnce)
{
    const QString cat = QStringLiteral("cat@tavrel.test");
    ApplicationServices::instance()->connectionStatus()->setOnline(true);
    const Timing::Override fastClose{QStringLiteral("quickPopoverCloseDelay"), 10};
    const QByteArray removal = "DELETE /feeds/default/private/full/document:crowd/acl/user:" + cat.toUtf8() +
                               " HTTP/1.1\r\nHost: 127.0.0.1\r\nGData-Version: 3.0\r\nIf-Match: *\r\n"
                               "Authorization: Bearer " +
                               m_account.service.issueAccessToken().toUtf8() + "\r\n\r\n";
    ASSERT_EQ(m_account.service.handleMessage(removal).status, 200);
    m_account.service.clearJournal();

    const int row = rowOf(QStringLiteral("document:crowd"));
    const auto addresses = [&](const QModelIndex& index) {
        QStringList people;
        for (const ManagedObjectPtr& person :
             index.data(ListModel::PeopleRole).value<QList<ManagedObjectPtr>>())
            if (auto mail = std::dynamic_pointer_cast<Mail>(person))
                people << mail->address();
        return people;
    };
    const auto buttonOf = [&](const QString& address) -> TQBoxButton* {
        TQAnimatingBar* bar = list->photoBar();
        if (!bar)
            return nullptr;
        for (TQBoxButton* button : buttonsOf(bar))
            if (auto* photo = button->cellAs<TQDynamicPhotoSubcell>())
                if (auto mail =
                        std::dynamic_pointer_cast<Mail>(photo->representedObject().value<ManagedObjectPtr>());
                    mail && mail->address() == address)
                    return button;
        return nullptr;
    };
    // A click on the row's first photo unwinds the strip.
    TQTableView* table = list->tableView();
    auto* cell = dynamic_cast<TQBigDocumentTableCell*>(list->dataCellForRow(row));
    ASSERT_TRUE(cell);
    const QRect rowRect = table->rectOfRow(row);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      cell->frameForActionCellInBounds(QRectF(rowRect), 0).center().toPoint());
    ASSERT_TRUE(test::waitUntil([&] { return buttonOf(cat) != nullptr; }, 5000));
    ASSERT_TRUE(addresses(table->model()->index(row, 0)).contains(cat));

    TQQuickPermissionController* popover = TQQuickPermissionController::permisssionController();
    QTest::mouseClick(buttonOf(cat), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return popover->window() && popover->window()->isVisible(); }, 5000));
    ASSERT_TRUE(popover->email() && popover->email()->address() == cat);
    TQSwitchButton* role = popover->role();
    ASSERT_TRUE(role);
    QTest::mouseClick(role, Qt::LeftButton, {}, QPoint(18, role->height() / 2));

    // The strip follows the read at once, still unwound over the row; so does the row.
    EXPECT_TRUE(test::waitUntil([&] { return list->photoBar() && !buttonOf(cat); }, 20000));
    EXPECT_TRUE(buttonOf(QStringLiteral("ann@tavrel.test"))) << "the others stay";
    EXPECT_FALSE(addresses(table->model()->index(rowOf(QStringLiteral("document:crowd")), 0)).contains(cat));
    for (const auto& sent : m_account.service.journal())
        EXPECT_FALSE(sent.method == QLatin1String("POST") && sent.path.endsWith(QStringLiteral("/acl/batch")))
            << sent.path.toStdString();
    EXPECT_TRUE(test::waitUntil([&] { return !popover->window() || !popover->window()->isVisible(); }, 5000));
}

// Takes the window's incremental update.
class UpdateCatcher : public QObject, public CommandResponder
{
    Q_OBJECT
public:
    const CommandTable& commandTable() const override
    {
        static const CommandTable table =
            CommandTableOf<UpdateCatcher>().on(Commands::fastUpdate, &UpdateCatcher::fastUpdate);
        return table;
    }
    void fastUpdate(QObject*) { ++updates; }
    int updates = 0;
};

TEST_F(PhotoStripTest, TheListLiesInAViewThatAPullRefreshes)
{
    auto* pulling = list->view()->findChild<PullToRefreshScrollView*>();
    ASSERT_TRUE(pulling);
    EXPECT_EQ(pulling->documentView(), list->tableView());
    EXPECT_EQ(pulling->delegate(), list.get());
    EXPECT_EQ(pulling->geometry(), list->view()->rect());
    UpdateCatcher window;
    ResponderChain::setApplicationDelegate(&window);
    list->ptrScrollViewDidTriggerRefresh(pulling);
    ResponderChain::setApplicationDelegate(nullptr);
    EXPECT_EQ(window.updates, 1);
}

} // namespace
} // namespace tavrel

#include "PhotoStripTest.moc"
