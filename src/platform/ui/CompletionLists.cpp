#include "platform/ui/CompletionLists.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace tavrel {

namespace {

QRect globalRect(const QWidget* widget)
{
    return {widget->mapToGlobal(QPoint(0, 0)), widget->size()};
}

bool coversAny(const QRect& list, const QList<QRect>& controls)
{
    for (const QRect& control : controls)
        if (list.intersects(control))
            return true;
    return false;
}

// Sees the list's keys before the completer does, which would hand Return and Tab to the field first
// (Tab then moves the focus on and the row chosen is lost, Return finishes the text as typed).
class FinishingKeys : public QObject
{
public:
    FinishingKeys(QAbstractItemView* list, std::function<void(const QString&)> finish)
        : QObject(list), m_list(list), m_finish(std::move(finish))
    {}

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Tab)
            return false;
        const QModelIndex chosen = m_list->currentIndex();
        const QString text = chosen.isValid() ? chosen.data().toString() : QString();
        m_list->hide();
        m_finish(text);
        return true;
    }

private:
    QAbstractItemView* m_list;
    std::function<void(const QString&)> m_finish;
};

} // namespace

void CompletionLists::finishOnReturnAndTab(QCompleter* completer,
                                           std::function<void(const QString& chosen)> finish)
{
    // The completer watches its list from the moment it makes it; a filter installed later runs first.
    QAbstractItemView* list = completer ? completer->popup() : nullptr;
    if (list)
        list->installEventFilter(new FinishingKeys(list, std::move(finish)));
}

void CompletionLists::open(QCompleter* completer, QWidget* field, const QList<QWidget*>& controls)
{
    QWidget* widget = completer ? completer->widget() : nullptr;
    if (!widget || !field || (field != widget && !field->isAncestorOf(widget)))
        return;
    completer->complete(QRect(widget->mapFrom(field, QPoint()), field->size()));
    // The list keeps a current row of its own from the start, drawn as nothing: Return would pick it
    // though the user never saw it chosen.
    if (QAbstractItemView* list = completer->popup())
        list->setCurrentIndex(QModelIndex());
    place(completer, field, controls);
}

QList<QWidget*> CompletionLists::buttonsOf(QWidget* widget)
{
    QList<QWidget*> buttons;
    if (!widget)
        return buttons;
    for (QAbstractButton* button : widget->window()->findChildren<QAbstractButton*>())
        if (button->isVisible())
            buttons.append(button);
    return buttons;
}

void CompletionLists::place(QCompleter* completer, QWidget* field, const QList<QWidget*>& controls)
{
    QAbstractItemView* list = completer ? completer->popup() : nullptr;
    if (!list || !list->isVisible() || !field)
        return;
    QList<QRect> covered;
    for (const QWidget* control : controls)
        if (control && control->isVisible() && control->window() == field->window())
            covered.append(globalRect(control));
    const QRect anchor = globalRect(field);
    const QScreen* screen = field->screen();
    const QRect room = screen ? screen->availableGeometry() : QRect(-100000, -100000, 200000, 200000);
    const int height = list->height();
    const int x = list->x();
    const int width = list->width();

    const QRect below(x, anchor.bottom() + 1, width, height);
    const QRect above(x, anchor.top() - height, width, height);
    QRect chosen;
    if (!coversAny(below, covered) && room.contains(below))
        chosen = below;
    else if (!coversAny(above, covered) && room.contains(above))
        chosen = above;
    else {
        // The room each side leaves before the first control in the list's way, or the screen's edge.
        int bottom = room.bottom();
        int top = room.top();
        const QRect column(x, room.top(), width, room.height());
        for (const QRect& control : std::as_const(covered)) {
            if (!control.intersects(column))
                continue;
            if (control.top() > anchor.bottom())
                bottom = std::min(bottom, control.top() - 1);
            else if (control.bottom() < anchor.top())
                top = std::max(top, control.bottom() + 1);
        }
        const int roomBelow = bottom - anchor.bottom();
        const int roomAbove = anchor.top() - top;
        // At least a row, even where it must lie over something.
        const int row = std::max(1, list->sizeHintForRow(0)) + 2 * list->frameWidth();
        if (roomBelow >= roomAbove)
            chosen = QRect(x, anchor.bottom() + 1, width, std::clamp(roomBelow, row, height));
        else
            chosen = QRect(x, anchor.top() - std::clamp(roomAbove, row, height), width,
                           std::clamp(roomAbove, row, height));
    }
    if (chosen != list->geometry())
        list->setGeometry(chosen);
}

} // namespace tavrel
