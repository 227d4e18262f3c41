/*
 * Builds ActionRequest values addressed to the documents manager, one factory per action, by
 * packing records, lists and flags into a parameter map under the keys each handler reads. Every
 * factory goes through the local request() helper, which adds the caller's progress identifier and
 * consumer. Open, uploads, file fetches, thumbnails and writers-can-invite file the identifier
 * under the progress key; the rest file it under the status key. Optional inputs are inserted only
 * when present, so a handler can tell an omitted value by the key's absence. Nothing is sent here:
 * each method only describes a request.
 */
#include "actions/DocumentActions.h"

#include "actions/TQdmhGetFilesOperation.h"
#include "actions/TQdmhRemovePermissionsOperation.h"
#include "actions/TQdmhSetPermissionsOperation.h"
#include "actions/TransferKeys.h"
#include "actions/dmhMarkAsViewed.h"
#include "actions/dmhRemovePermissionHandler.h"
#include "actions/dmhRenameDocument.h"
#include "actions/dmhWritersCanInvite.h"
#include "model/GeneralACLPermissionAdapter.h"
#include "pipeline/TQOperation.h"

namespace tavrel {

namespace {

// Transfers name their progress by "progressID" (their byte progress is told under it), every other
// action by "statusID".
enum class Identifier { Status, Progress };

ActionRequest request(const QString& action, const ActionRequest::Progress& progress, Identifier identifier,
                      QVariantMap parameters)
{
    // An empty progress identifier adds no key at all; otherwise it goes under kProgressID or
    // kStatusIDKey, as the identifier argument chooses.
    if (!progress.identifier.isEmpty())
        parameters.insert(identifier == Identifier::Progress ? TransferKeys::kProgressID
                                                             : TQOperation::kStatusIDKey,
                          progress.identifier);
    // The consumer is added only when set, wrapped in a QVariant.
    if (progress.consumer)
        parameters.insert(TQOperation::kProgressConsumerKey, QVariant::fromValue(progress.consumer));
    // Every request built here targets the Documents manager, and the action name picks the
    // handler.
    return ActionRequest{ActionRequest::Manager::Documents, action, parameters};
}

QVariant recordValue(const ManagedObjectPtr& record)
{
    // A null record still gives a valid variant holding a null ManagedObjectPtr, the exact type
    // documentFrom checks for.
    return QVariant::fromValue(record);
}

QVariantList entryValues(const QList<TQACLEntry>& entries)
{
    // Each ACL entry is stored as a TQACLEntry value, one of the item forms aclEntriesFrom accepts
    // inside a QVariantList.
    QVariantList values;
    for (const TQACLEntry& entry : entries)
        values.append(QVariant::fromValue(entry));
    return values;
}

} // namespace

ActionRequest DocumentActions::open(const Progress& progress, const ManagedObjectPtr& document,
                                    const QUrl& application)
{
    // The late-failure key is always present, with an invalid QVariant as its value.
    QVariantMap parameters{{TransferKeys::kDocumentEntity, recordValue(document)},
                           {ActionRequest::kLateFailureKey, QVariant()}};
    // An empty application URL leaves its key out.
    if (!application.isEmpty())
        parameters.insert(TransferKeys::kApplicationURL, application);
    return request(kOpenDocument, progress, Identifier::Progress, parameters);
}

ActionRequest DocumentActions::uploadFiles(const Progress& progress, const Upload& upload)
{
    QVariantMap parameters{{TransferKeys::kFileURLs, QVariant::fromValue(upload.files)}};
    // Each optional part of the upload adds its key only when given: the collection when non-null,
    // starred and trashed when set (a set false is still sent), ACL entries when non-empty, and
    // the link permission when non-null.
    if (upload.collection)
        parameters.insert(TransferKeys::kCollectionEntity, recordValue(upload.collection));
    if (upload.starred)
        parameters.insert(TransferKeys::kIsStarred, *upload.starred);
    if (upload.trashed)
        parameters.insert(TransferKeys::kIsTrashed, *upload.trashed);
    if (!upload.sharedWith.isEmpty())
        parameters.insert(TransferKeys::kACLEntries, entryValues(upload.sharedWith));
    if (upload.link)
        parameters.insert(TransferKeys::kGeneralACLPermission, QVariant::fromValue(upload.link));
    return request(kUploadFiles, progress, Identifier::Progress, parameters);
}

ActionRequest DocumentActions::uploadRevision(const Progress& progress, const ManagedObjectPtr& document,
                                              const QString& filePath)
{
    // The file path is always sent; the document only when non-null.
    QVariantMap parameters{{TransferKeys::kFilePath, filePath}};
    if (document)
        parameters.insert(TransferKeys::kDocumentEntity, recordValue(document));
    return request(kUploadRevision, progress, Identifier::Progress, parameters);
}

ActionRequest DocumentActions::getFile(const Progress& progress, const ManagedObjectPtr& document)
{
    // A null document is still sent, as a variant holding a null pointer.
    return request(kGetFile, progress, Identifier::Progress,
                   {{TransferKeys::kDocumentEntity, recordValue(document)}});
}

ActionRequest DocumentActions::getFiles(const Progress& progress, const QVariantList& documents)
{
    // The documents list is passed on as given, without checking its items.
    return request(kGetFiles, progress, Identifier::Progress, {{TransferKeys::kDocumentEntities, documents}});
}

ActionRequest DocumentActions::generateThumbnail(const Progress& progress, const ManagedObjectPtr& document,
                                                 const QUrl& copy)
{
    // The copy URL and the document are both always included.
    return request(kGenerateThumbnail, progress, Identifier::Progress,
                   {{TransferKeys::kFileURL, copy}, {TransferKeys::kDocumentEntity, recordValue(document)}});
}

ActionRequest DocumentActions::getPromisedFiles(const Progress& progress, const QVariantList& documents,
                                                const QVariantList& destinations,
                                                const QVariantList& existing)
{
    // Promised files share the get-files action; the destination and existing URL lists are extra
    // keys that getFiles leaves out.
    return request(kGetFiles, progress, Identifier::Progress,
                   {{TransferKeys::kDocumentEntities, documents},
                    {TQdmhGetFilesOperation::kDestinationURLsKey, destinations},
                    {TQdmhGetFilesOperation::kExistedURLsKey, existing}});
}

ActionRequest DocumentActions::createEmptyDocument(const Progress& progress, const QString& type,
                                                   const ManagedObjectPtr& collection, bool starred,
                                                   bool trashed, const QString& name)
{
    // Starred and trashed are always sent, even when false; the collection and the name are added
    // only when non-null and non-empty.
    QVariantMap parameters{{TransferKeys::kType, type},
                           {TransferKeys::kIsStarred, starred},
                           {TransferKeys::kIsTrashed, trashed}};
    if (collection)
        parameters.insert(TransferKeys::kCollectionEntity, recordValue(collection));
    if (!name.isEmpty())
        parameters.insert(TransferKeys::kNewName, name);
    // Creating a document files its identifier under the status key, unlike the transfers above.
    return request(kCreateEmptyDocument, progress, Identifier::Status, parameters);
}

ActionRequest DocumentActions::rename(const Progress& progress, const ManagedObjectPtr& document,
                                      const QString& newName)
{
    // Rename uses the rename handler's own key names instead of the transfer keys.
    return request(kRenameDocument, progress, Identifier::Status,
                   {{dmhRenameDocument::kNewNameKey, newName},
                    {dmhRenameDocument::kDocumentEntityKey, recordValue(document)}});
}

ActionRequest DocumentActions::star(const Progress& progress, const QVariantList& documents, bool starred)
{
    // The starred flag goes with the list, so this one action both stars and unstars.
    return request(kStarredDocuments, progress, Identifier::Status,
                   {{TransferKeys::kDocumentEntities, documents}, {TransferKeys::kIsStarred, starred}});
}

ActionRequest DocumentActions::markAsViewed(const Progress& progress, const QVariantList& documents,
                                            bool viewed)
{
    // A false viewed flag is sent under the handler's key too, not left out.
    return request(kMarkAsViewed, progress, Identifier::Status,
                   {{TransferKeys::kDocumentEntities, documents}, {dmhMarkAsViewed::kIsViewedKey, viewed}});
}

ActionRequest DocumentActions::trash(const Progress& progress, const QVariantList& documents)
{
    // Trash, delete and untrash each carry only the document list.
    return request(kTrashDocuments, progress, Identifier::Status,
                   {{TransferKeys::kDocumentEntities, documents}});
}

ActionRequest DocumentActions::deleteDocuments(const Progress& progress, const QVariantList& documents)
{
    return request(kDeleteDocuments, progress, Identifier::Status,
                   {{TransferKeys::kDocumentEntities, documents}});
}

ActionRequest DocumentActions::untrash(const Progress& progress, const QVariantList& documents)
{
    return request(kUntrashDocuments, progress, Identifier::Status,
                   {{TransferKeys::kDocumentEntities, documents}});
}

ActionRequest DocumentActions::untrashAndStar(const Progress& progress, const QVariantList& documents,
                                              bool starred)
{
    // Untrashing and starring is one action, with the starred flag sent alongside the list.
    return request(kUntrashAndStarDocuments, progress, Identifier::Status,
                   {{TransferKeys::kDocumentEntities, documents}, {TransferKeys::kIsStarred, starred}});
}

ActionRequest DocumentActions::untrashAndShare(const Progress& progress, const QVariantList& documents,
                                               const QList<TQACLEntry>& entries)
{
    // The ACL entries are sent as a QVariantList of TQACLEntry values.
    return request(
        kUntrashAndShareDocuments, progress, Identifier::Status,
        {{TransferKeys::kDocumentEntities, documents}, {TransferKeys::kACLEntries, entryValues(entries)}});
}

ActionRequest DocumentActions::assignCollection(const Progress& progress, const QVariantList& documents,
                                                const ManagedObjectPtr& collection)
{
    return request(kAssignCollections, progress, Identifier::Status,
                   {{TransferKeys::kDocumentEntities, documents},
                    {TransferKeys::kCollectionEntity, recordValue(collection)}});
}

ActionRequest DocumentActions::unassignCollection(const Progress& progress, const QVariantList& documents,
                                                  const ManagedObjectPtr& collection)
{
    // Assigning and unassigning send the same two keys and differ only in the action name.
    return request(kUnassignCollections, progress, Identifier::Status,
                   {{TransferKeys::kDocumentEntities, documents},
                    {TransferKeys::kCollectionEntity, recordValue(collection)}});
}

ActionRequest DocumentActions::setPermissions(const Progress& progress, const QVariantList& documents,
                                              const QList<TQACLEntry>& entries, bool modified)
{
    QVariantMap parameters{{TransferKeys::kDocumentEntities, documents},
                           {TransferKeys::kACLEntries, entryValues(entries)}};
    // The handler asks whether the key is there at all.
    if (modified)
        parameters.insert(TQdmhSetPermissionsOperation::kModifiedKey, true);
    // A false modified flag adds nothing, so the map then holds only the documents and their ACL
    // entries.
    return request(kSetPermissions, progress, Identifier::Status, parameters);
}

ActionRequest DocumentActions::removePermission(const Progress& progress, const ManagedObjectPtr& document,
                                                const QString& address)
{
    // One mail address goes under the permission handler's own key; removePermissions below sends
    // a list under its operation's key.
    return request(kRemovePermission, progress, Identifier::Status,
                   {{TransferKeys::kDocumentEntity, recordValue(document)},
                    {dmhRemovePermissionHandler::kMailAddressKey, address}});
}

ActionRequest DocumentActions::removePermissions(const Progress& progress, const QVariantList& documents,
                                                 const QStringList& addresses)
{
    return request(kRemovePermissions, progress, Identifier::Status,
                   {{TransferKeys::kDocumentEntities, documents},
                    {TQdmhRemovePermissionsOperation::kMailAddressesKey, addresses}});
}

ActionRequest
DocumentActions::setGeneralPermission(const Progress& progress, const ManagedObjectPtr& document,
                                      const std::shared_ptr<GeneralACLPermissionAdapter>& permission)
{
    QVariantMap parameters{{TransferKeys::kDocumentEntity, recordValue(document)}};
    // A null permission leaves the key out, so the request carries only the document.
    if (permission)
        parameters.insert(TransferKeys::kGeneralACLPermission, QVariant::fromValue(permission));
    return request(kSetGeneralACLPermission, progress, Identifier::Status, parameters);
}

ActionRequest DocumentActions::fetchAccessList(const Progress& progress, const ManagedObjectPtr& document)
{
    // Fetching the access list sends only the document record.
    return request(kFetchAccessList, progress, Identifier::Status,
                   {{TransferKeys::kDocumentEntity, recordValue(document)}});
}

ActionRequest
DocumentActions::setGeneralPermissions(const Progress& progress, const QVariantList& documents,
                                       const std::shared_ptr<GeneralACLPermissionAdapter>& permission)
{
    QVariantMap parameters{{TransferKeys::kDocumentEntities, documents}};
    // Without a permission only the document list is sent.
    if (permission)
        parameters.insert(TransferKeys::kGeneralACLPermission, QVariant::fromValue(permission));
    return request(kSetGeneralACLPermissions, progress, Identifier::Status, parameters);
}

ActionRequest DocumentActions::writersCanInvite(const Progress& progress, const ManagedObjectPtr& document,
                                                bool canInvite)
{
    // Though it moves no file data, this action files its identifier under the progress key, as
    // the transfers do.
    return request(kWritersCanInvite, progress, Identifier::Progress,
                   {{TransferKeys::kDocumentEntity, recordValue(document)},
                    {dmhWritersCanInvite::kWritersCanInviteKey, canInvite}});
}

} // namespace tavrel
