#include "lists/TQItemDetailsController.h"

#include "platform/ui/MessageNames.h"

namespace tavrel {

const CommandTable& TQItemDetailsController::commands()
{
    // Answered, so that the Delete key stops at the list instead of travelling on to the view of the
    // record, and disabled: nothing of a list's own is deleted here.
    static const CommandTable table =
        CommandTableOf<TQItemDetailsController>(TQTableViewController::commands())
            .also(Commands::deleteEntity, [](TQItemDetailsController&, QObject*) { return false; });
    return table;
}

} // namespace tavrel
