/*
 * Registers the contact view classes with ViewClasses under their names, so other code can make
 * them by name, as TQAllContactsController does with the profile page and the editor.
 * registerClasses adds a name only when it is not already present. unregisterClasses removes the
 * same five names. Four classes are registered by type; the mail editor is registered through a
 * factory.
 */
#include "contacts/ContactsClasses.h"

#include "contacts/TQAllContactsController.h"
#include "contacts/TQContactFavoritesController.h"
#include "contacts/TQContactViewController.h"
#include "contacts/TQEditMailController.h"
#include "contacts/TQTopContactsViewController.h"
#include "window/TQMainWindowController.h"
#include "window/ViewClasses.h"

namespace tavrel {

namespace {

// The two list controllers are registered under these names of this file; the other three names
// come from TQMainWindowController.
const QString kAllContactsClass = QStringLiteral("TQAllContactsController");
const QString kFavoritesClass = QStringLiteral("TQContactFavoritesController");

// Registering only absent names lets registerClasses run more than once without touching an
// existing registration.
template <typename T> void registerOnce(const QString& name)
{
    if (!ViewClasses::hasClass(name))
        ViewClasses::registerClass<T>(name);
}

} // namespace

void ContactsClasses::registerClasses()
{
    registerOnce<TQTopContactsViewController>(TQMainWindowController::kContactsClass);
    registerOnce<TQContactViewController>(TQMainWindowController::kContactViewClass);
    registerOnce<TQAllContactsController>(kAllContactsClass);
    registerOnce<TQContactFavoritesController>(kFavoritesClass);
    // The editor name maps to a factory, so every make for it returns whatever
    // TQEditMailController::mailEditor() returns, cast to QObject.
    if (!ViewClasses::hasClass(TQMainWindowController::kMailEditorClass))
        ViewClasses::registerClass(
            TQMainWindowController::kMailEditorClass,
            [] { return static_cast<QObject*>(TQEditMailController::mailEditor()); }, true);
}

void ContactsClasses::unregisterClasses()
{
    // All five names are removed, including any that registerOnce skipped because they were
    // already registered.
    for (const QString& name :
         {TQMainWindowController::kContactsClass, TQMainWindowController::kContactViewClass,
          kAllContactsClass, kFavoritesClass, TQMainWindowController::kMailEditorClass})
        ViewClasses::unregisterClass(name);
}

} // namespace tavrel
