/*
 * Draws a pull-down button without an arrow as a rounded image face with a border and a centred
 * title, and before its menu opens enables each item after the first by asking the responder chain
 * whether the item's command is valid for its target.
 */
#include "controls/TQNormalPulldownCell.h"

#include "controls/SystemColors.h"
#include "platform/ui/Drawing.h"
#include "platform/ui/ImageRegistry.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/UserInterfaceItem.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace tavrel {

TQNormalPulldownCell::TQNormalPulldownCell(const QString& title, bool pullsDown)
    : BasicPopUpButtonCell(title, pullsDown)
{
    // The cell draws its own title with the stored styler, so the base arrow is turned off.
    setArrowPosition(NoArrow);
    m_styler = {QStringLiteral("stub"), Drawing::font(12),
                QColor::fromRgbF(0.296875f, 0.296875f, 0.29296875f), Qt::AlignLeft};
}

QColor TQNormalPulldownCell::borderColor() const
{
    return SystemColors::controlShadowColor();
}

QPixmap TQNormalPulldownCell::activeImage() const
{
    return ImageRegistry::pixmap(QStringLiteral("normal_active"));
}

QPixmap TQNormalPulldownCell::regularImage() const
{
    return ImageRegistry::pixmap(QStringLiteral("normal_regular"));
}

void TQNormalPulldownCell::menuWillOpen(QMenu* menu)
{
    const QList<QAction*> actions = menu ? menu->actions() : QList<QAction*>();
    // The first action keeps its state; each later one is enabled only if it has a target and the
    // chain validates its command, and a null menu does nothing.
    for (int i = 1; i < actions.size(); ++i) {
        QAction* item = actions[i];
        QObject* target = UserInterfaceItem::target(item);
        item->setEnabled(target && ResponderChain::validate(UserInterfaceItem::command(item), item, target));
    }
}

void TQNormalPulldownCell::drawWithFrame(QPainter& painter, const QRectF& frame, CellHost& host)
{
    const QPixmap face = isHighlighted() ? activeImage() : regularImage();
    // The face is inset 1 at the sides and 2 at top and bottom: a 100 by 24 frame gives a 98 by 20
    // face with corners of radius 4.
    const QRectF r = frame.adjusted(1, 2, -1, -2);
    QPainterPath outline;
    outline.addRoundedRect(r, 4, 4);
    painter.save();
    // A pull-down that opens nothing looks it: a faded face, border and title, as the desktop draws a
    // disabled button.
    if (!isEnabled())
        painter.setOpacity(0.4);
    fillPathWithImage(painter, outline, face, r);
    if (const QColor border = borderColor(); border.isValid())
        strokeInside(painter, r, 4, border);
    const QString title = popUpTitle();
    if (title.isEmpty()) {
        // With no title the base interior draws, moved up one point.
        BasicPopUpButtonCell::drawInterior(painter, frame.translated(0, -1), host);
    } else {
        // The title at its own size, centred across the face and down the frame.
        const QSizeF measured = Drawing::textSize(title, m_styler.font);
        const QSizeF size(Drawing::ceilf(measured.width()), Drawing::ceilf(measured.height()));
        // Example: a face at x 0 and 100 wide, with a title measuring 40.3, rounds the width up to
        // 41 and starts at floor(29.5) = 29; a title wider than the face is cut to the face's
        // width.
        const QRectF textRect(Drawing::floorf(r.x() + (r.width() - size.width()) / 2),
                              Drawing::floorf(frame.y() + (frame.height() - size.height()) / 2),
                              qMin(size.width(), r.width()), size.height());
        Drawing::drawText(painter, textRect, title, m_styler.font, m_styler.color,
                          m_styler.alignment | Qt::AlignVCenter);
    }
    // Restoring drops the faded opacity so later drawing is not dimmed.
    painter.restore();
}

} // namespace tavrel
