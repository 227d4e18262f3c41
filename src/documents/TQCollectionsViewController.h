#pragma once

#include "lists/CollectionsOutlineModel.h"
#include "lists/TQItemDetailsController.h"
#include "window/IItemsView.h"

#include <memory>

namespace tavrel {

class CollectionRowDelegate;
class TQOutlineView;

// The collections tab of a document's detail view: every collection of the account in an outline, the
// user's own and those shared with the user, each with a box that says whether the shown item is in
// it. Clicking the box puts the item in or takes it out ("AssignCollections", "UnassignCollections");
// clicking a collection's title opens it; the share commands open the quick-share views for a
// collection. Rows are drawn by the outline's row delegate (CollectionRowDelegate) from its roles.
//
// The item is one record, or a list of records (Organize, TQOrganizeItemsController).
class TQCollectionsViewController : public TQItemDetailsController, public IItemsView
{
    Q_OBJECT
public:
    explicit TQCollectionsViewController(const QString& nibName = QStringLiteral("CollectionsView"),
                                         QObject* parent = nullptr);
    ~TQCollectionsViewController() override;

    CollectionsOutlineModel* outline() const { return m_outline; }
    TQOutlineView* outlineView();
    // The records the boxes are about.
    QList<ManagedObjectPtr> items() const { return m_items; }
    void setItem(const ManagedObjectPtr& item) override;
    // Several records standing as one, even when only one is left.
    void setItems(const QList<ManagedObjectPtr>& items) override;

    void awakeFromNib() override;
    void viewDidInstall() override;
    void setSearchString(const QString& searchString) override;
    void refresh() override;
    QString noSearchString() const override;
    void reactivate() override;

    // The box of a collection was clicked, leaving it in the state (0 off: take the items out).
    void toggleUseStateFor(const ManagedObjectPtr& collection, int state);
    void assignDidFinishWithResult(const QVariant& result, const QVariant& error);
    // Pushes the collection's own view.
    void showCollectionRecord(const ManagedObjectPtr& collection);
    // The quick-share decision for one collection at its row; the share-with dialog for one.
    void shareForSelection(const QList<ManagedObjectPtr>& selection, const QModelIndex& row);
    void shareWithForSelection(const QList<ManagedObjectPtr>& selection, const QModelIndex& row);
    // The share-with dialog for the shown item.
    void share(QObject* sender) override;
    // No new items and no editing here; sharing while the sharing views exist.
    static const CommandTable& commands();
    const CommandTable& commandTable() const override { return commands(); }

    // The row's cell as its row delegate configures it; none beyond the rows.
    Cell* cellForIndex(const QModelIndex& index);

protected:
    QAbstractItemView* makeTable(QWidget* parent) override;
    // How the boxes read the items; the detail tab's rule unless overridden.
    virtual CollectionsOutlineModel::StateRule stateRule() const;
    // A collection's title opens it here; not in the organize window.
    virtual bool titlesOpenCollections() const { return true; }

private:
    void showItems(const QList<ManagedObjectPtr>& items);
    QPoint anchorOf(const QModelIndex& row);

    QList<ManagedObjectPtr> m_items;
    bool m_itemIsList = false;
    CollectionsOutlineModel* m_outline = nullptr;
    CollectionRowDelegate* m_rows = nullptr;
};

} // namespace tavrel
