#include "lists/RowOrderHold.h"

#include "controls/ControlPopovers.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QHash>
#include <QTimer>
#include <utility>

namespace tavrel {

RowOrderHold::RowOrderHold(QWidget* rows, QObject* parent) : QObject(parent), m_rows(rows)
{
    if (rows)
        rows->installEventFilter(this);
}

RowOrderHold::~RowOrderHold()
{
    if (m_watchingApplication && qApp)
        qApp->removeEventFilter(this);
}

bool RowOrderHold::isHeld() const
{
    return m_pointerOver || ControlPopovers::presentModalContentController() ||
           QApplication::activePopupWidget() != nullptr;
}

QList<RowOrderHold::HeldRow> RowOrderHold::heldOrder(const QList<ManagedObjectID>& shown,
                                                     const QList<ManagedObjectID>& current)
{
    // Where each current record is; a record listed twice (two roles) fills its shown places in turn.
    QHash<ManagedObjectID, QList<qsizetype>> currentRows;
    currentRows.reserve(current.size());
    for (qsizetype row = 0; row < current.size(); ++row)
        currentRows[current.at(row)].append(row);
    QHash<ManagedObjectID, qsizetype> taken;
    QList<bool> placed(current.size(), false);
    QList<HeldRow> rows;
    rows.reserve(qMax(shown.size(), current.size()));
    for (const ManagedObjectID& id : shown) {
        const QList<qsizetype> candidates = currentRows.value(id);
        qsizetype& next = taken[id];
        if (next >= candidates.size()) {
            rows.append({-1, id});
            continue;
        }
        const qsizetype row = candidates.at(next++);
        placed[row] = true;
        rows.append({row, id});
    }
    for (qsizetype row = 0; row < current.size(); ++row)
        if (!placed.at(row))
            rows.append({row, current.at(row)});
    return rows;
}

void RowOrderHold::sortWhenReleased()
{
    if (m_sortPending)
        return;
    m_sortPending = true;
    // A popover or menu closing is seen anywhere in the program, and only while a sort waits.
    if (!m_watchingApplication) {
        qApp->installEventFilter(this);
        m_watchingApplication = true;
    }
}

bool RowOrderHold::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_rows) {
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
            m_pointerOver = true;
            break;
        case QEvent::Leave:
        case QEvent::Hide:
            // Rows no longer shown are under no pointer either.
            m_pointerOver = false;
            checkSoon(false);
            break;
        default:
            break;
        }
    } else if (m_sortPending && (event->type() == QEvent::Hide || event->type() == QEvent::Close) &&
               watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
        checkSoon(true);
    }
    return QObject::eventFilter(watched, event);
}

void RowOrderHold::checkSoon(bool askPointer)
{
    if (!m_sortPending)
        return;
    m_askPointer = m_askPointer || askPointer;
    if (m_checkQueued)
        return;
    m_checkQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_checkQueued = false;
        check(std::exchange(m_askPointer, false));
    });
}

void RowOrderHold::check(bool askPointer)
{
    if (askPointer && m_rows && m_rows->isVisible() &&
        m_rows->rect().contains(m_rows->mapFromGlobal(QCursor::pos())))
        m_pointerOver = true;
    if (!m_sortPending || isHeld())
        return;
    m_sortPending = false;
    if (m_watchingApplication) {
        qApp->removeEventFilter(this);
        m_watchingApplication = false;
    }
    emit released();
}

} // namespace tavrel
