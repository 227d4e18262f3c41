#pragma once

#include "actions/TQStepChainOperation.h"

namespace tavrel {

// "StarredDocuments": stars or unstars "documentEntities" ("isStarred") with one batch request
// ("StarredDocumentsHandler"), then re-reads them ("FetchDocuments"). The requester receives the
// refreshed records, or the error of the step that failed (a failed batch skips the re-read). What
// remains (RequestRemainder) is the documents the batch refused or did not do; when only the re-read
// failed, reading them back ("changeMade": a later run leaves them out of its batch).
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
    QVariant m_starred;      // what the batch answered as done
    QVariantList m_toChange; // the documents of the batch
    bool m_batchFailed = false;
};

} // namespace tavrel
