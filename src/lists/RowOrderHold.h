#pragma once

#include "platform/store/ManagedObjectID.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace tavrel {

// Whether a list must keep its rows where they stand: while the pointer is over the rows, or a
// popover or menu is open (a choice is being made on a row the user picked by where it stood). Held,
// rows neither move nor go: a row whose record (a person, the link, a document) left the list stays
// where it stood, shown as removed with nothing left to press, so that the next click never lands on
// the row that would have moved up (heldOrder). The people lists and the document lists (ListModel)
// keep their rows by it. A list that kept its rows while held asks for its own order once the hold ends
// (sortWhenReleased); released() then comes once: the pointer left the rows with nothing open, or the
// last popover or menu closed away from them. Main thread only.
class RowOrderHold : public QObject
{
    Q_OBJECT
public:
    // Watches the pointer over the viewport of the list's rows.
    explicit RowOrderHold(QWidget* rows, QObject* parent = nullptr);
    ~RowOrderHold() override;

    bool isHeld() const;
    bool isPointerOver() const { return m_pointerOver; }
    // The rows kept an order that is not their own: released() comes when the hold ends.
    void sortWhenReleased();
    bool isSortPending() const { return m_sortPending; }

    // A row of the order kept while held: the index of its row among the current ones, or -1 for a
    // shown row whose record went (it stays at its place, removed).
    struct HeldRow
    {
        qsizetype current = -1;
        ManagedObjectID shown;
        bool isRemoved() const { return current < 0; }
    };
    // The rows shown (by their records; a null id stands for a row of no record, the link) kept where
    // they are: each current row at the place its record is shown at, the gone ones at theirs, then
    // the new ones in their own order. Each id is taken once.
    static QList<HeldRow> heldOrder(const QList<ManagedObjectID>& shown,
                                    const QList<ManagedObjectID>& current);

signals:
    void released();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Looks again once the event that may have ended the hold has been handled. A window that
    // closed over the rows leaves the pointer over them before they hear of it: the pointer's place
    // is then asked too.
    void checkSoon(bool askPointer);
    void check(bool askPointer);

    QPointer<QWidget> m_rows;
    bool m_pointerOver = false;
    bool m_sortPending = false;
    bool m_checkQueued = false;
    bool m_askPointer = false;
    bool m_watchingApplication = false;
};

} // namespace tavrel
