/*
 * The Contacts section's root view: a search header over a filter bar whose button 0 shows the
 * favourites list and button 1 shows all contacts. awakeFromNib builds both lists, each with a row
 * filter from rowFilter, and hands them to a TQFilterbarController that swaps the list shown. The
 * search text flows from the field through setSearchString into whichever list is current, and is
 * carried to the next list when the bar switches. Record commands, lifecycle hooks and keyboard
 * moves from the search field are forwarded to that current list, while the section's own commands
 * switch lists, focus the search or open the shared mail editor.
 */
#include "contacts/TQTopContactsViewController.h"

#include "chrome/TQFilterbarController.h"
#include "chrome/TQTextFilterbar.h"
#include "contacts/TQAllContactsController.h"
#include "contacts/TQContactFavoritesController.h"
#include "contacts/TQEditMailController.h"
#include "controls/TQHostView.h"
#include "controls/TQHoverdTextButtonCell.h"
#include "model/TQUtility.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/CellButton.h"
#include "platform/ui/ImageRegistry.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "session/TQSession.h"
#include "session/TQSessionManager.h"
#include "window/TQMainWindowController.h"
#include "window/ViewClasses.h"

#include <QAbstractItemView>
#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tavrel {

namespace {

constexpr int kHeaderHeight = 34;
constexpr int kFilterbarHeight = 30;

QString currentUser()
{
    TQSession* session = TQSessionManager::sharedManager()->currentSession();
    return session ? session->username() : QString();
}

} // namespace

TQTopContactsViewController::TQTopContactsViewController(QObject* parent)
    : TQViewController(QStringLiteral("TopContactsView"), parent)
{
    setTitle(StringTable::text(QStringLiteral("AllContactsBack")));
    // A request for the all-contacts screen, from anywhere, switches the bar to button 1; the
    // observer is removed in the destructor.
    NotificationCenter::defaultCenter().addObserver(
        this, TQContactFavoritesController::kAllContactsScreenRequestedNotification, QVariant(),
        [this](const Notification&) { activateList(1); });
}

TQTopContactsViewController::~TQTopContactsViewController()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

Predicate TQTopContactsViewController::rowFilter(const QString& user, const QString& search,
                                                 bool favoritesOnly)
{
    // Every part is joined with AND. For example, user "ann@x", search "bo" and favourites only
    // give: visible, favourite, address not equal to "ann@x" ignoring case, and "bo" inside the
    // display name (ignoring case and diacritics) or inside the address (ignoring case).
    QList<Predicate> parts{Predicate::format(QStringLiteral("visible == %@"), true)};
    if (favoritesOnly)
        parts.append(Predicate::format(QStringLiteral("favorite == %@"), true));
    // The user's own address, in any letter case; other people whose address merely starts with it stay.
    if (!user.isEmpty())
        parts.append(Predicate::format(QStringLiteral("NOT (address ==[c] %@)"), user));
    if (!search.isEmpty())
        parts.append(Predicate::format(
            QStringLiteral("displayName CONTAINS[cd] %@ OR address CONTAINS[c] %@"), search, search));
    return Predicate::andPredicate(parts);
}

QWidget* TQTopContactsViewController::loadView()
{
    auto* view = new QWidget;
    view->setObjectName(nibName());
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_headerHolder = new TQHostView(view);
    m_headerHolder->setObjectName(QStringLiteral("headerHolder"));
    m_headerHolder->setFixedHeight(kHeaderHeight);
    auto* header = new QHBoxLayout(m_headerHolder);
    header->setContentsMargins(8, 5, 8, 5);
    header->addStretch(1);
    m_searchField = new QLineEdit(m_headerHolder);
    m_searchField->setObjectName(QStringLiteral("searchField"));
    m_searchField->setPlaceholderText(StringTable::text(QStringLiteral("FilterSearchPlaceholder")));
    m_searchField->setClearButtonEnabled(true);
    m_searchField->setMinimumWidth(160);
    m_searchField->setMaximumWidth(260);
    m_searchField->setFixedHeight(22);
    header->addWidget(m_searchField, 2);
    column->addWidget(m_headerHolder);

    auto* barHolder = new TQHostView(view);
    barHolder->setFixedHeight(kFilterbarHeight);
    barHolder->setBackgroundImage(ImageRegistry::pixmap(QStringLiteral("filter_background")));
    auto* barLayout = new QHBoxLayout(barHolder);
    barLayout->setContentsMargins(0, 0, 0, 0);
    m_filterbar = new TQTextFilterbar(barHolder);
    m_filterbar->setObjectName(QStringLiteral("contactsFilterbar"));
    // The order of this list fixes the button indexes that activateList, showPreview and
    // showSharingContacts rely on: Favorites is 0, AllContacts is 1. The buttons are only parented
    // here; awakeFromNib places them with layoutButtons.
    for (const char* key : {"Favorites", "AllContacts"}) {
        auto* button = new CellButton(
            std::make_shared<TQHoverdTextButtonCell>(StringTable::text(QLatin1String(key))), m_filterbar);
        button->setObjectName(QLatin1String(key));
        button->resize(button->sizeHint().expandedTo(QSize(120, 22)));
    }
    barLayout->addWidget(m_filterbar);
    column->addWidget(barHolder);

    m_filterController = new TQFilterbarController(this);
    column->addWidget(m_filterController->view(), 1);

    // An empty field is passed on as a null string, so a cleared field and a never-set search look
    // the same downstream.
    connect(m_searchField, &QLineEdit::textChanged, this,
            [this](const QString& text) { setSearchString(text.isEmpty() ? QString() : text); });
    // Lets eventFilter see the field's keys before the field handles them.
    m_searchField->installEventFilter(this);
    return view;
}

void TQTopContactsViewController::awakeFromNib()
{
    TQViewController::awakeFromNib();
    m_filterbar->awakeFromNib();
    m_headerHolder->setBackgroundImage(ImageRegistry::pixmap(QStringLiteral("filter_background")));
    // The signed-in user is read once, here; both filters keep this value even if the session
    // changes later.
    const QString user = currentUser();
    m_favorites = new TQContactFavoritesController(this);
    m_favorites->setRowsLayout(0);
    m_favorites->setDisableGroupping(true);
    TQContactFavoritesController* favorites = m_favorites;
    // The filter is a closure, so it reads the list's current search each time it is evaluated
    // rather than the search at setup.
    m_favorites->setFilter([favorites, user] { return rowFilter(user, favorites->searchString(), true); });
    m_allContacts = new TQAllContactsController(QStringLiteral("AllContactsView"), this);
    m_allContacts->setRowsLayout(0);
    TQAllContactsController* all = m_allContacts;
    m_allContacts->setFilter([all, user] { return rowFilter(user, all->searchString(), false); });
    m_filterController->setFilterbar(m_filterbar);
    m_filterController->setControllers({m_favorites, m_allContacts});
    m_filterController->setDelegate(this);
    // Runs after the controllers are attached, so the buttons built in loadView get their final
    // places.
    m_filterbar->layoutButtons();
}

TQFilterbarController* TQTopContactsViewController::filterController()
{
    // Called only for its effect of loading the view, so the member returned has been created.
    view();
    return m_filterController;
}

TQTextFilterbar* TQTopContactsViewController::filterbar()
{
    view();
    return m_filterbar;
}

QLineEdit* TQTopContactsViewController::searchField()
{
    view();
    return m_searchField;
}

TQHostView* TQTopContactsViewController::headerHolder()
{
    view();
    return m_headerHolder;
}

TQAllContactsController* TQTopContactsViewController::currentList() const
{
    // Null before the view is loaded, and also when the controller shown is not a
    // TQAllContactsController, so every forwarding method below does nothing then.
    return m_filterController
               ? qobject_cast<TQAllContactsController*>(m_filterController->currentController())
               : nullptr;
}

bool TQTopContactsViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_searchField && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        TQAllContactsController* list = currentList();
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            // Clearing the text fires textChanged, which clears the search of the current list as
            // well.
            m_searchField->clear();
            return true;
        }
        if (list &&
            (key->key() == Qt::Key_Down || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            // With nothing selected, reactivate gives the table a selection before it takes the
            // focus, so the arrow key lands on a row.
            if (list->selectedMails().isEmpty())
                list->reactivate();
            list->table()->setFocus(Qt::TabFocusReason);
            // Returning true consumes the key, so the field does not also act on it.
            return true;
        }
    }
    return TQViewController::eventFilter(watched, event);
}

void TQTopContactsViewController::activateList(int index)
{
    if (m_filterbar)
        m_filterbar->activateButtonAtIndex(index);
}

void TQTopContactsViewController::setSearchString(const QString& searchString)
{
    TQViewController::setSearchString(searchString);
    // The comparison stops the loop between setText, textChanged and this method: the second call
    // finds the text already equal and goes no further.
    if (m_searchField && m_searchField->text() != searchString)
        m_searchField->setText(searchString);
    if (TQAllContactsController* list = currentList())
        list->setSearchString(searchString);
}

bool TQTopContactsViewController::filterbarControllerShouldSwitchToController(QObject*, QObject* controller)
{
    // The incoming list takes the outgoing list's search, so switching between favourites and all
    // contacts keeps the filter typed. The switch itself is never refused.
    if (auto* incoming = qobject_cast<TQAllContactsController*>(controller))
        if (TQAllContactsController* current = currentList(); current && current != incoming)
            incoming->setSearchString(current->searchString());
    return true;
}

void TQTopContactsViewController::setNavigationController(TQNavigationController* controller)
{
    TQViewController::setNavigationController(controller);
    // The filter controller may not exist yet if the view has not loaded; viewDidInstall passes
    // the navigation controller on again once it does.
    if (m_filterController)
        m_filterController->setNavigationController(controller);
}

void TQTopContactsViewController::viewDidInstall()
{
    TQViewController::viewDidInstall();
    if (TQAllContactsController* list = currentList())
        list->viewDidInstall();
    if (m_filterController)
        m_filterController->setNavigationController(navigationController());
}

void TQTopContactsViewController::viewWillUninstall()
{
    if (TQAllContactsController* list = currentList())
        list->viewWillUninstall();
    TQViewController::viewWillUninstall();
}

void TQTopContactsViewController::viewDidUninstall()
{
    // Both lists, shown or not, are detached from the navigation controller before the current one
    // hears that the view is gone.
    if (m_favorites)
        m_favorites->setNavigationController(nullptr);
    if (m_allContacts)
        m_allContacts->setNavigationController(nullptr);
    if (TQAllContactsController* list = currentList())
        list->viewDidUninstall();
    TQViewController::viewDidUninstall();
}

void TQTopContactsViewController::reactivate()
{
    // The search goes first, so the first person selected is the first of the whole list.
    setSearchString(QString());
    if (TQAllContactsController* list = currentList())
        list->reactivate();
}

void TQTopContactsViewController::editEntity(QObject* sender)
{
    if (TQAllContactsController* list = currentList())
        list->editEntity(sender);
}

void TQTopContactsViewController::share(QObject* sender)
{
    if (TQAllContactsController* list = currentList())
        list->share(sender);
}

void TQTopContactsViewController::deleteEntity(QObject* sender)
{
    if (TQAllContactsController* list = currentList())
        list->deleteEntity(sender);
}

void TQTopContactsViewController::sortAscending(QObject* sender)
{
    if (TQAllContactsController* list = currentList())
        list->sortAscending(sender);
}

void TQTopContactsViewController::sortDescending(QObject* sender)
{
    if (TQAllContactsController* list = currentList())
        list->sortDescending(sender);
}

void TQTopContactsViewController::showPreview(QObject*)
{
    activateList(0);
}

void TQTopContactsViewController::showSharingContacts(QObject*)
{
    activateList(1);
}

void TQTopContactsViewController::organize(QObject*)
{
    // No list of groups exists: the command is hidden, and does nothing if sent all the same.
}

void TQTopContactsViewController::goFind(QObject*)
{
    if (m_searchField) {
        m_searchField->setFocus(Qt::ShortcutFocusReason);
        m_searchField->selectAll();
    }
}

void TQTopContactsViewController::newContact(QObject*)
{
    // The editor comes from the window's class registry and may be missing, in which case nothing
    // opens.
    auto* editor = ViewClasses::make<TQEditMailController>(TQMainWindowController::kMailEditorClass);
    if (!editor)
        return;
    // An empty record makes the editor start a new contact.
    editor->setEmail(std::shared_ptr<Mail>());
    // A person created while the favourites show is starred.
    editor->setAutoFavorite(currentList() && currentList() == m_favorites);
    editor->showWindowModalToWindow(view()->window());
}

const CommandTable& TQTopContactsViewController::commands()
{
    using Self = TQTopContactsViewController;
    // Enables a command only where the offline rule allows it.
    const auto online = [](Self&, QObject* item) {
        return TQUtility::actionAllowedOffline(UserInterfaceItem::command(item));
    };
    // Built once on first call. Record commands keep their handlers, which forward to the current
    // list, and get validateInList as their validator; the section's own commands get both a
    // handler and a validator.
    static const CommandTable table =
        CommandTableOf<Self>(TQViewController::commands())
            .also(Commands::editEntity, &Self::validateInList)
            .also(Commands::share, &Self::validateInList)
            .also(Commands::deleteEntity, &Self::validateInList)
            .also(Commands::newFakeAction, &Self::validateInList)
            .on(Commands::showPreview, &Self::showPreview, &Self::validateSwitch)
            .on(Commands::showSharingContacts, &Self::showSharingContacts, &Self::validateSwitch)
            .on(Commands::organize, &Self::organize, &Self::hideOrganize)
            .on(Commands::goFind, &Self::goFind, online)
            .on(Commands::newContact, &Self::newContact, online);
    return table;
}

bool TQTopContactsViewController::validateInList(QObject* item)
{
    const QString command = UserInterfaceItem::command(item);
    TQAllContactsController* list = currentList();
    // With no list shown, only the offline rule decides; otherwise the list must also validate the
    // command through the responder chain.
    return (!list || ResponderChain::validate(command, item, list)) &&
           TQUtility::actionAllowedOffline(command);
}

bool TQTopContactsViewController::validateSwitch(QObject* item)
{
    const bool favourites = UserInterfaceItem::command(item) == Commands::showPreview;
    // Titles the menu item with the list it switches to, whatever state the bar is in.
    UserInterfaceItem::setTitle(
        item, StringTable::text(favourites ? QStringLiteral("Favorites") : QStringLiteral("AllContacts")));
    return TQUtility::actionAllowedOffline(UserInterfaceItem::command(item));
}

bool TQTopContactsViewController::hideOrganize(QObject* item)
{
    // There is no list of groups to switch to.
    if (auto* action = qobject_cast<QAction*>(item))
        action->setVisible(false);
    // Always disabled, besides being hidden when the item is an action.
    return false;
}

} // namespace tavrel
