#pragma once

#include "platform/runtime/Error.h"
#include "platform/runtime/Timing.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <functional>

namespace tavrel {

// A request over many documents carried out in parts, one after another, each the same action over at
// most partSize() of them and kPartBytes of their stored entries (a batch of at most that many entries, and
// its read-back): no request or answer nears a limit, whatever the size of the selection. It hands out each
// part's arguments in turn and gathers what the parts answered: their results in order, what they did, and
// what remains of the whole request (RequestRemainder): the documents the failed parts left, with what they
// say must be read first or only read back, and the parts never run. A part that failed as a whole (the
// service could not be reached, it answered nothing entry by entry) stops the parts after it; one whose
// entries the service refused or did not do one by one does not. The error said is the one that stopped the
// parts, else the first of those that named entries the service did not do for another reason than a refusal,
// else the first.
class BatchParts
{
public:
    // How many entries a batch request holds at most (HACKING.md says why). A count, though tests shorten
    // it as they shorten a time: Timing::Override("batchEntries", 3).
    static constexpr Timing kBatchEntries{"batchEntries", 100};
    static qsizetype partSize();
    // What the documents of one part may hold together as stored (each as the service answers it, its
    // access list inline): a part of documents shared with thousands of people is smaller.
    static constexpr qint64 kPartBytes = qint64(8) << 20;

    BatchParts(const QString& action, const QVariantMap& arguments);

    // Whether the request's documents are more than one part holds.
    static bool needsParts(const QVariantMap& arguments);

    qsizetype total() const { return m_documents.size(); }
    // The documents of the parts that answered.
    qsizetype processed() const { return m_next; }
    // Whether another part is to run: one is left and none stopped the rest.
    bool hasNext() const;
    // What each of the given documents holds as stored, in their order. The request's records belong to its
    // requester's context, which only its own thread may read: the caller reads them in its own.
    using StoredSizes = std::function<QList<qint64>(const QVariantList& documents)>;
    // The next part's arguments: the request's, with its documents and what they say of them.
    QVariantMap takeNext(const StoredSizes& storedSizes);
    // The part handed out last answered.
    void partDidAnswer(const QVariant& result, const Error& error);

    QVariantList results() const { return m_results; }
    // Null when every part was done; otherwise what remains of the whole request.
    Error error() const;

private:
    // The part's share of a list of the request's arguments that names some of its documents.
    QVariantList partOf(const QVariantList& records, const QVariantList& part) const;

    QString m_action;
    QVariantMap m_arguments;
    QVariantList m_documents;
    QVariantList m_readFirst;
    QVariantList m_changeMade;
    qsizetype m_next = 0;     // the first document of the next part
    qsizetype m_partFrom = 0; // the first document of the part handed out last
    bool m_stopped = false;
    QVariantList m_results;
    QVariantList m_done;
    QVariantList m_remaining;
    QVariantList m_remainingReadFirst;
    QVariantList m_remainingChangeMade;
    Error m_failure;
    int m_failureRank = 0;
};

} // namespace tavrel
