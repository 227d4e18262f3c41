/*
 * Document variant of the big contact row: a larger thumbnail moved right to make room for a state
 * button at the top left and a permission pop-up at the bottom left, a share button at the right
 * edge that also anchors the action slots, and the action subcells drawn as a pile of which only
 * the first is painted, over a background chosen by their count. Those three extra subcells are
 * created on demand, take the remembered control view, and are enabled only while online (plus
 * their allowed flags); onlineChanged and the setters keep that up to date. A removed row strikes
 * its title through, drops the link, and stops drawing and accepting presses on everything past
 * the base content.
 */
#include "controls/TQBigDocumentTableCell.h"

#include "controls/DelayedPerform.h"
#include "controls/TQDynamicPhotoSubcell.h"
#include "controls/TQHoverableCell.h"
#include "controls/TQHoverdAdaptorButtonCell.h"
#include "controls/TQHoveredPopUpButtonCell.h"
#include "controls/TQLinkTitleSubcell.h"
#include "controls/TQStateItemCell.h"
#include "platform/ui/CellHost.h"
#include "platform/ui/CurrentEvent.h"
#include "platform/ui/Drawing.h"
#include "platform/ui/ImageRegistry.h"

#include <QAction>
#include <QPainter>

namespace tavrel {

namespace {

qreal floorf(qreal value)
{
    return Drawing::floorf(value);
}

} // namespace

TQBigDocumentTableCell::TQBigDocumentTableCell(const QString& title) : TQBigContactTableCell(title) {}

// Shared pointers are copied, so a copy draws and toggles the same state, permission and share
// subcells as the original.
TQBigDocumentTableCell::TQBigDocumentTableCell(const TQBigDocumentTableCell& other)
    : TQBigContactTableCell(other), m_group(other.m_group), m_stateCell(other.m_stateCell),
      m_stateAllowed(other.m_stateAllowed), m_shareAllowed(other.m_shareAllowed),
      m_permissionCell(other.m_permissionCell), m_staticActionCell(other.m_staticActionCell),
      m_controlView(other.m_controlView), m_removed(other.m_removed), m_titleWasLink(other.m_titleWasLink)
{}

TQBigDocumentTableCell::~TQBigDocumentTableCell() = default;

// --- Subcells ---

int TQBigDocumentTableCell::itemState() const
{
    // Without a state subcell the state reads as StateNone.
    return m_stateCell ? m_stateCell->itemState() : TQStateItemCell::StateNone;
}

void TQBigDocumentTableCell::setItemState(int state)
{
    // First call creates the button with the control view remembered so far; a state value alone
    // never enables it.
    if (!m_stateCell) {
        m_stateCell = std::make_shared<TQStateItemCell>();
        m_stateCell->setTitle(QStringLiteral(""));
        m_stateCell->setButtonType(BasicButtonCell::MomentaryLightButton);
        m_stateCell->setControlView(m_controlView);
        // Enabled only while online and state changes are allowed; setStateAllowed and
        // onlineChanged recompute the same rule.
        m_stateCell->setEnabled(isOnline() && m_stateAllowed);
    }
    m_stateCell->setItemState(state);
}

void TQBigDocumentTableCell::setStateAllowed(bool allowed)
{
    m_stateAllowed = allowed;
    if (m_stateCell)
        m_stateCell->setEnabled(isOnline() && m_stateAllowed);
}

int TQBigDocumentTableCell::itemPermission() const
{
    // -1 means no permission subcell has been made.
    return m_permissionCell ? m_permissionCell->indexOfSelectedItem() : -1;
}

void TQBigDocumentTableCell::setItemPermission(int index)
{
    if (!m_permissionCell) {
        m_permissionCell = std::make_shared<TQHoveredPopUpButtonCell>(QStringLiteral(""), true);
        m_permissionCell->setArrowPosition(BasicPopUpButtonCell::NoArrow);
        m_permissionCell->setUsesItemFromMenu(false);
        // The pop-up's single menu item carries the kPrivateImage icon; the selected index is kept
        // separately via selectItemAtIndex.
        auto item = std::make_shared<QAction>();
        item->setIcon(ImageRegistry::icon(kPrivateImage));
        m_permissionCell->setMenuItem(item);
        m_permissionCell->setControlView(m_controlView);
        m_permissionCell->setEnabled(isOnline());
    }
    m_permissionCell->selectItemAtIndex(index);
}

std::shared_ptr<TQHoverdAdaptorButtonCell> TQBigDocumentTableCell::sharedStaticActionCell() const
{
    // Made on first request, including from const callers; setControlView requests it, so any row
    // given a control view has a share button.
    if (!m_staticActionCell) {
        auto button = std::make_shared<TQHoverdAdaptorButtonCell>(QStringLiteral(""));
        button->setButtonType(BasicButtonCell::SwitchButton);
        button->setBezeled(false);
        button->setBordered(false);
        button->setHovered(false);
        button->setHasLink(true);
        button->setControlView(m_controlView);
        // Regular, hover and active looks of the share button come from three registry images.
        button->setHoverImage(ImageRegistry::pixmap(QStringLiteral("add_share_hover")));
        button->setRegularImage(ImageRegistry::pixmap(QStringLiteral("add_share_regular")));
        button->setAlternateImage(ImageRegistry::pixmap(QStringLiteral("add_share_active")));
        m_staticActionCell = button;
        // Enabled only while online and sharing is allowed, the same rule that setShareAllowed and
        // onlineChanged apply.
        m_staticActionCell->setEnabled(isOnline() && m_shareAllowed);
    }
    return m_staticActionCell;
}

// Re-applies every enabling rule after the online state changes; subcells not yet created pick up
// the rule when made.
void TQBigDocumentTableCell::onlineChanged()
{
    if (m_stateCell)
        m_stateCell->setEnabled(isOnline() && m_stateAllowed);
    if (m_permissionCell)
        m_permissionCell->setEnabled(isOnline());
    if (m_staticActionCell)
        m_staticActionCell->setEnabled(isOnline() && m_shareAllowed);
}

void TQBigDocumentTableCell::setShareAllowed(bool allowed)
{
    m_shareAllowed = allowed;
    if (m_staticActionCell)
        m_staticActionCell->setEnabled(isOnline() && m_shareAllowed);
}

TQHoverdAdaptorButtonCell& TQBigDocumentTableCell::staticActionCell() const
{
    return *sharedStaticActionCell();
}

TQHoverdAdaptorButtonCell& TQBigDocumentTableCell::moreItemsCell() const
{
    TQHoverdAdaptorButtonCell& more = TQBigContactTableCell::moreItemsCell();
    // A null regular image marks the base more-items cell as not yet restyled, so the image-only
    // look is set up once on first use.
    if (more.regularImage().isNull()) {
        more.setImagePosition(BasicButtonCell::ImageOnly);
        more.setRegularBackground(QPixmap());
        more.setHoverBackground(QPixmap());
        more.setShouldDrawBorder(false);
        more.setRegularImage(ImageRegistry::pixmap(QStringLiteral("sharing")));
        more.setAlternateImage(ImageRegistry::pixmap(QStringLiteral("sharing_active")));
        more.setHoverImage(ImageRegistry::pixmap(QStringLiteral("sharing_hover")));
    }
    return more;
}

// Null removes the photo; an existing photo subcell, whichever kind, just takes the new image.
void TQBigDocumentTableCell::setPhoto(const QPixmap& photo)
{
    if (photo.isNull()) {
        setPhotoCell(nullptr);
        return;
    }
    if (const auto existing = photoCell()) {
        existing->setImage(photo);
        return;
    }
    // The first picture creates a dynamic photo subcell that does not highlight when pressed and
    // uses the current control view.
    auto thumbnail = TQDynamicPhotoSubcell::cell();
    thumbnail->setHighlightsBy(BasicButtonCell::NoCellMask);
    thumbnail->setControlView(m_controlView);
    thumbnail->setImage(photo);
    setPhotoCell(thumbnail);
}

void TQBigDocumentTableCell::setControlView(QWidget* view)
{
    TQBigContactTableCell::setControlView(view);
    // Remembered so subcells created later (state, permission, share, photo) get the same view.
    m_controlView = view;
    if (m_stateCell)
        m_stateCell->setControlView(view);
    if (m_permissionCell)
        m_permissionCell->setControlView(view);
    // Creates the share button if needed, so it exists from here on and is drawn and hit-tested.
    staticActionCell().setControlView(view);
    if (auto* photo = dynamic_cast<BasicButtonCell*>(photoCell().get()))
        photo->setControlView(view);
}

// --- Layout ---

QRectF TQBigDocumentTableCell::frameForStateCellInBounds(const QRectF& b) const
{
    // Fixed 23 × 26 box 4 points in and 18 points down from the top-left corner.
    return {b.x() + 4, floorf(b.y() + 18), 23, 26};
}

QRectF TQBigDocumentTableCell::frameForPermissionCellInBounds(const QRectF& b) const
{
    // Sits 22 points above the bottom edge: in an 87-point row at y = 0, floor(87 − 38) = 49,
    // giving (8, 49, 23, 16).
    return {b.x() + 8, floorf(b.y() + b.height() - 16 - 22), 23, 16};
}

QRectF TQBigDocumentTableCell::frameForPhotoCellInBounds(const QRectF& b) const
{
    // 72-point thumbnail 33 points in, right of the state and permission column; in an 87-point
    // row, y = floor(15 / 2) = 7.
    return {b.x() + 33, floorf(b.y() + (b.height() - 72) / 2), 72, 72};
}

QRectF TQBigDocumentTableCell::frameForStaticActionCellInBounds(const QRectF& b) const
{
    // A 20 × 18 button 10 points from the right edge, grown one point each side: at width 400 and
    // y = 0 it is (369, 33, 22, 20). Action slots are counted leftwards from its x.
    const QRectF button(b.x() + b.width() - 20 - 10, floorf(b.y() + (b.height() - 18) / 2), 20, 18);
    return button.adjusted(-1, -1, 1, 1);
}

QString TQBigDocumentTableCell::pileBackgroundName() const
{
    // One background per pile size; no subcells gives an empty name, which drawActionControls
    // skips because its natural size is empty.
    switch (actionCells().size()) {
    case 0:
        return {};
    case 1:
        return QStringLiteral("one_background");
    case 2:
        return QStringLiteral("two_background");
    default:
        return QStringLiteral("more_background");
    }
}

void TQBigDocumentTableCell::setRemoved(bool removed)
{
    const std::shared_ptr<TQLinkTitleSubcell> title = titleCell();
    if (title) {
        // The strike-out follows the flag on every call, even when it has not changed.
        QFont font = title->font();
        font.setStrikeOut(removed);
        title->setFont(font);
        // The link is saved only on entering the removed state and restored only on leaving it, so
        // repeated calls with the same value keep the saved link.
        if (removed != m_removed) {
            if (removed)
                m_titleWasLink = title->hasLink();
            title->setHasLink(removed ? false : m_titleWasLink);
        }
    }
    // Kept even when there is no title subcell, so drawing and the mouse still treat the row as
    // removed.
    m_removed = removed;
}

// --- Drawing ---

void TQBigDocumentTableCell::paint(QPainter& painter, const QRectF& frame, CellHost& host)
{
    auto* thumbnail = dynamic_cast<TQDynamicPhotoSubcell*>(photoCell().get());
    // A selected row draws its thumbnail pressed in, for the base paint only; the flag is reset
    // right after so the shared subcell does not keep it.
    const bool pressed = isSelected() && thumbnail;
    if (pressed)
        thumbnail->setPressInShadow(true);
    TQBigContactTableCell::paint(painter, frame, host);
    if (pressed)
        thumbnail->setPressInShadow(false);
    // Removed rows draw only the base content; the base paint also reaches drawActionControls,
    // which returns early for them.
    if (m_removed)
        return;

    const QPointF mouse = host.mousePosition();
    // Draws an existing subcell after updating its hover from the mouse; absent subcells are
    // skipped.
    const auto drawSubcell = [&](Cell* cell, const QRectF& cellFrame) {
        if (!cell)
            return;
        if (TQHoverableCell* hoverable = TQHoverableCell::from(cell))
            hoverable->setHovered(frameContains(cellFrame, mouse));
        cell->paint(painter, cellFrame, host);
    };
    drawSubcell(m_stateCell.get(), frameForStateCellInBounds(frame));
    drawSubcell(m_permissionCell.get(), frameForPermissionCellInBounds(frame));
    // Drawn only if created, which setControlView or staticActionCell does.
    drawSubcell(m_staticActionCell.get(), frameForStaticActionCellInBounds(frame));
}

void TQBigDocumentTableCell::drawActionControls(QPainter& painter, const QRectF& frame, CellHost& host)
{
    const QList<std::shared_ptr<Cell>> pile = actionCells();
    if (pile.isEmpty() || m_removed)
        return;
    // Only the first subcell of the pile is drawn, in slot 0, over the background centred on that
    // slot.
    const QRectF first = frameForActionCellInBounds(frame, 0);
    const QString background = pileBackgroundName();
    const QSizeF size = ImageRegistry::naturalSize(background);
    if (!size.isEmpty()) {
        const QPointF origin(floorf(first.center().x() - size.width() / 2),
                             floorf(first.center().y() - size.height() / 2));
        ImageRegistry::draw(painter, background, QRectF(origin, size));
    }
    const std::shared_ptr<Cell>& cell = pile.first();
    // During a left-button press or release the hover state is left as it is instead of being
    // recomputed from the mouse.
    const bool clicking = (CurrentEvent::type() == QEvent::MouseButtonPress ||
                           CurrentEvent::type() == QEvent::MouseButtonRelease) &&
                          CurrentEvent::button() == Qt::LeftButton;
    if (!clicking)
        if (TQHoverableCell* hoverable = TQHoverableCell::from(cell.get()))
            hoverable->setHovered(frameContains(first, host.mousePosition()));
    cell->setLastFrame(first);
    cell->paint(painter, first, host);
}

// --- The mouse ---

Cell::HitResults TQBigDocumentTableCell::hitTest(const QPointF& point, const QRectF& frame) const
{
    // A removed row reports only content, so none of its subcells can be hit.
    if (m_removed)
        return ContentArea;
    // State, permission and share come first because they take precedence over the photo, title
    // and pile areas.
    const QRectF state = frameForStateCellInBounds(frame);
    if (m_stateCell && frameContains(state, point))
        return m_stateCell->hitTest(point, state);
    const QRectF permission = frameForPermissionCellInBounds(frame);
    if (m_permissionCell && frameContains(permission, point))
        return m_permissionCell->hitTest(point, permission);
    const QRectF share = frameForStaticActionCellInBounds(frame);
    if (m_staticActionCell && frameContains(share, point))
        return m_staticActionCell->hitTest(point, share);
    if (frameContains(frameForPhotoCellInBounds(frame), point))
        return ContentArea;
    const QRectF title = titleRectForBounds(frame);
    if (frameContains(title, point))
        return titleCell() ? titleCell()->hitTest(point, title) : ContentArea;
    const QList<std::shared_ptr<Cell>> pile = actionCells();
    if (!pile.isEmpty()) {
        // Only the first subcell of the pile can be hit, matching what is drawn.
        const QRectF first = frameForActionCellInBounds(frame, 0);
        if (frameContains(first, point))
            return pile.first()->hitTest(point, first);
    }
    return ContentArea;
}

bool TQBigDocumentTableCell::mousePressed(const CellMouseEvent& event, const QRectF& frame, CellHost& host)
{
    // A removed row has nothing to press.
    if (m_removed)
        return false;
    const QPointF p = event.position;
    const QRectF state = frameForStateCellInBounds(frame);
    if (m_stateCell && frameContains(state, p)) {
        m_stateCell->setLastFrame(state);
        // Part identifiers tell the tracker which subcell owns the press; the state button is
        // tracked against the whole row frame.
        return m_tracker.press(m_stateCell, StatePart, event, frame, host);
    }
    const QRectF permission = frameForPermissionCellInBounds(frame);
    if (m_permissionCell && frameContains(permission, p))
        return m_tracker.press(m_permissionCell, PermissionPart, event, permission, host);
    const QRectF share = frameForStaticActionCellInBounds(frame);
    if (m_staticActionCell && frameContains(share, p)) {
        m_staticActionCell->setLastFrame(share);
        return m_tracker.press(m_staticActionCell, ShareButtonPart, event, share, host);
    }
    if (frameContains(frameForPhotoCellInBounds(frame), p))
        return photoCell() && m_tracker.press(photoCell(), PhotoPart, event, frame, host);
    if (frameContains(titleRectForBounds(frame), p))
        return titleCell() && m_tracker.press(titleCell(), TitlePart, event, frame, host);
    const QList<std::shared_ptr<Cell>> pile = actionCells();
    if (!pile.isEmpty()) {
        const QRectF first = frameForActionCellInBounds(frame, 0);
        if (frameContains(first, p)) {
            const std::shared_ptr<Cell>& cell = pile.first();
            cell->setLastFrame(first);
            // A label or profile request pending for it would come after the click.
            DelayedPerform::cancelPreviousPerformRequests(dynamic_cast<const void*>(cell.get()));
            return m_tracker.press(cell, PilePart, event, frame, host);
        }
    }
    // A press outside every subcell is not taken.
    return false;
}

void TQBigDocumentTableCell::mouseDragged(const CellMouseEvent& event, CellHost& host)
{
    // Drags, releases and cancels go to the subcell the tracker took at the press.
    m_tracker.drag(event, host);
}

bool TQBigDocumentTableCell::mouseReleased(const CellMouseEvent& event, CellHost& host)
{
    return m_tracker.release(event, host);
}

void TQBigDocumentTableCell::cancelTracking(CellHost& host)
{
    m_tracker.cancel(host);
}

QList<Cell*> TQBigDocumentTableCell::subcells() const
{
    // Adds the state, permission and share subcells, each only once it exists, to the base list.
    QList<Cell*> cells = TQBigContactTableCell::subcells();
    for (Cell* cell : {static_cast<Cell*>(m_stateCell.get()), static_cast<Cell*>(m_permissionCell.get()),
                       static_cast<Cell*>(m_staticActionCell.get())})
        if (cell)
            cells.append(cell);
    return cells;
}

} // namespace tavrel
