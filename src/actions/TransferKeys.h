#pragma once

#include <QString>

namespace tavrel {

// The parameter and result keys of the transfer actions (uploads, downloads, revisions, opening,
// thumbnails and photos), and those every document action shares: the records, the collection, the
// access entries and the flags. A key only one handler reads is declared by that handler.
class TransferKeys
{
public:
    static inline const QString kFileURL = QStringLiteral("fileURL");
    static inline const QString kFileURLs = QStringLiteral("fileURLs");
    static inline const QString kFolderURL = QStringLiteral("folderURL");
    static inline const QString kFilePath = QStringLiteral("filePath");
    static inline const QString kCollectionEntity = QStringLiteral("collectionEntity");
    static inline const QString kDocumentEntity = QStringLiteral("documentEntity");
    static inline const QString kDocumentEntities = QStringLiteral("documentEntities");
    static inline const QString kShouldConvert = QStringLiteral("shouldConvert");
    static inline const QString kIsStarred = QStringLiteral("isStarred");
    static inline const QString kIsTrashed = QStringLiteral("isTrashed");
    static inline const QString kProgressID = QStringLiteral("progressID");
    static inline const QString kACLEntries = QStringLiteral("ACLEntries");
    static inline const QString kGeneralACLPermission = QStringLiteral("generalACLPermission");
    static inline const QString kExportFormat = QStringLiteral("exportFormat");
    static inline const QString kCachedFileURL = QStringLiteral("cachedFileURL");
    static inline const QString kRootFolderURL = QStringLiteral("rootFolderURL");
    static inline const QString kApplicationURL = QStringLiteral("applicationURL");
    static inline const QString kOpenDocumentInvocation = QStringLiteral("openDocumentInvocation");
    static inline const QString kNewName = QStringLiteral("newName");
    static inline const QString kType = QStringLiteral("type");
    static inline const QString kContactEntity = QStringLiteral("contactEntity");
    static inline const QString kContact = QStringLiteral("contact");
    static inline const QString kImage = QStringLiteral("image");
    static inline const QString kImageURL = QStringLiteral("imageURL");
    static inline const QString kCachedImageURL = QStringLiteral("cachedImageURL");

    // Upload sessions an earlier try opened, asked first: "uploadSessions" of "UploadFiles" maps a
    // file's URL (as text) to a map of "session" (its address) and "allSent" (all bytes went out to it);
    // "uploadSession" is that map for one file.
    static inline const QString kUploadSessions = QStringLiteral("uploadSessions");
    static inline const QString kUploadSession = QStringLiteral("uploadSession");
    static inline const QString kSessionURL = QStringLiteral("session");
    static inline const QString kSessionAllSent = QStringLiteral("allSent");
    // In the user info of the error of an "UploadFiles" that stopped at an item: the files that arrived,
    // the one that failed, those not tried after it (lists of QUrl), the files a try again is to send
    // (the failed one, unless the service forgot its session after all of it went out, and those not
    // tried), and the sessions to ask first ("uploadSessions").
    static inline const QString kUploadArrived = QStringLiteral("uploadArrived");
    static inline const QString kUploadFailed = QStringLiteral("uploadFailed");
    static inline const QString kUploadNotTried = QStringLiteral("uploadNotTried");
    static inline const QString kUploadToRetry = QStringLiteral("uploadToRetry");
    // The items that could not be read, passed over by the walk; a try again sends them too.
    static inline const QString kUploadUnreadable = QStringLiteral("uploadUnreadable");
    // A file that arrived when what follows its upload did not (its sharing): "uploadedDocument" is its
    // record, for one file; "uploadedDocuments" of "UploadFiles" maps a file's URL (as text) to it. A try
    // again does only what follows the upload, on that record.
    static inline const QString kUploadedDocument = QStringLiteral("uploadedDocument");
    static inline const QString kUploadedDocuments = QStringLiteral("uploadedDocuments");
    // The collection each of those goes in when not the request's own (the one made for a folder whose
    // content stopped part way): a map of a URL (as text) to the record; also a parameter of
    // "UploadFiles".
    static inline const QString kUploadTargets = QStringLiteral("uploadTargets");

    // Whether a parameter is a boolean or number equal to YES.
    static bool isYes(const QVariant& value);
    // Whether it is a number (a boolean counts).
    static bool isNumber(const QVariant& value);
};

} // namespace tavrel
