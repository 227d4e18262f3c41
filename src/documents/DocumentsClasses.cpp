/*
 * Registers the document views' factories with ViewClasses under their design names, or removes
 * those names again. Both directions walk the same list from registrations(), so the two always
 * cover the same names.
 */
#include "documents/DocumentsClasses.h"

#include "documents/TQAllCollectionsController.h"
#include "documents/TQAllFavoritesController.h"
#include "documents/TQAllItemsController.h"
#include "documents/TQAllItemsFilteringViewController.h"
#include "documents/TQCollectionsViewController.h"
#include "documents/TQContactSharedFilesController3.h"
#include "documents/TQFilePreviewController.h"
#include "documents/TQFileViewController.h"
#include "documents/TQOrganizeItemsController.h"
#include "documents/TQRenameFileController.h"
#include "documents/TQSharedFilesController.h"
#include "documents/TQStarredFilesViewController.h"
#include "documents/TQTopCollectionsViewController.h"
#include "documents/TQTopFilesViewController.h"
#include "documents/TQTrashFilteringViewController.h"
#include "documents/TQTrashItemsController.h"
#include "window/TQMainWindowController.h"
#include "window/ViewClasses.h"

namespace tavrel {

namespace {

// One design name and the factory that makes the view for it.
struct Registration
{
    QString name;
    ViewClasses::Factory factory;
};

// The factory creates a T with no parent and returns it as a QObject, so the caller owns what it
// gets.
template <typename T> Registration entry(const QString& name)
{
    return {name, [] { return static_cast<QObject*>(new T); }};
}

// Some names come from the classes' constants and others are the plain class names; a view is
// found by whichever name is listed here.
QList<Registration> registrations()
{
    return {
        entry<TQAllItemsFilteringViewController>(TQMainWindowController::kAllItemsClass),
        entry<TQAllItemsController>(QStringLiteral("TQAllItemsController")),
        entry<TQAllFavoritesController>(TQMainWindowController::kFavoritesListClass),
        entry<TQAllCollectionsController>(TQMainWindowController::kCollectionsListClass),
        entry<TQTrashFilteringViewController>(TQMainWindowController::kTrashClass),
        entry<TQTrashItemsController>(QStringLiteral("TQTrashItemsController")),
        entry<TQFilePreviewController>(TQFileViewController::kPreviewTabClass),
        entry<TQTopFilesViewController>(QStringLiteral("TQTopFilesViewController")),
        entry<TQStarredFilesViewController>(QStringLiteral("TQStarredFilesViewController")),
        entry<TQTopCollectionsViewController>(QStringLiteral("TQTopCollectionsViewController")),
        entry<TQSharedFilesController>(QStringLiteral("TQSharedFilesController")),
        entry<TQCollectionsViewController>(TQFileViewController::kCollectionsTabClass),
        entry<TQOrganizeItemsController>(DocumentsClasses::kOrganizeItemsClass),
        entry<TQRenameFileController>(TQFileViewController::kRenameClass),
        entry<TQFileViewController>(TQMainWindowController::kFileViewClass),
        // The list of a contact's page: the documents shared with the person.
        entry<TQContactSharedFilesController3>(TQContactSharedFilesController3::kClassName),
    };
}

} // namespace

void DocumentsClasses::registerClasses()
{
    // A name that is already known keeps the factory it already has, and only unknown names get
    // the one from this list.
    for (const Registration& registration : registrations())
        if (!ViewClasses::hasClass(registration.name))
            ViewClasses::registerClass(registration.name, registration.factory);
}

void DocumentsClasses::unregisterClasses()
{
    // Every listed name is dropped, including any that registerClasses skipped because it was
    // already registered.
    for (const Registration& registration : registrations())
        ViewClasses::unregisterClass(registration.name);
}

} // namespace tavrel
