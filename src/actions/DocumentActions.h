#pragma once

#include "model/TQACLEntry.h"
#include "pipeline/ActionRequest.h"
#include "platform/store/ManagedObject.h"

#include <QList>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <memory>
#include <optional>

namespace tavrel {

class GeneralACLPermissionAdapter;

// The document manager's actions as requesters ask for them: one function per action, which names the
// action and fills its parameters from the keys its handler declares. Lists of documents are the
// records as values, as the lists hold them; a request's progress goes to `progress`. A requester hands
// the request to ActionRequests::execute (views) or to the manager's executeRequest (the core).
class DocumentActions
{
public:
    using Progress = ActionRequest::Progress;

    static inline const QString kOpenDocument = QStringLiteral("OpenDocument");
    static inline const QString kUploadFiles = QStringLiteral("UploadFiles");
    static inline const QString kUploadRevision = QStringLiteral("UploadRevision");
    static inline const QString kCreateEmptyDocument = QStringLiteral("CreateEmptyDocument");
    static inline const QString kRenameDocument = QStringLiteral("RenameDocument");
    static inline const QString kStarredDocuments = QStringLiteral("StarredDocuments");
    static inline const QString kMarkAsViewed = QStringLiteral("MarkAsViewed");
    static inline const QString kTrashDocuments = QStringLiteral("TrashDocuments");
    static inline const QString kDeleteDocuments = QStringLiteral("DeleteDocuments");
    static inline const QString kUntrashDocuments = QStringLiteral("UntrashDocuments");
    static inline const QString kUntrashAndStarDocuments = QStringLiteral("UntrashAndStarDocuments");
    static inline const QString kUntrashAndShareDocuments = QStringLiteral("UntrashAndShareDocuments");
    static inline const QString kSetPermissions = QStringLiteral("SetPermissions");
    static inline const QString kRemovePermission = QStringLiteral("RemovePermission");
    static inline const QString kRemovePermissions = QStringLiteral("RemovePermissions");
    static inline const QString kSetGeneralACLPermission = QStringLiteral("SetGeneralACLPermission");
    static inline const QString kSetGeneralACLPermissions = QStringLiteral("SetGeneralACLPermissions");
    static inline const QString kWritersCanInvite = QStringLiteral("WritersCanInvite");
    static inline const QString kAssignCollections = QStringLiteral("AssignCollections");
    static inline const QString kUnassignCollections = QStringLiteral("UnassignCollections");
    static inline const QString kGetFile = QStringLiteral("GetFile");
    static inline const QString kGetFiles = QStringLiteral("GetFiles");
    static inline const QString kGenerateThumbnail = QStringLiteral("GenerateThumbnail");
    static inline const QString kFetchAccessList = QStringLiteral("FetchAccessList");

    // --- Opening and transfers ---

    // Opens the document in the application, or in the one its kind opens with when none is given.
    // The desktop's opener may say only later that nothing opened it: a late failure.
    static ActionRequest open(const Progress& progress, const ManagedObjectPtr& document,
                              const QUrl& application = QUrl());

    // What an upload puts where: the files and folders, the collection they go into (none: the top
    // level), the marks they get and whom they are shared with.
    struct Upload
    {
        QList<QUrl> files;
        ManagedObjectPtr collection;
        // Set: the marks are sent as they are, false included.
        std::optional<bool> starred;
        std::optional<bool> trashed;
        QList<TQACLEntry> sharedWith;
        std::shared_ptr<GeneralACLPermissionAdapter> link;
    };
    static ActionRequest uploadFiles(const Progress& progress, const Upload& upload);
    // Uploads the saved copy at `filePath` as the document's new revision.
    static ActionRequest uploadRevision(const Progress& progress, const ManagedObjectPtr& document,
                                        const QString& filePath);
    static ActionRequest getFile(const Progress& progress, const ManagedObjectPtr& document);
    static ActionRequest getFiles(const Progress& progress, const QVariantList& documents);
    // A thumbnail of the document's local copy at `copy`.
    static ActionRequest generateThumbnail(const Progress& progress, const ManagedObjectPtr& document,
                                           const QUrl& copy);
    // Downloads for files promised to a drop: each answer carries the destinations back to the copy.
    static ActionRequest getPromisedFiles(const Progress& progress, const QVariantList& documents,
                                          const QVariantList& destinations, const QVariantList& existing);

    // --- Creating and changing ---

    // A new empty document of the kind ("document", "spreadsheet", "presentation", "drawing", "folder"),
    // named `name` or, without one, as its kind's new documents are.
    static ActionRequest createEmptyDocument(const Progress& progress, const QString& type,
                                             const ManagedObjectPtr& collection, bool starred, bool trashed,
                                             const QString& name = QString());
    static ActionRequest rename(const Progress& progress, const ManagedObjectPtr& document,
                                const QString& newName);
    static ActionRequest star(const Progress& progress, const QVariantList& documents, bool starred);
    static ActionRequest markAsViewed(const Progress& progress, const QVariantList& documents, bool viewed);
    static ActionRequest trash(const Progress& progress, const QVariantList& documents);
    // Deletes for good what is in the trash, or takes away the user's access to what others own.
    static ActionRequest deleteDocuments(const Progress& progress, const QVariantList& documents);
    static ActionRequest untrash(const Progress& progress, const QVariantList& documents);
    static ActionRequest untrashAndStar(const Progress& progress, const QVariantList& documents,
                                        bool starred);
    static ActionRequest untrashAndShare(const Progress& progress, const QVariantList& documents,
                                         const QList<TQACLEntry>& entries);
    static ActionRequest assignCollection(const Progress& progress, const QVariantList& documents,
                                          const ManagedObjectPtr& collection);
    static ActionRequest unassignCollection(const Progress& progress, const QVariantList& documents,
                                            const ManagedObjectPtr& collection);

    // --- Sharing ---

    // Gives everyone in `entries` their role on every document; `modified` says the roles of people
    // who had access changed, so nobody is told of a new share.
    static ActionRequest setPermissions(const Progress& progress, const QVariantList& documents,
                                        const QList<TQACLEntry>& entries, bool modified = false);
    static ActionRequest removePermission(const Progress& progress, const ManagedObjectPtr& document,
                                          const QString& address);
    static ActionRequest removePermissions(const Progress& progress, const QVariantList& documents,
                                           const QStringList& addresses);
    // The general access by link or domain; none takes it away.
    static ActionRequest setGeneralPermission(const Progress& progress, const ManagedObjectPtr& document,
                                              const std::shared_ptr<GeneralACLPermissionAdapter>& permission);
    static ActionRequest
    setGeneralPermissions(const Progress& progress, const QVariantList& documents,
                          const std::shared_ptr<GeneralACLPermissionAdapter>& permission);
    static ActionRequest writersCanInvite(const Progress& progress, const ManagedObjectPtr& document,
                                          bool canInvite);
    // Reads the document's access list from its own feed, a page at a time, and stores who has access.
    static ActionRequest fetchAccessList(const Progress& progress, const ManagedObjectPtr& document);
};

} // namespace tavrel
