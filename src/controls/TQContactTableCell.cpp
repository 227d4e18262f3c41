/*
 * Lays out, draws and routes the mouse for the contact row's photo, title, details and action
 * button, each frame computed from the bounds by its own virtual method so subclasses can move
 * parts. The text cells and the button live in mutable shared pointers and are made lazily, even
 * from const getters; the constructor forces them all, while the photo subcell appears only once
 * setPhoto is called. Each paint sets the title's underline and the host cursor from the mouse
 * position. Presses go through partAt to the SubcellTracker, and the release then decides whether
 * linkClicked or buttonClicked fires.
 */
#include "controls/TQContactTableCell.h"

#include "controls/RowTextCell.h"
#include "controls/TQHoverdAdaptorButtonCell.h"
#include "controls/TQPhotoSubcell.h"
#include "controls/TQUISettings.h"
#include "platform/ui/CellHost.h"
#include "platform/ui/Drawing.h"
#include "platform/ui/ImageRegistry.h"

#include <QPainter>
#include <cfloat>

namespace tavrel {

namespace {
qreal floorf(qreal value)
{
    return Drawing::floorf(value);
}
} // namespace

TQContactTableCell::TQContactTableCell(const QString& title) : TQShadowedCell(title)
{
    setFont(Drawing::font(13, QFont::Bold));
    setTextColor(TQUISettings::rowTitleTextColor());
    // setTitle also makes the title text cell, so with the two calls below all three shared
    // subcells exist before any copy is taken.
    setTitle(title);
    // Made now so that every copy shares them.
    detailsCell();
    sharedActionCell();
}

// --- Content ---

QString TQContactTableCell::title() const
{
    return textCell().title();
}

void TQContactTableCell::setTitle(const QString& title)
{
    // The base still receives the original, possibly null, title.
    textCell().setTitle(title.isNull() ? QStringLiteral("") : title);
    TQShadowedCell::setTitle(title);
}

QString TQContactTableCell::details() const
{
    return detailsCell().title();
}

void TQContactTableCell::setDetails(const QString& details)
{
    detailsCell().setTitle(details.isNull() ? QStringLiteral("") : details);
}

QPixmap TQContactTableCell::photo() const
{
    // Asking for the photo never makes the subcell; without one the answer is a null pixmap.
    return m_photoCell ? m_photoCell->image() : QPixmap();
}

void TQContactTableCell::setPhoto(const QPixmap& photo)
{
    // Later calls reuse the same subcell and only change its image.
    if (!m_photoCell)
        m_photoCell = TQPhotoSubcell::cell();
    m_photoCell->setImage(photo);
}

QString TQContactTableCell::count() const
{
    // Read back from the button's attributed title, so it reflects the last non-null count set.
    return actionCell().attributedTitle().text;
}

void TQContactTableCell::setCount(const QString& count)
{
    TQHoverdButtonCell& action = actionCell();
    // Null only swaps the hover and pressed images to the share ones; a title and image position
    // left by an earlier count stay on the button.
    if (count.isNull()) {
        action.setHoverImage(ImageRegistry::pixmap(QStringLiteral("share2_hover")));
        action.setAlternateImage(ImageRegistry::pixmap(QStringLiteral("share2_active")));
        return;
    }
    BasicButtonCell::AttributedText text;
    text.text = count;
    text.font = Drawing::font(12, QFont::Bold);
    text.color = TQUISettings::rowSubtitleTextColor();
    text.alignment = Qt::AlignHCenter;
    action.setAttributedTitle(text);
    // The number stands on the badge.
    action.setImagePosition(BasicButtonCell::ImageOverlaps);
    action.setHoverImage(ImageRegistry::pixmap(QStringLiteral("files_hover")));
    action.setAlternateImage(ImageRegistry::pixmap(QStringLiteral("files_active")));
}

bool TQContactTableCell::shouldAnimateActionButton() const
{
    return actionCell().shouldAnimateHover();
}

void TQContactTableCell::setShouldAnimateActionButton(bool animate)
{
    actionCell().setShouldAnimateHover(animate);
}

QColor TQContactTableCell::detailsTextColor()
{
    return TQUISettings::rowSubtitleTextColor();
}

// --- Subcells ---

RowTextCell& TQContactTableCell::textCell() const
{
    // The mutable pointer lets this const getter create the cell on first use.
    if (!m_textCell)
        m_textCell = std::make_shared<RowTextCell>(QStringLiteral(""), Drawing::font(13, QFont::Bold),
                                                   TQUISettings::rowTitleTextColor());
    return *m_textCell;
}

RowTextCell& TQContactTableCell::detailsCell() const
{
    if (!m_detailsCell)
        m_detailsCell = std::make_shared<RowTextCell>(QStringLiteral(""), Drawing::font(11),
                                                      TQUISettings::rowSubtitleTextColor());
    return *m_detailsCell;
}

std::shared_ptr<TQHoverdButtonCell> TQContactTableCell::makeActionCell()
{
    return std::make_shared<TQHoverdAdaptorButtonCell>(QStringLiteral(""));
}

std::shared_ptr<TQHoverdButtonCell> TQContactTableCell::sharedActionCell() const
{
    // The first call sets up a borderless momentary button that starts unhovered; later calls
    // return the same object.
    if (!m_actionCell) {
        m_actionCell = makeActionCell();
        m_actionCell->setButtonType(BasicButtonCell::MomentaryChangeButton);
        m_actionCell->setBezeled(false);
        m_actionCell->setBordered(false);
        m_actionCell->setHovered(false);
    }
    return m_actionCell;
}

TQHoverdButtonCell& TQContactTableCell::actionCell() const
{
    return *sharedActionCell();
}

void TQContactTableCell::setControlView(QWidget* view)
{
    // The photo gets the view only if its subcell is a BasicButtonCell; the text cells and the
    // button are created if needed and always get it.
    if (auto* photo = dynamic_cast<BasicButtonCell*>(m_photoCell.get()))
        photo->setControlView(view);
    textCell().setControlView(view);
    detailsCell().setControlView(view);
    actionCell().setControlView(view);
}

void TQContactTableCell::setSelected(bool selected)
{
    // The button mirrors the row's selection so it draws its selected look.
    TQShadowedCell::setSelected(selected);
    actionCell().setSelected(selected);
}

void TQContactTableCell::buttonClicked()
{
    // Working on a copy keeps the callable alive even if it replaces the cell's action while
    // running; an empty action does nothing.
    if (const Action action = m_buttonAction)
        action(*this);
}

void TQContactTableCell::linkClicked()
{
    if (const Action action = m_linkAction)
        action(*this);
}

// --- Layout ---

QRectF TQContactTableCell::frameForPhotoCellInBounds(const QRectF& b) const
{
    // A 40 × 40 photo 10 in from the left, centred vertically: bounds at y 0 with height 48 put it
    // at y floor(4) = 4.
    return {b.x() + 10, floorf(b.y() + (b.height() - 40) / 2), 40, 40};
}

QRectF TQContactTableCell::frameForActionCellInBounds(const QRectF& b) const
{
    // A 32 × 33 button with 14 to its right: bounds at x 0, width 300 and height 48 put it at x
    // 254, y floor(7.5) = 7.
    return {b.x() + b.width() - 32 - 14, floorf(b.y() + (b.height() - 33) / 2), 32, 33};
}

QRectF TQContactTableCell::frameForTitleCellInBounds(const QRectF& b, qreal* maxWidth) const
{
    const QRectF photo = frameForPhotoCellInBounds(b);
    const QRectF action = frameForActionCellInBounds(b);
    const qreal left = photo.x() + photo.width() + 8;
    // The title gets what remains after the photo, an 8 gap, 20 spacing, the button and its 14
    // margin: width 300 leaves 300 − (50 + 8 + 20 + 32 + 14) = 176.
    const qreal available = b.width() - (photo.x() + photo.width() + 8 + 20 + action.width() + 14);
    // Measured at unlimited width so the natural one-line width can be clamped to the room left.
    const QSizeF natural = textCell().cellSize(QSizeF(FLT_MAX, 26));
    const qreal width = natural.width() < available ? natural.width() : available;
    // Alone, the title is centred vertically; with details it sits 8 from the top while the
    // details sit 8 from the bottom.
    const qreal top = details().isEmpty() ? floorf(b.y() + (b.height() - natural.height()) / 2) : b.y() + 8;
    if (maxWidth)
        *maxWidth = available;
    return {left, top, width, natural.height()};
}

QRectF TQContactTableCell::frameForDetailsCellInBounds(const QRectF& b) const
{
    // The empty rectangle keeps partAt from ever finding DetailsPart on a row without details.
    if (details().isEmpty())
        return {};
    qreal available = 0;
    const QRectF title = frameForTitleCellInBounds(b, &available);
    // The height is measured at the title's size, but the frame then takes the full available
    // width rather than the title's natural width.
    const qreal height = detailsCell().cellSize(title.size()).height();
    return {title.x(), b.y() + b.height() - 8 - height, available, height};
}

QSizeF TQContactTableCell::cellSize(const QSizeF&) const
{
    return {172, 48};
}

void TQContactTableCell::setTitleAttributeLink(bool link)
{
    textCell().setUnderlined(link);
}

QRectF TQContactTableCell::editingFrame(const QRectF& cellFrame) const
{
    qreal available = 0;
    // The editor spans the whole available width, not just the current text, so typing has room.
    const QRectF title = frameForTitleCellInBounds(cellFrame, &available);
    return {title.x(), title.y(), available, title.height()};
}

QFont TQContactTableCell::editingFont() const
{
    return textCell().font();
}

// --- Drawing ---

bool TQContactTableCell::mouseIn(const QRectF& frame, CellHost& host)
{
    return frameContains(frame, host.mousePosition());
}

void TQContactTableCell::paint(QPainter& painter, const QRectF& frame, CellHost& host)
{
    // Nothing is drawn in the photo's place until a subcell exists.
    if (m_photoCell)
        m_photoCell->paint(painter, frameForPhotoCellInBounds(frame), host);

    qreal available = 0;
    const QRectF title = frameForTitleCellInBounds(frame, &available);
    // Hovering the title or photo of a linking row underlines the title and shows a pointing hand;
    // the cursor is set only when it differs and reset only when it is the pointing hand, so other
    // cursors set by the host are left alone.
    if (m_hasLink && (mouseIn(title, host) || mouseIn(frameForPhotoCellInBounds(frame), host))) {
        setTitleAttributeLink(true);
        if (host.hostCursor() != Qt::PointingHandCursor)
            host.setHostCursor(Qt::PointingHandCursor);
    } else {
        setTitleAttributeLink(false);
        if (host.hostCursor() == Qt::PointingHandCursor)
            host.unsetHostCursor();
    }

    // While editing, the title text is not drawn; only a ring 3 points outside the full available
    // width is.
    if (m_showsEditor)
        drawEditingRing(painter,
                        QRectF(title.x(), title.y(), available, title.height()).adjusted(-3, -3, 3, 3));
    else
        textCell().paint(painter, title, host);

    if (!details().isEmpty())
        detailsCell().paint(painter, frameForDetailsCellInBounds(frame), host);

    const QRectF action = frameForActionCellInBounds(frame);
    TQHoverdButtonCell& button = actionCell();
    button.setSelected(isSelected());
    // By default the button lights whenever the mouse is anywhere over the row; with the flag,
    // only over its own frame.
    button.setHovered(m_hoverActionButtonInFrameOnly ? mouseIn(action, host) : mouseIn(frame, host));
    // The frame is recorded on every draw and again on each press.
    button.setLastFrame(action);
    button.paint(painter, action, host);

    // The base's interior is drawn after, and so over, the parts.
    TQShadowedCell::drawInterior(painter, frame, host);
}

// --- The mouse ---

TQContactTableCell::Part TQContactTableCell::partAt(const QPointF& point, const QRectF& frame) const
{
    // The order settles overlaps: photo first, then title, details and button.
    if (frameContains(frameForPhotoCellInBounds(frame), point))
        return PhotoPart;
    // The title is tested at its natural width, so empty space to the right of short text falls to
    // the later parts or to NoPart.
    if (frameContains(titleRectForBounds(frame), point))
        return TitlePart;
    if (frameContains(frameForDetailsCellInBounds(frame), point))
        return DetailsPart;
    if (frameContains(frameForActionCellInBounds(frame), point))
        return ActionPart;
    return NoPart;
}

Cell::HitResults TQContactTableCell::hitTest(const QPointF& point, const QRectF& frame) const
{
    switch (partAt(point, frame)) {
    case PhotoPart: {
        // Without a photo the area still counts as a link.
        const QRectF photo = frameForPhotoCellInBounds(frame);
        // TrackableArea is added for the photo and title so presses there are tracked whatever the
        // subcell answers; details and button return only what their subcells say.
        return (m_photoCell ? m_photoCell->hitTest(point, photo) : ContentArea) | TrackableArea;
    }
    case TitlePart:
        return textCell().hitTest(point, titleRectForBounds(frame)) | TrackableArea;
    case DetailsPart:
        return detailsCell().hitTest(point, frameForDetailsCellInBounds(frame));
    case ActionPart:
        return actionCell().hitTest(point, frameForActionCellInBounds(frame));
    default:
        return ContentArea;
    }
}

bool TQContactTableCell::mousePressed(const CellMouseEvent& event, const QRectF& frame, CellHost& host)
{
    // Kept for the release, where only a single click on the title counts as a link click.
    m_pressClickCount = event.clickCount;
    return pressPart(partAt(event.position, frame), event, frame, host);
}

bool TQContactTableCell::pressPart(Part part, const CellMouseEvent& event, const QRectF& frame,
                                   CellHost& host)
{
    switch (part) {
    case PhotoPart: {
        // A plain photo decides on the press; a single click is a link click whether or not it acted.
        const bool tracks = m_tracker.press(m_photoCell, part, event, frame, host);
        if (event.clickCount == 1)
            linkClicked();
        return tracks;
    }
    case TitlePart:
        return m_tracker.press(m_textCell, part, event, frame, host);
    case DetailsPart:
        return m_tracker.press(m_detailsCell, part, event, frame, host);
    case ActionPart:
        // The button's frame is brought up to date before tracking starts.
        actionCell().setLastFrame(frameForActionCellInBounds(frame));
        return m_tracker.press(m_actionCell, part, event, frame, host);
    default:
        return false;
    }
}

void TQContactTableCell::mouseDragged(const CellMouseEvent& event, CellHost& host)
{
    m_tracker.drag(event, host);
}

bool TQContactTableCell::mouseReleased(const CellMouseEvent& event, CellHost& host)
{
    // The part is taken before the release so it belongs to this press.
    const int part = m_tracker.part();
    const bool inside = m_tracker.release(event, host);
    // A negative part means nothing was tracked, so no action is sent.
    if (part >= 0)
        partReleased(Part(part), inside);
    return inside;
}

void TQContactTableCell::partReleased(Part part, bool inside)
{
    // A single-click press on the title sends the link even when released outside, while the
    // button needs a release inside; a double click on the title sends nothing.
    if (part == TitlePart && m_pressClickCount == 1)
        linkClicked();
    else if (part == ActionPart && inside)
        buttonClicked();
}

void TQContactTableCell::cancelTracking(CellHost& host)
{
    m_tracker.cancel(host);
}

QList<Cell*> TQContactTableCell::subcells() const
{
    QList<Cell*> cells;
    // Only the subcells made so far are listed, in drawing order: photo, title, details, button.
    for (Cell* cell : {m_photoCell.get(), static_cast<Cell*>(m_textCell.get()),
                       static_cast<Cell*>(m_detailsCell.get()), static_cast<Cell*>(m_actionCell.get())})
        if (cell)
            cells.append(cell);
    return cells;
}

} // namespace tavrel
