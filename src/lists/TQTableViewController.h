#pragma once

#include "lists/ListFetch.h"
#include "platform/ui/MessageNames.h"
#include "window/TQViewController.h"

#include <QPointer>

class QAbstractItemView;

namespace tavrel {

class Cell;
class CellItemDelegate;
class ListModel;
class Notification;
class RowOrderHold;
class RowSelection;
class SpinningIndicator;
class TQNoSearchProvider;

// The base of every list view: a table over a data provider (a ListModel), a spinner while the first
// fetch runs on a background thread, the no-items view (no rows, no search) and the no-search view
// (no rows for the search), refresh on request, the jump to the start, next and previous over group
// rows, and the rule that a click on an in-row button does not select the row.
//
// Subclasses supply the provider (setDataProvider), which rows are group headers (isGroupRow), the
// no-items view and the commands. The table is any item view (makeTable): a plain one-column table
// unless a subclass brings its own, with the row delegate that draws its rows.
class TQTableViewController : public TQViewController
{
    Q_OBJECT
public:
    static inline const QString kSidebarJumpToStartNotification = Notifications::sidebarJumpToStart;
    // The scroll to the top or bottom, in seconds.
    static constexpr double kScrollDuration = 0.75;

    explicit TQTableViewController(const QString& nibName = QString(), QObject* parent = nullptr);
    ~TQTableViewController() override;

    QAbstractItemView* table();
    SpinningIndicator* spinner();
    QWidget* noItemsView();
    QWidget* noSearchView();
    // The provider; the controller owns it.
    ListModel* dataProvider() const { return m_dataProvider; }
    virtual void setDataProvider(ListModel* provider);

    // The text of the no-search view.
    virtual QString noSearchString() const;

    void awakeFromNib() override;
    void viewDidInstall() override;
    void viewWillUninstall() override;
    void setSearchString(const QString& searchString) override;
    void setSortDescriptor(const std::optional<SortDescriptor>& descriptor) override;

    // Reloads the table and shows the no-items or no-search view when there are no rows.
    virtual void refresh();
    // While the stored rows are read (the first screen may show meanwhile).
    bool isFetching() const { return m_fetching; }
    // The rows read and shown first, while the whole list is read.
    static constexpr int kFirstRows = 100;

    void goTop(QObject* sender);
    void goBottom(QObject* sender);
    void selectNext(QObject* sender);
    void selectPrevious(QObject* sender);

    // Whether a user's click or key may select the row (-1: no row).
    virtual bool tableViewShouldSelectRow(int row);
    // Group header rows: none in the base.
    virtual bool isGroupRow(int row) const;
    // The row's full-width cell as the table's row delegate configures it; none draws the row as text.
    virtual Cell* dataCellForRow(int row);

    // share:, deleteEntity: and editEntity: act on the rows: the table must have the keyboard.
    static const CommandTable& commands();
    const CommandTable& commandTable() const override { return commands(); }
    bool tableHasFocus(QObject* item) const;
    void operationDidFinishWithResult(const QVariant& result, const QVariant& error) override;

    // The rows that are selected, read from the selection's ranges once until it changes (see
    // RowSelection): what a reader needs of it (how many, whether a row is among them, the last) is
    // asked there, without listing every row.
    const RowSelection& rowSelection() const;
    // The rows that are selected, in order.
    QList<int> selectedRows() const;
    // Selects exactly that row (none for -1), whatever tableViewShouldSelectRow says.
    void selectRow(int row);

protected:
    QWidget* loadView() override;
    // The list's table; the base makes a one-column table without headers or grid.
    virtual QAbstractItemView* makeTable(QWidget* parent);
    // The view shown when the list is empty without a search.
    virtual QWidget* makeNoItemsView(QWidget* parent);
    // The rows changed (the design's observation of arrangedObjects); nothing in the base.
    virtual void arrangedObjectsDidChange() {}
    // The table took the rows and a selection model of its own (the one before is gone); nothing in
    // the base.
    virtual void tableDidBind() {}
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The rows keep their places while the pointer is over them or a menu or popover is open: a row
    // whose record leaves the list stays where it stood, drawn as removed (ListModel::setRowHold), and
    // the rows take their own order once the hold ends. Called once the table and the provider exist.
    void holdRowsInPlace();
    RowOrderHold* rowHold() const { return m_rowHold; }
    // While the rows of the first fetch are taken: whether they are what a fetch would give now (or
    // the first screen, while the whole list is read), so that the refresh that follows need not
    // fetch them again.
    bool fetchedRowsAreCurrent() const { return m_fetchedRowsCurrent; }

private:
    class RowSelectionModel;

    void prepareContent();
    void fetchAllRows();
    void gotFirstRows(const ListFetchPtr& fetch);
    void gotReady(const ListFetchPtr& fetch);
    void bindTable();
    // Those of the rows that are drawn removed leave the selection, in one change.
    void deselectRemovedRows(const QList<int>& rows);
    void refreshAndSubscribe();
    void scrollTo(bool bottom);
    // The list shows its first row at the top.
    void showFromTop();
    void layoutOverlays();
    void stepWithArrowKey(int direction);

    QPointer<QAbstractItemView> m_table;
    SpinningIndicator* m_spinner = nullptr;
    QWidget* m_noItemsView = nullptr;
    QWidget* m_noSearchView = nullptr;
    TQNoSearchProvider* m_noSearchProvider = nullptr;
    ListModel* m_dataProvider = nullptr;
    CellItemDelegate* m_cellDelegate = nullptr;
    RowSelectionModel* m_selectionModel = nullptr;
    RowOrderHold* m_rowHold = nullptr;
    QMetaObject::Connection m_observation;
    bool m_fetching = false;
    bool m_fetchedRowsCurrent = false;
    bool m_bound = false;
};

} // namespace tavrel
