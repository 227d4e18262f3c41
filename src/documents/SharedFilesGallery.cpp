// Gallery pages of the shared-files list, the collections outline (the detail tab and the Organize
// window, with mixed boxes) and the rename sheet, over a small account of the gallery's own.

#include "accounts/TQAccount.h"
#include "chrome/TQFloatingTitlebar.h"
#include "chrome/TQUtilityWindowController.h"
#include "controls/TQTableView.h"
#include "documents/TQCollectionsViewController.h"
#include "documents/TQOrganizeItemsController.h"
#include "documents/TQRenameFileController.h"
#include "documents/TQSharedFilesController.h"
#include "lists/ListModel.h"
#include "model/Category.h"
#include "model/Contact.h"
#include "model/File.h"
#include "model/Mail.h"
#include "model/TQMOCManager.h"
#include "model/TQMOCMaster.h"
#include "platform/gdata/OAuth2Authentication.h"
#include "platform/gdata/OAuth2Configuration.h"
#include "platform/runtime/Clock.h"
#include "platform/ui/GalleryRegistry.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "session/TQSession.h"
#include "session/TQSessionManager.h"

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>

namespace tavrel {

namespace {

// The session user's address; the first Mail record made below has it, so documents owned by that
// record are the user's own.
const QString kUser = QStringLiteral("me@example.com");

// Records the gallery pages read back out of the account once it is built.
struct GalleryAccount
{
    TQSession* session = nullptr;
    std::shared_ptr<Mail> ann;
    QList<ManagedObjectPtr> organized; // two documents, one of them in "Projects"
    ManagedObjectPtr nested;           // a document in a sub-collection
};

// The account, made once: collections with sub-collections, documents shared with Ann.
const GalleryAccount& account()
{
    // Built on the first call and kept for the rest of the process, so every page reads the same
    // session and records.
    static const GalleryAccount made = [] {
        GalleryAccount result;
        auto authentication = OAuth2Authentication::create(OAuth2Configuration());
        authentication->setUserEmail(kUser);
        result.session = new TQSession(TQAccount::accountWithAuthToken(authentication));
        TQMOCMaster* moc = result.session->mocManager()->masterMOC();
        // Makes a Mail record for an address. Only a non-empty name gets a Contact, and the
        // display name is updated after the contact is linked so it can take that name.
        auto mail = [moc](const QString& address, const QString& name) {
            auto record = moc->insertNewObject<Mail>("Mail");
            record->setAddress(address);
            if (!name.isEmpty()) {
                auto contact = moc->insertNewObject<Contact>("Contact");
                contact->setName(name);
                record->setContact(contact);
                record->updateDisplayName();
            }
            return record;
        };
        const auto me = mail(kUser, QString());
        result.ann = mail(QStringLiteral("ann.lee@example.org"), QStringLiteral("Ann Lee"));
        const auto omar = mail(QStringLiteral("omar@example.org"), QStringLiteral("Omar Haddad"));
        const QDateTime now = Clock::now();
        // A collection's resource id is folder: followed by its title, and its updated date is
        // counted back in hours; for example, 30 hours ago is 108000 seconds before now.
        auto collection = [&](const QString& title, qint64 hoursAgo, const std::shared_ptr<Mail>& owner,
                              const std::shared_ptr<Category>& parent) {
            auto record = moc->insertNewObject<Category>("Category");
            record->setTitle(title);
            record->setResourceId(QStringLiteral("folder:%1").arg(title));
            record->setUpdatedDate(now.addSecs(-hoursAgo * 3600));
            record->setOwner(owner);
            if (parent)
                record->setParent(parent);
            return record;
        };
        // Projects holds Launch and Archive, and Receipts stands alone; the team space belongs to
        // the second person, with the user as an editor.
        const auto projects = collection(QStringLiteral("Projects"), 2, me, nullptr);
        const auto launch = collection(QStringLiteral("Launch"), 3, me, projects);
        collection(QStringLiteral("Archive"), 4, me, projects);
        const auto receipts = collection(QStringLiteral("Receipts"), 30, me, nullptr);
        const auto team = collection(QStringLiteral("Team space"), 5, result.ann, nullptr);
        team->setEditors({me});
        // A document takes its title as its file name; editors and collections come from the lists
        // passed in, which may be empty.
        auto document = [&](const char* title, const char* resource, qint64 hoursAgo,
                            const std::shared_ptr<Mail>& owner, const QList<std::shared_ptr<Mail>>& editors,
                            const QList<std::shared_ptr<Category>>& in) {
            auto record = moc->insertNewObject<File>("File");
            record->setTitle(QString::fromUtf8(title));
            record->setFilename(record->title());
            record->setResourceId(QString::fromLatin1(resource));
            record->setUpdatedDate(now.addSecs(-hoursAgo * 3600));
            record->setOwner(owner);
            record->setEditors(editors);
            record->setCategories(in);
            return record;
        };
        const auto budget = document("Budget 2027", "spreadsheet:budget", 1, me, {result.ann}, {projects});
        const auto plan = document("Launch plan", "presentation:launch", 30, me, {result.ann}, {launch});
        document("Team offsite agenda", "document:agenda", 5, result.ann, {me}, {team});
        document("Reading list", "document:reading", 80, result.ann, {me}, {});
        document("Travel expenses", "spreadsheet:travel", 200, me, {omar}, {receipts});
        const auto notes = document("Meeting notes", "document:notes", 6, me, {}, {});
        // The first document is in Projects and the second is in no collection, so the Projects
        // box reads mixed when both are organized.
        result.organized = {budget, notes};
        result.nested = plan;
        // Saves the master context before any page builds its lists.
        moc->ManagedObjectContext::save(nullptr);
        return result;
    }();
    return made;
}

// Keeps the gallery's session current while a page's widgets live.
class CurrentSessionGuard : public QObject
{
public:
    // Every guard sets the same session, so several holders can live at once; each destructor
    // clears the current session to null rather than restoring whatever was current before.
    explicit CurrentSessionGuard(QObject* parent) : QObject(parent)
    {
        TQSessionManager::sharedManager()->setCurrentSession(account().session);
    }
    ~CurrentSessionGuard() override { TQSessionManager::sharedManager()->setCurrentSession(nullptr); }
};

// The controller's view in a holder that owns both, installed and filled.
QWidget* hosted(TQViewController* controller, const QSize& size)
{
    // The guard is made first and parented to the holder, so the session is current while the
    // controller builds its view and stops being current when the holder is deleted.
    auto* holder = new QWidget;
    holder->resize(size);
    new CurrentSessionGuard(holder);
    QWidget* view = controller->view();
    view->setParent(holder);
    view->setGeometry(QRect(QPoint(0, 0), size));
    // Parenting the controller to the holder means deleting the holder also deletes the controller
    // along with its view.
    controller->setParent(holder);
    controller->viewDidInstall();
    // Lets the work queued by installation run before the page is captured.
    QCoreApplication::processEvents();
    return holder;
}

QList<GallerySample> sharedFiles()
{
    // The session is current before the controllers exist and stays current afterwards; the guards
    // made inside hosted set it as well.
    TQSessionManager::sharedManager()->setCurrentSession(account().session);
    auto* list = new TQSharedFilesController;
    list->setSharingEnabled(true);
    list->setEmail(account().ann);
    list->dataProvider()->rearrangeObjects();
    QWidget* plain = hosted(list, QSize(560, 360));
    // Refreshed only after hosting, once the view is installed.
    list->refresh();

    // The row menu drawn beside the list, as it opens on the first document.
    auto* withMenu = new TQSharedFilesController;
    withMenu->setEmail(account().ann);
    withMenu->dataProvider()->rearrangeObjects();
    QWidget* holder = hosted(withMenu, QSize(560, 360));
    // Widened by 240 to leave room for the menu; the x of 568 below is the list's width of 560
    // plus an 8-pixel gap.
    holder->resize(560 + 240, 380);
    if (QMenu* menu = withMenu->tableView()->menuForRow(1)) {
        auto* shown = new QMenu(holder);
        for (QAction* item : menu->actions()) {
            // Each action is validated against the table view, as it would be before the real menu
            // opens, so its enabled state matches.
            ResponderChain::validate(UserInterfaceItem::command(item), item, nullptr, withMenu->tableView());
            shown->addAction(item);
        }
        shown->ensurePolished();
        shown->adjustSize();
        // Made a child widget rather than a popup, so the menu is drawn inside the holder.
        shown->setWindowFlags(Qt::Widget);
        shown->setParent(holder);
        shown->move(568, withMenu->tableView()->rectOfRow(1).top() + 20);
        shown->show();
    }
    return {{QStringLiteral("Documents shared with Ann Lee, by owner"), plain},
            {QStringLiteral("The row menu of a document"), holder}};
}

QList<GallerySample> collectionsOutline()
{
    TQSessionManager::sharedManager()->setCurrentSession(account().session);
    // The detail tab of a document in a sub-collection: its parent reads mixed.
    auto* tab = new TQCollectionsViewController;
    tab->setItem(account().nested);
    QWidget* single = hosted(tab, QSize(420, 300));
    // Two documents, one in "Projects": that box reads mixed.
    auto* organize = new TQOrganizeItemsController;
    const QList<ManagedObjectPtr> items = account().organized;
    organize->setItems(items);
    QWidget* several = hosted(organize, QSize(420, 300));
    return {{QStringLiteral("Collections of \"Launch plan\" (in Projects ▸ Launch)"), single},
            {QStringLiteral("Collections of two documents, one in Projects"), several}};
}

QList<GallerySample> organizeWindow()
{
    TQSessionManager::sharedManager()->setCurrentSession(account().session);
    auto* utility = new TQUtilityWindowController;
    // This window is not made by hosted, so its own guard keeps the session current for as long as
    // the window lives.
    new CurrentSessionGuard(utility);
    auto* organize = new TQOrganizeItemsController;
    const QList<ManagedObjectPtr> items = account().organized;
    organize->setItems(items);
    utility->setController(organize);
    // The title format receives the item count, which is two here.
    const QString title = StringTable::format(QStringLiteral("OrganizeItemsTitleFormat"), items.size());
    utility->titleToolbar()->setTitle(title);
    utility->window()->setWindowTitle(title);
    utility->window()->resize(420, 360);
    // Installed by hand once the window is set up, and then the queued events run.
    organize->viewDidInstall();
    QCoreApplication::processEvents();
    return {{QStringLiteral("Organize two documents"), utility->window(), true}};
}

QList<GallerySample> renameSheet()
{
    TQSessionManager::sharedManager()->setCurrentSession(account().session);
    auto* typed = new TQRenameFileController;
    // Both sheets rename the same first organized document; only the first sheet gets a changed
    // name.
    typed->setItem(account().organized.first());
    typed->nameField()->setText(QStringLiteral("Budget 2028"));
    auto* unchanged = new TQRenameFileController;
    unchanged->setItem(account().organized.first());
    // The gallery deletes the windows; each controller goes with its own.
    for (TQRenameFileController* sheet : {typed, unchanged}) {
        sheet->window()->resize(380, 150);
        // The lambda holds a raw pointer, which is deleted when its window's destroyed signal
        // fires.
        QObject::connect(sheet->window(), &QObject::destroyed, [sheet] { delete sheet; });
    }
    return {{QStringLiteral("A new name typed"), typed->window(), true},
            {QStringLiteral("The current name: Rename waits for a change"), unchanged->window(), true}};
}

} // namespace

// Registers each page under an id and a title, together with the function that builds its samples.
TAVREL_GALLERY_PAGE("shared-files-list", "Documents shared with one person", sharedFiles)
TAVREL_GALLERY_PAGE("collections-outline", "Collections outline with mixed boxes", collectionsOutline)
TAVREL_GALLERY_PAGE("organize-window", "Organize into collections", organizeWindow)
TAVREL_GALLERY_PAGE("rename-sheet", "Rename sheet", renameSheet)

} // namespace tavrel
