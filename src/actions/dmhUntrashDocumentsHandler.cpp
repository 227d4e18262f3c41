/*
 * Registers the untrash handler class, whose behaviour comes from the trash handler.
 */
#include "actions/dmhUntrashDocumentsHandler.h"

#include "platform/runtime/ClassRegistry.h"

namespace tavrel {

TAVREL_REGISTER_CLASS(dmhUntrashDocumentsHandler)

} // namespace tavrel
