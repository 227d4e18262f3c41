#pragma once

#include "actions/TQTransferAggregateOperation.h"
#include "actions/TransferProgress.h"
#include "progress/IProgressConsumer.h"

#include <QUrl>

namespace tavrel {

class Category;

// "CreateFolderAndGetContent": a collection ("documentEntity") as a local folder named after its title
// (made safe as a file name) inside "rootFolderURL", or inside a new unique staging folder (whoever
// takes the tree from there removes it, TemporaryFiles::removeStagingDirectoryHolding), holding a
// copy of each of its documents ("GetFile") and, the same way, a folder for each sub-collection. Names
// never leave the folder and never replace a file already there: a second document of the same name
// arrives as "name (2).ext". The result (set before any download) is the arguments without
// "rootFolderURL" plus "fileURL" = the folder; the error is the failing download's, which stops the rest.
// A sub-collection that is one of its own ancestors (the service's tree holds a cycle) is not followed,
// nor is one deeper than kMaximumDepth below the first.
//
// A download that stopped part way names in its error what remains (RequestRemainder): the same tree,
// into the folders already made ("treeFolders": a collection's resource id to the folder that holds
// its own), leaving out the documents already copied there ("filesDone": a folder's path to their
// resource ids). A later run given them fills the tree further: no folder is made twice and no
// document arrives twice.
class TQdmhCreateFolderAndGetContentOperation : public TQTransferAggregateOperation, public IProgressConsumer
{
    Q_OBJECT
public:
    static constexpr int kMaximumDepth = 32;
    // The resource ids of the collections above a step's own, handed to each sub-collection's step.
    static inline const QString kAncestorsKey = QStringLiteral("TQCollectionAncestors");
    static inline const QString kTreeFoldersKey = QStringLiteral("treeFolders");
    static inline const QString kFilesDoneKey = QStringLiteral("filesDone");

    // Removes the staging folders in which the tree of a request's parameters (its "treeFolders") was
    // being filled: a request that will not run again leaves nothing of them. Answers how many went.
    static int removeStagingOf(const QVariantMap& parameters);
    // The bytes of the documents a collection holds at any depth, each collection walked once: what its
    // tree's download counts to.
    static quint64 bytesOfTree(const std::shared_ptr<Category>& top);

    void setup() override;
    void willStartOperation(const TQOperationPtr& operation) override;
    void didFinishOperation(const TQOperationPtr& operation) override;
    void allSuboperationsDidFinish() override;

    QStringList parameterKeys() const override;

    void actionWillStart(const QString& action, const QVariantMap& arguments) override;
    void actionDidFinish(const QString& action, const QVariantMap& arguments) override;
    void actionDidProgress(const QString& progressID, const QVariantMap& arguments, quint64 part,
                           quint64 total) override;

private:
    QString m_rootFolder;
    QString m_parentFolder;
    QString m_collectionId;
    QStringList m_done; // the resource ids of the documents copied into the folder
    QVariant m_result;
    Error m_setupError;
    TransferProgress m_progress;
};

} // namespace tavrel
