#pragma once

#include "actions/TQTransferAggregateOperation.h"
#include "actions/TransferProgress.h"
#include "actions/UploadParts.h"
#include "progress/IProgressConsumer.h"

namespace tavrel {

// "UploadFiles": a list of local files and folders ("fileURLs") into one collection ("collectionEntity")
// or the root, one after another: a file by "UploadFile", a folder by "UploadFolderAndContent" (a new
// collection of the same name with its content, hidden entries left out). Every other parameter goes on
// to each item. The request's consumer hears one byte progress for the whole request under its
// "progressID". The requester receives the records uploaded, in item order, and the first error: a
// failing item stops the items after it; a listed item that no longer exists is reported, the others
// are uploaded. The error of an item that failed says it in its own words (without naming it again, as
// the words before them name it), then the files not tried and those that arrived, and names them all in
// its user info (TransferKeys::kUploadArrived ...) with the files a try again is to send, the sessions
// it asks first and the collections they go in ("uploadSessions", "uploadTargets", also parameters
// here), and what remains of the request is this action for those files (RequestRemainder). A folder
// that stopped part way is told by its entries: what of it arrived is never sent again. A file that
// arrived but whose sharing failed is said as such, and sent again as its record ("uploadedDocuments", a
// parameter too): only its sharing is done again. Items no longer there, the links to folders a folder
// held (never followed), what is neither a file nor a folder (a named pipe, a socket, a device, never
// opened nor sent, dropped or within a folder) and the links whose targets cannot be read are said too; when
// nothing else failed they are the error, which names no failed file and leaves nothing to try again.
// An item that cannot be read (a file that does not open, a folder that cannot be listed), dropped or
// within a folder, is said as not uploaded and passed over: every other item is sent, and a try again
// sends it again, into its collection, with whatever else did not arrive.
class TQdmhUploadFilesOperation : public TQTransferAggregateOperation, public IProgressConsumer
{
    Q_OBJECT
public:
    QStringList parameterKeys() const override;
    void setup() override;
    void willStartOperation(const TQOperationPtr& operation) override;
    void didFinishOperation(const TQOperationPtr& operation) override;
    void allSuboperationsDidFinish() override;

    // As the consumer of its items' progress.
    void actionWillStart(const QString& action, const QVariantMap& arguments) override;
    void actionDidFinish(const QString& action, const QVariantMap& arguments) override;
    void actionDidProgress(const QString& progressID, const QVariantMap& arguments, quint64 part,
                           quint64 total) override;

protected:
    bool errorEndsTheRest(const Error& error) const override;

private:
    // An error with its parts (UploadParts) said in words: the cause of the file that failed, what was not
    // tried, what could not be read and what arrived, the items no longer there, the links to folders
    // not followed, what is neither a file nor a folder and the links whose targets cannot be read.
    Error saidWithParts(const Error& error) const;
    // That error with what failed in words and what remains of the request: this action again, for
    // what did not arrive (RequestRemainder), but what was to go into a collection found gone.
    Error withRemainder(const Error& said) const;

    QList<QUrl> m_items;      // the URL of each step, in order
    qsizetype m_running = -1; // the index of the step that runs
    qsizetype m_failed = -1;  // of the step that failed
    QList<QUrl> m_arrived;
    QVariantMap m_targets; // "uploadTargets"
    QVariantList m_results;
    QList<QUrl> m_missing; // items no longer there, skipped
    QList<QUrl> m_linksNotFollowed;
    QList<QUrl> m_notFilesOrFolders; // named pipes, sockets, devices: never uploaded
    QList<QUrl> m_brokenLinks;       // links whose targets cannot be read
    UploadParts::Unreadable m_unreadable;
    QList<QUrl> m_arrivedFiles; // at any depth, in the walk's order: what "Uploaded:" says
    TransferProgress m_progress;
    bool m_progressStarted = false;
};

} // namespace tavrel
