/*
 * Registers the operation and names its parameters: the documents to restore and the isStarred
 * value.
 */
#include "actions/TQdmhUntrashAndStarDocumentsOperation.h"

#include "actions/TransferKeys.h"
#include "platform/runtime/ClassRegistry.h"

namespace tavrel {

TAVREL_REGISTER_CLASS(TQdmhUntrashAndStarDocumentsOperation)

QStringList TQdmhUntrashAndStarDocumentsOperation::parameterKeys() const
{
    return {TransferKeys::kDocumentEntities, TransferKeys::kIsStarred};
}

} // namespace tavrel
