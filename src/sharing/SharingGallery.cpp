// Gallery pages of the sharing views over a small account of the gallery's own: the quick permission
// and link popovers, the permission rows, and the share-with, change-owner and sharing settings
// dialogs in their states.

#include "accounts/TQAccount.h"
#include "controls/TQFloatingWindow.h"
#include "controls/TQHoverdAdaptorButtonCell.h"
#include "controls/TQSwitchButton.h"
#include "controls/TQUISettings.h"
#include "model/Contact.h"
#include "model/File.h"
#include "model/GeneralACLPermission.h"
#include "model/Mail.h"
#include "model/TQMOCManager.h"
#include "model/TQMOCMaster.h"
#include "platform/gdata/OAuth2Authentication.h"
#include "platform/gdata/OAuth2Configuration.h"
#include "platform/ui/Alert.h"
#include "platform/ui/CellHost.h"
#include "platform/ui/GalleryRegistry.h"
#include "platform/ui/ImageRegistry.h"
#include "platform/ui/OnlineFlag.h"
#include "platform/ui/StringTable.h"
#include "session/TQSession.h"
#include "session/TQSessionManager.h"
#include "sharing/QuickPopoverSupport.h"
#include "sharing/TQChangeOwnerController.h"
#include "sharing/TQLinkPermissionTableCell.h"
#include "sharing/TQPermissionTableCell2.h"
#include "sharing/TQQuickLinkPermissionController.h"
#include "sharing/TQQuickPermissionController.h"
#include "sharing/TQShareController.h"
#include "sharing/TQShareReadonlyController.h"
#include "sharing/TQShareWithController.h"
#include "sharing/TQSharingContactsController3.h"
#include "sharing/TQSharingDetailsController.h"
#include "sharing/TQSharingSettingsController.h"
#include "sharing/TokenField.h"
#include "window/ActionRequests.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QThreadPool>

namespace tavrel {

namespace {

// The signed-in user's address. It goes both to the authentication in account() and to the me
// record, so the files owned by or shared with me show as the user's own.
const QString kUser = QStringLiteral("me@example.com");

// The gallery's records, all inserted into one session's master context. Every page takes its
// documents and people from here, so the pages agree with each other.
struct Account
{
    // Made with new in account() and not deleted by this code; CurrentSessionGuard and each page
    // function make it the current session.
    TQSession* session = nullptr;
    // Address records. All but me carry a contact whose name becomes the display name; me is made
    // with an empty name and so has no contact.
    std::shared_ptr<Mail> me, ann, omar, zoe;
    std::shared_ptr<File> budget;  // mine, shared with Ann (editor) and Omar (viewer)
    std::shared_ptr<File> agenda;  // Ann's, commenters supported, I comment
    std::shared_ptr<File> launch;  // mine, anyone with the link may view
    std::shared_ptr<File> floor;   // Omar's, my organisation may edit, writers may invite
    std::shared_ptr<File> roadmap; // mine, my organisation may view with the link
    std::shared_ptr<File> minutes; // Ann's, Omar and I view it, anyone with the link may view
    // Titles and names as long as a rename or a contact made elsewhere may leave them.
    std::shared_ptr<Mail> longName;
    // Built in account() from a repeated phrase, then cut to 400 characters; see the worked length
    // there.
    std::shared_ptr<File> longTitle; // mine, 400 characters of words, shared with the long name
    // Made of one letter repeated 400 times, with no spaces, so nothing in it can break at a word.
    std::shared_ptr<File> unbroken;  // the long name's, 400 characters of no words, I view it
};

// The gallery's account, made once.
const Account& account()
{
    // A function-local static, so the lambda runs on the first call only and every later call
    // returns the same records.
    static Account made = [] {
        Account a;
        // The account rests on an authentication that is given only the user's address. The
        // session made on it owns the context that the records below go into.
        auto authentication = OAuth2Authentication::create(OAuth2Configuration());
        authentication->setUserEmail(kUser);
        a.session = new TQSession(TQAccount::accountWithAuthToken(authentication));
        // Every record below is inserted into this one master context and saved together at the
        // end.
        TQMOCMaster* moc = a.session->mocManager()->masterMOC();
        // Inserts a Mail with the address. Only a non-empty name makes a Contact, which is linked
        // to the mail. The display name is then worked out with that contact in place.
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
        a.me = mail(kUser, QString());
        a.ann = mail(QStringLiteral("ann.lee@example.com"), QStringLiteral("Ann Lee"));
        a.omar = mail(QStringLiteral("omar@example.com"), QStringLiteral("Omar Haddad"));
        a.zoe = mail(QStringLiteral("zoe@elsewhere.org"), QStringLiteral("Zoe Park"));
        // Each file gets a title, a resource id, an owner and an alternate link. The link is the
        // fixed prefix followed by the resource id; for example, "document:agenda" ends the
        // agenda's link.
        auto file = [moc](const QString& title, const QString& resource, const std::shared_ptr<Mail>& owner) {
            auto record = moc->insertNewObject<File>("File");
            record->setTitle(title);
            record->setResourceId(resource);
            record->setOwner(owner);
            record->setAlternateLink(QStringLiteral("https://docs.example.com/") + resource);
            return record;
        };
        // Gives a file one general permission record, with its type, role and link flag. Files
        // never passed here get no general permission from this code, for example budget and
        // agenda.
        auto access = [moc](const std::shared_ptr<File>& record, const char* type, const char* role,
                            bool link) {
            auto permission = moc->insertNewObject<GeneralACLPermission>("GeneralACLPermission");
            permission->setType(QLatin1String(type));
            permission->setRole(QLatin1String(role));
            permission->setHasLink(link);
            record->setGeneralACL(permission);
        };
        // Budget is the user's own and lets writers invite; its editor and viewer are filled in by
        // the setters that follow.
        a.budget = file(QStringLiteral("Budget 2027"), QStringLiteral("spreadsheet:budget"), a.me);
        a.budget->setEditors({a.ann});
        a.budget->setViewers({a.omar});
        a.budget->setWritersCanInvite(true);
        // Agenda is owned by ann and supports commenters, and the user is one of them. So the user
        // is neither owner nor editor there.
        a.agenda = file(QStringLiteral("Team offsite agenda"), QStringLiteral("document:agenda"), a.ann);
        a.agenda->setHasCommenterSupport(true);
        a.agenda->setCommenters({a.me});
        a.agenda->setViewers({a.omar});
        a.launch = file(QStringLiteral("Launch plan"), QStringLiteral("presentation:launch"), a.me);
        // Launch has a "default" type, a "reader" role and the link flag set; the samples'
        // captions call this "anyone with the link may view".
        access(a.launch, "default", "reader", true);
        a.launch->setWritersCanInvite(false);
        // Floor is owned by omar, with the user as an editor. Its permission has the "domain"
        // type, the "writer" role and no link.
        a.floor = file(QStringLiteral("Office floor plan"), QStringLiteral("document:floor"), a.omar);
        a.floor->setHasCommenterSupport(true);
        a.floor->setEditors({a.me});
        a.floor->setWritersCanInvite(true);
        access(a.floor, "domain", "writer", false);
        // Roadmap is the user's own. Its permission is "domain", "reader" and has the link flag
        // set.
        a.roadmap = file(QStringLiteral("Roadmap"), QStringLiteral("document:roadmap"), a.me);
        a.roadmap->setViewers({a.omar});
        access(a.roadmap, "domain", "reader", true);
        // Minutes is owned by ann; the user and omar are viewers, and it has the same general
        // permission as launch.
        a.minutes = file(QStringLiteral("Meeting minutes"), QStringLiteral("document:minutes"), a.ann);
        a.minutes->setViewers({a.me, a.omar});
        access(a.minutes, "default", "reader", true);
        a.longName = mail(QStringLiteral("maximiliana@example.com"),
                          QStringLiteral("Maximiliana Theodora Wilhelmina von Aschenbach-Lichtenstein "
                                         "zu Hohenberg-Waldenfels und Rosenthal-Eichendorff"));
        // The 38-character phrase is added until the text reaches 400 characters: 11 copies give
        // 418. left(400) keeps ten whole copies (380) plus "Quarterly budget rev", so trimmed()
        // has no trailing space to drop and the title stays 400 long.
        QString words;
        while (words.size() < 400)
            words += QStringLiteral("Quarterly budget review for the board ");
        a.longTitle = file(words.left(400).trimmed(), QStringLiteral("document:long"), a.me);
        a.longTitle->setEditors({a.longName});
        a.unbroken = file(QString(400, QLatin1Char('W')), QStringLiteral("document:unbroken"), a.longName);
        a.unbroken->setViewers({a.me});
        // Calls the base class's save by name, once, after every record is set up.
        moc->ManagedObjectContext::save(nullptr);
        return a;
    }();
    // Returned by reference; the page functions keep a const reference to the same static.
    return made;
}

// Keeps the gallery's session current while a page's widgets live.
class CurrentSessionGuard : public QObject
{
public:
    // The guard is a child of a page's holder, so Qt deletes it together with the holder. It makes
    // the gallery session current on creation and clears it on destruction.
    explicit CurrentSessionGuard(QObject* parent) : QObject(parent)
    {
        TQSessionManager::sharedManager()->setCurrentSession(account().session);
    }
    // Clears the current session to none, not back to whatever session was current before.
    ~CurrentSessionGuard() override { TQSessionManager::sharedManager()->setCurrentSession(nullptr); }
};

// A scene holding a controller's floating window, drawn inside it as a desktop would show it; the
// controller and the current session go with the scene.
QWidget* scene(TQFloatingContentController* controller, const QSize& margin = QSize(40, 40))
{
    // The controller must already have its window, made by QuickPopoverSupport::makeWindow or
    // dialogScene.
    TQFloatingWindow* window = controller->window();
    auto* holder = new QWidget;
    holder->setAutoFillBackground(true);
    QPalette palette = holder->palette();
    // A light grey backdrop, so the window's edges and arrow show against it.
    palette.setColor(QPalette::Window, QColor(0xe9, 0xec, 0xf0));
    holder->setPalette(palette);
    // Qt::Widget makes the window a plain child drawn inside the holder, not a top-level window of
    // its own.
    window->setParent(holder, Qt::Widget);
    // With the default 40 by 40 margin the window sits at (20, 20). The holder is then the
    // window's geometry plus 20 each way, so a 300 by 200 window gives a 320 by 220 holder.
    window->setFrameOrigin(QPoint(margin.width() / 2, margin.height() / 2));
    // The window is shown before its geometry is read, and the holder is sized from that geometry.
    window->show();
    const QRect frame = window->geometry();
    holder->resize(frame.width() + margin.width() / 2, frame.height() + margin.height() / 2);
    // Parenting the controller and the guard to the holder ties both of them to the holder's
    // lifetime.
    controller->setParent(holder);
    new CurrentSessionGuard(holder);
    return holder;
}

// The scene around a window that changed its size after it was shown.
void fitScene(QWidget* holder, TQFloatingContentController* controller, const QSize& margin = QSize(40, 40))
{
    // Repeats the sizing in scene() for a holder that already exists. Call it after the window has
    // grown or shrunk.
    const QRect frame = controller->window()->geometry();
    holder->resize(frame.width() + margin.width() / 2, frame.height() + margin.height() / 2);
}

// A dialog in a floating window like the lists open it.
QWidget* dialogScene(TQFloatingContentController* controller, int arrow = 0)
{
    // The view is first set to its size hint. That size becomes the content rect of a new window
    // with an empty title and the given arrow. The default arrow is 0; the share-with samples pass
    // -1.
    QWidget* content = controller->view();
    content->adjustSize();
    auto* window = new TQFloatingWindow(QRect(QPoint(), content->size()), QString(), arrow);
    window->setContentView(content);
    // The controller gets the window before its frame is set, so that scene() can read it back
    // through controller->window().
    controller->setWindow(window);
    // toAlignedRect rounds outward to the smallest whole-pixel rect that holds the frame computed
    // for the content.
    window->setFrame(window->frameRectForContentRect(QRectF(content->rect())).toAlignedRect());
    return scene(controller);
}

// Builds a quick permission popover for one person on one file. A null person gives what the
// captions call the link row; deletable is set directly from the argument.
TQQuickPermissionController* permissionPopover(const std::shared_ptr<File>& item,
                                               const std::shared_ptr<Mail>& person, bool deletable)
{
    auto* popover = new TQQuickPermissionController;
    // The window is made before the view's online flag and the subject are set.
    QuickPopoverSupport::makeWindow(popover);
    // Shown as the connected program shows it.
    OnlineFlag::of(popover->view())->setOnline(true);
    popover->setDeletable(deletable);
    popover->setItem(std::static_pointer_cast<FileEntryAbstract>(item));
    popover->setEmail(person);
    return popover;
}

// Current session is set before any controller is made, and the call to account() also builds the
// records on the first visit.
QList<GallerySample> quickPermissions()
{
    TQSessionManager::sharedManager()->setCurrentSession(account().session);
    const Account& a = account();
    // Each sample makes its own popover and scene, so the scene owns that popover.
    QList<GallerySample> samples{
        {QStringLiteral("An editor, from a photo (removable)"),
         scene(permissionPopover(a.budget, a.ann, true))},
        {QStringLiteral("A viewer, from a role icon"), scene(permissionPopover(a.budget, a.omar, false))},
        {QStringLiteral("Commenters supported: three positions"),
         scene(permissionPopover(a.agenda, a.omar, true))},
        {QStringLiteral("The owner: read only"), scene(permissionPopover(a.agenda, a.ann, true))},
        {QStringLiteral("The user's own row: \"Me\""), scene(permissionPopover(a.agenda, a.me, false))},
        {QStringLiteral("A link row: the general permission"),
         scene(permissionPopover(a.launch, nullptr, false))},
    };
    return samples;
}

QList<GallerySample> quickLinks()
{
    TQSessionManager::sharedManager()->setCurrentSession(account().session);
    const Account& a = account();
    // Same set-up as permissionPopover, less the person and the deletable flag: the window, the
    // online flag, then the item.
    auto link = [](const std::shared_ptr<File>& item) {
        auto* popover = new TQQuickLinkPermissionController;
        QuickPopoverSupport::makeWindow(popover);
        OnlineFlag::of(popover->view())->setOnline(true);
        popover->setItem(std::static_pointer_cast<FileEntryAbstract>(item));
        return scene(popover);
    };
    return {{QStringLiteral("Anyone with the link may view"), link(a.launch)},
            {QStringLiteral("The organisation may edit (commenters supported)"), link(a.floor)}};
}

// One row as a list draws it, the mouse where the sample says.
class RowSample : public QWidget, public CellHost
{
public:
    // Owns its cell. The default mouse point at (-100, -100) lies outside the widget, so no part
    // of the row is hovered. The height of 69 is the 68-pixel cell plus a 1-pixel grid line.
    RowSample(std::unique_ptr<Cell> cell, int width, QPointF mouse = QPointF(-100, -100))
        : m_cell(std::move(cell)), m_mouse(mouse)
    {
        // The rows are shown online: their remove buttons work.
        OnlineFlag::of(this)->setOnline(true);
        m_cell->setOnline(true);
        resize(width, 69);
    }
    // The const_cast is needed because the CellHost accessor is const but hands out a non-const
    // widget.
    QWidget* hostWidget() const override { return const_cast<RowSample*>(this); }
    // A fixed point, so the hover the sample shows does not depend on the real pointer.
    QPointF mousePosition() const override { return m_mouse; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), TQUISettings::rowBackgroundColor());
        // The cell's online state is read from the widget's flag on each paint, so a change of the
        // flag shows from the next paint on.
        m_cell->setOnline(OnlineFlag::isOnline(this));
        m_cell->paint(painter, QRectF(0, 0, width(), 68), *this);
        painter.fillRect(QRectF(0, 68, width(), 1), TQUISettings::gridBackgroundColor());
    }

private:
    std::unique_ptr<Cell> m_cell;
    QPointF m_mouse;
};

QList<GallerySample> permissionRows()
{
    // With a 460 width, the hovered row's mouse is at (432, 34): 28 pixels from the right edge and
    // half of the 68-pixel cell height.
    const int width = 460;
    QList<GallerySample> samples;
    struct Row
    {
        const char* caption;
        const char* name;
        const char* details;
        int role;
        bool deletable;
        bool hoverRemove;
    } rows[] = {
        {"Owner", "Dana Reyes", "dana.reyes@example.com", 2, false, false},
        {"Editor, removable", "Ann Lee", "ann.lee@example.com", 0, true, false},
        {"Commenter, the remove button hovered", "Omar Haddad", "omar@example.com", -1, true, true},
        {"Viewer without details", "zoe@elsewhere.org", "", 1, true, false},
    };
    for (const Row& row : rows) {
        auto cell = std::make_unique<TQPermissionTableCell2>(QString::fromUtf8(row.name));
        cell->setDetails(QString::fromUtf8(row.details));
        cell->setPhoto(ImageRegistry::pixmap(QStringLiteral("user52"), QSizeF(52, 52)));
        // Every person row is drawn with the link flag set; only the role, details and deletable
        // flag differ between rows.
        cell->setHasLink(true);
        cell->setDeletable(row.deletable);
        cell->setActionCells({TQHoverdAdaptorButtonCell::permissionCellWithRole(row.role)});
        // Only the row marked hoverRemove gets a point inside the widget; the rest use the same
        // off-widget point as the default.
        const QPointF mouse = row.hoverRemove ? QPointF(width - 28, 34) : QPointF(-100, -100);
        samples.append({QString::fromLatin1(row.caption), new RowSample(std::move(cell), width, mouse)});
    }
    // The detail view's link row gets one action cell for role 1. The people-with-access link cell
    // below is given none.
    auto link =
        std::make_unique<TQLinkPermissionTableCell2>(QStringLiteral("https://docs.example.com/launch"));
    link->setActionCells({TQHoverdAdaptorButtonCell::permissionCellWithRole(1)});
    samples.append({QStringLiteral("The link row (detail view)"), new RowSample(std::move(link), width)});
    auto plain =
        std::make_unique<TQLinkPermissionTableCell>(QStringLiteral("https://docs.example.com/floor"));
    samples.append(
        {QStringLiteral("The link row (people-with-access list)"), new RowSample(std::move(plain), width)});
    return samples;
}

QList<GallerySample> shareWithDialogs()
{
    TQSessionManager::sharedManager()->setCurrentSession(account().session);
    const Account& a = account();
    QList<GallerySample> samples;
    {
        // The first dialog is handed to dialogScene without view() having been called; the others
        // ask for view() before setting tokens.
        auto* dialog = new TQShareWithController;
        dialog->setItem(std::static_pointer_cast<FileEntryAbstract>(a.budget));
        samples.append({QStringLiteral("One document, empty"), dialogScene(dialog, -1)});
    }
    {
        auto* dialog = new TQShareWithController;
        dialog->setItem(std::static_pointer_cast<FileEntryAbstract>(a.floor));
        dialog->view();
        // One token is made from a mail record and one from a bare address, which has no record in
        // the account.
        dialog->contacts()->setTokens(
            {ShareToken::person(a.ann), ShareToken::addressToken(QStringLiteral("a+b@my-company.com"))});
        // Validated again once the tokens are in place, before the picture is taken.
        dialog->validateButtons();
        samples.append(
            {QStringLiteral("Commenters supported, a person and an address"), dialogScene(dialog, -1)});
    }
    {
        auto* dialog = new TQShareWithController;
        dialog->setItems(SharingPermissions::Items{a.budget, a.launch});
        dialog->view();
        dialog->contacts()->setTokens(
            {ShareToken::person(a.omar), ShareToken::plainText(QStringLiteral("bob at work"))});
        dialog->share(nullptr); // marks the text and stays open
        samples.append({QStringLiteral("Two documents, text that is not an address"), dialogScene(dialog)});
    }
    {
        auto* dialog = new TQShareWithController;
        // A folder of three files, given before the dialog shows and measured after, as the program
        // opens it; the picture is taken once their size is known.
        const QString folder = QDir::temp().filePath(QStringLiteral("tavrel-gallery/Holiday photos"));
        QDir().mkpath(folder);
        // Writes three files of i times 210 KiB of 'x' bytes: 215040, 430080 and 645120 bytes. A
        // file that fails to open is skipped without a message.
        for (int i = 1; i <= 3; ++i) {
            QFile photo(QStringLiteral("%1/photo-%2.jpg").arg(folder).arg(i));
            if (photo.open(QIODevice::WriteOnly))
                photo.write(QByteArray(i * 210 * 1024, 'x'));
        }
        dialog->setFilesToUpload({folder});
        QWidget* shown = dialogScene(dialog);
        // Waits for every task in the global thread pool, then delivers queued events, then fits
        // the holder to the window's new size.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        fitScene(shown, dialog);
        samples.append({QStringLiteral("Upload and share"), shown});
    }
    return samples;
}

QList<GallerySample> changeOwnerDialogs()
{
    TQSessionManager::sharedManager()->setCurrentSession(account().session);
    const Account& a = account();
    QList<GallerySample> samples;
    {
        auto* dialog = new TQChangeOwnerController;
        dialog->setItem(std::static_pointer_cast<FileEntryAbstract>(a.budget));
        samples.append({QStringLiteral("One document, nobody named yet"), dialogScene(dialog)});
    }
    {
        auto* dialog = new TQChangeOwnerController;
        dialog->setItems(SharingPermissions::Items{a.budget, a.launch});
        dialog->view();
        // A token made from ann's mail record, unlike the plain text in the next sample.
        dialog->contactField()->setTokens({ShareToken::person(a.ann)});
        dialog->validateButtons();
        samples.append({QStringLiteral("Two documents, a new owner named"), dialogScene(dialog)});
    }
    {
        // A plain-text token that names no mail record; the caption has the button stay off after
        // validation.
        auto* dialog = new TQChangeOwnerController;
        dialog->setItem(std::static_pointer_cast<FileEntryAbstract>(a.budget));
        dialog->view();
        dialog->contactField()->setTokens({ShareToken::plainText(QStringLiteral("the boss"))});
        dialog->validateButtons();
        samples.append({QStringLiteral("Text that names nobody: the button stays off"), dialogScene(dialog)});
    }
    {
        // The warning for another domain, drawn as its sheet; the alert goes with the box.
        auto* warning = new Alert;
        // The message is built from a string-table format and the address of a contact outside the
        // user's own domain.
        warning->setMessageText(StringTable::format(QStringLiteral("WrongDomainTitle"), a.zoe->address()));
        warning->setInformativeText(StringTable::text(QStringLiteral("WrongDomainMessage")));
        warning->setShowsSuppressionButton(true);
        warning->setSuppressionButtonTitle(StringTable::text(QStringLiteral("DontAskAgain")));
        // The box is made without a parent, then given none and plain widget flags, so the gallery
        // shows it inline rather than as a dialog window.
        QMessageBox* box = warning->makeMessageBox(nullptr);
        box->setParent(nullptr);
        box->setWindowFlags(Qt::Widget);
        box->adjustSize();
        samples.append({QStringLiteral("The owner warning across domains"), box});
    }
    return samples;
}

QList<GallerySample> sharingSettings()
{
    TQSessionManager::sharedManager()->setCurrentSession(account().session);
    const Account& a = account();
    // The title is set after dialogScene, since the window exists only once that call has made it.
    auto settings = [](const SharingPermissions::Items& items) {
        auto* dialog = new TQSharingSettingsController;
        dialog->setItems(items);
        auto* holder = dialogScene(dialog);
        dialog->window()->setTitle(StringTable::text(QStringLiteral("WindowSharingSettings")));
        return holder;
    };
    return {{QStringLiteral("Writers may invite"), settings({a.budget})},
            {QStringLiteral("Only the owner"), settings({a.launch})},
            {QStringLiteral("Mixed: nothing chosen, Save waits"), settings({a.budget, a.launch})}};
}

// A list shown as its embedding view shows it, its rows built.
QWidget* listScene(TQSharingContactsController* list)
{
    // The holder is shown so that viewDidInstall and the queued events run on a visible view, then
    // hidden again; the gallery decides when to show it.
    auto* holder = new QWidget;
    holder->resize(520, 330);
    QWidget* view = list->view();
    view->setParent(holder);
    view->setGeometry(holder->rect());
    list->setParent(holder);
    new CurrentSessionGuard(holder);
    holder->show();
    list->viewDidInstall();
    QCoreApplication::processEvents();
    holder->hide();
    return holder;
}

QList<GallerySample> peopleLists()
{
    TQSessionManager::sharedManager()->setCurrentSession(account().session);
    const Account& a = account();
    QList<GallerySample> samples;
    // Sets the item before listScene builds the rows, so the rows come from that file.
    const auto people = [](TQSharingContactsController* list, const std::shared_ptr<File>& item) {
        list->setItem(item);
        return listScene(list);
    };
    samples.append(
        {QStringLiteral("Mine: an editor and a viewer"), people(new TQSharingContactsController, a.budget)});
    samples.append({QStringLiteral("Mine, anyone with the link: the link row after the owner"),
                    people(new TQSharingContactsController, a.launch)});
    samples.append({QStringLiteral("Someone else's, commenters supported"),
                    people(new TQSharingContactsController, a.agenda)});
    samples.append({QStringLiteral("Mine, my organisation with the link: the band's whole title"),
                    people(new TQSharingContactsController, a.roadmap)});
    samples.append(
        {QStringLiteral("Detail view: role icons"), people(new TQSharingContactsController3, a.budget)});
    samples.append(
        {QStringLiteral("Detail view: the link row"), people(new TQSharingContactsController3, a.launch)});
    // The answer never comes here: the last row stays as it is drawn while its removal is on its way,
    // and as it stays while the pointer is over the rows.
    auto* removing = new TQSharingContactsController3;
    QWidget* scene = people(removing, a.budget);
    {
        // The recorder lives only for the deleteRow call, which removes the last row: index
        // rowCount() - 1.
        ActionRequests::Recorder unsent;
        removing->deleteRow(removing->rowCount() - 1);
    }
    samples.append(
        {QStringLiteral("Detail view: a person removed, in place until the pointer leaves"), scene});
    // The same removal on the sharing details of two documents, with the same scoped recorder.
    auto* removingDetails = new TQSharingDetailsController;
    removingDetails->setItems(SharingPermissions::Items{a.budget, a.launch});
    QWidget* detailsScene = listScene(removingDetails);
    {
        ActionRequests::Recorder unsent;
        removingDetails->deleteRow(removingDetails->rowCount() - 1);
    }
    samples.append({QStringLiteral("Several documents: a person removed, in place until the pointer leaves"),
                    detailsScene});
    return samples;
}

QList<GallerySample> sharingDetails()
{
    TQSessionManager::sharedManager()->setCurrentSession(account().session);
    const Account& a = account();
    // Each call makes a new controller, so every sample owns its own list and scene.
    const auto details = [](const SharingPermissions::Items& items) {
        auto* view = new TQSharingDetailsController;
        view->setItems(items);
        return listScene(view);
    };
    return {{QStringLiteral("One document"), details({a.budget})},
            {QStringLiteral("Two documents, one with a link: \"Varies\""), details({a.budget, a.launch})},
            {QStringLiteral("Two owners: \"VARIES\" badges"), details({a.budget, a.floor})},
            {QStringLiteral("Two documents the user may not share: every control disabled"),
             details({a.agenda, a.minutes})}};
}

QList<GallerySample> shareDialogs()
{
    TQSessionManager::sharedManager()->setCurrentSession(account().session);
    const Account& a = account();
    QList<GallerySample> samples;
    // The share dialog takes its documents through its constructor, not through setItem.
    samples.append(
        {QStringLiteral("Share dialog: one document"), dialogScene(new TQShareController({a.budget}))});
    samples.append({QStringLiteral("Share dialog: two documents of two owners"),
                    dialogScene(new TQShareController({a.budget, a.floor}))});
    // The read-only view gets agenda, which the user only comments on.
    auto* readonly = new TQShareReadonlyController;
    readonly->setItems(SharingPermissions::Items{a.agenda});
    samples.append({QStringLiteral("Read-only view"), dialogScene(readonly)});
    return samples;
}

// Every window that shows a title or a name, with 400-character titles and a long name: each keeps
// the width it has for short ones, the title or name cut in the middle, its buttons in sight.
QList<GallerySample> longTitles()
{
    TQSessionManager::sharedManager()->setCurrentSession(account().session);
    const Account& a = account();
    QList<GallerySample> samples;
    {
        // The arrow of -1 matches the other share-with samples, so the long title is the only
        // difference.
        auto* dialog = new TQShareWithController;
        dialog->setItem(std::static_pointer_cast<FileEntryAbstract>(a.longTitle));
        samples.append({QStringLiteral("Share With, a title of words"), dialogScene(dialog, -1)});
    }
    {
        auto* dialog = new TQChangeOwnerController;
        dialog->setItem(std::static_pointer_cast<FileEntryAbstract>(a.longTitle));
        samples.append({QStringLiteral("Change Owner"), dialogScene(dialog)});
    }
    samples.append({QStringLiteral("Share dialog: a person of a long name"),
                    dialogScene(new TQShareController({a.longTitle}))});
    auto* readonly = new TQShareReadonlyController;
    readonly->setItems(SharingPermissions::Items{a.unbroken});
    samples.append({QStringLiteral("Read-only view: an owner of a long name"), dialogScene(readonly)});
    // The long title with its editor, the long name, and deletable set, as in the first quick
    // permission sample.
    TQQuickPermissionController* popover = permissionPopover(a.longTitle, a.longName, true);
    samples.append({QStringLiteral("A long name's role"), scene(popover)});
    // Two documents with long titles, one of them owned by the long name.
    auto* details = new TQSharingDetailsController;
    details->setItems(SharingPermissions::Items{a.longTitle, a.unbroken});
    samples.append({QStringLiteral("Sharing details"), listScene(details)});
    auto* leave = new Alert;
    // The message quotes the 400-letter title that has no spaces.
    leave->setMessageText(StringTable::format(QStringLiteral("LeaveItemTitle"), a.unbroken->title()));
    leave->setDefaultButtonTitle(StringTable::text(QStringLiteral("OK")));
    leave->setAlternateButtonTitle(StringTable::text(QStringLiteral("Cancel")));
    // Shown inline in the same way as the owner warning in changeOwnerDialogs.
    QMessageBox* box = leave->makeMessageBox(nullptr);
    box->setParent(nullptr);
    box->setWindowFlags(Qt::Widget);
    box->adjustSize();
    samples.append({QStringLiteral("An alert quoting a title of no words"), box});
    return samples;
}

} // namespace

// Each page is given an id, a caption and the function that builds its samples when the page is
// opened.
TAVREL_GALLERY_PAGE("sharing-quick-permission", "Quick permission popover in its states", quickPermissions)
TAVREL_GALLERY_PAGE("sharing-quick-link", "Quick link popover", quickLinks)
TAVREL_GALLERY_PAGE("sharing-permission-rows", "Permission rows of the detail view and link rows",
                    permissionRows)
TAVREL_GALLERY_PAGE("sharing-share-with", "Share-with dialog in its states", shareWithDialogs)
TAVREL_GALLERY_PAGE("sharing-change-owner", "Change-owner dialog and its warning", changeOwnerDialogs)
TAVREL_GALLERY_PAGE("sharing-settings", "Sharing settings window", sharingSettings)
TAVREL_GALLERY_PAGE("sharing-people", "People with access: the list and the detail view's form", peopleLists)
TAVREL_GALLERY_PAGE("sharing-details", "Sharing details of several documents", sharingDetails)
TAVREL_GALLERY_PAGE("sharing-share-dialog", "Share dialog and read-only share view", shareDialogs)
TAVREL_GALLERY_PAGE("sharing-long-titles", "Sharing windows with titles and names of any length", longTitles)

} // namespace tavrel
