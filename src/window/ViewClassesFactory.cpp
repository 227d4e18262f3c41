/*
 * Builds the main window's views and helpers from the ViewClasses registry by design name. Each
 * made object is checked against the interface the caller needs. A misfit is deleted unless the
 * registry shares it, and null or false is returned, so callers only test for null. Filtering
 * places are an all-items wrapper with a separately made inner list that the wrapper owns as its
 * QObject child.
 */
#include "window/ViewClassesFactory.h"

#include "model/Mail.h"
#include "platform/ui/StringTable.h"
#include "window/IFilteringView.h"
#include "window/IMailEditor.h"
#include "window/INewGroupSheet.h"
#include "window/IStatusBar.h"
#include "window/IUploadingShareView.h"
#include "window/IWindowModalSheet.h"
#include "window/TQFloatingContentController.h"
#include "window/TQMainWindowController.h"
#include "window/TQNotificationController.h"
#include "window/TQViewController.h"
#include "window/ViewClasses.h"

#include <QVariant>

namespace tavrel {

namespace {
using Window = TQMainWindowController;

TQViewController* makeRegistered(const QString& name)
{
    return ViewClasses::make<TQViewController>(name);
}
} // namespace

TQViewController* ViewClassesFactory::makeFilteringController(const QString& titleKey,
                                                              const QString& innerClass)
{
    // Without its own list a place shows nothing rather than the all-items list under its title.
    if (!ViewClasses::hasClass(innerClass))
        return nullptr;
    // The wrapper is always the all-items class, and it must implement IFilteringView or it is
    // deleted.
    TQViewController* filtering = makeRegistered(Window::kAllItemsClass);
    auto* wrapping = dynamic_cast<IFilteringView*>(filtering);
    if (!wrapping) {
        delete filtering;
        return nullptr;
    }
    filtering->setTitle(StringTable::text(titleKey));
    if (auto* inner = ViewClasses::make<TQViewController>(innerClass)) {
        // With the wrapper as parent, deleting the wrapper deletes the inner list too. If the
        // inner make fails despite the class check, the wrapper is returned without an inner list.
        inner->setParent(filtering);
        wrapping->setController(inner);
    }
    return filtering;
}

TQViewController* ViewClassesFactory::makeModeController(SidebarMode mode, const ManagedObjectPtr& me)
{
    // With no default case, NoMode and any unlisted value fall through to null.
    switch (mode) {
    case SidebarMode::PersonalProfile: {
        // No user record, or a made view that is not an IPersonView, gives no profile. Deleting
        // null does nothing.
        TQViewController* profile = me ? makeRegistered(Window::kContactViewClass) : nullptr;
        auto* person = dynamic_cast<IPersonView*>(profile);
        if (!person) {
            delete profile;
            return nullptr;
        }
        // setEmail receives null if the record is not a Mail.
        person->setEmail(std::dynamic_pointer_cast<Mail>(me));
        profile->setTitle(StringTable::text(QStringLiteral("MyInfoBack")));
        return profile;
    }
    case SidebarMode::AllItems:
        return makeRegistered(Window::kAllItemsClass);
    case SidebarMode::Starred:
        return makeFilteringController(QStringLiteral("AllFavoritesBack"), Window::kFavoritesListClass);
    case SidebarMode::Contacts:
        return makeRegistered(Window::kContactsClass);
    case SidebarMode::Collections:
        return makeFilteringController(QStringLiteral("AllCollectionsBack"), Window::kCollectionsListClass);
    case SidebarMode::Trash:
        return makeRegistered(Window::kTrashClass);
    case SidebarMode::NoMode:
        break;
    }
    return nullptr;
}

TQViewController* ViewClassesFactory::makeInitializeController()
{
    return makeRegistered(Window::kInitializeClass);
}

bool ViewClassesFactory::isFileView(const QObject* controller) const
{
    return ViewClasses::inherits(controller, Window::kFileViewClass);
}

IStatusBar* ViewClassesFactory::statusBar()
{
    if (!ViewClasses::hasClass(Window::kStatusBarClass))
        return nullptr;
    // Null when the made object is not an IStatusBar.
    return dynamic_cast<IStatusBar*>(ViewClasses::make(Window::kStatusBarClass));
}

INotificationControllerDelegate* ViewClassesFactory::bannerDelegate()
{
    return ViewClasses::hasClass(Window::kActionProcessorClass)
               ? dynamic_cast<INotificationControllerDelegate*>(
                     ViewClasses::make(Window::kActionProcessorClass))
               : nullptr;
}

bool ViewClassesFactory::isNewGroupAvailable() const
{
    // Both must hold: group creation allowed and the sheet class registered.
    return INewGroupSheet::isCreateGroupAvailable() && ViewClasses::hasClass(Window::kNewGroupClass);
}

INewGroupSheet* ViewClassesFactory::makeNewGroupSheet()
{
    QObject* made = ViewClasses::make(Window::kNewGroupClass);
    auto* sheet = dynamic_cast<INewGroupSheet*>(made);
    // A shared instance belongs to the registry, so it is never deleted here even when it has the
    // wrong type.
    if (made && !sheet && !ViewClasses::isShared(Window::kNewGroupClass))
        delete made;
    return sheet;
}

bool ViewClassesFactory::showNewContactEditor(QWidget* window)
{
    // The editor is process-wide: the registry keeps it.
    auto* editor = dynamic_cast<IMailEditor*>(ViewClasses::make(Window::kMailEditorClass));
    if (!editor)
        return false;
    // A null email opens the editor empty, for a new contact.
    editor->setEmail(nullptr);
    editor->showWindowModalToWindow(window);
    return true;
}

bool ViewClassesFactory::hasTour() const
{
    return ViewClasses::hasClass(Window::kSplashClass);
}

bool ViewClassesFactory::showTour(QWidget* window)
{
    QObject* made = ViewClasses::make(Window::kSplashClass);
    auto* tour = dynamic_cast<IWindowModalSheet*>(made);
    if (!tour) {
        // Also reached when the class is unregistered; deleting null does nothing.
        delete made;
        return false;
    }
    tour->showWindowModalToWindow(window);
    return true;
}

TQFloatingContentController* ViewClassesFactory::makeShareWith(const QStringList& fileNames)
{
    auto* share = ViewClasses::make<TQFloatingContentController>(Window::kShareWithClass);
    auto* uploading = dynamic_cast<IUploadingShareView*>(share);
    if (!uploading) {
        delete share;
        return nullptr;
    }
    // The files are set before the caller gets the controller.
    uploading->setFilesToUpload(fileNames);
    return share;
}

} // namespace tavrel
