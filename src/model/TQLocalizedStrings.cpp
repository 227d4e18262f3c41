/*
 * Turns a text key into words for the user. A loaded Qt translation in the context "Localizable"
 * wins, then the built-in English table, then the key itself, so a missing text shows its key
 * rather than nothing. Placeholders such as %1 and %2 are returned as they are, and this code
 * fills none of them.
 */
#include "model/TQLocalizedStrings.h"

#include <QCoreApplication>
#include <QHash>

namespace tavrel {

namespace {

// One table serves the whole process and is built on the first call. The static local's
// initialisation is thread-safe, and the table never changes afterwards, so reads from any thread
// need no lock.
const QHash<QString, QString>& englishTexts()
{
    // Keys are matched exactly, letter case included: "tooManyBatchRequest" and
    // "TooManyBatchRequest" are different keys, and only the first is here. Keys with the same
    // English words, such as the two "Shared with %1" notifications or the two unreadable-item
    // texts, stay apart so that a translation can word them differently.
    static const QHash<QString, QString> texts{
        {QStringLiteral("UnexpectedError"),
         QStringLiteral("An unexpected error occurred. Please try again.")},
        {QStringLiteral("SomeFetchError"), QStringLiteral("Some items could not be processed.")},
        {QStringLiteral("ChangeDeniedError"),
         QStringLiteral("You do not have permission to change this item.")},
        {QStringLiteral("NoTicketError"), QStringLiteral("The request could not be sent to the service.")},
        {QStringLiteral("tooManyBatchRequest"),
         QStringLiteral("The service is busy with too many requests. Please try again later.")},
        {QStringLiteral("ManyItems"), QStringLiteral("%1 items")},
        {QStringLiteral("SomeTrashError"), QStringLiteral("Some items could not be moved to the trash.")},
        {QStringLiteral("ChangedElsewhereError"),
         QStringLiteral(
             "The service refused it: the document was changed elsewhere since it was last read.")},
        {QStringLiteral("DocumentGoneError"),
         QStringLiteral("The service no longer has it: it was deleted elsewhere.")},
        {QStringLiteral("AccessRemovedElsewhereError"),
         QStringLiteral("The access of %1 was removed elsewhere: it is not given back.")},
        {QStringLiteral("DocumentsGoneElsewhere"), QStringLiteral("Deleted elsewhere: %1.")},
        {QStringLiteral("FolderGoneError"),
         QStringLiteral("The service no longer has the folder: it was deleted elsewhere.")},
        {QStringLiteral("PermissionNotFoundError"),
         QStringLiteral("%1 has no access of their own to this item.")},
        {QStringLiteral("ContactAddressTaken"),
         QStringLiteral(
             "%1 is already the address of %2. Edit that contact instead, or type another address.")},
        {QStringLiteral("ContactAddressListed"),
         QStringLiteral(
             "%1 is already listed in the contacts. Edit that entry instead, or type another address.")},
        {QStringLiteral("SetPermissionNotification1Item1Contact"), QStringLiteral("Shared with %1")},
        {QStringLiteral("SetPermissionNotification1ItemMoreContacts"),
         QStringLiteral("Shared with %1 people")},
        {QStringLiteral("SetPermissionNotificationMoreItems1Contact"), QStringLiteral("Shared with %1")},
        {QStringLiteral("SetPermissionNotificationMoreItemsMoreContacts"),
         QStringLiteral("Shared with %1 people")},
        {QStringLiteral("ChangeOwnerNotification"), QStringLiteral("%1 is the owner now")},
        {QStringLiteral("NewSharedFileNotification"), QStringLiteral("Shared with you")},
        {QStringLiteral("UpdatedSingleFileNotification"), QStringLiteral("Updated by %1")},
        {QStringLiteral("UpdatedMultiFilesNotification"), QStringLiteral("Updated by others")},
        // Transfers.
        {QStringLiteral("DocumentVersionUploadedMessage"),
         QStringLiteral("Your changes were uploaded as a new version")},
        {QStringLiteral("TransferFileMissingError"), QStringLiteral("“%1” no longer exists.")},
        {QStringLiteral("TransferFileUnreadableError"), QStringLiteral("“%1” cannot be read.")},
        {QStringLiteral("TransferCopyFailedError"), QStringLiteral("“%1” could not be copied.")},
        // The same, after words that name the file.
        {QStringLiteral("TransferItMissingError"), QStringLiteral("it no longer exists.")},
        {QStringLiteral("TransferItUnreadableError"), QStringLiteral("it cannot be read.")},
        {QStringLiteral("TransferItCopyFailedError"), QStringLiteral("it could not be copied.")},
        {QStringLiteral("TransferStagingFailedError"),
         QStringLiteral("No folder could be made for it in the temporary folder “%1”: %2.")},
        {QStringLiteral("UploadNoProgressError"),
         QStringLiteral("The service kept no more of the upload after %1 tries.")},
        {QStringLiteral("UploadFailedTriesError"),
         QStringLiteral("The connection to the service failed %1 times in a row without the service keeping "
                        "more of the upload.")},
        {QStringLiteral("UploadBadRangeError"),
         QStringLiteral("The service answered the upload with a range it cannot hold.")},
        {QStringLiteral("UploadElsewhereError"),
         QStringLiteral("The service sent the upload to another server, %1, which did not take it.")},
        {QStringLiteral("UploadNoSessionError"),
         QStringLiteral("The service did not open a session for the upload.")},
        {QStringLiteral("UploadEarlyEntryError"),
         QStringLiteral("The service made the document before it had the file’s contents.")},
        {QStringLiteral("UploadForgottenError"),
         QStringLiteral("All of the file went out, but the service no longer knows this upload: the document "
                        "may already be there.")},
        {QStringLiteral("UploadUnconfirmedError"),
         QStringLiteral("All of the file went out, but the service did not confirm that it arrived: the "
                        "document may already be there.")},
        {QStringLiteral("UploadSessionLostError"),
         QStringLiteral("The service dropped the upload before all of the file arrived; nothing of it was "
                        "kept.")},
        {QStringLiteral("UploadAnsweredError"), QStringLiteral("The service answered the upload with “%1”.")},
        {QStringLiteral("UploadAnsweredTriesError"),
         QStringLiteral("The service answered the upload with “%1” %2 times in a row.")},
        {QStringLiteral("UploadServiceAnswer"), QStringLiteral("%1 %2")},
        {QStringLiteral("UploadFilesNotTried"), QStringLiteral("Not tried: %1.")},
        {QStringLiteral("UploadFilesGone"), QStringLiteral("No longer there: %1.")},
        {QStringLiteral("UploadLinkToFolderNotFollowed"),
         QStringLiteral("Not uploaded: %1, a link to a folder.")},
        {QStringLiteral("UploadLinksToFoldersNotFollowed"),
         QStringLiteral("Not uploaded: %1, links to folders.")},
        {QStringLiteral("UploadNotFileOrFolder"),
         QStringLiteral("Not uploaded: %1, not a file or a folder.")},
        {QStringLiteral("UploadNotFilesOrFolders"),
         QStringLiteral("Not uploaded: %1, not files or folders.")},
        {QStringLiteral("UploadBrokenLink"),
         QStringLiteral("Not uploaded: %1, a link to something that cannot be read.")},
        {QStringLiteral("UploadBrokenLinks"),
         QStringLiteral("Not uploaded: %1, links to something that cannot be read.")},
        {QStringLiteral("UploadUnreadableItem"), QStringLiteral("Not uploaded: %1, which cannot be read.")},
        {QStringLiteral("UploadUnreadableItems"), QStringLiteral("Not uploaded: %1, which cannot be read.")},
        {QStringLiteral("UploadFilesArrived"), QStringLiteral("Uploaded: %1.")},
        {QStringLiteral("UploadFilesArrivedCount"), QStringLiteral("Uploaded: %1 files.")},
        {QStringLiteral("UploadItemName"), QStringLiteral("“%1”")},
        {QStringLiteral("UploadItemSeparator"), QStringLiteral(", ")},
        {QStringLiteral("FailedUploadFiles"), QStringLiteral("%1 could not be uploaded")},
        {QStringLiteral("UnconfirmedUploadFiles"), QStringLiteral("The upload of %1 was not confirmed")},
        {QStringLiteral("UploadedButNotShared"), QStringLiteral("%1 was uploaded, but could not be shared")},
        {QStringLiteral("UploadedButAccessNotChanged"),
         QStringLiteral("%1 was uploaded, but who may open it could not be changed")},
        {QStringLiteral("OpenDocumentNoApplicationError"), QStringLiteral("No application could open “%1”.")},
        {QStringLiteral("OpenDocumentNoApplicationForKindError"),
         QStringLiteral("No application on this computer opens this kind of document (%1).")},
        {QStringLiteral("OpenDocumentNoTerminalError"),
         QStringLiteral("%1 runs in a terminal, and no terminal is set up on this computer.")},
    };
    // Returned by reference; the static lives to the end of the program, so the reference never
    // dangles.
    return texts;
}

} // namespace

// For a key with a translation, the result is that translation. For "ManyItems" with none loaded,
// it is "%1 items". For a key in neither place, such as "Unknown", it is "Unknown" itself.
QString TQLocalizedStrings::localizedStringForKey(const QString& key)
{
    // Empty and null keys come back unchanged, before any translation is asked for; a null key
    // stays null rather than becoming empty.
    if (key.isEmpty())
        return key;
    // QCoreApplication::translate takes the source text as UTF-8 bytes. The array must outlive the
    // call, which it does as a local.
    const QByteArray utf8 = key.toUtf8();
    // QCoreApplication::translate asks each installed translator in turn for this context and key.
    // When none holds them, Qt hands back the source text itself, which equals the key.
    const QString translated = QCoreApplication::translate("Localizable", utf8.constData());
    // A translation is told apart from none by comparing it with the key. A translation spelled
    // exactly as its key therefore counts as none, and the English table answers instead: a
    // translator that gives "ManyItems" back as "ManyItems" yields "%1 items" here.
    if (translated != key)
        return translated;
    // A language whose translator lacks a key shows the English words rather than the key. The key
    // itself shows only when the table lacks it too.
    return englishTexts().value(key, key);
}

} // namespace tavrel
