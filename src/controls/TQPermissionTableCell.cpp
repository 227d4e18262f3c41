/*
 * Lays out and keeps up a contact row that carries a permission widget and a leave-sharing action
 * button. The setters store the list's verdicts, and onlineChanged applies them again, so enabling
 * always combines the online state with the stored permission. makeLeaveSharingButton and
 * followOnline are static so any contact row can use them; the row keeps its own follows-online
 * flag, which makeLeaveSharingButton sets by reference. The frame methods put the photo at the
 * left, the action button at the right and the permission widget 8 points left of the button, then
 * narrow the title and details to fit, and paint moves the real widget to its frame.
 */
#include "controls/TQPermissionTableCell.h"

#include "controls/TQHoverdAdaptorButtonCell.h"
#include "controls/TQSwitchButton.h"
#include "platform/ui/Drawing.h"
#include "platform/ui/ImageRegistry.h"

namespace tavrel {

namespace {
// Snaps the vertical centring of the frames below down to whole points.
qreal floorf(qreal value)
{
    return Drawing::floorf(value);
}
} // namespace

TQPermissionTableCell::TQPermissionTableCell(const QString& title) : TQContactTableCell(title) {}

void TQPermissionTableCell::setAuxiliaryView(QWidget* view, bool allowed)
{
    m_auxiliaryView = view;
    m_auxiliaryAllowed = allowed;
    enableAuxiliaryView();
}

void TQPermissionTableCell::enableAuxiliaryView()
{
    // Only a switch is enabled or disabled here; any other widget, such as an owner label, is left
    // alone, and a widget that has been destroyed gives a null pointer and is skipped.
    if (auto* toggle = qobject_cast<TQSwitchButton*>(m_auxiliaryView.data()))
        toggle->setEnabled(isOnline() && m_auxiliaryAllowed);
}

void TQPermissionTableCell::onlineChanged()
{
    enableAuxiliaryView();
    // followOnline does nothing until makeLeaveSharingButton has once been called with YES,
    // because only that sets m_actionFollowsOnline.
    followOnline(*this, m_actionFollowsOnline, m_removeAllowed);
}

void TQPermissionTableCell::setDeletable(bool deletable)
{
    m_deletable = deletable;
    // m_actionFollowsOnline is passed by reference: a YES sets it to true for good, and a NO
    // leaves it as it was.
    makeLeaveSharingButton(*this, deletable, m_actionFollowsOnline, m_removeAllowed);
}

void TQPermissionTableCell::setRemoveAllowed(bool allowed)
{
    m_removeAllowed = allowed;
    // Takes effect at once, but only on a row whose button already follows the online state.
    followOnline(*this, m_actionFollowsOnline, allowed);
}

void TQPermissionTableCell::makeLeaveSharingButton(TQContactTableCell& row, bool deletable,
                                                   bool& followsOnline, bool allowed)
{
    TQHoverdButtonCell& action = row.actionCell();
    if (deletable) {
        if (auto* adaptor = dynamic_cast<TQHoverdAdaptorButtonCell*>(&action))
            adaptor->setHasLink(true);
        action.setHovered(true);
        action.setHoverImage(ImageRegistry::pixmap(QStringLiteral("leave-sharing-hover")));
        action.setRegularImage(ImageRegistry::pixmap(QStringLiteral("leave-sharing-regular")));
        action.setAlternateImage(ImageRegistry::pixmap(QStringLiteral("leave-sharing-active")));
        action.setButtonType(BasicButtonCell::MomentaryChangeButton);
        followsOnline = true;
        action.setEnabled(row.isOnline() && allowed);
    } else {
        // No button at all: a row copied from a removable one must not show its images on hover.
        action.setRegularImage(QPixmap());
        action.setHoverImage(QPixmap());
        action.setAlternateImage(QPixmap());
    }
    // One removal per click: the second click of a double click lands on whatever took the row's
    // place.
    action.setTakesSingleClicksOnly(deletable);
    action.setRepresentedObject(deletable ? QVariant(QStringLiteral("1")) : QVariant());
    row.setHoverActionButtonInFrameOnly(deletable);
}

void TQPermissionTableCell::followOnline(TQContactTableCell& row, bool followsOnline, bool allowed)
{
    if (followsOnline)
        row.actionCell().setEnabled(row.isOnline() && allowed);
}

QRectF TQPermissionTableCell::frameForPhotoCellInBounds(const QRectF& b) const
{
    // Example: bounds at y 0 and 68 high give a 52-point square at y floor(0 + 16 / 2) = 8, 12
    // points in from the left.
    return {b.x() + 12, floorf(b.y() + (b.height() - 52) / 2), 52, 52};
}

QRectF TQPermissionTableCell::frameForActionCellInBounds(const QRectF& b) const
{
    // Example: bounds 400 wide and 68 high give x = 400 - 28 - 14 = 358 and y = floor(42 / 2) =
    // 21.
    return {b.x() + b.width() - 28 - 14, floorf(b.y() + (b.height() - 26) / 2), 28, 26};
}

QRectF TQPermissionTableCell::frameForAuxiliaryViewInBounds(const QRectF& b) const
{
    const QRectF action = frameForActionCellInBounds(b);
    const qreal width = auxiliaryWidth();
    // Example: with the button at x 358, y 21 and a short view of 80, the view sits at x = 358 - 8
    // - 80 = 270 and y = floor(21 + (26 - 28) / 2) = 20.
    return {action.x() - 8 - width, floorf(action.y() + (action.height() - kAuxiliaryHeight) / 2), width,
            kAuxiliaryHeight};
}

QRectF TQPermissionTableCell::frameForTitleCellInBounds(const QRectF& b, qreal* maxWidth) const
{
    qreal available = 0;
    // The base class reports the width the title may use; the auxiliary width and its 8-point gap
    // are taken off that.
    QRectF title = TQContactTableCell::frameForTitleCellInBounds(b, &available);
    available -= auxiliaryWidth() + 8;
    // The width only ever shrinks here; a title narrower than the space keeps its own width.
    if (title.width() > available)
        title.setWidth(available);
    // With details present, the title moves 8 points down and the details frame below moves 8
    // points up.
    if (!details().isEmpty())
        title.moveTop(title.y() + 8);
    if (maxWidth)
        *maxWidth = available;
    return title;
}

QRectF TQPermissionTableCell::frameForDetailsCellInBounds(const QRectF& b) const
{
    const QRectF details = TQContactTableCell::frameForDetailsCellInBounds(b);
    // A null frame means the row shows no details, and it is passed on unchanged.
    if (details.isNull())
        return details;
    qreal available = 0;
    // Called only for the width it reports; the title frame it returns is not used.
    frameForTitleCellInBounds(b, &available);
    return {details.x(), details.y() - 8, available, details.height()};
}

void TQPermissionTableCell::paint(QPainter& painter, const QRectF& frame, CellHost& host)
{
    TQContactTableCell::paint(painter, frame, host);
    if (m_auxiliaryView) {
        const QRect target = frameForAuxiliaryViewInBounds(frame).toRect();
        // Setting the geometry only when it differs keeps the widget from being moved again on
        // every repaint.
        if (m_auxiliaryView->geometry() != target)
            m_auxiliaryView->setGeometry(target);
    }
}

} // namespace tavrel
