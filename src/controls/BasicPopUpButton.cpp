/*
 * Opens a cell's menu as a pop-up or pull-down list on a left press or on Space, Return, Enter or
 * Down, and feeds the choice back through the cell. popUpMenu wires the menu's triggered and
 * aboutToHide signals to itemChosen and menuClosed, lets the cell prepare the menu, highlights the
 * cell and shows the menu. itemChosen updates the selection and sends the action; menuClosed drops
 * the highlight.
 */
#include "controls/BasicPopUpButton.h"

#include "platform/ui/FloatingWindows.h"
#include "platform/ui/UserInterfaceItem.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

namespace tavrel {

BasicPopUpButton::BasicPopUpButton(QWidget* parent, bool pullsDown)
    : BasicPopUpButton(std::make_shared<BasicPopUpButtonCell>(QStringLiteral(""), pullsDown), parent)
{}

// A null cell is replaced by a default pop-up cell, so the button always has one.
BasicPopUpButton::BasicPopUpButton(std::shared_ptr<BasicPopUpButtonCell> cell, QWidget* parent)
    : CellButton(cell ? std::move(cell) : std::make_shared<BasicPopUpButtonCell>(), parent)
{
    // Focus comes by Tab only; a click opens the menu without taking focus.
    setFocusPolicy(Qt::TabFocus);
}

void BasicPopUpButton::setMenu(QMenu* menu)
{
    cell()->setMenu(menu);
    updateGeometry();
    update();
}

void BasicPopUpButton::selectItemAtIndex(int index)
{
    if (BasicPopUpButtonCell* popUp = popUpCell())
        popUp->selectItemAtIndex(index);
    update();
}

bool BasicPopUpButton::isMenuOpen() const
{
    return menu() && menu()->isVisible();
}

void BasicPopUpButton::popUpMenu()
{
    QMenu* menu = this->menu();
    BasicPopUpButtonCell* popUp = popUpCell();
    // A visible menu is not reopened by a second press or key.
    if (!isEnabled() || !menu || !popUp || menu->isVisible())
        return;
    // Connections are remade only for a different menu. The old ones are cut first, so a replaced
    // menu no longer reaches this button and no menu is connected twice, which would send the
    // action twice per choice.
    if (m_connectedMenu != menu) {
        for (const QMetaObject::Connection& connection : m_menuConnections)
            disconnect(connection);
        m_menuConnections = {connect(menu, &QMenu::triggered, this, &BasicPopUpButton::itemChosen),
                             connect(menu, &QMenu::aboutToHide, this, &BasicPopUpButton::menuClosed)};
        m_connectedMenu = menu;
    }
    popUp->menuWillOpen(menu);
    // A pull-down's first item is its face, shown on the button, never an entry of its menu.
    if (popUp->pullsDown()) {
        const QList<QAction*> items = menu->actions();
        // Items A, B, C: A is hidden, B and C shown.
        for (int i = 0; i < items.size(); ++i)
            items[i]->setVisible(i > 0);
    }
    popUp->setHighlighted(true);
    update();
    menu->setMinimumWidth(width());
    // A pop-up places its selected item over the button's top-left corner.
    if (popUp->pullsDown())
        menu->popup(FloatingWindows::dropDownPosition(this, menu->sizeHint()));
    else
        menu->popup(mapToGlobal(QPoint(0, 0)), popUp->selectedItem());
}

void BasicPopUpButton::itemChosen(QAction* item)
{
    BasicPopUpButtonCell* popUp = popUpCell();
    if (!popUp)
        return;
    // A pull-down's face stays its first item; only a pop-up shows the choice.
    if (!popUp->pullsDown())
        popUp->selectItem(item);
    update();
    // An item with a command of its own sends it when triggered; the others send the button's action.
    if (UserInterfaceItem::command(item).isEmpty())
        popUp->sendAction(*this);
}

void BasicPopUpButton::menuClosed()
{
    if (BasicPopUpButtonCell* popUp = popUpCell())
        popUp->setHighlighted(false);
    update();
}

void BasicPopUpButton::mousePressEvent(QMouseEvent* event)
{
    if (!isEnabled() || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    popUpMenu();
}

void BasicPopUpButton::mouseReleaseEvent(QMouseEvent* event)
{
    // The press already opened the menu, so the release ends here.
    event->accept();
}

void BasicPopUpButton::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
        popUpMenu();
        event->accept();
        return;
    default:
        CellButton::keyPressEvent(event);
    }
}

} // namespace tavrel
