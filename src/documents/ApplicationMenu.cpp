/*
 * Builds the "open with" menu of a file. applicationsForFileName gathers desktop applications for
 * the file's type, its aliases and the kinds it descends from, with the default application first.
 * rebuild removes the entries left by the last call, from the second item up to the item tagged
 * kFixedItemsTag. It then makes the first item the default application and inserts the other
 * applications, a browser entry and a separator right after it, above the fixed items.
 * fileNameForRecord gives the name whose extension picks the type.
 */
#include "documents/ApplicationMenu.h"

#include "common/ApplicationChooser.h"
#include "model/File.h"
#include "model/TQStringExtensions.h"
#include "platform/ui/ImageRegistry.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"

#include <QAction>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>
#include <QMimeDatabase>
#include <QUrl>
#include <algorithm>

namespace tavrel {

namespace {

constexpr qreal kIconSize = 17;

// The type, what it is also known as, then what it is a kind of (text/plain ...).
QStringList typeNames(const QString& fileName)
{
    // Built once and shared by every call; matching uses the extension alone, so the file need not
    // exist.
    static const QMimeDatabase types;
    const QMimeType type = types.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    // The most specific name comes first, so the searches below meet it before the broader kinds.
    return QStringList{type.name()} + type.aliases() + type.allAncestors();
}

QString desktopFileName(const DesktopApplications::Entry& entry)
{
    // The sort key is the file name of the entry's path, not the title the item shows.
    return QFileInfo(entry.path).fileName();
}

void describe(QAction* item, const DesktopApplications::Entry& entry)
{
    item->setText(ApplicationChooser::titleOf(entry));
    item->setIcon(ApplicationChooser::iconOf(entry));
    // The entry's path is stored on the item as a local-file URL.
    UserInterfaceItem::setRepresentedObject(item, QUrl::fromLocalFile(entry.path));
}

} // namespace

QList<DesktopApplications::Entry> ApplicationMenu::applicationsForFileName(const QString& fileName)
{
    QList<DesktopApplications::Entry> found;
    // Skips invalid entries, the program's own entry and any path already found, so each
    // application appears once.
    const auto add = [&found](const DesktopApplications::Entry& entry) {
        if (!entry.isValid() || DesktopApplications::isOwnEntry(entry))
            return;
        for (const auto& known : std::as_const(found))
            if (known.path == entry.path)
                return;
        found.append(entry);
    };
    const QStringList names = typeNames(fileName);
    // Only the first type with a usable default supplies one; the break keeps broader kinds from
    // adding their defaults ahead of the others.
    for (const QString& name : names) {
        const auto entry = DesktopApplications::defaultApplicationForMIMEType(name);
        if (entry.isValid() && !DesktopApplications::isOwnEntry(entry)) {
            add(entry);
            break;
        }
    }
    // A kind nothing opens: the text editor stands in.
    if (found.isEmpty())
        add(DesktopApplications::defaultApplicationForMIMEType(QStringLiteral("text/plain")));
    // Then every application registered for any of the names, in type order; add drops those
    // already found.
    for (const QString& name : names)
        for (const auto& entry : DesktopApplications::applicationsForMIMEType(name))
            add(entry);
    return found;
}

// Records that are not file entries have no name, so no type can be looked up for them.
QString ApplicationMenu::fileNameForRecord(const ManagedObjectPtr& record)
{
    const auto entry = std::dynamic_pointer_cast<FileEntryAbstract>(record);
    if (!entry)
        return {};
    if (const auto file = std::dynamic_pointer_cast<File>(record); file && !file->filePath().isEmpty()) {
        const QUrl url(file->filePath());
        const QString name =
            QFileInfo(url.isValid() && !url.path().isEmpty() ? url.path() : file->filePath()).fileName();
        if (!name.isEmpty())
            return name;
    }
    // Otherwise the name is built from the title and the resource id.
    return TQStringExtensions::exportNameWithResourceId(entry->title(), entry->resourceId());
}

void ApplicationMenu::rebuild(QMenu* menu, const QString& fileName, QObject* target)
{
    if (!menu)
        return;
    // Away with what the last validation made: everything between the first item and the fixed ones.
    while (menu->actions().size() > 1 && UserInterfaceItem::tag(menu->actions().at(1)) != kFixedItemsTag) {
        // Index 1 is taken over and over until the fixed items or the end are reached; only items
        // the menu owns are deleted.
        QAction* item = menu->actions().at(1);
        menu->removeAction(item);
        if (item->parent() == menu)
            delete item;
    }
    // Without the first item there is no place for the default application.
    if (menu->actions().isEmpty())
        return;

    QList<DesktopApplications::Entry> applications = applicationsForFileName(fileName);
    QAction* first = menu->actions().constFirst();
    // With no application at all, the first item is blanked and carries no object.
    if (applications.isEmpty()) {
        first->setText(QString());
        first->setIcon(QIcon());
        UserInterfaceItem::setRepresentedObject(first, QVariant());
    } else {
        // takeFirst also removes the default, so it is not listed a second time.
        describe(first, applications.takeFirst());
    }

    // Inserting each at index 1 in ascending order leaves them descending.
    std::sort(applications.begin(), applications.end(),
              [](const auto& a, const auto& b) { return desktopFileName(a) < desktopFileName(b); });
    // Each item goes right below the first; with nothing after the first item it is appended. Apps
    // [a, b, c] end as: first, separator, browser, c, b, a, fixed items.
    const auto insertAtOne = [menu](QAction* item) {
        const QList<QAction*> items = menu->actions();
        menu->insertAction(items.size() > 1 ? items.at(1) : nullptr, item);
    };
    for (const auto& entry : std::as_const(applications)) {
        QAction* item = UserInterfaceItem::makeAction(QString(), Commands::openWith, menu, 0, target);
        describe(item, entry);
        insertAtOne(item);
    }
    QAction* browser = UserInterfaceItem::makeAction(StringTable::text(QStringLiteral("OpenGoogleDocs")),
                                                     Commands::openInBrowser, menu, kBrowserTag, target);
    // The icon is drawn at 17 points in the menu's pixel ratio, so it stays sharp on dense
    // screens.
    browser->setIcon(QIcon(ImageRegistry::pixmap(QStringLiteral("th_google_favicon"),
                                                 QSizeF(kIconSize, kIconSize), menu->devicePixelRatioF())));
    insertAtOne(browser);
    // Owned by the menu, so the next rebuild deletes it along with the rest.
    auto* separator = new QAction(menu);
    separator->setSeparator(true);
    insertAtOne(separator);
}

} // namespace tavrel
