#pragma once

#include "controls/PullToRefreshScrollView.h"
#include "controls/TQTableViewDelegate.h"
#include "documents/SelectionFacts.h"
#include "lists/TQFirstLevelViewController.h"
#include "platform/store/ManagedObject.h"
#include "platform/ui/CommandRight.h"
#include "platform/ui/MessageNames.h"

#include <QItemSelection>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;

namespace tavrel {

class Cell;
class DocumentRowDelegate;
class Notification;
class SpinningIndicator;
class TQAllItemsCommands;
class TQAllItemsDragging;
class TQAllItemsQuickLook;
class TQAnimatingBar;
class TQAllItemsRowMenus;
class TQFloatingLabelController;
class TQGroupWrapper;
class TQTableView;
class TQTimeGroupedFilesController;

// The list of every document and collection of the signed-in account: document rows interleaved with
// the group headers its provider (a TQTimeGroupedFilesController) puts in for the chosen sort. Its row
// delegate (DocumentRowDelegate) draws each row with one of two prototype cells (a header's, a
// document's) configured from the row's roles, so a change of a record reaches the screen as the
// provider's dataChanged for that row; the list answers the clicks on a row's parts by its signals. It keeps
// the selection sensible across refreshes, follows three notifications and renames in place. Main thread
// only.
//
// Its jobs are classes of their own: the commands and their callbacks (TQAllItemsCommands, behind the
// list in the responder chain), their validation (TQAllItemsValidation) and the row menus
// (TQAllItemsRowMenus, the visibility menu made when its button is pressed, for that row).
class TQAllItemsController : public TQFirstLevelViewController,
                             public TQTableViewDelegate,
                             public PullToRefreshDelegate,
                             public CommandRightsSource
{
    Q_OBJECT
    Q_PROPERTY(bool hiddenFiles READ hiddenFiles WRITE setHiddenFiles)
public:
    static inline const QString kShowEmailProfileNotification = Notifications::showEmailProfile;
    // The tags of the row menu's items that validation reads.
    static constexpr int kOpenWithTag = 1001;
    static constexpr int kChangeOwnerTag = 1005;
    static constexpr int kOpenInBrowserTag = 2001;
    static constexpr int kOpenWithFixedItemTag = 200;

    explicit TQAllItemsController(const QString& nibName = QStringLiteral("AllItemsView"),
                                  QObject* parent = nullptr);
    ~TQAllItemsController() override;

    // --- Set-up and life cycle ---
    void awakeFromNib() override;
    void viewDidInstall() override;
    void viewWillUninstall() override;
    void tableDidBind() override;
    // Selects the first document row and scrolls to the top.
    void reactivate() override;
    void refresh() override;
    int contentType() const override { return DocumentsContent; }
    // The commands this list answers itself (the row's share button) need the rights of the records its
    // command set acts on.
    bool grantsRight(const CommandRight& declared, QObject* item) override;
    const QWidget* onlineView() override;
    QString noSearchString() const override;
    // The rows this list shows in its own place of the window, read at each fetch: the filtering view
    // that wraps the list gives it this filter. The all-items list shows what is not trashed.
    virtual Predicate placePredicate() const;

    // The filtering view that hosts the list; not owned.
    QObject* owner() const { return m_owner; }
    void setOwner(QObject* owner) { m_owner = owner; }
    // The commands, their validation's menus and the row menus.
    TQAllItemsCommands* documentCommands() const { return m_commands; }
    TQAllItemsRowMenus* rowMenus();
    TQAllItemsQuickLook* quickLook() const { return m_quickLook; }
    TQAllItemsDragging* dragging() const { return m_dragging; }
    // The contextual menu of every document row.
    QMenu* rowMenu();
    // Files inside collections are hidden; the filter reads it.
    bool hiddenFiles() const { return m_hiddenFiles; }
    void setHiddenFiles(bool hidden) { m_hiddenFiles = hidden; }
    // The spinner over the list while Quick Look downloads a preview.
    SpinningIndicator* quickLookProgress() const { return m_quickLookProgress; }
    // The floating name label that hovering photos and links show; made on first use.
    TQFloatingLabelController* labelController();

    // --- Content ---
    void setSortDescriptor(const std::optional<SortDescriptor>& descriptor) override;
    void setDataProvider(ListModel* provider) override;
    void setSearchString(const QString& searchString) override;
    // The provider as its class; null when another was set.
    TQTimeGroupedFilesController* groupedProvider() const;
    // Pull-to-refresh: asks the window for an incremental synchronisation.
    void ptrScrollViewDidTriggerRefresh(QObject* sender) override;

    // --- Rows ---
    // The record of a document row; none for a header row, a row kept for a record that went, and
    // beyond the rows.
    ManagedObjectPtr recordAtRow(int row) const;
    // The header of a group row; none otherwise.
    std::shared_ptr<const TQGroupWrapper> groupAtRow(int row) const;
    int rowOfRecord(const ManagedObjectPtr& record) const;
    // The records of the selected rows, in row order (headers left out).
    QList<ManagedObjectPtr> selectedRecords() const;
    // The first of them, at most that many (enough to tell one from several without reading all).
    QList<ManagedObjectPtr> selectedRecords(int atMost) const;
    // What validation reads of the records the list's commands act on (the selected ones, or the row
    // a contextual menu was opened on alone when it lies outside the selection), gathered from the
    // rows' kept facts once per selection: a menu's validators, the toolbar and the keys share one
    // gathering, whatever the number of rows, and no record is read for it.
    const SelectionFacts& commandFacts() const;
    // The facts of a record's row; none for a header, a row kept for a record that went, and beyond
    // the rows. A document changed and not saved says its facts itself: a pass over many rows asks
    // hasUnsavedDocuments() once and hands it to each row.
    std::optional<DocumentFacts::Facts> factsOfRow(int row) const;
    std::optional<DocumentFacts::Facts> factsOfRow(int row, bool unsavedDocuments) const;
    bool hasUnsavedDocuments() const;
    // The rows the list's commands act on (as commandFacts()), each with its facts, in row order.
    void forEachCommandRow(const std::function<void(int row, DocumentFacts::Facts facts)>& visit) const;
    // Each selected row with its facts, in row order (group rows and removed rows have none).
    void forEachSelectedRow(const std::function<void(int row, DocumentFacts::Facts facts)>& visit) const;
    // The row a contextual menu was opened on, -1 when none.
    int clickedRow() const;
    // The row last pressed (a row's own buttons send their commands from the list, not from the row),
    // -1 when none.
    int pressedRow() const;
    TQTableView* tableView();

    // --- Table delegate and data source ---
    bool respondsTo(Method method) const override;
    bool tableViewShouldSelectRow(TQTableView* table, int row) override;
    void open(TQTableView* table) override;
    void deleteEntity(TQTableView* table) override;
    // Space: the preview window.
    void activateQuickLook(TQTableView* table) override;
    QMimeData* tableViewMimeDataForRows(TQTableView* table, const QList<int>& rows) override;
    QPixmap dragImageForRows(TQTableView* table, const QList<int>& rows, QPoint* offset) override;
    qreal heightOfRow(int row) const;
    bool isGroupRow(int row) const override;
    bool tableViewShouldSelectRow(int row) override;
    bool shouldEditRow(int row) const;
    bool shouldTrackCellOfRow(int row) const;
    // Items the user touched lose their new mark: the rows the change selected, never the whole
    // selection again (a change that only let rows go reads nothing).
    void tableViewSelectionDidChange(const QItemSelection& selected);

    // --- Notifications ---
    void onToggleFilesInsideFolders(const Notification& notification);
    void onShowEmailProfileRequested(const Notification& notification);
    void onNewDocumentCreated(const Notification& notification);

    // --- Cells of a row (the people strip) ---
    // Unfolds a row's photo strip; the sender is the photo or link cell's row record.
    void unwindPhotos(QObject* sender);
    // The hide button of the unwound strip: the bar leaves.
    void rewindPhotos(QObject* sender);
    // The bar of the unwound strip while it is over a row.
    TQAnimatingBar* photoBar() const;
    // The share button of a row: shares that row's record.
    void shareOneWith(QObject* sender);

    // The commands the base class declares go to the commands, and so do those of the rows' cells
    // whose target is the list.
    void editEntity(QObject* sender) override;
    void deleteEntity(QObject* sender) override;
    void share(QObject* sender) override;
    static const CommandTable& commands();
    const CommandTable& commandTable() const override { return commands(); }

protected:
    QWidget* loadView() override;
    QAbstractItemView* makeTable(QWidget* parent) override;
    void arrangedObjectsDidChange() override;
    // A list of its own commands puts them in place of these (the list owns them).
    void setCommands(TQAllItemsCommands* commands);
    // The delegate drawing the rows, made with the table; a list about one person draws its own.
    virtual DocumentRowDelegate* makeRowDelegate(TQTableView* table);
    DocumentRowDelegate* rowDelegate();
    // The widget the row cells are drawn in: the sender of their actions.
    QWidget* hostWidget();

private:
    void noteHeightOfRows();
    void selectFirstDocumentRow();
    // The views follow the provider's rows: heights, the no-items views, a repaint.
    void refreshViews();
    // Changes what the provider is asked for (order, filter), then refreshes once.
    void changeRequest(const std::function<void()>& change);

    TQAllItemsCommands* m_commands = nullptr;
    TQAllItemsQuickLook* m_quickLook = nullptr;
    TQAllItemsDragging* m_dragging = nullptr;
    TQAllItemsRowMenus* m_rowMenus = nullptr;
    DocumentRowDelegate* m_rowDelegate = nullptr;
    // The item a row's own control is validated with, standing for the row's record.
    QObject m_rowItem;
    // Counts refreshViews(), to tell whether a change has brought the views up to date.
    quint64 m_viewsRefreshed = 0;
    QPointer<QObject> m_owner;
    TQFloatingLabelController* m_labelController = nullptr;
    bool m_hiddenFiles = false;
    SpinningIndicator* m_quickLookProgress = nullptr;
    // The last gathering of commandFacts() and what it was gathered from: the selection's reading,
    // the row a menu was opened on, the provider's reading of the facts.
    struct CommandFactsOrigin
    {
        quint64 selection = 0;
        int clicked = -1;
        quint64 facts = 0;
        bool operator==(const CommandFactsOrigin&) const = default;
    };
    mutable SelectionFacts m_commandFacts;
    mutable std::optional<CommandFactsOrigin> m_commandFactsOrigin;
};

} // namespace tavrel
