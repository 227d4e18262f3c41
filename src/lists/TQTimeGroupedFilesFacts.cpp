// What the commands of a document list read of each row (TQTimeGroupedFilesController): the documents'
// facts and identifiers, read behind the rows on a thread of their own. Not with the rows' own fetch:
// its date and size orders are answered from covering indexes, which the facts' columns would leave.
#include "lists/TQTimeGroupedFilesController.h"
#include "model/FileEntryAbstract.h"
#include "platform/runtime/ThreadDispatch.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/ObjectsDidChangeNotification.h"

#include <algorithm>
#include <utility>

namespace tavrel {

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
    if (automaticallyPreparesContent() &&
        (m_readRequest != factsRequestKey() || m_readChanges != m_documentChanges))
        readFactsInBackground();
}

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
    m_reading = true;
    const quint64 changes = m_documentChanges;
    ThreadDispatch::runInBackground([fetch] { fetch->run(); }, this,
                                    [this, fetch, changes] { factsRead(fetch, changes); });
}

void TQTimeGroupedFilesController::factsRead(const std::shared_ptr<ListFetch>& fetch, quint64 changes)
{
    m_reading = false;
    const ColumnValues& values = fetch->values();
    const QList<ManagedObjectID>& ids = fetch->ids();
    if (fetch->error().isNull() && values.columnCount() == 2 && values.rowCount() == ids.size()) {
        m_keptAt.clear();
        m_facts.clear();
        m_identifiers = ColumnValues(1);
        m_keptAt.reserve(size_t(ids.size()));
        m_facts.reserve(size_t(ids.size()));
        m_identifiers.reserve(ids.size());
        for (qsizetype at = 0; at < ids.size(); ++at) {
            m_keptAt.emplace_back(ids.at(at).primaryKey(), qint32(at));
            m_facts.push_back(DocumentFacts::fromColumn(values.integer(at, 0), ids.at(at)));
            m_identifiers.appendText(0, values.text(at, 1));
        }
        std::sort(m_keptAt.begin(), m_keptAt.end());
        // Documents changed after the read began still say their facts themselves.
        if (changes == m_documentChanges)
            m_changedSinceRead.clear();
        ++m_factsReading;
    }
    if (std::exchange(m_readAgain, false))
        readFactsInBackground();
    else
        readFactsIfStale();
}

void TQTimeGroupedFilesController::noteChangedDocuments(const ObjectsDidChangeNotification& notification)
{
    bool any = notification.invalidatedAll;
    for (const QList<ManagedObjectPtr>* records : {&notification.inserted, &notification.updated})
        for (const ManagedObjectPtr& record : *records)
            if (isDocument(record)) {
                m_changedSinceRead.insert(record->objectID());
                any = true;
            }
    for (const ManagedObjectPtr& record : notification.deleted)
        any = any || isDocument(record);
    if (!any)
        return;
    ++m_documentChanges;
    ++m_factsReading;
    readFactsIfStale();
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
