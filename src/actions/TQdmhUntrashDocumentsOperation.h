#pragma once

#include "actions/TQStepChainOperation.h"

namespace tavrel {

// "UntrashDocuments": brings "documentEntities" back from the trash with one batch of updates
// ("UntrashDocumentsHandler": each document's stored entry without the trashed label), then re-reads the
// documents it restored ("FetchDocuments"); more documents than one batch holds go in parts, one after
// another (BatchParts). The requester receives the restored records. Documents the batch refused as
// changed elsewhere are read and restored once more by a second batch. What remains (RequestRemainder)
// is as for starring: the documents the batches refused or did not do, those refused as changed
// elsewhere to be read first; when only the re-read failed, reading them back ("changeMade").
class TQdmhUntrashDocumentsOperation : public TQStepChainOperation
{
    Q_OBJECT
public:
    QStringList parameterKeys() const override;
    QVariantList results() const;

    void setup() override;
    void willStartOperation(const TQOperationPtr& operation) override;

    void untrashDocumentsDidFinishWithResult(const QVariant& result, const QVariant& error);
    void fetchDocumentsDidFinishWithResult(const QVariant& result, const QVariant& error);

protected:
    QVariant resultForCaller() const override { return results(); }
    Error errorForCaller() const override;

private:
    QVariantList m_results;
};

} // namespace tavrel
