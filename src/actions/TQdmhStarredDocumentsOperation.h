#pragma once

#include "actions/TQStepChainOperation.h"

namespace tavrel {

// "StarredDocuments": stars or unstars "documentEntities" ("isStarred") with one batch request
// ("StarredDocumentsHandler"), then re-reads them ("FetchDocuments"). The requester receives the
// refreshed records, or the error of the step that failed (a failed batch skips the re-read). Documents
// the batch refused as changed elsewhere are read and starred once more by a second batch. What
// remains (RequestRemainder) is the documents the batches refused or did not do, those refused as
// changed elsewhere to be read first ("readFirst"); when only the re-read failed, reading them back
// ("changeMade": a later run leaves them out of its batch).
class TQdmhStarredDocumentsOperation : public TQStepChainOperation
{
    Q_OBJECT
public:
    QStringList parameterKeys() const override;
    QVariant results() const;

    void setup() override;
    void willStartOperation(const TQOperationPtr& operation) override;

    void starredDocumentsDidFinishWithResult(const QVariant& result, const QVariant& error);
    void fetchDocumentsDidFinishWithResult(const QVariant& result, const QVariant& error);

protected:
    QVariant resultForCaller() const override { return results(); }
    Error errorForCaller() const override;

private:
    QVariant m_results;
};

} // namespace tavrel
