/*
 * Uploads a stored document's local file as a new revision, then reads the entry again before
 * ending the action. executeActionAndCall checks the parameters, opens the file, fills the entry's
 * upload fields, builds a new-revision query and parks the invocation on the upload's ticket.
 * revisionDidUpload then starts the reread and moves the ticket's carried properties and the
 * invocation onto the new ticket. Both service callbacks hold the handler through a QPointer, so
 * an answer that arrives after the handler is gone is dropped.
 */
#include "actions/gddmhUploadRevision.h"

#include "actions/ExpandACLURL.h"
#include "actions/TransferKeys.h"
#include "actions/TransferSupport.h"
#include "model/File.h"
#include "platform/gdata/GDataQueryDocs.h"
#include "platform/gdata/GDataUtilities.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/runtime/Exception.h"

#include <QFile>
#include <QFileInfo>

namespace tavrel {

TAVREL_REGISTER_CLASS(gddmhUploadRevision)

void gddmhUploadRevision::executeActionAndCall(const InvocationPtr& invocation, const QVariantMap& parameters)
{
    // Both checks throw before any file is opened or request sent, so a refused call leaves no
    // ticket and no parked invocation.
    if (!parameters.contains(TransferKeys::kFilePath))
        throw Exception(kInvalidInputParameterException, QStringLiteral("Parameter must contain path key"));
    const auto record = TransferSupport::recordOf<File>(parameters.value(TransferKeys::kDocumentEntity));
    // A null record is refused in the same way as a missing path.
    if (!record)
        throw Exception(kInvalidInputParameterException,
                        QStringLiteral("Parameter must compatible with a documentEntity"));
    const QString path = parameters.value(TransferKeys::kFilePath).toString();
    const GDataEntryDocPtr entry = record->gdataEntry();
    // The file is held by a shared pointer because the entry keeps it as its upload handle, and
    // the service reads chunks from it after this method has returned.
    auto file = std::make_shared<QFile>(path);
    // A directory is refused up front, as is a file that will not open; both throw
    // kFileNotFoundException with the path in the message.
    if (QFileInfo(path).isDir() || !file->open(QIODevice::ReadOnly))
        throw Exception(kFileNotFoundException,
                        QStringLiteral("Upload Revision: Impossible to open file at path: %1").arg(path));
    // Stays null when there is no entry, no service, or the service returns no ticket; every one
    // of these cases ends in the immediate answer below.
    GDataServiceTicketPtr ticket;
    if (entry && service()) {
        entry->setUploadFileHandle(file);
        // The new content alone: the stored entry would put back what changed elsewhere since it was read
        // (a title given there).
        entry->setShouldUploadDataOnly(true);
        entry->setETag(QStringLiteral("*"));
        entry->setUploadMIMEType(GDataUtilities::MIMETypeForFileAtPath(path, QString()));
        // The slug is the bare file name, e.g. "/tmp/a/Report.docx" gives "Report.docx".
        entry->setUploadSlug(QFileInfo(path).fileName());
        GDataQueryDocs query = GDataQueryDocs::documentQueryWithFeedURL(
            ExpandACLURL::expandACLUploadEditURLForGDataDocument(*entry));
        query.setShouldCreateNewRevision(true);
        const QString resourceID = entry->resourceID();
        // Conversion is asked only for resource IDs with one of these three prefixes:
        // "document:abc" is converted, "pdf:abc" is uploaded as it is.
        query.setShouldConvertUpload(resourceID.startsWith(QLatin1String("document")) ||
                                     resourceID.startsWith(QLatin1String("presentation")) ||
                                     resourceID.startsWith(QLatin1String("spreadsheet")));
        // The answer goes to revisionDidUpload rather than to the default callback, so that the
        // reread can run before the action ends.
        ticket = service()->fetchEntryByUpdatingEntry(
            entry, query.URL(),
            [self = QPointer<gddmhUploadRevision>(this)](const GDataServiceTicketPtr& answered,
                                                         const GDataObjectPtr& object, const Error& error) {
                if (self)
                    self->revisionDidUpload(answered, object, error);
            });
    }
    // Nothing started is answered now, not after a wait.
    if (!ticket) {
        callHighLevelInvocation(invocation, parameters, QVariant(), noTicketError());
        return;
    }
    // revisionDidUpload copies every carried property to the reread's ticket, so the parameters
    // reach whichever ticket ends the action.
    ticket->setProperty(kParameterKey, parameters);
    parkInvocation(ticket, invocation);
}

void gddmhUploadRevision::revisionDidUpload(const GDataServiceTicketPtr& ticket, const GDataObjectPtr& object,
                                            const Error& error)
{
    const auto answered = std::dynamic_pointer_cast<GDataEntryDocBase>(object);
    // A missing answer, or one that is not a document entry, gives an empty URL, and that skips
    // the reread.
    const QUrl entryURL = answered ? ExpandACLURL::expandACLEditURLForGDataDocument(*answered) : QUrl();
    GDataServiceTicketPtr reread;
    if (!error && !entryURL.isEmpty() && service())
        reread = service()->fetchEntryWithURL(
            entryURL,
            [self = QPointer<gddmhUploadRevision>(this),
             object](const GDataServiceTicketPtr& read, const GDataObjectPtr& fresh, const Error& readError) {
                // A read error or an empty result falls back to the captured upload object with an
                // empty Error, so the action still ends without an error.
                if (self)
                    self->_defaultCallbackForFeed(read, readError || !fresh ? object : fresh, Error());
            });
    // This branch is also taken when the upload failed, and that error then goes to the default
    // callback with the upload's ticket.
    if (!reread) {
        _defaultCallbackForFeed(ticket, object, error);
        return;
    }
    // The action waits on the read now, with what the upload's call carried.
    const QVariantMap carried = ticket->properties();
    // Every property except the invocation is copied to the reread ticket, and all of them, the
    // invocation included, are cleared on the upload ticket so that nothing is carried twice.
    for (auto it = carried.constBegin(); it != carried.constEnd(); ++it) {
        if (it.key() != kInvocationKey)
            reread->setProperty(it.key(), it.value());
        ticket->setProperty(it.key(), QVariant());
    }
    // The invocation is taken from the carried copy, because the loop has already cleared the
    // ticket's own property.
    parkInvocation(reread, carried.value(kInvocationKey).value<InvocationPtr>());
}

QVariantMap gddmhUploadRevision::defaultCallbackForParams(const QVariantMap& result)
{
    return result;
}

} // namespace tavrel
