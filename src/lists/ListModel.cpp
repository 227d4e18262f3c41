#include "lists/ListModel.h"

#include "controls/ListRoles.h"
#include "lists/ListFetches.h"
#include "lists/ListSearchBase.h"
#include "lists/RowOrderHold.h"
#include "lists/RowsDiff.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/ManagedObjectModel.h"
#include "platform/store/ObjectsDidChangeNotification.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/store/PredicateNode.h"
#include "platform/store/RelationshipDescription.h"

#include <QScopeGuard>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <utility>

namespace tavrel {

// The tables read a row's header flag by this number.
static_assert(ListModel::GroupRowRole == ListRoles::GroupRow);

namespace {
// An arrangement the list asked for (a new filter, search or order): its rows are never held.
class AskedArrangement
{
public:
    explicit AskedArrangement(int& count) : m_count(count) { ++m_count; }
    ~AskedArrangement() { --m_count; }
    AskedArrangement(const AskedArrangement&) = delete;
    AskedArrangement& operator=(const AskedArrangement&) = delete;

private:
    int& m_count;
};
} // namespace

ListModel::ListModel(ManagedObjectContext* context, const QString& entityName, QObject* parent)
    : QAbstractListModel(parent), m_context(context), m_entityName(entityName),
      m_fetches(std::make_unique<ListFetches>(*this)), m_search(std::make_unique<ListSearchBase>(*this))
{}

ListModel::~ListModel()
{
    // The reads of what searches filter hold the store: they end before the list does.
    m_search.reset();
}

void ListModel::setFilterPredicate(const Predicate& predicate)
{
    m_filterPredicate = predicate;
    m_fetches->requestChanged(true);
    m_search->forget();
    if (m_automaticallyPreparesContent)
        rearrangeAsAsked();
}

void ListModel::setSearchFormat(const QString& format)
{
    m_searchFormat = format;
    m_fetches->requestChanged(true);
    m_search->forget();
    if (m_automaticallyPreparesContent && !m_searchString.isEmpty())
        rearrangeAsAsked();
}

void ListModel::setSearchString(const QString& searchString)
{
    if (searchString == m_searchString && searchString.isNull() == m_searchString.isNull())
        return;
    m_searchString = searchString;
    m_fetches->requestChanged(false);
    if (!m_automaticallyPreparesContent)
        return;
    const AskedArrangement asked(m_askedArrangements);
    const auto shown = qScopeGuard([this] { emit arrangedAsAsked(); });
    // Only the text changed: the fetch without it is filtered in memory, fetched anew when stale (a
    // cleared search without one is an ordinary fetch).
    if (!m_search->isValid())
        m_search->takeReadUnderWay();
    using Filtering = ListSearchBase::Filtering;
    QList<ManagedObjectID> rows;
    Filtering filtering = m_search->filter(&rows);
    if (filtering == Filtering::NotFiltered && !m_searchString.isEmpty() && m_search->readNow(nullptr))
        filtering = m_search->filter(&rows);
    if (filtering == Filtering::Unchanged)
        return;
    if (filtering == Filtering::Filtered) {
        applyIDs(rows);
        m_search->setShown(true);
        return;
    }
    rearrangeObjects();
}

void ListModel::setSortDescriptors(const QList<SortDescriptor>& descriptors)
{
    m_sortDescriptors = descriptors;
    m_fetches->requestChanged(true);
    m_search->forget();
    if (m_automaticallyPreparesContent)
        rearrangeAsAsked();
}

Predicate ListModel::predicate() const
{
    QList<Predicate> parts;
    if (!m_filterPredicate.isNull())
        parts << m_filterPredicate;
    if (!m_searchString.isEmpty()) {
        // The text is an argument of the format, never part of it.
        const int arguments = int(m_searchFormat.count(QStringLiteral("%@")));
        parts << Predicate::fromFormat(m_searchFormat, QVariantList(arguments, m_searchString));
    }
    if (parts.isEmpty())
        return Predicate();
    return parts.size() == 1 ? parts.first() : Predicate::andPredicate(parts);
}

FetchRequest ListModel::fetchRequest() const
{
    FetchRequest request(m_entityName);
    request.setPredicate(predicate());
    request.setSortDescriptors(m_sortDescriptors);
    return request;
}

ManagedObjectPtr ListModel::objectAtRow(int row) const
{
    if (!m_context || row < 0 || row >= m_ids.size() || isOwnRowID(m_ids.at(row)))
        return nullptr;
    return m_context->objectWithID(m_ids.at(row));
}

namespace {
// The entity of the ids that stand for a list's own rows: of no store, so no record ever has one.
const EntityDescription* ownRowEntity()
{
    static const std::shared_ptr<ManagedObjectModel> model = [] {
        auto made = std::make_shared<ManagedObjectModel>();
        made->addEntity(QStringLiteral("ListOwnRow"));
        made->finalize();
        return made;
    }();
    return model->entity(QStringLiteral("ListOwnRow"));
}
} // namespace

ManagedObjectID ListModel::ownRowID(qint64 key)
{
    return ManagedObjectID(ownRowEntity(), key);
}

bool ListModel::isOwnRowID(const ManagedObjectID& id)
{
    return id.entity() == ownRowEntity();
}

QList<ManagedObjectID> ListModel::arrangeFetchedRows(const QList<ManagedObjectID>& ids, const ColumnValues&)
{
    return ids;
}

QList<ManagedObjectID> ListModel::arrangeRows(const QList<ManagedObjectID>& ids, const ColumnValues& values)
{
    m_arrangedFrom = ids;
    m_arrangedInto = arrangeFetchedRows(ids, values);
    return m_arrangedInto;
}

bool ListModel::showsArrangementOf(const QList<ManagedObjectID>& ids) const
{
    return m_showsArrangement && m_arrangedFrom == ids;
}

bool ListModel::fetchRows(const FetchRequest& request, QList<ManagedObjectID>* rows, Error* error,
                          ManagedObjectContext::FetchedValues* read)
{
    // The rows searches filter are fetched when a search is typed, with the searched text: reading
    // every title with every fetch would slow down each new order or grouping for a search that may
    // never come.
    m_search->forget();
    Error fetchError;
    ManagedObjectContext::FetchedValues fetched;
    const QList<FetchColumn> columns = fetchColumns();
    if (!m_context)
        fetchError = Error(ManagedObjectContext::kErrorDomain, ManagedObjectContext::FetchError);
    else if (columns.isEmpty())
        fetched.ids = m_context->executeFetchRequestForIDs(request, &fetchError);
    else
        fetched = m_context->executeFetchRequestForValues(request, columns, &fetchError);
    if (error)
        *error = fetchError;
    if (!fetchError.isNull())
        return false;
    m_fetches->rowsFetched();
    *rows = arrangeRows(fetched.ids, fetched.values);
    if (read)
        *read = std::move(fetched);
    return true;
}

namespace {
// Adds the entities a key path from the entity reaches through relationships; false when a part of it
// is neither an attribute nor a relationship (a value the record class works out may read anything).
bool addKeyPathEntities(const EntityDescription* entity, const QString& keyPath, QSet<QString>* names)
{
    if (keyPath == QLatin1String("entity.name"))
        return true;
    const QStringList parts = keyPath.split(QLatin1Char('.'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts.at(i);
        const bool last = i + 1 == parts.size();
        // Also a key of an entity below (a collection's parent among documents and collections).
        if (entity->attributeHereOrBelow(part))
            return last;
        // The number of records a to-many holds: its destination is already counted.
        if (last && i > 0 && part == QLatin1String("@count"))
            return true;
        const RelationshipDescription* relationship = entity->relationshipHereOrBelow(part);
        if (!relationship || !relationship->destination)
            return false;
        entity = relationship->destination;
        names->insert(entity->name());
    }
    return true;
}

bool addPredicateEntities(const EntityDescription* entity, const PredicateNode* node, QSet<QString>* names)
{
    if (!node)
        return true;
    switch (node->kind) {
    case PredicateNode::Kind::True:
    case PredicateNode::Kind::False:
        return true;
    case PredicateNode::Kind::And:
    case PredicateNode::Kind::Or:
    case PredicateNode::Kind::Not:
        return std::all_of(node->children.begin(), node->children.end(), [&](const auto& child) {
            return addPredicateEntities(entity, child.get(), names);
        });
    case PredicateNode::Kind::Comparison:
        for (const PredicateNode::Expression* side : {&node->left, &node->right})
            if (side->kind == PredicateNode::Expression::Kind::KeyPath &&
                !addKeyPathEntities(entity, side->keyPath, names))
                return false;
        return true;
    case PredicateNode::Kind::Block:
        return false;
    }
    return false;
}

bool ofEntities(const QList<ManagedObjectPtr>& records, const QSet<QString>& names)
{
    return std::any_of(records.begin(), records.end(), [&names](const ManagedObjectPtr& record) {
        for (const EntityDescription* entity = record ? record->entity() : nullptr; entity;
             entity = entity->parent())
            if (names.contains(entity->name()))
                return true;
        return false;
    });
}
} // namespace

bool ListModel::entitiesRead(const Predicate& predicate, const QString& searchKey, QSet<QString>* names) const
{
    const PersistentStoreCoordinator* coordinator =
        m_context ? m_context->persistentStoreCoordinator() : nullptr;
    const EntityDescription* entity =
        coordinator ? coordinator->managedObjectModel().entity(m_entityName) : nullptr;
    if (!entity)
        return false;
    names->insert(m_entityName);
    if (!addPredicateEntities(entity, predicate.node().get(), names) ||
        (!searchKey.isEmpty() && !addKeyPathEntities(entity, searchKey, names)))
        return false;
    // A comparator of its own may read anything.
    for (const SortDescriptor& descriptor : m_sortDescriptors)
        if (descriptor.hasComparator() || !addKeyPathEntities(entity, descriptor.key(), names))
            return false;
    for (const FetchColumn& column : fetchColumns()) {
        bool known = true;
        switch (column.kind()) {
        case FetchColumn::Kind::Condition:
            known = addPredicateEntities(entity, column.predicate().node().get(), names);
            break;
        case FetchColumn::Kind::Flags:
            for (const Predicate& flag : column.flagPredicates())
                known = known && addPredicateEntities(entity, flag.node().get(), names);
            break;
        case FetchColumn::Kind::KeyPath:
        case FetchColumn::Kind::Count:
            known = addKeyPathEntities(entity, column.key(), names);
            break;
        }
        if (!known)
            return false;
    }
    return true;
}

bool ListModel::hasUnsavedChangesRead(bool anyChange, const QSet<QString>& entities) const
{
    return !m_context || (anyChange ? m_context->hasChanges() : m_context->hasChangesForEntities(entities));
}

int ListModel::rowOfObjectID(const ManagedObjectID& id) const
{
    return rowIndex().value(id, -1);
}

ListFetchPtr ListModel::makeFetch()
{
    return m_fetches->makeFetch();
}

bool ListModel::adoptFetch(const ListFetch& fetch)
{
    return m_fetches->adoptFetch(fetch);
}

ListFetchPtr ListModel::makeFirstRowsFetch(int limit)
{
    return m_fetches->makeFirstRowsFetch(limit);
}

bool ListModel::adoptFirstRows(const ListFetch& fetch)
{
    return m_fetches->adoptFirstRows(fetch);
}

ListFetchPtr ListModel::makeSearchFetch(const ListFetchPtr& rows)
{
    return m_search->makeFetch(rows);
}

void ListModel::prepareSearchInBackground(const ListFetchPtr& rows)
{
    m_search->readInBackground(rows);
}

bool ListModel::adoptSearchFetch(const ListFetch& fetch)
{
    return m_search->adopt(fetch);
}

bool ListModel::hasSearchBase() const
{
    return m_search->isValid();
}

bool ListModel::fetchWithRequest(const std::optional<FetchRequest>& request, bool, Error* error)
{
    QList<ManagedObjectID> rows;
    if (!fetchRows(request.value_or(fetchRequest()), &rows, error))
        return false;
    applyIDs(rows);
    return true;
}

void ListModel::rearrangeObjects()
{
    // A new order, filter or grouping: what searches filter is read ahead again, from the rows read
    // now when there is no search.
    const bool readAhead = m_search->isReadAhead() && m_automaticallyPreparesContent;
    const ListFetch::Origin origin = readAhead ? m_fetches->currentOrigin() : ListFetch::Origin();
    ManagedObjectContext::FetchedValues fetched;
    QList<ManagedObjectID> rows;
    const bool read = fetchRows(fetchRequest(), &rows, nullptr, readAhead ? &fetched : nullptr);
    if (read)
        applyIDs(rows);
    if (!readAhead)
        return;
    if (read && !origin.searched)
        m_search->readFrom(fetched.ids, fetched.values, origin);
    else
        m_search->readInBackground();
}

void ListModel::rearrangeAsAsked()
{
    {
        const AskedArrangement asked(m_askedArrangements);
        rearrangeObjects();
    }
    emit arrangedAsAsked();
}

bool ListModel::isRemovedRow(int row) const
{
    if (row < 0 || row >= m_ids.size() || (m_removedIDs.isEmpty() && m_leavingIDs.isEmpty()))
        return false;
    const ManagedObjectID& id = m_ids.at(row);
    return m_removedIDs.contains(id) || m_leavingIDs.contains(id);
}

void ListModel::setLeaving(const ManagedObjectID& id, bool leaving)
{
    const bool was = m_leavingIDs.contains(id);
    if (leaving) {
        ++m_leavingIDs[id];
    } else if (was && --m_leavingIDs[id] <= 0) {
        m_leavingIDs.remove(id);
    }
    if (was == m_leavingIDs.contains(id))
        return;
    announceRemovedRows({id});
}

void ListModel::announceRemovedRows(const QSet<ManagedObjectID>& ids)
{
    QList<int> rows;
    rows.reserve(ids.size());
    for (const ManagedObjectID& id : ids)
        if (const int row = rowOfObjectID(id); row >= 0)
            rows.append(row);
    if (rows.isEmpty())
        return;
    std::sort(rows.begin(), rows.end());
    for (qsizetype at = 0; at < rows.size();) {
        qsizetype last = at;
        while (last + 1 < rows.size() && rows.at(last + 1) == rows.at(last) + 1)
            ++last;
        emit dataChanged(index(rows.at(at)), index(rows.at(last)));
        at = last + 1;
    }
    emit removedRowsChanged(rows);
}

bool ListModel::holdsRows() const
{
    return m_askedArrangements == 0 && m_rowHold && !m_ids.isEmpty() && m_rowHold();
}

QList<ManagedObjectID> ListModel::keptInPlace(const QList<ManagedObjectID>& ids)
{
    const QList<RowOrderHold::HeldRow> held = RowOrderHold::heldOrder(m_ids, ids);
    QList<ManagedObjectID> kept;
    kept.reserve(held.size());
    bool differs = false;
    for (qsizetype place = 0; place < held.size(); ++place) {
        const RowOrderHold::HeldRow& row = held.at(place);
        if (row.isRemoved()) {
            m_removedIDs.insert(row.shown);
            kept.append(row.shown);
            differs = true;
            continue;
        }
        differs = differs || row.current != place;
        kept.append(ids.at(row.current));
    }
    if (differs)
        emit heldOrderKept();
    return kept;
}

void ListModel::setAutomaticallyPreparesContent(bool prepares)
{
    if (prepares == m_automaticallyPreparesContent)
        return;
    m_automaticallyPreparesContent = prepares;
    disconnect(m_changesConnection);
    if (prepares && m_context)
        m_changesConnection = connect(m_context, &ManagedObjectContext::objectsDidChange, this,
                                      &ListModel::contextObjectsDidChange);
}

bool ListModel::changeOfEntities(const ObjectsDidChangeNotification& notification, const QSet<QString>& names)
{
    return ofEntities(notification.inserted, names) || ofEntities(notification.updated, names) ||
           ofEntities(notification.deleted, names);
}

bool ListModel::changeConcernsRows(const ObjectsDidChangeNotification& notification) const
{
    return notification.invalidatedAll || changeOfEntities(notification, {m_entityName});
}

void ListModel::collectChangedRows(const ObjectsDidChangeNotification& notification,
                                   ChangedRows* changed) const
{
    const QList<int> roles = recordRoles();
    for (const ManagedObjectPtr& record : notification.updated)
        if (record)
            (*changed)[record->objectID()] += roles;
}

QList<int> ListModel::recordRoles() const
{
    return {Qt::DisplayRole, TitleRole};
}

void ListModel::contextObjectsDidChange(const ObjectsDidChangeNotification& notification)
{
    // A change of records the base does not read (a cached file's bookkeeping while rows are drawn)
    // leaves it as the store answers it.
    m_search->forgetOnChange(notification);
    ChangedRows changed;
    collectChangedRows(notification, &changed);
    if (!changeConcernsRows(notification)) {
        // The rows stay; those whose records (or the records they show) changed redraw.
        if (!changed.isEmpty())
            emitRowsChanged(changed);
        return;
    }
    if (refetchesInBackground(notification)) {
        // Until the rows come, a row whose record went stays, drawn removed with nothing to press.
        QSet<ManagedObjectID> removed;
        for (const ManagedObjectPtr& record : notification.deleted)
            if (record && rowOfObjectID(record->objectID()) >= 0 &&
                !m_removedIDs.contains(record->objectID())) {
                m_removedIDs.insert(record->objectID());
                removed.insert(record->objectID());
                changed.remove(record->objectID());
            }
        redrawRows(changed);
        announceRemovedRows(removed);
        m_fetches->refetchInBackground();
        return;
    }
    QList<ManagedObjectID> ids;
    if (!fetchRows(fetchRequest(), &ids, nullptr))
        return;
    applyIDs(ids, changed);
}

bool ListModel::refetchesInBackground(const ObjectsDidChangeNotification& notification) const
{
    if (count() < kRowsRefetchedInBackground || notification.invalidatedAll || !m_context ||
        !m_context->coordinator())
        return false;
    QSet<QString> entities;
    const bool anyChange = !entitiesRead(predicate(), QString(), &entities);
    return !hasUnsavedChangesRead(anyChange, entities);
}

bool ListModel::catchUpWithStore()
{
    if (!m_fetches->refetchPending())
        return false;
    QList<ManagedObjectID> ids;
    if (fetchRows(fetchRequest(), &ids, nullptr))
        applyIDs(ids);
    return true;
}

void ListModel::emitRowsChanged(const ChangedRows& changed)
{
    // The rows stay as they are: only what they show changed.
    redrawRows(changed);
}

bool ListModel::redrawRows(const ChangedRows& changed)
{
    bool any = false;
    for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
        const int row = rowOfObjectID(it.key());
        if (row < 0)
            continue;
        QList<int> roles = it.value();
        std::sort(roles.begin(), roles.end());
        roles.erase(std::unique(roles.begin(), roles.end()), roles.end());
        emit dataChanged(index(row), index(row), roles);
        any = true;
    }
    return any;
}

bool ListModel::replaceRows(const QList<ManagedObjectID>& ids)
{
    RowsDiff diff;
    // A new search or grouping of a long list (thousands of runs) is shown afresh, in one pass.
    if (!diff.compute(m_ids, ids, [this]() -> const QHash<ManagedObjectID, int>& { return rowIndex(); })) {
        beginResetModel();
        m_ids = ids;
        invalidateRowIndex();
        endResetModel();
        emit arrangedObjectsChanged();
        return false;
    }

    // Rows whose records left the list go, from the bottom up, a run of rows at a time (the rows above
    // keep their places, so `stays` still tells them).
    const QList<bool>& stays = diff.stays();
    const QList<bool>& comes = diff.comes();
    for (int row = int(m_ids.size()) - 1; row >= 0;) {
        if (stays.at(row)) {
            --row;
            continue;
        }
        int first = row;
        while (first > 0 && !stays.at(first - 1))
            --first;
        beginRemoveRows(QModelIndex(), first, row);
        m_ids.remove(first, row - first + 1);
        endRemoveRows();
        row = first - 1;
    }

    // The rows that stay: when their order changed, they move as one layout change.
    const QList<ManagedObjectID> staying = diff.staying(ids);
    if (staying != m_ids) {
        emit layoutAboutToBeChanged();
        QHash<ManagedObjectID, int> newRow;
        for (int row = 0; row < staying.size(); ++row)
            newRow.insert(staying.at(row), row);
        const QModelIndexList persistent = persistentIndexList();
        QModelIndexList moved;
        moved.reserve(persistent.size());
        for (const QModelIndex& old : persistent)
            moved << (old.row() < m_ids.size() ? this->index(newRow.value(m_ids.at(old.row())))
                                               : QModelIndex());
        m_ids = staying;
        changePersistentIndexList(persistent, moved);
        emit layoutChanged();
    }

    // New rows come in at their places, a run at a time, top down.
    for (int row = 0; row < ids.size();) {
        if (!comes.at(row)) {
            ++row;
            continue;
        }
        int last = row;
        while (last + 1 < ids.size() && comes.at(last + 1))
            ++last;
        beginInsertRows(QModelIndex(), row, last);
        m_ids.insert(row, last - row + 1, ManagedObjectID());
        for (int i = row; i <= last; ++i)
            m_ids[i] = ids.at(i);
        endInsertRows();
        row = last + 1;
    }

    invalidateRowIndex();
    return true;
}

void ListModel::applyIDs(const QList<ManagedObjectID>& fetched, const ChangedRows& changed)
{
    // Whatever the rows become, they are no longer known to be a filtering of the search's rows.
    m_search->setShown(false);
    ++m_rowsTaken;
    const QSet<ManagedObjectID> wereRemoved = std::exchange(m_removedIDs, {});
    // Held, the rows stay where they are; those whose records went stay too, as removed.
    const bool held = holdsRows();
    const QList<ManagedObjectID> ids = held ? keptInPlace(fetched) : fetched;
    // Whether the rows become the last arrangement as it was made.
    m_showsArrangement = !held && fetched.isSharedWith(m_arrangedInto);
    m_arrangedInto = {};
    bool moved = false;
    // The same rows (a search that keeps them all, a change that moves nothing) only redraw.
    if (ids != m_ids) {
        if (!replaceRows(ids))
            return;
        moved = true;
    }
    redrawRows(changed);
    // A row that stayed but was removed, or came back, is drawn anew whole.
    announceRemovedRows((wereRemoved - m_removedIDs) + (m_removedIDs - wereRemoved));
    if (moved)
        emit arrangedObjectsChanged();
}

void ListModel::invalidateRowIndex()
{
    m_rowOfID.clear();
    m_rowIndexValid = false;
}

const QHash<ManagedObjectID, int>& ListModel::rowIndex() const
{
    if (!m_rowIndexValid) {
        m_rowOfID.reserve(m_ids.size());
        for (int row = 0; row < m_ids.size(); ++row)
            m_rowOfID.insert(m_ids.at(row), row);
        m_rowIndexValid = true;
    }
    return m_rowOfID;
}

int ListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_ids.size());
}

QVariant ListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_ids.size())
        return {};
    switch (role) {
    case ObjectIDRole:
        return QVariant::fromValue(m_ids.at(index.row()));
    case ObjectRole:
        return QVariant::fromValue(objectAtRow(index.row()));
    case Qt::DisplayRole:
    case TitleRole:
        if (const ManagedObjectPtr record = objectAtRow(index.row()))
            return record->valueForKey(m_displayKey);
        return {};
    case GroupRowRole:
        return isOwnRowID(m_ids.at(index.row()));
    case RemovedRole:
        return isRemovedRow(index.row());
    default:
        return {};
    }
}

Qt::ItemFlags ListModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractListModel::flags(index);
    if (!index.isValid() || index.row() >= m_ids.size() || isOwnRowID(m_ids.at(index.row())))
        return flags;
    if (m_renameRequest)
        flags |= Qt::ItemIsEditable;
    // Without the flag the view never starts a drag: a press and a move select the rows passed.
    if (m_dragsRows)
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

bool ListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !m_renameRequest || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const ManagedObjectPtr record = objectAtRow(index.row());
    const QString name = value.toString();
    if (!record || name.isEmpty() || name == index.data(TitleRole).toString())
        return false;
    m_renameRequest(record, name);
    return true;
}

QHash<int, QByteArray> ListModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert({{ObjectRole, "object"},
                  {ObjectIDRole, "objectID"},
                  {GroupRole, "group"},
                  {GroupRowRole, "groupRow"},
                  {TitleRole, "title"},
                  {SubtitleRole, "subtitle"},
                  {DetailsRole, "details"},
                  {PeopleRole, "people"},
                  {AccessIndexRole, "accessIndex"},
                  {ItemStateRole, "itemState"},
                  {StarredRole, "starred"},
                  {LinkRole, "link"},
                  {ThumbnailRole, "thumbnail"},
                  {RemovedRole, "removed"}});
    return names;
}

} // namespace tavrel
