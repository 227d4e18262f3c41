#pragma once

#include "platform/store/ManagedObject.h"
#include "platform/ui/CellItemDelegate.h"

#include <memory>

namespace tavrel {

class TQCollectionTableCell;
class TQOutlineView;
class TQTitledGroupTableCell;

// The rows of the collections outline (CollectionsOutlineModel): a group's header, and a collection's
// row with its icon, title, indentation and the box that says whether the shown items are in it. One
// prototype cell per row kind, configured from the row's roles; the list answers the clicks through the
// signals, each with the row's collection.
class CollectionRowDelegate : public CellItemDelegate
{
    Q_OBJECT
public:
    explicit CollectionRowDelegate(TQOutlineView* outline);
    ~CollectionRowDelegate() override;

    TQOutlineView* outline() const;
    // A collection's title opens it, and its share button shows (while the sharing views exist).
    void setTitlesOpenCollections(bool open) { m_titlesOpenCollections = open; }

signals:
    // The box was clicked, leaving it in the state (0 off).
    void stateClicked(const ManagedObjectPtr& collection, int state);
    void titleClicked(const ManagedObjectPtr& collection);
    void shareClicked(const ManagedObjectPtr& collection);

protected:
    Cell* cellForRow(const QModelIndex& index) const override;
    void prototypesWereCopied() override;

private:
    Cell* configureCollectionCell(const QModelIndex& index);

    std::unique_ptr<TQTitledGroupTableCell> m_headerCell;
    std::unique_ptr<TQCollectionTableCell> m_collectionCell;
    bool m_titlesOpenCollections = true;
};

} // namespace tavrel
