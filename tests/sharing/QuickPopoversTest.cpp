/*
 * Tests for the quick permission popovers and the table cells that open them. The fixture owns the
 * user, Ann and Omar, plus two files: doc (Ann edits, Omar views) and comments (commenter support,
 * Ann comments, general commenter access). Each test takes a shared popover instance, points it at
 * an item and optionally a person with setDeletable, setItem and setEmail, then checks its page,
 * heading and role switch. Some tests then open it, act through togglePermission,
 * toggleACLPermission, removePermission or copyLink, and read the requests an
 * ActionRequests::Recorder caught. The last tests lay out TQPermissionTableCell2 and the link
 * cells in a 300 by 68 row and check frames, hit tests and enabled states.
 */
#include "SharingFixture.h"
#include "actions/DocumentActions.h"
#include "actions/TQdmhSetPermissionsOperation.h"
#include "actions/TransferKeys.h"
#include "actions/dmhRemovePermissionHandler.h"
#include "common/SharingPermissions.h"
#include "controls/ControlPopovers.h"
#include "controls/ControlServices.h"
#include "controls/RowTextCell.h"
#include "controls/TQFloatingWindow.h"
#include "controls/TQHoverdAdaptorButtonCell.h"
#include "controls/TQSwitchButton.h"
#include "model/GeneralACLPermissionAdapter.h"
#include "model/TQACLEntry.h"
#include "pipeline/TQOperation.h"
#include "platform/runtime/Timing.h"
#include "platform/ui/CellHost.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/StringTable.h"
#include "sharing/QuickPopoverSupport.h"
#include "sharing/TQLinkPermissionTableCell.h"
#include "sharing/TQPermissionTableCell2.h"
#include "sharing/TQQuickLinkPermissionController.h"
#include "sharing/TQQuickPermissionController.h"
#include "support/WaitUntil.h"
#include "window/ActionRequests.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

class QuickPopoversTest : public test::SharingFixture
{
protected:
    void SetUp() override
    {
        // The base fixture must set up first, because mail(), file() and access() depend on its
        // state.
        SharingFixture::SetUp();
        me = mail(kUser);
        ann = mail(QStringLiteral("ann@example.com"), QStringLiteral("Ann Lee"));
        omar = mail(QStringLiteral("omar@example.com"));
        doc = file(QStringLiteral("doc"), me);
        doc->setEditors({ann});
        doc->setViewers({omar});
        comments = file(QStringLiteral("comments"), me);
        comments->setHasCommenterSupport(true);
        comments->setCommenters({ann});
        // Gives comments a general access of type "default" with role "commenter". The person-less
        // rows and WithoutAPersonTheGeneralPermissionChanges rely on it, which expects type
        // "default" and a link.
        access(comments, QStringLiteral("default"), QStringLiteral("commenter"), true);
    }
    static QVariant value(const std::shared_ptr<ManagedObject>& record)
    {
        // Wraps the shared pointer so it can go through the popover's QVariant setters.
        return QVariant::fromValue(record);
    }
    static bool closed(TQModalContentController* popover)
    {
        // Polls for up to 3000 until the popover's window is hidden, and returns false if it is
        // still visible then.
        return test::waitUntil([&] { return !popover->window()->isVisible(); }, 3000);
    }
    void open(TQModalContentController* popover)
    {
        // Shows the popover at a fixed screen point with no parent window. The ASSERT only ends
        // this helper, not the calling test, so callers go on even if the window was never
        // exposed.
        popover->window()->attachToWindow(nullptr, QPoint(200, 200));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popover->window()));
    }

    std::shared_ptr<Mail> me, ann, omar;
    std::shared_ptr<File> doc, comments;
    // Sets the quickPopoverCloseDelay timing value to 10 for the fixture's lifetime. The delayed
    // closes that closed() waits for then come well inside its 3000 limit.
    Timing::Override fastClose{QStringLiteral("quickPopoverCloseDelay"), 10};
};

TEST_F(QuickPopoversTest, ThePopoverShowsWhoThePersonIsAndTheirRole)
{
    // The popover is one shared instance, so every row must reset deletable, item and email, or
    // the previous row's values would leak into it.
    TQQuickPermissionController* popover = TQQuickPermissionController::permisssionController();
    EXPECT_EQ(ControlPopovers::permissionController(), popover);
    const struct
    {
        std::shared_ptr<File> item;
        std::shared_ptr<Mail> person;
        bool deletable;
        const char* content;
        QString title;
        int state; // -9: no role control
    } rows[] = {
        {doc, ann, true, "regularView", QStringLiteral("Ann Lee"), 0},
        {doc, omar, false, "nonDeleteViewEdit", QStringLiteral("omar@example.com"), 1},
        {comments, ann, true, "commenterView", QStringLiteral("Ann Lee"), -1},
        {comments, omar, false, "nonDeleteComment", QStringLiteral("omar@example.com"), -1},
        {doc, me, true, "readonlyView", StringTable::text(QStringLiteral("OnlyME")), -9},
        {comments, nullptr, false, "nonDeleteComment",
         StringTable::text(QStringLiteral("DefaultACLWithLink")), -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.content);
        popover->setDeletable(row.deletable);
        popover->setItem(value(row.item));
        // No person means an empty QVariant, which leads the popover to its general-access page
        // with the DefaultACLWithLink heading.
        popover->setEmail(row.person ? value(row.person) : QVariant());
        ASSERT_TRUE(popover->currentContent());
        EXPECT_EQ(popover->currentContent()->objectName(), QLatin1String(row.content));
        EXPECT_EQ(popover->heading()->text(), row.title);
        // A state of -9 marks the rows where role() must be null, so role() is never dereferenced
        // for them.
        if (row.state == -9) {
            EXPECT_FALSE(popover->role());
        } else {
            ASSERT_TRUE(popover->role());
            EXPECT_EQ(popover->role()->state(), row.state);
        }
    }
}

// What a screen reader finds in the shown popover: the names of its buttons, in the order it reads them.
std::string readableButtons(QWidget* window)
{
    QStringList names;
    // A std::function lets the lambda call itself. The walk is depth-first, so names come out in
    // child order.
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        // An invisible node ends the walk of its whole subtree, so hidden buttons on other pages
        // are never read.
        if (!node || node->state().invisible)
            return;
        if (node->role() == QAccessible::Button)
            names << node->text(QAccessible::Name);
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(window));
    // The names are joined with '|' so that a mismatch prints as one readable string.
    return names.join(QLatin1Char('|')).toStdString();
}

TEST_F(QuickPopoversTest, AScreenReaderReadsTheRoleSwitchByItsRoleOnEveryPage)
{
    TQQuickPermissionController* popover = TQQuickPermissionController::permisssionController();
    const QString remove = StringTable::text(QStringLiteral("QuickRemoveAccess"));
    const QString edit = StringTable::text(QStringLiteral("CanEdit"));
    const QString view = StringTable::text(QStringLiteral("CanView"));
    const QString comment = StringTable::text(QStringLiteral("CanComment"));
    const struct
    {
        std::shared_ptr<File> item;
        std::shared_ptr<Mail> person;
        bool deletable;
        QStringList buttons;
    } rows[] = {
        // A person's role icon in a document's details opens the page without Remove: the switch
        // is all there is to read.
        {doc, omar, false, {view}},
        {doc, ann, true, {edit, remove}},
        {comments, ann, false, {comment}},
        {comments, ann, true, {comment, remove}},
    };
    for (const auto& row : rows) {
        popover->setDeletable(row.deletable);
        popover->setItem(value(row.item));
        popover->setEmail(value(row.person));
        open(popover);
        // The expected list is joined the same way, so both the order and the count of buttons
        // must match.
        EXPECT_EQ(readableButtons(popover->window()), row.buttons.join(QLatin1Char('|')).toStdString());
        popover->window()->close();
        // Each row waits for the close before the next open, so every page is read from a freshly
        // shown window.
        ASSERT_TRUE(closed(popover));
    }

    // The name follows the role the switch shows.
    popover->setDeletable(false);
    popover->setItem(value(doc));
    popover->setEmail(value(omar));
    open(popover);
    // Only the switch's state changes here and no permission is sent; the button's accessible name
    // must follow it from view to edit.
    QuickPopoverSupport::setRoleState(popover->role(), SharingPermissions::Writer);
    EXPECT_EQ(readableButtons(popover->window()), edit.toStdString());
    popover->window()->close();
}

TEST_F(QuickPopoversTest, ARoleChangeSendsTheEntryAndClosesAMomentLater)
{
    TQQuickPermissionController* popover = TQQuickPermissionController::permisssionController();
    popover->setDeletable(true);
    popover->setItem(value(comments));
    popover->setEmail(value(omar));
    open(popover);
    // The recorder is created after open, so only requests made from this point on are counted.
    ActionRequests::Recorder requests;
    popover->role()->setCellState(SharingPermissions::Commenter);
    // The request goes out at once, but the window stays up until the shortened close delay has
    // passed.
    popover->togglePermission(popover->role());
    EXPECT_TRUE(popover->window()->isVisible()) << "not at once";
    ASSERT_EQ(requests.requests.size(), 1);
    const ActionRequests::Request& sent = requests.requests.first();
    EXPECT_EQ(sent.action, DocumentActions::kSetPermissions);
    EXPECT_TRUE(sent.parameters.value(TQdmhSetPermissionsOperation::kModifiedKey).toBool());
    // The status ID must begin with "changeowner_".
    EXPECT_TRUE(sent.parameters.value(TQOperation::kStatusIDKey)
                    .toString()
                    .startsWith(QLatin1String("changeowner_")));
    const TQACLEntry entry =
        sent.parameters.value(TransferKeys::kACLEntries).toList().first().value<TQACLEntry>();
    // After the Commenter choice, the entry is expected to carry role 1 for Omar's address.
    EXPECT_EQ(entry.role(), 1);
    EXPECT_EQ(entry.value(), QStringLiteral("omar@example.com"));
    EXPECT_TRUE(closed(popover));

    // Removing closes at once.
    open(popover);
    // Unlike a role change, removal hides the window synchronously, so the visibility check right
    // after it needs no wait.
    popover->removePermission(nullptr);
    EXPECT_FALSE(popover->window()->isVisible());
    // The count of 2 includes the earlier role change, because the same recorder is still alive.
    ASSERT_EQ(requests.requests.size(), 2);
    EXPECT_EQ(requests.requests.last().action, DocumentActions::kRemovePermission);
    EXPECT_EQ(requests.requests.last().parameters.value(dmhRemovePermissionHandler::kMailAddressKey),
              QStringLiteral("omar@example.com"));
}

TEST_F(QuickPopoversTest, WithoutAPersonTheGeneralPermissionChanges)
{
    TQQuickPermissionController* popover = TQQuickPermissionController::permisssionController();
    popover->setDeletable(false);
    popover->setItem(value(comments));
    popover->setEmail(QVariant());
    open(popover);
    ActionRequests::Recorder requests;
    popover->role()->setCellState(SharingPermissions::Writer);
    // With no person set, toggleACLPermission sends the item's general permission, not an entry
    // for one person.
    popover->toggleACLPermission(popover->role());
    ASSERT_EQ(requests.requests.size(), 1);
    const ActionRequests::Request& sent = requests.requests.first();
    EXPECT_EQ(sent.action, DocumentActions::kSetGeneralACLPermission);
    const auto permission = sent.parameters.value(TransferKeys::kGeneralACLPermission)
                                .value<std::shared_ptr<GeneralACLPermissionAdapter>>();
    ASSERT_TRUE(permission);
    EXPECT_EQ(permission->role(), QStringLiteral("writer"));
    EXPECT_EQ(permission->type(), QStringLiteral("default"));
    // hasLink comes back as a QVariant and is read with toBool.
    EXPECT_TRUE(permission->hasLink().toBool());
    EXPECT_TRUE(closed(popover));
}

TEST_F(QuickPopoversTest, TheLinkPopoverCopiesChangesAndRemovesTheLink)
{
    TQQuickLinkPermissionController* popover = TQQuickLinkPermissionController::linkController();
    EXPECT_EQ(ControlPopovers::linkController(), popover);
    popover->setItem(value(comments));
    // setItem alone fills the link popover's page, heading, field and switch, without showing the
    // window.
    EXPECT_EQ(popover->currentContent()->objectName(), QStringLiteral("commenterView"));
    EXPECT_EQ(popover->heading()->text(), StringTable::text(QStringLiteral("DefaultACLWithLink")));
    EXPECT_EQ(popover->linkField()->text(), comments->alternateLink());
    // The whole link is selected when the item is set.
    EXPECT_EQ(popover->linkField()->selectedText(), comments->alternateLink());
    EXPECT_EQ(popover->role()->state(), -1);

    open(popover);
    // Copying places the link on the clipboard as a single URL and closes the popover.
    popover->copyLink(nullptr);
    EXPECT_EQ(Clipboard::urls(), QList<QUrl>{QUrl(comments->alternateLink())});
    EXPECT_FALSE(popover->window()->isVisible());

    ActionRequests::Recorder requests;
    open(popover);
    popover->role()->setCellState(SharingPermissions::Reader);
    popover->togglePermission(popover->role());
    // The role change closes the popover after the delay, so it is opened again before removal.
    open(popover);
    popover->removePermission(nullptr);
    EXPECT_FALSE(popover->window()->isVisible());
    ASSERT_EQ(requests.requests.size(), 2);
    // The first recorded request is the role change, which carries the "reader" general
    // permission.
    EXPECT_EQ(requests.requests.first()
                  .parameters.value(TransferKeys::kGeneralACLPermission)
                  .value<std::shared_ptr<GeneralACLPermissionAdapter>>()
                  ->role(),
              QStringLiteral("reader"));
    EXPECT_EQ(requests.requests.last().action, DocumentActions::kSetGeneralACLPermission);
    EXPECT_FALSE(requests.requests.last().parameters.contains(TransferKeys::kGeneralACLPermission))
        << "no general permission: private";
}

// A host for a row cell: the mouse where the test says.
class Host : public CellHost
{
public:
    // The null widget and the settable mouse give the cell only the position that the test
    // chooses.
    QWidget* hostWidget() const override { return nullptr; }
    QPointF mousePosition() const override { return mouse; }
    // The mouse starts at (-100, -100), outside any row, until a test moves it.
    QPointF mouse{-100, -100};
};

TEST_F(QuickPopoversTest, PermissionRowsPlaceTheRoleIconLeftOfTheRemoveButton)
{
    TQPermissionTableCell2 cell(QStringLiteral("Ann Lee"));
    auto role = TQHoverdAdaptorButtonCell::permissionCellWithRole(0);
    // With one action cell it has index 0, the index the frame query below uses.
    cell.setActionCells({role});
    const QRectF row(0, 0, 300, 68);
    EXPECT_EQ(cell.frameForActionCellInBounds(row).x(), 258);
    // The 34-point icon sits centred in the 68-point row, because (68 - 34) / 2 = 17. It spans x
    // 216 to 250, which lies left of the frame at 258 from the previous line.
    EXPECT_EQ(cell.frameForActionCellInBounds(row, 0), QRectF(216, 17, 34, 34));
    EXPECT_EQ(TQPermissionTableCell2::actionSubcellStartForBounds(row), 235);
    EXPECT_EQ(cell.frameForPhotoCellInBounds(row), QRectF(12, 8, 52, 52));

    // Details move the title down and the details up by 8 points.
    const QRectF plainTitle = cell.frameForTitleCellInBounds(row, nullptr);
    cell.setDetails(QStringLiteral("ann@example.com"));
    // A plain TQContactTableCell with the same details is the reference that the 8-point shifts
    // are measured against.
    TQContactTableCell base(QStringLiteral("Ann Lee"));
    base.setDetails(QStringLiteral("ann@example.com"));
    EXPECT_EQ(cell.frameForTitleCellInBounds(row, nullptr).y(),
              base.frameForTitleCellInBounds(row, nullptr).y() + 8);
    EXPECT_EQ(cell.frameForDetailsCellInBounds(row).y(), base.frameForDetailsCellInBounds(row).y() - 8);
    // The title gives up the icon's room: 300 - (12 + 52 + 8 + 20 + 28 + 14) - 41.
    qreal reduced = 0;
    // Passing a pointer makes the call report the title width that remains once room is made for
    // the icon.
    cell.frameForTitleCellInBounds(row, &reduced);
    EXPECT_EQ(reduced, 125);
    EXPECT_LE(plainTitle.width(), reduced);

    // The icon is hit before the row, and a press anchors the popover at the icon.
    EXPECT_TRUE(cell.hitTest(QPointF(230, 34), row) & Cell::NoSelect);
    Host host;
    CellMouseEvent press;
    press.position = QPointF(230, 34);
    press.clickCount = 1;
    press.button = Qt::LeftButton;
    // The press stores the icon's frame in lastFrame, which is where the popover is anchored.
    cell.mousePressed(press, row, host);
    EXPECT_EQ(role->lastFrame(), QRectF(216, 17, 34, 34));
    // No release follows the press, so tracking is ended by hand before the host goes away.
    cell.cancelTracking(host);
}

TEST_F(QuickPopoversTest, RemovingIsOfferedOnlyWhileOnline)
{
    TQPermissionTableCell2 cell(QStringLiteral("Ann Lee"));
    cell.setDeletable(true);
    // A deletable cell's action cell carries "1"; a cell that is not deletable carries an invalid
    // QVariant.
    EXPECT_EQ(cell.actionCell().representedObject(), QVariant(QStringLiteral("1")));
    // Going offline leaves the action cell present but disabled.
    cell.setOnline(false);
    EXPECT_FALSE(cell.actionCell().isEnabled());
    cell.setOnline(true);
    EXPECT_TRUE(cell.actionCell().isEnabled());
    cell.setDeletable(false);
    EXPECT_FALSE(cell.actionCell().representedObject().isValid());
}

TEST_F(QuickPopoversTest, LinkRowsHaveNoPhotoAndABlueCentredTitle)
{
    const QRectF row(0, 0, 300, 68);
    TQLinkPermissionTableCell2 detail(QStringLiteral("https://docs.example.com/doc"));
    TQLinkPermissionTableCell list(QStringLiteral("https://docs.example.com/doc"));
    // Both link cell classes run through the same checks via their shared TQContactTableCell base.
    for (TQContactTableCell* cell :
         {static_cast<TQContactTableCell*>(&detail), static_cast<TQContactTableCell*>(&list)}) {
        cell->setPhoto(QPixmap(10, 10));
        // Link cells ignore a set photo, so both the image and its frame stay empty.
        EXPECT_TRUE(cell->photo().isNull());
        EXPECT_TRUE(cell->frameForPhotoCellInBounds(row).size().isEmpty());
        EXPECT_EQ(cell->textCell().textColor(), TQLinkPermissionTableCell::linkColor());
        const QRectF title = cell->frameForTitleCellInBounds(row, nullptr);
        const qreal height = cell->textCell().cellSize(row.size()).height();
        // The title is centred vertically: its y is the floored half of what the row's 68 points
        // leave after the text height.
        EXPECT_EQ(title.y(), std::floor((68 - height) / 2));
    }
}

} // namespace
} // namespace tavrel
