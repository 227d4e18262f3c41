/*
 * Fetches the document list's metadata entry, parking the invocation on the ticket until it
 * arrives. When the service answers, defaultCallbackForParams copies the result and adds the
 * entry's largest changestamp. The changestamp is a null QVariant after an error or when it is
 * missing.
 */
#include "actions/gddmhAccountMetadata.h"

#include "actions/GDataResultValues.h"
#include "platform/gdata/GDataEndpoints.h"
#include "platform/gdata/GDataEntryDocListMetadata.h"
#include "platform/runtime/ClassRegistry.h"

namespace tavrel {

TAVREL_REGISTER_CLASS(gddmhAccountMetadata)

void gddmhAccountMetadata::executeActionAndCall(const InvocationPtr& invocation,
                                                const QVariantMap& parameters)
{
    GDataServiceTicketPtr ticket;
    if (GDataServiceGoogleDocs* docs = service())
        ticket = docs->fetchEntryWithURL(GDataEndpoints::docsMetadataEntryURL(), feedCallback());
    if (ticket)
        parkInvocation(ticket, invocation);
    else
        callHighLevelInvocation(invocation, parameters, QVariant(), noTicketError());
}

QVariantMap gddmhAccountMetadata::defaultCallbackForParams(const QVariantMap& result)
{
    QVariantMap answer = result;
    QVariant stamp;
    const QVariant error = result.value(kErrorKey);
    // Only a non-null Error under the error key counts as a failure; a value of any other type
    // there is ignored.
    const bool failed = error.metaType() == QMetaType::fromType<Error>() && !error.value<Error>().isNull();
    // The stamp stays null if the call failed, if "feed" holds no metadata entry, or if the entry
    // has no largest changestamp.
    if (!failed)
        if (const auto entry =
                GDataResultValues::objectFromValue<GDataEntryDocListMetadata>(result.value(kFeedKey)))
            if (const std::optional<qint64> largest = entry->largestChangestamp())
                stamp = QVariant::fromValue<qint64>(*largest);
    // The key is inserted in every case, so callers test for a null value rather than for a
    // missing key.
    answer.insert(QStringLiteral("largestChangestamp"), stamp);
    return answer;
}

} // namespace tavrel
