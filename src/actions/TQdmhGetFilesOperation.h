#pragma once

#include "actions/TQTransferAggregateOperation.h"
#include "actions/TransferProgress.h"
#include "progress/IProgressConsumer.h"

namespace tavrel {

// "GetFiles": local copies of several documents ("documentEntities"), one "GetFile" after another; every
// other parameter goes on to each. The request's consumer hears one byte progress for them all under its
// "progressID" (expected sizes from the records' quotaBytesUsed). Heavy. The requester receives the
// results of the downloads that succeeded, in order, and the error of the one that failed (which stops
// the rest), with what remains (RequestRemainder): the documents from the one that failed on (a tree
// that stopped part way to be filled further), and their destinations.
class TQdmhGetFilesOperation : public TQTransferAggregateOperation, public IProgressConsumer
{
    Q_OBJECT
public:
    // Handed back with each document's answer: where a dropped promise of it is to be written, and
    // which of those places held something before.
    static inline const QString kDestinationURLsKey = QStringLiteral("destinationURLs");
    static inline const QString kExistedURLsKey = QStringLiteral("existedURLs");
    QStringList parameterKeys() const override;
    TQdmhGetFilesOperation();

    void setup() override;
    void willStartOperation(const TQOperationPtr& operation) override;
    void didFinishOperation(const TQOperationPtr& operation) override;
    void allSuboperationsDidFinish() override;

    void actionWillStart(const QString& action, const QVariantMap& arguments) override;
    void actionDidFinish(const QString& action, const QVariantMap& arguments) override;
    void actionDidProgress(const QString& progressID, const QVariantMap& arguments, quint64 part,
                           quint64 total) override;

private:
    Error withRemainder(const Error& error) const;

    QVariantList m_items; // the document of each step made, in order
    qsizetype m_running = -1;
    QVariantList m_results;
    TransferProgress m_progress;
    bool m_progressStarted = false;
};

} // namespace tavrel
