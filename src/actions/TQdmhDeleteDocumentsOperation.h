#pragma once

#include "actions/TQStepChainOperation.h"

namespace tavrel {

// "DeleteDocuments": deletes "documentEntities" for good with one batch ("DeleteDocumentsHandler"); more
// documents than one batch holds go in parts, one after another (BatchParts). The requester receives
// the entries the service deleted and the error, which holds what remains (RequestRemainder).
class TQdmhDeleteDocumentsOperation : public TQStepChainOperation
{
    Q_OBJECT
public:
    QStringList parameterKeys() const override;
    void setup() override;
    void deleteDocumentsDidFinishWithResult(const QVariant& result, const QVariant& error);

protected:
    QVariant resultForCaller() const override;

private:
    QVariant m_result;
};

} // namespace tavrel
