/*
 * Sums the byte progress of an aggregate transfer's items into one running count and one total,
 * relayed to the request's consumer under the request's identifier. setConsumer clears every
 * count, so it comes before addItem, which registers each item under a fresh identifier with its
 * expected size. The item reports then feed itemDidProgress, itemWasPassedOver and itemDidFinish,
 * which correct the total where needed and call report.
 */
#include "actions/TransferProgress.h"

#include "platform/runtime/Invocation.h"
#include "progress/IProgressConsumer.h"

#include <algorithm>
#include <atomic>

namespace tavrel {

namespace {
// Shared by every instance and advanced atomically, so two aggregates, even on different threads,
// never hand out the same identifier.
std::atomic<quint64> g_nextItem{1};
} // namespace

void TransferProgress::setConsumer(QObject* consumer, const QString& progressID)
{
    m_consumer = consumer;
    m_progressID = progressID;
    // Sizes and counts measured for an earlier consumer are dropped with it.
    m_totalProgress = 0;
    m_currentProgress = 0;
    m_lastProgress = 0;
    m_sizes.clear();
    m_sent.clear();
}

bool TransferProgress::consumerTakesProgress() const
{
    return IProgressConsumer::consumerOf(m_consumer) != nullptr;
}

QString TransferProgress::addItem(quint64 size)
{
    const QString identifier = QStringLiteral("upload_%1").arg(g_nextItem.fetch_add(1));
    m_totalProgress += size;
    m_sizes.insert(identifier, size);
    return identifier;
}

void TransferProgress::itemWasPassedOver(const QString& identifier, const QVariantMap& arguments)
{
    if (!m_sizes.contains(identifier))
        return;
    // Clamped so the unsigned total cannot wrap below zero; the size kept as 0 leaves
    // itemDidFinish nothing to take out later.
    m_totalProgress -= std::min(m_totalProgress, m_sizes.value(identifier));
    m_sizes.insert(identifier, 0);
    report(arguments);
}

void TransferProgress::itemDidProgress(const QString& identifier, const QVariantMap& arguments, quint64 part,
                                       quint64 total)
{
    const quint64 expected = m_sizes.value(identifier, 0);
    // An item measured at nothing (a collection whose tree was not known) counts what it says it holds.
    if (m_sizes.contains(identifier) && total != 0 && expected != total) {
        // Example: with a total of 300, an item added at 100 that reports a total of 120 raises it
        // to 320 and is kept at 120.
        m_totalProgress = m_totalProgress - expected + total;
        m_sizes.insert(identifier, total);
    }
    // A count that went back (a step that starts over) adds nothing until it passes where it was.
    if (part > m_lastProgress) {
        // The count is per step, reset by itemDidStartOrFinish. Example: with the last report at
        // 40, a report of 30 adds nothing and a later one of 50 adds 10.
        m_currentProgress += part - m_lastProgress;
        m_lastProgress = part;
    }
    quint64& sent = m_sent[identifier];
    // The most this item reported, which itemDidFinish compares with its size.
    sent = std::max(sent, part);
    report(arguments);
}

void TransferProgress::itemDidFinish(const QString& identifier, const QVariantMap& arguments)
{
    const quint64 expected = m_sizes.value(identifier, 0);
    const quint64 sent = m_sent.value(identifier, 0);
    if (!m_sizes.contains(identifier) || sent >= expected)
        return;
    // Example: an item measured at 100 that sent 60 takes 40 off the total and is kept at 60, so a
    // second call returns at once.
    m_totalProgress -= std::min(m_totalProgress, expected - sent);
    m_sizes.insert(identifier, sent);
    report(arguments);
}

void TransferProgress::report(const QVariantMap& arguments) const
{
    // The total sent is never below the count, so the consumer never hears more done than the
    // whole.
    IProgressConsumer::sendActionDidProgress(m_consumer, m_progressID, arguments, m_currentProgress,
                                             std::max(m_totalProgress, m_currentProgress));
}

} // namespace tavrel
