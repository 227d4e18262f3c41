/*
 * Supplies the cell that paints each row of the collections outline. cellForRow picks the header
 * prototype for group rows and the collection prototype for the rest. configureCollectionCell
 * writes the row's roles into that one shared cell on each call, so the cell holds the last row's
 * values. The click actions are set once per prototype and read the clicked cell's object when
 * clicked. prototypesWereCopied replaces both prototypes with fresh ones.
 */
#include "documents/CollectionRowDelegate.h"

#include "controls/TQCollectionTableCell.h"
#include "controls/TQHoverdButtonCell.h"
#include "controls/TQOutlineView.h"
#include "controls/TQTitledGroupTableCell.h"
#include "controls/ValueTransformer.h"
#include "lists/ListModel.h"
#include "lists/QuickSharePresenter.h"

namespace tavrel {

namespace {

// A top-level row has depth 0 and its child has depth 1.
int depthOf(QModelIndex index)
{
    int depth = 0;
    while ((index = index.parent()).isValid())
        ++depth;
    return depth;
}

} // namespace

CollectionRowDelegate::CollectionRowDelegate(TQOutlineView* outline)
    : CellItemDelegate(outline), m_headerCell(std::make_unique<TQTitledGroupTableCell>(QString())),
      m_collectionCell(std::make_unique<TQCollectionTableCell>(QString()))
{}

CollectionRowDelegate::~CollectionRowDelegate() = default;

TQOutlineView* CollectionRowDelegate::outline() const
{
    return static_cast<TQOutlineView*>(view());
}

void CollectionRowDelegate::prototypesWereCopied()
{
    m_headerCell = std::make_unique<TQTitledGroupTableCell>(QString());
    m_collectionCell = std::make_unique<TQCollectionTableCell>(QString());
}

Cell* CollectionRowDelegate::cellForRow(const QModelIndex& index) const
{
    // cellForRow is const, but it rewrites the prototypes for every row.
    auto* self = const_cast<CollectionRowDelegate*>(this);
    // Roles are read from column 0, whichever column is asked for.
    const QModelIndex row = index.siblingAtColumn(0);
    if (row.data(ListModel::GroupRowRole).toBool()) {
        self->m_headerCell->setTitle(row.data(ListModel::TitleRole).toString());
        return self->m_headerCell.get();
    }
    return self->configureCollectionCell(row);
}

Cell* CollectionRowDelegate::configureCollectionCell(const QModelIndex& index)
{
    const ManagedObjectPtr collection = index.data(ListModel::ObjectRole).value<ManagedObjectPtr>();
    // A row without a collection gets no cell.
    if (!collection)
        return nullptr;
    TQCollectionTableCell& cell = *m_collectionCell;
    // An unset object marks a new prototype. Its actions read the sender's object at click time,
    // so they stay right as the cell moves from row to row.
    if (!cell.representedObject().isValid()) {
        // What every row's cell has alike, set once per prototype.
        cell.setStateAction([this](Cell& sender) {
            if (auto* row = dynamic_cast<TQCollectionTableCell*>(&sender))
                emit stateClicked(row->representedObject().value<ManagedObjectPtr>(), row->state());
        });
        cell.setHasLink(m_titlesOpenCollections);
        // The flag is read only here, so a later change reaches only prototypes made after it.
        if (m_titlesOpenCollections)
            cell.setLinkAction([this](Cell& sender) {
                emit titleClicked(sender.representedObject().value<ManagedObjectPtr>());
            });
        const bool sharing = QuickSharePresenter::sharingViewsExist() && m_titlesOpenCollections;
        cell.setAllowedSharings(sharing);
        if (sharing)
            cell.setButtonAction([this](Cell& sender) {
                if (const ManagedObjectPtr record = sender.representedObject().value<ManagedObjectPtr>())
                    emit shareClicked(record);
            });
        else
            cell.actionCell().setRegularImage(QPixmap());
        cell.setControlView(outline()->viewport());
    }
    cell.setRepresentedObject(QVariant::fromValue(collection));
    cell.setTitle(index.data(ListModel::TitleRole).toString());
    // Looked up once and kept for every later row.
    static const std::shared_ptr<ValueTransformer> icons =
        ValueTransformer::valueTransformerForName(TQCollectionTableCell::kCollectionIconTransformer);
    cell.setPhoto(icons ? icons->transformedValue(QVariant::fromValue(collection)).value<QPixmap>()
                        : QPixmap());
    const auto check = Qt::CheckState(index.data(Qt::CheckStateRole).toInt());
    // Checked gives 1, partly checked -1, and unchecked 0, as stateClicked reports it.
    cell.setState(check == Qt::Checked ? 1 : check == Qt::PartiallyChecked ? -1 : 0);
    // With an indentation of 16, a child of a top-level row (depth 1) is indented 32.
    cell.setIndentation(outline()->indentation() * (depthOf(index) + 1));
    return &cell;
}

} // namespace tavrel
