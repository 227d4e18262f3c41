// Gallery pages of the contact views over a small account of the gallery's own: the contacts list,
// the favourites, the root view searching, a person's page, the user's own page and the editor.

#include "accounts/TQAccount.h"
#include "contacts/TQAllContactsController.h"
#include "contacts/TQContactFavoritesController.h"
#include "contacts/TQContactViewController.h"
#include "contacts/TQEditMailController.h"
#include "contacts/TQTopContactsViewController.h"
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
#include "session/TQSession.h"
#include "session/TQSessionManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>

namespace tavrel {

namespace {

// The account's user email and the address of the "me" record below. The contacts list caption
// says this person is not listed; contactPage(kUser) shows the own page.
const QString kUser = QStringLiteral("me@example.com");
// Every page holder and the view inside it get this 560 by 560 size.
const QSize kViewSize(560, 560);

// Inserts a visible Mail into the master context with the given favourite flag. Only a non-empty
// name also creates and links a Contact, so the "me" record has none.
std::shared_ptr<Mail> galleryPerson(TQMOCMaster* moc, const QString& address, const QString& name,
                                    bool favorite)
{
    auto record = moc->insertNewObject<Mail>("Mail");
    record->setAddress(address);
    record->setVisible(true);
    record->setFavorite(favorite);
    if (!name.isEmpty()) {
        auto contact = moc->insertNewObject<Contact>("Contact");
        contact->setName(name);
        record->setContact(contact);
    }
    // Called last so the display name is computed after the contact, if any, is attached.
    record->updateDisplayName();
    return record;
}

// Used for the long-name person who appears in the contacts list, on a contact page and in the
// editor.
const QString kLongName =
    QStringLiteral("Maximiliana Theodora Wilhelmina von Aschenbach-Lichtenstein zu Hohenberg-Waldenfels und "
                   "Rosenthal-Eichendorff");

// The gallery's address book, made once.
TQSession* gallerySession()
{
    // The function-local static runs this lambda on the first call only. It builds an account
    // whose OAuth2 authentication carries just the user email, fills the master context, and saves
    // once.
    static TQSession* session = [] {
        auto authentication = OAuth2Authentication::create(OAuth2Configuration());
        authentication->setUserEmail(kUser);
        auto* made = new TQSession(TQAccount::accountWithAuthToken(authentication));
        TQMOCMaster* moc = made->mocManager()->masterMOC();
        const auto me = galleryPerson(moc, kUser, QString(), false);
        // Ann, Omar and Carlos are starred, so the store holds three favourites among eight named
        // people.
        const auto ann =
            galleryPerson(moc, QStringLiteral("ann.lee@example.org"), QStringLiteral("Ann Lee"), true);
        const auto omar =
            galleryPerson(moc, QStringLiteral("omar@example.org"), QStringLiteral("Omar Haddad"), true);
        const auto bea = galleryPerson(moc, QStringLiteral("bea.novak@example.net"),
                                       QStringLiteral("Beatrix Novak"), false);
        galleryPerson(moc, QStringLiteral("carlos@example.com"), QStringLiteral("Carlos Ruiz"), true);
        galleryPerson(moc, QStringLiteral("chen.wei@example.org"), QStringLiteral("Chen Wei"), false);
        galleryPerson(moc, QStringLiteral("dana@example.org"), QStringLiteral("Dana Whitfield"), false);
        galleryPerson(moc, QStringLiteral("zoe@example.net"), QStringLiteral("Zoë Adler"), false);
        // A name as long as an address book may hold.
        galleryPerson(moc, QStringLiteral("maximiliana@example.org"), kLongName, false);
        // A second address of Ann's.
        auto annWork = moc->insertNewObject<Mail>("Mail");
        // A second, invisible Mail that shares Ann's Contact, so her page can show two addresses.
        annWork->setAddress(QStringLiteral("ann@work.example.com"));
        annWork->setVisible(false);
        annWork->setContact(ann->contact());
        annWork->updateDisplayName();
        // Update dates are relative to the clock. For example, hoursAgo 30 gives now minus 108000
        // seconds.
        const QDateTime now = Clock::now();
        struct Document
        {
            const char* title;
            const char* resource;
            qint64 hoursAgo;
            QList<std::shared_ptr<Mail>> editors;
        };
        // Ann edits three documents, Omar two and Bea one. This gives the favourites an order by
        // shared documents: Ann, then Omar, then Carlos with none.
        const Document documents[] = {
            {"Budget 2027", "spreadsheet:budget", 2, {ann, omar}},
            {"Team offsite agenda", "document:agenda", 30, {ann}},
            {"Launch plan", "presentation:launch", 80, {ann, bea}},
            {"Travel expenses", "spreadsheet:travel", 400, {omar}},
        };
        for (const Document& document : documents) {
            auto record = moc->insertNewObject<File>("File");
            record->setTitle(QString::fromUtf8(document.title));
            record->setFilename(record->title());
            record->setResourceId(QString::fromLatin1(document.resource));
            // Computed in qint64. For example, 400 hours is 1440000 seconds back.
            record->setUpdatedDate(now.addSecs(-document.hoursAgo * 3600));
            record->setOwner(me);
            record->setLastModifiedBy(me);
            record->setEditors(document.editors);
        }
        // The qualified call runs the ManagedObjectContext version of save directly, not an
        // override in TQMOCMaster.
        moc->ManagedObjectContext::save(nullptr);
        return made;
    }();
    return session;
}

// Keeps the gallery's session current while a page's widgets live.
class CurrentSessionGuard : public QObject
{
public:
    // The guard is parented to a page holder. It makes the gallery session current when the page
    // is built and clears the current session when the holder deletes it.
    explicit CurrentSessionGuard(QObject* parent) : QObject(parent)
    {
        TQSessionManager::sharedManager()->setCurrentSession(gallerySession());
    }
    ~CurrentSessionGuard() override { TQSessionManager::sharedManager()->setCurrentSession(nullptr); }
};

// Installs the controller by hand, then runs five rounds of pending events so queued updates reach
// the widgets before the page is returned.
void settle(TQViewController* controller)
{
    controller->viewDidInstall();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The root view on the list at that index, with an optional search; the guard goes with it.
QWidget* rootView(int list, const QString& search = QString())
{
    auto* holder = new QWidget;
    // The guard comes before the controller, so the session is already current while the
    // controller is constructed.
    new CurrentSessionGuard(holder);
    holder->resize(kViewSize);
    auto* root = new TQTopContactsViewController(holder);
    QWidget* view = root->view();
    view->setParent(holder);
    view->setGeometry(QRect(QPoint(0, 0), kViewSize));
    // Only index 1 switches to the sharing contacts, which is the full list. Any other value, such
    // as the 0 that favorites() passes, keeps the default list.
    if (list == 1)
        root->showSharingContacts(nullptr);
    // The search is typed before settle, so the installed list already filters by it.
    if (!search.isEmpty())
        root->searchField()->setText(search);
    settle(root);
    // No list means no wait. Otherwise the page waits up to 5000 ms, polling events in 20 ms
    // slices, then arranges and refreshes whatever rows have arrived.
    if (TQAllContactsController* current = root->currentList()) {
        // The first rows are read in the background.
        QElapsedTimer waited;
        waited.start();
        while (current->isFetching() && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        current->dataProvider()->rearrangeObjects();
        current->refresh();
    }
    return holder;
}

QList<GallerySample> contactsList()
{
    // rootView(1) is the all-contacts list of the root view.
    return {{QStringLiteral("All contacts, under their letters (the user is never listed)"), rootView(1)}};
}

// The favourites list with nobody starred: what it offers instead.
QWidget* emptyFavorites()
{
    // A favourites list whose filter is the false predicate, so no row matches whatever the
    // favourite flags are.
    auto* holder = new QWidget;
    new CurrentSessionGuard(holder);
    holder->resize(kViewSize);
    auto* list = new TQContactFavoritesController(holder);
    list->setFilter([] { return Predicate::falsePredicate(); });
    QWidget* view = list->view();
    view->setParent(holder);
    view->setGeometry(QRect(QPoint(0, 0), kViewSize));
    settle(list);
    QElapsedTimer waited;
    waited.start();
    // The same 5000 ms bound as rootView, so a fetch that never ends cannot hold the gallery.
    while (list->isFetching() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    list->refresh();
    return holder;
}

QList<GallerySample> favorites()
{
    // rootView(0) keeps the root view's default list for the favourites sample.
    return {{QStringLiteral("Favourites, most shared documents first"), rootView(0)},
            {QStringLiteral("Nobody starred yet"), emptyFavorites()}};
}

QList<GallerySample> rootViews()
{
    return {{QStringLiteral("Searching \"an\" in all contacts"), rootView(1, QStringLiteral("an"))},
            {QStringLiteral("Nothing matches \"zebra\""), rootView(1, QStringLiteral("zebra"))}};
}

// Looks the Mail up by address in the gallery's master context, so the address should be one
// inserted in gallerySession.
QWidget* contactPage(const QString& address)
{
    auto* holder = new QWidget;
    new CurrentSessionGuard(holder);
    holder->resize(kViewSize);
    auto* page = new TQContactViewController(holder);
    // gallerySession() is also made current by the guard above, so both refer to the same session.
    page->setEmail(Mail::mailEntityWithAddress(address, gallerySession()->mocManager()->masterMOC()));
    QWidget* view = page->view();
    view->setParent(holder);
    view->setGeometry(QRect(QPoint(0, 0), kViewSize));
    settle(page);
    return holder;
}

QList<GallerySample> contactPages()
{
    return {{QStringLiteral("Ann Lee's page: her addresses and the documents shared with her"),
             contactPage(QStringLiteral("ann.lee@example.org"))},
            {QStringLiteral("The user's own page"), contactPage(kUser)},
            {QStringLiteral("A person of a long name: cut in the middle"),
             contactPage(QStringLiteral("maximiliana@example.org"))}};
}

// Editor windows are returned bare, not inside a holder with a guard. The session is therefore set
// by hand and cleared again before returning.
QList<GallerySample> editor()
{
    // The editor reads the session only while it is made and saved here.
    TQSessionManager::sharedManager()->setCurrentSession(gallerySession());
    auto* fresh = new TQEditMailController;
    // An empty pointer gives the editor with no person, shown as a new contact.
    fresh->setEmail(std::shared_ptr<Mail>());
    fresh->window()->adjustSize();
    auto* edited = new TQEditMailController;
    edited->setEmail(Mail::mailEntityWithAddress(QStringLiteral("omar@example.org"),
                                                 gallerySession()->mocManager()->masterMOC()));
    edited->window()->adjustSize();
    // The third editor gets a name and an address lacking its domain. It is then saved with no
    // sender, so the page shows the warning that save produces.
    auto* wrong = new TQEditMailController;
    wrong->setEmail(std::shared_ptr<Mail>());
    wrong->window()->adjustSize();
    wrong->setName(QStringLiteral("Ines Duarte"));
    wrong->contactField()->setText(QStringLiteral("ines.duarte@"));
    wrong->save(nullptr);
    auto* longName = new TQEditMailController;
    longName->setEmail(Mail::mailEntityWithAddress(QStringLiteral("maximiliana@example.org"),
                                                   gallerySession()->mocManager()->masterMOC()));
    longName->window()->adjustSize();
    TQSessionManager::sharedManager()->setCurrentSession(nullptr);
    // The samples are listed in this order, not the order the editors were made; the long-name
    // editor comes first.
    return {{QStringLiteral("Editing a person of a long name"), longName->window(), true},
            {QStringLiteral("A new contact"), fresh->window(), true},
            {QStringLiteral("Editing Omar Haddad"), edited->window(), true},
            {QStringLiteral("Saving a malformed address shows the warning"), wrong->window(), true}};
}

} // namespace

// Each macro registers a page by id and title with the function that builds its samples.
TAVREL_GALLERY_PAGE("contacts-list", "Contacts list", contactsList)
TAVREL_GALLERY_PAGE("contacts-favorites", "Favourite contacts", favorites)
TAVREL_GALLERY_PAGE("contacts-root", "Contacts root view searching", rootViews)
TAVREL_GALLERY_PAGE("contact-page", "A contact's page", contactPages)
TAVREL_GALLERY_PAGE("contact-editor", "The contact editor", editor)

} // namespace tavrel
