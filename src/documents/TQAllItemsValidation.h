#pragma once

#include "platform/store/ManagedObject.h"

#include <QList>

class QObject;

namespace tavrel {

class TQAllItemsCommands;
class TQAllItemsController;

// The validation of the all-items list's commands: whether a menu item, button or key may act on the
// list's selection (or the row a contextual menu was opened on), with the titles that say what it
// will do ("Add Star" or "Remove Star") and the open-with and change-owner submenus made for it. Each
// is the validator of its command's entry in the list's or its commands' table.
class TQAllItemsValidation
{
public:
    // The records a validation is about: the selected ones, or the row a contextual menu was opened
    // on alone when it lies outside the selection.
    static QList<ManagedObjectPtr> items(TQAllItemsController& list);

    // The commands the list answers itself (its base's).
    static bool editEntity(TQAllItemsController& list, QObject* item);
    static bool share(TQAllItemsController& list, QObject* item);

    // The commands of TQAllItemsCommands.
    static bool openWith(TQAllItemsCommands& commands, QObject* item);
    static bool openInBrowser(TQAllItemsCommands& commands, QObject* item);
    static bool showPreview(TQAllItemsCommands& commands, QObject* item);
    static bool showSharingContacts(TQAllItemsCommands& commands, QObject* item);
    static bool organize(TQAllItemsCommands& commands, QObject* item);
    static bool toggleStarState(TQAllItemsCommands& commands, QObject* item);
    static bool toggleViewedState(TQAllItemsCommands& commands, QObject* item);
    static bool rename(TQAllItemsCommands& commands, QObject* item);
    static bool changeOwnership(TQAllItemsCommands& commands, QObject* item);
    static bool printEntity(TQAllItemsCommands& commands, QObject* item);
    static bool shareWith(TQAllItemsCommands& commands, QObject* item);
    static bool shareOne(TQAllItemsCommands& commands, QObject* item);
    static bool showSharingSettings(TQAllItemsCommands& commands, QObject* item);
    static bool getLinkToShare(TQAllItemsCommands& commands, QObject* item);
    // A visibility choice of the row's menu: none while who has access is not known yet, when nothing
    // tells what the document's visibility is now.
    static bool toggleGenericPermission(TQAllItemsCommands& commands, QObject* item);
    // The commands object asks its list about the commands the list answers too (share, editing,
    // deleting: the list's selection rules and its subclass's), and lets the others pass.
    static bool asTheListSays(TQAllItemsCommands& commands, QObject* item);
};

} // namespace tavrel
