/*
 * Builds and runs the detail view of one document or collection. The header holds the record's
 * picture with its command menu, the title, details and collections, the star, the visibility
 * pop-up and the Open button; a filter bar switches among up to three tabs, hosted in the body.
 * loadView builds the widgets, then awakeFromNib makes the tabs, their buttons and the menus.
 * Whether the view is a document's or a collection's is fixed by the record held when awakeFromNib
 * runs. setItem watches the store's changes of the record, which refresh the header through
 * updateHeader and invalidate, or pop the view when the record goes. Once a pushed view is off the
 * navigation stack, it drops its observers and deletes itself when no request or drag it counted
 * still runs.
 */
#include "documents/TQFileViewController.h"

#include "chrome/TQFilterbarController.h"
#include "chrome/TQFolderFilteringViewController.h"
#include "chrome/TQTextFilterbar.h"
#include "common/DocumentCommandRights.h"
#include "controls/TQFileItemToThumbnailTransformer.h"
#include "controls/TQHostView.h"
#include "controls/TQHoverdTextButtonCell.h"
#include "controls/TQStateItemCell.h"
#include "documents/ApplicationMenu.h"
#include "documents/TQAllItemsController.h"
#include "documents/TQDetailPreviewController.h"
#include "lists/ListModel.h"
#include "model/Category.h"
#include "model/DocumentRights.h"
#include "model/File.h"
#include "model/GDataMail.h"
#include "model/GeneralACLPermission.h"
#include "model/Mail.h"
#include "model/SharingRoles.h"
#include "model/TQUtility.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/Predicate.h"
#include "platform/system/TQLog.h"
#include "platform/ui/CellButton.h"
#include "platform/ui/CommandValidation.h"
#include "platform/ui/DragBus.h"
#include "platform/ui/Drawing.h"
#include "platform/ui/ElidingLabel.h"
#include "platform/ui/ImageRegistry.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "session/TQSession.h"
#include "session/TQSessionManager.h"
#include "window/StandardKeys.h"
#include "window/TQMainWindowController.h"
#include "window/TQNavigationController.h"
#include "window/ViewClasses.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyleOption>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavrel {

namespace {

// The header's fixed height in pixels, and the edge of the square picture in the header.
constexpr int kHeaderHeight = 104;
constexpr int kImageEdge = 64;

// The tab titles: a collection's first tab shows its contents.
const char* const kTabTitles[] = {"Preview", "Sharings", "Organize"};

// The same responder chain walk as the commands file's helper: the first main window controller
// from the view, or null.
TQMainWindowController* mainWindowControllerOf(QWidget* view)
{
    if (!view)
        return nullptr;
    for (QObject* responder : ResponderChain::chain(view))
        if (auto* controller = qobject_cast<TQMainWindowController*>(responder))
            return controller;
    return nullptr;
}

// Widens a pull-down for its title: the style centres the title left of the arrow in just the room
// the title needs, so without more its end touches the arrow.
void fitPullDownToTitle(QPushButton* button)
{
    // The option is marked as having a menu, so pixelMetric gives the indicator width the style
    // draws for a pull-down.
    QStyleOptionButton option;
    option.initFrom(button);
    option.features |= QStyleOptionButton::HasMenu;
    const QFontMetrics metrics = button->fontMetrics();
    const int arrow = button->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, button);
    // The arrow's own room, and as much again between it and the title.
    const QSize contents(metrics.horizontalAdvance(button->text()) + 2 * arrow, metrics.height());
    // Example: a title 80 pixels wide with a 12 pixel indicator asks the style for a button around
    // 104 pixels of contents, and the style adds its own margins to give the minimum width.
    button->setMinimumWidth(
        button->style()->sizeFromContents(QStyle::CT_PushButton, &option, contents, button).width());
}

// The tab of another part of the program, when the program has it.
TQViewController* makeTab(const QString& className, const ManagedObjectPtr& record)
{
    // Returns null when the program has no class of that name, or when it is not an item view;
    // otherwise a new tab showing the record.
    if (!ViewClasses::hasClass(className))
        return nullptr;
    auto* tab = ViewClasses::make<TQViewController>(className);
    auto* shown = dynamic_cast<IItemView*>(tab);
    if (!shown) {
        // A tab that cannot take the record would stay empty: the detail view goes without it.
        TQLog("E: The tab %@ does not show a record", className);
        // Only an instance the registry does not report as shared is deleted; a shared one is left
        // to the registry.
        if (!ViewClasses::isShared(className))
            delete tab;
        return nullptr;
    }
    shown->setItem(record);
    return tab;
}

} // namespace

// Drags are observed for the whole lifetime of the controller. dragDidBegin keeps only those that
// start inside this view.
TQFileViewController::TQFileViewController(QObject* parent)
    : TQViewController(QStringLiteral("FileView"), parent)
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(this, DragBus::kDragDidBeginNotification, QVariant(),
                       [this](const Notification& notification) { dragDidBegin(notification); });
    center.addObserver(this, DragBus::kDragDidEndNotification, QVariant(),
                       [this](const Notification& notification) { dragDidEnd(notification); });
}

// Removes the constructor's observers, the record observation and the delete-request observer, so
// no callback reaches a deleted controller.
TQFileViewController::~TQFileViewController()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    QObject::disconnect(m_recordObservation);
    NotificationCenter::defaultCenter().removeObserver(m_deleteRequestObserver);
}

// A collection is a record whose object is a Category; any other file entry, or none, is a
// document.
bool TQFileViewController::isCollection() const
{
    return std::dynamic_pointer_cast<Category>(m_item) != nullptr;
}

QString TQFileViewController::username() const
{
    TQSession* session = TQSessionManager::sharedManager()->currentSession();
    return session ? session->username() : QString();
}

// Whole addresses, any letter case, as the document lists compare them.
bool TQFileViewController::isMine() const
{
    // False with no record. Otherwise ownership by the current session's user.
    return m_item && SharingRoles::isOwner(*m_item, username());
}

bool TQFileViewController::maySharing() const
{
    return rights().mayShare();
}

DocumentRights TQFileViewController::rights() const
{
    return DocumentRights::of(m_item, username());
}

// Checks a command's declared right against the shown record, or against an empty list when there
// is none.
bool TQFileViewController::grantsRight(const CommandRight& declared, QObject*)
{
    return DocumentCommandRights::grants(declared, m_item ? SharingPermissions::Items{m_item}
                                                          : SharingPermissions::Items{});
}

const QWidget* TQFileViewController::onlineView()
{
    return view();
}

// Records are compared after the cast to a file entry, so setting the same record again does
// nothing. Any change first drops the old record's observations. A record that is not a file entry
// clears m_item and returns right there.
void TQFileViewController::setItem(const ManagedObjectPtr& record)
{
    const auto entry = std::dynamic_pointer_cast<FileEntryAbstract>(record);
    if (entry == m_item)
        return;
    QObject::disconnect(m_recordObservation);
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.removeObserver(m_deleteRequestObserver);
    m_deleteRequestObserver = 0;
    m_item = entry;
    if (!m_item)
        return;
    // The tabs ask for the record's deletion; only the view showing that record answers.
    m_deleteRequestObserver = center.addObserver(
        this, Notifications::deleteItemRequest, QVariant::fromValue(ManagedObjectPtr(m_item)),
        [this](const Notification& notification) { onItemRequestedDelete(notification); });
    // The record's access and state changes come as the context's changes of it; so does its leaving
    // the store, whatever took it (the user's own removal, a poll that no longer lists it).
    if (ManagedObjectContext* context = managedObjectContext()) {
        // trashed starts as the state at setItem and is updated on each change. Only a change from
        // not trashed to trashed leaves. Example: a record shown already in the trash stays until
        // it is deleted or removed from the store.
        m_recordObservation = connect(
            context, &ManagedObjectContext::objectsDidChange, this,
            [this, trashed = m_item->isTrashed()](const ObjectsDidChangeNotification& change) mutable {
                const std::shared_ptr<FileEntryAbstract> shown = m_item;
                if (!shown)
                    return;
                if (shown->isDeleted() || change.deleted.contains(ManagedObjectPtr(shown)) ||
                    (!trashed && shown->isTrashed())) {
                    recordDidLeave();
                    return;
                }
                trashed = shown->isTrashed();
                // The header and state are refreshed only when this record is among the updated
                // objects, or when the whole context was invalidated.
                if (change.invalidatedAll || change.updated.contains(ManagedObjectPtr(shown))) {
                    updateHeader();
                    invalidate();
                }
            });
    }
    setTitle(m_item->title());
    // Tabs made earlier follow the new record. The raw record is passed, not the cast entry.
    for (const auto& tab : std::as_const(m_tabs))
        if (auto* shown = dynamic_cast<IItemView*>(tab.data()))
            shown->setItem(record);
    // Before the view is loaded, awakeFromNib fills the header instead.
    if (isViewLoaded())
        updateHeader();
}

// Who last changed the record: unknown without an editor, a word for the user themself when the
// addresses match, else the display name, or the address when the name is empty. The modification
// date is added only when it is valid.
QString TQFileViewController::itemDetails() const
{
    if (!m_item)
        return QString();
    const auto editor = m_item->lastModifiedBy();
    QString who;
    if (!editor)
        who = StringTable::text(QStringLiteral("UnknownUser"));
    else if (SharingRoles::sameAddress(editor->address(), username()))
        who = StringTable::text(QStringLiteral("OnlyME"));
    else
        who = editor->displayName().isEmpty() ? editor->address() : editor->displayName();
    const QDateTime updated = m_item->updatedDate();
    if (updated.isValid())
        return StringTable::format(QStringLiteral("FileModifiedTimeBy"),
                                   TQUtility::sharedShortDateTimeFormatter().stringFromDate(updated), who);
    return StringTable::format(QStringLiteral("FileModifiedBy"), who);
}

// A file's collections joined with ", ", skipping null ones; a collection's parent title. Anything
// else gives an empty string, which hides the label.
QString TQFileViewController::itemGroups() const
{
    QStringList titles;
    if (const auto file = std::dynamic_pointer_cast<File>(m_item)) {
        for (const auto& collection : file->categories())
            if (collection)
                titles.append(collection->title());
    } else if (const auto collection = std::dynamic_pointer_cast<Category>(m_item)) {
        if (const auto parent = collection->parent())
            titles.append(parent->title());
    }
    return titles.isEmpty() ? QString() : titles.join(QStringLiteral(", "));
}

// --- The view ---

QWidget* TQFileViewController::loadView()
{
    // The view stacks the header, the 30 pixel filter bar holder and the tab body top to bottom;
    // only the body stretches.
    auto* view = new QWidget;
    view->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_header = new TQHostView(view);
    m_header->setObjectName(QStringLiteral("header"));
    m_header->setFixedHeight(kHeaderHeight);
    m_header->setBackgroundColor(Drawing::grey(0.965));
    auto* headerLayout = new QGridLayout(m_header);
    headerLayout->setContentsMargins(16, 12, 16, 12);
    headerLayout->setHorizontalSpacing(12);
    headerLayout->setVerticalSpacing(2);

    m_imageHolder = new QToolButton(m_header);
    m_imageHolder->setObjectName(QStringLiteral("imageHolder"));
    m_imageHolder->setAutoRaise(true);
    m_imageHolder->setIconSize(QSize(kImageEdge, kImageEdge));
    // Clicking the picture opens the command menu at once. The stylesheet hides the menu arrow, so
    // the button shows just the picture.
    m_imageHolder->setPopupMode(QToolButton::InstantPopup);
    m_imageHolder->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    m_commandMenu = new QMenu(m_imageHolder);
    m_commandMenu->setObjectName(QStringLiteral("commandMenu"));
    m_imageHolder->setMenu(m_commandMenu);
    // The items validate against the detail view: the header takes the focus while the menu shows.
    connect(m_commandMenu, &QMenu::aboutToShow, this, [this] { m_header->setFocus(Qt::PopupFocusReason); });
    // The command menu's items are enabled and hidden through the validators, with the header as
    // the start of the chain.
    CommandValidation::attachToMenu(m_commandMenu, m_header);
    headerLayout->addWidget(m_imageHolder, 0, 0, 3, 1, Qt::AlignTop);

    // Titles, names and collections of any length: cut in the middle where the header has no room.
    m_titleLabel = new ElidingLabel(m_header);
    m_titleLabel->setObjectName(QStringLiteral("title"));
    m_titleLabel->setFont(Drawing::font(16, QFont::DemiBold));
    m_titleLabel->setTextFormat(Qt::PlainText);
    headerLayout->addWidget(m_titleLabel, 0, 1);
    m_detailsLabel = new ElidingLabel(m_header);
    m_detailsLabel->setObjectName(QStringLiteral("itemDetails"));
    m_detailsLabel->setTextFormat(Qt::PlainText);
    m_detailsLabel->setFont(Drawing::font(12));
    headerLayout->addWidget(m_detailsLabel, 1, 1, 1, 2);
    m_groupsLabel = new ElidingLabel(m_header);
    m_groupsLabel->setObjectName(QStringLiteral("itemGroups"));
    m_groupsLabel->setTextFormat(Qt::PlainText);
    m_groupsLabel->setFont(Drawing::font(12));
    m_groupsLabel->setForegroundRole(QPalette::PlaceholderText);
    headerLayout->addWidget(m_groupsLabel, 2, 1, 1, 2);
    headerLayout->setColumnStretch(1, 1);

    auto* controls = new QHBoxLayout;
    controls->setSpacing(8);
    // The star cell sends toggleStarState to this controller. Its state is set in invalidate.
    auto star = std::make_shared<TQStateItemCell>();
    star->setCommand(Commands::toggleStarState);
    star->setTarget(this);
    m_stateButton = new CellButton(star, m_header);
    m_stateButton->setObjectName(QStringLiteral("stateButton"));
    m_stateButton->setFixedSize(20, 20);
    controls->addWidget(m_stateButton);
    m_privacyButton = new QPushButton(m_header);
    m_privacyButton->setObjectName(QStringLiteral("itemPermission"));
    m_privacyMenu = new QMenu(m_privacyButton);
    m_privacyButton->setMenu(m_privacyMenu);
    controls->addWidget(m_privacyButton);
    m_openButton = new QPushButton(StringTable::text(QStringLiteral("MenuOpen")), m_header);
    m_openButton->setObjectName(QStringLiteral("openButton"));
    m_openButton->setDefault(true);
    // openFile ignores the sender, so the Open button always opens with the default application.
    connect(m_openButton, &QPushButton::clicked, this, [this] { openFile(m_openButton); });
    controls->addWidget(m_openButton);
    headerLayout->addLayout(controls, 0, 2, 1, 1, Qt::AlignVCenter);
    layout->addWidget(m_header);
    // Puts this controller in the header's responder chain, so the header's items and keys reach
    // its commands.
    ResponderChain::insertResponder(m_header, this);

    auto* barHolder = new TQHostView(view);
    barHolder->setFixedHeight(30);
    barHolder->setBackgroundImage(ImageRegistry::pixmap(QStringLiteral("filter_background")));
    auto* barLayout = new QHBoxLayout(barHolder);
    barLayout->setContentsMargins(0, 0, 0, 0);
    m_filterbar = new TQTextFilterbar(barHolder);
    m_filterbar->setObjectName(QStringLiteral("filterbar"));
    barLayout->addWidget(m_filterbar);
    layout->addWidget(barHolder);

    // The body is filled in awakeFromNib with the filter controller's view, which hosts the
    // current tab.
    m_body = new QWidget(view);
    m_body->setObjectName(QStringLiteral("tabs"));
    auto* bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_body, 1);
    // The Delete key that the focused part leaves (a button, the picture) reaches the view.
    view->installEventFilter(this);
    return view;
}

// Sets up the parts that need the record. The tabs must exist before the filter controller is
// given them, and the privacy menu before updateHeader and invalidate read it.
void TQFileViewController::awakeFromNib()
{
    TQViewController::awakeFromNib();
    makeTabs();
    TQFilterbarController* filter = filterController();
    filter->setDelegate(this);
    m_body->layout()->addWidget(filter->view());
    QList<TQViewController*> controllers;
    // Three slots; missing tabs are skipped, so a button's index can be lower than its tab's
    // index.
    for (int index = 0; index < 3; ++index) {
        TQViewController* tab = m_tabs.value(index);
        if (!tab)
            continue;
        // Each present tab gets a text button in the filter bar. A collection's first tab is
        // titled as its contents rather than as a preview.
        auto* button =
            new CellButton(std::make_shared<TQHoverdTextButtonCell>(StringTable::text(QLatin1String(
                               index == 0 && isCollection() ? "FileViewContents" : kTabTitles[index]))),
                           m_filterbar);
        button->setObjectName(QStringLiteral("tab%1").arg(index));
        button->resize(button->sizeHint().expandedTo(QSize(120, 22)));
        controllers.append(tab);
    }
    m_filterbar->awakeFromNib();
    // m_initialFilter indexes m_tabs. When that tab is missing, tabController gives null, indexOf
    // gives -1 and qMax makes it button 0. Example: initial filter 2 with no collections tab opens
    // the first tab.
    const int first = qMax(0, controllers.indexOf(tabController(int(m_initialFilter))));
    filter->setInitialController(first);
    filter->setFilterbar(m_filterbar);
    filter->setControllers(controllers);
    m_filterbar->activateButtonAtIndex(first);
    m_openButton->setVisible(!isCollection());
    // The privacy entries: entry 0 is the title; the two domain-wide ones go for an own account
    // without domain permissions.
    static const char* const entries[] = {"PrivateGroup", "AnyoneWithLink", "PublicOnWeb", "DomainWithLink",
                                          "AnyoneOnDomain"};
    // The domain-wide entries are dropped only for the user's own record whose owner account has
    // no domain permissions. The loop then stops before PrivacyDomainLink, leaving the first three
    // entries.
    const auto owner = m_item ? m_item->owner() : nullptr;
    const bool withoutDomain =
        isMine() && owner && !GDataMail::accountSupportsDomainPermissions(owner->address());
    for (int entry = PrivacyPrivate; entry <= PrivacyDomain; ++entry) {
        if (withoutDomain && entry >= PrivacyDomainLink)
            break;
        // Each entry's tag is its privacy value, which changePrivacySettings reads back from the
        // action.
        QAction* action =
            UserInterfaceItem::makeAction(StringTable::text(QLatin1String(entries[entry - 1])),
                                          Commands::changePrivacySettings, m_privacyMenu, entry, this);
        m_privacyMenu->addAction(action);
    }
    fillCommandMenu();
    updateHeader();
    invalidate();
}

// Fills m_tabs with exactly three slots. Slot 0 is never null: a collection's contents list, or a
// document's preview (the program's preview class or the built-in one). Slots 1 and 2 are null
// when their classes are missing.
void TQFileViewController::makeTabs()
{
    m_tabs.clear();
    const ManagedObjectPtr record = m_item;
    TQViewController* first = nullptr;
    if (isCollection()) {
        auto* contents = new TQAllItemsController;
        contents->setOwner(this);
        const ManagedObjectPtr shown = m_item;
        // Asked of the store, which looks up the collection's documents and sub-collections by its key
        // (a document has no parent, a collection no collections of its own). "Not trashed" is said
        // as "!= YES" so that the lookup by collection, not a walk over every document in date order,
        // drives the query. The search narrows the rows in memory.
        contents->setFilter([shown] {
            return Predicate::format(
                QStringLiteral("isTrashed != YES AND (parent == %@ OR ANY categories == %@)"), shown, shown);
        });
        // The search narrows the rows by title, case-insensitively.
        contents->setProviderSearchFormat(QStringLiteral("title CONTAINS[c] %@"));
        auto* folder = new TQFolderFilteringViewController;
        folder->setController(contents);
        // The contents list is sorted by updatedDate, as the collections tab is below.
        folder->setSortDescriptor(SortDescriptor(QStringLiteral("updatedDate"), false));
        first = folder;
    } else {
        first = makeTab(kPreviewTabClass, record);
        if (!first) {
            auto* preview = new TQDetailPreviewController;
            preview->setItem(record);
            first = preview;
        }
    }
    m_tabs.append(first);
    m_tabs.append(makeTab(kSharingTabClass, record));
    TQViewController* collections = makeTab(kCollectionsTabClass, record);
    if (collections) {
        // The collections tab is hosted in a folder filtering controller like the contents list.
        auto* folder = new TQFolderFilteringViewController;
        folder->setController(collections);
        folder->setSortDescriptor(SortDescriptor(QStringLiteral("updatedDate"), false));
        collections = folder;
    }
    m_tabs.append(collections);
    // Tabs that have no parent become children of this view and are deleted with it. A shared tab
    // with a parent keeps it.
    for (const auto& tab : std::as_const(m_tabs))
        if (tab && !tab->parent())
            tab->setParent(this);
}

// Made on first use, so calls before awakeFromNib also create it.
TQFilterbarController* TQFileViewController::filterController()
{
    if (!m_filterController)
        m_filterController = new TQFilterbarController(this);
    return m_filterController;
}

// Null for a missing tab or an index outside the three slots.
TQViewController* TQFileViewController::tabController(int index) const
{
    return m_tabs.value(index);
}

// -1 before the filter controller exists, or when its current controller is none of m_tabs.
int TQFileViewController::currentTab() const
{
    if (!m_filterController)
        return -1;
    return int(m_tabs.indexOf(m_filterController->currentController()));
}

// The filter bar switches only to a tab that has a view.
bool TQFileViewController::filterbarControllerShouldSwitchToController(QObject*, QObject* controller)
{
    auto* tab = qobject_cast<TQViewController*>(controller);
    return tab && tab->view();
}

// Focus moves to the new tab only while the view is installed in a window.
void TQFileViewController::filterbarControllerDidSwitchToController(QObject*, QObject*)
{
    if (isInstalled())
        focusCurrentTab();
}

// Gives the keyboard focus to the current tab's content. Nothing happens when the tab's view is
// not loaded.
void TQFileViewController::focusCurrentTab()
{
    TQViewController* tab = m_filterController ? m_filterController->currentController() : nullptr;
    if (!tab || !tab->isViewLoaded())
        return;
    QWidget* content = tab->view();
    // A tab's list takes the focus as it installs; one that shows no list (the preview hides its
    // rows) gives it to the first of its parts the Tab key stops at.
    const auto takes = [content](QWidget* widget) {
        return widget && content->isAncestorOf(widget) && widget->isVisibleTo(content) &&
               widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus);
    };
    // Focus already on a part of the tab that could take it is left where it is.
    if (takes(content->window()->focusWidget()))
        return;
    // Walks the focus chain from the tab's view until it comes back round to it, and focuses the
    // first part that is visible, enabled and stops the Tab key.
    for (QWidget* widget = content->nextInFocusChain(); widget && widget != content;
         widget = widget->nextInFocusChain()) {
        if (takes(widget)) {
            widget->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

bool TQFileViewController::eventFilter(QObject* watched, QEvent* event)
{
    // Delete acts on the shown record wherever the focus is in the view, as the header's menu does;
    // a part that takes the key itself (a list, a text field) never lets it come here.
    if (isViewLoaded() && watched == view() && event->type() == QEvent::KeyPress &&
        StandardKeys::commandForKey(static_cast<QKeyEvent*>(event), true) == Commands::deleteEntity) {
        // The key is consumed, so it does not reach the base class or the window.
        deleteEntity(nullptr);
        return true;
    }
    return TQViewController::eventFilter(watched, event);
}

// Rebuilds the picture's command menu from scratch. Each item carries its command, and the tag
// where a validator needs one, and validation decides whether it shows and is enabled.
void TQFileViewController::fillCommandMenu()
{
    m_commandMenu->clear();
    auto add = [this](const char* key, QLatin1String command, int tag = 0) {
        QAction* action = UserInterfaceItem::makeAction(StringTable::text(QLatin1String(key)), command,
                                                        m_commandMenu, tag, this);
        m_commandMenu->addAction(action);
        return action;
    };
    add("MenuOpen", Commands::openFile);
    QAction* openWith = add("MenuOpenWith", Commands::openWith, kOpenWithTag);
    auto* applications = new QMenu(m_commandMenu);
    openWith->setMenu(applications);
    // The Open With submenu is refilled each time it opens. ApplicationMenu::rebuild fills it for
    // the record's file name, so newly installed applications show up.
    connect(applications, &QMenu::aboutToShow, this, [this, applications] {
        applications->clear();
        applications->addAction(
            UserInterfaceItem::makeAction(QString(), Commands::openWith, applications, 0, this));
        applications->addAction(UserInterfaceItem::makeAction(
            StringTable::text(QStringLiteral("MenuOtherApplication")), Commands::chooseApplication,
            applications, ApplicationMenu::kFixedItemsTag, this));
        ApplicationMenu::rebuild(applications, ApplicationMenu::fileNameForRecord(m_item), this);
    });
    add("OpenInBrowser", Commands::openInBrowser, kOpenInBrowserTag);
    m_commandMenu->addSeparator();
    add("MenuCopyLink", Commands::getLinkToShare);
    add("WindowShareWith", Commands::share);
    add("Sharings", Commands::showSharingContacts);
    add("Organize", Commands::organize);
    m_commandMenu->addSeparator();
    add("MenuAddStar", Commands::toggleStarState);
    add("Rename", Commands::rename);
    add("ChangeOwner", Commands::changeOwnership, kChangeOwnerTag);
    add("MenuDownload", Commands::download);
    m_commandMenu->addSeparator();
    add("MenuMoveToTrash", Commands::deleteEntity);
}

// Needs both the loaded view and a record. The groups label is hidden when the record has no
// collections.
void TQFileViewController::updateHeader()
{
    if (!isViewLoaded() || !m_item)
        return;
    m_titleLabel->setText(m_item->title());
    m_detailsLabel->setText(itemDetails());
    const QString groups = itemGroups();
    m_groupsLabel->setText(groups);
    m_groupsLabel->setVisible(!groups.isEmpty());
    // The record's icon or a thumbnail already made, never a new preview.
    TQFileItemToThumbnailTransformer thumbnails;
    thumbnails.setShouldBlockPreviewGeneration(true);
    const QPixmap image =
        thumbnails.transformedValue(QVariant::fromValue(ManagedObjectPtr(m_item))).value<QPixmap>();
    // Without a thumbnail, the picture falls back to the folder icon for a collection or the
    // file-type icon looked up by the title.
    if (!image.isNull())
        m_imageHolder->setIcon(QIcon(image));
    else
        m_imageHolder->setIcon(isCollection() ? ImageRegistry::folderIcon()
                                              : ImageRegistry::fileTypeIcon(m_item->title()));
}

// Enables the star and the privacy pop-up the way their menu commands validate.
void TQFileViewController::validateButtons()
{
    if (!m_item || !isViewLoaded())
        return;
    // The header's controls ask the validation of the commands they send, as the menu items do: the
    // pop-up shows the visibility to everyone, and only who may change it, once it is known, chooses.
    QObject item;
    const auto offers = [this, &item](QLatin1String command) {
        UserInterfaceItem::setCommand(&item, command);
        return ResponderChain::validate(command, &item, this);
    };
    m_stateButton->setEnabled(offers(Commands::toggleStarState));
    // While the visibility is not known, the pop-up is disabled without asking the validator.
    m_privacyButton->setEnabled(m_privacyEntry != PrivacyNotKnown && offers(Commands::changePrivacySettings));
}

// The menu's actions plus one for the title entry 0; 0 before the menu exists. Example: five
// entries give 6, the three of an account without domain permissions give 4.
int TQFileViewController::privacyEntryCount() const
{
    return m_privacyMenu ? int(m_privacyMenu->actions().size()) + 1 : 0;
}

// Refreshes the star and the visibility pop-up from the record. Also called after every request
// that may have changed them.
void TQFileViewController::invalidate()
{
    if (!m_item || !isViewLoaded())
        return;
    m_stateButton->cellAs<TQStateItemCell>()->setItemState(m_item->isStarred() ? 4 : 3);
    m_stateButton->update();
    const auto acl = m_item->generalACL();
    // Example: a general ACL of type "default" with a link gives PrivacyLink; any other type
    // without a link gives PrivacyDomain; no ACL gives PrivacyPrivate.
    if (m_item->accessListUnavailable())
        m_privacyEntry = PrivacyNotKnown;
    else if (!acl)
        m_privacyEntry = PrivacyPrivate;
    else if (acl->type() == QLatin1String("default"))
        m_privacyEntry = acl->hasLink().toBool() ? PrivacyLink : PrivacyPublic;
    else
        m_privacyEntry = acl->hasLink().toBool() ? PrivacyDomainLink : PrivacyDomain;
    const QList<QAction*> entries = m_privacyMenu->actions();
    if (m_privacyEntry == PrivacyNotKnown)
        m_privacyButton->setText(StringTable::text(QStringLiteral("SharingNotKnownYet")));
    // The checked entry's text becomes the pop-up's title. When no entry matches, the title keeps
    // its last text.
    for (QAction* entry : entries) {
        entry->setCheckable(true);
        entry->setChecked(UserInterfaceItem::tag(entry) == m_privacyEntry);
        if (entry->isChecked())
            m_privacyButton->setText(entry->text());
    }
    // Refitted on each refresh, since the title's width changes with the entry.
    fitPullDownToTitle(m_privacyButton);
    validateButtons();
    m_privacyButton->update();
    // A preview tab that is current is refreshed too.
    if (m_filterController)
        if (auto* preview = qobject_cast<TQDetailPreviewController*>(m_filterController->currentController()))
            preview->invalidate();
}

// --- Installing ---

void TQFileViewController::setNavigationController(TQNavigationController* controller)
{
    // m_pushed stays true once any navigation controller was set. Clearing it later does not mark
    // the view as never pushed.
    m_pushed = m_pushed || controller;
    if (controller && controller != m_stack) {
        if (m_stack)
            disconnect(m_stack, nullptr, this, nullptr);
        m_stack = controller;
        // Being taken off the stack is how a detail view learns it should go.
        connect(controller, &TQNavigationController::controllerDidLeave, this,
                [this](TQViewController* left) {
                    if (left == this)
                        leaveIfOffStack();
                });
    }
    TQViewController::setNavigationController(controller);
    filterController()->setNavigationController(controller);
}

// Installs the view and then its current tab, and hands every tab the same navigation controller.
void TQFileViewController::viewDidInstall()
{
    TQViewController::viewDidInstall();
    // Back on top after its record went (under a person's page): it goes now.
    if (m_recordGone)
        QMetaObject::invokeMethod(this, &TQFileViewController::popFromStack, Qt::QueuedConnection);
    if (isCollection())
        if (TQMainWindowController* window = mainWindowControllerOf(view()))
            window->setInsideCategory(std::dynamic_pointer_cast<Category>(m_item));
    if (TQViewController* tab = filterController()->currentController())
        tab->viewDidInstall();
    for (const auto& tab : std::as_const(m_tabs))
        if (tab)
            tab->setNavigationController(navigationController());
    // The keys go to what the view shows, whichever way it was opened.
    focusCurrentTab();
}

void TQFileViewController::viewWillUninstall()
{
    // Clears the main window's current collection only if it is still this one, so a collection
    // view installed meanwhile keeps its own.
    if (TQMainWindowController* window = mainWindowControllerOf(view()))
        if (isCollection() && window->insideCategory() == m_item)
            window->setInsideCategory(nullptr);
    TQViewController::viewWillUninstall();
    if (TQViewController* tab = filterController()->currentController())
        tab->viewWillUninstall();
}

// Uninstalls the current tab, then deletes the view if it is no longer on the stack.
void TQFileViewController::viewDidUninstall()
{
    TQViewController::viewDidUninstall();
    if (TQViewController* tab = filterController()->currentController())
        tab->viewDidUninstall();
    leaveIfOffStack();
}

// A view that was never pushed is never deleted here; nor is one still held by the stack.
void TQFileViewController::leaveIfOffStack()
{
    // Nobody else owns a detail view: once off the stack it goes.
    if (!m_pushed || isOnStack())
        return;
    m_popped = true;
    // Off the stack, it answers no more requests for its record while it waits to go.
    NotificationCenter::defaultCenter().removeObserver(m_deleteRequestObserver);
    m_deleteRequestObserver = 0;
    QObject::disconnect(m_recordObservation);
    // With requests or drags still counted, requestDidAnswer calls goWhenIdle when the last one
    // answers.
    if (m_inFlight == 0)
        goWhenIdle();
}

// False before any navigation controller was set.
bool TQFileViewController::isOnStack()
{
    return m_stack && m_stack->holds(this);
}

// Only drags whose source widget is inside this view are counted: each adds its sequence number
// and one count through requestConsumer, so the view is not deleted mid-drag.
void TQFileViewController::dragDidBegin(const Notification& notification)
{
    auto* source = qobject_cast<QWidget*>(notification.object().value<QObject*>());
    if (!isViewLoaded() || !source || !view()->isAncestorOf(source))
        return;
    m_drags.insert(notification.userInfo().value(DragBus::kDragSequenceKey).toULongLong());
    requestConsumer();
}

// Sequence numbers this view did not count are ignored. The count is released on the next event
// loop turn, so goWhenIdle sees whether a cancelled drag put the view back on the stack.
void TQFileViewController::dragDidEnd(const Notification& notification)
{
    if (!m_drags.remove(notification.userInfo().value(DragBus::kDragSequenceKey).toULongLong()))
        return;
    // Once the drag's own ending has run: a cancelled drag brings back the place it left.
    QTimer::singleShot(0, this, [this] { requestDidAnswer(); });
}

// Returns the navigation to its root controller, leaving this view.
void TQFileViewController::reactivate()
{
    if (TQNavigationController* navigation = navigationController())
        navigation->popToRootController();
}

// Pops only when this view is on top. Otherwise nothing happens, and viewDidInstall pops it when
// it returns to the top with m_recordGone set.
void TQFileViewController::popFromStack()
{
    TQNavigationController* navigation = navigationController();
    if (navigation && navigation->topController() == this)
        navigation->popController();
}

// Runs once per record. The record observation stops, and m_recordGone makes a later install pop
// the view when it cannot be popped now.
void TQFileViewController::recordDidLeave()
{
    if (m_recordGone)
        return;
    m_recordGone = true;
    QObject::disconnect(m_recordObservation);
    popFromStack();
}

} // namespace tavrel
