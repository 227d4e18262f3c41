/*
 * A headerless, gridless, frameless table whose single column stretches to the full width. It
 * draws a short fading shadow under the last row when that row is visible, and it makes Home and
 * End jump to the first and last row.
 */
#include "controls/TQViewTableView.h"

#include "controls/SystemColors.h"

#include <QHeaderView>
#include <QLinearGradient>
#include <QPainter>

namespace tavrel {

TQViewTableView::TQViewTableView(QWidget* parent) : QTableView(parent)
{
    horizontalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();
    setShowGrid(false);
    setFrameShape(QFrame::NoFrame);
}

void TQViewTableView::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    // Nothing is drawn for a missing or empty model.
    if (!model() || model()->rowCount(rootIndex()) == 0)
        return;
    const QRect last = visualRect(model()->index(model()->rowCount(rootIndex()) - 1, 0, rootIndex()));
    // The band is drawn only when the last row is on screen.
    if (!last.intersects(viewport()->rect()))
        return;
    // A 4-pixel band starting 2 pixels below the last row, fading from the shadow colour to white.
    const QRectF band(0, last.bottom() + 2, viewport()->width(), 4);
    QColor start = SystemColors::controlShadowColor();
    start.setAlphaF(0.7f);
    QLinearGradient gradient(band.topLeft(), band.bottomLeft());
    gradient.setColorAt(0, start);
    gradient.setColorAt(1, Qt::white);
    QPainter painter(viewport());
    painter.fillRect(band, gradient);
}

QModelIndex TQViewTableView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // A table's own Home and End stay in the row; Control makes them go to the first and last row.
    if (action == MoveHome || action == MoveEnd)
        modifiers |= Qt::ControlModifier;
    // In QTableView, Control with Home or End moves to the first or last row.
    return QTableView::moveCursor(action, modifiers);
}

} // namespace tavrel
