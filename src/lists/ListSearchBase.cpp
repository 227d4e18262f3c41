#include "lists/ListSearchBase.h"

#include "lists/ListFetches.h"
#include "lists/ListModel.h"
#include "platform/runtime/ThreadDispatch.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/KeyValueCoding.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/ManagedObjectModel.h"
#include "platform/store/ObjectsDidChangeNotification.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/store/PredicateNode.h"

#include <algorithm>
#include <atomic>

namespace tavrel {

namespace {
// A fetch of what a search filters: the rows in the list's order with their values, read through the
// order's index, then the searched texts, in the order of the records' keys, folded on the thread that
// reads them. The texts of a long list are read by one pass over the table (a lookup per row in the
// list's order took several times as long); those of a short one through the list's own conditions,
// as a collection's contents among a million documents are looked up rather than found by reading
// every document.
class SearchFetch : public ListFetch
{
public:
    static constexpr qsizetype kLookedUpRows = 20000;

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
        scan.setReadsWholeTable(ids().size() > kLookedUpRows);
        const ManagedObjectContext::FetchedValues read =
            context.executeFetchRequestForValues(scan, {FetchColumn::keyPath(m_key)});
        m_textsValid = !cancelled() && read.values.rowCount() == read.ids.size() && alignTexts(read);
        return m_textsValid;
    }
    // Takes the rows it was made with and the texts of their records from an earlier read (the texts
    // in the order of `knownIDs`), reading nothing; false when it holds no rows or a row's record has no
    // text there.
    bool runWithKnownTexts(const QList<ManagedObjectID>& knownIDs, const SearchTexts& knownTexts)
    {
        m_textsValid = false;
        if (!m_rows || knownIDs.size() != knownTexts.size())
            return false;
        setRows(m_rows->ids(), m_rows->values());
        m_rows.reset();
        const QList<ManagedObjectID>& rows = ids();
        if (!columns().isEmpty() && values().rowCount() != rows.size())
            return false;
        const std::vector<std::pair<qint64, qsizetype>> known = byKey(knownIDs);
        const std::vector<std::pair<qint64, qsizetype>> wanted = byKey(rows);
        std::vector<qsizetype> textOfRow(size_t(rows.size()), -1);
        size_t at = 0;
        for (const auto& [key, row] : wanted) {
            while (at < known.size() && known[at].first < key)
                ++at;
            if (at == known.size() || known[at].first != key)
                return false;
            textOfRow[size_t(row)] = known[at].second;
        }
        m_texts = knownTexts.reordered(textOfRow);
        m_textsValid = true;
        return true;
    }
    // Whether it was made with rows of its request already read.
    bool holdsRows() const { return m_rows != nullptr; }
    bool textsValid() const { return m_textsValid; }
    const SearchTexts& texts() const { return m_texts; }
    // Its result is not wanted any more: it stops at the next chance.
    void cancel() { m_cancelled = true; }
    // The entities whose records it reads (any: a change of any record may change what it reads), so
    // that a change of other records while it runs leaves it running.
    void setEntitiesRead(bool any, QSet<QString> entities)
    {
        m_readsAny = any;
        m_entities = std::move(entities);
    }
    bool readsAny() const { return m_readsAny; }
    const QSet<QString>& entitiesRead() const { return m_entities; }

private:
    bool cancelled() const { return m_cancelled; }
    // Each id's record key with its place, by key.
    static std::vector<std::pair<qint64, qsizetype>> byKey(const QList<ManagedObjectID>& ids)
    {
        std::vector<std::pair<qint64, qsizetype>> sorted;
        sorted.reserve(size_t(ids.size()));
        for (qsizetype i = 0; i < ids.size(); ++i)
            sorted.emplace_back(ids.at(i).primaryKey(), i);
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }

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
    bool m_readsAny = true;
    QSet<QString> m_entities;
};

// The records of some rows, told by their keys (unique among the rows): a bit per key when the keys
// lie close together, as the rows of a table do, else the keys in order.
class MatchedKeys
{
public:
    MatchedKeys(const QList<ManagedObjectID>& ids, const std::vector<qsizetype>& rows)
    {
        if (rows.empty())
            return;
        qint64 low = ids.at(rows.front()).primaryKey();
        qint64 high = low;
        for (const qsizetype row : rows) {
            low = std::min(low, ids.at(row).primaryKey());
            high = std::max(high, ids.at(row).primaryKey());
        }
        m_low = low;
        if (quint64(high - low) <= quint64(rows.size()) * 16 + 4096) {
            m_bits.assign(size_t(high - low) + 1, false);
            for (const qsizetype row : rows)
                m_bits[size_t(ids.at(row).primaryKey() - low)] = true;
            return;
        }
        m_keys.reserve(rows.size());
        for (const qsizetype row : rows)
            m_keys.push_back(ids.at(row).primaryKey());
        std::sort(m_keys.begin(), m_keys.end());
    }
    bool contains(const ManagedObjectID& id) const
    {
        const qint64 key = id.primaryKey();
        if (!m_bits.empty())
            return key >= m_low && quint64(key - m_low) < m_bits.size() && m_bits[size_t(key - m_low)];
        return std::binary_search(m_keys.begin(), m_keys.end(), key);
    }

private:
    qint64 m_low = 0;
    std::vector<bool> m_bits;
    std::vector<qint64> m_keys;
};

// Rows of the list's request read on the main thread, as a fetch that has run.
class TakenRows : public ListFetch
{
public:
    TakenRows(std::shared_ptr<PersistentStoreCoordinator> coordinator, FetchRequest request,
              QList<FetchColumn> columns, const QList<ManagedObjectID>& ids, const ColumnValues& values)
        : ListFetch(std::move(coordinator), std::move(request), std::move(columns))
    {
        setRows(ids, values);
    }
};

// The entities whose saves count for what reads them; none: every save counts.
const QSet<QString>* readEntities(bool any, const QSet<QString>& entities)
{
    return any ? nullptr : &entities;
}
} // namespace

ListSearchBase::ListSearchBase(ListModel& list) : m_list(list) {}

ListSearchBase::~ListSearchBase()
{
    forget();
    for (const QPointer<QThread>& thread : std::as_const(m_threads))
        if (thread)
            thread->wait();
}

bool ListSearchBase::searchInMemory(QString* key, int* options) const
{
    ManagedObjectContext* context = m_list.m_context;
    const PersistentStoreCoordinator* coordinator = context ? context->persistentStoreCoordinator() : nullptr;
    const EntityDescription* entity =
        coordinator ? coordinator->managedObjectModel().entity(m_list.m_entityName) : nullptr;
    const QString& format = m_list.m_searchFormat;
    if (!entity || format.count(QStringLiteral("%@")) != 1)
        return false;
    const QString marker = QStringLiteral("\u0001search");
    Predicate parsed;
    try {
        parsed = Predicate::fromFormat(format, {marker});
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

void ListSearchBase::forget()
{
    // The texts stay known by record: another order, grouping or filter of the same records needs no
    // second read of them while the store is as it was.
    if (m_base.valid)
        m_kept = Kept{true,
                      m_base.key,
                      m_base.options,
                      m_base.saves,
                      m_base.storeGeneration,
                      m_base.anyChange,
                      m_base.entities,
                      m_base.ids,
                      std::move(m_base.texts)};
    m_base = {};
    if (auto* search = dynamic_cast<SearchFetch*>(m_fetch.get()))
        search->cancel();
    m_fetch.reset();
    m_thread.clear();
}

void ListSearchBase::forgetOnChange(const ObjectsDidChangeNotification& notification)
{
    const auto concerns = [&notification](bool anyChange, const QSet<QString>& entities) {
        return notification.invalidatedAll || anyChange ||
               ListModel::changeOfEntities(notification, entities);
    };
    // What is kept is judged by the records it read, a read under way by those it reads: the
    // bookkeeping of the cached files of the rows being drawn meanwhile leaves it running.
    if (m_base.valid) {
        if (concerns(m_base.anyChange, m_base.entities))
            forget();
    } else if (const auto* reading = dynamic_cast<const SearchFetch*>(m_fetch.get())) {
        if (concerns(reading->readsAny(), reading->entitiesRead()))
            forget();
    }
    // After forget(): the texts it keeps go too when the change reaches their records.
    if (m_kept.valid && concerns(m_kept.anyChange, m_kept.entities))
        m_kept = {};
}

bool ListSearchBase::prepare(Base* base, FetchRequest* request) const
{
    QString key;
    int options = 0;
    if (!m_list.m_context || !searchInMemory(&key, &options))
        return false;
    QSet<QString> entities;
    const bool anyChange = !m_list.entitiesRead(m_list.m_filterPredicate, key, &entities);
    // Unsaved changes of the records the fetch reads are matched in memory and may change without a
    // save: not kept.
    if (m_list.hasUnsavedChangesRead(anyChange, entities))
        return false;
    base->key = key;
    base->options = options;
    base->columns = m_list.fetchColumns();
    base->anyChange = anyChange;
    base->entities = std::move(entities);
    *request = m_list.fetchRequest();
    request->setPredicate(m_list.m_filterPredicate);
    return true;
}

bool ListSearchBase::readNow(Error* error)
{
    forget();
    const ListFetchPtr fetch = makeFetch(nullptr);
    if (!fetch)
        return false;
    fetch->run();
    if (error)
        *error = fetch->error();
    return adopt(*fetch);
}

ListFetchPtr ListSearchBase::makeFetch(const ListFetchPtr& rows)
{
    Base base;
    FetchRequest request;
    if (!prepare(&base, &request))
        return nullptr;
    ListFetches& fetches = *m_list.m_fetches;
    // Rows fetched for the same request without a search, that nothing can have changed since: taken
    // rows are as old as their fetch.
    const bool current =
        rows && rows->hasRun() && rows->error().isNull() && !rows->origin().searched &&
        fetches.baseUnchangedSince(rows->origin(), readEntities(base.anyChange, base.entities)) &&
        rows->columns() == base.columns;
    auto fetch = std::make_shared<SearchFetch>(m_list.m_context->coordinator(), request, base.columns,
                                               base.key, base.options, current ? rows : nullptr);
    fetch->setOrigin(current ? rows->origin() : fetches.currentOrigin());
    fetch->setEntitiesRead(base.anyChange, std::move(base.entities));
    return fetch;
}

void ListSearchBase::readInBackground(const ListFetchPtr& rows)
{
    m_readAhead = true;
    if (m_base.valid || m_fetch)
        return;
    const ListFetchPtr fetch = makeFetch(rows);
    if (!fetch)
        return;
    m_fetch = fetch;
    QThread* thread = ThreadDispatch::runInBackground([fetch] { fetch->run(); }, &m_list,
                                                      [this, fetch] {
                                                          if (m_fetch == fetch)
                                                              takeReadUnderWay();
                                                      });
    m_thread = thread;
    m_threads.removeAll(nullptr);
    m_threads.append(thread);
}

void ListSearchBase::readFrom(const QList<ManagedObjectID>& ids, const ColumnValues& values,
                              const ListFetch::Origin& origin)
{
    m_readAhead = true;
    if (m_base.valid || m_fetch || !m_list.m_context)
        return;
    auto rows = std::make_shared<TakenRows>(m_list.m_context->coordinator(), m_list.fetchRequest(),
                                            m_list.fetchColumns(), ids, values);
    rows->setOrigin(origin);
    const ListFetchPtr fetch = makeFetch(rows);
    auto* search = dynamic_cast<SearchFetch*>(fetch.get());
    if (!search)
        return;
    if (search->holdsRows() && keptTextsCurrent() && search->runWithKnownTexts(m_kept.ids, m_kept.texts) &&
        adopt(*fetch))
        return;
    // Read on a thread of its own: the texts alone when the rows are current.
    readInBackground(rows);
}

bool ListSearchBase::keptTextsCurrent() const
{
    QString key;
    int options = 0;
    return m_kept.valid && searchInMemory(&key, &options) && key == m_kept.key && options == m_kept.options &&
           !m_list.hasUnsavedChangesRead(m_kept.anyChange, m_kept.entities) &&
           m_list.m_fetches->storeUnchangedSince(m_kept.saves, m_kept.storeGeneration,
                                                 readEntities(m_kept.anyChange, m_kept.entities));
}

void ListSearchBase::takeReadUnderWay()
{
    if (!m_fetch)
        return;
    const ListFetchPtr fetch = std::move(m_fetch);
    // A search typed before it is done waits for it rather than reading the store a second time.
    if (m_thread)
        m_thread->wait();
    m_thread.clear();
    if (fetch && fetch->hasRun())
        adopt(*fetch);
}

bool ListSearchBase::adopt(const ListFetch& fetch)
{
    const auto* search = dynamic_cast<const SearchFetch*>(&fetch);
    if (!search || !search->hasRun() || !search->textsValid())
        return false;
    Base base;
    FetchRequest request;
    // The filter, order, columns, store and read records must be as they were when it was made; saves
    // of other records (the cached files of the rows drawn meanwhile) leave it as the store answers it.
    if (!m_list.m_fetches->baseUnchangedSince(fetch.origin(),
                                              readEntities(search->readsAny(), search->entitiesRead())) ||
        !prepare(&base, &request) || base.columns != fetch.columns())
        return false;
    base.saves = fetch.origin().saves;
    base.storeGeneration = fetch.origin().storeGeneration;
    base.ids = fetch.ids();
    // As a fetch without columns answers: no values at all.
    if (!base.columns.isEmpty())
        base.values = fetch.values();
    base.texts = search->texts();
    base.valid = true;
    // The list may show these rows arranged already (read for the rows it took): a search matching
    // every one of them changes nothing, and one matching some narrows the rows shown.
    base.shown = m_list.showsArrangementOf(base.ids);
    m_base = std::move(base);
    // The base holds the texts now.
    m_kept = {};
    return true;
}

ListSearchBase::Filtering ListSearchBase::filter(QList<ManagedObjectID>* rows)
{
    Base& base = m_base;
    QString key;
    int options = 0;
    if (!base.valid || m_list.hasUnsavedChangesRead(base.anyChange, base.entities) ||
        !m_list.m_fetches->storeUnchangedSince(base.saves, base.storeGeneration,
                                               readEntities(base.anyChange, base.entities)) ||
        !searchInMemory(&key, &options) || key != base.key || options != base.options ||
        base.columns != m_list.fetchColumns())
        return Filtering::NotFiltered;
    const auto arrangeAll = [&] {
        if (base.shown && base.matchesAll)
            return Filtering::Unchanged;
        *rows = m_list.arrangeRows(base.ids, base.values);
        base.matchesAll = true;
        base.pattern.clear();
        base.matches = {};
        return Filtering::Filtered;
    };
    const QString& text = m_list.m_searchString;
    if (text.isEmpty())
        return arrangeAll();
    // Text that is not valid UTF-16 reaches the store changed by its UTF-8 round trip, and text that
    // folds to nothing matches every text: the store answers both.
    const QByteArray pattern = SearchTexts::pattern(KeyValueCoding::fold(text, options));
    if (pattern.isEmpty() || !text.isValidUtf16())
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
    // The rows shown hold every match arranged (those of all rows, or of a text this one adds to): the
    // list may narrow them rather than arrange the matches anew.
    std::optional<QList<ManagedObjectID>> narrowed;
    if (base.shown && (base.matchesAll || narrows)) {
        const MatchedKeys matched(base.ids, matches);
        narrowed =
            m_list.narrowArrangedRows([&matched](const ManagedObjectID& id) { return matched.contains(id); });
    }
    if (narrowed) {
        *rows = std::move(*narrowed);
    } else {
        QList<ManagedObjectID> ids;
        ids.reserve(qsizetype(matches.size()));
        for (const qsizetype row : matches)
            ids.append(base.ids.at(row));
        *rows = m_list.arrangeRows(ids, base.values.isEmpty() ? ColumnValues() : base.values.rows(matches));
    }
    base.matchesAll = false;
    base.pattern = pattern;
    base.matches = std::move(matches);
    return Filtering::Filtered;
}

} // namespace tavrel
