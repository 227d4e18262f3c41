/*
 * Creates an empty document, spreadsheet, presentation, drawing or folder. It builds an entry of
 * the kind named by "type", titles it, and may put it in the trash category. It then inserts the
 * entry either into the collection's own feed or at the top level, and parks the invocation on the
 * ticket. An unknown type, a collection without an address, or a missing service answers with the
 * no-ticket error.
 */
#include "actions/gddmhCreateEmptyDocument.h"

#include "actions/DocumentActionSupport.h"
#include "model/Category.h"
#include "platform/gdata/GDataEndpoints.h"
#include "platform/gdata/GDataEntryDrawingDoc.h"
#include "platform/gdata/GDataEntryFolderDoc.h"
#include "platform/gdata/GDataEntryPresentationDoc.h"
#include "platform/gdata/GDataEntrySpreadsheetDoc.h"
#include "platform/gdata/GDataEntryStandardDoc.h"
#include "platform/runtime/ClassRegistry.h"

namespace tavrel {

TAVREL_REGISTER_CLASS(gddmhCreateEmptyDocument)

namespace {

// Returns a fresh entry of the kind named by "type". The match is exact and case-sensitive, and
// any other value, an empty one included, gives null.
GDataEntryDocPtr entryOfType(const QString& type)
{
    if (type == QLatin1String("document"))
        return GDataEntryStandardDoc::documentEntry();
    if (type == QLatin1String("spreadsheet"))
        return GDataEntrySpreadsheetDoc::documentEntry();
    if (type == QLatin1String("presentation"))
        return GDataEntryPresentationDoc::documentEntry();
    if (type == QLatin1String("drawing"))
        return GDataEntryDrawingDoc::documentEntry();
    if (type == QLatin1String("folder"))
        return GDataEntryFolderDoc::documentEntry();
    return nullptr;
}

} // namespace

void gddmhCreateEmptyDocument::executeActionAndCall(const InvocationPtr& invocation,
                                                    const QVariantMap& parameters)
{
    const GDataEntryDocPtr entry = entryOfType(parameters.value(QStringLiteral("type")).toString());
    QUrl feedURL = GDataEndpoints::docsExpandACLFeedURL();
    // Stays true when no collection is given, so the top-level feed is used.
    bool targetFound = true;
    if (const auto collection =
            DocumentActionSupport::documentFrom(parameters.value(QStringLiteral("collectionEntity")))) {
        const GDataEntryDocPtr folder = collection->gdataEntry();
        // A collection's content source URL is its feed. When that is empty, its resumable-create
        // link is used instead.
        feedURL = folder ? folder->content().sourceURL() : QUrl();
        if (feedURL.isEmpty() && folder)
            feedURL = QUrl(folder->resumableCreateLink().href());
        // A collection record without a GData entry, or without either address, sends nothing.
        targetFound = !feedURL.isEmpty();
    }
    GDataServiceTicketPtr ticket;
    if (entry && targetFound && service()) {
        // A missing "newName" gives an empty title.
        entry->setTitleWithString(parameters.value(QStringLiteral("newName")).toString());
        const QVariant trashed = parameters.value(QStringLiteral("isTrashed"));
        // The value must be a number, as DocumentActionSupport::isNumber judges it, and be
        // non-zero for the entry to go in the trash.
        if (DocumentActionSupport::isNumber(trashed) && trashed.toBool())
            entry->addCategory(GDataCategory::categoryWithLabelTerm(kGDataCategoryLabelTrashed));
        ticket = service()->fetchEntryByInsertingEntry(entry, feedURL, feedCallback());
    }
    if (ticket)
        parkInvocation(ticket, invocation);
    else
        callHighLevelInvocation(invocation, parameters, QVariant(), noTicketError());
}

QVariantMap gddmhCreateEmptyDocument::defaultCallbackForParams(const QVariantMap& result)
{
    return result;
}

} // namespace tavrel
