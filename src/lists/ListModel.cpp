#include "lists/ListModel.h"

#include "platform/runtime/ThreadDispatch.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/KeyValueCoding.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/ManagedObjectModel.h"
#include "platform/store/ObjectsDidChangeNotification.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/store/PredicateNode.h"
#include "platform/store/RelationshipDescription.h"

#include <QSet>
#include <QThread>
#include <algorithm>

namespace tavrel {

ListModel::ListModel(ManagedObjectContext* context, const QString& entityName, QObject* parent)
    : QAbstractListModel(parent), m_context(context), m_entityName(entityName)
{}

ListModel::~ListModel()
{
    // The reads of what searches filter hold the store: they end before the list does.
    forgetSearchBase();
    for (const QPointer<QThread>& thread : std::as_const(m_searchThreads))
        if (thread)
            thread->wait();
}

void ListModel::setFilterPredicate(const Predicate& predicate)
{
    m_filterPredicate = predicate;
    ++m_requestChanges;
    ++m_baseChanges;
    forgetSearchBase();
    if (m_automaticallyPreparesContent)
        rearrangeObjects();
}

void ListModel::setSearchFormat(const QString& format)
{
    m_searchFormat = format;
    ++m_requestChanges;
    ++m_baseChanges;
    forgetSearchBase();
    if (m_automaticallyPreparesContent && !m_searchString.isEmpty())
        rearrangeObjects();
}

void ListModel::setSearchString(const QString& searchString)
{
    if (searchString == m_searchString && searchString.isNull() == m_searchString.isNull())
        return;
    m_searchString = searchString;
    ++m_requestChanges;
    if (!m_automaticallyPreparesContent)
        return;
    // Only the text changed: the fetch without it is filtered in memory, fetched anew when stale (a
    // cleared search without one is an ordinary fetch).
    if (m_searchFetch && !m_searchBase.valid)
        takeSearchFetch();
    QList<ManagedObjectID> rows;
    Filtering filtering = filterSearchBase(&rows);
    if (filtering == Filtering::NotFiltered && !m_searchString.isEmpty() && fetchSearchBase(nullptr))
        filtering = filterSearchBase(&rows);
    if (filtering == Filtering::Unchanged)
        return;
    if (filtering == Filtering::Filtered) {
        applyIDs(rows);
        m_searchBase.shown = true;
        return;
    }
    rearrangeObjects();
}

void ListModel::setSortDescriptors(const QList<SortDescriptor>& descriptors)
{
    m_sortDescriptors = descriptors;
    ++m_requestChanges;
    ++m_baseChanges;
    forgetSearchBase();
    if (m_automaticallyPreparesContent)
        rearrangeObjects();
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

bool ListModel::fetchRows(const FetchRequest& request, QList<ManagedObjectID>* rows, Error* error)
{
    // The rows searches filter are fetched when a search is typed, with the searched text: reading
    // every title with every fetch would slow down each new order or grouping for a search that may
    // never come.
    forgetSearchBase();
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
    *rows = arrangeFetchedRows(fetched.ids, fetched.values);
    return true;
}

bool ListModel::searchInMemory(QString* key, int* options) const
{
    const PersistentStoreCoordinator* coordinator =
        m_context ? m_context->persistentStoreCoordinator() : nullptr;
    const EntityDescription* entity =
        coordinator ? coordinator->managedObjectModel().entity(m_entityName) : nullptr;
    if (!entity || m_searchFormat.count(QStringLiteral("%@")) != 1)
        return false;
    const QString marker = QStringLiteral("\u0001search");
    Predicate parsed;
    try {
        parsed = Predicate::fromFormat(m_searchFormat, {marker});
    } catch (const std::exception&) {
        return false;
    }
    const PredicateNode* node = parsed.node().get();
    if (!node || node->kind != PredicateNode::Kind::Comparison || node->op != Predicate::Operator::Contains ||
        node->modifier != Predicate::Modifier::Direct ||
        node->left.kind != PredicateNode::Expression::Kind::KeyPath ||
        node->right.kind != PredicateNode::Expression::Kind::Constant ||
        node->right.constant != QVariant(marker))
        return false;
    const AttributeDescription* attribute = entity->attribute(node->left.keyPath);
    if (!attribute || attribute->type != AttributeDescription::Type::String)
        return false;
    *key = node->left.keyPath;
    *options = node->options;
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
        if (entity->attribute(part))
            return last;
        // The number of records a to-many holds: its destination is already counted.
        if (last && i > 0 && part == QLatin1String("@count"))
            return true;
        const RelationshipDescription* relationship = entity->relationship(part);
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
        const bool known = column.kind() == FetchColumn::Kind::Condition
                               ? addPredicateEntities(entity, column.predicate().node().get(), names)
                               : addKeyPathEntities(entity, column.key(), names);
        if (!known)
            return false;
    }
    return true;
}

bool ListModel::searchBaseHasUnsavedChanges(bool anyChange, const QSet<QString>& entities) const
{
    return !m_context || (anyChange ? m_context->hasChanges() : m_context->hasChangesForEntities(entities));
}

void ListModel::countSaves()
{
    PersistentStoreCoordinator* coordinator = m_context ? m_context->persistentStoreCoordinator() : nullptr;
    if (!m_savesConnection && coordinator)
        m_savesConnection = connect(
            coordinator, &PersistentStoreCoordinator::contextDidSave, this,
            [saves = m_saves](const SaveNotification&) { ++*saves; }, Qt::DirectConnection);
}

namespace {
// A fetch of what a search filters: the rows in the list's order with their values, read through the
// order's index, then the searched texts, read by one pass over the table (a lookup per row in the
// list's order took several times as long) and folded on the thread that reads them.
class SearchFetch : public ListFetch
{
public:
    // With the rows of a fetch of the same request and columns, they are taken instead of read again.
    SearchFetch(std::shared_ptr<PersistentStoreCoordinator> coordinator, FetchRequest request,
                QList<FetchColumn> columns, QString key, int options, ListFetchPtr rows)
        : ListFetch(std::move(coordinator), std::move(request), std::move(columns)), m_key(std::move(key)),
          m_options(options), m_rows(std::move(rows))
    {}

    bool run() override
    {
        m_textsValid = false;
        if (m_rows)
            setRows(m_rows->ids(), m_rows->values());
        m_rows.reset();
        if ((!hasRun() && !ListFetch::run()) || !error().isNull() ||
            (!columns().isEmpty() && values().rowCount() != ids().size()) || cancelled())
            return false;
        ManagedObjectContext context(coordinator());
        FetchRequest scan = request();
        scan.setSortDescriptors({});
        scan.setReadsWholeTable(true);
        const ManagedObjectContext::FetchedValues read =
            context.executeFetchRequestForValues(scan, {FetchColumn::keyPath(m_key)});
        m_textsValid = !cancelled() && read.values.rowCount() == read.ids.size() && alignTexts(read);
        return m_textsValid;
    }
    bool textsValid() const { return m_textsValid; }
    const SearchTexts& texts() const { return m_texts; }
    // Its result is not wanted any more: it stops at the next chance.
    void cancel() { m_cancelled = true; }

private:
    bool cancelled() const { return m_cancelled; }

    // Folds the texts read by key and puts them in the rows' order; false when the two reads do not
    // hold the same records (the store changed between them, which the list hears of anyway).
    bool alignTexts(const ManagedObjectContext::FetchedValues& read)
    {
        const QList<ManagedObjectID>& rows = ids();
        if (read.ids.size() != rows.size())
            return false;
        SearchTexts byKey;
        byKey.reserve(read.ids.size(), read.ids.size() * 24);
        for (qsizetype i = 0; i < read.ids.size(); ++i) {
            if ((i > 0 && read.ids.at(i).primaryKey() <= read.ids.at(i - 1).primaryKey()) ||
                (i % 4096 == 0 && cancelled()))
                return false;
            // As the store matches: only text, never nil or another kind of value (which fold to
            // nothing, and nothing is matched by no search).
            if (!byKey.appendFolded(read.values.textView(i, 0), m_options))
                return false;
        }
        std::vector<std::pair<qint64, qsizetype>> rowsByKey;
        rowsByKey.reserve(size_t(rows.size()));
        for (qsizetype row = 0; row < rows.size(); ++row)
            rowsByKey.emplace_back(rows.at(row).primaryKey(), row);
        std::sort(rowsByKey.begin(), rowsByKey.end());
        std::vector<qsizetype> textOfRow(size_t(rows.size()), -1);
        for (size_t i = 0; i < rowsByKey.size(); ++i) {
            if (read.ids.at(qsizetype(i)).primaryKey() != rowsByKey[i].first)
                return false;
            textOfRow[size_t(rowsByKey[i].second)] = qsizetype(i);
        }
        m_texts = byKey.reordered(textOfRow);
        return true;
    }

    QString m_key;
    int m_options;
    ListFetchPtr m_rows;
    SearchTexts m_texts;
    bool m_textsValid = false;
    std::atomic<bool> m_cancelled = false;
};
} // namespace

void ListModel::forgetSearchBase()
{
    m_searchBase = {};
    if (auto* search = dynamic_cast<SearchFetch*>(m_searchFetch.get()))
        search->cancel();
    m_searchFetch.reset();
    m_searchThread.clear();
}

bool ListModel::prepareSearchBase(SearchBase* base, FetchRequest* request) const
{
    QString key;
    int options = 0;
    if (!m_context || !searchInMemory(&key, &options))
        return false;
    QSet<QString> entities;
    const bool anyChange = !entitiesRead(m_filterPredicate, key, &entities);
    // Unsaved changes of the records the fetch reads are matched in memory and may change without a
    // save: not kept.
    if (searchBaseHasUnsavedChanges(anyChange, entities))
        return false;
    base->key = key;
    base->options = options;
    base->columns = fetchColumns();
    base->anyChange = anyChange;
    base->entities = std::move(entities);
    *request = fetchRequest();
    request->setPredicate(m_filterPredicate);
    return true;
}

bool ListModel::fetchSearchBase(Error* error)
{
    forgetSearchBase();
    const ListFetchPtr fetch = makeSearchFetch(nullptr);
    if (!fetch)
        return false;
    fetch->run();
    if (error)
        *error = fetch->error();
    return adoptSearchFetch(*fetch);
}

ListFetchPtr ListModel::makeSearchFetch(const ListFetchPtr& rows)
{
    SearchBase base;
    FetchRequest request;
    if (!prepareSearchBase(&base, &request))
        return nullptr;
    // Rows fetched for the same request without a search, that nothing can have changed since: taken
    // rows are as old as their fetch.
    const bool current = rows && rows->hasRun() && rows->error().isNull() && !rows->origin().searched &&
                         baseUnchangedSince(rows->origin()) && rows->columns() == base.columns;
    auto fetch = std::make_shared<SearchFetch>(m_context->coordinator(), request, base.columns, base.key,
                                               base.options, current ? rows : nullptr);
    fetch->setOrigin(current ? rows->origin() : currentOrigin());
    return fetch;
}

void ListModel::prepareSearchInBackground(const ListFetchPtr& rows)
{
    m_preparesSearch = true;
    if (m_searchBase.valid || m_searchFetch)
        return;
    const ListFetchPtr fetch = makeSearchFetch(rows);
    if (!fetch)
        return;
    m_searchFetch = fetch;
    QThread* thread = ThreadDispatch::runInBackground([fetch] { fetch->run(); }, this,
                                                      [this, fetch] {
                                                          if (m_searchFetch == fetch)
                                                              takeSearchFetch();
                                                      });
    m_searchThread = thread;
    m_searchThreads.removeAll(nullptr);
    m_searchThreads.append(thread);
}

void ListModel::takeSearchFetch()
{
    const ListFetchPtr fetch = std::move(m_searchFetch);
    // A search typed before it is done waits for it rather than reading the store a second time.
    if (m_searchThread)
        m_searchThread->wait();
    m_searchThread.clear();
    if (fetch && fetch->hasRun())
        adoptSearchFetch(*fetch);
}

bool ListModel::adoptSearchFetch(const ListFetch& fetch)
{
    const auto* search = dynamic_cast<const SearchFetch*>(&fetch);
    if (!search || !search->hasRun() || !search->textsValid())
        return false;
    SearchBase base;
    FetchRequest request;
    // The filter, order, columns, store and read records must be as they were when it was made.
    if (!baseUnchangedSince(fetch.origin()) || !prepareSearchBase(&base, &request) ||
        base.columns != fetch.columns())
        return false;
    base.saves = fetch.origin().saves;
    base.storeGeneration = fetch.origin().storeGeneration;
    base.ids = fetch.ids();
    // As a fetch without columns answers: no values at all.
    if (!base.columns.isEmpty())
        base.values = fetch.values();
    base.texts = search->texts();
    base.valid = true;
    m_searchBase = std::move(base);
    return true;
}

ListModel::Filtering ListModel::filterSearchBase(QList<ManagedObjectID>* rows)
{
    SearchBase& base = m_searchBase;
    QString key;
    int options = 0;
    const PersistentStoreCoordinator* coordinator =
        m_context ? m_context->persistentStoreCoordinator() : nullptr;
    if (!base.valid || !coordinator || searchBaseHasUnsavedChanges(base.anyChange, base.entities) ||
        base.saves != m_saves->load() || base.storeGeneration != coordinator->storeGeneration() ||
        !searchInMemory(&key, &options) || key != base.key || options != base.options ||
        base.columns != fetchColumns())
        return Filtering::NotFiltered;
    const auto arrangeAll = [&] {
        if (base.shown && base.matchesAll)
            return Filtering::Unchanged;
        *rows = arrangeFetchedRows(base.ids, base.values);
        base.matchesAll = true;
        base.pattern.clear();
        base.matches = {};
        return Filtering::Filtered;
    };
    if (m_searchString.isEmpty())
        return arrangeAll();
    // Text that is not valid UTF-16 reaches the store changed by its UTF-8 round trip, and text that
    // folds to nothing matches every text: the store answers both.
    const QByteArray pattern = SearchTexts::pattern(KeyValueCoding::fold(m_searchString, options));
    if (pattern.isEmpty() || !m_searchString.isValidUtf16())
        return Filtering::NotFiltered;
    // A text holding the last one matches only rows the last one matched.
    const bool narrows = !base.matchesAll && pattern.contains(base.pattern);
    std::vector<qsizetype> matches = base.texts.matches(pattern, narrows ? &base.matches : nullptr);
    // The first characters of a word most titles hold match every row.
    if (qsizetype(matches.size()) == base.ids.size())
        return arrangeAll();
    if (base.shown && !base.matchesAll && matches == base.matches) {
        base.pattern = pattern;
        return Filtering::Unchanged;
    }
    QList<ManagedObjectID> ids;
    ids.reserve(qsizetype(matches.size()));
    for (const qsizetype row : matches)
        ids.append(base.ids.at(row));
    *rows = arrangeFetchedRows(ids, base.values.isEmpty() ? ColumnValues() : base.values.rows(matches));
    base.matchesAll = false;
    base.pattern = pattern;
    base.matches = std::move(matches);
    return Filtering::Filtered;
}

int ListModel::rowOfObjectID(const ManagedObjectID& id) const
{
    return rowIndex().value(id, -1);
}

ListFetchPtr ListModel::makeFetch()
{
    auto fetch = std::make_shared<ListFetch>(m_context ? m_context->coordinator() : nullptr, fetchRequest(),
                                             fetchColumns());
    fetch->setOrigin(currentOrigin());
    return fetch;
}

ListFetch::Origin ListModel::currentOrigin()
{
    const PersistentStoreCoordinator* coordinator =
        m_context ? m_context->persistentStoreCoordinator() : nullptr;
    ListFetch::Origin origin;
    if (!coordinator)
        return origin;
    // Saves are counted before the fetch starts: one that lands while it runs is told on adoption.
    countSaves();
    origin.known = true;
    origin.requestChanges = m_requestChanges;
    origin.saves = m_saves->load();
    origin.storeGeneration = coordinator->storeGeneration();
    origin.baseChanges = m_baseChanges;
    origin.searched = !m_searchString.isEmpty();
    return origin;
}

bool ListModel::baseUnchangedSince(const ListFetch::Origin& origin) const
{
    const PersistentStoreCoordinator* coordinator =
        m_context ? m_context->persistentStoreCoordinator() : nullptr;
    return origin.known && coordinator && origin.baseChanges == m_baseChanges &&
           origin.saves == m_saves->load() && origin.storeGeneration == coordinator->storeGeneration();
}

ListFetchPtr ListModel::makeFirstRowsFetch(int limit)
{
    if (limit <= 0 || !firstRowsKeepTheirPlaces())
        return nullptr;
    const ListFetchPtr whole = makeFetch();
    FetchRequest request = whole->request();
    request.setFetchLimit(limit);
    auto first = std::make_shared<ListFetch>(m_context ? m_context->coordinator() : nullptr, request,
                                             whole->columns());
    first->setOrigin(whole->origin());
    return first;
}

bool ListModel::adoptFirstRows(const ListFetch& fetch)
{
    if (!fetch.hasRun() || !fetch.error().isNull() || !m_ids.isEmpty() || !fetch.origin().known ||
        fetch.origin().requestChanges != m_requestChanges || fetch.columns() != fetchColumns() ||
        !firstRowsKeepTheirPlaces())
        return false;
    applyIDs(arrangeFetchedRows(fetch.ids(), fetch.values()));
    return true;
}

bool ListModel::adoptFetch(const ListFetch& fetch)
{
    if (!fetch.hasRun() || !fetch.error().isNull())
        return false;
    forgetSearchBase();
    // Values read for other columns (the grouping changed meanwhile) would be read wrongly.
    if (fetch.columns() != fetchColumns())
        return fetchWithRequest(std::nullopt, false, nullptr);
    applyIDs(arrangeFetchedRows(fetch.ids(), fetch.values()));

    const ListFetch::Origin& origin = fetch.origin();
    const PersistentStoreCoordinator* coordinator =
        m_context ? m_context->persistentStoreCoordinator() : nullptr;
    if (!origin.known || !coordinator || origin.requestChanges != m_requestChanges ||
        origin.saves != m_saves->load() || origin.storeGeneration != coordinator->storeGeneration())
        return false;
    // The fetch did not see the main context's unsaved changes.
    QSet<QString> entities;
    const bool anyChange = !entitiesRead(predicate(), QString(), &entities);
    return !searchBaseHasUnsavedChanges(anyChange, entities);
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
    fetchWithRequest(std::nullopt, false, nullptr);
    // A new order, filter or grouping: what searches filter is read ahead again.
    if (m_preparesSearch && m_automaticallyPreparesContent)
        prepareSearchInBackground();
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
    if (notification.invalidatedAll || m_searchBase.anyChange ||
        changeOfEntities(notification, m_searchBase.entities))
        forgetSearchBase();
    ChangedRows changed;
    collectChangedRows(notification, &changed);
    if (!changeConcernsRows(notification)) {
        // The rows stay; those whose records (or the records they show) changed redraw.
        if (!changed.isEmpty())
            emitRowsChanged(changed);
        return;
    }
    QList<ManagedObjectID> ids;
    if (!fetchRows(fetchRequest(), &ids, nullptr))
        return;
    applyIDs(ids, changed);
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

int ListModel::runsToApply(const QList<bool>& stays, const QList<bool>& comes) const
{
    int runs = 0;
    bool inRun = false;
    // Past the most that are applied one by one, the rest need not be counted.
    for (qsizetype row = 0; row < stays.size() && runs <= kMaximumRuns; ++row) {
        const bool goes = !stays.at(row);
        runs += goes && !inRun;
        inRun = goes;
    }
    inRun = false;
    for (qsizetype row = 0; row < comes.size() && runs <= kMaximumRuns; ++row) {
        runs += comes.at(row) && !inRun;
        inRun = comes.at(row);
    }
    return runs;
}

namespace {
// Whether `part` is `whole` with rows taken out (a search typed, rows gone), telling which rows of
// `whole` stay and counting the runs of rows that go. Only compares ids: no index of a long list.
bool isTakenOutOf(const QList<ManagedObjectID>& part, const QList<ManagedObjectID>& whole, QList<bool>* stays,
                  int* runs)
{
    if (part.size() > whole.size())
        return false;
    qsizetype next = 0;
    bool inRun = false;
    *runs = 0;
    for (qsizetype row = 0; row < whole.size(); ++row) {
        const bool stay = next < part.size() && whole.at(row) == part.at(next);
        next += stay;
        (*stays)[row] = stay;
        *runs += !stay && !inRun;
        inRun = !stay;
    }
    return next == part.size();
}
} // namespace

bool ListModel::rowsToApply(const QList<ManagedObjectID>& ids, QList<bool>* stays, QList<bool>* comes)
{
    stays->fill(false, m_ids.size());
    comes->fill(false, ids.size());
    // Rows only taken out, or only put in (a search typed or widened): told by walking both lists in
    // order, without indexing a long list.
    int runs = 0;
    if (isTakenOutOf(ids, m_ids, stays, &runs))
        return runs <= kMaximumRuns;
    if (isTakenOutOf(m_ids, ids, comes, &runs)) {
        for (bool& come : *comes)
            come = !come;
        stays->fill(true, m_ids.size());
        return runs <= kMaximumRuns;
    }
    comes->fill(false, ids.size());
    // Which rows stay and which ids come, told through the rows' index; through a set of the new ids
    // when rows repeat an id.
    const QHash<ManagedObjectID, int>& index = rowIndex();
    stays->fill(false, m_ids.size());
    if (index.size() == m_ids.size()) {
        for (qsizetype i = 0; i < ids.size(); ++i) {
            const auto found = index.constFind(ids.at(i));
            if (found == index.cend())
                (*comes)[i] = true;
            else
                (*stays)[found.value()] = true;
        }
    } else {
        const QSet<ManagedObjectID> newSet(ids.begin(), ids.end());
        for (qsizetype row = 0; row < m_ids.size(); ++row)
            (*stays)[row] = newSet.contains(m_ids.at(row));
        for (qsizetype i = 0; i < ids.size(); ++i)
            (*comes)[i] = !index.contains(ids.at(i));
    }
    return runsToApply(*stays, *comes) <= kMaximumRuns;
}

bool ListModel::replaceRows(const QList<ManagedObjectID>& ids)
{
    QList<bool> stays;
    QList<bool> comes;
    // Each run of rows that goes or comes moves the rows below it once: a new search or grouping of a
    // long list (thousands of runs) is shown afresh instead, in one pass.
    if (!rowsToApply(ids, &stays, &comes)) {
        beginResetModel();
        m_ids = ids;
        invalidateRowIndex();
        endResetModel();
        emit arrangedObjectsChanged();
        return false;
    }

    // Rows whose records left the list go, from the bottom up, a run of rows at a time (the rows above
    // keep their places, so `stays` still tells them).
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
    QList<ManagedObjectID> staying;
    staying.reserve(m_ids.size());
    for (qsizetype i = 0; i < ids.size(); ++i)
        if (!comes.at(i))
            staying << ids.at(i);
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

void ListModel::applyIDs(const QList<ManagedObjectID>& ids, const ChangedRows& changed)
{
    // Whatever the rows become, they are no longer known to be a filtering of the search's rows.
    m_searchBase.shown = false;
    bool moved = false;
    // The same rows (a search that keeps them all, a change that moves nothing) only redraw.
    if (ids != m_ids) {
        if (!replaceRows(ids))
            return;
        moved = true;
    }
    redrawRows(changed);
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
    default:
        return {};
    }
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
                  {ThumbnailRole, "thumbnail"}});
    return names;
}

} // namespace tavrel
