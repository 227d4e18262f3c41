/*
 * Drives the rename sheet for one document. setItem fills the name field with the item's title and
 * refreshes the confirm button, and acceptsName gates both that button and the confirmation.
 * nameConfirmed sends the rename through ActionRequests. The title is read through
 * FileEntryAbstract, so an item of another type counts as having an empty name.
 */
#include "documents/TQRenameFileController.h"

#include "actions/DocumentActions.h"
#include "documents/DocumentCommandSupport.h"
#include "lists/QuickSharePresenter.h"
#include "model/FileEntryAbstract.h"
#include "platform/system/TQLog.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/StringTable.h"
#include "progress/TQProgressManager.h"
#include "window/ActionRequests.h"
#include "window/TQMainWindowCommands.h"
#include "window/TQMainWindowController.h"

#include <QLineEdit>

namespace tavrel {

TQRenameFileController::TQRenameFileController()
{
    updateTexts(StringTable::text(QStringLiteral("Rename")));
}

TQRenameFileController::~TQRenameFileController() = default;

QString TQRenameFileController::message() const
{
    return StringTable::text(QStringLiteral("NewNameMessage"));
}

QString TQRenameFileController::action() const
{
    return StringTable::text(QStringLiteral("Rename"));
}

QString TQRenameFileController::currentTitle() const
{
    const auto entry = std::dynamic_pointer_cast<FileEntryAbstract>(m_item);
    return entry ? entry->title() : QString();
}

void TQRenameFileController::setItem(const ManagedObjectPtr& item)
{
    m_item = item;
    // The sheet starts from the current name, all of it selected for typing over.
    setGroupName(currentTitle());
    nameField()->selectAll();
    updateConfirmButton();
}

bool TQRenameFileController::acceptsName(const QString& name) const
{
    // Whitespace-only names are refused, but an accepted name is sent as typed, spaces included;
    // the comparison is exact, so a change of case counts as a new name.
    return m_item && !name.trimmed().isEmpty() && name != currentTitle();
}

void TQRenameFileController::nameConfirmed()
{
    // Nothing to rename, or no new name: nothing is sent.
    if (!acceptsName(groupName()))
        return;
    // The sheet goes once it ends: the window's general callback hears the answer.
    TQMainWindowController* window = QuickSharePresenter::mainController();
    // Without a main window the request still runs, with no callback.
    TQMainWindowCommands* target = window ? window->commands() : nullptr;
    TQLog("Renaming <%@> to <%@>", currentTitle(), groupName());
    ActionRequests::execute(
        DocumentActions::rename(
            {DocumentCommandSupport::identifier("rename"), TQProgressManager::progressManager()}, m_item,
            groupName()),
        target ? DocumentCommandSupport::callback(target, &TQMainWindowCommands::operationDidFinishWithResult)
               : nullptr);
}

} // namespace tavrel
