/*
 * Runs one request over many documents as consecutive parts and merges what they answer. takeNext
 * cuts each part from m_next, capped by count and by stored bytes, and gives it only its own share
 * of the read-first and change-made lists. partDidAnswer must follow each takeNext: it finds the
 * answering documents from m_partFrom to m_next. Failed documents gather in the remaining lists,
 * and error() joins them with the parts never run into one remainder for the whole request.
 */
#include "actions/BatchParts.h"

#include "actions/TransferKeys.h"
#include "pipeline/RecordSet.h"
#include "pipeline/RequestRemainder.h"
#include "pipeline/ServiceRefusal.h"
#include "pipeline/VUvodozuManager.h"

#include <algorithm>

namespace tavrel {

namespace {

// A failure of entries one by one (some refused, changed elsewhere, gone), not of the part as a whole.
bool failedEntryByEntry(const Error& error)
{
    return error.domain() == VUvodozuManager::kErrorDomain &&
           error.code() == VUvodozuManager::kSomeFetchErrorCode;
}

// Which failure the whole request says: the one that stopped the parts, then one that says some were
// not done, then a refusal of every failed entry (the same words for every part).
int rankOf(const Error& error)
{
    // Rank 3 is a failure of the part as a whole, 2 is entries not done for another reason, 1 is a
    // refusal; partDidAnswer keeps the highest.
    if (!failedEntryByEntry(error))
        return 3;
    return error.userInfo().value(ServiceRefusal::kRefusedKey).toBool() ? 1 : 2;
}

} // namespace

qsizetype BatchParts::partSize()
{
    // The floor of 1 keeps a zero override from making empty parts, which would stop m_next from
    // moving.
    return std::max<qsizetype>(1, kBatchEntries.milliseconds());
}

bool BatchParts::needsParts(const QVariantMap& arguments)
{
    return arguments.value(TransferKeys::kDocumentEntities).toList().size() > partSize();
}

BatchParts::BatchParts(const QString& action, const QVariantMap& arguments)
    : m_action(action), m_arguments(RequestRemainder::withoutRunKeys(arguments)),
      m_documents(arguments.value(TransferKeys::kDocumentEntities).toList()),
      m_readFirst(RequestRemainder::readFirst(arguments)),
      m_changeMade(RequestRemainder::changeMade(arguments))
{}

bool BatchParts::hasNext() const
{
    return !m_stopped && m_next < m_documents.size();
}

QVariantList BatchParts::partOf(const QVariantList& records, const QVariantList& part) const
{
    return records.isEmpty() ? QVariantList() : RecordSet(records).among(part);
}

QVariantMap BatchParts::takeNext(const StoredSizes& storedSizes)
{
    // Example: 250 documents with the default 100 give parts of at most 100, 100 and 50.
    const qsizetype most = std::min(m_documents.size() - m_next, partSize());
    const QList<qint64> sizes = storedSizes ? storedSizes(m_documents.mid(m_next, most)) : QList<qint64>();
    qsizetype count = 0;
    qint64 bytes = 0;
    // The first document always joins, even if it alone is over kPartBytes, so every part
    // advances. With sizes 5, 4 and 1 MiB, the sum reaches 9 MiB at the second and the part holds
    // one document. Without sizes every entry counts 0 and only the count limits the part.
    for (; count < most; ++count) {
        bytes += count < sizes.size() ? sizes.at(count) : 0;
        if (count > 0 && bytes > kPartBytes)
            break;
    }
    const QVariantList part = m_documents.mid(m_next, count);
    m_partFrom = m_next;
    m_next += part.size();
    QVariantMap arguments = m_arguments;
    arguments.insert(TransferKeys::kDocumentEntities, part);
    // The whole request's lists are dropped first, so a part never names other parts' documents,
    // and an empty share leaves the key out.
    arguments.remove(RequestRemainder::kReadFirstKey);
    arguments.remove(RequestRemainder::kChangeMadeKey);
    if (const QVariantList first = partOf(m_readFirst, part); !first.isEmpty())
        arguments.insert(RequestRemainder::kReadFirstKey, first);
    if (const QVariantList made = partOf(m_changeMade, part); !made.isEmpty())
        arguments.insert(RequestRemainder::kChangeMadeKey, made);
    return arguments;
}

void BatchParts::partDidAnswer(const QVariant& result, const Error& error)
{
    // Results are kept even from a part that failed.
    m_results += result.toList();
    const QVariantList part = m_documents.mid(m_partFrom, m_next - m_partFrom);
    if (error.isNull()) {
        m_done += part;
        return;
    }
    // An error that carries its own remainder says what was done and what is left. Without one,
    // the whole part counts as left.
    if (RequestRemainder::carriesRemainder(error)) {
        const RequestRemainder rest = RequestRemainder::remainderOf(error);
        m_done += RequestRemainder::doneOf(error);
        if (!rest.isEmpty()) {
            m_remaining += rest.parameters.value(TransferKeys::kDocumentEntities).toList();
            m_remainingReadFirst += RequestRemainder::readFirst(rest.parameters);
            m_remainingChangeMade += RequestRemainder::changeMade(rest.parameters);
        }
    } else {
        m_remaining += part;
        m_remainingReadFirst += partOf(m_readFirst, part);
        m_remainingChangeMade += partOf(m_changeMade, part);
    }
    if (!failedEntryByEntry(error))
        m_stopped = true;
    // Only a strictly higher rank replaces the error, so among equals the first one is kept.
    if (const int rank = rankOf(error); rank > m_failureRank) {
        m_failure = error;
        m_failureRank = rank;
    }
}

Error BatchParts::error() const
{
    // With no failure the null error is answered, with no remainder.
    if (m_failure.isNull())
        return m_failure;
    // The parts never run remain whole.
    const QVariantList unrun = m_documents.mid(m_next);
    // Documents of the failed parts come first, then those never run, in request order.
    QVariantList remaining = m_remaining + unrun;
    RequestRemainder rest;
    // When nothing remains, rest stays empty.
    if (!remaining.isEmpty()) {
        rest = {m_action, m_arguments};
        rest.parameters.insert(TransferKeys::kDocumentEntities, remaining);
        rest.parameters.remove(RequestRemainder::kReadFirstKey);
        rest.parameters.remove(RequestRemainder::kChangeMadeKey);
        if (const QVariantList first = m_remainingReadFirst + partOf(m_readFirst, unrun); !first.isEmpty())
            rest.parameters.insert(RequestRemainder::kReadFirstKey, first);
        if (const QVariantList made = m_remainingChangeMade + partOf(m_changeMade, unrun); !made.isEmpty())
            rest.parameters.insert(RequestRemainder::kChangeMadeKey, made);
    }
    Error failure = m_failure;
    // Said of the whole request: the words of a part that name its own other parts do not hold here.
    QVariantMap info = failure.userInfo();
    // The failed-what words are dropped because they speak of one part.
    info.remove(RequestRemainder::kFailedWhatKey);
    failure = Error(failure.domain(), failure.code(), info);
    return RequestRemainder::withRemainder(failure, rest, m_done);
}

} // namespace tavrel
