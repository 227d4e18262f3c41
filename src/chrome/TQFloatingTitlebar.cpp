/*
 * Draws the stored title over whatever the base title bar paints, and turns each pushed cell
 * button into a three-part back button before the base bar's push, which runs without animation.
 * The title is kept only as a string. Each paint builds a fresh title cell from it and paints that
 * cell across the whole bar, through a small host that just reports this widget.
 */
#include "chrome/TQFloatingTitlebar.h"

#include "chrome/TQTitlebarTitleCell.h"
#include "controls/TQThreePartButtonCell.h"
#include "platform/ui/CellButton.h"
#include "platform/ui/CellHost.h"
#include "platform/ui/ImageRegistry.h"

#include <QPainter>

namespace tavrel {

namespace {
// Adapter that lets a cell paint against a widget; all it answers is which widget hosts it.
class BarHost : public CellHost
{
public:
    explicit BarHost(QWidget* widget) : m_widget(widget) {}
    QWidget* hostWidget() const override { return m_widget; }

private:
    QWidget* m_widget;
};
} // namespace

void TQFloatingTitlebar::setTitle(const QString& title)
{
    m_title = title;
    // Only schedules a repaint; the new title shows on the next paintEvent.
    update();
}

void TQFloatingTitlebar::pushNavigationButton(QAbstractButton* button)
{
    if (auto* cellButton = qobject_cast<CellButton*>(button)) {
        const Cell* old = cellButton->cell();
        // The new cell keeps the old cell's title; a cell button without a cell falls back to the
        // button's own text.
        auto cell = std::make_shared<TQThreePartButtonCell>(old ? old->title() : button->text());
        QList<QPixmap> regular;
        QList<QPixmap> active;
        // Parts 1 to 3 of each state's image, for example back_regular_1, back_regular_2 and
        // back_regular_3.
        for (int part = 1; part <= 3; ++part) {
            regular.append(ImageRegistry::pixmap(QStringLiteral("back_regular_%1").arg(part)));
            active.append(ImageRegistry::pixmap(QStringLiteral("back_active_%1").arg(part)));
        }
        cell->setRegularBackgroundParts(regular);
        cell->setActiveBackgroundParts(active);
        if (old) {
            cell->setAction(old->action());
            cell->setCommand(old->command());
            cell->setTarget(old->target());
        }
        cellButton->setCell(cell);
        // Resized after the cell swap so the button matches the new cell's size hint.
        cellButton->resize(cellButton->sizeHint());
    }
    // Buttons that are not cell buttons are pushed unchanged.
    pushButton(button, false);
}

void TQFloatingTitlebar::popNavigationButton()
{
    popButtonAnimated(false);
}

void TQFloatingTitlebar::paintEvent(QPaintEvent* event)
{
    TQTitlebar::paintEvent(event);
    QPainter painter(this);
    TQTitlebarTitleCell cell(m_title);
    BarHost host(this);
    cell.paint(painter, rect(), host);
}

} // namespace tavrel
