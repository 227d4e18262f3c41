#pragma once

#include "actions/TQStepChainOperation.h"

namespace tavrel {

// "TrashDocuments": moves "documentEntities" to the trash in one batch ("TrashDocumentsHandler"), then
// re-reads the entries it trashed ("FetchDocuments"). The requester receives the refreshed records;
// after a failed batch, the entries that were trashed and the error (704 reads "SomeTrashError"),
// without a re-read. Documents the batch refused as changed elsewhere are read and trashed once more by
// a second batch. What remains (RequestRemainder) is the documents the batches refused or did not do,
// those refused as changed elsewhere to be read first ("readFirst"); when only the re-read failed,
// reading them back ("changeMade": a later run leaves them out of its batch).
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
};

} // namespace tavrel
