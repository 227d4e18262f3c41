/*
 * Tracks whether a list's rows must stay put, and tells the list when it may sort again. An event
 * filter on the rows follows the pointer; isHeld also counts a presented modal popover or an
 * active popup. sortWhenReleased marks a sort as pending and filters the whole application so that
 * windows hiding or closing are seen. Those events and the pointer leaving queue one check on the
 * next event-loop turn, which emits released once and drops the application filter when nothing
 * holds. heldOrder stands apart, laying the current rows into the shown order.
 */
#include "lists/RowOrderHold.h"

#include "controls/ControlPopovers.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QHash>
#include <QTimer>
#include <utility>
#include <vector>

namespace tavrel {

RowOrderHold::RowOrderHold(QWidget* rows, QObject* parent) : QObject(parent), m_rows(rows)
{
    if (rows)
        rows->installEventFilter(this);
}

RowOrderHold::~RowOrderHold()
{
    // The application filter is still installed only while a sort waits; qApp may already be gone
    // here.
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
    // Where each current record is: its first row, and the rows of a record listed twice (two roles)
    // chained in order, to fill its shown places in turn. One lookup per row: a held list of 100,000
    // follows every saved part of an act.
    QHash<ManagedObjectID, qsizetype> nextRowOf;
    nextRowOf.reserve(current.size());
    std::vector<qsizetype> laterRow(size_t(current.size()), -1);
    // Walking backwards leaves each id's first row in nextRowOf and chains every row to the next
    // one with its id: current [a, b, a] gives a→0 with laterRow[0] = 2, and b→1.
    for (qsizetype row = current.size() - 1; row >= 0; --row) {
        const auto at = nextRowOf.find(current.at(row));
        if (at == nextRowOf.end()) {
            nextRowOf.insert(current.at(row), row);
        } else {
            laterRow[size_t(row)] = *at;
            *at = row;
        }
    }
    std::vector<bool> placed(size_t(current.size()), false);
    QList<HeldRow> rows;
    rows.reserve(qMax(shown.size(), current.size()));
    for (const ManagedObjectID& id : shown) {
        const auto at = nextRowOf.find(id);
        // The id is not current, or its current rows are used up (the chain ended at -1): the row
        // stays as removed.
        if (at == nextRowOf.end() || *at < 0) {
            rows.append({-1, id});
            continue;
        }
        const qsizetype row = *at;
        *at = laterRow[size_t(row)];
        placed[size_t(row)] = true;
        rows.append({row, id});
    }
    // E.g. shown [a, a, a] over current [a, b, a] gives rows 0, 2, -1, then b's row 1 appended
    // here.
    for (qsizetype row = 0; row < current.size(); ++row)
        if (!placed[size_t(row)])
            rows.append({row, current.at(row)});
    return rows;
}

void RowOrderHold::sortWhenReleased()
{
    // Repeated calls while a sort waits change nothing.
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
            // A move or press also counts, so the pointer is known to be over even if Enter was
            // missed.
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
        // Any window hiding or closing while a sort waits; it may have been over the rows, so the
        // pointer's place is asked.
        checkSoon(true);
    }
    // Events are only watched, never consumed.
    return QObject::eventFilter(watched, event);
}

void RowOrderHold::checkSoon(bool askPointer)
{
    if (!m_sortPending)
        return;
    m_askPointer = m_askPointer || askPointer;
    // Triggers within one turn share one queued check, and a request to ask the pointer is kept
    // for it.
    if (m_checkQueued)
        return;
    m_checkQueued = true;
    // Tied to this object, so the check does not run after it is destroyed.
    QTimer::singleShot(0, this, [this] {
        m_checkQueued = false;
        check(std::exchange(m_askPointer, false));
    });
}

void RowOrderHold::check(bool askPointer)
{
    // This can only set pointerOver, never clear it.
    if (askPointer && m_rows && m_rows->isVisible() &&
        m_rows->rect().contains(m_rows->mapFromGlobal(QCursor::pos())))
        m_pointerOver = true;
    // Still held: keep waiting for the next event that may end the hold.
    if (!m_sortPending || isHeld())
        return;
    m_sortPending = false;
    if (m_watchingApplication) {
        qApp->removeEventFilter(this);
        m_watchingApplication = false;
    }
    // Emitted after the state is cleared, so a slot calling sortWhenReleased starts a fresh wait.
    emit released();
}

} // namespace tavrel
