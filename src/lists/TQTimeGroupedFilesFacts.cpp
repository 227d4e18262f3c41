// What the commands of a document list read of each row (TQTimeGroupedFilesController): the documents'
// facts and identifiers, read behind the rows on a thread of their own. Not with the rows' own fetch:
// its date and size orders are answered from covering indexes, which the facts' columns would leave.
#include "lists/TQTimeGroupedFilesController.h"
#include "model/FileEntryAbstract.h"
#include "platform/runtime/ThreadDispatch.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/ObjectsDidChangeNotification.h"

#include <QTimer>
#include <algorithm>
#include <utility>

namespace tavrel {

quint64 TQTimeGroupedFilesController::s_factsReads = 0;

namespace {

bool isDocument(const ManagedObjectPtr& record)
{
    return std::dynamic_pointer_cast<FileEntryAbstract>(record) != nullptr;
}

} // namespace

void TQTimeGroupedFilesController::setAutomaticallyPreparesContent(bool prepares)
{
    ListModel::setAutomaticallyPreparesContent(prepares);
    readFactsIfStale();
}

// The facts are the documents' own: the rows' filter without the search, whose rows are among them.
QString TQTimeGroupedFilesController::factsRequestKey() const
{
    return filterPredicate().predicateFormat() + QChar(0x1F) + username();
}

void TQTimeGroupedFilesController::readFactsIfStale()
{
    // Only a list that follows the store reads them: another's documents say their facts themselves.
    // Every change of one turn of the loop (a save of many parts' worth) makes one read.
    if (automaticallyPreparesContent() &&
        (m_readRequest != factsRequestKey() || m_readChanges != m_documentChanges) && !m_readScheduled) {
        m_readScheduled = true;
        QTimer::singleShot(0, this, [this] {
            m_readScheduled = false;
            if (automaticallyPreparesContent() &&
                (m_readRequest != factsRequestKey() || m_readChanges != m_documentChanges))
                readFactsInBackground();
        });
    }
}

// What a read keeps, made on the reading thread: the main thread only takes it.
struct TQTimeGroupedFilesController::KeptFacts
{
    std::vector<std::pair<qint64, qint32>> keptAt;
    std::vector<DocumentFacts::Facts> facts;
    ColumnValues identifiers{1};
    bool read = false;

    void take(const ListFetch& fetch)
    {
        const ColumnValues& values = fetch.values();
        const QList<ManagedObjectID>& ids = fetch.ids();
        if (!fetch.error().isNull() || values.columnCount() != 2 || values.rowCount() != ids.size())
            return;
        keptAt.reserve(size_t(ids.size()));
        facts.reserve(size_t(ids.size()));
        identifiers.reserve(ids.size());
        for (qsizetype at = 0; at < ids.size(); ++at) {
            keptAt.emplace_back(ids.at(at).primaryKey(), qint32(at));
            facts.push_back(DocumentFacts::fromColumn(values.integer(at, 0), ids.at(at)));
            identifiers.appendText(0, values.text(at, 1));
        }
        std::sort(keptAt.begin(), keptAt.end());
        read = true;
    }
};

void TQTimeGroupedFilesController::readFactsInBackground()
{
    if (m_reading) {
        m_readAgain = true;
        return;
    }
    ManagedObjectContext* context = managedObjectContext();
    if (!context || !context->coordinator())
        return;
    FetchRequest request(entityName());
    request.setPredicate(filterPredicate());
    m_readRequest = factsRequestKey();
    m_readChanges = m_documentChanges;
    auto fetch =
        std::make_shared<ListFetch>(context->coordinator(), request,
                                    QList<FetchColumn>{DocumentFacts::column(username()),
                                                       FetchColumn::keyPath(QStringLiteral("identifier"))});
    auto kept = std::make_shared<KeptFacts>();
    m_reading = true;
    ++s_factsReads;
    const quint64 changes = m_documentChanges;
    ThreadDispatch::runInBackground(
        [fetch, kept] {
            fetch->run();
            kept->take(*fetch);
        },
        this, [this, kept, changes] { factsRead(*kept, changes); });
}

void TQTimeGroupedFilesController::factsRead(KeptFacts& kept, quint64 changes)
{
    m_reading = false;
    if (kept.read) {
        m_keptAt.swap(kept.keptAt);
        m_facts.swap(kept.facts);
        std::swap(m_identifiers, kept.identifiers);
        // Documents changed before the read began are in it; those changed since still say their
        // facts themselves (a burst of changes under way never lets them pile up).
        m_changedSinceRead.removeIf([changes](const QHash<ManagedObjectID, quint64>::iterator& changed) {
            return changed.value() <= changes;
        });
        ++m_factsReading;
    }
    if (std::exchange(m_readAgain, false))
        readFactsInBackground();
    else
        readFactsIfStale();
}

void TQTimeGroupedFilesController::noteChangedDocuments(const ObjectsDidChangeNotification& notification)
{
    const quint64 change = m_documentChanges + 1;
    bool any = notification.invalidatedAll;
    for (const QList<ManagedObjectPtr>* records : {&notification.inserted, &notification.updated})
        for (const ManagedObjectPtr& record : *records)
            if (isDocument(record)) {
                m_changedSinceRead.insert(record->objectID(), change);
                any = true;
            }
    for (const ManagedObjectPtr& record : notification.deleted)
        any = any || isDocument(record);
    if (!any)
        return;
    m_documentChanges = change;
    ++m_factsReading;
    readFactsIfStale();
}

quint64 TQTimeGroupedFilesController::factsReads()
{
    return s_factsReads;
}

bool TQTimeGroupedFilesController::factsAreCurrent() const
{
    return !m_reading && m_changedSinceRead.isEmpty() && m_readRequest == factsRequestKey() &&
           m_readChanges == m_documentChanges && !m_keptAt.empty();
}

qsizetype TQTimeGroupedFilesController::keptPosition(int row) const
{
    if (row < 0 || row >= count() || isGroupRow(row))
        return -1;
    const ManagedObjectID& id = arrangedObjectIDs().at(row);
    if (m_changedSinceRead.contains(id))
        return -1;
    const auto kept =
        std::lower_bound(m_keptAt.cbegin(), m_keptAt.cend(), std::pair<qint64, qint32>(id.primaryKey(), -1));
    return kept != m_keptAt.cend() && kept->first == id.primaryKey() ? kept->second : -1;
}

std::optional<DocumentFacts::Facts> TQTimeGroupedFilesController::factsOfRow(int row) const
{
    if (row < 0 || row >= count() || isGroupRow(row))
        return std::nullopt;
    if (const qsizetype at = keptPosition(row); at >= 0)
        return m_facts.at(size_t(at));
    const auto entry = std::dynamic_pointer_cast<FileEntryAbstract>(objectAtRow(row));
    if (!entry)
        return std::nullopt;
    return DocumentFacts::of(*entry, username());
}

QString TQTimeGroupedFilesController::identifierOfRow(int row) const
{
    if (const qsizetype at = keptPosition(row); at >= 0)
        return m_identifiers.text(at, 0);
    const auto entry = std::dynamic_pointer_cast<FileEntryAbstract>(objectAtRow(row));
    return entry ? entry->identifier() : QString();
}

} // namespace tavrel
