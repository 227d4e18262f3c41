// Gallery pages of the lists of the documents shared with one person: the list on a person's page
// (each role badge, the owner's row, the row menu open) and the list with role switches.

#include "accounts/TQAccount.h"
#include "controls/TQTableView.h"
#include "documents/TQContactSharedFilesController.h"
#include "documents/TQContactSharedFilesController2.h"
#include "documents/TQContactSharedFilesController3.h"
#include "lists/ListModel.h"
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
#include "platform/ui/UserInterfaceItem.h"
#include "session/TQSession.h"
#include "session/TQSessionManager.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMenu>

namespace tavrel {

namespace {

// The signed-in user's address. The user's own Mail record is built from it with no contact name,
// and it owns three of the four documents.
const QString kUser = QStringLiteral("me@example.com");
// Each hosted list view gets this size, even inside a wider holder. On the menu page the holder is
// 340 wider, so the menu sits to the right at x = 600 + 8 = 608.
const QSize kListSize(600, 520);

// The session and the contact's Mail record, built once and read by every page of the gallery.
struct GalleryAccount
{
    TQSession* session = nullptr;
    std::shared_ptr<Mail> ann;
};

// Ann edits one document, views one, comments on one and owns one the user edits.
const GalleryAccount& account()
{
    // A function-local static initialised by a lambda runs only on the first call. Later calls
    // return the same session and records, so all four lists read one store.
    static const GalleryAccount made = [] {
        GalleryAccount result;
        auto authentication = OAuth2Authentication::create(OAuth2Configuration());
        authentication->setUserEmail(kUser);
        // The session is held by raw pointer inside the static, so it stays for the rest of the
        // run.
        result.session = new TQSession(TQAccount::accountWithAuthToken(authentication));
        TQMOCMaster* moc = result.session->mocManager()->masterMOC();
        // A Contact is inserted only when a name is given. The user's own record therefore has an
        // address but no contact.
        auto mail = [moc](const QString& address, const QString& name) {
            auto record = moc->insertNewObject<Mail>("Mail");
            record->setAddress(address);
            if (!name.isEmpty()) {
                auto contact = moc->insertNewObject<Contact>("Contact");
                contact->setName(name);
                record->setContact(contact);
            }
            record->updateDisplayName();
            return record;
        };
        const auto me = mail(kUser, QString());
        result.ann = mail(QStringLiteral("ann.lee@example.org"), QStringLiteral("Ann Lee"));
        // Read once so all dates count back from one instant. For example, 30 hours ago is
        // now.addSecs(-108000).
        const QDateTime now = Clock::now();
        // The filename copies the title, and the owner is also set as the last modifier.
        auto document = [&](const char* title, const char* resource, qint64 hoursAgo,
                            const std::shared_ptr<Mail>& owner) {
            auto record = moc->insertNewObject<File>("File");
            record->setTitle(QString::fromUtf8(title));
            record->setFilename(record->title());
            record->setResourceId(QString::fromLatin1(resource));
            record->setUpdatedDate(now.addSecs(-hoursAgo * 3600));
            record->setOwner(owner);
            record->setLastModifiedBy(owner);
            return record;
        };
        // Three documents the user owns give the contact one role each: editor, viewer, commenter.
        // The fourth is the contact's own, with the user as editor.
        document("Budget 2027", "spreadsheet:budget", 1, me)->setEditors({result.ann});
        document("Launch plan", "presentation:launch", 30, me)->setViewers({result.ann});
        const auto review = document("Press release", "document:press", 50, me);
        review->setCommenters({result.ann});
        review->setHasCommenterSupport(true);
        const auto hers = document("Team offsite agenda", "document:agenda", 5, result.ann);
        hers->setEditors({me});
        // Saved once, after every record is inserted. The qualified call uses the
        // ManagedObjectContext version of save.
        moc->ManagedObjectContext::save(nullptr);
        return result;
    }();
    return made;
}

// Sets the shared session when built and clears the current session when destroyed. Because it is
// a child of a holder, deleting any holder clears the session, even while other holders remain.
class CurrentSessionGuard : public QObject
{
public:
    explicit CurrentSessionGuard(QObject* parent) : QObject(parent)
    {
        TQSessionManager::sharedManager()->setCurrentSession(account().session);
    }
    ~CurrentSessionGuard() override { TQSessionManager::sharedManager()->setCurrentSession(nullptr); }
};

// The list in a holder that owns it, installed, its rows read.
QWidget* hosted(TQTableViewController* list, const QSize& size)
{
    // The holder ends up owning the view, the controller (by setParent) and the guard, so deleting
    // it removes all three.
    auto* holder = new QWidget;
    holder->resize(size);
    new CurrentSessionGuard(holder);
    QWidget* view = list->view();
    view->setParent(holder);
    view->setGeometry(QRect(QPoint(0, 0), kListSize));
    list->setParent(holder);
    // Called only after the view has its parent and geometry.
    list->viewDidInstall();
    QElapsedTimer waited;
    waited.start();
    // Waits at most 5000 ms, handling events in 20 ms slices. On timeout it goes on with whatever
    // rows have arrived.
    while (list->isFetching() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Rows are rearranged and refreshed after the wait, so the drawn order follows the sort
    // descriptor.
    list->dataProvider()->rearrangeObjects();
    list->refresh();
    QCoreApplication::processEvents();
    return holder;
}

// Builds a fresh controller on each call, so the plain page and the menu page do not share one.
// Rows are sorted by owner, ascending.
TQContactSharedFilesController3* annsList()
{
    auto* list = new TQContactSharedFilesController3;
    list->setEmail(account().ann);
    list->setSortDescriptor(SortDescriptor(QStringLiteral("owner"), true));
    return list;
}

QList<GallerySample> contactSharedFiles()
{
    // Set before the controller is built and given its email; the guard inside hosted installs the
    // session only later.
    TQSessionManager::sharedManager()->setCurrentSession(account().session);
    QWidget* plain = hosted(annsList(), kListSize);

    // The row menu drawn beside the list, as it opens on the first document.
    TQContactSharedFilesController3* withMenu = annsList();
    QWidget* holder = hosted(withMenu, QSize(kListSize.width() + 340, kListSize.height()));
    // When row 0 is a group heading, the first document is row 1.
    const int row = withMenu->isGroupRow(0) ? 1 : 0;
    // With no menu for the row, the page shows the list alone.
    if (QMenu* menu = withMenu->tableView()->menuForRow(row)) {
        auto* shown = new QMenu(holder);
        for (QAction* item : menu->actions()) {
            // Each action is validated with the table view as the responder before it is copied
            // into the drawn menu.
            ResponderChain::validate(UserInterfaceItem::command(item), item, nullptr, withMenu->tableView());
            shown->addAction(item);
        }
        shown->ensurePolished();
        shown->adjustSize();
        // Drawn as a child widget inside the holder rather than as a popup. It is moved after
        // reparenting, so the position is relative to the holder: row top + 20.
        shown->setWindowFlags(Qt::Widget);
        shown->setParent(holder);
        shown->move(kListSize.width() + 8, withMenu->tableView()->rectOfRow(row).top() + 20);
        shown->show();
    }

    // Set again before each controller is built, for the same reason as above.
    TQSessionManager::sharedManager()->setCurrentSession(account().session);
    auto* switches = new TQContactSharedFilesController;
    switches->setEmail(account().ann);
    QWidget* switched = hosted(switches, kListSize);

    TQSessionManager::sharedManager()->setCurrentSession(account().session);
    auto* rowViews = new TQContactSharedFilesController2;
    rowViews->setEmail(account().ann);
    rowViews->setSortDescriptor(SortDescriptor(QStringLiteral("owner"), true));
    QWidget* viewed = hosted(rowViews, kListSize);
    return {{QStringLiteral("Shared with Ann Lee: her role on each, and the document she owns"), plain},
            {QStringLiteral("The row menu of a document"), holder},
            {QStringLiteral("The same documents with role switches"), switched},
            {QStringLiteral("The same documents as row widgets"), viewed}};
}

} // namespace

// Registers the four samples under this key and title.
TAVREL_GALLERY_PAGE("contact-shared-files", "Documents shared with a person, on the person's page",
                    contactSharedFiles)

} // namespace tavrel
