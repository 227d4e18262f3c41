#pragma once

#include "actions/TQStepChainOperation.h"

namespace tavrel {

// "TrashDocuments": moves "documentEntities" to the trash in one batch ("TrashDocumentsHandler"), then
// re-reads the entries it trashed ("FetchDocuments"). The requester receives the refreshed records;
// after a failed batch, the entries that were trashed and the error (704 reads "SomeTrashError"),
// without a re-read. What remains (RequestRemainder) is the documents the batch refused or did not do;
// when only the re-read failed, reading them back ("changeMade": a later run leaves them out of its
// batch).
class TQdmhTrashDocumentsOperation : public TQStepChainOperation
{
    Q_OBJECT
public:
    QStringList parameterKeys() const override;
    QVariant results() const;

    void setup() override;
    void willStartOperation(const TQOperationPtr& operation) override;

    void trashDocumentsDidFinishWithResult(const QVariant& result, const QVariant& error);
    void fetchGoogleObjectsDidFinishWithResult(const QVariant& result, const QVariant& error);

protected:
    QVariant resultForCaller() const override { return results(); }
    Error errorForCaller() const override;

private:
    QVariant m_results;
    QVariant m_trashed;     // what the batch answered as done
    QVariantList m_toTrash; // the documents of the batch
    bool m_batchFailed = false;
};

} // namespace tavrel
