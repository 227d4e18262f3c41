/*
 * Tests the sidebar controller, built over the shared session manager inside the window test
 * fixture. The tests cover which drops the place buttons accept and how a drag entering beside
 * them is followed. They also cover resting a drag on a button to switch mode and a cancel that
 * restores the mode, the requests each drop sends, and the question asked before trashing someone
 * else's documents. The last tests cover the highlight for new documents and the double click on
 * the logo. Buttons are named by a 1-based number, with 0 for the strip beside them. Requests land
 * in the fixture's m_requests recorder and notifications in m_notifications.
 */
#include "WindowTestSupport.h"
#include "actions/DocumentActions.h"
#include "actions/TransferKeys.h"
#include "model/File.h"
#include "model/Mail.h"
#include "model/TQMOCMaster.h"
#include "pipeline/TQOperation.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/Timing.h"
#include "platform/store/FetchRequest.h"
#include "platform/system/Settings.h"
#include "platform/ui/CellButton.h"
#include "platform/ui/DragBus.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "session/TQSessionManager.h"
#include "support/WaitUntil.h"
#include "window/TQSidebar.h"
#include "window/TQSidebarController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

enum class Payload { Files, Records, TrashedRecords, Nothing };

// Files carries one local file URL, Records carries the identifiers, TrashedRecords carries them
// plus the trashed mark, and Nothing leaves the mime data empty. The default is a single
// identifier.
std::unique_ptr<QMimeData> payload(Payload kind, const QStringList& identifiers = {QStringLiteral("doc-1")})
{
    auto data = std::make_unique<QMimeData>();
    if (kind == Payload::Files)
        DragBus::setFileURLs(data.get(), {QUrl::fromLocalFile(QStringLiteral("/tmp/report.pdf"))});
    if (kind == Payload::Records || kind == Payload::TrashedRecords)
        DragBus::setFileItems(data.get(), identifiers);
    if (kind == Payload::TrashedRecords)
        DragBus::setTrashedItems(data.get());
    return data;
}

class SidebarTest : public test::WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // A fatal failure in the base setup leaves the sidebar unbuilt; TearDown still resets it.
        if (HasFatalFailure())
            return;
        // Set before the controller is made, so it is built over a session already in state 5.
        m_account.session->setState(5);
        sidebar = std::make_unique<TQSidebarController>(TQSessionManager::sharedManager());
        // At height 400 the point (2, 390) used for target 0 still lies inside the view.
        sidebar->view()->resize(TQSidebar::kWidth, 400);
    }
    void TearDown() override
    {
        // The controller goes before the base fixture's teardown runs.
        sidebar.reset();
        WindowTest::TearDown();
    }
    QAbstractButton* button(int mode)
    {
        // Mode n is button index n - 1; 0 gives null, which the controller's calls take as no
        // button.
        return mode > 0 ? sidebar->sidebar()->buttons().at(mode - 1) : nullptr;
    }
    QDropEvent event(const QMimeData* data, int mode)
    {
        // The centre of the target button, or a fixed point low in the strip for 0.
        const QPoint at = mode > 0 ? button(mode)->geometry().center() : QPoint(2, 390);
        return QDropEvent(at, Qt::CopyAction | Qt::LinkAction, data, Qt::LeftButton, Qt::NoModifier);
    }
    std::unique_ptr<TQSidebarController> sidebar;
};

// Each place's button carries the string table's key as its cell's title: a screen reader says the
// place's name, as its tooltip does.
TEST_F(SidebarTest, AScreenReaderSaysEachPlacesName)
{
    const QList<QAbstractButton*> buttons = sidebar->sidebar()->buttons();
    ASSERT_FALSE(buttons.isEmpty());
    for (QAbstractButton* place : buttons) {
        EXPECT_FALSE(place->toolTip().isEmpty());
        EXPECT_EQ(place->accessibleName(), place->toolTip());
    }
    // The first button is all items, named by the string table's "AllItemsBack" text.
    EXPECT_EQ(buttons.first()->accessibleName(), StringTable::text(QStringLiteral("AllItemsBack")));
}

TEST_F(SidebarTest, DropMatrix)
{
    struct Row
    {
        int active;
        int target; // 0: beside the buttons
        Payload payload;
        bool accepted;
    };
    // Trash (5) takes records but not files. All items (1), when not active, takes files and
    // trashed records but not plain records. The active all-items button refuses, while the active
    // starred button takes. Beside the buttons, a drop is taken with starred active but not with
    // all items active. Empty data is refused everywhere.
    const Row rows[] = {
        {1, 5, Payload::Records, true},  {1, 5, Payload::Files, false},
        {1, 2, Payload::Records, true},  {1, 2, Payload::Files, true},
        {1, 3, Payload::Files, true},    {1, 4, Payload::Records, true},
        {2, 1, Payload::Files, true},    {2, 1, Payload::TrashedRecords, true},
        {2, 1, Payload::Records, false}, {1, 1, Payload::Files, false}, // the active all-items button
        {2, 2, Payload::Records, true}, // the active starred button takes drops
        {2, 0, Payload::Records, true},  {1, 0, Payload::Records, false},
        {1, 3, Payload::Nothing, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "active " << row.active << " target " << row.target << " payload "
                                        << int(row.payload));
        // Rows use 1-based numbers and this call is 0-based.
        sidebar->sidebar()->activateButtonAtIndex(row.active - 1);
        const auto data = payload(row.payload);
        QDropEvent drop = event(data.get(), row.target);
        // For target 0 the button passed is null.
        EXPECT_EQ(sidebar->validateDraggingInfo(&drop, button(row.target)), row.accepted);
    }
    // Only buttons 2 to 4 switch when a drag rests on them; all items and trash never do.
    for (int mode = 1; mode <= 5; ++mode)
        EXPECT_EQ(sidebar->shouldAutoactivateButton(button(mode), nullptr), mode != 1 && mode != 5) << mode;
}

TEST_F(SidebarTest, ADragEnteringBesideTheButtonsIsFollowedOntoThem)
{
    // A drag from a list comes in over the strip beside the buttons: a widget that refuses the enter
    // gets none of the drag's moves, so the sidebar takes it there and refuses only the drop.
    TQSidebar* bar = sidebar->sidebar();
    const auto data = payload(Payload::Records);
    // Inside the sidebar's width, level with button 2, yet on no button.
    const QPoint beside(TQSidebar::kWidth - 2, button(2)->geometry().center().y());
    QDragEnterEvent enter(beside, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &enter);
    // The enter is taken even here, or the bar would get none of the moves that follow.
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent stillBeside(beside, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &stillBeside);
    // A move still beside the buttons is refused, so no drop can land there.
    EXPECT_FALSE(stillBeside.isAccepted());
    QDragMoveEvent over(button(2)->geometry().center(), Qt::CopyAction, data.get(), Qt::LeftButton,
                        Qt::NoModifier);
    QApplication::sendEvent(bar, &over);
    EXPECT_TRUE(over.isAccepted());
    // Hovering over a button highlights its cell as well as accepting the move.
    EXPECT_TRUE(static_cast<CellButton*>(button(2))->cell()->isHighlighted());
    QDragLeaveEvent leave;
    QApplication::sendEvent(bar, &leave);
    // Leaving clears the highlight.
    EXPECT_FALSE(static_cast<CellButton*>(button(2))->cell()->isHighlighted());
}

TEST_F(SidebarTest, RestingOneSecondSwitchesAndACancelledDragRestores)
{
    // The resting delay is shortened to 30 so the waits below stay short.
    Timing::Override quick(QStringLiteral("sidebarAutoactivationDelay"), 30);
    TQSidebar* bar = sidebar->sidebar();
    const auto data = payload(Payload::Files);

    // Over trash a drag never switches; leaving before the time cancels the switch.
    QDropEvent overTrash = event(data.get(), 5);
    bar->draggingEntered(&overTrash);
    // Trash never schedules a switch.
    EXPECT_FALSE(bar->hasPendingActivation());
    QDropEvent overStarred = event(data.get(), 2);
    // Over starred the move is taken as a copy, a switch is scheduled and the cell is lit.
    EXPECT_EQ(bar->draggingUpdated(&overStarred), Qt::CopyAction);
    EXPECT_TRUE(bar->hasPendingActivation());
    EXPECT_TRUE(static_cast<CellButton*>(button(2))->cell()->isHighlighted());
    QDropEvent outside = event(data.get(), 0);
    // Moving off the buttons cancels both the scheduled switch and the highlight.
    bar->draggingUpdated(&outside);
    EXPECT_FALSE(bar->hasPendingActivation());
    EXPECT_FALSE(static_cast<CellButton*>(button(2))->cell()->isHighlighted());

    // Two switches in one drag; the cancel brings back the mode before the first.
    for (int mode : {2, 3}) {
        QDropEvent over = event(data.get(), mode);
        bar->draggingUpdated(&over);
        // SidebarMode values equal the 1-based button numbers; each switch is awaited for up to
        // 3000.
        ASSERT_TRUE(test::waitUntil([&] { return sidebar->mode() == SidebarMode(mode); }, 3000));
    }
    // Switched 1, then 2, then 3: the cancel restores all items, the mode before the first switch,
    // and clears the stored button.
    NotificationCenter::defaultCenter().post(DragBus::kDragDidCancelNotification);
    EXPECT_EQ(sidebar->mode(), SidebarMode::AllItems);
    EXPECT_EQ(bar->storredButton(), nullptr);
    // Cancelled again without a switch: nothing to restore.
    sidebar->sidebar()->activateButtonAtIndex(3);
    NotificationCenter::defaultCenter().post(DragBus::kDragDidCancelNotification);
    EXPECT_EQ(sidebar->mode(), SidebarMode::Collections);
}

TEST_F(SidebarTest, FilesDroppedUploadAndNotify)
{
    struct Row
    {
        int active;
        int target;
        bool starred;
        void (TQSidebarController::*callback)(const QVariant&, const QVariant&);
    };
    // Files on all items, with starred active, finish through the upload callback. Files on
    // starred finish through the operation callback and carry isStarred.
    const Row rows[] = {
        {2, 1, false, &TQSidebarController::uploadDidFinishWithResult},
        {1, 2, true, &TQSidebarController::operationDidFinishWithResult},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.target);
        m_requests->requests.clear();
        sidebar->sidebar()->activateButtonAtIndex(row.active - 1);
        const auto data = payload(Payload::Files);
        QDropEvent drop = event(data.get(), row.target);
        EXPECT_TRUE(sidebar->performDropWithDraggingInfo(&drop, button(row.target)));
        ASSERT_EQ(m_requests->requests.size(), 1);
        const auto& request = m_requests->requests.constFirst();
        EXPECT_EQ(request.action, DocumentActions::kUploadFiles);
        EXPECT_TRUE(request.callback->invokesMethod(row.callback));
        EXPECT_EQ(request.parameters.value(TransferKeys::kFileURLs).value<QList<QUrl>>(),
                  QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/report.pdf"))});
        // The progress id starts with "upload_".
        EXPECT_TRUE(request.parameters.value(TransferKeys::kProgressID)
                        .toString()
                        .startsWith(QStringLiteral("upload_")));
        EXPECT_EQ(request.parameters.contains(QStringLiteral("isStarred")), row.starred);
        EXPECT_TRUE(request.parameters.contains(QStringLiteral("managedObjectContext")));
    }
    // The upload to all items reports the uploaded record; an error reports nothing.
    synchronise();
    const auto files = m_account.master()->executeFetchRequest<File>(FetchRequest(QStringLiteral("File")));
    ASSERT_FALSE(files.isEmpty());
    // Starred is active, so the drop on all items below is taken.
    sidebar->sidebar()->activateButtonAtIndex(1);
    const auto data = payload(Payload::Files);
    QDropEvent drop = event(data.get(), 1);
    sidebar->performDropWithDraggingInfo(&drop, button(1));
    // Answered with one file record: a single notification with its title and the string for one
    // uploaded file.
    m_requests->answerLast(QVariantList{QVariant::fromValue(ManagedObjectPtr(files.constFirst()))});
    const auto shown = m_notifications->takeAll();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.constFirst().title, files.constFirst()->title());
    EXPECT_EQ(shown.constFirst().message, StringTable::text(QStringLiteral("UploadOneFileFormat")));
    sidebar->performDropWithDraggingInfo(&drop, button(1));
    // The same drop answered with an error shows no notification.
    m_requests->answerLast(
        QVariant(), QVariant::fromValue(Error(QStringLiteral("dor.izivozezu.RArizuzoVizadEvevaz"), 703)));
    EXPECT_TRUE(m_notifications->takeAll().isEmpty());
}

TEST_F(SidebarTest, RecordsDroppedOnStarredAndAllItems)
{
    synchronise();
    const auto files = m_account.master()->executeFetchRequest<File>(FetchRequest(QStringLiteral("File")));
    ASSERT_GE(files.size(), 2);
    const QStringList identifiers{files.at(0)->identifier(), files.at(1)->identifier()};
    struct Row
    {
        int active;
        int target;
        Payload payload;
        const char* action;
        const char* status;
    };
    // Records on starred are starred, trashed records on starred are untrashed and starred, and
    // trashed records on all items are only untrashed; each row's status id carries its own
    // prefix.
    const Row rows[] = {
        {1, 2, Payload::Records, "StarredDocuments", "starred_"},
        {1, 2, Payload::TrashedRecords, "UntrashAndStarDocuments", "untrashing_"},
        {2, 1, Payload::TrashedRecords, "UntrashDocuments", "untrashing_"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.action);
        m_requests->requests.clear();
        sidebar->sidebar()->activateButtonAtIndex(row.active - 1);
        const auto data = payload(row.payload, identifiers);
        QDropEvent drop = event(data.get(), row.target);
        EXPECT_TRUE(sidebar->performDropWithDraggingInfo(&drop, button(row.target)));
        ASSERT_EQ(m_requests->requests.size(), 1);
        const auto& request = m_requests->requests.constFirst();
        EXPECT_EQ(request.action, QString::fromLatin1(row.action));
        EXPECT_EQ(request.parameters.value(TransferKeys::kDocumentEntities).toList().size(), 2);
        EXPECT_TRUE(request.parameters.value(TQOperation::kStatusIDKey)
                        .toString()
                        .startsWith(QString::fromLatin1(row.status)));
        // The controller itself is the progress consumer.
        EXPECT_EQ(request.parameters.value(TQOperation::kProgressConsumerKey).value<QObject*>(),
                  sidebar.get());
    }
    // The trash takes records only, and nothing when none of them is known.
    sidebar->sidebar()->activateButtonAtIndex(0);
    const auto unknown = payload(Payload::Records, {QStringLiteral("no-such-document")});
    QDropEvent drop = event(unknown.get(), 5);
    EXPECT_FALSE(sidebar->performDropWithDraggingInfo(&drop, button(5)));
}

TEST_F(SidebarTest, TrashingOthersDocumentsAsksFirst)
{
    synchronise();
    auto files = m_account.master()->executeFetchRequest<File>(FetchRequest(QStringLiteral("File")));
    ASSERT_GE(files.size(), 3);
    // The account's own mail entity, and below one for another address.
    const auto mine = Mail::mailEntityWithAddress(m_account.address(), true, m_account.master());
    const auto theirs =
        Mail::mailEntityWithAddress(QStringLiteral("ann@example.org"), true, m_account.master());
    files[0]->setOwner(mine);
    files[1]->setOwner(theirs);
    files[2]->setOwner(nullptr); // not known yet: it may be the user's own
    // The user's own plus an owner not yet known; both holds someone else's document.
    const QList<std::shared_ptr<FileEntryAbstract>> own{files[0], files[2]};
    const QList<std::shared_ptr<FileEntryAbstract>> both{files[0], files[1]};
    // Cleared so the question is asked.
    Settings::remove(TQSidebarController::kSuppressAlertsKey);

    // All the user's own, or nobody else's: trashed without a question.
    sidebar->trashItems(own);
    ASSERT_EQ(m_requests->requests.size(), 1);
    EXPECT_EQ(m_requests->requests.constFirst().action, DocumentActions::kTrashDocuments);
    EXPECT_EQ(
        m_requests->requests.constFirst().parameters.value(TransferKeys::kDocumentEntities).toList().size(),
        2);
    m_requests->requests.clear();

    struct Row
    {
        bool confirm;
        bool tick;
        QStringList actions;
        bool suppressed;
    };
    // Cancel with the box ticked sends nothing and stores no suppression. OK with it ticked sends
    // trash then delete and stores the suppression.
    const Row rows[] = {
        {false, true, {}, false},
        {true, true, {DocumentActions::kTrashDocuments, DocumentActions::kDeleteDocuments}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.confirm);
        m_requests->requests.clear();
        sidebar->trashItems(both);
        // The question is a message box in the sidebar view's window.
        auto* box = sidebar->view()->window()->findChild<QMessageBox*>();
        ASSERT_NE(box, nullptr);
        // It names the other owner's document.
        EXPECT_TRUE(box->informativeText().contains(files[1]->title()));
        box->checkBox()->setChecked(row.tick);
        // Choices are found by their string-table text.
        for (QAbstractButton* choice : box->buttons())
            if (choice->text() ==
                StringTable::text(row.confirm ? QStringLiteral("OK") : QStringLiteral("Cancel")))
                choice->click();
        // Waits up to 3000 for the box to close before reading the requests.
        ASSERT_TRUE(
            test::waitUntil([&] { return !sidebar->view()->window()->findChild<QMessageBox*>(); }, 3000));
        QStringList actions;
        for (const auto& request : m_requests->requests)
            actions << request.action;
        EXPECT_EQ(actions, row.actions);
        EXPECT_EQ(Settings::boolValue(TQSidebarController::kSuppressAlertsKey), row.suppressed);
    }
    // Suppressed: no question any more.
    m_requests->requests.clear();
    sidebar->trashItems(both);
    // With the suppression stored, both requests go without a box.
    EXPECT_EQ(m_requests->requests.size(), 2);
    // Left cleared for the tests that follow.
    Settings::remove(TQSidebarController::kSuppressAlertsKey);
}

TEST_F(SidebarTest, NewDocumentsLightTheHighlight)
{
    synchronise();
    // Rebuilt after synchronise, so the documents already exist when the controller is made.
    sidebar = std::make_unique<TQSidebarController>(TQSessionManager::sharedManager());
    // Forces the view to load.
    sidebar->view();
    auto files = m_account.master()->executeFetchRequest<File>(FetchRequest(QStringLiteral("File")));
    ASSERT_FALSE(files.isEmpty());
    EXPECT_FALSE(sidebar->highlightNewItems()); // what was new before the window counts only once it changes
    const auto file = files.constFirst();
    struct Row
    {
        bool isNew;
        bool trashed;
        bool highlight;
    };
    // New and untrashed lights the highlight, trashed turns it off, untrashed lights it again, and
    // no longer new turns it off.
    const Row rows[] = {{true, false, true}, {true, true, false}, {true, false, true}, {false, false, false}};
    for (const Row& row : rows) {
        file->setIsNew(row.isNew);
        file->setIsTrashed(row.trashed);
        // Lets the controller see each change before the check.
        m_account.master()->processPendingChanges();
        EXPECT_EQ(sidebar->highlightNewItems(), row.highlight);
    }
}

// The logo takes the user to their own page on a double click; a single click, or a double click
// on a mode's button, is a click and no more.
TEST_F(SidebarTest, ADoubleClickOnTheLogoShowsMyInfo)
{
    struct Row
    {
        const char* name;
        bool onLogo;
        bool twice;
        SidebarMode mode;
    };
    const Row rows[] = {
        {"a click on the logo", true, false, SidebarMode::AllItems},
        {"a double click on the logo", true, true, SidebarMode::PersonalProfile},
        {"a double click on Starred", false, true, SidebarMode::Starred},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from all items.
        sidebar->activateMode(SidebarMode::AllItems);
        ASSERT_EQ(sidebar->mode(), SidebarMode::AllItems);
        QAbstractButton* target = row.onLogo ? sidebar->logoButton() : button(int(SidebarMode::Starred));
        ASSERT_NE(target, nullptr);
        const QPointF at = QRectF(target->rect()).center();
        const auto send = [&](QEvent::Type type) {
            // A release holds no buttons; the press and double click hold the left one.
            QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                              Qt::NoModifier);
            // Sent straight to the target, not through a window system.
            QCoreApplication::sendEvent(target, &event);
        };
        // As a window system delivers a double click: press, release, double click, release.
        send(QEvent::MouseButtonPress);
        send(QEvent::MouseButtonRelease);
        if (row.twice) {
            send(QEvent::MouseButtonDblClick);
            send(QEvent::MouseButtonRelease);
        }
        // Only the logo's double click switches mode; a double click on Starred just activates
        // Starred.
        EXPECT_EQ(sidebar->mode(), row.mode);
    }
}

} // namespace
} // namespace tavrel
