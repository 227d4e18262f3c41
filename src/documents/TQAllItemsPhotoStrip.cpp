// The photo strip of a document row unwound into a bar of large buttons over the row.

#include "controls/TQAnimatingBar.h"
#include "controls/TQBigDocumentTableCell.h"
#include "controls/TQBoxButton.h"
#include "controls/TQDynamicPhotoSubcell.h"
#include "controls/TQHoverdAdaptorButtonCell.h"
#include "controls/TQTableView.h"
#include "controls/TQTitledGroupTableCell.h"
#include "documents/TQAllItemsController.h"
#include "lists/ListModel.h"
#include "platform/system/DMTracker.h"
#include "platform/ui/ImageRegistry.h"
#include "platform/ui/MessageNames.h"

#include <QScrollBar>
#include <QTimer>
#include <cmath>

namespace tavrel {

namespace {

// The side of each square button in the bar, in pixels.
constexpr int kButtonEdge = 48;
// The width each button takes, spacing included, used to count how many fit. For example, a
// 300-pixel bar has room for 5.
constexpr int kButtonPitch = 54;

// The first button of the bar, which rewinds it; it starts hovered and is shown as a link.
std::shared_ptr<TQHoverdAdaptorButtonCell> makeHideCell()
{
    auto hide = std::make_shared<TQHoverdAdaptorButtonCell>(QString());
    hide->setRegularImage(ImageRegistry::pixmap(QStringLiteral("hide")));
    hide->setHoverImage(ImageRegistry::pixmap(QStringLiteral("hide_hover")));
    hide->setAlternateImage(ImageRegistry::pixmap(QStringLiteral("hide_active")));
    hide->setHovered(true);
    hide->setHasLink(true);
    return hide;
}

} // namespace

TQAnimatingBar* TQAllItemsController::photoBar() const
{
    auto* table = qobject_cast<TQTableView*>(const_cast<TQAllItemsController*>(this)->table());
    // Null when the table is not a TQTableView or its overlay is not an animating bar.
    return table ? qobject_cast<TQAnimatingBar*>(table->overlay()) : nullptr;
}

namespace {

// Declared ahead because followPeopleOfRow and unwindOverRow call each other.
void unwindOverRow(TQAllItemsController* list, int row, bool again);

// The unwound strip shows the row's people as the store holds them: a person whose access went (a
// role change refused as removed elsewhere, a poll) leaves it at once, and one added comes.
void followPeopleOfRow(TQAllItemsController* list, TQAnimatingBar* bar)
{
    QAbstractItemModel* model = list->tableView()->model();
    QObject::connect(model, &QAbstractItemModel::dataChanged, bar,
                     [list, bar](const QModelIndex& first, const QModelIndex& last, const QList<int>& roles) {
                         TQTableView* table = list->tableView();
                         // An empty role list stands for all roles, so only changes that name
                         // other roles are ignored.
                         if (!roles.isEmpty() && !roles.contains(ListModel::PeopleRole))
                             return;
                         // The connection lives as long as the bar, but this table may by then
                         // show another overlay or none.
                         if (table->overlay() != bar)
                             return;
                         const int row = table->overlayRow();
                         if (row < first.row() || row > last.row())
                             return;
                         // Made again in its place, once the change has been handled.
                         QTimer::singleShot(0, bar, [list, bar, row] {
                             if (list->tableView()->overlay() == bar)
                                 unwindOverRow(list, row, true);
                         });
                     });
}

void unwindOverRow(TQAllItemsController* list, int row, bool again)
{
    TQTableView* table = list->tableView();
    // Rows out of range and group rows get no strip.
    if (!table || row < 0 || row >= table->model()->rowCount() || list->isGroupRow(row))
        return;
    table->setShouldHighlightSelection(false);
    table->viewport()->update();
    auto* rowCell = dynamic_cast<TQBigDocumentTableCell*>(list->dataCellForRow(row));
    if (!rowCell)
        return;
    QRect rowRect = table->visualRect(table->model()->index(row, 0));
    // A row under the floating group header comes out from under it first.
    const int strip = int(TQTitledGroupTableCell::minCellHeight()) + 1;
    if (rowRect.top() < strip && list->isGroupRow(0)) {
        table->verticalScrollBar()->setValue(table->verticalScrollBar()->value() + rowRect.top() -
                                             int(TQTitledGroupTableCell::minCellHeight()));
        rowRect = table->visualRect(table->model()->index(row, 0));
    }
    const QRectF rowFrame(rowRect);
    // d is the distance from the left edge of the row's static action cell to the row's right
    // edge.
    const qreal d = rowFrame.right() - rowCell->frameForStaticActionCellInBounds(rowFrame).x();
    QRectF barFrame = rowFrame.adjusted(1, 1, -1, -1);
    // The bar is inset one pixel on each side, then narrowed by d + 5.
    barFrame.setWidth(barFrame.width() - d - 5);
    auto* bar = new TQAnimatingBar;
    bar->setBackgroundColor(QColor(255, 255, 255, int(0.95 * 255)));
    bar->setGeometry(barFrame.toRect());
    const QRectF first =
        rowCell->frameForActionCellInBounds(QRectF(0, 0, barFrame.width(), barFrame.height()), 0);
    // The first button is centred on action cell 0, laid out in bar-sized bounds and shifted right
    // by d + 5. Every button gets this same frame, and the bar's deferred layout places them.
    const QRect buttonFrame(int(std::floor(first.center().x() - kButtonEdge / 2.0 + d + 5)),
                            int(std::floor(first.center().y() - kButtonEdge / 2.0)) + 1, kButtonEdge,
                            kButtonEdge);
    // Truncated. For example, 300 / 54 gives 5 places.
    const int places = int(barFrame.width() / kButtonPitch);
    QList<std::shared_ptr<Cell>> cells = rowCell->actionCells();
    // Prepended, so index 0 is always the hide cell.
    cells.prepend(makeHideCell());
    int added = 0;
    for (int i = 0; i < cells.size(); ++i) {
        // The last place shows the row's more-items cell, and the loop stops there. For example, 4
        // places and 6 cells give the hide button, two action buttons and the more button. With 1
        // place, the first button is already the more button; with 0 places, every cell gets a
        // button.
        const bool more = added == places - 1;
        std::shared_ptr<Cell> copy;
        if (more) {
            copy = std::shared_ptr<Cell>(rowCell->moreItemsCell().clone());
        } else {
            copy = std::shared_ptr<Cell>(cells[i]->clone());
            // Copies start unhovered; only the hide cell keeps its hovered look.
            copy->setHovered(false);
        }
        auto* button = new TQBoxButton(copy, bar);
        button->setGeometry(buttonFrame);
        if (more) {
            button->setHiddenBackground(true);
            button->setTarget(list);
            button->setAction(QString(Commands::showItemContacts));
        } else if (i == 0) {
            button->setHiddenBackground(true);
            button->setTarget(list);
            button->setAction(QString(Commands::rewindPhotos));
        } else if (std::dynamic_pointer_cast<TQDynamicPhotoSubcell>(copy)) {
            button->setAction(TQDynamicPhotoSubcell::showQuickDialogAction());
        } else {
            button->setAction(TQHoverdAdaptorButtonCell::showLinkDialogAction());
        }
        // The hide button goes on top. Each later button goes under the bar's first direct child,
        // which is the first button created.
        if (i == 0) {
            button->raise();
        } else {
            const QList<QWidget*> children =
                bar->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
            if (!children.isEmpty() && children.constFirst() != button)
                button->stackUnder(children.constFirst());
        }
        ++added;
        if (more)
            break;
    }
    // The row's buttons must not show through the bar while it is there.
    table->installOverlay(bar);
    // Laid out on the next turn of the event loop, after installation.
    QTimer::singleShot(0, bar, [bar] { bar->layoutSubviews(); });
    followPeopleOfRow(list, bar);
    // Only a fresh unwind is tracked, labelled with the row's count of action cells.
    if (!again)
        DMTracker::defaultTracker()->trackEventInCategory(QStringLiteral("Action"),
                                                          QStringLiteral("ShareAnimation"),
                                                          QString::number(rowCell->actionCells().size()));
}

} // namespace

void TQAllItemsController::unwindPhotos(QObject*)
{
    TQTableView* table = tableView();
    // Works on the row that was pressed, not the selection.
    if (table)
        unwindOverRow(this, pressedRow(), false);
}

void TQAllItemsController::rewindPhotos(QObject*)
{
    // Removes whichever overlay the table shows.
    if (TQTableView* table = tableView())
        table->uninstallOverlay();
}

} // namespace tavrel
