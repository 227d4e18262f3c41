/*
 * Shows collections as an outline of check boxes for a set of items. The outline is a flat list of
 * nodes tied together by parent and child node numbers, and each QModelIndex carries its node
 * number as internalId. rebuild() works out which collections to leave out, fetches the user's own
 * and the shared collections through two predicates, and nests each group's collections. It then
 * compares the new nodes with the old ones: when the rows are unchanged it only signals new check
 * states, otherwise it resets the model. Check states come from the items' own holders, and the
 * Selection counts are cached until the next rebuild.
 */
#include "lists/CollectionsOutlineModel.h"

#include "lists/ListModel.h"
#include "model/Category.h"
#include "model/CollectionNesting.h"
#include "model/File.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/ObjectsDidChangeNotification.h"
#include "platform/system/TQLog.h"
#include "platform/ui/StringTable.h"
#include "session/TQSession.h"
#include "session/TQSessionManager.h"

#include <QCollator>
#include <algorithm>

namespace tavrel {

namespace {

// The collections that hold the record itself: a document's collections, a collection's parent.
QList<std::shared_ptr<Category>> holdersOf(const ManagedObjectPtr& item)
{
    // A document's holders are its categories, a collection's holder is its parent if it has one;
    // anything else, or null, has none.
    if (const auto file = std::dynamic_pointer_cast<File>(item))
        return file->categories();
    if (const auto collection = std::dynamic_pointer_cast<Category>(item))
        if (auto parent = collection->parent())
            return {parent};
    return {};
}

bool isEntity(const ManagedObjectPtr& record, const char* name)
{
    // Walks up the entity's parents, so a sub-entity of the named one also counts; a null record
    // is never one.
    for (const EntityDescription* entity = record ? record->entity() : nullptr; entity;
         entity = entity->parent())
        if (entity->name() == QLatin1String(name))
            return true;
    return false;
}

} // namespace

CollectionsOutlineModel::CollectionsOutlineModel(ManagedObjectContext* context, QObject* parent)
    : QAbstractItemModel(parent), m_context(context)
{
    // Without a context the model never rebuilds on changes, and buildNodes yields no rows.
    if (context)
        connect(context, &ManagedObjectContext::objectsDidChange, this,
                &CollectionsOutlineModel::contextObjectsDidChange);
}

CollectionsOutlineModel::~CollectionsOutlineModel() = default;

void CollectionsOutlineModel::setItems(const QList<ManagedObjectPtr>& items)
{
    m_items = items;
    // rebuild() also drops the cached Selection counts, which depend on the items.
    rebuild();
}

void CollectionsOutlineModel::setStateRule(StateRule rule)
{
    m_rule = rule;
    // Usually leaves the rows as they were, so rebuild() only signals the check states again, now
    // read by the new rule.
    rebuild();
}

QString CollectionsOutlineModel::username() const
{
    // Once set, even an empty name wins over the session's, and an empty name gives no rows.
    if (m_hasUsername)
        return m_username;
    TQSession* session = TQSessionManager::sharedManager()->currentSession();
    return session ? session->username() : QString();
}

void CollectionsOutlineModel::setUsername(const QString& username)
{
    m_username = username;
    m_hasUsername = true;
}

void CollectionsOutlineModel::setSearchString(const QString& searchString)
{
    // An unchanged search would only cost another pair of fetches.
    if (searchString == m_searchString)
        return;
    m_searchString = searchString;
    rebuild();
}

bool CollectionsOutlineModel::shown(const Category& collection) const
{
    // m_itemsAndWithin holds the items and what lies inside them, so a collection in it is never a
    // row.
    return !collection.isTrashed() && !m_itemsAndWithin.contains(collection.objectID());
}

QList<std::shared_ptr<Category>> CollectionsOutlineModel::fetchGroup(const Predicate& role) const
{
    // The store picks the group's collections: neither trashed nor among the items, with the search
    // in their titles. "Not trashed" is said as "!= YES" so that SQLite reads the collections alone
    // rather than walk every document in date order.
    QList<Predicate> parts{role, Predicate::format(QStringLiteral("isTrashed != YES"))};
    // Only collections can be among both; thousands of documents would make a statement too long.
    QList<ManagedObjectPtr> collections;
    for (const ManagedObjectPtr& item : m_items)
        if (std::dynamic_pointer_cast<Category>(item))
            collections.append(item);
    if (!collections.isEmpty())
        parts << Predicate::format(QStringLiteral("NOT (SELF IN %@)"), collections);
    if (!m_searchString.isEmpty())
        parts << Predicate::format(QStringLiteral("title CONTAINS[cd] %@"), m_searchString);
    FetchRequest request(QStringLiteral("Category"));
    request.setPredicate(Predicate::andPredicate(parts));
    request.setSortDescriptors({SortDescriptor(QStringLiteral("updatedDate"), false)});
    Error error;
    const QList<std::shared_ptr<Category>> group = m_context->executeFetchRequest<Category>(request, &error);
    if (!error.isNull())
        TQLog("E: Cannot fetch category: error %@", error.localizedDescription());
    return group;
}

QList<CollectionsOutlineModel::Node> CollectionsOutlineModel::buildNodes() const
{
    QList<Node> nodes;
    const QString me = username();
    // Without a context or a user there is nothing to call "mine" or "shared", so the outline is
    // empty.
    if (!m_context || me.isEmpty())
        return nodes;
    // Whole addresses in any letter case, as SharingRoles compares them.
    const Predicate mine = Predicate::format(QStringLiteral("owner.address ==[c] %@"), me);
    // "Shared" excludes the user's own collections, so no collection shows in both groups.
    const Predicate shared = Predicate::andPredicate(
        {Predicate::notPredicate(mine),
         Predicate::format(QStringLiteral("ANY editors.address ==[c] %@ OR ANY viewers.address ==[c] %@"), me,
                           me)});
    addGroup(&nodes, StringTable::text(QStringLiteral("GroupMyCollections")), fetchGroup(mine));
    addGroup(&nodes, StringTable::text(QStringLiteral("GroupCollectionsShared")), fetchGroup(shared));
    return nodes;
}

void CollectionsOutlineModel::addGroup(QList<Node>* nodes, const QString& title,
                                       const QList<std::shared_ptr<Category>>& group) const
{
    // A collection goes under its parent when the parent is shown at the top of the same group.
    QSet<const ManagedObject*> inGroup;
    // Only collections that will be shown count as possible parents.
    for (const auto& collection : group)
        if (shown(*collection))
            inGroup.insert(collection.get());
    QList<std::shared_ptr<Category>> top;
    for (const auto& collection : group) {
        if (!inGroup.contains(collection.get()))
            continue;
        const auto parent = collection->parent();
        // A collection whose parent is trashed, an item, or in the other group counts as top-level
        // here.
        if (!parent || !inGroup.contains(parent.get()))
            top.append(collection);
    }
    if (top.isEmpty())
        return;
    const int header = int(nodes->size());
    // The group title is a root row with no children. Its top collections are appended after it as
    // roots too, so they follow it as siblings.
    nodes->append(Node{nullptr, title, -1, 0, {}});
    for (const auto& collection : top) {
        const int node = int(nodes->size());
        nodes->append(Node{collection, collection->title(), -1, 0, {}});
        // The path holds the ancestors of the branch being built, so a collection that turns out
        // to be its own descendant is not added again without end.
        QSet<const ManagedObject*> path{collection.get()};
        addChildren(nodes, node, &path);
    }
    Q_UNUSED(header);
}

void CollectionsOutlineModel::addChildren(QList<Node>* nodes, int parent,
                                          QSet<const ManagedObject*>* path) const
{
    // Only Category records are ever put under a header or parent, so this cast holds for every
    // node reached here.
    const auto collection = std::dynamic_pointer_cast<Category>((*nodes)[parent].record);
    QList<std::shared_ptr<Category>> sons;
    for (const auto& son : collection->sons())
        if (son && shown(*son) && !path->contains(son.get()))
            sons.append(son);
    // The store keeps no order of sub-collections: by title, as people read them.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // A stable sort keeps the sons' earlier order among titles that compare equal.
    std::stable_sort(sons.begin(), sons.end(), [&collator](const auto& a, const auto& b) {
        return collator.compare(a->title(), b->title()) < 0;
    });
    for (const auto& son : sons) {
        const int node = int(nodes->size());
        // The row is the son's place among its parent's children, taken before it is appended.
        nodes->append(Node{son, son->title(), parent, int((*nodes)[parent].children.size()), {}});
        (*nodes)[parent].children.append(node);
        path->insert(son.get());
        addChildren(nodes, node, path);
        // Removed again after the branch, so the path holds only this branch's ancestors and a
        // sibling branch may still show the collection.
        path->remove(son.get());
    }
}

void CollectionsOutlineModel::rebuild()
{
    // Cleared first, so a queued rebuild that comes after this direct one does nothing.
    m_rebuildQueued = false;
    m_heldCounts.reset();
    // The items that are collections and every collection inside them: none may take the items.
    m_itemsAndWithin = CollectionNesting::collectionsWithin(m_items);
    QList<Node> nodes = buildNodes();
    QList<int> roots;
    // Roots are numbered in node order: header, its tops, then the next header.
    for (int i = 0; i < nodes.size(); ++i)
        if (nodes[i].parent < 0) {
            nodes[i].row = int(roots.size());
            roots.append(i);
        }
    // The same rows: only what they show may have changed.
    bool same = nodes.size() == m_nodes.size();
    for (int i = 0; same && i < nodes.size(); ++i)
        same = nodes[i].record == m_nodes[i].record && nodes[i].parent == m_nodes[i].parent &&
               nodes[i].title == m_nodes[i].title;
    if (same) {
        for (int i = 0; i < m_nodes.size(); ++i)
            if (m_nodes[i].record) {
                const QModelIndex at = indexOfNode(i);
                // Only record nodes have a box; group titles are skipped.
                emit dataChanged(at, at, {Qt::CheckStateRole});
            }
        return;
    }
    // The nodes change, so the node numbers held in existing indexes stop being valid and a full
    // reset is needed.
    beginResetModel();
    m_nodes = std::move(nodes);
    m_roots = std::move(roots);
    endResetModel();
}

void CollectionsOutlineModel::contextObjectsDidChange(const ObjectsDidChangeNotification& notification)
{
    // Any inserted, updated or deleted record of either entity, or of a sub-entity, may change
    // holders or titles.
    bool concerns = notification.invalidatedAll;
    for (const QList<ManagedObjectPtr>* records :
         {&notification.inserted, &notification.updated, &notification.deleted})
        for (const ManagedObjectPtr& record : *records)
            concerns = concerns || isEntity(record, "FileEntryAbstract") || isEntity(record, "Mail");
    // While a rebuild is queued, further changes are covered by it.
    if (!concerns || m_rebuildQueued)
        return;
    // One rebuild for the changes of one turn of the event loop.
    m_rebuildQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The flag is checked again because a direct rebuild may have run before this one.
            if (m_rebuildQueued)
                rebuild();
        },
        Qt::QueuedConnection);
}

int CollectionsOutlineModel::stateOf(const Category& collection) const
{
    // Read from the items' side: an item names its few collections, where a collection may hold
    // thousands of documents.
    if (m_rule == StateRule::Holds) {
        // The Holds rule reads a single item; with none or several, every box is off.
        if (m_items.size() != 1)
            return 0;
        const QList<std::shared_ptr<Category>> holders = holdersOf(m_items.constFirst());
        // Matched by identity: the holder object must be this very collection.
        if (std::any_of(holders.begin(), holders.end(),
                        [&collection](const auto& holder) { return holder.get() == &collection; }))
            return 1;
        // A sub-collection of this one holds it.
        return std::any_of(holders.begin(), holders.end(),
                           [&collection](const auto& holder) {
                               // Looks only one level up. If an item's holder has this collection
                               // as parent, the box is mixed; a grandparent stays off.
                               return holder && holder->parent().get() == &collection;
                           })
                   ? -1
                   : 0;
    }
    if (!m_heldCounts) {
        QHash<ManagedObjectID, qsizetype> counts;
        for (const ManagedObjectPtr& item : m_items) {
            // Holders are made unique for each item, so an item naming a collection twice is
            // counted once.
            QSet<ManagedObjectID> holders;
            for (const auto& holder : holdersOf(item))
                if (holder)
                    holders.insert(holder->objectID());
            for (const ManagedObjectID& holder : std::as_const(holders))
                ++counts[holder];
        }
        m_heldCounts = std::move(counts);
    }
    const qsizetype inside = m_heldCounts->value(collection.objectID());
    if (inside == 0)
        return 0;
    // Example: with 3 items, a collection holding 2 gives -1 (mixed), one holding all 3 gives 1.
    return inside == m_items.size() ? 1 : -1;
}

ManagedObjectPtr CollectionsOutlineModel::recordAt(const QModelIndex& index) const
{
    const int node = index.isValid() ? int(index.internalId()) : -1;
    return node >= 0 && node < m_nodes.size() ? m_nodes[node].record : nullptr;
}

QModelIndex CollectionsOutlineModel::indexOf(const ManagedObjectPtr& record) const
{
    // Linear search; the first node with that record wins, and a null record gives an invalid
    // index.
    for (int i = 0; record && i < m_nodes.size(); ++i)
        if (m_nodes[i].record == record)
            return indexOfNode(i);
    return {};
}

bool CollectionsOutlineModel::isGroup(const QModelIndex& index) const
{
    const int node = index.isValid() ? int(index.internalId()) : -1;
    return node >= 0 && node < m_nodes.size() && !m_nodes[node].record;
}

QModelIndex CollectionsOutlineModel::indexOfNode(int node) const
{
    // The row comes from the node and the node number becomes internalId, which every other method
    // reads back.
    return node >= 0 && node < m_nodes.size() ? createIndex(m_nodes[node].row, 0, quintptr(node))
                                              : QModelIndex();
}

QModelIndex CollectionsOutlineModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row < m_roots.size() ? indexOfNode(m_roots[row]) : QModelIndex();
    const int node = int(parent.internalId());
    // An index from another model could carry any internalId, so it is refused.
    if (parent.model() != this || node < 0 || node >= m_nodes.size() || row >= m_nodes[node].children.size())
        return {};
    return indexOfNode(m_nodes[node].children[row]);
}

QModelIndex CollectionsOutlineModel::parent(const QModelIndex& child) const
{
    const int node = child.isValid() ? int(child.internalId()) : -1;
    if (node < 0 || node >= m_nodes.size())
        return {};
    // A root's parent is -1, which indexOfNode turns into the invalid index Qt expects for
    // top-level rows.
    return indexOfNode(m_nodes[node].parent);
}

int CollectionsOutlineModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(m_roots.size());
    // There is only column 0, so other columns have no children.
    if (parent.column() != 0)
        return 0;
    const int node = int(parent.internalId());
    return node >= 0 && node < m_nodes.size() ? int(m_nodes[node].children.size()) : 0;
}

int CollectionsOutlineModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool CollectionsOutlineModel::hasChildren(const QModelIndex& parent) const
{
    return rowCount(parent) > 0;
}

QVariant CollectionsOutlineModel::data(const QModelIndex& index, int role) const
{
    const int node = index.isValid() ? int(index.internalId()) : -1;
    if (node < 0 || node >= m_nodes.size())
        return {};
    const Node& shownNode = m_nodes[node];
    switch (role) {
    case Qt::DisplayRole:
    case ListModel::TitleRole:
        return shownNode.title;
    case ListModel::GroupRowRole:
        // Group titles are the only nodes without a record.
        return !shownNode.record;
    case ListModel::ObjectRole:
        return shownNode.record ? QVariant::fromValue(shownNode.record) : QVariant();
    case Qt::CheckStateRole: {
        const auto collection = std::dynamic_pointer_cast<Category>(shownNode.record);
        if (!collection)
            return {};
        const int state = stateOf(*collection);
        // Maps stateOf's 1, -1 and 0 to Qt's check states.
        return int(state == 1 ? Qt::Checked : state == -1 ? Qt::PartiallyChecked : Qt::Unchecked);
    }
    default:
        return {};
    }
}

Qt::ItemFlags CollectionsOutlineModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Rows are never selected: the box and the title act.
    return isGroup(index) ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
}

} // namespace tavrel
