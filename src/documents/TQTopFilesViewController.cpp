/*
 * Builds the top documents view: a fixed-height header holding a text filter bar with four
 * buttons, above the view of a filter-bar controller that switches among the tabs
 * filteredControllers() makes. makeTabs gives each of the three lists one predicate, fixed when
 * the tabs are made, joining a not-trashed test, an optional extra condition and the tab's own
 * sharing condition; the fourth tab is a message-only view. The search string, the navigation
 * controller and the commands reach the tabs through this controller. Reactivation switches back
 * to the first tab through the bar and finishes in the switch callback.
 */
#include "documents/TQTopFilesViewController.h"

#include "chrome/TQFilterbarController.h"
#include "chrome/TQTextFilterbar.h"
#include "controls/TQHostView.h"
#include "controls/TQHoverdTextButtonCell.h"
#include "documents/DocumentCommandSupport.h"
#include "documents/TQAllItemsController.h"
#include "lists/TQNoSearchProvider.h"
#include "model/FileEntryAbstract.h"
#include "model/Mail.h"
#include "platform/ui/CellButton.h"
#include "platform/ui/ImageRegistry.h"
#include "platform/ui/StringTable.h"
#include "session/TQSession.h"
#include "session/TQSessionManager.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tavrel {

namespace {

constexpr int kFilterbarHeight = 30;
const char* const kTabTitles[] = {"FilterAllItems", "FilterSharedWithMe", "FilterSharedByMe",
                                  "FilterTimedSearches"};

// A null string when no session is current.
QString currentUsername()
{
    TQSession* session = TQSessionManager::sharedManager()->currentSession();
    return session ? session->username() : QString();
}

} // namespace

TQTopFilesViewController::TQTopFilesViewController(QObject* parent)
    : TQViewController(QStringLiteral("TopFilesView"), parent)
{
    setTitle(StringTable::text(QStringLiteral("AllItemsBack")));
}

TQTopFilesViewController::~TQTopFilesViewController() = default;

// Lays out the header, kFilterbarHeight (30) high, over the filter controller's view, which takes
// all the remaining height through its stretch factor of 1. The buttons follow kTabTitles, so
// their order is the bar's tab order.
QWidget* TQTopFilesViewController::loadView()
{
    auto* view = new QWidget;
    view->setObjectName(nibName());
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new TQHostView(view);
    header->setObjectName(QStringLiteral("filterHeader"));
    header->setFixedHeight(kFilterbarHeight);
    m_filterbar = new TQTextFilterbar(header);
    for (const char* key : kTabTitles) {
        auto* button = new CellButton(
            std::make_shared<TQHoverdTextButtonCell>(StringTable::text(QLatin1String(key))), m_filterbar);
        // Each button is at least 110 by 22, and wider if its title needs it.
        button->resize(button->sizeHint().expandedTo(QSize(110, 22)));
    }
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->addWidget(m_filterbar);
    column->addWidget(header);
    m_filterController = new TQFilterbarController(this);
    column->addWidget(m_filterController->view(), 1);
    return view;
}

// Calling view() first loads the view when needed, since loadView is what creates the controller
// and the bar.
TQFilterbarController* TQTopFilesViewController::filterController()
{
    view();
    return m_filterController;
}

// Loads the view first, as filterController() does.
TQTextFilterbar* TQTopFilesViewController::filterbar()
{
    view();
    return m_filterbar;
}

// Needs the view loaded, because m_filterbar and m_filterController are made in loadView. The
// controllers are set last, after the delegate and the bar. They come from the virtual
// filteredControllers(), so a subclass's override supplies its own tabs.
void TQTopFilesViewController::awakeFromNib()
{
    TQViewController::awakeFromNib();
    if (auto* header = qobject_cast<TQHostView*>(m_filterbar->parentWidget()))
        header->setBackgroundImage(ImageRegistry::pixmap(QStringLiteral("filter_background")));
    m_filterbar->awakeFromNib();
    m_filterController->setDelegate(this);
    m_filterController->setFilterbar(m_filterbar);
    m_filterController->setControllers(filteredControllers());
}

// Matches a record when any viewer's or editor's address equals the user's address, ignoring case;
// commenters do not count here.
Predicate TQTopFilesViewController::sharedWithMePredicate(const QString& me)
{
    // Whole addresses: "bob@x.com" is not "bob@x.com.evil.org".
    return Predicate::orPredicate({Predicate::format(QStringLiteral("ANY viewers.address ==[c] %@"), me),
                                   Predicate::format(QStringLiteral("ANY editors.address ==[c] %@"), me)});
}

Predicate TQTopFilesViewController::sharedByMePredicate(const QString& me)
{
    // Both parts must hold: the owner's address equals the user's, ignoring case, and the block
    // finds at least one editor, viewer or commenter. An object that is not a FileEntryAbstract
    // fails the block.
    return Predicate::andPredicate(
        {Predicate::format(QStringLiteral("owner.address ==[c] %@"), me),
         Predicate::withBlock([](const QVariant& object) {
             const auto entry =
                 std::dynamic_pointer_cast<FileEntryAbstract>(object.value<ManagedObjectPtr>());
             return entry &&
                    entry->editors().size() + entry->viewers().size() + entry->commenters().size() > 0;
         })});
}

QList<TQViewController*>
TQTopFilesViewController::makeTabs(const std::function<TQAllItemsController*()>& make, const Predicate& extra)
{
    // The user's name is read once here, so each tab's predicate keeps it as it was when the tabs
    // were made.
    const QString me = currentUsername();
    // The null first condition is the all-items tab, which adds no condition of its own.
    const QList<Predicate> conditions = {Predicate(), sharedWithMePredicate(me), sharedByMePredicate(me)};
    QList<TQViewController*> tabs;
    for (const Predicate& condition : conditions) {
        TQAllItemsController* list = make();
        list->setOwner(this);
        // Trashed records belong to the trash alone.
        QList<Predicate> parts{Predicate::format(QStringLiteral("isTrashed == %@"), false)};
        if (!extra.isNull())
            parts << extra;
        if (!condition.isNull())
            parts << condition;
        // With no extra and no condition, the not-trashed test stands alone; otherwise the parts
        // are joined with AND. Example: the shared-by-me tab with an extra predicate gives
        // AND(isTrashed == false, extra, sharedByMe).
        const Predicate filter = parts.size() == 1 ? parts.first() : Predicate::andPredicate(parts);
        // The filter is built once and captured by value, so every call returns the same
        // predicate.
        list->setFilter([filter] { return filter; });
        // The search test ends every rule: the provider matches the title in any letter case.
        list->setProviderSearchFormat(QStringLiteral("title CONTAINS[c] %@"));
        // Newest first, as the document places start.
        list->setSortDescriptor(SortDescriptor(QStringLiteral("updatedDate"), false));
        tabs << list;
    }
    // The timed-search tab has no list, only a message that fills its view.
    auto* timed = new TQViewController(QStringLiteral("TimedSearchView"));
    QWidget* message = TQNoSearchProvider::makeMessageView(
        timed->view(), StringTable::text(QStringLiteral("NoTimedSearches")));
    message->setObjectName(QStringLiteral("timedSearchMessage"));
    auto* layout = new QVBoxLayout(timed->view());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(message);
    message->show();
    tabs << timed;
    return tabs;
}

QList<TQViewController*> TQTopFilesViewController::filteredControllers()
{
    // No extra condition is passed here; subclasses pass their own to makeTabs.
    return makeTabs([] { return new TQAllItemsController; }, Predicate());
}

TQViewController* TQTopFilesViewController::currentTab() const
{
    return m_filterController ? m_filterController->currentController() : nullptr;
}

// Only the tab on show is told of the install. Every tab gets the navigation controller, so a tab
// switched to later already has it.
void TQTopFilesViewController::viewDidInstall()
{
    if (TQViewController* tab = currentTab())
        tab->viewDidInstall();
    for (TQViewController* tab : m_filterController->controllers())
        if (tab)
            tab->setNavigationController(navigationController());
}

void TQTopFilesViewController::setNavigationController(TQNavigationController* controller)
{
    TQViewController::setNavigationController(controller);
    // Before the view is loaded there are no tabs to pass the controller to.
    if (!m_filterController)
        return;
    for (TQViewController* tab : m_filterController->controllers())
        if (tab)
            tab->setNavigationController(controller);
}

void TQTopFilesViewController::setSearchString(const QString& searchString)
{
    // Only the tab on show gets the string now. Any other tab receives it when the bar switches to
    // it, in filterbarControllerDidSwitchToController.
    TQViewController::setSearchString(searchString);
    if (TQViewController* tab = currentTab())
        tab->setSearchString(searchString);
}

void TQTopFilesViewController::reactivate()
{
    if (!m_filterbar || !m_filterController)
        return;
    // value(0) gives null when there are no tabs, and then nothing happens.
    TQViewController* first = m_filterController->controllers().value(0);
    if (currentTab() != first) {
        // Activating button 0 switches tabs through the bar rather than here. The flag tells the
        // switch callback to reactivate the tab it lands on.
        m_reactivating = true;
        m_filterbar->activateButtonAtIndex(0);
    } else if (first) {
        first->reactivate();
    }
}

void TQTopFilesViewController::filterbarControllerDidSwitchToController(QObject*, QObject* controller)
{
    auto* tab = qobject_cast<TQViewController*>(controller);
    if (!tab)
        return;
    // The tab switched to picks up the current search, because setSearchString reaches only the
    // tab on show at the time.
    tab->setSearchString(searchString());
    if (m_reactivating) {
        // The flag is cleared before the call, so only the switch that reactivate started
        // reactivates its tab.
        m_reactivating = false;
        tab->reactivate();
    }
}

void TQTopFilesViewController::editEntity(QObject* sender)
{
    // These commands do nothing when no tab is current.
    if (TQViewController* tab = currentTab())
        tab->editEntity(sender);
}

void TQTopFilesViewController::share(QObject* sender)
{
    if (TQViewController* tab = currentTab())
        tab->share(sender);
}

void TQTopFilesViewController::deleteEntity(QObject* sender)
{
    if (TQViewController* tab = currentTab())
        tab->deleteEntity(sender);
}

const CommandTable& TQTopFilesViewController::commands()
{
    // Built once. Every inherited command is guarded, so it is enabled only when a tab is on show
    // and DocumentCommandSupport allows the item for that tab.
    static const CommandTable table = CommandTableOf<TQTopFilesViewController>(TQViewController::commands())
                                          .guard([](TQTopFilesViewController& view, QObject* item) {
                                              TQViewController* tab = view.currentTab();
                                              return tab && DocumentCommandSupport::allowedBy(tab, item);
                                          });
    return table;
}

} // namespace tavrel
