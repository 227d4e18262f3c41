/*
 * Walks the program's sharing surfaces by pressing everything that can be reached, starting from
 * the main window and from the page it starts on, and records per surface which gestures were
 * enabled, disabled, left alone, sent or refused. Each surface (window, page, tab, menu, people
 * strip) gets an opener that replays the chain of presses leading to it from a reset state.
 * gesturesOf lists a surface's controls, rows and menu items under identities that can be found
 * again after reopening. walkSurface reopens the surface before every press, collects the requests
 * the press makes, sends them, settles, counts refusals and restores the store. Anything new that
 * a press showed is detected by comparing Scene snapshots and is appended as a further surface,
 * and run keeps walking until the list or the press budget runs out.
 */
#include "SharingWalk.h"

#include "controls/BasicPopUpButton.h"
#include "controls/TQAnimatingBar.h"
#include "controls/TQBigDocumentTableCell.h"
#include "controls/TQContactTableCell.h"
#include "controls/TQHostView.h"
#include "controls/TQHoverdAdaptorButtonCell.h"
#include "controls/TQHoveredPopUpButtonCell.h"
#include "controls/TQLinkTitleSubcell.h"
#include "controls/TQStateItemCell.h"
#include "controls/TQSwitchButton.h"
#include "controls/TQTableView.h"
#include "controls/TQTriStateButton.h"
#include "controls/TQTriSwitchButton.h"
#include "lists/ListModel.h"
#include "lists/TQTableViewController.h"
#include "model/FileEntryAbstract.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/UserInterfaceItem.h"
#include "sharing/PermissionRowsModel.h"
#include "sharing/TQPermissionTableCell2.h"
#include "support/WaitUntil.h"
#include "window/ActionRequests.h"
#include "window/TQNotificationController.h"
#include "window/TQViewController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>

namespace tavrel::test {

namespace {

// Bounds that keep a walk that keeps finding things from running for ever.
constexpr int kMostSurfaces = 90;
// run checks this only between surfaces, so the surface that crosses the bound still presses all
// of its gestures before the walk stops.
constexpr int kMostPresses = 1500;
// How long something a press showed before may take to show again, rows to come, a list to be read.
constexpr int kAppears = 20000;
// How long a press that shows nothing is given to show something.
constexpr int kQuiet = 400;

// What is never pressed, and why: it leaves the program (a browser, an application, a printer, a file
// chooser) or makes something that is no document of the walk (a new document, a contact's card).
const QHash<QString, QString>& leftCommands()
{
    // Keyed by command name and looked up by menuItemsOf and controlsOf. A gesture whose command
    // is listed here is recorded under the surface's "left" list with this reason in parentheses
    // and is never pressed.
    static const QHash<QString, QString> left{
        {Commands::open, QStringLiteral("opens the document in an application")},
        {Commands::openFile, QStringLiteral("opens the document in an application")},
        {Commands::editEntity, QStringLiteral("opens the document in an application")},
        {Commands::openWith, QStringLiteral("opens the document in an application")},
        {Commands::chooseApplication, QStringLiteral("opens a chooser of applications")},
        {Commands::openInBrowser, QStringLiteral("opens the browser")},
        {Commands::download, QStringLiteral("downloads into the downloads folder")},
        {Commands::printEntity, QStringLiteral("prints")},
        {Commands::uploadFilesOrFolder, QStringLiteral("opens a file chooser")},
        {Commands::exportTovCard, QStringLiteral("opens a file chooser")},
        {Commands::editContact, QStringLiteral("edits the address book")},
        {Commands::newContact, QStringLiteral("edits the address book")},
        {Commands::newGroup, QStringLiteral("edits the address book")},
        {Commands::newDocument, QStringLiteral("makes a new document")},
        {Commands::newPresentation, QStringLiteral("makes a new document")},
        {Commands::newSpreadsheet, QStringLiteral("makes a new document")},
        {Commands::newDrawing, QStringLiteral("makes a new document")},
        {Commands::newCollection, QStringLiteral("makes a new collection")},
    };
    return left;
}

// The window's own buttons: a new document, a synchronisation, the program's menu (preferences,
// signing out).
const QHash<QString, QString>& leftControls()
{
    // Keyed by object name, not by command. controlsOf checks this table before the command table,
    // so a command reason found afterwards replaces the reason given here.
    static const QHash<QString, QString> left{
        {QStringLiteral("titlebar_add"), QStringLiteral("makes a new document")},
        {QStringLiteral("titlebar_sync"), QStringLiteral("synchronises")},
        {QStringLiteral("titlebar_menu"), QStringLiteral("the program's menu: preferences, signing out")},
    };
    return left;
}

} // namespace

// What the screen shows: the windows, the popup, the page and its tab, a people strip unwound.
struct SharingWalk::Scene
{
    // Visible top-level widgets that isWindow accepts. Guarded pointers let a window deleted later
    // read as null, and sameScene drops such windows.
    QList<QPointer<QWidget>> windows;
    // The active popup when the snapshot was taken. A menu is seen here, not in windows, because
    // isWindow rejects Qt::Popup.
    QPointer<QWidget> popup;
    // The hooks' current page and tab, compared by identity, so a different controller of the same
    // class still counts as a change.
    QPointer<QObject> page;
    QPointer<QObject> tab;
    // The first visible people strip of the walk's window that has a nonzero width, or null when
    // none is unwound.
    QPointer<QWidget> bar;
    // The views of view controllers that the other windows show (a page pushed inside a window).
    QHash<QWidget*, QPointer<QObject>> views;
};

namespace {

using Scene = SharingWalk::Scene;

// The view controller standing behind the view, if any.
QObject* controllerOf(QWidget* view)
{
    // Returns the first TQViewController in the order respondersBehind gives. Many widgets under
    // one view therefore map to the same controller.
    for (QObject* responder : ResponderChain::respondersBehind(view))
        if (qobject_cast<TQViewController*>(responder))
            return responder;
    return nullptr;
}

// A window a press opened; a sheet (an alert asking a question) is answered, not walked.
bool isWindow(const QWidget* widget)
{
    // Tooltips, popups and the desktop are excluded here. Menus come in through activePopupWidget
    // instead, and message boxes are left to answerSheets.
    const Qt::WindowType type = widget->windowType();
    return widget->isVisible() && type != Qt::ToolTip && type != Qt::Popup && type != Qt::Desktop &&
           !qobject_cast<const QMessageBox*>(widget);
}

// Looks only at visible top-level message boxes. answerSheets also searches inside other top-level
// widgets.
bool hasSheet()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible())
            return true;
    return false;
}

// A null window gives null. A strip that is visible but has zero width counts as wound up and is
// ignored.
QWidget* unwoundBar(QWidget* window)
{
    if (!window)
        return nullptr;
    for (TQAnimatingBar* bar : window->findChildren<TQAnimatingBar*>())
        if (bar->isVisible() && bar->width() > 0)
            return bar;
    return nullptr;
}

// Mnemonic markers are removed, so a button reading "&Share" gives "Share". A button without text
// falls back to its tooltip, and with neither the result is empty.
QString textOf(const QWidget* widget)
{
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget);
        button && !button->text().isEmpty())
        return button->text().remove(QLatin1Char('&'));
    if (!widget->toolTip().isEmpty())
        return widget->toolTip();
    return {};
}

// Joins the object name and the quoted text, for example `shareButton “Share”`. With only text the
// result is `“Share”`, and with neither it is the class name.
QString nameOf(const QWidget* widget)
{
    QString name = widget->objectName();
    const QString text = textOf(widget);
    if (!text.isEmpty())
        name += (name.isEmpty() ? QString() : QStringLiteral(" ")) + QStringLiteral("“%1”").arg(text);
    return name.isEmpty() ? QString::fromLatin1(widget->metaObject()->className()) : name;
}

// The name a window goes by: its title, else its content's (a view's object name ends in "View").
QString windowName(QWidget* window)
{
    // With no title the search runs breadth first, level by level. The shallowest descendant whose
    // object name ends in "View" wins, ties going to findChildren order, and the class name is the
    // last resort.
    if (!window->windowTitle().isEmpty())
        return QStringLiteral("“%1”").arg(window->windowTitle());
    QList<QWidget*> level{window};
    while (!level.isEmpty()) {
        QList<QWidget*> next;
        for (QWidget* widget : std::as_const(level)) {
            if (widget->objectName().endsWith(QLatin1String("View")))
                return widget->objectName();
            next += widget->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        }
        level = next;
    }
    return QString::fromLatin1(window->metaObject()->className());
}

QString pageName(QObject* page)
{
    // Drops the namespace, so "tavrel::SharePage" becomes "SharePage". A titled controller then
    // gets its title appended, as in `SharePage “Report”`.
    QString name = QString::fromLatin1(page->metaObject()->className()).section(QStringLiteral("::"), -1);
    if (auto* controller = qobject_cast<TQViewController*>(page);
        controller && !controller->title().isEmpty())
        name += QStringLiteral(" “%1”").arg(controller->title());
    return name;
}

// The kind and name of a page or window, without where it was opened from.
QString contextOf(const QString& home)
{
    // The kind of page, whoever or whatever it shows; a window by its name.
    const QString place = home.section(QStringLiteral(" › "), 0, 0).section(QStringLiteral(" (from "), 0, 0);
    // Example: the home "page SharePage “Report” (from window) › menu x" is cut to "page SharePage
    // “Report”" and then to "page SharePage". A window's home such as "window “Share”" comes back
    // unchanged.
    return place.startsWith(QLatin1String("page ")) ? place.section(QStringLiteral(" “"), 0, 0) : place;
}

// True when area is the widget itself or any of its ancestors along parentWidget.
bool inside(const QWidget* widget, const QWidget* area)
{
    for (const QWidget* up = widget; up; up = up->parentWidget())
        if (up == area)
            return true;
    return false;
}

// Three passes let events posted while earlier ones were handled run too. It does not wait for
// timers or for other threads.
void waitForEvents()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Answers the sheets a press asked with their default button, as a user agreeing does.
void answerSheets()
{
    // A clicked default button may raise another sheet, so up to three rounds run, ending at the
    // first round that answers nothing. A box with no default button stays open.
    for (int round = 0; round < 3; ++round) {
        bool answered = false;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            QList<QMessageBox*> boxes = top->findChildren<QMessageBox*>();
            // findChildren never returns the top-level widget itself, so a box that is itself a
            // top-level widget is added by hand.
            if (auto* box = qobject_cast<QMessageBox*>(top))
                boxes.prepend(box);
            for (QMessageBox* box : std::as_const(boxes))
                if (box->isVisible() && box->defaultButton()) {
                    QTest::mouseClick(box->defaultButton(), Qt::LeftButton);
                    answered = true;
                }
        }
        if (!answered)
            return;
        waitForEvents();
    }
}

// A name typed into a row's editor is committed with Return.
void commitRowEditor(QWidget* window)
{
    // Every visible table that is editing gets " again" appended to its editor's text before
    // Return is pressed. For example "Untitled Collection" is committed as "Untitled Collection
    // again". A null window gives an empty list, so nothing happens.
    for (TQTableView* table : window ? window->findChildren<TQTableView*>() : QList<TQTableView*>())
        if (table->isVisible() && table->isEditing() && table->editor()) {
            QLineEdit* editor = table->editor();
            // Moves the cursor to the end without selecting, so the typed text is appended instead
            // of replacing the name.
            editor->end(false);
            QTest::keyClicks(editor, QStringLiteral(" again"));
            QTest::keyClick(editor, Qt::Key_Return);
            waitForEvents();
        }
}

// The choices of a menu and of its submenus, in order.
QList<QAction*> choicesOf(QMenu* menu)
{
    // An enabled submenu's entry is replaced by its own choices, recursively. A disabled submenu's
    // entry stays as one item, so it is listed as a disabled gesture. Hidden items and separators
    // are skipped.
    QList<QAction*> found;
    for (QAction* item : menu->actions()) {
        if (!item->isVisible() || item->isSeparator())
            continue;
        if (item->menu() && item->isEnabled())
            found << choicesOf(item->menu());
        else
            found << item;
    }
    return found;
}

void chooseFromMenu(QMenu* menu, QAction* item)
{
    // If the menu does not show within kAppears, the choice is silently not made.
    if (!test::waitUntil([menu] { return menu->isVisible(); }, kAppears))
        return;
    // Clicks the centre of the item's geometry in menu coordinates, as a user would. The menu is
    // closed afterwards if the click left it open.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    if (menu->isVisible())
        menu->close();
}

// Chooses an item of the open menu, or of one of its submenus, by the mouse.
void choose(QMenu* menu, QAction* item)
{
    // Items on this menu are clicked directly. Otherwise the submenu whose choices, at any depth,
    // contain the item is opened by hovering and clicking its entry, and the search repeats inside
    // it.
    if (menu->actions().contains(item)) {
        chooseFromMenu(menu, item);
        return;
    }
    for (QAction* parent : menu->actions())
        if (QMenu* submenu = parent->menu(); submenu && choicesOf(submenu).contains(item)) {
            QTest::mouseMove(menu, menu->actionGeometry(parent).center());
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(parent).center());
            if (test::waitUntil([submenu] { return submenu->isVisible(); }, kAppears))
                choose(submenu, item);
            if (menu->isVisible())
                menu->close();
            return;
        }
}

// Returns null for a widget with no menu. controlsOf tries BasicPopUpButton and switches before
// this.
QMenu* menuOfButton(QWidget* widget)
{
    if (auto* button = qobject_cast<QPushButton*>(widget))
        return button->menu();
    if (auto* tool = qobject_cast<QToolButton*>(widget))
        return tool->menu();
    if (auto* tri = qobject_cast<TQTriStateButton*>(widget))
        return tri->menu();
    return nullptr;
}

// A switch is moved to another role, as a drag or click of the user does.
void flip(TQSwitchButton* role)
{
    // The click lands at the far end from the current state. A two-state switch in state 1 is
    // clicked at x = 3 and in any other state at width − 3. A tri-switch in state 0 is clicked in
    // the middle and otherwise at x = 3, so a 60-wide tri-switch in state 0 gets x = 30.
    const int y = role->height() / 2;
    QPoint to(role->width() - 3, y);
    if (qobject_cast<TQTriSwitchButton*>(role))
        to = role->state() == 0 ? QPoint(role->width() / 2, y) : QPoint(3, y);
    else if (role->state() == 1)
        to = QPoint(3, y);
    QTest::mouseClick(role, Qt::LeftButton, {}, to);
}

// Order of precedence: a document record's title, then "the link" for a link row, then the title
// role, then the display text.
QString rowLabel(const QModelIndex& index)
{
    if (const auto record = index.data(ListModel::ObjectRole).value<ManagedObjectPtr>())
        if (const auto entry = std::dynamic_pointer_cast<FileEntryAbstract>(record))
            return entry->title();
    const QString link = index.data(PermissionRowsModel::LinkRole).toString();
    if (!link.isEmpty())
        return QStringLiteral("the link");
    const QString title = index.data(PermissionRowsModel::TitleRole).toString();
    return title.isEmpty() ? index.data(Qt::DisplayRole).toString() : title;
}

// The row of the table whose label is the one named, -1 when none shows.
int rowNamed(TQTableView* table, const QString& label)
{
    // Linear scan, so with duplicate labels the first matching row always wins.
    if (!table || !table->model())
        return -1;
    for (int row = 0; row < table->model()->rowCount(); ++row)
        if (rowLabel(table->model()->index(row, 0)) == label)
            return row;
    return -1;
}

// A part of a row: its frame in the viewport and whether it may be used.
struct Part
{
    // Part names are matched again at press time, so they must stay the same between listings.
    QString name;
    // In viewport coordinates and computed from rectOfRow, so it is only valid while the row's
    // position is unchanged.
    QRectF frame;
    // Taken from the sub-cell's isEnabled. Parts with no sub-cell, such as a name, are always
    // enabled.
    bool enabled = true;
};

// The parts depend on the class of the prepared cell, and frames that are invalid or empty are
// dropped. Other cell classes give no parts, although rowsOf still adds the row's menu gesture.
QList<Part> partsOfRow(TQTableView* table, int row)
{
    QList<Part> parts;
    Cell* cell = table->preparedCell(row);
    const QRectF bounds(table->rectOfRow(row));
    const auto add = [&](const QString& name, const QRectF& frame, const Cell* sub) {
        if (frame.isValid() && !frame.isEmpty())
            parts.append({name, frame, !sub || sub->isEnabled()});
    };
    if (auto* document = dynamic_cast<TQBigDocumentTableCell*>(cell)) {
        if (const auto title = document->titleCell())
            add(QStringLiteral("title"), document->frameForTitleCellInBounds(bounds, nullptr), title.get());
        // The star is offered only when its cell is trackable, and the share icon only when it has
        // an image, so rows without them offer fewer parts.
        if (const auto star = document->stateCell(); star && star->isTrackable())
            add(QStringLiteral("star"), document->frameForStateCellInBounds(bounds), star.get());
        if (const auto visibility = document->permissionCell())
            add(QStringLiteral("visibility"), document->frameForPermissionCellInBounds(bounds),
                visibility.get());
        if (const auto share = document->sharedStaticActionCell(); share && !share->regularImage().isNull())
            add(QStringLiteral("share"), document->frameForStaticActionCellInBounds(bounds), share.get());
        // Each action cell becomes "photo 0", "photo 1", … by index, so the names depend on the
        // order of actionCells.
        const auto actions = document->actionCells();
        for (int i = 0; i < actions.size(); ++i)
            add(QStringLiteral("photo %1").arg(i), document->frameForActionCellInBounds(bounds, i),
                actions.at(i).get());
        return parts;
    }
    if (auto* icons = dynamic_cast<TQPermissionTableCell2*>(cell)) {
        // Only the first action cell is offered as the role icon, taking its frame at index 0.
        if (!icons->actionCells().isEmpty())
            add(QStringLiteral("role icon"), icons->frameForActionCellInBounds(bounds, 0),
                icons->actionCells().constFirst().get());
        add(QStringLiteral("name"), icons->frameForTitleCellInBounds(bounds, nullptr), nullptr);
        // "remove" is offered only for rows the model marks as removable.
        if (table->model()->index(row, 0).data(PermissionRowsModel::RemovableRole).toBool())
            add(QStringLiteral("remove"), icons->frameForActionCellInBounds(bounds), &icons->actionCell());
        return parts;
    }
    if (auto* person = dynamic_cast<TQContactTableCell*>(cell)) {
        add(QStringLiteral("name"), person->frameForTitleCellInBounds(bounds, nullptr), nullptr);
        if (table->model()->index(row, 0).data(PermissionRowsModel::RemovableRole).toBool())
            add(QStringLiteral("remove"), person->frameForActionCellInBounds(bounds), &person->actionCell());
        return parts;
    }
    // A big contact cell offers only its name.
    if (auto* contact = dynamic_cast<TQBigContactTableCell*>(cell))
        add(QStringLiteral("name"), contact->frameForTitleCellInBounds(bounds, nullptr), nullptr);
    return parts;
}

void rightClickRow(TQTableView* table, int row)
{
    // Scrolls first so that visualRect lies within the viewport. The click is then sent to the
    // window's handle at the mapped position, so it goes through the window as a real right click
    // does.
    table->scrollTo(table->model()->index(row, 0));
    QWidget* window = table->window();
    const QPoint inViewport = table->visualRect(table->model()->index(row, 0)).center();
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, {},
                      window->mapFromGlobal(table->viewport()->mapToGlobal(inViewport)));
}

} // namespace

struct SharingWalk::Open
{
    // Null when nothing opened; callers test this field alone.
    QWidget* root = nullptr;
    QString kind; // "menu", "window", "page", "tab", "strip"
    QString name;
};

// The hooks are moved in and used throughout the walk.
SharingWalk::SharingWalk(Hooks hooks) : m_hooks(std::move(hooks)) {}

SharingWalk::~SharingWalk() = default;

namespace {

// In windows other than the walk's own, every visible widget is mapped to the controller behind
// it. Many widgets of one view therefore share a controller, and openedBetween picks out the
// outermost new one.
Scene sceneOf(const SharingWalk::Hooks& hooks)
{
    Scene scene;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (isWindow(top))
            scene.windows.append(top);
    scene.popup = QApplication::activePopupWidget();
    scene.page = hooks.page();
    scene.tab = hooks.tab();
    scene.bar = unwoundBar(hooks.window);
    for (const auto& window : std::as_const(scene.windows))
        if (window && window != hooks.window)
            for (QWidget* widget : window->findChildren<QWidget*>())
                if (widget->isVisible())
                    if (QObject* controller = controllerOf(widget))
                        scene.views.insert(widget, controller);
    return scene;
}

bool sameScene(const Scene& a, const Scene& b)
{
    // Popup, page, tab and strip are compared by identity.
    if (a.popup != b.popup || a.page != b.page || a.tab != b.tab || a.bar != b.bar)
        return false;
    // Only the view widgets are compared, not their controllers.
    if (QSet<QWidget*>(a.views.keyBegin(), a.views.keyEnd()) !=
        QSet<QWidget*>(b.views.keyBegin(), b.views.keyEnd()))
        return false;
    // Only windows still visible and not deleted take part, so a window hidden since counts as
    // gone.
    QSet<QWidget*> left, right;
    for (const auto& w : a.windows)
        if (w && w->isVisible())
            left.insert(w);
    for (const auto& w : b.windows)
        if (w && w->isVisible())
            right.insert(w);
    return left == right;
}

// What a gesture opened, as a surface: what showed that was not there.
SharingWalk::Open openedBetween(const Scene& before, const Scene& after)
{
    // Checks run in this order and the first match wins: a new popup, a new window, a new page, a
    // new tab, a new strip, and then a view pushed inside an existing window.
    if (after.popup && after.popup != before.popup)
        return {after.popup,
                qobject_cast<QMenu*>(after.popup.data()) ? QStringLiteral("menu") : QStringLiteral("window"),
                windowName(after.popup)};
    for (const auto& window : after.windows)
        if (window && window->isVisible() && !before.windows.contains(window))
            return {window, QStringLiteral("window"), windowName(window)};
    if (after.page && after.page != before.page)
        if (auto* page = qobject_cast<TQViewController*>(after.page.data()))
            return {page->view(), QStringLiteral("page"), pageName(page)};
    if (after.tab && after.tab != before.tab)
        if (auto* tab = qobject_cast<TQViewController*>(after.tab.data()))
            return {tab->view(), QStringLiteral("tab"), pageName(tab)};
    if (after.bar && after.bar != before.bar)
        return {after.bar, QStringLiteral("strip"), QStringLiteral("people strip")};
    // A page pushed inside a window that was there: the outermost view that came.
    for (auto view = after.views.cbegin(); view != after.views.cend(); ++view) {
        // Views already present, views whose controller is gone, and views in new windows are
        // skipped; a new window was already returned above.
        if (before.views.contains(view.key()) || !view.value() ||
            !before.windows.contains(view.key()->window()))
            continue;
        bool outermost = true;
        // A new view is outermost when none of its ancestors is also new. If new view A contains
        // new view B, B has A above it and is passed over, and A is returned.
        for (QWidget* up = view.key()->parentWidget(); up && outermost; up = up->parentWidget())
            outermost = !after.views.contains(up) || before.views.contains(up);
        if (outermost)
            return {view.key(), QStringLiteral("page"), pageName(view.value())};
    }
    // An empty Open: root is null, so callers read "nothing opened".
    return {};
}

} // namespace

// A null root gives no gestures. The " #n" suffixes depend on listing order, so findAgain only
// finds the right twin if the surface lists its gestures in the same order after reopening.
QList<SharingWalk::Gesture> SharingWalk::gesturesOf(QWidget* root, bool isMenu) const
{
    QList<Gesture> found;
    if (!root)
        return found;
    if (isMenu) {
        if (auto* menu = qobject_cast<QMenu*>(root))
            menuItemsOf(menu, found);
        // Menu duplicates get a suffix on the identity only; their shown names stay alike.
        QHash<QString, int> seen;
        for (Gesture& gesture : found)
            if (const int count = seen[gesture.id]++; count > 0)
                gesture.id += QStringLiteral(" #%1").arg(count + 1);
        return found;
    }
    controlsOf(root, found);
    rowsOf(root, found);
    // Identities stay unique, in order, so that a gesture is found again by its identity.
    QHash<QString, int> seen;
    // Row gestures come with no identity, so their name becomes the identity. Three buttons named
    // "button save" become "button save", "button save #2" and "button save #3", with names
    // changed to match.
    for (Gesture& gesture : found) {
        if (gesture.id.isEmpty())
            gesture.id = gesture.name;
        if (const int count = seen[gesture.id]++; count > 0) {
            gesture.id += QStringLiteral(" #%1").arg(count + 1);
            gesture.name += QStringLiteral(" #%1").arg(count + 1);
        }
    }
    return found;
}

void SharingWalk::menuItemsOf(QMenu* menu, QList<Gesture>& found) const
{
    // Guarded pointers let a press after the menu or item was deleted do nothing instead of
    // touching freed objects.
    const QPointer<QMenu> open(menu);
    for (QAction* item : choicesOf(menu)) {
        Gesture gesture;
        gesture.name = QStringLiteral("“%1”").arg(item->text().remove(QLatin1Char('&')));
        // A title that says what the item will do changes with the records; its command does not. The
        // people of the change-owner menu share one command and go by their titles.
        const QString command = UserInterfaceItem::command(item);
        // The command serves as identity unless it is empty, the item carries a represented
        // object, or the command changes ownership. In those cases the quoted title is used
        // instead.
        gesture.id = command.isEmpty() || UserInterfaceItem::representedObject(item).isValid() ||
                             command == Commands::changeOwnership
                         ? gesture.name
                         : command;
        gesture.enabled = item->isEnabled();
        // Empty when the command is not in the table, which lets the gesture be pressed.
        gesture.leftBecause = leftCommands().value(UserInterfaceItem::command(item));
        const QPointer<QAction> chosen(item);
        gesture.press = [open, chosen] {
            if (open && chosen)
                choose(open, chosen);
        };
        found.append(gesture);
    }
}

void SharingWalk::controlsOf(QWidget* root, QList<Gesture>& found) const
{
    // In the main window, widgets under the page host are skipped, because pages are walked as
    // surfaces of their own.
    QWidget* pages = root == m_hooks.window && m_hooks.pageHost ? m_hooks.pageHost() : nullptr;
    // The banner's buttons run again what failed: nothing of a surface.
    QWidget* banner = TQNotificationController::sharedNotificationController()->view();
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : std::as_const(widgets)) {
        // Hidden widgets, the page host's content and the notification banner are skipped.
        if (!widget->isVisible() || (pages && inside(widget, pages)) || (banner && inside(widget, banner)))
            continue;
        // Widgets living in a menu's window are skipped here; menus are walked through
        // menuItemsOf.
        if (qobject_cast<QMenu*>(widget->window()))
            continue;
        const QPointer<QWidget> control(widget);
        Gesture gesture;
        // Classification follows this order: switch, pull-down, menu button, plain button, and the
        // first match wins. Any other widget is skipped by the final continue.
        gesture.enabled = widget->isEnabled();
        if (qobject_cast<TQSwitchButton*>(widget)) {
            gesture.name = QStringLiteral("switch ") + nameOf(widget);
            gesture.id = widget->objectName().isEmpty() ? gesture.name
                                                        : QStringLiteral("switch ") + widget->objectName();
            gesture.press = [control] {
                if (auto* role = qobject_cast<TQSwitchButton*>(control.data()))
                    flip(role);
            };
        } else if (auto* pulldown = qobject_cast<BasicPopUpButton*>(widget)) {
            gesture.name = QStringLiteral("pull-down ") + nameOf(widget);
            // A menu that only orders the list sends nothing and opens nothing.
            bool orders = pulldown->menu() && !pulldown->menu()->actions().isEmpty();
            for (QAction* item : pulldown->menu() ? pulldown->menu()->actions() : QList<QAction*>())
                orders = orders && (item->isSeparator() ||
                                    UserInterfaceItem::command(item) == Commands::changeSortDescriptor);
            if (orders)
                gesture.leftBecause = QStringLiteral("orders the list");
            gesture.id = widget->objectName().isEmpty() ? gesture.name
                                                        : QStringLiteral("pull-down ") + widget->objectName();
            gesture.press = [control] {
                if (control)
                    QTest::mouseClick(control, Qt::LeftButton);
            };
        } else if (QMenu* menu = menuOfButton(widget)) {
            gesture.name = QStringLiteral("menu button ") + nameOf(widget);
            gesture.id = widget->objectName().isEmpty()
                             ? gesture.name
                             : QStringLiteral("menu button ") + widget->objectName();
            const QPointer<QMenu> shown(menu);
            // The menu is shown at the button's lower-left corner in global coordinates, instead
            // of being clicked.
            gesture.press = [control, shown] {
                // Its menu runs in a loop of its own when clicked: it is shown where a click shows it.
                if (control && shown)
                    shown->popup(control->mapToGlobal(QPoint(0, control->height())));
            };
        } else if (qobject_cast<QAbstractButton*>(widget)) {
            gesture.name = QStringLiteral("button ") + nameOf(widget);
            gesture.id = widget->objectName().isEmpty() ? gesture.name
                                                        : QStringLiteral("button ") + widget->objectName();
            gesture.press = [control] {
                if (control)
                    QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
            };
        } else {
            continue;
        }
        if (const QString why = leftControls().value(widget->objectName()); !why.isEmpty())
            gesture.leftBecause = why;
        // Checked last, so a listed command overrides both a control-name reason and "orders the
        // list".
        if (const QString command = UserInterfaceItem::command(widget); leftCommands().contains(command))
            gesture.leftBecause = leftCommands().value(command);
        found.append(gesture);
    }
}

void SharingWalk::rowsOf(QWidget* root, QList<Gesture>& found) const
{
    // Tables under the page host of the main window are skipped, for the same reason as in
    // controlsOf.
    QWidget* pages = root == m_hooks.window && m_hooks.pageHost ? m_hooks.pageHost() : nullptr;
    const QList<ManagedObjectPtr> pair = m_hooks.pair ? m_hooks.pair() : QList<ManagedObjectPtr>();
    for (TQTableView* table : root->findChildren<TQTableView*>()) {
        if (!table->isVisible() || !table->model() || (pages && inside(table, pages)))
            continue;
        const QPointer<TQTableView> shown(table);
        QAbstractItemModel* rows = table->model();
        QList<int> pairRows;
        for (int row = 0; row < rows->rowCount(); ++row) {
            const QModelIndex index = rows->index(row, 0);
            const auto record = index.data(ListModel::ObjectRole).value<ManagedObjectPtr>();
            const auto person = index.data(PermissionRowsModel::PersonRole).value<ManagedObjectPtr>();
            const bool link = !index.data(PermissionRowsModel::LinkRole).toString().isEmpty();
            const bool document = std::dynamic_pointer_cast<FileEntryAbstract>(record) != nullptr;
            if (document && pair.contains(record))
                pairRows.append(row);
            // Documents count only when the hooks walk that record. Other rows count when they
            // show a person or a link, or when their record is a person the walk covers.
            const bool walked = document ? m_hooks.isWalkedRecord(record)
                                         : (person || link || (record && m_hooks.isWalkedPerson(record)));
            if (!walked)
                continue;
            const QString label = rowLabel(index);
            // Scrolling and running events lets the cell lay out. The row is then found again by
            // its label, because the list may have changed while events ran.
            table->scrollTo(index);
            waitForEvents();
            for (const Part& part : partsOfRow(table, rowNamed(table, label))) {
                Gesture gesture;
                gesture.name = label + QStringLiteral(": ") + part.name;
                gesture.enabled = part.enabled;
                const QString partName = part.name;
                // The press keeps the label and the part's name rather than a row or a frame. At
                // press time it finds the row and the part's current frame again, and it does
                // nothing if either is gone.
                gesture.press = [shown, label, partName] {
                    const int at = rowNamed(shown, label);
                    if (at < 0)
                        return;
                    shown->scrollTo(shown->model()->index(at, 0));
                    waitForEvents();
                    for (const Part& now : partsOfRow(shown, at))
                        if (now.name == partName) {
                            QTest::mouseClick(shown->viewport(), Qt::LeftButton, {},
                                              now.frame.center().toPoint());
                            return;
                        }
                };
                found.append(gesture);
            }
            Gesture menu;
            menu.name = label + QStringLiteral(": its menu");
            menu.press = [shown, label] {
                const int at = rowNamed(shown, label);
                if (at >= 0)
                    rightClickRow(shown, at);
            };
            found.append(menu);
        }
        // One extra gesture is added only when exactly two of the pair's documents appear in this
        // table.
        if (pairRows.size() == 2) {
            // Named in the order the walk gives them, whatever order the list shows them in.
            QStringList labels;
            for (const ManagedObjectPtr& record : pair)
                for (const int row : std::as_const(pairRows))
                    if (rows->index(row, 0).data(ListModel::ObjectRole).value<ManagedObjectPtr>() == record)
                        labels << rowLabel(rows->index(row, 0));
            // Fewer or more than two labels means the pair could not be matched row for row, so no
            // gesture is added.
            if (labels.size() != 2)
                continue;
            Gesture menu;
            menu.name = labels.join(QStringLiteral(" and ")) + QStringLiteral(": their menu");
            menu.press = [shown, labels] {
                // The first row clicked, the second added with Control, then a right click on it.
                const int first = rowNamed(shown, labels.constFirst());
                const int second = rowNamed(shown, labels.constLast());
                if (first < 0 || second < 0)
                    return;
                const auto pointOf = [&](int row) {
                    shown->scrollTo(shown->model()->index(row, 0));
                    return shown->visualRect(shown->model()->index(row, 0)).center();
                };
                QTest::mouseClick(shown->viewport(), Qt::LeftButton, {}, pointOf(first));
                // Control adds the second row to the selection, so the right click that follows
                // opens the menu for both rows.
                QTest::mouseClick(shown->viewport(), Qt::LeftButton, Qt::ControlModifier, pointOf(second));
                waitForEvents();
                rightClickRow(shown, second);
            };
            found.append(menu);
        }
    }
}

// The cheapest path is tried first: the same surface still showing is returned as it is.
QWidget* SharingWalk::open(int surface)
{
    if (m_current == surface && m_currentRoot && m_currentRoot->isVisible())
        return m_currentRoot;
    // The surface it opens from shows as it did when it opened, and nothing was sent since: the last
    // gesture alone opens it again.
    const int from = m_from.at(surface);
    // m_currentScene is set only when a press brought the walk back to a source surface unchanged,
    // so this shortcut applies right after such a return.
    if (from >= 0 && from == m_current && m_currentRoot && m_currentRoot->isVisible() && m_currentScene &&
        sameScene(*m_currentScene, sceneOf(m_hooks))) {
        if (QWidget* root = pressToOpen(m_currentRoot, m_fromMenu.at(surface), m_gestureIds.at(surface))) {
            prepare(root);
            m_current = surface;
            m_currentRoot = root;
            m_currentScene.reset();
            return root;
        }
    }
    // The full path resets the hooks and replays the opener chain from the window. This costs one
    // press per step of the surface's path.
    m_hooks.reset();
    QWidget* root = m_openers.at(surface)();
    if (root)
        prepare(root);
    // A failed opening clears m_current, so the next call takes the full path again.
    m_current = root ? surface : -1;
    m_currentRoot = root;
    m_currentScene.reset();
    return root;
}

// Polls the freshly listed gestures for up to kAppears until one has this identity. A disabled
// gesture is still returned, and callers check enabled. A null root waits the whole time and gives
// nothing.
std::optional<SharingWalk::Gesture> SharingWalk::findAgain(QWidget* root, bool isMenu,
                                                           const QString& name) const
{
    // Rows come as their lists fetch them: a gesture of a row may show a moment later.
    std::optional<Gesture> found;
    test::waitUntil(
        [&] {
            if (!root)
                return false;
            for (const Gesture& each : gesturesOf(root, isMenu))
                if (each.id == name) {
                    found = each;
                    return true;
                }
            return false;
        },
        kAppears);
    return found;
}

// Waits until the root is visible and no visible list under it is still fetching, for at most
// kAppears, and then runs pending events.
void SharingWalk::prepare(QWidget* root) const
{
    // Lists fill from fetches of their own, on other threads: the whole of each is waited for.
    test::waitUntil(
        [root] {
            if (!root->isVisible())
                return false;
            QList<QWidget*> widgets = root->findChildren<QWidget*>();
            widgets.prepend(root);
            for (QWidget* widget : std::as_const(widgets))
                if (auto* list = qobject_cast<TQTableViewController*>(controllerOf(widget));
                    list && widget->isVisible() && list->isFetching())
                    return false;
            return true;
        },
        kAppears);
    waitForEvents();
    // A window's empty fields get a person, its filled ones a change, and its choices another one, as
    // a user changes something before sending.
    if (!root->isWindow() || root == m_hooks.window || qobject_cast<QMenu*>(root))
        return;
    // Only the first unchecked, enabled radio button is clicked, near its left edge at x = 6, so
    // one choice changes per preparation.
    for (QRadioButton* choice : root->findChildren<QRadioButton*>())
        if (choice->isVisible() && choice->isEnabled() && !choice->isChecked()) {
            QTest::mouseClick(choice, Qt::LeftButton, {}, QPoint(6, choice->height() / 2));
            break;
        }
    for (QLineEdit* field : root->findChildren<QLineEdit*>()) {
        if (!field->isVisible() || !field->isEnabled() || field->isReadOnly())
            continue;
        if (field->text().isEmpty()) {
            // An empty field gets an address, and a filled one gets " again" appended after its
            // current text.
            QTest::keyClicks(field, QStringLiteral("zed@tavrel.test"));
        } else {
            field->end(false);
            QTest::keyClicks(field, QStringLiteral(" again"));
        }
        // Completions offered for what was typed are left.
        if (QWidget* popup = QApplication::activePopupWidget(); popup && !qobject_cast<QMenu*>(popup))
            popup->close();
    }
    waitForEvents();
}

// Starts from the reset state with the window as surface 0 and, if the program starts on a page,
// that page as surface 1.
void SharingWalk::run(const Stretch& stretch)
{
    // Surfaces with these keys are walked elsewhere. addSurface notes them in m_metElsewhere
    // instead of walking them.
    m_leftToOthers = stretch.leftToOthers;
    m_hooks.reset();
    m_surfaces.append({QStringLiteral("window"),
                       QStringLiteral("window"),
                       QStringLiteral("the window"),
                       {},
                       {},
                       {},
                       {},
                       {},
                       0});
    // After a reset the window itself is the root, so this opener presses nothing.
    m_openers.append([this] { return m_hooks.window; });
    m_from.append(-1);
    m_fromMenu.append(false);
    m_gestureIds.append(QString());
    m_keys.insert(m_surfaces.constLast().key);
    if (auto* page = qobject_cast<TQViewController*>(m_hooks.page())) {
        const QString key = QStringLiteral("page ") + pageName(page) + QStringLiteral(" (from window)");
        m_surfaces.append({key, key, key, {QStringLiteral("as the window starts")}, {}, {}, {}, {}, 0});
        m_openers.append([this]() -> QWidget* {
            auto* shown = qobject_cast<TQViewController*>(m_hooks.page());
            return shown ? shown->view() : nullptr;
        });
        m_from.append(-1);
        m_fromMenu.append(false);
        m_gestureIds.append(QString());
        m_keys.insert(key);
    }
    // table() reports from m_first, so the surfaces passed through on the approach are left out of
    // the report.
    m_first = 0;
    if (!stretch.approach.isEmpty()) {
        m_first = approach(stretch.approach);
        if (m_first < 0) {
            m_hooks.reset();
            return;
        }
    }
    // m_surfaces grows inside walkSurface, so this loop also reaches every surface added while it
    // runs, in the order they were found.
    for (int next = m_first; next < m_surfaces.size(); ++next) {
        if (m_presses > kMostPresses) {
            m_problems << QStringLiteral("stopped after %1 presses").arg(m_presses);
            break;
        }
        walkSurface(next);
    }
    m_hooks.reset();
}

// Gestures are listed once from the first opening. Each is then found again by its identity on a
// freshly opened surface before it is pressed, because earlier presses may have changed the
// surface.
void SharingWalk::walkSurface(int index)
{
    QWidget* root = open(index);
    if (!root) {
        m_problems << QStringLiteral("“%1” did not open again").arg(m_surfaces.at(index).name);
        return;
    }
    const bool isMenu = qobject_cast<QMenu*>(root) != nullptr;
    // A menu root is walked through its items, and any other root through its controls and rows.
    const QList<Gesture> gestures = gesturesOf(root, isMenu);
    for (const Gesture& listed : gestures) {
        Surface& surface = m_surfaces[index];
        if (!listed.enabled) {
            surface.disabled << listed.name;
            continue;
        }
        if (!listed.leftBecause.isEmpty()) {
            surface.left << listed.name + QStringLiteral(" (") + listed.leftBecause + QLatin1Char(')');
            continue;
        }
        root = open(index);
        const std::optional<Gesture> gesture = findAgain(root, isMenu, listed.id);
        // A gesture that has vanished or become disabled since the listing is noted as a problem
        // and not pressed.
        if (!gesture || !gesture->enabled) {
            m_problems << QStringLiteral("“%1” of “%2” not found again").arg(listed.name, surface.name);
            continue;
        }
        surface.enabled << listed.name;
        ++m_presses;
        const int refusedBefore = m_hooks.refused();
        const Scene before = sceneOf(m_hooks);
        QList<ActionRequests::Request> asked;
        {
            // The recorder lives only in this block. Its requests are copied out before it ends
            // and sent after the block closes.
            ActionRequests::Recorder recorder;
            gesture->press();
            // What the press does shows in a moment: a request, something opened, or a question first.
            const auto answered = [&] {
                return !recorder.requests.isEmpty() || openedBetween(before, sceneOf(m_hooks)).root ||
                       hasSheet();
            };
            // A press that gives no request, no new surface and no question costs kQuiet.
            test::waitUntil(answered, kQuiet);
            for (int round = 0; round < 3 && hasSheet(); ++round) {
                answerSheets();
                test::waitUntil(answered, kQuiet);
            }
            // A row editor opened by the press is committed here, so it does not stay open into
            // the next press.
            commitRowEditor(m_hooks.window);
            asked = recorder.requests;
        }
        const Scene after = sceneOf(m_hooks);
        const Open shown = openedBetween(before, after);
        if (!asked.isEmpty()) {
            // What the press asked goes out as it was asked, and the state is put back after it.
            surface.sent << listed.name;
            for (const ActionRequests::Request& request : std::as_const(asked)) {
                ActionRequest sent;
                sent.manager = request.manager;
                sent.action = request.action;
                sent.parameters = request.parameters;
                ActionRequests::execute(sent, request.callback);
            }
        }
        // settle runs before refusals are counted, so refusals from the requests just sent are
        // included.
        m_hooks.settle();
        if (const int refused = m_hooks.refused() - refusedBefore; refused > 0) {
            surface.refused += refused;
            m_problems << QStringLiteral("“%1” of “%2”: the service refused %3")
                              .arg(listed.name, surface.name)
                              .arg(refused);
        }
        // The store is put back only after a press that sent something.
        if (!asked.isEmpty())
            m_hooks.restore();
        // Anything the press showed becomes a surface, or maps to a known one. The returned index
        // is not needed here.
        if (shown.root)
            addSurface(index, listed, isMenu, shown, false);
        const Scene now = sceneOf(m_hooks);
        // If the press sent something and the scene is unchanged, the surface may be stale, so the
        // next open replays it. If the scene changed, the walk resumes from the source when the
        // last opener's snapshot matches now. If nothing was sent and nothing changed, m_current
        // stays and the root is reused.
        if (!asked.isEmpty() && sameScene(before, now)) {
            // What it shows may be older than the store put back.
            m_current = -1;
        } else if (!sameScene(before, now)) {
            // Back where this surface came from, as it was (its lists follow the store put back): the
            // walk goes on from there.
            const bool back = m_opened.from == m_from.at(index) && m_opened.root &&
                              m_opened.root->isVisible() && m_opened.scene && sameScene(*m_opened.scene, now);
            m_current = back ? m_opened.from : -1;
            m_currentRoot = back ? m_opened.root : nullptr;
            m_currentScene = back ? m_opened.scene : nullptr;
        }
    }
}

// Returns the index of the surface, whether it already existed or was just added, or −1 when it is
// left to others or the cap is hit.
int SharingWalk::addSurface(int from, const Gesture& gesture, bool fromMenu, const Open& shown, bool onTheWay)
{
    // A page or window is known by its kind and by the page or window it came from; a tab by its page;
    // a menu or a strip by what opened it where it lies.
    const QString home = m_surfaces.at(from).home;
    QString key;
    // Examples: a menu from the window becomes "window › menu pull-down sortButton". A tab reached
    // from "page X (from window) › tab Y" becomes "page X (from window) › tab Z". A window becomes
    // "window “Share”". A page from the window becomes "page SharePage “Report” (from window)".
    if (shown.kind == QLatin1String("menu") || shown.kind == QLatin1String("strip"))
        key = home + QStringLiteral(" › ") + shown.kind + QLatin1Char(' ') + gesture.id;
    else if (shown.kind == QLatin1String("tab"))
        key = home.section(QStringLiteral(" › tab "), 0, 0) + QStringLiteral(" › tab ") + shown.name;
    else if (shown.kind == QLatin1String("window"))
        // A window shows its records alike wherever it was opened from.
        key = shown.kind + QLatin1Char(' ') + shown.name;
    else
        key = shown.kind + QLatin1Char(' ') + shown.name + QStringLiteral(" (from ") + contextOf(home) +
              QLatin1Char(')');
    // A known key is not walked twice: the existing surface's index is returned.
    if (m_keys.contains(key)) {
        for (int known = 0; known < m_surfaces.size(); ++known)
            if (m_surfaces.at(known).key == key)
                return known;
        return -1;
    }
    // Steps on the approach are exempt, so the path to where the walk begins can pass through
    // surfaces left to others.
    if (!onTheWay && m_leftToOthers.contains(key)) {
        m_metElsewhere.insert(key);
        return -1;
    }
    if (m_surfaces.size() >= kMostSurfaces) {
        m_problems << QStringLiteral("“%1” left: more than %2 surfaces").arg(key).arg(kMostSurfaces);
        return -1;
    }
    // Menus and strips share the home of the surface they lie on. Pages, windows and tabs become
    // their own home.
    const QString keyHome =
        shown.kind == QLatin1String("menu") || shown.kind == QLatin1String("strip") ? home : key;
    m_keys.insert(key);
    // The path is the source's path plus one step, "source name: gesture name", giving the route
    // from the start.
    QStringList path = m_surfaces.at(from).path;
    path << m_surfaces.at(from).name + QStringLiteral(": ") + gesture.name;
    m_surfaces.append({key, keyHome, key, path, {}, {}, {}, {}, 0});
    m_from.append(from);
    m_fromMenu.append(fromMenu);
    m_gestureIds.append(gesture.id);
    const QString gestureName = gesture.id;
    // Opens the source through its own opener, recursively back to the window, and prepares it. It
    // records that state as a place to come back to and then presses this gesture again by its
    // identity.
    m_openers.append([this, from, fromMenu, gestureName]() -> QWidget* {
        QWidget* root = m_openers.at(from)();
        if (!root)
            return nullptr;
        prepare(root);
        // Where the walk may come back to after a press on this surface that sent nothing.
        m_opened = {from, root, std::make_shared<Scene>(sceneOf(m_hooks))};
        return pressToOpen(root, fromMenu, gestureName);
    });
    return m_surfaces.size() - 1;
}

// Finds the gesture by identity and presses it. It then answers any question on the way and waits
// up to kAppears for something to show, returning null when nothing does.
QWidget* SharingWalk::pressToOpen(QWidget* from, bool fromMenu, const QString& gesture)
{
    const std::optional<Gesture> again = findAgain(from, fromMenu, gesture);
    if (!again)
        return nullptr;
    const Scene before = sceneOf(m_hooks);
    again->press();
    Open opened;
    test::waitUntil(
        [&] {
            // The question asked on the way is answered as it was the first time.
            if (hasSheet())
                answerSheets();
            opened = openedBetween(before, sceneOf(m_hooks));
            return opened.root != nullptr;
        },
        kAppears);
    return opened.root;
}

// Each step is matched against enabled gestures by shown name or by identity. It returns the index
// of the surface the last step opened, or −1 after noting which step failed.
int SharingWalk::approach(const QStringList& steps)
{
    int at = -1;
    for (const QString& step : steps) {
        // The first step is taken on the first page, or else on the window; each next one on what the
        // step before opened.
        QList<int> candidates{at};
        // The first step tries the starting page before the window when the program starts on one.
        if (at < 0)
            candidates = m_surfaces.size() > 1 ? QList<int>{1, 0} : QList<int>{0};
        std::optional<Gesture> gesture;
        int on = -1;
        bool isMenu = false;
        for (const int candidate : std::as_const(candidates)) {
            QWidget* root = open(candidate);
            isMenu = qobject_cast<QMenu*>(root) != nullptr;
            // Earlier candidates get a zero timeout and only the last one gets the full kAppears,
            // so a step that belongs to the window is not held up by the page.
            test::waitUntil(
                [&] {
                    for (const Gesture& each : gesturesOf(root, isMenu))
                        if (each.enabled && (each.name == step || each.id == step)) {
                            gesture = each;
                            return true;
                        }
                    return false;
                },
                candidate == candidates.constLast() ? kAppears : 0);
            if (gesture) {
                on = candidate;
                break;
            }
        }
        if (!gesture) {
            m_problems << QStringLiteral("“%1” not found on the way to where the walk begins").arg(step);
            return -1;
        }
        const Scene before = sceneOf(m_hooks);
        gesture->press();
        Open shown;
        test::waitUntil(
            [&] {
                if (hasSheet())
                    answerSheets();
                shown = openedBetween(before, sceneOf(m_hooks));
                return shown.root != nullptr;
            },
            kAppears);
        // The presses on the way change what is shown, so the next open replays the surface's
        // chain.
        m_current = -1;
        if (!shown.root) {
            m_problems << QStringLiteral("“%1” opened nothing on the way to where the walk begins").arg(step);
            return -1;
        }
        // onTheWay lets a surface left to others still be entered. A key already known returns the
        // existing surface's index.
        at = addSurface(on, *gesture, isMenu, shown, true);
        if (at < 0)
            return -1;
    }
    return at;
}

QString SharingWalk::table(const QString& role) const
{
    QString text;
    for (const Surface& surface : m_surfaces.mid(m_first)) {
        // One line per surface, for example "owner | the window | enabled: a, b | disabled: none |
        // sent: a | refused: 0". Empty lists read "none".
        text += QStringLiteral("%1 | %2 | enabled: %3 | disabled: %4 | sent: %5 | refused: %6\n")
                    .arg(role, surface.name)
                    .arg(surface.enabled.isEmpty() ? QStringLiteral("none")
                                                   : surface.enabled.join(QStringLiteral(", ")))
                    .arg(surface.disabled.isEmpty() ? QStringLiteral("none")
                                                    : surface.disabled.join(QStringLiteral(", ")))
                    .arg(surface.sent.isEmpty() ? QStringLiteral("none")
                                                : surface.sent.join(QStringLiteral(", ")))
                    .arg(surface.refused);
    }
    return text;
}

} // namespace tavrel::test
