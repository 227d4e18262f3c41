#include "app/TQMenuView.h"

#include <QEnterEvent>
#include <QMetaObject>
#include <QPainter>
#include <QStyleOption>

namespace tavrel {

TQMenuView::TQMenuView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
}

void TQMenuView::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    if (m_delegate)
        m_delegate->mouseEntered();
    QWidget::enterEvent(event);
}

void TQMenuView::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    if (m_delegate)
        m_delegate->mouseExited();
    QWidget::leaveEvent(event);
}

void TQMenuView::paintEvent(QPaintEvent*)
{
    // A row with a submenu shows the menu's highlight under the pointer, as plain items do.
    if (!m_hovered || !m_highlightsOnHover)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Highlight).lighter(170));
}

} // namespace tavrel
