#pragma once

#include "platform/gdata/GDataEntryBase.h"

namespace tavrel {

// The batch elements of an entry belong to the one batch exchange that carried them: a request sends
// its own identifier and operation, an answer brings a status. None of them is kept with a record or
// sent again, where a stale status would sit beside a new operation.
class GDataBatchElements
{
public:
    static bool hasBatchElements(const GDataEntryBase& entry);
    // Takes every batch element out, or only what an answer added (status, interruption) when
    // `keepRequest`.
    static void removeBatchElements(GDataEntryBase& entry, bool keepRequest = false);
    // The entry's text without its batch elements, as a record keeps it.
    static QString XMLStringWithoutBatchElements(const GDataEntryBase& entry);
    // The same, taken as it came in its page when nothing changed the page since and the entry holds
    // no batch elements: writing thousands of entries out again cost a full synchronisation dearly.
    static QByteArray textToStore(const GDataEntryBase& entry); // UTF-8
    // The object as a request sends it: an entry without batch elements; a batch feed whose entries keep
    // only their own identifier and operation.
    static QByteArray requestData(const GDataObjectPtr& object, bool batch);
};

} // namespace tavrel
