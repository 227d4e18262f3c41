#pragma once

#include "actions/dmhDeleteDocuments.h"

namespace tavrel {

// "DeleteDocumentsHandler": the batch of "DeleteDocuments" (dmhDeleteDocuments), the one step of
// TQdmhDeleteDocumentsOperation.
class dmhDeleteDocumentsHandler : public dmhDeleteDocuments
{
    Q_OBJECT
};

} // namespace tavrel
