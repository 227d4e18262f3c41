/*
 * Replaces a document's general (anyone and domain) sharing in one batch sent by sendBatch() to
 * the list's batch link. The batch holds delete entries for the "default" and "domain" scopes of
 * the supplied access list, then an insert for the requested general permission. Without "feedACL"
 * no batch is built and the batch address is empty, and both go to sendBatch() as they are.
 */
#include "actions/gddmhSetGeneralACLPermission.h"

#include "actions/GDataResultValues.h"
#include "model/GeneralACLPermission.h"
#include "model/GeneralACLPermissionAdapter.h"
#include "platform/gdata/GDataConstants.h"
#include "platform/gdata/GDataFeedACL.h"
#include "platform/runtime/ClassRegistry.h"

namespace tavrel {

TAVREL_REGISTER_CLASS(gddmhSetGeneralACLPermission)

std::shared_ptr<IGeneralACLPermission>
gddmhSetGeneralACLPermission::generalPermissionFrom(const QVariant& value)
{
    // Accepts three variant shapes: a managed object that casts to GeneralACLPermission, an
    // adapter, or the interface itself. Any other type, or a managed object of another class,
    // gives null and so no insert.
    if (value.metaType() == QMetaType::fromType<ManagedObjectPtr>())
        return std::dynamic_pointer_cast<GeneralACLPermission>(value.value<ManagedObjectPtr>());
    if (value.metaType() == QMetaType::fromType<std::shared_ptr<GeneralACLPermissionAdapter>>())
        return value.value<std::shared_ptr<GeneralACLPermissionAdapter>>();
    if (value.metaType() == QMetaType::fromType<std::shared_ptr<IGeneralACLPermission>>())
        return value.value<std::shared_ptr<IGeneralACLPermission>>();
    return nullptr;
}

void gddmhSetGeneralACLPermission::executeActionAndCall(const InvocationPtr& invocation,
                                                        const QVariantMap& parameters)
{
    const auto feed =
        GDataResultValues::objectFromValue<GDataFeedBase>(parameters.value(QStringLiteral("feedACL")));
    GDataFeedPtr batch;
    if (feed) {
        batch = GDataFeedACL::ACLFeed();
        // Only the general entries are copied: the list may hold a great many people.
        for (const GDataEntryPtr& item : feed->entries()) {
            const auto listed = std::dynamic_pointer_cast<GDataEntryACL>(item);
            const auto scope = listed ? listed->scope() : std::nullopt;
            if (!scope ||
                (scope->type() != QLatin1String("default") && scope->type() != QLatin1String("domain")))
                continue;
            const auto entry = listed->copyAs<GDataEntryACL>();
            if (!entry)
                continue;
            // Deletes are added first, in list order, each with its own identifier as batch
            // identifier; the insert comes after them.
            entry->setBatchOperation(kGDataBatchOperationDelete);
            entry->setBatchIDWithString(entry->identifier());
            entry->setNamespaces(entry->completeNamespaces());
            batch->addEntry(*entry);
        }
        const auto permission =
            generalPermissionFrom(parameters.value(QStringLiteral("generalACLPermission")));
        // For example, a list with one default, one domain and two user entries yields two deletes
        // and, for a permission with no identifier, one insert with batch identifier batch_1; the
        // user entries are left as they are.
        if (const GDataEntryACLPtr entry = permission ? permission->gdataEntry() : nullptr) {
            entry->setBatchOperation(kGDataBatchOperationInsert);
            // A new entry has no identifier yet; its answer still has to be told apart.
            entry->setBatchIDWithString(entry->identifier().isEmpty() ? QStringLiteral("batch_1")
                                                                      : entry->identifier());
            batch->addEntry(*entry);
        }
    }
    sendBatch(invocation, parameters, batch, feed ? QUrl(feed->batchLink().href()) : QUrl());
}

QVariantMap gddmhSetGeneralACLPermission::defaultCallbackForParams(const QVariantMap& result)
{
    return result;
}

} // namespace tavrel
