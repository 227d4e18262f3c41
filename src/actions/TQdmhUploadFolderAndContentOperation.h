#pragma once

#include "actions/TQTransferAggregateOperation.h"
#include "actions/TransferProgress.h"
#include "actions/UploadParts.h"
#include "platform/store/ManagedObject.h"
#include "progress/IProgressConsumer.h"

namespace tavrel {

// "UploadFolderAndContent": a local folder ("folderURL") as a new collection of the same name
// ("CreateEmptyDocument" of type "folder", inside "collectionEntity" when given), then its direct entries
// into that collection: files by "UploadFile", folders by this action again. Entries whose names begin
// with "." are never uploaded, at any depth, nor are links to folders (linksNotFollowed() names them,
// its folders' within) nor what is neither a file nor a folder (a named pipe, a socket, a device:
// notFilesOrFolders()) nor a link whose target cannot be read (brokenLinks()); a link to a file sends
// the file. An entry that cannot be read (a file that does not open, a folder that cannot be listed)
// is passed over and the walk goes on: unreadable() names it, with this folder's collection for a try
// again. The byte progress of the entries goes to the
// request's consumer as this folder's running totals. The requester receives the new collection and the
// first error; a folder that does not exist (or is no folder), or cannot be read, is an error, and no
// collection is made for it. An entry that fails after the collection was made stops the entries after
// it; the error then names what arrived, what failed and what was not tried, each to go in that
// collection on a try again (see UploadParts).
class TQdmhUploadFolderAndContentOperation : public TQTransferAggregateOperation, public IProgressConsumer
{
    Q_OBJECT
public:
    void setup() override;
    void willStartOperation(const TQOperationPtr& operation) override;
    void didFinishOperation(const TQOperationPtr& operation) override;
    void allSuboperationsDidFinish() override;

    void actionWillStart(const QString& action, const QVariantMap& arguments) override;
    void actionDidFinish(const QString& action, const QVariantMap& arguments) override;
    void actionDidProgress(const QString& progressID, const QVariantMap& arguments, quint64 part,
                           quint64 total) override;

    // The links to folders met in this folder and the folders within it, once it has run.
    QList<QUrl> linksNotFollowed() const { return m_linksNotFollowed; }
    // The entries that are neither files nor folders, in this folder and those within it.
    QList<QUrl> notFilesOrFolders() const { return m_notFilesOrFolders; }
    // The links whose targets cannot be read, in this folder and those within it.
    QList<QUrl> brokenLinks() const { return m_brokenLinks; }
    // The entries that could not be read, in this folder and those within it, in the walk's order.
    UploadParts::Unreadable unreadable() const { return m_unreadable; }
    // The files that arrived, in this folder and those within it, in the walk's order.
    QList<QUrl> arrivedFiles() const { return m_arrivedFiles; }

protected:
    bool errorEndsTheRest(const Error& error) const override;

private:
    TQOperationPtr m_create;
    ManagedObjectPtr m_createdFolder;
    QList<QUrl> m_items;      // the URL of each entry's step, in order
    qsizetype m_running = -1; // the index of the entry that runs
    qsizetype m_failed = -1;  // of the entry that failed
    QList<QUrl> m_arrived;
    QList<QUrl> m_linksNotFollowed;
    QList<QUrl> m_notFilesOrFolders;
    QList<QUrl> m_brokenLinks;
    UploadParts::Unreadable m_unreadable;
    QList<QUrl> m_arrivedFiles;
    Error m_setupError;
    TransferProgress m_progress;
};

} // namespace tavrel
