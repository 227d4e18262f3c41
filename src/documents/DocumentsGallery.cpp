// Gallery pages of the all-items list in its filtering view, over a small account of the gallery's own:
// grouped by each sort, with a search, with nothing found, and with a row's contextual menu.

#include "accounts/TQAccount.h"
#include "controls/BasicPopUpButton.h"
#include "controls/TQTableView.h"
#include "documents/TQAllItemsController.h"
#include "documents/TQAllItemsFilteringViewController.h"
#include "documents/TQFileViewController.h"
#include "lists/ListModel.h"
#include "model/Category.h"
#include "model/Contact.h"
#include "model/File.h"
#include "model/GeneralACLPermission.h"
#include "model/Mail.h"
#include "model/TQMOCManager.h"
#include "model/TQMOCMaster.h"
#include "platform/gdata/OAuth2Authentication.h"
#include "platform/gdata/OAuth2Configuration.h"
#include "platform/runtime/Clock.h"
#include "platform/ui/GalleryRegistry.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/UserInterfaceItem.h"
#include "session/TQSession.h"
#include "session/TQSessionManager.h"
#include "window/ActionRequests.h"

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>

namespace tavrel {

namespace {

// The signed-in address; the gallery's own collections and several documents are owned by a Mail
// with this address.
const QString kUser = QStringLiteral("me@example.com");
// The size of every page's list view. hosted keeps the view at this size even when the holder
// around it is wider.
const QSize kViewSize(640, 560);

// Records the detail view pages show.
std::shared_ptr<File> g_launchPlan;
// Like the other record globals, this is set only inside gallerySession, so anything that reads
// them has to call gallerySession first.
std::shared_ptr<Category> g_projects;
// A title of 400 characters, as a rename made elsewhere may leave it, owned by a person of a long name.
std::shared_ptr<File> g_longTitle;

// The gallery's account, made once: a session whose store holds a few documents and collections.
TQSession* gallerySession()
{
    // A function-local static: the session and its records are created on the first call, and
    // later calls return the same session, which is never deleted.
    static TQSession* session = [] {
        auto authentication = OAuth2Authentication::create(OAuth2Configuration());
        authentication->setUserEmail(kUser);
        auto* made = new TQSession(TQAccount::accountWithAuthToken(authentication));
        TQMOCMaster* moc = made->mocManager()->masterMOC();
        // An address with a name gets a Contact and a display name made from it; with an empty
        // name, only the address is set.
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
        const auto ann = mail(QStringLiteral("ann.lee@example.org"), QStringLiteral("Ann Lee"));
        const auto omar = mail(QStringLiteral("omar@example.org"), QStringLiteral("Omar Haddad"));
        const QDateTime now = Clock::now();
        // Each collection gets the resource ID "folder:<title>", an update time secondsAgo before
        // now, and the user as owner and last modifier.
        auto collection = [&](const QString& title, qint64 secondsAgo) {
            auto record = moc->insertNewObject<Category>("Category");
            record->setTitle(title);
            record->setResourceId(QStringLiteral("folder:%1").arg(title));
            record->setUpdatedDate(now.addSecs(-secondsAgo));
            record->setOwner(me);
            record->setLastModifiedBy(me);
            return record;
        };
        // The age is given in seconds: 3 times 86400 is three days. Receipts is fifty days old and
        // is not kept in a variable.
        const auto projects = collection(QStringLiteral("Projects"), 3 * 86400);
        collection(QStringLiteral("Receipts"), 50 * 86400);
        struct Document
        {
            const char* title;
            const char* resource;
            qint64 secondsAgo;
            std::shared_ptr<Mail> owner;
            std::shared_ptr<Mail> editor;
            qint64 bytes;
            bool starred;
            bool shared;
        };
        // Each entry gives the title, resource ID, age in seconds, owner, last editor, size in
        // bytes, whether it is starred and whether it is shared. The ages run from 25 minutes to
        // 200 days.
        const Document documents[] = {
            {"Budget 2027", "spreadsheet:budget", 25 * 60, me, me, 48 * 1024, true, true},
            {"Team offsite agenda", "document:agenda", 3 * 3600, ann, ann, 12 * 1024, false, true},
            {"Quarterly report", "pdf:report", 26 * 3600, omar, omar, 2300 * 1024, false, false},
            {"Launch plan", "presentation:launch", 4 * 86400, me, ann, 640 * 1024, false, true},
            {"Travel expenses", "spreadsheet:travel", 20 * 86400, me, me, 9 * 1024, true, false},
            {"Office floor plan", "drawing:floor", 200 * 86400, ann, nullptr, 310 * 1024, false, false},
        };
        for (const Document& document : documents) {
            auto record = moc->insertNewObject<File>("File");
            record->setTitle(QString::fromUtf8(document.title));
            record->setFilename(record->title());
            record->setResourceId(QString::fromLatin1(document.resource));
            record->setUpdatedDate(now.addSecs(-document.secondsAgo));
            record->setOwner(document.owner);
            // A document with a null editor is left with no last modifier.
            if (document.editor)
                record->setLastModifiedBy(document.editor);
            record->setQuotaBytesUsed(document.bytes);
            record->setIsStarred(document.starred);
            // A shared document gets a single editor, who is never its owner.
            if (document.shared)
                record->setEditors({document.owner == ann ? omar : ann});
            // The single presentation is the only document put into Projects. Its four people and
            // its link replace the single editor set just above, and it becomes g_launchPlan.
            if (QString::fromLatin1(document.resource).startsWith(QLatin1String("presentation"))) {
                record->setCategories({projects});
                // Shared widely, with a link: its photo strip unwinds.
                record->setEditors(
                    {omar, mail(QStringLiteral("lena@example.org"), QStringLiteral("Lena Ortiz"))});
                record->setViewers({mail(QStringLiteral("raj@example.org"), QStringLiteral("Raj Patel")),
                                    mail(QStringLiteral("kim@example.org"), QStringLiteral("Kim Sato"))});
                auto link = moc->insertNewObject<GeneralACLPermission>("GeneralACLPermission");
                link->setType(QStringLiteral("default"));
                link->setHasLink(true);
                record->setGeneralACL(link);
                g_launchPlan = record;
            }
        }
        g_projects = projects;
        QString words;
        // The phrase is repeated until the text has at least 400 characters, then cut to 400 and
        // trimmed, so the title can end up one character shorter.
        while (words.size() < 400)
            words += QStringLiteral("Minutes of the annual meeting of the board ");
        g_longTitle = moc->insertNewObject<File>("File");
        g_longTitle->setTitle(words.left(400).trimmed());
        g_longTitle->setFilename(g_longTitle->title());
        g_longTitle->setResourceId(QStringLiteral("document:minutes"));
        g_longTitle->setUpdatedDate(now.addSecs(-400 * 86400));
        const auto longName =
            mail(QStringLiteral("maximiliana@example.org"),
                 QStringLiteral("Maximiliana Theodora Wilhelmina von Aschenbach-Lichtenstein "
                                "zu Hohenberg-Waldenfels und Rosenthal-Eichendorff"));
        g_longTitle->setOwner(longName);
        g_longTitle->setLastModifiedBy(longName);
        g_longTitle->setViewers({me});
        g_longTitle->setCategories({projects});
        // The store is saved once, after every record exists, and no error is passed back.
        moc->ManagedObjectContext::save(nullptr);
        return made;
    }();
    return session;
}

// Keeps the gallery's session current while a page's widgets live, then lets go of it.
class CurrentSessionGuard : public QObject
{
public:
    // Makes the gallery's session current as the guard is built. When the guard is destroyed, the
    // current session is set to null, not to whatever session came before.
    explicit CurrentSessionGuard(QObject* parent) : QObject(parent)
    {
        TQSessionManager::sharedManager()->setCurrentSession(gallerySession());
    }
    ~CurrentSessionGuard() override { TQSessionManager::sharedManager()->setCurrentSession(nullptr); }
};

// The filtering view, installed and filled, on the sort entry at that index of its menu.
TQAllItemsFilteringViewController* makeView(QObject* owner, int sortEntry, const QString& search = QString())
{
    auto* filtering = new TQAllItemsFilteringViewController(owner);
    QWidget* view = filtering->view();
    view->resize(kViewSize);
    // Entries 0 and 1 leave the list on its default sort. For a higher index, value() returns null
    // when the menu has no action at that index.
    if (sortEntry > 1)
        filtering->changeSortDescriptor(filtering->sortControl()->menu()->actions().value(sortEntry));
    if (!search.isEmpty())
        filtering->searchField()->setText(search);
    TQAllItemsController* list = filtering->list();
    // The objects are arranged before the view is installed, and events are processed before the
    // list refreshes, so the refresh sees the installed view.
    list->dataProvider()->rearrangeObjects();
    filtering->viewDidInstall();
    QCoreApplication::processEvents();
    list->refresh();
    return filtering;
}

// A holder owning the view and its controller, in that order.
QWidget* hosted(TQAllItemsFilteringViewController* filtering, const QSize& size = kViewSize)
{
    // The holder can be wider than the view; rowMenu uses the extra width to draw a menu beside
    // the list.
    auto* holder = new QWidget;
    holder->resize(size);
    QWidget* view = filtering->view();
    view->setParent(holder);
    view->setGeometry(QRect(QPoint(0, 0), kViewSize));
    filtering->setParent(holder);
    return holder;
}

GallerySample sample(const QString& caption, TQAllItemsFilteringViewController* filtering)
{
    return {caption, hosted(filtering)};
}

QList<GallerySample> groupedLists()
{
    // The guard's holder is a plain QObject until it is given to the first sample's widget. The
    // session then stays current as long as that widget lives, even though the other samples hold
    // no guard of their own.
    auto* holder = new QObject;
    auto* guard = new CurrentSessionGuard(holder);
    Q_UNUSED(guard);
    const QList<QPair<int, QString>> sorts = {
        {1, QStringLiteral("By last modification (the start)")},
        {2, QStringLiteral("By owner")},
        {3, QStringLiteral("By visibility")},
        {4, QStringLiteral("By sharing")},
        {5, QStringLiteral("By name (no groups)")},
        {6, QStringLiteral("By kind")},
        {7, QStringLiteral("By size")},
        {8, QStringLiteral("By collections")},
    };
    QList<GallerySample> samples;
    // Entry 1 is the default sort, so the first sample makes no change to the sort.
    for (const auto& [entry, caption] : sorts)
        samples.append(sample(caption, makeView(nullptr, entry)));
    // The guard goes with the first sample's view.
    holder->setParent(samples.first().widget);
    return samples;
}

QList<GallerySample> searchedLists()
{
    auto* holder = new QObject;
    new CurrentSessionGuard(holder);
    QList<GallerySample> samples;
    samples.append(
        sample(QStringLiteral("Searching \"PLAN\""), makeView(nullptr, 1, QStringLiteral("PLAN"))));
    // The search is for a word that appears in no title, so the list shows its empty state.
    samples.append(sample(QStringLiteral("Nothing found"), makeView(nullptr, 1, QStringLiteral("zebra"))));
    holder->setParent(samples.first().widget);
    return samples;
}

QList<GallerySample> rowMenu()
{
    auto* guardHolder = new QObject;
    new CurrentSessionGuard(guardHolder);
    TQAllItemsFilteringViewController* filtering = makeView(nullptr, 1);
    TQAllItemsController* list = filtering->list();
    QWidget* holder = hosted(filtering, QSize(kViewSize.width() + 240, kViewSize.height()));
    // A popup cannot be grabbed offscreen: the menu is drawn beside the list, as it opens on row 1.
    if (QMenu* menu = list->tableView()->menuForRow(1)) {
        auto* shown = new QMenu(holder);
        for (QAction* item : menu->actions()) {
            // Each item is validated with the table view as the responder before it is copied, so
            // the drawn menu shows each item's state for the list.
            ResponderChain::validate(UserInterfaceItem::command(item), item, nullptr, list->tableView());
            shown->addAction(item);
        }
        shown->ensurePolished();
        shown->adjustSize();
        // Turning the popup into a plain widget and then giving it a parent places it inside the
        // holder, where it can be drawn offscreen.
        shown->setWindowFlags(Qt::Widget);
        shown->setParent(holder);
        // The menu sits 8 pixels to the right of the list and 40 pixels below the top of row 1.
        shown->move(kViewSize.width() + 8, list->tableView()->rectOfRow(1).top() + 40);
        shown->show();
    }
    guardHolder->setParent(holder);
    return {{QStringLiteral("Contextual menu of the first document"), holder}};
}

// The detail view of a record, on the tab of the filter.
QWidget* detailView(const ManagedObjectPtr& record, int filter)
{
    // The guard and the controller both belong to the holder, so deleting the page clears the
    // current session and deletes the controller along with it.
    auto* holder = new QWidget;
    holder->resize(kViewSize);
    new CurrentSessionGuard(holder);
    auto* details = new TQFileViewController(holder);
    details->setInitialFilter(filter);
    details->setItem(record);
    QWidget* view = details->view();
    view->setParent(holder);
    view->setGeometry(QRect(QPoint(0, 0), kViewSize));
    details->viewDidInstall();
    QCoreApplication::processEvents();
    return holder;
}

QList<GallerySample> detailViews()
{
    // The record globals are set only by this call, and they have to exist before detailView reads
    // them below.
    gallerySession();
    // The gallery has no service: the preview's download stays asked for.
    ActionRequests::Recorder requests;
    return {
        {QStringLiteral("A document: its preview tab while the copy downloads"), detailView(g_launchPlan, 0)},
        {QStringLiteral("A collection: its contents"), detailView(g_projects, 0)},
        {QStringLiteral("A title of 400 characters, by a person of a long name: cut in the middle"),
         detailView(g_longTitle, 0)}};
}

QList<GallerySample> photoStrip()
{
    auto* guardHolder = new QObject;
    new CurrentSessionGuard(guardHolder);
    // Entry 5 sorts by name with no groups, so the "Launch plan" row is found without any group
    // headers around it.
    TQAllItemsFilteringViewController* filtering = makeView(nullptr, 5);
    TQAllItemsController* list = filtering->list();
    QWidget* holder = hosted(filtering);
    // The rows need their sizes, which a list gets once it is shown.
    holder->show();
    QCoreApplication::processEvents();
    // The row is found after the events above have been processed, once the shown list has its
    // rows.
    const int row = list->rowOfRecord(g_launchPlan);
    list->tableView()->menuForRow(row); // the row the strip's photo was clicked on
    list->unwindPhotos(nullptr);
    QCoreApplication::processEvents();
    guardHolder->setParent(holder);
    return {{QStringLiteral("The people of \"Launch plan\" unwound over its row"), holder}};
}

} // namespace

// Each page is registered with its identifier, its title and the function that builds its samples.
TAVREL_GALLERY_PAGE("file-view", "Detail view of a document and of a collection", detailViews)
TAVREL_GALLERY_PAGE("photo-strip", "A row's photo strip unwound", photoStrip)
TAVREL_GALLERY_PAGE("all-items-list", "All-items list grouped by each sort", groupedLists)
TAVREL_GALLERY_PAGE("all-items-search", "All-items list searching", searchedLists)
TAVREL_GALLERY_PAGE("all-items-row-menu", "All-items list with a row's menu", rowMenu)

} // namespace tavrel
