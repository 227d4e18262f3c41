#pragma once

#include "lists/ListFetch.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/Predicate.h"
#include "platform/store/SortDescriptor.h"

#include <QAbstractListModel>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>

namespace tavrel {

class ListFetches;
class ListSearchBase;
class ObjectsDidChangeNotification;

// The rows of a list: the records of an entity that match a filter and the search, in the order of
// the sort descriptors. It stands where the design has an array controller (arrangedObjects,
// fetchWithRequest, automaticallyPreparesContent, rearrangeObjects).
//
// The search text is only ever the argument of the search format ("title CONTAINS[cd] %@"; every %@
// receives the text), so quotes, %, * and backslashes in it match literally.
// While only the text of such a search of one text attribute changes, the rows are filtered in memory
// (ListSearchBase). Anything that may have changed what the store holds, and unsaved changes of the
// entities the fetch reads (not of others, such as a cached file's bookkeeping), make the next search
// fetch again.
//
// Rows are kept as record ids and turned into the main context's records when asked, so a list of
// 100,000 rows loads only the records that are shown. The first fetch can run on another thread
// (makeFetch, ListFetch::run, adoptFetch), behind a fetch of the first screen alone
// (makeFirstRowsFetch, adoptFirstRows; both ListFetches); later, while the model prepares its content
// automatically, each change of the main context's records moves, inserts, removes or redraws the rows
// concerned, never resetting the whole list for a change. Only an arrangement that removes or inserts more
// than a few dozen separate runs of rows (a new search or grouping of a long list) resets it, which is one
// pass where row-by-row updates would move the rows below each run again (RowsDiff).
class ListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    // What a row shows, one role per fact, so that a view draws a row from its index alone and a change
    // of a record redraws only the facts it changed. The base answers the record, its id and its title;
    // the document lists answer the rest.
    enum Role {
        ObjectRole = Qt::UserRole + 1,
        ObjectIDRole,
        // The header (TQGroupWrapperPtr) of a group row, none for a record's row.
        GroupRole,
        // Whether the row is a group header (bool).
        GroupRowRole,
        TitleRole,
        SubtitleRole,
        // The line under the subtitle (a document's collections).
        DetailsRole,
        // The people with access, in the order the row shows them (QList<ManagedObjectPtr>).
        PeopleRole,
        // The general access: 1 private, 2 anyone with the link, 3 public, 4 the domain with the link, 5
        // the domain, 6 not known yet (int).
        AccessIndexRole,
        // The badge: 1 new, 2 modified, 3 not starred, 4 starred (int); StarredRole the star (bool).
        ItemStateRole,
        StarredRole,
        // The access entry the row's link button shows (ManagedObjectPtr), invalid when it has none.
        LinkRole,
        // The row's picture (QPixmap), resolved in the background: a placeholder until it is ready.
        ThumbnailRole,
        // Whether the row's record left the list while its rows were held, or is leaving it (bool): the
        // row stays where it stood, drawn as removed, with nothing on it to press.
        RemovedRole,
    };

    // The context is the main thread's; not owned.
    ListModel(ManagedObjectContext* context, const QString& entityName, QObject* parent = nullptr);
    ~ListModel() override;

    ManagedObjectContext* managedObjectContext() const { return m_context; }
    QString entityName() const { return m_entityName; }

    // A filter of the list's own (none: every record of the entity).
    Predicate filterPredicate() const { return m_filterPredicate; }
    void setFilterPredicate(const Predicate& predicate);
    // The predicate format the search text is given to, one argument per %@.
    QString searchFormat() const { return m_searchFormat; }
    void setSearchFormat(const QString& format);
    QString searchString() const { return m_searchString; }
    void setSearchString(const QString& searchString);
    QList<SortDescriptor> sortDescriptors() const { return m_sortDescriptors; }
    virtual void setSortDescriptors(const QList<SortDescriptor>& descriptors);
    // The key a row shows as its text (DisplayRole); "title" unless set.
    void setDisplayKey(const QString& key) { m_displayKey = key; }

    // Entity, filter and search together, and the order.
    Predicate predicate() const;
    FetchRequest fetchRequest() const;

    // The rows.
    int count() const { return int(m_ids.size()); }
    const QList<ManagedObjectID>& arrangedObjectIDs() const { return m_ids; }
    // The main context's record of a row (a fault until its values are read), none beyond the rows and
    // for a row of the list's own (a group header of a subclass).
    ManagedObjectPtr objectAtRow(int row) const;
    int rowOfObjectID(const ManagedObjectID& id) const;

    // A fetch of the current request to run on any thread, then hand to adoptFetch on this one.
    virtual ListFetchPtr makeFetch();
    // Takes the fetched rows; a failed fetch leaves the rows as they are. Answers whether the rows are
    // what a fetch would give now: false when the fetch failed, or when the request, the store (a save
    // of any context) or the main context's unsaved records the request reads may have changed since
    // the fetch was made (it reads the store in a context of its own).
    bool adoptFetch(const ListFetch& fetch);
    // A fetch of the first rows alone, in the list's order, at most `limit` of them: one indexed query
    // for the screen to show while the whole list is read. None when those rows would not keep their
    // places among all the rows (a grouping that reorders them).
    ListFetchPtr makeFirstRowsFetch(int limit);
    // Shows the rows of such a fetch while the list has none; false when it failed or the request
    // changed since it was made (the whole list follows either way, through adoptFetch).
    bool adoptFirstRows(const ListFetch& fetch);
    // What a search filters in memory (the rows without the search, with the searched texts), read on
    // any thread ahead of the first character; none when the search format is not filtered in memory.
    // With the rows of a fetch just taken (makeFetch) that are those, only the texts are read.
    ListFetchPtr makeSearchFetch(const ListFetchPtr& rows = nullptr);
    // Runs such a fetch on a thread of its own and keeps what it read when it is done; a search typed
    // before then waits for it rather than reading the store again.
    void prepareSearchInBackground(const ListFetchPtr& rows = nullptr);
    // Keeps what such a fetch read, unless the list's filter, order or columns, the store or the
    // records it reads changed since it was made; answers whether it was kept.
    bool adoptSearchFetch(const ListFetch& fetch);
    // Whether a search typed now is filtered in memory without reading the store.
    bool hasSearchBase() const;
    // Fetches now, on this thread, and takes the rows; answers false with the error on failure.
    bool fetchWithRequest(const std::optional<FetchRequest>& request, bool merge, Error* error);
    // Fetches again and moves the rows to their new places.
    void rearrangeObjects();
    // A long list follows a saved change of the rows' records on another thread (the rows whose
    // records changed redraw at once, those whose records went are drawn removed until then). Fetches
    // such a change now, on this thread, for a caller that needs the rows at once (a record just made
    // to be selected); answers whether one was waiting.
    bool catchUpWithStore();
    // Lists of at least this many rows follow saved changes on another thread.
    static constexpr int kRowsRefetchedInBackground = 1000;

    // Whether the rows must keep their places now (the pointer is over them, a menu or popover is open:
    // RowOrderHold::isHeld). While it says so, a change of the store or a refresh leaves each row where
    // it stands: a row whose record left the list stays there as removed (RemovedRole), a new one comes
    // last, and heldOrderKept() says that the rows wait for their own order, which the next
    // arrangement made while not held gives them. A filter, search or order the list asks for is never
    // held. Without one the rows follow at once.
    using RowHold = std::function<bool()>;
    void setRowHold(RowHold hold) { m_rowHold = std::move(hold); }
    // A row kept in its place for a record that left the list, or whose record is leaving it.
    bool isRemovedRow(int row) const;
    // A request that takes the record out of the list was sent (leaving), or answered (not): until
    // the answer its row is drawn removed, with nothing on it to press, so that a second click or key
    // finds nothing there. Counted: each leaving is ended once.
    void setLeaving(const ManagedObjectID& id, bool leaving);

    // While set, the list follows the main context's changes.
    bool automaticallyPreparesContent() const { return m_automaticallyPreparesContent; }
    virtual void setAutomaticallyPreparesContent(bool prepares);

    // Asked to rename a row's record when its title is edited in place; the rows of a list without one
    // are not editable.
    using RenameRequest = std::function<void(const ManagedObjectPtr& record, const QString& name)>;
    void setRenameRequest(RenameRequest request) { m_renameRequest = std::move(request); }
    // Whether a press and a move on a record's row drag it (the list is a drag source); header rows
    // are never dragged. Off unless set.
    bool dragsRows() const { return m_dragsRows; }
    void setDragsRows(bool drags) { m_dragsRows = drags; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The edited title of a record's row (EditRole): asks for the rename, unless the name is empty or
    // the row's title already. The row changes when the record does.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    // After every change of the rows (the design's observation of "arrangedObjects"); a change of what
    // rows show alone is dataChanged.
    void arrangedObjectsChanged();
    // The rows were held in an order that is not their own (see setRowHold).
    void heldOrderKept();
    // The rows of a filter, search or order the list asked for are in place (changed or not): a view
    // shows them from the first row on, while a change of the store or a refresh keeps its place.
    void arrangedAsAsked();
    // Rows were drawn removed, or whole again (isRemovedRow), in order: once per change of the store
    // or leaving, whatever the number of rows, after their dataChanged.
    void removedRowsChanged(const QList<int>& rows);

protected:
    // The values a subclass reads with the ids of every fetch (none in the base).
    virtual QList<FetchColumn> fetchColumns() const { return {}; }
    // Makes the rows from a fetch's ids in order and their values (a row of values per id, none when
    // no columns were asked for): the base shows the ids as they are; a subclass may drop ids and put
    // rows of its own (ownRowID) among them. Rows that stay keep their place in the view's eyes.
    virtual QList<ManagedObjectID> arrangeFetchedRows(const QList<ManagedObjectID>& ids,
                                                      const ColumnValues& values);
    // Whether the first rows of the order, arranged alone, are the first rows of the whole list.
    virtual bool firstRowsKeepTheirPlaces() const { return true; }
    // The rows shown, less the records `kept` leaves out (and the list's own rows left with none under
    // them), when that is what arranging the kept records alone gives; none when the list cannot tell
    // (the kept records are then arranged anew). A search typed on narrows the rows shown this way.
    using KeptRecord = std::function<bool(const ManagedObjectID&)>;
    virtual std::optional<QList<ManagedObjectID>> narrowArrangedRows(const KeptRecord& kept)
    {
        (void)kept;
        return std::nullopt;
    }
    // Whether a change of the main context may change the rows (the base: a record of its entity was
    // inserted, updated or deleted).
    virtual bool changeConcernsRows(const ObjectsDidChangeNotification& notification) const;
    // The rows' records a change of the main context shows differently, with the roles it changes
    // (the base: each updated record, with every role its row shows). Records that are not rows are
    // left out by the caller.
    using ChangedRows = QHash<ManagedObjectID, QList<int>>;
    virtual void collectChangedRows(const ObjectsDidChangeNotification& notification,
                                    ChangedRows* changed) const;
    // The roles a row's own record feeds.
    virtual QList<int> recordRoles() const;
    // Emits dataChanged for each row, with its roles, one row at a time (the rows themselves stay, so
    // arrangedObjectsChanged is not emitted).
    void emitRowsChanged(const ChangedRows& changed);
    // Fetches again for a request the list itself changed (its filter, search or order, whom it is
    // about): such rows are never held.
    void rearrangeAsAsked();
    // The id of a row of the list's own, told apart from records by isOwnRowID; equal keys, equal ids.
    static ManagedObjectID ownRowID(qint64 key);
    static bool isOwnRowID(const ManagedObjectID& id);
    // Whether a record of one of the entities (or of a sub-entity) was inserted, updated or deleted.
    static bool changeOfEntities(const ObjectsDidChangeNotification& notification,
                                 const QSet<QString>& names);
    // The entities whose records the filter or search predicate, the order, the subclass's columns and
    // the searched key (none: empty) read (the list's own and those reached through relationships); false
    // when that cannot be told (a block, a key that is not in the model), so that any change counts.
    bool entitiesRead(const Predicate& predicate, const QString& searchKey, QSet<QString>* names) const;

private:
    friend class ListFetches;
    friend class ListSearchBase;

    void contextObjectsDidChange(const ObjectsDidChangeNotification& notification);
    // Whether that change is fetched on another thread: a long list, no reset, and nothing unsaved
    // that such a fetch would miss.
    bool refetchesInBackground(const ObjectsDidChangeNotification& notification) const;
    // dataChanged for each of the rows that are shown; whether any was.
    bool redrawRows(const ChangedRows& changed);
    // The rows of records that were drawn removed or whole again redraw, a run of rows at a time, and
    // removedRowsChanged tells them once.
    void announceRemovedRows(const QSet<ManagedObjectID>& ids);
    // Arranges the rows (arrangeFetchedRows), noting what from and into what.
    QList<ManagedObjectID> arrangeRows(const QList<ManagedObjectID>& ids, const ColumnValues& values);
    // Whether the rows shown are those the last arrangement made of exactly these ids (not held).
    bool showsArrangementOf(const QList<ManagedObjectID>& ids) const;
    // Fetches the request with the subclass's columns and arranges the rows; `read` takes what was read.
    bool fetchRows(const FetchRequest& request, QList<ManagedObjectID>* rows, Error* error,
                   ManagedObjectContext::FetchedValues* read = nullptr);
    // Turns the rows into the new ids with removals, insertions and moves; the rows in `changed` redraw
    // their roles.
    void applyIDs(const QList<ManagedObjectID>& ids, const ChangedRows& changed = {});
    // Turns the rows into the new ids (which differ); false when that reset the list (nothing else to
    // tell).
    bool replaceRows(const QList<ManagedObjectID>& ids);
    // The new ids in the places of the rows shown, those that went kept as removed, the new ones last.
    QList<ManagedObjectID> keptInPlace(const QList<ManagedObjectID>& ids);
    // A change of the rows made now keeps them in place.
    bool holdsRows() const;
    // The row of each id, made when first asked for after the rows changed (a long list's rows change
    // with every character of a search, their rows are rarely looked up). While rows are being
    // replaced it still tells the rows from before.
    const QHash<ManagedObjectID, int>& rowIndex() const;
    void invalidateRowIndex();
    // Whether the context holds unsaved changes a fetch reading those entities (any: all) would see.
    bool hasUnsavedChangesRead(bool anyChange, const QSet<QString>& entities) const;

    QPointer<ManagedObjectContext> m_context;
    QString m_entityName;
    Predicate m_filterPredicate;
    QString m_searchFormat = QStringLiteral("title CONTAINS[cd] %@");
    QString m_searchString;
    QList<SortDescriptor> m_sortDescriptors;
    QString m_displayKey = QStringLiteral("title");
    QList<ManagedObjectID> m_ids;
    // Rows taken (applyIDs), counted: a fetch made before the last of them is older than the rows.
    quint64 m_rowsTaken = 0;
    mutable QHash<ManagedObjectID, int> m_rowOfID;
    mutable bool m_rowIndexValid = true;
    std::unique_ptr<ListFetches> m_fetches;
    std::unique_ptr<ListSearchBase> m_search;
    RenameRequest m_renameRequest;
    bool m_dragsRows = false;
    bool m_automaticallyPreparesContent = false;
    QMetaObject::Connection m_changesConnection;
    RowHold m_rowHold;
    QSet<ManagedObjectID> m_removedIDs;
    QHash<ManagedObjectID, int> m_leavingIDs;
    // Arrangements the list asked for under way: none of them is held.
    int m_askedArrangements = 0;
    // What the last arrangement was made from, what it made until the rows take it, and whether the
    // rows are what it made.
    QList<ManagedObjectID> m_arrangedFrom;
    QList<ManagedObjectID> m_arrangedInto;
    bool m_showsArrangement = false;
};

} // namespace tavrel
