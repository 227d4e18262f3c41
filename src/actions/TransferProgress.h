#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

namespace tavrel {

// The byte progress of an aggregate transfer over its items (files of an upload, documents of a
// download): each item reports under its own identifier to the aggregate, which sums the items' bytes
// and reports its running totals under the request's own identifier to the request's consumer. An item
// whose actual size differs from the expected one corrects the total, one passed over takes its bytes
// out of it, so that the count ends at the total; the running count never goes back.
class TransferProgress
{
public:
    // The request's consumer (not owned) and identifier.
    void setConsumer(QObject* consumer, const QString& progressID);
    QObject* consumer() const { return m_consumer; }
    const QString& progressID() const { return m_progressID; }
    // Whether the consumer takes byte progress: only then are items measured and relayed.
    bool consumerTakesProgress() const;

    // A new item identifier ("upload_<n>", unique in the process) expecting `size` bytes.
    QString addItem(quint64 size);

    // An item step started or finished.
    void itemDidStartOrFinish() { m_lastProgress = 0; }
    // An item found unreadable when its step began sends nothing: its bytes leave the total, and the
    // request's consumer hears the running totals at once (the last item may be this one).
    void itemWasPassedOver(const QString& identifier, const QVariantMap& arguments);
    // An item reported `part` of `total` bytes: the request's consumer hears the running totals.
    void itemDidProgress(const QString& identifier, const QVariantMap& arguments, quint64 part,
                         quint64 total);
    // An item's step ended well having reported fewer bytes than it was measured at (a file that shrank
    // since, a folder in which less could be read by then): the total keeps only what it sent, so
    // that the count still ends at the total.
    void itemDidFinish(const QString& identifier, const QVariantMap& arguments);
    // The request's consumer hears the running totals as they stand (the total before a byte went).
    void report(const QVariantMap& arguments) const;

    quint64 currentProgress() const { return m_currentProgress; }
    quint64 totalProgress() const { return m_totalProgress; }

private:
    QPointer<QObject> m_consumer;
    QString m_progressID;
    quint64 m_totalProgress = 0;
    quint64 m_currentProgress = 0;
    quint64 m_lastProgress = 0;
    QHash<QString, quint64> m_sizes;
    QHash<QString, quint64> m_sent; // the most each item reported
};

} // namespace tavrel
