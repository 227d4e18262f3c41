/*
 * Builds and runs one person's page: a header with photo, name and addresses above a filtering bar
 * that hosts the list of documents shared with that person. setEmail stores the record, retitles
 * the page, hands the record to the shared-files list and refreshes the header. That list is
 * picked by class name from sharedFilesClasses, falls back to ContactSharedFilesSlot, and is made
 * lazily by sharedFilesController, which both setEmail and awakeFromNib call, so either of the two
 * may come first. Two header contents are built and updateHeaderLayout swaps one into the header;
 * updateHeader fills both, and the install hooks are passed on to the filter controller.
 */
#include "contacts/TQContactViewController.h"

#include "contacts/ContactSharedFilesSlot.h"
#include "contacts/TQContactItemsFilteringViewController.h"
#include "contacts/TQEditMailController.h"
#include "controls/TQAvatarPathToImageTransformer.h"
#include "controls/TQHostView.h"
#include "lists/ListModel.h"
#include "lists/TQTableViewController.h"
#include "model/Contact.h"
#include "model/Mail.h"
#include "model/SharingRoles.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/system/TQLog.h"
#include "platform/ui/Drawing.h"
#include "platform/ui/DropRefusal.h"
#include "platform/ui/ElidingLabel.h"
#include "platform/ui/ImageRegistry.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "session/TQSession.h"
#include "session/TQSessionManager.h"
#include "window/TQMainWindowController.h"
#include "window/TQNavigationController.h"
#include "window/ViewClasses.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tavrel {

namespace {

// Tag given through UserInterfaceItem::setTag to the photo label of each header content.
constexpr int kPhotoTag = 100;
// Fixed height of the header band; both header contents must fit in it, inside their 10-pixel top
// and bottom margins.
constexpr int kHeaderHeight = 76;

// Username of the current session, or an empty string when no session is open; isMe treats the
// empty case as never matching.
QString currentUser()
{
    TQSession* session = TQSessionManager::sharedManager()->currentSession();
    return session ? session->username() : QString();
}

// The photo with rounded corners and a thin border.
QPixmap roundedPhoto(const QPixmap& photo, int edge)
{
    // The pixmap is drawn at the source's device pixel ratio so a high-resolution photo stays
    // sharp: with ratio 2 and edge 49 the backing store is 98 by 98 pixels but paints as 49 by 49.
    // A ratio of zero or less falls back to 1.
    const qreal ratio = photo.devicePixelRatio() > 0 ? photo.devicePixelRatio() : 1.0;
    QPixmap rounded(QSize(edge, edge) * ratio);
    rounded.setDevicePixelRatio(ratio);
    rounded.fill(Qt::transparent);
    QPainter painter(&rounded);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset and the edge - 1 size put the 1-pixel border on pixel centres, so the
    // stroke drawn afterwards lies whole inside the pixmap rather than half cut off at its edges.
    path.addRoundedRect(QRectF(0.5, 0.5, edge - 1, edge - 1), 4, 4);
    painter.setClipPath(path);
    painter.drawPixmap(QRect(0, 0, edge, edge), photo);
    // Clipping is lifted before the border is stroked, so the stroke is not trimmed by the very
    // path it outlines.
    painter.setClipping(false);
    painter.setPen(QPen(QColor(0, 0, 0, 60), 1));
    painter.drawPath(path);
    return rounded;
}

} // namespace

const QStringList& TQContactViewController::sharedFilesClasses()
{
    // Order matters: sharedFilesController takes the first of these names that ViewClasses can
    // make.
    static const QStringList classes{QStringLiteral("TQContactSharedFilesController3"),
                                     QStringLiteral("TQSharedFilesController")};
    return classes;
}

TQContactViewController::TQContactViewController(QObject* parent)
    : TQViewController(QStringLiteral("ContactView"), parent)
{}

TQContactViewController::~TQContactViewController()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

// --- The person ---

void TQContactViewController::setEmail(const QVariant& email)
{
    // The record arrives wrapped as a managed-object pointer; a value holding anything other than
    // a Mail gives a null pointer, which the overload below treats as no person.
    setEmail(std::dynamic_pointer_cast<Mail>(email.value<ManagedObjectPtr>()));
}

void TQContactViewController::setEmail(const std::shared_ptr<Mail>& email)
{
    TQLog("Initialized my info with contact: %@", email ? email->address() : QString());
    // Setting the same record again stops here, after the log line, so the list and the header are
    // not redone for no change.
    if (email == m_email)
        return;
    m_email = email;
    // When the person is not the user and has no display name, the title keeps whatever it had
    // before.
    if (isMe())
        setTitle(StringTable::text(QStringLiteral("OnlyME")));
    else if (m_email && !m_email->displayName().isEmpty())
        setTitle(m_email->displayName());
    // Called for its side effect: it creates the list on first use and, if it does, hands the
    // record over itself; handEmailToList below covers a list that already existed.
    sharedFilesController();
    handEmailToList();
    updateHeader();
}

bool TQContactViewController::isMe() const
{
    const QString user = currentUser();
    // With no signed-in user nobody is "me", not even a person whose address is empty.
    if (!m_email || user.isEmpty())
        return false;
    if (SharingRoles::sameAddress(m_email->address(), user))
        return true;
    // Any other address of the same contact also counts, so a user listed under a second address
    // still sees their own page as "me".
    if (const auto contact = m_email->contact())
        for (const auto& mail : contact->mails())
            if (mail && SharingRoles::sameAddress(mail->address(), user))
                return true;
    return false;
}

QString TQContactViewController::itemEmails() const
{
    if (!m_email)
        return {};
    const auto contact = m_email->contact();
    // A person without a contact shows only their own address; so does a contact whose addresses
    // are all empty, below.
    if (!contact)
        return m_email->address();
    QStringList addresses;
    for (const auto& mail : contact->mails())
        if (mail && !mail->address().isEmpty())
            addresses.append(mail->address());
    if (addresses.isEmpty())
        return m_email->address();
    std::sort(addresses.begin(), addresses.end(), [](const QString& left, const QString& right) {
        const int folded = left.compare(right, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : left < right;
    });
    return addresses.join(QStringLiteral(", "));
}

// --- The view ---

QWidget* TQContactViewController::makeHeaderContent(QWidget* parent, bool alternate)
{
    auto* content = new QWidget(parent);
    // These object names are what updateHeader looks up with findChild; a content whose labels
    // carry other names would stay blank.
    content->setObjectName(alternate ? QStringLiteral("itemAlternateView") : QStringLiteral("itemView"));
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);
    auto* photo = new QLabel(content);
    photo->setObjectName(QStringLiteral("photo"));
    UserInterfaceItem::setTag(photo, kPhotoTag);
    // The alternate content is the compact form: a 32-pixel photo, a 13-point name and no address
    // line.
    const int edge = alternate ? 32 : kPhotoEdge;
    photo->setFixedSize(edge, edge);
    row->addWidget(photo);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // A name and addresses of any length: cut in the middle where the page has no room for them.
    auto* name = new ElidingLabel(content);
    name->setObjectName(QStringLiteral("nameLabel"));
    name->setFont(Drawing::font(alternate ? 13 : 16, QFont::Bold));
    name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(name);
    if (!alternate) {
        auto* emails = new ElidingLabel(content);
        emails->setObjectName(QStringLiteral("emailsLabel"));
        emails->setFont(Drawing::font(12));
        emails->setStyleSheet(QStringLiteral("color: #666666"));
        emails->setTextInteractionFlags(Qt::TextSelectableByMouse);
        texts->addWidget(emails);
    }
    texts->addStretch(1);
    row->addLayout(texts, 1);
    return content;
}

QWidget* TQContactViewController::loadView()
{
    auto* view = new QWidget;
    view->setObjectName(nibName());
    // Nothing dropped on a person's page would mean anything to the person: the drag shows it cannot
    // drop here, rather than passing through to the window, which would upload it unshared.
    DropRefusal::install(view);
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new TQHostView(view);
    m_header->setObjectName(QStringLiteral("header"));
    m_header->setFixedHeight(kHeaderHeight);
    auto* headerLayout = new QVBoxLayout(m_header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    m_itemView = makeHeaderContent(m_header, false);
    // The alternate content waits outside the view tree, owned by the view.
    m_itemAlternateView = makeHeaderContent(view, true);
    m_itemAlternateView->hide();
    headerLayout->addWidget(m_itemView);
    column->addWidget(m_header);
    // The filter controller is owned by this page and made once, here, when the view loads.
    m_filterController = new TQContactItemsFilteringViewController(this);
    column->addWidget(m_filterController->view(), 1);
    return view;
}

void TQContactViewController::awakeFromNib()
{
    TQViewController::awakeFromNib();
    // m_header is used without a check, so this depends on loadView having run first.
    m_header->setBackgroundImage(ImageRegistry::pixmap(QStringLiteral("filter_background")));
    // Creates the list if setEmail has not already done so, and gives it to the filter bar to
    // host.
    m_filterController->setController(sharedFilesController());
    updateHeaderLayout();
    updateHeader();
    // Whenever this notification is posted (the contact editor posts it after a save), the header
    // is redrawn, but only while the page is installed; the observer is removed in the destructor.
    NotificationCenter::defaultCenter().addObserver(this, kRefreshIfInstalledNotification, QVariant(),
                                                    [this](const Notification&) {
                                                        if (isInstalled())
                                                            updateHeader();
                                                    });
}

TQContactItemsFilteringViewController* TQContactViewController::filterController()
{
    // Asking for the view loads it if needed, and loading is what creates the filter controller.
    view();
    return m_filterController;
}

TQViewController* TQContactViewController::sharedFilesController()
{
    // Later calls return the same controller; because the field is a QPointer it turns null if
    // that controller is destroyed, and the next call makes a new one.
    if (m_sharedFilesController)
        return m_sharedFilesController;
    // The contact's own list or the shared-files list, whichever the program has; else the slot's list.
    for (const QString& name : sharedFilesClasses()) {
        if (!ViewClasses::hasClass(name))
            continue;
        if (auto* made = ViewClasses::make<TQViewController>(name)) {
            m_sharedFilesController = made;
            // True only for a list made by name; it stays false when the placeholder slot is used.
            m_hasSharedFilesList = true;
            break;
        }
    }
    if (!m_sharedFilesController)
        m_sharedFilesController = new ContactSharedFilesSlot;
    m_sharedFilesController->setParent(this);
    // What the page lists goes to the log, whichever list shows it.
    if (auto* list = qobject_cast<TQTableViewController*>(m_sharedFilesController.data()))
        if (ListModel* rows = list->dataProvider())
            connect(rows, &ListModel::arrangedObjectsChanged, this,
                    [this, rows] { logListedDocuments(rows); });
    // When the record came before the list, the new list gets it now.
    if (m_email)
        handEmailToList();
    return m_sharedFilesController;
}

void TQContactViewController::handEmailToList()
{
    if (!m_sharedFilesController)
        return;
    // Only lists implementing IPersonView learn the person; any other list is left as it is.
    if (auto* list = dynamic_cast<IPersonView*>(m_sharedFilesController.data()))
        list->setEmail(m_email);
}

void TQContactViewController::logListedDocuments(ListModel* rows) const
{
    // Nothing is logged for a page out of view or without a person, so list changes in the
    // background stay out of the log.
    if (!m_email || !isInstalled())
        return;
    // The titles of the first documents only: reading every title would load every record the page
    // lists, with each key typed into its search.
    constexpr int kLoggedTitles = 50;
    QStringList titles;
    int documents = 0;
    for (int row = 0; row < rows->count(); ++row) {
        const QModelIndex index = rows->index(row);
        // Group header rows are neither counted nor titled. With 53 document rows the log reads 53
        // and the first 50 titles followed by an ellipsis.
        if (index.data(ListModel::GroupRowRole).toBool())
            continue;
        if (++documents <= kLoggedTitles)
            titles.append(index.data(ListModel::TitleRole).toString());
    }
    if (documents > kLoggedTitles)
        titles.append(QStringLiteral("…"));
    TQLog("Contact page: %@ lists %@ documents: %@", m_email->address(), QString::number(documents),
          titles.join(QStringLiteral(" | ")));
}

void TQContactViewController::updateHeader()
{
    // Before the view loads there are no labels to fill; awakeFromNib calls this again once they
    // exist.
    if (!isViewLoaded())
        return;
    QString name;
    if (m_email)
        name = isMe() ? StringTable::text(QStringLiteral("OnlyME"))
                      : (m_email->displayName().isEmpty() ? m_email->address() : m_email->displayName());
    const QString avatar = m_email ? m_email->avatarPath() : QString();
    // Both contents are filled whether shown or not, so a swap in updateHeaderLayout never shows
    // stale text; the compact content has no emails label, so that lookup finds nothing there.
    for (QWidget* content : {m_itemView.data(), m_itemAlternateView.data()}) {
        if (!content)
            continue;
        if (auto* label = content->findChild<QLabel*>(QStringLiteral("nameLabel")))
            label->setText(name);
        if (auto* label = content->findChild<QLabel*>(QStringLiteral("emailsLabel")))
            label->setText(itemEmails());
        if (auto* photo = content->findChild<QLabel*>(QStringLiteral("photo"))) {
            // The image is asked for at kPhotoEdge, then rounded at the label's own width: 49 in
            // the main content, 32 in the compact one.
            TQAvatarPathToImageTransformer transformer(kPhotoEdge);
            QPixmap picture = transformer.transformedValue(avatar).value<QPixmap>();
            // A record without a usable avatar gets the placeholder picture of the same size.
            if (picture.isNull())
                picture = ImageRegistry::pixmap(TQAvatarPathToImageTransformer::placeholderName(kPhotoEdge));
            photo->setPixmap(roundedPhoto(picture, photo->width()));
        }
    }
}

void TQContactViewController::setShouldUseAlternateHeader(bool use)
{
    m_shouldUseAlternateHeader = use;
    updateHeaderLayout();
}

void TQContactViewController::updateHeaderLayout()
{
    // Before loading, or once either content is gone, there is nothing to swap;
    // setShouldUseAlternateHeader still records the choice, and awakeFromNib applies it.
    if (!isViewLoaded() || !m_itemView || !m_itemAlternateView)
        return;
    QWidget* wanted = m_shouldUseAlternateHeader ? m_itemAlternateView.data() : m_itemView.data();
    QWidget* other = m_shouldUseAlternateHeader ? m_itemView.data() : m_itemAlternateView.data();
    // Already in place: the wanted content sits in the header and the other does not, so nothing
    // moves.
    if (wanted->parentWidget() == m_header && other->parentWidget() != m_header)
        return;
    // The wanted content takes the other's place; the other leaves the view tree.
    auto* layout = static_cast<QVBoxLayout*>(m_header->layout());
    layout->removeWidget(other);
    other->hide();
    // Kept by the view, outside the header.
    other->setParent(view());
    other->hide();
    wanted->setParent(m_header);
    layout->addWidget(wanted);
    wanted->show();
}

// --- Install hooks ---

void TQContactViewController::viewDidInstall()
{
    // Loads the view first so the filter controller exists before it is called below.
    view();
    TQViewController::viewDidInstall();
    m_filterController->viewDidInstall();
    updateHeader();
    // A list that already has rows when the page appears logs them now: its change signal may have
    // fired while the page was out of view, when logListedDocuments ignored it.
    if (auto* list = qobject_cast<TQTableViewController*>(m_sharedFilesController.data()))
        if (ListModel* rows = list->dataProvider(); rows && rows->count() > 0)
            logListedDocuments(rows);
}

void TQContactViewController::viewWillUninstall()
{
    TQViewController::viewWillUninstall();
    // The filter controller exists only once the view has loaded, hence the checks in these hooks.
    if (m_filterController)
        m_filterController->viewWillUninstall();
}

void TQContactViewController::viewDidUninstall()
{
    TQViewController::viewDidUninstall();
    if (m_filterController)
        m_filterController->viewDidUninstall();
}

void TQContactViewController::setNavigationController(TQNavigationController* controller)
{
    TQViewController::setNavigationController(controller);
    if (m_filterController)
        m_filterController->setNavigationController(controller);
}

void TQContactViewController::reactivate()
{
    // Choosing the page again returns its navigation stack to the root controller.
    if (TQNavigationController* stack = navigationController())
        stack->popToRootController();
}

// --- Commands ---

void TQContactViewController::editContact(QObject* sender)
{
    editEntity(sender);
}

void TQContactViewController::editEntity(QObject*)
{
    auto* editor = ViewClasses::make<TQEditMailController>(TQMainWindowController::kMailEditorClass);
    // Nothing happens if the editor class cannot be made or the page has no view yet to hang the
    // sheet on.
    if (!editor || !isViewLoaded())
        return;
    editor->setEmail(m_email);
    editor->showWindowModalToWindow(view()->window());
}

void TQContactViewController::deleteEntity(QObject* sender)
{
    // Delete is passed to the list of shared documents, which is made first if needed.
    if (TQViewController* list = sharedFilesController())
        list->deleteEntity(sender);
}

void TQContactViewController::share(QObject*)
{
    TQLog("[!] Not implemented: %@", QString(Commands::share));
}

const CommandTable& TQContactViewController::commands()
{
    const auto never = [](TQContactViewController&, QObject*) { return false; };
    // Built once on top of the base controller's table: new-item and delete are paired with a
    // check that answers false for every sender, and edit goes to editContact.
    static const CommandTable table = CommandTableOf<TQContactViewController>(TQViewController::commands())
                                          .also(Commands::newFakeAction, never)
                                          .also(Commands::deleteEntity, never)
                                          .on(Commands::editContact, &TQContactViewController::editContact);
    return table;
}

} // namespace tavrel
