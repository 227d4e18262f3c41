/*
 * Registers the operation and names its parameters: the documents to restore and the ACL entries
 * for sharing.
 */
#include "actions/TQdmhUntrashAndShareDocumentsOperation.h"

#include "actions/TransferKeys.h"
#include "platform/runtime/ClassRegistry.h"

namespace tavrel {

TAVREL_REGISTER_CLASS(TQdmhUntrashAndShareDocumentsOperation)

QStringList TQdmhUntrashAndShareDocumentsOperation::parameterKeys() const
{
    return {TransferKeys::kDocumentEntities, TransferKeys::kACLEntries};
}

} // namespace tavrel
