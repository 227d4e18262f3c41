#include "lists/TQItemDetailsController.h"

#include "platform/runtime/NotificationCenter.h"

namespace tavrel {

void TQItemDetailsController::deleteEntity(QObject*)
{
    if (m_item)
        NotificationCenter::defaultCenter().post(kDeleteItemRequestNotification, QVariant::fromValue(m_item));
}

const CommandTable& TQItemDetailsController::commands()
{
    // Delete acts on the record, not on rows: it needs no row, nor the table's keyboard.
    using C = TQItemDetailsController;
    static const CommandTable table =
        CommandTableOf<C>(TQTableViewController::commands())
            .also(Commands::deleteEntity, [](C& list, QObject*) { return list.item() != nullptr; });
    return table;
}

} // namespace tavrel
