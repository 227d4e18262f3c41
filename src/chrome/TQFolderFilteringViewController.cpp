/*
 * Specialises the filtering view controller for a collection's contents: it loads the
 * FolderFilteringView layout and puts the folder search-box image behind its header. Reactivation
 * and the edit, share and delete commands are forwarded to the inner list controller when there is
 * one. Its command table extends the base table with a guard that first asks the list, through the
 * responder chain, and then applies the offline rule.
 */
#include "chrome/TQFolderFilteringViewController.h"

#include "controls/TQHostView.h"
#include "model/TQUtility.h"
#include "platform/ui/ImageRegistry.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/UserInterfaceItem.h"

#include <QWidget>

namespace tavrel {

TQFolderFilteringViewController::TQFolderFilteringViewController(QObject* parent)
    : TQFilteringViewController(QStringLiteral("FolderFilteringView"), parent)
{}

void TQFolderFilteringViewController::awakeFromNib()
{
    TQFilteringViewController::awakeFromNib();
    headerHolder()->setBackgroundImage(ImageRegistry::pixmap(QStringLiteral("bg-searchbox-folder")));
}

void TQFolderFilteringViewController::viewDidInstall()
{
    // Hosted nowhere yet: the detail view installs it again once its tab is on screen.
    if (!isViewLoaded() || !view()->parentWidget())
        return;
    TQFilteringViewController::viewDidInstall();
    // Runs after the base installation, so the list gets the navigation controller only once the
    // view is hosted.
    if (controller())
        controller()->setNavigationController(navigationController());
}

void TQFolderFilteringViewController::reactivate()
{
    if (controller())
        controller()->reactivate();
    // The search is cleared after the list has reactivated.
    setSearchString(QString());
}

void TQFolderFilteringViewController::editEntity(QObject* sender)
{
    if (controller())
        controller()->editEntity(sender);
}

void TQFolderFilteringViewController::share(QObject* sender)
{
    if (controller())
        controller()->share(sender);
}

void TQFolderFilteringViewController::deleteEntity(QObject* sender)
{
    if (controller())
        controller()->deleteEntity(sender);
}

const CommandTable& TQFolderFilteringViewController::commands()
{
    using C = TQFolderFilteringViewController;
    // Built once on the first call and shared by every instance; the guard receives the instance
    // as self.
    static const CommandTable table =
        CommandTableOf<C>(TQFilteringViewController::commands()).guard([](C& self, QObject* item) {
            const QString command = UserInterfaceItem::command(item);
            TQViewController* list = self.controller();
            // Only a list that answers the command can veto it; with no list, or one that does not
            // answer it, the offline rule alone decides.
            if (list && ResponderChain::respondsToCommand(list, command) &&
                !ResponderChain::validate(command, item, list))
                return false;
            return TQUtility::actionAllowedOffline(command);
        });
    return table;
}

} // namespace tavrel
