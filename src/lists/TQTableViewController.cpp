#include "lists/TQTableViewController.h"

#include "controls/SpinningIndicator.h"
#include "lists/ListModel.h"
#include "lists/RowOrderHold.h"
#include "lists/TQNoSearchProvider.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/ThreadDispatch.h"
#include "platform/system/TQLog.h"
#include "platform/ui/Animations.h"
#include "platform/ui/Cell.h"
#include "platform/ui/CellItemDelegate.h"
#include "platform/ui/CurrentEvent.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/RowSelection.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "window/ControlServicesFeed.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>
#include <functional>

namespace tavrel {

// Lets a user's click or key select only the rows the controller allows; the controller's own
// selection passes as it is.
class TQTableViewController::RowSelectionModel : public QItemSelectionModel
{
public:
    RowSelectionModel(QAbstractItemModel* model, TQTableViewController* controller)
        : QItemSelectionModel(model, controller), m_controller(controller)
    {}

    bool programmatic = false;

    using QItemSelectionModel::select;
    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override
    {
        if (programmatic || !(command & (Select | Toggle))) {
            QItemSelectionModel::select(selection, command);
            return;
        }
        // One range per run of rows that may be selected: a range per row would make every later
        // reading and change of the selection (and each row's paint) cost the number of rows.
        QItemSelection allowed;
        for (const QItemSelectionRange& range : selection) {
            int first = -1;
            for (int row = range.top(); row <= range.bottom() + 1; ++row) {
                const bool takes = row <= range.bottom() && m_controller->tableViewShouldSelectRow(row);
                if (takes && first < 0)
                    first = row;
                if (!takes && first >= 0) {
                    allowed.append(
                        QItemSelectionRange(model()->index(first, range.left(), range.parent()),
                                            model()->index(row - 1, range.right(), range.parent())));
                    first = -1;
                }
            }
        }
        // The rows asked about draw again, chosen or not (one update, not one per row).
        if (m_controller->m_table)
            m_controller->m_table->viewport()->update();
        // A refused click leaves the selection as it was.
        if (allowed.isEmpty() && !selection.isEmpty())
            return;
        QItemSelectionModel::select(allowed, command);
    }

private:
    TQTableViewController* m_controller;
};

TQTableViewController::TQTableViewController(const QString& nibName, QObject* parent)
    : TQViewController(nibName, parent)
{}

TQTableViewController::~TQTableViewController()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    disconnect(m_observation);
}

QAbstractItemView* TQTableViewController::table()
{
    view();
    return m_table;
}

SpinningIndicator* TQTableViewController::spinner()
{
    view();
    return m_spinner;
}

QWidget* TQTableViewController::noItemsView()
{
    view();
    return m_noItemsView;
}

QWidget* TQTableViewController::noSearchView()
{
    view();
    return m_noSearchView;
}

void TQTableViewController::setDataProvider(ListModel* provider)
{
    if (provider == m_dataProvider)
        return;
    delete m_dataProvider;
    m_dataProvider = provider;
    m_bound = false;
    if (provider) {
        provider->setParent(this);
        provider->setSearchString(searchString());
        connect(provider, &ListModel::arrangedAsAsked, this, &TQTableViewController::showFromTop);
    }
}

void TQTableViewController::showFromTop()
{
    // Only the rows of a new search, filter or order: a change of the store leaves the rows where they
    // are under the pointer (RowOrderHold), and the list where it was scrolled to.
    if (!m_table)
        return;
    QScrollBar* bar = m_table->verticalScrollBar();
    bar->setValue(bar->minimum());
}

QString TQTableViewController::noSearchString() const
{
    return StringTable::text(QStringLiteral("No search results"));
}

QWidget* TQTableViewController::loadView()
{
    auto* view = new QWidget;
    m_table = makeTable(view);
    m_table->setObjectName(QStringLiteral("table"));
    // Rows with parts usable only online take the flag from the list they are drawn in.
    ControlServicesFeed::followConnection(m_table);
    m_spinner = new SpinningIndicator(view);
    m_spinner->setObjectName(QStringLiteral("spinner"));
    m_noItemsView = makeNoItemsView(view);
    m_noItemsView->setObjectName(QStringLiteral("noItemsView"));
    m_noItemsView->hide();
    view->installEventFilter(this);
    m_table->installEventFilter(this);
    return view;
}

QAbstractItemView* TQTableViewController::makeTable(QWidget* parent)
{
    auto* table = new QTableView(parent);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->setShowGrid(false);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setFrameShape(QFrame::NoFrame);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    return table;
}

QWidget* TQTableViewController::makeNoItemsView(QWidget* parent)
{
    return TQNoSearchProvider::makeMessageView(parent, StringTable::text(QStringLiteral("NoItems")));
}

void TQTableViewController::awakeFromNib()
{
    TQViewController::awakeFromNib();
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(this, kSidebarJumpToStartNotification, QVariant(), [this](const Notification&) {
        // Only a list that is in a view tree jumps.
        if (isViewLoaded() && view()->parentWidget())
            goTop(nullptr);
    });
    center.addObserver(this, kRefreshIfInstalledNotification, QVariant(), [this](const Notification&) {
        if (isInstalled())
            refresh();
    });
    // No type-to-select: keys are commands.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Above the table; the first refresh decides whether it shows.
    m_noSearchProvider = new TQNoSearchProvider(this);
    m_noSearchView = m_noSearchProvider->view();
    m_noSearchView->setParent(view());
    m_noSearchProvider->labelField()->setText(noSearchString());
    m_noSearchView->setObjectName(QStringLiteral("noSearchView"));
    m_noSearchView->hide();
    layoutOverlays();
}

void TQTableViewController::layoutOverlays()
{
    QWidget* container = view();
    const QRect bounds = container->rect();
    // A table inside a scroll view of its own (pull to refresh) is laid out through it.
    QWidget* host = m_table;
    while (host->parentWidget() && host->parentWidget() != container)
        host = host->parentWidget();
    host->setGeometry(bounds);
    m_noItemsView->setGeometry(bounds);
    if (m_noSearchView)
        m_noSearchView->setGeometry(bounds);
    const QSize spin = m_spinner->sizeHint();
    m_spinner->setGeometry(QRect(bounds.center() - QPoint(spin.width() / 2, spin.height() / 2), spin));
    m_spinner->raise();
}

bool TQTableViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (isViewLoaded() && watched == view() && event->type() == QEvent::Resize)
        layoutOverlays();
    if (watched == m_table && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && key->modifiers() == Qt::NoModifier) {
            stepWithArrowKey(key->key() == Qt::Key_Down ? 1 : -1);
            return true;
        }
    }
    return TQViewController::eventFilter(watched, event);
}

void TQTableViewController::viewDidInstall()
{
    // The base's hook is not run: a list does its own responder work.
    if (isInstalled())
        return;
    setIsInstalled(true);
    QAbstractItemView* table = this->table();
    table->setFocus();
    // The controller answers right after the table.
    if (!ResponderChain::respondersBehind(table).contains(this))
        ResponderChain::insertResponder(table, this);
    if (m_dataProvider && m_dataProvider->count() == 0) {
        // The table shows as it is (empty) until the stored rows come: a table painted through an
        // opacity effect is left black by the X backing store where its viewport should be.
        m_spinner->startAnimation();
        prepareContent();
        return;
    }
    QMetaObject::invokeMethod(
        this, [this] { refreshAndSubscribe(); }, Qt::QueuedConnection);
}

void TQTableViewController::viewWillUninstall()
{
    TQViewController::viewWillUninstall();
    if (isInstalled())
        disconnect(m_observation);
}

namespace {
// Runs a fetch on a thread of its own, then calls `ready` on the receiver's thread. The fetch keeps
// nothing of the receiver: a list that goes meanwhile never hears of it.
void fetchInBackground(const ListFetchPtr& fetch, QObject* receiver, std::function<void()> ready,
                       bool logFailure = true)
{
    ThreadDispatch::runInBackground(
        [fetch, logFailure] {
            if (!fetch->run() && logFailure)
                TQLog("E: Cannot fetch Files from CoreData: %@", fetch->error().localizedDescription());
        },
        receiver, std::move(ready));
}
} // namespace

void TQTableViewController::prepareContent()
{
    m_fetching = true;
    // The first screen is read alone by one indexed query (a millisecond or two) and shown at once;
    // the whole list is read after it on another thread and takes its place when it comes.
    if (const ListFetchPtr first = m_dataProvider->makeFirstRowsFetch(kFirstRows)) {
        fetchInBackground(
            first, this,
            [this, first] {
                gotFirstRows(first);
                fetchAllRows();
            },
            false);
        return;
    }
    fetchAllRows();
}

void TQTableViewController::fetchAllRows()
{
    if (!m_dataProvider) {
        m_fetching = false;
        m_spinner->stopAnimation();
        return;
    }
    const ListFetchPtr fetch = m_dataProvider->makeFetch();
    fetchInBackground(fetch, this, [this, fetch] { gotReady(fetch); });
}

void TQTableViewController::gotFirstRows(const ListFetchPtr& fetch)
{
    // The first rows no longer fit the list (its order changed meanwhile).
    if (!m_dataProvider || !m_dataProvider->adoptFirstRows(*fetch))
        return;
    m_spinner->stopAnimation();
    bindTable();
    // The list is being read: a refresh shows these rows without fetching them again.
    m_fetchedRowsCurrent = true;
    refresh();
    m_fetchedRowsCurrent = false;
    if (rowSelection().isEmpty() && m_dataProvider->count() > 1)
        selectRow(1);
}

void TQTableViewController::gotReady(const ListFetchPtr& fetch)
{
    m_fetching = false;
    m_spinner->stopAnimation();
    m_fetchedRowsCurrent = m_dataProvider && m_dataProvider->adoptFetch(*fetch);
    bindTable();
    refreshAndSubscribe();
    m_fetchedRowsCurrent = false;
    // What a search filters is read behind the rows, so that the first character typed finds it.
    if (m_dataProvider)
        m_dataProvider->prepareSearchInBackground(fetch);
}

void TQTableViewController::bindTable()
{
    if (m_bound || !m_dataProvider)
        return;
    m_bound = true;
    QItemSelectionModel* old = m_table->selectionModel();
    m_table->setModel(m_dataProvider);
    m_selectionModel = new RowSelectionModel(m_dataProvider, this);
    m_table->setSelectionModel(m_selectionModel);
    if (old && old != m_selectionModel)
        old->deleteLater();
    // A table with a cell bridge of its own keeps it.
    if (!m_cellDelegate && !qobject_cast<CellItemDelegate*>(m_table->itemDelegate()))
        m_cellDelegate = new CellItemDelegate(
            m_table, [this](const QModelIndex& index) { return dataCellForRow(index.row()); });
    tableDidBind();
}

void TQTableViewController::holdRowsInPlace()
{
    if (m_rowHold || !m_table || !m_dataProvider)
        return;
    m_rowHold = new RowOrderHold(m_table->viewport(), this);
    const QPointer<RowOrderHold> hold = m_rowHold;
    m_dataProvider->setRowHold([hold] { return hold && hold->isHeld(); });
    connect(m_dataProvider, &ListModel::heldOrderKept, m_rowHold, &RowOrderHold::sortWhenReleased);
    // Let go: the rows take their own order, and what went goes.
    connect(m_rowHold, &RowOrderHold::released, this, [this] {
        if (m_dataProvider)
            m_dataProvider->rearrangeObjects();
    });
    // A row that went stays unselected: nothing acts on it, and it is not drawn as chosen. The rows
    // that went together leave the selection as one change, whatever their number.
    connect(m_dataProvider, &ListModel::removedRowsChanged, this,
            &TQTableViewController::deselectRemovedRows);
}

void TQTableViewController::deselectRemovedRows(const QList<int>& rows)
{
    QItemSelectionModel* selection = m_table ? m_table->selectionModel() : nullptr;
    if (!selection || !m_dataProvider)
        return;
    const RowSelection& selected = RowSelection::of(selection);
    QItemSelection going;
    const auto take = [this, &going](int first, int last) {
        going.append(QItemSelectionRange(m_dataProvider->index(first), m_dataProvider->index(last)));
    };
    int first = -1;
    int last = -1;
    for (const int row : rows) {
        if (!m_dataProvider->isRemovedRow(row) || !selected.contains(row))
            continue;
        if (first >= 0 && row == last + 1) {
            last = row;
            continue;
        }
        if (first >= 0)
            take(first, last);
        first = last = row;
    }
    if (first >= 0)
        take(first, last);
    if (!going.isEmpty())
        selection->select(going, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
}

void TQTableViewController::refreshAndSubscribe()
{
    if (!m_dataProvider)
        return;
    // A list whose provider was filled before it was first shown is bound here.
    bindTable();
    m_dataProvider->setAutomaticallyPreparesContent(true);
    refresh();
    disconnect(m_observation);
    m_observation = connect(m_dataProvider, &ListModel::arrangedObjectsChanged, this,
                            [this] { arrangedObjectsDidChange(); });
    const RowSelection& selected = rowSelection();
    if (selected.isEmpty()) {
        // The second row: the first is often a group header. Fewer rows: nothing.
        if (m_dataProvider->count() > 1)
            selectRow(1);
    } else {
        m_table->scrollTo(m_dataProvider->index(selected.first()));
    }
}

void TQTableViewController::refresh()
{
    if (!isViewLoaded())
        return;
    m_table->viewport()->update();
    const int rows = m_dataProvider ? m_dataProvider->count() : 0;
    const bool searching = searchString().length() > 0;
    // While the stored rows are being read, an empty list is not yet known to be empty.
    m_noItemsView->setHidden(!(rows == 0 && !searching && !m_fetching));
    m_noSearchView->setHidden(!(rows == 0 && searching && !m_fetching));
    if (!m_noItemsView->isHidden())
        m_noItemsView->raise();
    if (!m_noSearchView->isHidden())
        m_noSearchView->raise();
}

void TQTableViewController::setSearchString(const QString& searchString)
{
    TQViewController::setSearchString(searchString);
    if (m_dataProvider)
        m_dataProvider->setSearchString(searchString);
    if (isInstalled())
        refresh();
}

void TQTableViewController::setSortDescriptor(const std::optional<SortDescriptor>& descriptor)
{
    TQViewController::setSortDescriptor(descriptor);
    if (m_dataProvider && descriptor)
        m_dataProvider->setSortDescriptors({*descriptor});
}

void TQTableViewController::goTop(QObject*)
{
    scrollTo(false);
}

void TQTableViewController::goBottom(QObject*)
{
    scrollTo(true);
}

void TQTableViewController::scrollTo(bool bottom)
{
    QScrollBar* bar = table()->verticalScrollBar();
    Animations::start(Animations::property(bar, "value", bottom ? bar->maximum() : bar->minimum(),
                                           kScrollDuration, Animations::Curve::EaseOut, this));
}

const RowSelection& TQTableViewController::rowSelection() const
{
    return RowSelection::of(m_table ? m_table->selectionModel() : nullptr);
}

QList<int> TQTableViewController::selectedRows() const
{
    return rowSelection().rows();
}

void TQTableViewController::selectRow(int row)
{
    if (!m_table || !m_table->model())
        return;
    QItemSelectionModel* selection = m_table->selectionModel();
    if (m_selectionModel)
        m_selectionModel->programmatic = true;
    if (row < 0 || row >= m_table->model()->rowCount()) {
        selection->clearSelection();
    } else {
        const QModelIndex index = m_table->model()->index(row, 0);
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_table->scrollTo(index);
    }
    if (m_selectionModel)
        m_selectionModel->programmatic = false;
    m_table->viewport()->update();
}

void TQTableViewController::selectNext(QObject*)
{
    const int rows = m_table && m_table->model() ? m_table->model()->rowCount() : 0;
    if (rows == 0)
        return;
    const int last = rowSelection().last();
    // From nothing, or from the last row, the first row is next.
    int target = last < 0 ? 0 : last + 1;
    if (target >= rows)
        target = 0;
    // One group header is stepped over; past the end the list starts again.
    if (isGroupRow(target))
        target = target + 1 < rows ? target + 1 : 0;
    selectRow(target);
}

void TQTableViewController::selectPrevious(QObject*)
{
    const int rows = m_table && m_table->model() ? m_table->model()->rowCount() : 0;
    if (rows == 0)
        return;
    const int last = rowSelection().last();
    // From nothing, or from the first row, the last row is previous.
    int target = last <= 0 ? rows - 1 : last - 1;
    if (isGroupRow(target))
        target = target == 0 ? rows - 1 : target - 1;
    selectRow(target);
}

void TQTableViewController::stepWithArrowKey(int direction)
{
    const int rows = m_table->model() ? m_table->model()->rowCount() : 0;
    const RowSelection& selected = rowSelection();
    int target = selected.isEmpty() ? (direction > 0 ? 0 : rows - 1)
                                    : (direction > 0 ? selected.last() : selected.first()) + direction;
    // Arrow keys step over every header and stop at the ends.
    while (target >= 0 && target < rows && !tableViewShouldSelectRow(target))
        target += direction;
    if (target >= 0 && target < rows)
        selectRow(target);
}

bool TQTableViewController::tableViewShouldSelectRow(int row)
{
    if (row == -1)
        return true;
    // A row kept in place for a record that went offers nothing to act on.
    if (isGroupRow(row) || (m_dataProvider && m_dataProvider->isRemovedRow(row)))
        return false;
    const QEvent::Type type = CurrentEvent::type();
    const Qt::MouseButton button = CurrentEvent::button();
    if (type != QEvent::MouseButtonPress || (button != Qt::LeftButton && button != Qt::RightButton))
        return true;
    // Only the row under the pointer can have been pressed on an in-row button: the others of a
    // range (a shift-click) are not configured to be asked.
    const QPointF at = CurrentEvent::mousePosition(m_table->viewport());
    const QRectF frame = m_table->visualRect(m_table->model()->index(row, 0));
    if (!frame.contains(at))
        return true;
    Cell* cell = dataCellForRow(row);
    return !cell || !(cell->hitTest(at, frame) & Cell::NoSelect);
}

bool TQTableViewController::isGroupRow(int) const
{
    return false;
}

Cell* TQTableViewController::dataCellForRow(int row)
{
    // The row delegate of the list's table draws the rows; the plain bridge of a plain table asks here.
    auto* cells = m_table ? qobject_cast<CellItemDelegate*>(m_table->itemDelegate()) : nullptr;
    QAbstractItemModel* model = m_table ? m_table->model() : nullptr;
    if (!cells || cells == m_cellDelegate || !model || row < 0 || row >= model->rowCount())
        return nullptr;
    return cells->preparedCell(model->index(row, 0));
}

const CommandTable& TQTableViewController::commands()
{
    using C = TQTableViewController;
    static const CommandTable table = CommandTableOf<C>(TQViewController::commands())
                                          .also(Commands::share, &C::tableHasFocus)
                                          .also(Commands::deleteEntity, &C::tableHasFocus)
                                          .also(Commands::editEntity, &C::tableHasFocus);
    return table;
}

bool TQTableViewController::tableHasFocus(QObject*) const
{
    QWidget* window = m_table ? m_table->window() : nullptr;
    return window && window->focusWidget() == m_table;
}

void TQTableViewController::operationDidFinishWithResult(const QVariant& result, const QVariant& error)
{
    TQViewController::operationDidFinishWithResult(result, error);
    refresh();
}

} // namespace tavrel
