/*
 * A borderless, image-only button cell that shows a picture derived from its represented object
 * and adds a hover label, a permission popover, document opening and an email profile request.
 * setObject stores the object and reloads the image through the transformer. Hovering sets the
 * hand cursor and schedules showLabelAt after kLabelDelay through DelayedPerform; every hover
 * change and the destructor cancel pending calls. The static action factories wrap member
 * functions into Cell::Action closures that act only when the sender is this class.
 */
#include "controls/TQDynamicPhotoSubcell.h"

#include "controls/ControlPopovers.h"
#include "controls/ControlServices.h"
#include "controls/DelayedPerform.h"
#include "controls/TQFileItemToImageTransformer.h"
#include "controls/TQUISettings.h"
#include "controls/ValueTransformer.h"
#include "model/FileEntryAbstract.h"
#include "model/Mail.h"
#include "platform/runtime/Invocation.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/CurrentEvent.h"
#include "platform/ui/Drawing.h"
#include "platform/ui/OpeningAnimation.h"
#include "platform/ui/StringTable.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

namespace tavrel {

TQDynamicPhotoSubcell::TQDynamicPhotoSubcell() : TQButtonCell(QStringLiteral(""))
{
    setButtonType(MomentaryChangeButton);
    setBezeled(false);
    setBordered(false);
    setImagePosition(ImageOnly);
}

TQDynamicPhotoSubcell::TQDynamicPhotoSubcell(const TQDynamicPhotoSubcell& other)
    : TQButtonCell(other), TQHoverableCell(other), m_transformer(other.m_transformer),
      m_hasLink(other.m_hasLink), m_labelKeyPath(other.m_labelKeyPath),
      m_accompanyObject(other.m_accompanyObject), m_pressInShadow(other.m_pressInShadow),
      m_hasRoundCorners(other.m_hasRoundCorners)
{}

TQDynamicPhotoSubcell::~TQDynamicPhotoSubcell()
{
    // Pending delayed calls capture this, so they are cancelled before the cell goes away.
    DelayedPerform::cancelPreviousPerformRequests(this);
}

void TQDynamicPhotoSubcell::setObject(const QVariant& object)
{
    setRepresentedObject(object);
    reloadImage();
}

void TQDynamicPhotoSubcell::reloadImage()
{
    // Without a transformer, or when the transformed value does not convert to a QPixmap, the
    // image becomes an empty pixmap.
    setImage(m_transformer ? m_transformer->transformedValue(representedObject()).value<QPixmap>()
                           : QPixmap());
}

QPointF TQDynamicPhotoSubcell::labelAnchor() const
{
    const QRectF frame = lastFrame();
    // The anchor is the top centre of the last drawn frame, e.g. frame (10, 20, 32, 32) gives (26,
    // 20).
    return {frame.x() + frame.width() / 2, frame.y()};
}

void TQDynamicPhotoSubcell::setHovered(bool hovered)
{
    // Setting the same state again does nothing, so the label delay is not restarted.
    if (hovered == isHovered())
        return;
    DelayedPerform::cancelPreviousPerformRequests(this);
    QWidget* view = controlView();
    // The cursor shape is read before the change: the hand is set only if it is not already
    // showing, and removed only if it was showing.
    const bool hand = view && view->cursor().shape() == Qt::PointingHandCursor;
    TQButtonCell::setHovered(hovered);
    if (hovered) {
        if (m_hasLink && view && !hand)
            view->setCursor(Qt::PointingHandCursor);
        QuickPermissionPort* permission = ControlPopovers::permissionController();
        // No label is scheduled while the permission popover is visible; the anchor is captured
        // now from the last frame.
        if (!permission || !permission->isWindowVisible()) {
            const QPointF anchor = labelAnchor();
            DelayedPerform::perform(this, kLabelDelay.milliseconds(),
                                    [this, anchor] { showLabelAt(anchor); });
        }
    } else {
        // hand implies a non-null view, so view is valid here.
        if (m_hasLink && hand)
            view->unsetCursor();
        // The label closes on leave whether or not the subcell has a link.
        if (FloatingLabelPort* label = ControlPopovers::labelController())
            label->closeWindow();
    }
}

QString TQDynamicPhotoSubcell::labelText() const
{
    // The current user's own mail shows the "OnlyME" text; any other record shows the value at
    // m_labelKeyPath, and no record gives an empty string.
    const auto mail = std::dynamic_pointer_cast<Mail>(representedObject().value<ManagedObjectPtr>());
    if (mail && mail->address() == ControlServices::currentUserAddress())
        return StringTable::text(QStringLiteral("OnlyME"));
    const ManagedObjectPtr record = representedObject().value<ManagedObjectPtr>();
    return record ? record->valueForKeyPath(m_labelKeyPath).toString() : QString();
}

void TQDynamicPhotoSubcell::showLabelAt(const QPointF& point)
{
    QuickPermissionPort* permission = ControlPopovers::permissionController();
    // Checked again when the delay fires, because the popover may have opened meanwhile; an anchor
    // at exactly (0, 0) counts as null and is skipped.
    if ((permission && permission->isWindowVisible()) || point.isNull())
        return;
    QWidget* view = controlView();
    // The anchor must lie inside the view's visible rectangle, so a subcell that has been scrolled
    // out shows no label.
    if (!view || !visibleRect(view).contains(point))
        return;
    FloatingLabelPort* label = ControlPopovers::labelController();
    if (!label)
        return;
    // Any label already showing is closed before the new text is set.
    label->closeWindow();
    const QString text = labelText();
    QWidget* window = view->window();
    if (!window || !window->isVisible()) {
        ControlServices::log(QStringLiteral("E: Wrong location condition for label"));
        return;
    }
    label->setLabel(text);
    // The anchor is mapped from view to window coordinates for the attachment.
    label->attachToWindow(window, view->mapTo(window, point));
}

Cell::HitResults TQDynamicPhotoSubcell::hitTest(const QPointF& point, const QRectF& frame) const
{
    // Points outside the frame give None.
    if (!frameContains(frame, point))
        return None;
    const bool hasAction = bool(action()) || !command().isEmpty();
    // With an action or command set, a multi-click runs the double action on the subcell and
    // returns None, so nothing is tracked.
    if (hasAction && CurrentEvent::clickCount() > 1) {
        // The double action goes to the subcell itself (a person's page), not to a list.
        if (const Action doubled = doubleAction())
            doubled(const_cast<TQDynamicPhotoSubcell&>(*this));
        return None;
    }
    // Otherwise the base results gain TrackableArea and NoSelect, so a click on the photo does not
    // select the row.
    return TQButtonCell::hitTest(point, frame) | TrackableArea | NoSelect;
}

void TQDynamicPhotoSubcell::drawInterior(QPainter& painter, const QRectF& frame, CellHost&)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The pressed shadow fills and outlines a rounded rectangle grown 2 points on every side.
    if (m_pressInShadow) {
        const QRectF grown = frame.adjusted(-2, -2, 2, 2);
        QPainterPath rim;
        rim.addRoundedRect(grown, 3, 3);
        painter.setClipPath(rim);
        painter.fillRect(grown, TQUISettings::selectedGridBackgroundColor());
        painter.setPen(QPen(TQUISettings::selectedIconBorderColor(), 1));
        painter.drawPath(rim);
    }
    if (m_hasRoundCorners) {
        QPainterPath corners;
        corners.addRoundedRect(frame, 3, 3);
        // With the shadow, the corner clip is intersected with the rim clip so both apply; without
        // it, the clip is replaced.
        painter.setClipPath(corners, m_pressInShadow ? Qt::IntersectClip : Qt::ReplaceClip);
    }
    // The frame is recorded at draw time; the label anchor, popovers and opening animation use it
    // later.
    setLastFrame(frame);
    const QPixmap picture = image();
    if (!picture.isNull()) {
        QSizeF size = picture.deviceIndependentSize();
        // The picture is scaled to fit while keeping its aspect ratio, then centred, e.g. 64 by 32
        // in a 32 by 32 frame becomes 32 by 16.
        size.scale(frame.size(), Qt::KeepAspectRatio);
        Drawing::drawPixmap(painter, Drawing::centered(size, frame), picture);
    }
    painter.restore();
}

void TQDynamicPhotoSubcell::executeFile()
{
    const auto document =
        std::dynamic_pointer_cast<FileEntryAbstract>(representedObject().value<ManagedObjectPtr>());
    // Only file entries are opened; any other object is ignored.
    if (!document)
        return;
    ControlServices::log(QStringLiteral("Opening Document: ") + document->title());
    // The animation starts from the drawn image and last frame before the document is opened.
    OpeningAnimation::sharedInstance()->openFileFromFrame(QString(), image(), lastFrame(), controlView());
    ControlServices::openDocument(representedObject());
}

void TQDynamicPhotoSubcell::showQuickDialog()
{
    QuickPermissionPort* permission = ControlPopovers::permissionController();
    if (!permission)
        return;
    permission->setDeletable(true);
    const PopoverOwner me{controlView(), lastFrame()};
    // A second request from the same view and frame clears the owner and returns without attaching
    // the popover again.
    if (permission->owner() == me) {
        permission->setOwner({});
        return;
    }
    // The item and email are set before the owner, and the link popover's owner is cleared so only
    // one popover is owned.
    permission->setItem(m_accompanyObject);
    permission->setEmail(representedObject());
    permission->setOwner(me);
    if (QuickLinkPort* link = ControlPopovers::linkController())
        link->setOwner({});
    QWidget* view = controlView();
    if (!view)
        return;
    QWidget* window = view->window();
    const QRectF frame = lastFrame();
    permission->attachToWindow(window, view->mapTo(window, labelAnchor()));
    // A click on this very subcell that closes the popover finds it still the owner, and so does
    // not open it again; any other close forgets the owner.
    const QPointer<QWidget> guardedView = view;
    permission->observeWindowWillClose([permission, guardedView, frame] {
        const bool clickOnOwner = CurrentEvent::type() == QEvent::MouseButtonPress &&
                                  CurrentEvent::button() == Qt::LeftButton && guardedView &&
                                  Cell::frameContains(frame, CurrentEvent::mousePosition(guardedView));
        if (!clickOnOwner)
            permission->setOwner({});
    });
}

void TQDynamicPhotoSubcell::showEmailProfile()
{
    // Each call restarts the delay, so repeated calls within kProfileDelay post only once.
    DelayedPerform::cancelPreviousPerformRequests(this);
    DelayedPerform::perform(this, kProfileDelay.milliseconds(), [this] { performShowEmailProfile(); });
}

void TQDynamicPhotoSubcell::performShowEmailProfile()
{
    // The notification always carries the represented object; tracking happens only for the
    // current user's own address.
    NotificationCenter::defaultCenter().post(kTQShowEmailProfileNotification, representedObject());
    const auto mail = std::dynamic_pointer_cast<Mail>(representedObject().value<ManagedObjectPtr>());
    if (mail && mail->address() == ControlServices::currentUserAddress())
        ControlServices::track(QStringLiteral("Navigation"), QStringLiteral("PersonalProfile"),
                               QStringLiteral("Sharing"));
}

namespace {
// Turns a member function into a Cell::Action; a sender of any other type is ignored.
template <void (TQDynamicPhotoSubcell::*method)()> Cell::Action subcellAction()
{
    return [](Cell& sender) {
        if (auto* cell = dynamic_cast<TQDynamicPhotoSubcell*>(&sender))
            (cell->*method)();
    };
}
} // namespace

Cell::Action TQDynamicPhotoSubcell::executeFileAction()
{
    return subcellAction<&TQDynamicPhotoSubcell::executeFile>();
}

Cell::Action TQDynamicPhotoSubcell::showQuickDialogAction()
{
    return subcellAction<&TQDynamicPhotoSubcell::showQuickDialog>();
}

Cell::Action TQDynamicPhotoSubcell::showEmailProfileAction()
{
    return subcellAction<&TQDynamicPhotoSubcell::showEmailProfile>();
}

} // namespace tavrel
