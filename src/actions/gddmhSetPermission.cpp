#include "actions/gddmhSetPermission.h"

#include "actions/DocumentActionSupport.h"
#include "actions/GDataResultValues.h"
#include "platform/gdata/GDataConstants.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/system/TQLog.h"

#include <QHash>
#include <utility>

namespace tavrel {

TAVREL_REGISTER_CLASS(gddmhSetPermission)

GDataEntryACLPtr gddmhSetPermission::ACLEntryWithScope(const GDataACLScope& scope, const GDataFeedACL& feed)
{
    for (const GDataEntryPtr& item : feed.entries()) {
        const auto entry = std::dynamic_pointer_cast<GDataEntryACL>(item);
        const auto existing = entry ? entry->scope() : std::nullopt;
        // Mail addresses name one person whatever their letter case: a second entry would be refused.
        if (existing && existing->type() == scope.type() &&
            existing->value().compare(scope.value(), Qt::CaseInsensitive) == 0)
            return entry;
    }
    return nullptr;
}

QList<TQACLEntry> gddmhSetPermission::foldedByAddress(const QList<TQACLEntry>& entries)
{
    QList<TQACLEntry> folded;
    QHash<std::pair<qint32, QString>, qsizetype> kept;
    for (const TQACLEntry& entry : entries) {
        const auto key = std::make_pair(entry.type(), entry.value().toCaseFolded());
        const auto it = kept.constFind(key);
        if (it == kept.constEnd()) {
            kept.insert(key, folded.size());
            folded.append(entry);
        } else if (entry.role() > folded.at(*it).role()) {
            folded[*it].setRole(entry.role());
        }
    }
    return folded;
}

QList<GDataEntryACLPtr>
gddmhSetPermission::gdataACLEntriesWithACLFeed(const GDataFeedACL& feed,
                                               const QList<GDataEntryACLPtr>& newEntries)
{
    QList<GDataEntryACLPtr> batch;
    int number = 0;
    for (const GDataEntryACLPtr& wanted : newEntries) {
        const auto scope = wanted->scope();
        const GDataEntryACLPtr existing = scope ? ACLEntryWithScope(*scope, feed) : nullptr;
        GDataEntryACLPtr entry;
        const auto existingRole = existing ? existing->role() : std::nullopt;
        const auto wantedRole = wanted->role();
        // The owner keeps the document: a role given to the owner's address (in whatever letter case,
        // the user's own among them) would leave it without one. Ownership moves only by making
        // someone else the owner.
        if (existingRole && existingRole->value() == QLatin1String("owner") &&
            (!wantedRole || wantedRole->value() != QLatin1String("owner"))) {
            TQLog("Set permission: %@ owns the document and keeps it", scope->value());
            continue;
        }
        if (existing) {
            entry = existing->copyAs<GDataEntryACL>();
            entry->setRole(wanted->role());
            entry->setAdditionalRoles(wanted->additionalRoles());
            entry->setBatchOperation(kGDataBatchOperationUpdate);
            entry->setNamespaces(feed.completeNamespaces());
        } else {
            entry = GDataEntryACL::ACLEntry();
            entry->setNamespaces(GDataEntryACL::ACLNamespaces());
            entry->setRole(wanted->role());
            entry->setAdditionalRoles(wanted->additionalRoles());
            entry->setScope(scope);
            entry->setBatchOperation(kGDataBatchOperationInsert);
        }
        // Each entry its own identifier, so that every answer can be matched to its request.
        entry->setBatchIDWithString(QStringLiteral("batch_%1").arg(++number));
        batch.append(entry);
    }
    return batch;
}

void gddmhSetPermission::executeActionAndCall(const InvocationPtr& invocation, const QVariantMap& parameters)
{
    const auto feed =
        GDataResultValues::objectFromValue<GDataFeedACL>(parameters.value(QStringLiteral("feedACL")));
    GDataFeedPtr batch;
    if (feed) {
        QList<GDataEntryACLPtr> wanted;
        for (const TQACLEntry& person : foldedByAddress(
                 DocumentActionSupport::aclEntriesFrom(parameters.value(QStringLiteral("ACLEntries")))))
            wanted.append(person.gdataEntry());
        const QList<GDataEntryACLPtr> entries = gdataACLEntriesWithACLFeed(*feed, wanted);
        // Nothing left to change (only the owner was named): the list stays as it is, and that is
        // what was asked.
        if (entries.isEmpty() && !wanted.isEmpty()) {
            callHighLevelInvocation(invocation, parameters, QVariant(QVariantList()), Error());
            return;
        }
        batch = GDataFeedACL::ACLFeed();
        for (const GDataEntryACLPtr& entry : entries)
            batch->addEntry(*entry);
    }
    sendBatch(invocation, parameters, batch, feed ? QUrl(feed->batchLink().href()) : QUrl());
}

QVariantMap gddmhSetPermission::defaultCallbackForParams(const QVariantMap& result)
{
    return result;
}

} // namespace tavrel
