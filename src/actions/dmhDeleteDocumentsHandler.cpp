/*
 * Registers dmhDeleteDocumentsHandler under its own name; all behaviour is inherited.
 */
#include "actions/dmhDeleteDocumentsHandler.h"

#include "platform/runtime/ClassRegistry.h"

namespace tavrel {

TAVREL_REGISTER_CLASS(dmhDeleteDocumentsHandler)

} // namespace tavrel
