#pragma once

#include "pipeline/RequestRemainder.h"
#include "platform/gdata/GDataEntryBase.h"

#include <QList>
#include <QMetaType>
#include <QVariantMap>
#include <memory>
#include <mutex>

namespace tavrel {

class TQMOCMasterUpdater;

// The entries the steps of one request answered for documents already in the store, gathered from the
// steps' threads and written into the store a part at a time by the request (one turn of the main
// thread and one save for many documents), instead of one of each per document. A request hands it to
// its steps among their parameters (kKey); a handler that would store an answered entry and look its
// record up again adds the entry here instead, and answers the record the request named.
class DeferredStoreWrites
{
public:
    static inline const QString& kKey = RequestRemainder::kDeferredWritesKey;

    // The gatherer among the parameters, or nothing.
    static std::shared_ptr<DeferredStoreWrites> of(const QVariantMap& parameters);

    void add(const GDataEntryPtr& entry);
    qsizetype pending() const;
    // Writes what was gathered into the store (with the updater, on the main thread) and lets it go.
    void write(TQMOCMasterUpdater* updater);

private:
    mutable std::mutex m_mutex;
    QList<GDataEntryPtr> m_entries;
};

} // namespace tavrel

Q_DECLARE_METATYPE(std::shared_ptr<tavrel::DeferredStoreWrites>)
