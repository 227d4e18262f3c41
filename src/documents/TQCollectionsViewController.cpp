/*
 * Shows the collections outline for one or several records and acts on clicks in it. The
 * CollectionsOutlineModel holds the collections and each row's box state; the
 * CollectionRowDelegate draws rows and turns clicks into stateClicked, titleClicked and
 * shareClicked, which reach toggleUseStateFor, showCollectionRecord and shareForSelection. setItem
 * and setItems both end in showItems, which hands the records and the state rule to the model and
 * refreshes. A box click sends an assign or unassign request, and its callback rebuilds the
 * outline from the store and refreshes the empty-state views. refresh does nothing until the view
 * is loaded.
 */
#include "documents/TQCollectionsViewController.h"

#include "actions/DocumentActions.h"
#include "controls/TQCollectionTableCell.h"
#include "controls/TQHoverdButtonCell.h"
#include "controls/TQOutlineView.h"
#include "documents/CollectionRowDelegate.h"
#include "documents/DocumentCommandSupport.h"
#include "documents/TQFileViewController.h"
#include "lists/ListModel.h"
#include "lists/QuickSharePresenter.h"
#include "model/Category.h"
#include "platform/system/TQLog.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "window/ActionError.h"
#include "window/ActionRequests.h"
#include "window/TQMainWindowController.h"
#include "window/TQNavigationController.h"
#include "window/ViewClasses.h"

#include <QLabel>
#include <QPointer>

namespace tavrel {

namespace {

using Support = DocumentCommandSupport;

// Pixels of indentation per outline level. It is set when the table is made and again after
// awakeFromNib, so both paths leave the outline with the same indentation.
constexpr int kIndentationPerLevel = 20;

} // namespace

// The model exists from construction on, so setItem or setItems called before the view loads still
// reach it.
TQCollectionsViewController::TQCollectionsViewController(const QString& nibName, QObject* parent)
    : TQItemDetailsController(nibName, parent),
      m_outline(new CollectionsOutlineModel(managedObjectContext(), this))
{}

TQCollectionsViewController::~TQCollectionsViewController() = default;

TQOutlineView* TQCollectionsViewController::outlineView()
{
    return qobject_cast<TQOutlineView*>(table());
}

void TQCollectionsViewController::setItem(const ManagedObjectPtr& item)
{
    m_itemIsList = false;
    // A null item becomes an empty list, so the outline is handed no records rather than a list
    // holding null.
    showItems(item ? QList<ManagedObjectPtr>{item} : QList<ManagedObjectPtr>{});
}

void TQCollectionsViewController::setItems(const QList<ManagedObjectPtr>& items)
{
    m_itemIsList = true;
    showItems(items);
}

void TQCollectionsViewController::showItems(const QList<ManagedObjectPtr>& items)
{
    m_items = items;
    // Only a single record given through setItem becomes the base controller's item; setItems({a})
    // still passes null, so one record left of a list keeps standing as a list.
    TQItemDetailsController::setItem(items.size() == 1 && !m_itemIsList ? items.constFirst() : nullptr);
    // The rule is handed over before the records, so the model already has it when it takes them.
    m_outline->setStateRule(stateRule());
    m_outline->setItems(items);
    // The same rows may be empty for another reason.
    refresh();
}

CollectionsOutlineModel::StateRule TQCollectionsViewController::stateRule() const
{
    return CollectionsOutlineModel::StateRule::Holds;
}

// --- View ---

QAbstractItemView* TQCollectionsViewController::makeTable(QWidget* parent)
{
    auto* outline = new TQOutlineView(parent);
    outline->setIndentation(kIndentationPerLevel);
    outline->setModel(m_outline);
    // Which rows are groups is the model's answer, asked per index each time.
    outline->setGroupTest([this](const QModelIndex& index) { return m_outline->isGroup(index); });
    // The delegate is parented to the outline and is destroyed with it; m_rows is kept for
    // cellForIndex and for its click signals.
    m_rows = new CollectionRowDelegate(outline);
    m_rows->setTitlesOpenCollections(titlesOpenCollections());
    outline->setRowDelegate(m_rows);
    connect(m_rows, &CollectionRowDelegate::stateClicked, this,
            &TQCollectionsViewController::toggleUseStateFor);
    connect(m_rows, &CollectionRowDelegate::titleClicked, this,
            &TQCollectionsViewController::showCollectionRecord);
    // A share click acts on that one collection, and its index gives the row the quick-share view
    // anchors to.
    connect(m_rows, &CollectionRowDelegate::shareClicked, this, [this](const ManagedObjectPtr& collection) {
        shareForSelection({collection}, m_outline->indexOf(collection));
    });
    // Rows act by their boxes and titles and are never selected, which shareForSelection relies on
    // when it passes no unselect step.
    outline->setSelectionMode(QAbstractItemView::NoSelection);
    // Sub-collections show at once; a rebuilt outline opens again, and says why when it is empty.
    connect(m_outline, &QAbstractItemModel::modelReset, outline, &QTreeView::expandAll);
    // Every reset reopens all sub-collections and recomputes which empty-state view shows.
    connect(m_outline, &QAbstractItemModel::modelReset, this, &TQCollectionsViewController::refresh);
    return outline;
}

void TQCollectionsViewController::awakeFromNib()
{
    TQItemDetailsController::awakeFromNib();
    if (TQOutlineView* outline = outlineView())
        outline->setIndentation(kIndentationPerLevel);
}

void TQCollectionsViewController::viewDidInstall()
{
    TQItemDetailsController::viewDidInstall();
    // The model is rebuilt from the store each time the view is installed, then expanded and
    // checked for emptiness in that order.
    m_outline->rebuild();
    outlineView()->expandAll();
    refresh();
}

void TQCollectionsViewController::setSearchString(const QString& searchString)
{
    TQViewController::setSearchString(searchString);
    m_outline->setSearchString(searchString);
}

void TQCollectionsViewController::refresh()
{
    // The empty-state views and the table exist only once the view is loaded.
    if (!isViewLoaded())
        return;
    // An outline with nothing to tick says why: no collection matches, none may take the items (they
    // are collections, or lie inside them), or there is none.
    const bool empty = m_outline->rowCount() == 0;
    // A search counts only when there is a no-search view; without one, an empty result under a
    // search shows the no-items view instead.
    const bool searched = !searchString().isEmpty() && noSearchView();
    // The no-items text says whether collections were left out because of the items, or whether
    // there are simply none.
    if (auto* label = noItemsView()->findChild<QLabel*>(QStringLiteral("labelField")))
        label->setText(StringTable::text(m_outline->leavesOutItemCollections()
                                             ? QStringLiteral("NoCollectionTakesTheItems")
                                             : QStringLiteral("NoCollections")));
    if (QWidget* none = noSearchView())
        none->setVisible(empty && searched);
    noItemsView()->setVisible(empty && !searched);
    // The view that shows is raised above the table so it is not hidden behind the outline.
    if (empty)
        (searched ? noSearchView() : noItemsView())->raise();
    // The viewport is redrawn so the boxes show the model's current state.
    table()->viewport()->update();
}

QString TQCollectionsViewController::noSearchString() const
{
    return StringTable::text(QStringLiteral("NoSearchCollections"));
}

void TQCollectionsViewController::reactivate()
{
    // Coming back to this tab drops any collection views pushed over it.
    if (TQNavigationController* stack = navigationController())
        stack->popToRootController();
}

const CommandTable& TQCollectionsViewController::commands()
{
    using C = TQCollectionsViewController;
    // Built once on first call: new items and editing are always refused here, and share depends
    // only on whether the sharing views exist, not on the items.
    const auto never = [](C&, QObject*) { return false; };
    static const CommandTable table =
        CommandTableOf<C>(TQItemDetailsController::commands())
            .also(Commands::newFakeAction, never)
            .also(Commands::editEntity, never)
            .also(Commands::share, [](C&, QObject*) { return QuickSharePresenter::sharingViewsExist(); });
    return table;
}

// --- Cells ---

Cell* TQCollectionsViewController::cellForIndex(const QModelIndex& index)
{
    // None before makeTable has made the delegate, or for an invalid index.
    return m_rows && index.isValid() ? m_rows->preparedCell(index) : nullptr;
}

// --- Commands ---

void TQCollectionsViewController::toggleUseStateFor(const ManagedObjectPtr& collection, int state)
{
    if (!collection) {
        // A box click with no collection sends nothing and changes nothing.
        TQLog("E: Called Collection Use for no selection");
        return;
    }
    const ActionRequest::Progress progress{Support::identifier("tocollection"), this};
    // The outline offers no collection that would go into itself; one changed since is left out, said.
    const QList<ManagedObjectPtr> placed = state != 0 ? Support::placeableInto(collection, m_items) : m_items;
    if (placed.isEmpty()) {
        // Nothing to send: the rebuild puts the clicked box back to what the store holds.
        m_outline->rebuild();
        return;
    }
    const QVariantList documents = Support::recordValues(placed);
    ActionRequests::execute(state != 0 ? DocumentActions::assignCollection(progress, documents, collection)
                                       : DocumentActions::unassignCollection(progress, documents, collection),
                            Support::callback(this, &TQCollectionsViewController::assignDidFinishWithResult));
}

void TQCollectionsViewController::assignDidFinishWithResult(const QVariant&, const QVariant& error)
{
    TQLog("Received action callback");
    // The error, if any, is reported before the rebuild so the user sees why a box reverted.
    ActionError::processActionError(ActionError::errorFromValue(error));
    // The boxes show what the store holds, whatever the answer.
    m_outline->rebuild();
    refresh();
}

void TQCollectionsViewController::showCollectionRecord(const ManagedObjectPtr& collection)
{
    if (!collection)
        return;
    TQLog("Show collection: %@", Support::titleOf(collection));
    // Null when no view class is registered under the file view name.
    auto* details = ViewClasses::make<TQFileViewController>(TQMainWindowController::kFileViewClass);
    if (!details) {
        TQLog("E: No detail view to show %@", Support::titleOf(collection));
        return;
    }
    details->setItem(collection);
    // Pushed onto the navigation stack when there is one; otherwise the made view is deleted
    // unless ViewClasses marks the class as shared.
    if (TQNavigationController* stack = navigationController())
        stack->pushController(details);
    else if (!ViewClasses::isShared(TQMainWindowController::kFileViewClass))
        delete details;
}

QPoint TQCollectionsViewController::anchorOf(const QModelIndex& row)
{
    TQOutlineView* outline = outlineView();
    // A null point when there is no outline or the row is invalid.
    return outline && row.isValid()
               ? QuickSharePresenter::anchorForRow(outline->viewport(), outline->visualRect(row))
               : QPoint();
}

void TQCollectionsViewController::shareForSelection(const QList<ManagedObjectPtr>& selection,
                                                    const QModelIndex& row)
{
    QuickSharePresenter::share(this, selection, anchorOf(row),
                               [](const QList<ManagedObjectPtr>& documents, const QPoint& point) {
                                   QuickSharePresenter::showShareWith(documents, point, false);
                               },
                               // Outline rows are never selected: nothing to unselect.
                               {});
}

void TQCollectionsViewController::shareWithForSelection(const QList<ManagedObjectPtr>& selection,
                                                        const QModelIndex& row)
{
    QuickSharePresenter::showShareWith(selection, anchorOf(row), false);
}

void TQCollectionsViewController::share(QObject*)
{
    // The dialog is given the shown records and a null point, so it has no row to anchor to.
    QuickSharePresenter::showShareWith(m_items, QPoint(), false);
}

} // namespace tavrel
