/*
 * Builds a view with a fixed header, holding a sort pull-down and a search field, above a host
 * area for a wrapped list controller. Search text, sort, navigation stack and install hooks are
 * forwarded to that list. Each sort entry is a menu action carrying a shared descriptor in a
 * dynamic property. The sort in force is recognised by object identity, and the sort chosen from
 * the pull-down is saved in the settings under a per-class key. loadView must create the widgets
 * before awakeFromNib fills the pull-down and applies the initial sort.
 */
#include "chrome/TQFilteringViewController.h"

#include "controls/BasicPopUpButton.h"
#include "controls/TQHostView.h"
#include "platform/system/Settings.h"
#include "platform/ui/CommandValidation.h"
#include "platform/ui/ImageRegistry.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"

#include <QAbstractItemView>
#include <QAction>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

namespace tavrel {

namespace {

// Dynamic property through which a menu entry, in the pull-down or its mirror, carries its sort
// descriptor.
const char* const kRepresentedDescriptorProperty = "tavrelSortDescriptor";
// Fits the 22-pixel controls inside the 3 and 4 pixel margins: 3 + 22 + 4 = 29.
constexpr int kHeaderHeight = 30;

} // namespace

TQFilteringViewController::TQFilteringViewController(const QString& nibName, QObject* parent)
    : TQViewController(nibName, parent)
{}

TQFilteringViewController::~TQFilteringViewController()
{
    // The list is deleted here rather than left to the QObject children. If it is already
    // destroyed, the QPointer is null and nothing is deleted.
    delete m_controller.data();
}

SortDescriptorRef TQFilteringViewController::representedDescriptor(const QObject* item)
{
    // Null for a null item, and for an item without the property, whose invalid QVariant yields a
    // null pointer.
    return item ? item->property(kRepresentedDescriptorProperty).value<SortDescriptorRef>() : nullptr;
}

void TQFilteringViewController::setRepresentedDescriptor(QObject* item, const SortDescriptorRef& descriptor)
{
    item->setProperty(kRepresentedDescriptorProperty, QVariant::fromValue(descriptor));
}

QWidget* TQFilteringViewController::loadView()
{
    auto* view = new QWidget;
    view->setObjectName(nibName());
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_headerHolder = new TQHostView(view);
    m_headerHolder->setFixedHeight(kHeaderHeight);
    auto* header = new QHBoxLayout(m_headerHolder);
    header->setContentsMargins(6, 3, 8, 4);
    header->setSpacing(6);
    m_sortControl = new BasicPopUpButton(m_headerHolder, true);
    m_sortControl->setToolTip(StringTable::text(QStringLiteral("FilterSortToolTip")));
    m_sortControl->setFixedSize(38, 22);
    m_sortControl->setMenu(new QMenu(m_sortControl));
    CommandValidation::attachToMenu(m_sortControl->menu(), view);
    header->addWidget(m_sortControl);
    header->addStretch(1);
    m_searchField = new QLineEdit(m_headerHolder);
    m_searchField->setPlaceholderText(StringTable::text(QStringLiteral("FilterSearchPlaceholder")));
    m_searchField->setClearButtonEnabled(true);
    m_searchField->setMinimumWidth(140);
    m_searchField->setMaximumWidth(240);
    m_searchField->setFixedHeight(22);
    header->addWidget(m_searchField, 2);
    column->addWidget(m_headerHolder);

    m_hostView = new QWidget(view);
    auto* host = new QVBoxLayout(m_hostView);
    host->setContentsMargins(0, 0, 0, 0);
    // Stretch 1 gives the list all the height below the fixed header.
    column->addWidget(m_hostView, 1);

    // Typing filters as it goes; a null text means no filter.
    connect(m_searchField, &QLineEdit::textChanged, this,
            [this](const QString& text) { setSearchString(text.isEmpty() ? QString() : text); });
    m_searchField->installEventFilter(this);
    return view;
}

bool TQFilteringViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_searchField && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Clearing the field sends textChanged, which clears the search. Returning true keeps the
        // field from handling Escape itself.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            m_searchField->clear();
            QWidget* content = m_controller ? m_controller->view() : nullptr;
            // Focus goes to the first item view found inside the list's view, if there is one.
            auto* list = content ? content->findChild<QAbstractItemView*>() : nullptr;
            if (list)
                list->setFocus(Qt::ShortcutFocusReason);
            return true;
        }
    }
    return TQViewController::eventFilter(watched, event);
}

void TQFilteringViewController::awakeFromNib()
{
    TQViewController::awakeFromNib();
    // Relies on the header widgets made by loadView.
    m_headerHolder->setBackgroundImage(ImageRegistry::pixmap(QStringLiteral("filter_background")));
    setupSearchDescriptors(m_sortControl);
}

QMap<QString, SortDescriptorRef>
TQFilteringViewController::searchDescriptorsWithOrderedKeys(QStringList* orderedKeys)
{
    // With no descriptors, setupSearchDescriptors leaves only the face in the pull-down and
    // applies no sort, because actions().value(1) is then null.
    if (orderedKeys)
        orderedKeys->clear();
    return {};
}

void TQFilteringViewController::setupSearchDescriptors(BasicPopUpButton* popUp)
{
    QMenu* menu = popUp->menu();
    // The menu is emptied first so that running this again does not add the entries twice.
    for (QAction* entry : menu->actions()) {
        menu->removeAction(entry);
        delete entry;
    }
    QStringList titles;
    const QMap<QString, SortDescriptorRef> descriptors = searchDescriptorsWithOrderedKeys(&titles);
    for (const QString& title : titles) {
        QAction* entry = UserInterfaceItem::makeAction(title, kChangeSortDescriptorCommand, menu, 0, this);
        entry->setCheckable(true);
        // A title missing from the map gets a null descriptor, so its entry is never in force and
        // its mirror copy is hidden.
        setRepresentedDescriptor(entry, descriptors.value(title));
        menu->addAction(entry);
    }
    // The pull-down's face: the list icon, never a sort of its own.
    auto* face = new QAction(QIcon(ImageRegistry::pixmap(QStringLiteral("list_icon"))), QString(), menu);
    // The face goes before the first entry. With no entries, value(0) is null and the face is
    // appended.
    menu->insertAction(menu->actions().value(0), face);
    // The sort chosen in an earlier run, else the first one.
    const QStringList kept = Settings::stringListValue(sortSettingKey());
    QAction* initial = menu->actions().value(1);
    // The first entry whose key and direction match the kept setting wins. For example, a kept
    // value of ["name", "descending"] picks an entry sorting by key "name" that is not ascending.
    // The face carries no descriptor and never matches.
    for (QAction* entry : menu->actions()) {
        if (const SortDescriptorRef descriptor = representedDescriptor(entry);
            descriptor && kept == sortSettingValue(*descriptor)) {
            initial = entry;
            break;
        }
    }
    if (initial)
        applySortDescriptor(representedDescriptor(initial));
    popUp->update();
}

QString TQFilteringViewController::sortSettingKey() const
{
    // metaObject() gives the runtime class, so each subclass keeps its own sort: a subclass named
    // X reads the key "XSort".
    return QString::fromLatin1(metaObject()->className()) + QStringLiteral("Sort");
}

QStringList TQFilteringViewController::sortSettingValue(const SortDescriptor& descriptor)
{
    return {descriptor.key(),
            descriptor.ascending() ? QStringLiteral("ascending") : QStringLiteral("descending")};
}

void TQFilteringViewController::changeSortDescriptor(QObject* sender)
{
    // A sender without a descriptor, such as the face, changes nothing. A sort set through
    // setSortDescriptor is never saved.
    if (SortDescriptorRef descriptor = representedDescriptor(sender)) {
        applySortDescriptor(descriptor);
        // The user's choice is kept for the next run.
        Settings::setValue(sortSettingKey(), sortSettingValue(*descriptor));
    }
}

void TQFilteringViewController::setSortDescriptor(const std::optional<SortDescriptor>& descriptor)
{
    applySortDescriptor(descriptor ? std::make_shared<const SortDescriptor>(*descriptor) : nullptr);
}

void TQFilteringViewController::applySortDescriptor(const SortDescriptorRef& descriptor)
{
    // The object is kept for validateSortItem's identity check before the value goes to the base
    // and the list.
    m_sortInForce = descriptor;
    const std::optional<SortDescriptor> value =
        descriptor ? std::optional<SortDescriptor>(*descriptor) : std::nullopt;
    TQViewController::setSortDescriptor(value);
    if (m_controller)
        m_controller->setSortDescriptor(value);
}

QString TQFilteringViewController::searchString() const
{
    // Reads the list's own text when there is a list, otherwise what the base holds.
    return m_controller ? m_controller->searchString() : TQViewController::searchString();
}

void TQFilteringViewController::setSearchString(const QString& searchString)
{
    TQViewController::setSearchString(searchString);
    if (m_controller)
        m_controller->setSearchString(searchString);
    // Cleared from outside (reactivating the list): the field shows it.
    if (m_searchField && m_searchField->text() != searchString) {
        // Signals are blocked so the field's textChanged does not call back into this method.
        const QSignalBlocker blocker(m_searchField);
        m_searchField->setText(searchString);
    }
}

void TQFilteringViewController::setNavigationController(TQNavigationController* controller)
{
    TQViewController::setNavigationController(controller);
    if (m_controller)
        m_controller->setNavigationController(controller);
}

void TQFilteringViewController::setController(TQViewController* controller)
{
    if (controller == m_controller)
        return;
    if (m_controller) {
        if (m_controller->isViewLoaded())
            m_controller->view()->setParent(nullptr);
        // The old list is deleted at once, after its view has left the host.
        delete m_controller.data();
    }
    m_controller = controller;
    if (!controller)
        return;
    // Owned from here on, and freed by the destructor or the next setController.
    controller->setParent(this);
    if (QWidget* own = view(); own && m_hostView) {
        QWidget* list = controller->view();
        list->setParent(m_hostView);
        list->setGeometry(m_hostView->rect());
        m_hostView->layout()->addWidget(list);
        list->show();
    }
    // The new list takes the sort and the navigation stack already in force.
    controller->setSortDescriptor(TQViewController::sortDescriptor());
    controller->setNavigationController(navigationController());
}

void TQFilteringViewController::viewDidInstall()
{
    // Each install hook runs on this controller first and then on the list.
    TQViewController::viewDidInstall();
    if (m_controller)
        m_controller->viewDidInstall();
}

void TQFilteringViewController::viewWillUninstall()
{
    TQViewController::viewWillUninstall();
    if (m_controller)
        m_controller->viewWillUninstall();
}

void TQFilteringViewController::viewDidUninstall()
{
    TQViewController::viewDidUninstall();
    if (m_controller)
        m_controller->viewDidUninstall();
}

void TQFilteringViewController::goFind(QObject*)
{
    // Called for its effect, so the view and its search field exist before the field takes focus.
    view();
    m_searchField->setFocus(Qt::ShortcutFocusReason);
    m_searchField->selectAll();
}

void TQFilteringViewController::mirrorSortMenu(QAction* item)
{
    QMenu* submenu = item->menu<QMenu*>();
    if (!submenu) {
        submenu = new QMenu;
        // The submenu has no QObject parent, so it is deleted along with the entry it hangs on.
        connect(item, &QObject::destroyed, submenu, &QObject::deleteLater);
        item->setMenu(submenu);
    }
    // Rebuilt on each validation, so it follows the pull-down's current entries and checks.
    submenu->clear();
    for (QAction* entry : m_sortControl->menu()->actions()) {
        QAction* copy =
            UserInterfaceItem::makeAction(entry->text(), UserInterfaceItem::command(entry), submenu, 0, this);
        copy->setIcon(entry->icon());
        setRepresentedDescriptor(copy, representedDescriptor(entry));
        copy->setCheckable(entry->isCheckable());
        // A pull-down never lists its face.
        copy->setVisible(representedDescriptor(entry) != nullptr);
        // This sets the copy's check state. As long as a copy does not carry kSortMenuItemTag, it
        // takes the descriptor branch rather than building this mirror again.
        copy->setEnabled(validateSortItem(copy));
        submenu->addAction(copy);
    }
}

const CommandTable& TQFilteringViewController::commands()
{
    // Built once and extends the base table. changeSortDescriptor is validated by
    // validateSortItem; goFind has no validator.
    static const CommandTable table =
        CommandTableOf<TQFilteringViewController>(TQViewController::commands())
            .on(Commands::changeSortDescriptor, &TQFilteringViewController::changeSortDescriptor,
                &TQFilteringViewController::validateSortItem)
            .on(Commands::goFind, &TQFilteringViewController::goFind);
    return table;
}

bool TQFilteringViewController::validateSortItem(QObject* item)
{
    auto* action = qobject_cast<QAction*>(item);
    // The "Sort By" entry: its submenu is rebuilt and it stays enabled.
    if (action && UserInterfaceItem::tag(item) == kSortMenuItemTag && m_sortControl &&
        m_sortControl->menu()) {
        mirrorSortMenu(action);
        return true;
    }
    if (const SortDescriptorRef descriptor = representedDescriptor(item))
        UserInterfaceItem::setState(item, descriptor == m_sortInForce ? 1 : 0);
    return true;
}

} // namespace tavrel
