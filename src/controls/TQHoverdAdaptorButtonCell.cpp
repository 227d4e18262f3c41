/*
 * Gives a hovered button cell link behaviour for sharing controls. Factory functions build
 * image-only cells whose icons and tooltip follow a permission role or link setting. Hovering a
 * link cell sets a pointing-hand cursor and, after kLabelDelay, shows a floating label. The two
 * actions open the quick permission or link popover above the cell. A popover's owner is
 * ownerIdentity(), the control view plus the frame drawInterior recorded last, so copies of a cell
 * drawn in one place count as one owner. The show methods use that owner to toggle the popover,
 * and attachPopover's close handler decides whether the owner survives the close.
 */
#include "controls/TQHoverdAdaptorButtonCell.h"

#include "controls/ControlServices.h"
#include "controls/DelayedPerform.h"
#include "controls/SystemColors.h"
#include "controls/TQUISettings.h"
#include "model/IGeneralACLPermission.h"
#include "platform/ui/CurrentEvent.h"
#include "platform/ui/Drawing.h"
#include "platform/ui/ImageRegistry.h"
#include "platform/ui/StringTable.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

namespace tavrel {

TQHoverdAdaptorButtonCell::TQHoverdAdaptorButtonCell(const QString& title)
{
    // The title goes through setTitle so it becomes an attributed, centred title.
    setTitle(title);
}

// A copy holds the same values, but no pending request of the original.
TQHoverdAdaptorButtonCell::TQHoverdAdaptorButtonCell(const TQHoverdAdaptorButtonCell& other) = default;

TQHoverdAdaptorButtonCell::~TQHoverdAdaptorButtonCell()
{
    // The label request setHovered queues captures this cell, so requests registered under it are
    // cancelled here.
    DelayedPerform::cancelPreviousPerformRequests(this);
}

std::shared_ptr<TQHoverdAdaptorButtonCell> TQHoverdAdaptorButtonCell::linkStyleCell(const QString& regular,
                                                                                    const QString& active,
                                                                                    const QString& tooltip)
{
    // An empty title, as the cell shows only its image.
    auto cell = std::make_shared<TQHoverdAdaptorButtonCell>(QStringLiteral(""));
    cell->setButtonType(MomentaryChangeButton);
    cell->setBezeled(false);
    cell->setBordered(false);
    cell->setImagePosition(ImageOnly);
    // An empty regular name leaves the cell without images, as permissionCellWithRole's default
    // case does.
    if (!regular.isEmpty())
        cell->setImages(regular, active);
    cell->setTooltip(tooltip);
    // hasLink enables the cursor change and the delayed tooltip label in setHovered.
    cell->setHasLink(true);
    return cell;
}

std::shared_ptr<TQHoverdAdaptorButtonCell> TQHoverdAdaptorButtonCell::permissionCellWithRole(int role)
{
    switch (role) {
    case -1:
        return linkStyleCell(QStringLiteral("icon-comment-regular"), QStringLiteral("icon-comment-active"),
                             StringTable::text(QStringLiteral("CanComment")));
    case 0:
        return linkStyleCell(QStringLiteral("icon-edit-regular"), QStringLiteral("icon-edit-active"),
                             StringTable::text(QStringLiteral("CanEdit")));
    case 1:
        return linkStyleCell(QStringLiteral("icon-viewer-regular"), QStringLiteral("icon-viewer-active"),
                             StringTable::text(QStringLiteral("CanView")));
    case 2:
        return linkStyleCell(QStringLiteral("icon-owner-regular"), QStringLiteral("icon-owner-active"),
                             StringTable::text(QStringLiteral("SortOwner")));
    // Role 4 reuses the viewer icons of role 1 with its own tooltip.
    case 4:
        return linkStyleCell(QStringLiteral("icon-viewer-regular"), QStringLiteral("icon-viewer-active"),
                             StringTable::text(QStringLiteral("OtherAccess")));
    default:
        // Role 3 and any unlisted role get a cell with no images and no tooltip, so hovering it
        // shows no label.
        return linkStyleCell(QString(), QString(), QString());
    }
}

std::shared_ptr<TQHoverdAdaptorButtonCell>
TQHoverdAdaptorButtonCell::linkCellWithPermission(const IGeneralACLPermission& permission)
{
    // Two flags choose among four icon sets: "default" with a link, "default" alone, a link alone,
    // or neither.
    const bool anyone = permission.type() == QStringLiteral("default");
    const bool withLink = permission.hasLink().toBool();
    if (anyone && withLink)
        return linkStyleCell(QStringLiteral("icon_link_regular"), QStringLiteral("icon_link_active"),
                             StringTable::text(QStringLiteral("AnyoneWithLink")));
    if (anyone)
        return linkStyleCell(QStringLiteral("icon_public_regular"), QStringLiteral("icon_public_active"),
                             StringTable::text(QStringLiteral("PublicOnWeb")));
    if (withLink)
        return linkStyleCell(QStringLiteral("icon_domain_link_regular"),
                             QStringLiteral("icon_domain_link_active"),
                             StringTable::text(QStringLiteral("DomainWithLink")));
    return linkStyleCell(QStringLiteral("icon_domain_regular"), QStringLiteral("icon_domain_active"),
                         StringTable::text(QStringLiteral("AnyoneOnDomain")));
}

Cell::Action TQHoverdAdaptorButtonCell::showQuickDialogAction()
{
    // The sender is resolved when the action runs and no cell is captured, so the action works for
    // copies and ignores cells of other types.
    return [](Cell& sender) {
        if (auto* cell = dynamic_cast<TQHoverdAdaptorButtonCell*>(&sender))
            cell->showQuickDialog();
    };
}

Cell::Action TQHoverdAdaptorButtonCell::showLinkDialogAction()
{
    return [](Cell& sender) {
        if (auto* cell = dynamic_cast<TQHoverdAdaptorButtonCell*>(&sender))
            cell->showLinkDialog();
    };
}

void TQHoverdAdaptorButtonCell::setImages(const QString& regular, const QString& active)
{
    // The hover image is the regular one, so only the active image differs.
    const QPixmap image = ImageRegistry::pixmap(regular);
    setRegularImage(image);
    setHoverImage(image);
    setAlternateImage(ImageRegistry::pixmap(active));
}

void TQHoverdAdaptorButtonCell::setTitle(const QString& title)
{
    AttributedText text;
    text.text = title.isNull() ? QStringLiteral("") : title;
    // The font at this moment; drawInterior refreshes it on each draw.
    text.font = font();
    text.color = TQUISettings::stateOnButtonTitleTextColor();
    text.alignment = Qt::AlignHCenter;
    setAttributedTitle(text);
}

QRectF TQHoverdAdaptorButtonCell::titleRectForBounds(const QRectF& bounds) const
{
    return bounds.translated(0, -1);
}

void TQHoverdAdaptorButtonCell::setHovered(bool hovered)
{
    // A disabled cell ignores hovering entirely; the base class is not told either.
    if (!isEnabled())
        return;
    // isHovered() still holds the old state here, as the base class is updated only at the end.
    if (hovered != isHovered() && m_hasLink) {
        if (QWidget* view = controlView()) {
            if (hovered && view->cursor().shape() != Qt::PointingHandCursor)
                view->setCursor(Qt::PointingHandCursor);
            else if (!hovered && view->cursor().shape() == Qt::PointingHandCursor)
                view->unsetCursor();
        }
        if (!m_tooltip.isEmpty()) {
            if (hovered) {
                QuickPermissionPort* permission = ControlPopovers::permissionController();
                // No label appears while the permission popover is showing.
                if (!permission || !permission->isWindowVisible()) {
                    // Top middle of the frame drawn last, in the control view's coordinates.
                    const QPointF point(lastFrame().center().x(), lastFrame().top());
                    DelayedPerform::perform(this, kLabelDelay.milliseconds(),
                                            [this, point] { showLabelAt(point); });
                }
            } else {
                // Leaving cancels a label still waiting and closes one already shown.
                DelayedPerform::cancelPreviousPerformRequests(this);
                if (FloatingLabelPort* label = ControlPopovers::labelController())
                    label->closeWindow();
            }
        }
    }
    if (m_autoBorderOnHover)
        m_shouldDrawBorder = hovered;
    TQHoverdButtonCell::setHovered(hovered);
}

void TQHoverdAdaptorButtonCell::showLabelAt(const QPointF& point)
{
    // A null point, (0, 0), is also treated as having no place.
    if (ControlPopovers::presentModalContentController() || point.isNull())
        return;
    QWidget* view = controlView();
    // The point must still be in the view's visible part, since the view may have scrolled during
    // the delay.
    if (!view || !visibleRect(view).contains(point))
        return;
    FloatingLabelPort* label = ControlPopovers::labelController();
    if (!label)
        return;
    // Any label already shown is closed before it is reattached.
    label->closeWindow();
    QWidget* window = view->window();
    if (!window || !window->isVisible()) {
        ControlServices::log(QStringLiteral("E: Wrong location condition for label"));
        return;
    }
    label->setLabel(m_tooltip);
    label->attachToWindow(window, view->mapTo(window, point));
}

PopoverOwner TQHoverdAdaptorButtonCell::ownerIdentity() const
{
    // Identity by view and frame rather than by cell object, so a copy drawn in the same spot is
    // the same owner.
    return {controlView(), lastFrame()};
}

void TQHoverdAdaptorButtonCell::showQuickDialog()
{
    QuickPermissionPort* permission = ControlPopovers::permissionController();
    if (!permission)
        return;
    permission->setDeletable(false);
    const PopoverOwner me = ownerIdentity();
    // A second click on the same cell only clears the owner, so the popover stays closed.
    if (permission->owner() == me) {
        // A second click closes it (the popover closed on the way here) and leaves it closed.
        permission->setOwner({});
        return;
    }
    // The quick dialog takes the accompanying object as its item and the represented object as its
    // email; the link dialog takes the represented object as its item.
    permission->setItem(m_accompanyObject);
    permission->setEmail(representedObject());
    permission->setOwner(me);
    // The other popover's owner is cleared, so only one of the two keeps an owner.
    if (QuickLinkPort* link = ControlPopovers::linkController())
        link->setOwner({});
    attachPopover(*permission);
}

void TQHoverdAdaptorButtonCell::showLinkDialog()
{
    QuickLinkPort* link = ControlPopovers::linkController();
    if (!link)
        return;
    const PopoverOwner me = ownerIdentity();
    if (link->owner() == me) {
        link->setOwner({});
        return;
    }
    link->setItem(representedObject());
    link->setOwner(me);
    if (QuickPermissionPort* permission = ControlPopovers::permissionController())
        permission->setOwner({});
    attachPopover(*link);
}

void TQHoverdAdaptorButtonCell::attachPopover(FloatingControllerPort& popover)
{
    QWidget* view = controlView();
    if (!view)
        return;
    QWidget* window = view->window();
    const QRectF frame = lastFrame();
    // Attached at the top middle of the recorded frame, mapped into the window's coordinates.
    popover.attachToWindow(window, view->mapTo(window, QPointF(frame.center().x(), frame.top())));
    // When it closes: a click on this very button is on its way to the action, which will only clear
    // the owner; any other close forgets the owner now. The cell may be a copy gone by then, so the
    // handler holds what it needs.
    FloatingControllerPort* observed = &popover;
    const QPointer<QWidget> guardedView = view;
    // When the view is already gone the close never counts as a click on the owner, so the owner
    // is cleared.
    popover.observeWindowWillClose([observed, guardedView, frame] {
        const bool clickOnOwner = CurrentEvent::type() == QEvent::MouseButtonPress &&
                                  CurrentEvent::button() == Qt::LeftButton && guardedView &&
                                  Cell::frameContains(frame, CurrentEvent::mousePosition(guardedView));
        if (!clickOnOwner)
            observed->setOwner({});
    });
}

void TQHoverdAdaptorButtonCell::drawInterior(QPainter& painter, const QRectF& frame, CellHost& host)
{
    // A rounded rectangle with radius 4, inset 1 point, used for both the background fill and the
    // border.
    const QRectF inset = frame.adjusted(1, 1, -1, -1);
    QPainterPath outline;
    outline.addRoundedRect(inset, 4, 4);
    painter.save();
    if (m_shouldDrawBorder)
        fillPathWithImage(painter, outline, isHighlighted() ? m_hoverBackground : m_regularBackground, inset);
    // The frame recorded here is what setHovered, showLabelAt and attachPopover place things by.
    setLastFrame(frame);
    // While not hovered, an auto-bordered cell draws only its image at half opacity; the base
    // drawing and any title are skipped.
    if (m_autoBorderOnHover && !isHovered()) {
        drawImage(painter, image(), imageRectForBounds(frame), 0.5);
    } else {
        // Only title-only cells are recoloured; image cells keep their titles as set.
        if (image().isNull() && !title().isEmpty()) {
            AttributedText text = attributedTitle();
            text.font = font();
            // Dark enough to read on the rows (a count of shared items is one), darker under the mouse.
            text.color = Drawing::grey(isHovered() ? 0.25 : 0.4);
            setAttributedTitle(text);
            // The alternate title gets a fixed colour, separate from the grey of the regular
            // title.
            text.color = QColor::fromRgbF(0.28515625f, 0.56640625f, 0.8046875f);
            setAttributedAlternateTitle(text);
        }
        TQHoverdButtonCell::drawInterior(painter, frame, host);
    }
    // The border is stroked after the content so it lies on top.
    if (m_shouldDrawBorder)
        strokeInside(painter, inset, 4, SystemColors::controlShadowColor());
    painter.restore();
}

} // namespace tavrel
