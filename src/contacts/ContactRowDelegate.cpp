/*
 * Supplies the table's cell for each row: group rows reuse one header prototype titled from the
 * row, and person rows reuse one contact prototype, built lazily in the simple or big layout and
 * refilled from five model roles each time. A click on the name link, a double click on the photo
 * or a click on the more-items cell emits profileClicked. Changing the layout or copying the
 * prototypes discards the contact cell, so the next person row builds it anew.
 */
#include "contacts/ContactRowDelegate.h"

#include "contacts/TQAlphaGroupedContactsController.h"
#include "controls/TQHoverdAdaptorButtonCell.h"
#include "controls/TQLinkTitleSubcell.h"
#include "controls/TQSimpleBigContactTableCell.h"
#include "controls/TQTableView.h"
#include "controls/TQTitledGroupTableCell.h"
#include "lists/ListModel.h"
#include "platform/ui/StringTable.h"

#include <QMenu>
#include <QModelRoleDataSpan>
#include <array>

namespace tavrel {

ContactRowDelegate::ContactRowDelegate(TQTableView* table)
    : TQTableRowDelegate(table), m_headerCell(std::make_unique<TQTitledGroupTableCell>(QString()))
{}

ContactRowDelegate::~ContactRowDelegate() = default;

void ContactRowDelegate::setRowMenu(QMenu* menu)
{
    m_rowMenu = menu;
    // Only a cell already made needs the menu; one made later takes m_rowMenu when it is built.
    if (m_contactCell)
        m_contactCell->setMenu(menu);
}

void ContactRowDelegate::setSimpleLayout(bool simple)
{
    if (simple == m_simple)
        return;
    m_simple = simple;
    // Dropping the prototype makes the next person row build the cell of the new layout.
    m_contactCell.reset();
}

void ContactRowDelegate::prototypesWereCopied()
{
    // The header is made anew now, the person's cell at the next person row.
    m_headerCell = std::make_unique<TQTitledGroupTableCell>(QString());
    m_contactCell.reset();
}

Cell* ContactRowDelegate::cellForRow(const QModelIndex& index) const
{
    // cellForRow is const, but it must build and refill the shared prototype.
    auto* self = const_cast<ContactRowDelegate*>(this);
    if (index.data(ListModel::GroupRowRole).toBool()) {
        m_headerCell->setTitle(index.data(ListModel::TitleRole).toString());
        return m_headerCell.get();
    }
    return self->configureContactCell(index);
}

Cell* ContactRowDelegate::configureContactCell(const QModelIndex& index)
{
    // Size counts the five roles and sizes the array; the others index it.
    enum { Object, Title, Subtitle, Count, Photo, Size };
    std::array<QModelRoleData, Size> roles = {
        QModelRoleData(ListModel::ObjectRole), QModelRoleData(ListModel::TitleRole),
        QModelRoleData(ListModel::SubtitleRole),
        QModelRoleData(TQAlphaGroupedContactsController::SharedCountRole),
        QModelRoleData(ListModel::ThumbnailRole)};
    // One call fetches all five roles of the row.
    index.model()->multiData(index, roles);
    const ManagedObjectPtr record = roles[Object].data().value<ManagedObjectPtr>();
    // A row without a record gets no cell.
    if (!record)
        return nullptr;
    if (!m_contactCell) {
        // What every row's cell has alike, set once per prototype.
        if (m_simple)
            m_contactCell = std::make_unique<TQSimpleBigContactTableCell>(QString());
        else
            m_contactCell = std::make_unique<TQBigContactTableCell>(QString());
        TQBigContactTableCell& cell = *m_contactCell;
        cell.setTarget(m_target);
        cell.setMenu(m_rowMenu);
        // One action serves the more-items cell and the photo's double click.
        const Cell::Action profile = [this](Cell&) { emit profileClicked(); };
        cell.moreItemsCell().setAction(profile);
        if (const auto& photo = cell.photoCell())
            photo->setDoubleAction(profile);
        cell.setControlView(table()->viewport());
    }
    TQBigContactTableCell& cell = *m_contactCell;
    cell.setRepresentedObject(QVariant::fromValue(record));
    cell.setTitle(roles[Title].data().toString());
    // The title's subcell comes with the first title (and again after a row without one).
    if (const auto& title = cell.titleCell(); title && !title->action()) {
        title->setHasLink(true);
        title->setAction([this](Cell&) { emit profileClicked(); });
    }
    cell.setSubtitle(roles[Subtitle].data().toString());
    cell.setPhoto(roles[Photo].data().value<QPixmap>());
    const int shared = roles[Count].data().toInt();
    // The simple cell shows the count itself; the big one shows a more-items link whose title says
    // the count.
    if (auto* simple = dynamic_cast<TQSimpleBigContactTableCell*>(&cell)) {
        simple->setSharedItemsCount(shared);
    } else {
        // With 0 shared the link shows only when the cell would anyway; 1 reads "OneSharedItem", 3
        // reads the "SharedItems" format with 3.
        cell.setShouldAlwaysShowMoreItems(shared > 0);
        cell.moreItemsCell().setTitle(shared == 1
                                          ? StringTable::text(QStringLiteral("OneSharedItem"))
                                          : StringTable::format(QStringLiteral("SharedItems"), shared));
    }
    return &cell;
}

} // namespace tavrel
