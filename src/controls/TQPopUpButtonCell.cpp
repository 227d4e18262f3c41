/*
 * Draws a pop-up button face as the selected item's image followed by a title in its own bold grey
 * style, with no arrow. imageRect and titleRect compute the layout from the frame, and
 * drawInterior, shownTitle and cellSize all use the same two spacing constants, so the measured
 * width matches the drawn width. A non-null fixed title replaces the selected item's title and
 * hides the image, but the image's space is still kept.
 */
#include "controls/TQPopUpButtonCell.h"

#include "platform/ui/Drawing.h"

#include <QFontMetricsF>
#include <QPainter>

namespace tavrel {

TQPopUpButtonCell::TQPopUpButtonCell(const QString& title, bool pullsDown)
    : BasicPopUpButtonCell(title, pullsDown)
{
    setArrowPosition(NoArrow);
    // The title is drawn with this style in drawInterior, not with the base cell's title
    // attributes.
    m_styler = {QStringLiteral("stub"), Drawing::font(12, QFont::Bold), Drawing::grey(0.4375), Qt::AlignLeft};
}

namespace {

// The title starts this far after the image's left edge plus its width.
constexpr qreal kImageLeft = 1;
constexpr qreal kTitleSpacing = 4;

} // namespace

QString TQPopUpButtonCell::faceTitle() const
{
    // The test is isNull, not isEmpty, so an empty fixed title that is not null shows no title at
    // all.
    return m_fixedTitle.isNull() ? titleOfSelectedItem() : m_fixedTitle;
}

QRectF TQPopUpButtonCell::imageRect(const QRectF& frame, const QPixmap& image) const
{
    const QSizeF imageSize = image.isNull() ? QSizeF(0, 0) : image.deviceIndependentSize();
    // The image is centred vertically and raised 2 points; a null image has zero size, so the
    // title then starts kImageLeft + kTitleSpacing = 5 points from the frame's left.
    return {frame.x() + kImageLeft, frame.y() + (frame.height() - imageSize.height()) / 2 - 2,
            imageSize.width(), imageSize.height()};
}

QRectF TQPopUpButtonCell::titleRect(const QRectF& frame, const QRectF& iconRect) const
{
    QRectF rect = titleRectForBounds(frame);
    rect.setLeft(iconRect.right() + kTitleSpacing);
    // The width is the text width rounded up, cut off at the frame's right edge, so a long title
    // gets the rest of the frame and is elided in shownTitle.
    rect.setWidth(qMin(Drawing::ceilf(Drawing::textSize(faceTitle(), m_styler.font).width()),
                       frame.right() - rect.left()));
    return rect;
}

QString TQPopUpButtonCell::shownTitle(const QRectF& frame) const
{
    const QRectF rect = titleRect(frame, imageRect(frame, imageOfItem(selectedItem())));
    return QFontMetricsF(m_styler.font).elidedText(faceTitle(), Qt::ElideRight, rect.width());
}

void TQPopUpButtonCell::drawInterior(QPainter& painter, const QRectF& frame, CellHost&)
{
    const QPixmap image = imageOfItem(selectedItem());
    const QRectF iconRect = imageRect(frame, image);
    // With a fixed title the image is not drawn, but iconRect still comes from the selected item's
    // image, so the title does not jump left.
    if (m_fixedTitle.isNull())
        drawImage(painter, image, iconRect);
    painter.save();
    Drawing::drawText(painter, titleRect(frame, iconRect), faceTitle(), m_styler.font, m_styler.color,
                      m_styler.alignment | Qt::AlignVCenter);
    painter.restore();
}

QSizeF TQPopUpButtonCell::cellSize(const QSizeF& bounds) const
{
    const QSizeF base = BasicPopUpButtonCell::cellSize(bounds);
    const auto widthOf = [this](const QString& text, const QPixmap& image) {
        const qreal imageWidth = image.isNull() ? 0 : image.deviceIndependentSize().width();
        return kImageLeft + imageWidth + kTitleSpacing + Drawing::textSize(text, m_styler.font).width();
    };
    qreal width = 0;
    if (!m_fixedTitle.isNull()) {
        // The selected item's image counts toward the width even though it is hidden, to match the
        // layout in titleRect.
        width = widthOf(m_fixedTitle, imageOfItem(selectedItem()));
    } else {
        for (QAction* item : items())
            if (!item->isSeparator())
                width = qMax(width, widthOf(item->text(), imageOfItem(item)));
    }
    // Example: an image 16 wide and text 50.3 wide give 1 + 16 + 4 + 50.3 = 71.3, rounded up to
    // 72, unless the base cell is wider.
    return {qMax(base.width(), Drawing::ceilf(width)), base.height()};
}

} // namespace tavrel
