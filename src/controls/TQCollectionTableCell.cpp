/*
 * Makes the document row a collection row whose state part is a check box made on first use:
 * stateCell, state and setState all reach the box through checkBox, which enables it from the
 * current online state. From then on onlineChanged keeps it in step, and the box joins the base's
 * subcells.
 */
#include "controls/TQCollectionTableCell.h"

#include "controls/RowCheckBoxCell.h"
#include "controls/TQFileItemToImageTransformer.h"

namespace tavrel {

TQCollectionTableCell::TQCollectionTableCell(const QString& title) : TQDocumentTableCell(title)
{
    // The collection views find the row icons' transformer under this name.
    static const bool registered = [] {
        ValueTransformer::setValueTransformer(std::make_shared<TQFileItemToImageTransformer>(),
                                              kCollectionIconTransformer);
        return true;
    }();
    Q_UNUSED(registered);
}

RowCheckBoxCell& TQCollectionTableCell::checkBox() const
{
    if (!m_checkBox) {
        m_checkBox = std::make_shared<RowCheckBoxCell>();
        m_checkBox->setEnabled(isOnline());
    }
    return *m_checkBox;
}

void TQCollectionTableCell::onlineChanged()
{
    if (m_checkBox)
        m_checkBox->setEnabled(isOnline());
}

std::shared_ptr<Cell> TQCollectionTableCell::stateCell() const
{
    // Called for its side effect, so the returned pointer is never empty.
    checkBox();
    return m_checkBox;
}

int TQCollectionTableCell::state() const
{
    return checkBox().state();
}

void TQCollectionTableCell::setState(int state)
{
    checkBox().setState(state);
}

QRectF TQCollectionTableCell::frameForDateCellInBounds(const QRectF& bounds) const
{
    // A zero size at the state cell's corner, so the date takes no room.
    return {frameForStateCellInBounds(bounds).topLeft(), QSizeF(0, 0)};
}

QList<Cell*> TQCollectionTableCell::subcells() const
{
    QList<Cell*> cells = TQDocumentTableCell::subcells();
    if (m_checkBox)
        cells.append(m_checkBox.get());
    return cells;
}

} // namespace tavrel
