#pragma once

#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectID.h"

#include <QSet>
#include <QVariantList>

namespace tavrel {

// Records (record values, as requests carry them) looked up by object id in constant time, whatever
// context each came from: what a request of 100,000 documents did, refused or left is sorted out in time
// linear in its size. A record not saved yet (no permanent id) is known by its object alone.
class RecordSet
{
public:
    RecordSet() = default;
    explicit RecordSet(const QVariantList& records);

    void insert(const QVariant& record);
    void insert(const QVariantList& records);
    bool contains(const QVariant& record) const;
    bool contains(const ManagedObjectPtr& record) const;
    bool isEmpty() const { return m_ids.isEmpty() && m_unsaved.isEmpty(); }

    // The records (in order) that the set holds, and those it does not.
    QVariantList among(const QVariantList& records) const;
    QVariantList notAmong(const QVariantList& records) const;
    // The records in order, each once.
    static QVariantList withoutRepeats(const QVariantList& records);

private:
    QSet<ManagedObjectID> m_ids;
    QSet<const ManagedObject*> m_unsaved;
};

} // namespace tavrel
