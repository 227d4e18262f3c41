#include "DocumentViewsFixture.h"
#include "actions/DocumentActions.h"
#include "controls/BasicPopUpButton.h"
#include "controls/TQAnimatingBar.h"
#include "controls/TQBigDocumentTableCell.h"
#include "controls/TQBoxButton.h"
#include "controls/TQContactTableCell.h"
#include "controls/TQDynamicTableView.h"
#include "controls/TQFloatingWindow.h"
#include "controls/TQPermissionTableCell.h"
#include "controls/TQSwitchButton.h"
#include "controls/TQTriSwitchButton.h"
#include "documents/TQAllItemsCommands.h"
#include "documents/TQAllItemsController.h"
#include "documents/TQFileViewController.h"
#include "model/DocumentRights.h"
#include "model/Mail.h"
#include "model/SharingRoles.h"
#include "model/TQACLEntry.h"
#include "pipeline/TQQueueManager.h"
#include "platform/runtime/Invocation.h"
#include "platform/runtime/OperationQueue.h"
#include "platform/runtime/Timing.h"
#include "platform/ui/CommandValidation.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "sharing/PermissionRowsModel.h"
#include "sharing/SharingClasses.h"
#include "sharing/TQPermissionTableCell2.h"
#include "sharing/TQQuickLinkPermissionController.h"
#include "sharing/TQQuickPermissionController.h"
#include "sharing/TQSharingContactsController.h"
#include "sharing/TQSharingDetailsController.h"
#include "window/ActionError.h"
#include "window/ActionRequests.h"
#include "window/TQNavigationController.h"

#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <array>
#include <functional>
#include <iostream>

namespace tavrel {

// Takes the errors that travel up the responder chain to the banner.
class RightsErrors : public QObject, public CommandResponder
{
    Q_OBJECT
public:
    void processActionError(QObject* sender)
    {
        errors.append(ActionError::error(sender));
        if (const auto* failure = qobject_cast<ActionError*>(sender))
            requestNumbers.append(failure->requestNumber());
    }
    const CommandTable& commandTable() const override
    {
        static const CommandTable table = CommandTableOf<RightsErrors>().on(
            Commands::processActionError, &RightsErrors::processActionError);
        return table;
    }
    QList<Error> errors;
    QList<quint64> requestNumbers;
};

namespace {

const QString kUser = QStringLiteral("demo@tavrel.test");
const QString kAnn = QStringLiteral("ann@tavrel.test");
const QString kZed = QStringLiteral("zed@tavrel.test");

// The user's role on each document: owner (the user's own), a writer whose writers may invite, a
// writer who may not, a commenter and a reader; bob owns the others. Each role has a document for the
// view of one ("<role>-one") and one for a mixed selection ("<role>-two") beside a document of the
// user's own ("mine-<role>"). Ann reads every document, and anyone with the link may view it.
const char* const kRoles[] = {"owner", "invite", "writer", "commenter", "reader"};
const char* const kWalkedSurfaces[] = {"menu", "visibility", "strip", "detail", "window"};
constexpr int kDocumentsPerRole = 3 + int(std::size(kWalkedSurfaces));

QByteArray seed()
{
    QJsonArray documents;
    const auto add = [&documents](const QString& id, const QString& role) {
        QJsonObject document{{"resourceId", "document:" + id}, {"kind", "document"}, {"title", id}};
        QJsonArray acl{QJsonObject{{"scope", "user"}, {"value", kAnn}, {"role", "reader"}},
                       QJsonObject{{"scope", "default"}, {"role", "reader"}, {"key", "k-" + id}}};
        if (role != QLatin1String("owner")) {
            document.insert("owner", "bob@example.org");
            document.insert("writersCanInvite", role == QLatin1String("invite"));
            QJsonObject mine{{"scope", "user"}, {"value", kUser}};
            mine.insert("role", role.endsWith(QLatin1String("writer")) || role == QLatin1String("invite")
                                    ? "writer"
                                    : "reader");
            if (role == QLatin1String("commenter"))
                mine.insert("additionalRoles", QJsonArray{"commenter"});
            acl.append(mine);
        }
        document.insert("acl", acl);
        documents.append(document);
    };
    for (const char* role : kRoles) {
        const QString name = QLatin1String(role);
        add(name + "-one", name);
        add(name + "-two", name);
        add("mine-" + name, QStringLiteral("owner"));
        // One document of the role for each surface the walk presses everything on.
        for (const char* surface : kWalkedSurfaces)
            add(name + "-" + QLatin1String(surface), name);
    }
    const QJsonObject all{
        {"owner", QJsonObject{{"email", kUser}, {"name", "Demo User"}}},
        {"contacts", QJsonArray{QJsonObject{{"id", "c1"},
                                            {"name", "Ann Lee"},
                                            {"emails", QJsonArray{QJsonObject{{"address", kAnn}}}}},
                                QJsonObject{{"id", "c2"},
                                            {"name", "Zed"},
                                            {"emails", QJsonArray{QJsonObject{{"address", kZed}}}}}}},
        {"documents", documents}};
    return QJsonDocument(all).toJson(QJsonDocument::Compact);
}

// The controls of the table, in its order.
enum Control { RoleSwitch, LinkSwitch, Visibility, CopyLink, Remove, Rename, Share, ChangeOwner, kControls };
const char* const kControlNames[] = {"role switch", "link-row switch", "visibility", "Copy Link",
                                     "remove",      "Rename",          "Share…",     "Change Owner"};

// --- The walk of every control that can send a change ---

// What one surface offered a role: the controls enabled and not, by name, and what the service
// refused of what they sent.
struct Walked
{
    QStringList enabled;
    QStringList disabled;
    int refused = 0;
};

// The controls a user presses on a surface, in their order: switches, buttons and pull-downs, the
// ones each row shows included. Found by kind, not by name, so that a control added later is
// walked too.
QList<QWidget*> controlsOf(QWidget* root)
{
    QList<QWidget*> found;
    if (!root)
        return found;
    for (QWidget* widget : root->findChildren<QWidget*>())
        if (widget->isVisible() &&
            (qobject_cast<TQSwitchButton*>(widget) || qobject_cast<QAbstractButton*>(widget)))
            found << widget;
    return found;
}

QString nameOf(QWidget* control)
{
    QString name = control->objectName();
    if (const auto* button = qobject_cast<QAbstractButton*>(control); button && !button->text().isEmpty())
        name += (name.isEmpty() ? "" : " ") + QStringLiteral("“%1”").arg(button->text());
    return name.isEmpty() ? QString::fromLatin1(control->metaObject()->className()) : name;
}

void chooseFromMenu(QMenu* menu, QAction* item)
{
    if (!test::waitUntil([menu] { return menu->isVisible(); }, 3000))
        return;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    if (menu->isVisible())
        menu->close();
}

// Presses the control as a user does: a role switch to another role, a pull-down's first choice
// that changes something, any other button by a click.
void press(QWidget* control)
{
    if (auto* role = qobject_cast<TQSwitchButton*>(control)) {
        const int y = role->height() / 2;
        QPoint to(role->width() - 3, y); // reader, of two positions
        if (qobject_cast<TQTriSwitchButton*>(role))
            to = role->state() == SharingPermissions::Writer ? QPoint(role->width() / 2, y) : QPoint(3, y);
        else if (role->state() == SharingPermissions::Reader)
            to = QPoint(3, y);
        QTest::mouseClick(role, Qt::LeftButton, {}, to);
        return;
    }
    if (auto* pulldown = qobject_cast<BasicPopUpButton*>(control)) {
        QTest::mouseClick(pulldown, Qt::LeftButton);
        QMenu* menu = pulldown->menu();
        if (!menu || !test::waitUntil([menu] { return menu->isVisible(); }, 3000))
            return;
        for (QAction* item : menu->actions())
            if (item->isVisible() && item->isEnabled() && !item->isSeparator() && !item->isChecked() &&
                !item->menu()) {
                chooseFromMenu(menu, item);
                return;
            }
        menu->close();
        return;
    }
    // A button with a menu of its own runs the menu modally: its first choice that changes something
    // is taken once it shows.
    QMenu* menu = nullptr;
    if (auto* button = qobject_cast<QPushButton*>(control))
        menu = button->menu();
    else if (auto* tool = qobject_cast<QToolButton*>(control))
        menu = tool->menu();
    if (menu) {
        // Looked for on each turn of the menu's own loop.
        auto* watch = new QTimer(menu);
        watch->setInterval(20);
        QObject::connect(watch, &QTimer::timeout, menu, [menu, watch] {
            if (!menu->isVisible())
                return;
            watch->deleteLater();
            watch->stop();
            for (QAction* item : menu->actions())
                if (item->isVisible() && item->isEnabled() && !item->isSeparator() && !item->isChecked() &&
                    !item->menu()) {
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
                    return;
                }
            menu->close();
        });
        watch->start();
    }
    QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
}

class WalkTable
{
public:
    void add(const char* surface, const char* role, const Walked& walked)
    {
        m_text += QStringLiteral("%1 | %2 | %3 | %4 | %5\n")
                      .arg(QLatin1String(surface), -22)
                      .arg(QLatin1String(role), -9)
                      .arg(walked.enabled.isEmpty() ? QStringLiteral("none") : walked.enabled.join(", "))
                      .arg(walked.disabled.isEmpty() ? QStringLiteral("none") : walked.disabled.join(", "))
                      .arg(walked.refused);
    }
    std::string text() const
    {
        return "\nsurface                | role      | enabled (pressed) | disabled | refused\n" +
               m_text.toStdString();
    }

private:
    QString m_text;
};

class SharingRightsTest : public test::DocumentViewsFixture
{
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        startWithSeed(seed().constData(), int(std::size(kRoles)) * kDocumentsPerRole);
        ASSERT_FALSE(HasFatalFailure());
        SharingClasses::registerClasses();
        ResponderChain::setApplicationDelegate(&m_errors);
        // The rows' visibility buttons open their menus online.
        ApplicationServices::instance()->connectionStatus()->setOnline(true);
    }
    void TearDown() override
    {
        if (m_strip) {
            keepPopoversOf(m_strip->view());
            test::waitUntil([this] { return !m_strip->quickLook()->hasDownloadsInFlight(); }, 20000);
        }
        m_strip.reset();
        for (QWidget* shown : m_shown) {
            keepPopoversOf(shown);
            delete shown;
        }
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top != list->view())
                top->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ResponderChain::setApplicationDelegate(nullptr);
        SharingClasses::unregisterClasses();
        DocumentViewsFixture::TearDown();
    }

    // --- The service ---
    QJsonObject serviceDocument(const QString& id) const
    {
        const QJsonObject all = QJsonDocument::fromJson(m_account.service.exportSeed()).object();
        for (const QJsonValue& document : all.value(QStringLiteral("documents")).toArray())
            if (document.toObject().value(QStringLiteral("resourceId")).toString() == "document:" + id)
                return document.toObject();
        return {};
    }
    // A person's role ("owner", "writer", "reader" ...; empty for none) or, for "link", the general
    // rule as "<role>" with "+link" while it has one; empty while private.
    QString serviceRole(const QString& id, const QString& who) const
    {
        const QJsonObject document = serviceDocument(id);
        if (who != QLatin1String("link") && document.value(QStringLiteral("owner")).toString() == who)
            return QStringLiteral("owner");
        for (const QJsonValue& each : document.value(QStringLiteral("acl")).toArray()) {
            const QJsonObject rule = each.toObject();
            const QString scope = rule.value(QStringLiteral("scope")).toString();
            if (who == QLatin1String("link") && scope == QLatin1String("default"))
                return rule.value(QStringLiteral("role")).toString() +
                       (rule.value(QStringLiteral("key")).toString().isEmpty() ? "" : "+link");
            if (scope == QLatin1String("user") && rule.value(QStringLiteral("value")).toString() == who)
                return rule.value(QStringLiteral("role")).toString();
        }
        return {};
    }
    int changesSent() const
    {
        int count = 0;
        for (const auto& sent : m_account.service.journal())
            count += sent.method != QLatin1String("GET");
        return count;
    }
    // What the service answered to a change meant to make `who` `wanted` on the documents the user
    // may share among `ids`: "accepted" once they all show it and the others kept theirs, else the
    // error that reached the banner.
    std::string answer(const QStringList& ids, const QStringList& permitted, const QString& who,
                       const QString& wanted)
    {
        // A control offered where the user may change nothing could only be refused.
        if (permitted.isEmpty()) {
            test::waitUntil([this] { return !m_errors.errors.isEmpty(); }, 20000);
            const std::string said = m_errors.errors.isEmpty()
                                         ? std::string("no answer")
                                         : m_errors.errors.constFirst().localizedDescription().toStdString();
            m_errors.errors.clear();
            return "refused: " + said;
        }
        QMap<QString, QString> before;
        for (const QString& id : ids)
            before[id] = m_before.value(id + who);
        const auto settled = [&] {
            for (const QString& id : ids)
                if (serviceRole(id, who) != (permitted.contains(id) ? wanted : before[id]))
                    return false;
            return true;
        };
        if (test::waitUntil([&] { return settled() || !m_errors.errors.isEmpty(); }, 20000) && settled()) {
            settle();
            return "accepted";
        }
        const std::string said = m_errors.errors.isEmpty()
                                     ? std::string("no answer")
                                     : m_errors.errors.constFirst().localizedDescription().toStdString();
        m_errors.errors.clear();
        return "refused: " + said;
    }
    // The views' requests, and the re-reads that follow them, have all ended: the next gesture meets
    // rows that no longer change under it.
    void settle()
    {
        test::waitUntil(
            [this] {
                for (const QPointer<TQViewController>& view : m_views)
                    if (view && view->runningActions() > 0)
                        return false;
                return list->runningActions() == 0;
            },
            20000);
        QCoreApplication::processEvents();
    }
    void remember(const QStringList& ids)
    {
        for (const QString& id : ids)
            for (const QString& who : {kAnn, kZed, QStringLiteral("link")})
                m_before[id + who] = serviceRole(id, who);
    }

    // --- Gestures ---
    static void clickMenuItem(QMenu* menu, QAction* item)
    {
        ASSERT_TRUE(test::waitUntil([menu] { return menu->isVisible(); }, 3000));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        if (menu->isVisible())
            menu->close();
    }
    // Drags the switch to the other role (reader on the right, writer on the left).
    static void flip(TQSwitchButton* role)
    {
        const int y = role->height() / 2;
        const QPoint to =
            role->state() == SharingPermissions::Reader ? QPoint(3, y) : QPoint(role->width() - 3, y);
        QTest::mouseClick(role, Qt::LeftButton, {}, to);
    }
    static void clickRemove(TQSharingContactsController* people, int row)
    {
        auto* cell = dynamic_cast<TQContactTableCell*>(people->dynamicTable()->preparedCell(row));
        ASSERT_NE(cell, nullptr);
        const QRectF frame = cell->frameForActionCellInBounds(QRectF(people->dynamicTable()->rectOfRow(row)));
        QTest::mouseClick(people->dynamicTable()->viewport(), Qt::LeftButton, {}, frame.center().toPoint());
    }
    static int rowOfPerson(TQSharingContactsController* people, const QString& address)
    {
        for (int row = 0; row < people->rowCount(); ++row)
            if (const auto person = people->personAtRow(row); person && person->address() == address)
                return row;
        return -1;
    }
    static int linkRow(TQSharingContactsController* people)
    {
        for (int row = 0; row < people->rowCount(); ++row)
            if (people->isLinkRow(row))
                return row;
        return -1;
    }
    template <class List> List* show(List* people)
    {
        people->view()->resize(560, 460);
        EXPECT_TRUE(test::showAndExpose(people->view()));
        people->viewDidInstall();
        m_shown.append(people->view());
        m_views.append(people);
        return people;
    }
    // An item of the list's row menu, validated as the menu is when it opens.
    QAction* rowMenuItem(QLatin1String command)
    {
        QMenu* menu = list->rowMenu();
        CommandValidation::validateMenu(menu, list->tableView());
        for (QAction* item : menu->actions())
            if (UserInterfaceItem::command(item) == command)
                return item;
        return nullptr;
    }
    // Scrolls the list to the row, as a user does before clicking it.
    static void scrollToRow(TQAllItemsController* in, int row)
    {
        if (row < 0)
            return;
        in->tableView()->scrollTo(in->tableView()->model()->index(row, 0),
                                  QAbstractItemView::PositionAtCenter);
        QCoreApplication::processEvents();
    }
    // The row's visibility menu, opened by a press on its button; none when it does not open.
    QMenu* openVisibilityMenu(const QString& id)
    {
        const int row = rowOf("document:" + id);
        scrollToRow(list.get(), row);
        auto* cell = dynamic_cast<TQBigDocumentTableCell*>(list->dataCellForRow(row));
        if (!cell)
            return nullptr;
        const QRectF frame = cell->frameForPermissionCellInBounds(QRectF(list->tableView()->rectOfRow(row)));
        QTest::mousePress(list->table()->viewport(), Qt::LeftButton, {}, frame.center().toPoint());
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu && menu->objectName() == QLatin1String("visibilityMenu") ? menu : nullptr;
    }
    QMessageBox* sheet() const
    {
        for (QMessageBox* box : list->view()->window()->findChildren<QMessageBox*>())
            if (box->isVisible())
                return box;
        return nullptr;
    }
    // What the share-with and change-owner dialogs send for the documents.
    void sendRoles(const QStringList& ids, const TQACLEntry& person)
    {
        QVariantList documents;
        for (const QString& id : ids)
            documents.append(QVariant::fromValue(ManagedObjectPtr(entry(id))));
        ActionRequests::execute(
            DocumentActions::setPermissions({QStringLiteral("share_test"), list.get()}, documents, {person}),
            Invocation::invocationWithFunction(QString(), [this](Invocation& reply) {
                const Error error =
                    ActionError::errorFromValue(reply.argument(Invocation::kFirstArgument + 1));
                if (!error.isNull())
                    m_errors.errors.append(error);
                return QVariant();
            }));
    }
    std::shared_ptr<FileEntryAbstract> entry(const QString& id) const
    {
        return DocumentViewsFixture::entry("document:" + id);
    }

    // --- The walk ---
    int refused() const { return m_account.service.refusedRequests(); }
    // Every request the walk's gestures sent has been answered, and the views took the answers.
    void settleAll()
    {
        TQQueueManager* queue = m_account.session->queueManager();
        test::waitUntil(
            [&] {
                if (queue &&
                    queue->heavyQueue()->operationCount() + queue->lightQueue()->operationCount() > 0)
                    return false;
                for (const QPointer<TQViewController>& view : m_views)
                    if (view && view->runningActions() > 0)
                        return false;
                return TQQuickPermissionController::permisssionController()->runningActions() == 0 &&
                       TQQuickLinkPermissionController::linkController()->runningActions() == 0 &&
                       list->runningActions() == 0;
            },
            20000);
        QCoreApplication::processEvents();
        m_errors.errors.clear();
    }
    // The process-wide popovers' windows go with the window they were last attached to: they are
    // taken off a window before it goes (the program's windows live as long as the popovers).
    static void keepPopoversOf(QWidget* going)
    {
        closePopovers();
        for (TQModalContentController* popover : std::initializer_list<TQModalContentController*>{
                 TQQuickPermissionController::permisssionController(),
                 TQQuickLinkPermissionController::linkController()})
            if (QWidget* window = popover->window(); window && going)
                for (QWidget* up = window->parentWidget(); up; up = up->parentWidget())
                    if (up == going) {
                        window->setParent(nullptr);
                        break;
                    }
    }
    static void closePopovers()
    {
        for (TQModalContentController* popover : std::initializer_list<TQModalContentController*>{
                 TQQuickPermissionController::permisssionController(),
                 TQQuickLinkPermissionController::linkController()})
            if (popover->window() && popover->window()->isVisible()) {
                popover->window()->close();
                test::waitUntil([popover] { return !shown(popover); }, 3000);
            }
    }
    // A popover's window goes with the main window it was attached to, and comes again when it opens.
    static bool shown(TQModalContentController* popover)
    {
        return popover->window() && popover->window()->isVisible();
    }
    // The content of the quick popover a click opened; none when none opened.
    static QWidget* openedPopover()
    {
        TQQuickPermissionController* person = TQQuickPermissionController::permisssionController();
        TQQuickLinkPermissionController* link = TQQuickLinkPermissionController::linkController();
        test::waitUntil([&] { return shown(person) || shown(link); }, 3000);
        if (shown(person))
            return person->currentContent();
        return shown(link) ? link->currentContent() : nullptr;
    }
    // A sheet the gesture asked, answered with its default button.
    void answerSheets()
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            for (QMessageBox* box : top->findChildren<QMessageBox*>())
                if (box->isVisible() && box->defaultButton())
                    box->defaultButton()->click();
    }
    // Windows a gesture opened (a dialog of its own): closed again, as the user would.
    void closeWindowsBut(const QSet<QWidget*>& kept)
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && !kept.contains(top) && !qobject_cast<QMenu*>(top) &&
                top != TQQuickPermissionController::permisssionController()->window() &&
                top != TQQuickLinkPermissionController::linkController()->window())
                top->close();
    }
    static QSet<QWidget*> shownWindows()
    {
        QSet<QWidget*> shown;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible())
                shown.insert(top);
        return shown;
    }

    // Presses every enabled control of the surface `open` shows, one after another, showing the
    // surface afresh before each press (a press may close it, or rebuild its rows).
    void walk(Walked& walked, const std::function<QWidget*()>& open, const QString& prefix = {},
              const std::function<bool(QWidget*)>& walkedElsewhere = {})
    {
        for (int at = 0; at < 40; ++at) {
            QList<QWidget*> controls = controlsOf(open());
            if (walkedElsewhere)
                controls.removeIf(walkedElsewhere);
            if (at >= controls.size())
                return;
            QWidget* control = controls.at(at);
            const QString name = prefix + nameOf(control);
            if (!control->isEnabled()) {
                walked.disabled << name;
                continue;
            }
            walked.enabled << name;
            const QSet<QWidget*> kept = shownWindows();
            press(control);
            answerSheets();
            settleAll();
            closeWindowsBut(kept);
        }
    }
    // The items of a menu and of its submenus that a user can choose, in their order.
    static QList<QAction*> choicesOf(QMenu* menu)
    {
        QList<QAction*> found;
        for (QAction* item : menu->actions()) {
            if (!item->isVisible() || item->isSeparator())
                continue;
            if (item->menu()) {
                if (item->isEnabled())
                    found << choicesOf(item->menu());
                else
                    found << item;
            } else {
                found << item;
            }
        }
        return found;
    }
    // Chooses an item of the open menu, or of one of its submenus, by the mouse.
    static void choose(QMenu* menu, QAction* item)
    {
        if (menu->actions().contains(item)) {
            chooseFromMenu(menu, item);
            return;
        }
        for (QAction* parent : menu->actions())
            if (QMenu* submenu = parent->menu(); submenu && submenu->actions().contains(item)) {
                QTest::mouseMove(menu, menu->actionGeometry(parent).center());
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(parent).center());
                if (!test::waitUntil([submenu] { return submenu->isVisible(); }, 3000))
                    item->trigger();
                else
                    chooseFromMenu(submenu, item);
                if (menu->isVisible())
                    menu->close();
                return;
            }
    }
    // Walks a menu's choices: what each sends is held back until it has closed its sheets and
    // windows, then sent as it was asked. The choices that only show or open the document (a view,
    // an application, the printer, a download) send no change and are left.
    void walkMenu(Walked& walked, const std::function<QMenu*()>& open)
    {
        static const QSet<QString> showsOnly{Commands::open,        Commands::openFile,
                                             Commands::openWith,    Commands::chooseApplication,
                                             Commands::showPreview, Commands::showSharingContacts,
                                             Commands::organize,    Commands::download,
                                             Commands::printEntity, Commands::openInBrowser};
        static const QSet<QString> reads{DocumentActions::kGetFile, DocumentActions::kGetFiles,
                                         DocumentActions::kOpenDocument, DocumentActions::kGenerateThumbnail,
                                         DocumentActions::kFetchAccessList};
        for (int at = 0; at < 60; ++at) {
            QMenu* menu = open();
            if (!menu)
                return;
            const QList<QAction*> items = choicesOf(menu);
            if (at >= items.size()) {
                menu->close();
                return;
            }
            QAction* item = items.at(at);
            const QString name = item->text().remove(QLatin1Char('&'));
            if (!item->isEnabled() || showsOnly.contains(UserInterfaceItem::command(item))) {
                if (!item->isEnabled())
                    walked.disabled << name;
                menu->close();
                continue;
            }
            walked.enabled << name;
            const QSet<QWidget*> kept = shownWindows();
            QList<ActionRequests::Request> asked;
            {
                ActionRequests::Recorder recorder;
                choose(menu, item);
                answerSheets();
                // Rename opens the row's editor: a new name, and Return.
                QLineEdit* editor = nullptr;
                if (UserInterfaceItem::command(item) == Commands::rename)
                    test::waitUntil(
                        [&] {
                            for (QLineEdit* each :
                                 QApplication::activeWindow()
                                     ? QApplication::activeWindow()->findChildren<QLineEdit*>()
                                     : list->view()->findChildren<QLineEdit*>())
                                if (each->isVisible())
                                    editor = each;
                            return editor != nullptr;
                        },
                        3000);
                if (editor) {
                    QTest::keyClicks(editor, QStringLiteral(" walked"));
                    QTest::keyClick(editor, Qt::Key_Return);
                }
                QCoreApplication::processEvents();
                answerSheets();
                asked = recorder.requests;
            }
            closeWindowsBut(kept);
            for (const ActionRequests::Request& request : asked)
                if (!reads.contains(request.action)) {
                    ActionRequest sent;
                    sent.manager = request.manager;
                    sent.action = request.action;
                    sent.parameters = request.parameters;
                    ActionRequests::execute(sent, request.callback);
                }
            settleAll();
        }
    }
    // Presses the part of each row of a people list that removes the person or the link, and opens
    // the popover of each row's role icon to walk it; the user's own row last, as leaving ends the
    // walk of the document.
    void walkRows(Walked& walked, Walked& popovers, TQSharingContactsController* people, bool ownRow = true)
    {
        QSet<QString> done;
        const auto keyOf = [people](int row) {
            const auto person = people->personAtRow(row);
            return person ? person->address() : QStringLiteral("link");
        };
        const auto next = [&]() -> int {
            int mine = -1;
            for (int row = 0; row < people->rowCount(); ++row) {
                if (done.contains(keyOf(row)))
                    continue;
                if (keyOf(row) == kUser)
                    mine = row;
                else
                    return row;
            }
            return ownRow ? mine : -1;
        };
        for (int row = next(); row >= 0; row = next()) {
            const QString key = keyOf(row);
            done.insert(key);
            TQDynamicTableView* table = people->dynamicTable();
            const QRectF bounds(table->rectOfRow(row));
            if (auto* icons = dynamic_cast<TQPermissionTableCell2*>(table->preparedCell(row));
                icons && !icons->actionCells().isEmpty()) {
                const QPoint icon = icons->frameForActionCellInBounds(bounds, 0).center().toPoint();
                walk(
                    popovers,
                    [&]() -> QWidget* {
                        closePopovers();
                        for (int each = 0; each < people->rowCount(); ++each)
                            if (keyOf(each) == key) {
                                QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                                                  QPoint(icon.x(), table->rectOfRow(each).center().y()));
                                return openedPopover();
                            }
                        return nullptr;
                    },
                    key + ": ");
                closePopovers();
            }
            for (int each = 0; each < people->rowCount(); ++each) {
                if (keyOf(each) != key)
                    continue;
                const QString name = "remove " + key;
                if (!people->rowsModel()->index(each).data(PermissionRowsModel::RemovableRole).toBool()) {
                    walked.disabled << name;
                    break;
                }
                walked.enabled << name;
                clickRemove(people, each);
                answerSheets();
                settleAll();
                break;
            }
        }
    }
    Walked walkRowMenu(const QString& id);
    Walked walkVisibilityMenu(const QString& id);
    Walked walkPhotoStrip(const QString& id, Walked& popovers);
    Walked walkDetailView(const QString& id, Walked& popovers);
    Walked walkSharingWindow(const QStringList& ids, Walked& popovers);

    struct Outcome
    {
        bool enabled = false;
        std::string answer;
    };
    using Row = std::array<Outcome, kControls>;
    Row runOne(const QString& id);
    Row runSeveral(const QStringList& ids);

    RightsErrors m_errors;
    // The list whose rows' photo strips the walk unwinds: the list's own provider, which gives the
    // rows their people.
    std::unique_ptr<TQAllItemsController> m_strip;
    QMap<QString, QString> m_before;
    QList<QPointer<QWidget>> m_shown;
    QList<QPointer<TQViewController>> m_views;
};

SharingRightsTest::Row SharingRightsTest::runOne(const QString& id)
{
    Row row;
    const QStringList ids{id};
    const QStringList permitted = DocumentRights::of(*entry(id), kUser).mayShare() ? ids : QStringList();
    remember(ids);
    auto* people = show(new TQSharingContactsController);
    people->setItem(entry(id));
    const auto unanswered = [&](Outcome& outcome, int sentBefore) {
        // A disabled control sends nothing, whatever is done to it.
        outcome.answer = changesSent() == sentBefore ? "nothing sent" : "sent!";
    };

    // Ann's role switch, then the link row's.
    for (const Control control : {RoleSwitch, LinkSwitch}) {
        const int at = control == RoleSwitch ? rowOfPerson(people, kAnn) : linkRow(people);
        auto* role = qobject_cast<TQSwitchButton*>(people->rowControl(at));
        if (!role) {
            row[control].answer = "no switch";
            continue;
        }
        const int sent = changesSent();
        row[control].enabled = role->isEnabled();
        flip(role);
        if (!row[control].enabled)
            unanswered(row[control], sent);
        else
            row[control].answer =
                answer(ids, permitted, control == RoleSwitch ? kAnn : QStringLiteral("link"),
                       control == RoleSwitch ? QStringLiteral("writer") : QStringLiteral("writer+link"));
        remember(ids);
    }

    // The row's visibility pull-down: public on the web, without the link.
    list->tableView()->setFocus();
    select({"document:" + id});
    if (QMenu* menu = openVisibilityMenu(id)) {
        QAction* publicly = menu->actions().value(3);
        row[Visibility].enabled = publicly && publicly->isEnabled();
        const int sent = changesSent();
        clickMenuItem(menu, publicly);
        if (!row[Visibility].enabled)
            unanswered(row[Visibility], sent);
        else
            row[Visibility].answer = answer(ids, permitted, QStringLiteral("link"), QStringLiteral("reader"));
        remember(ids);
    } else {
        row[Visibility].answer = "no menu";
    }

    // Copy Link turns the link on again.
    select({"document:" + id});
    if (QAction* copy = rowMenuItem(Commands::getLinkToShare);
        copy && (row[CopyLink].enabled = copy->isEnabled())) {
        copy->trigger();
        row[CopyLink].answer = answer(ids, permitted, QStringLiteral("link"), QStringLiteral("reader+link"));
        remember(ids);
    }

    // Ann's remove button.
    const int ann = rowOfPerson(people, kAnn);
    row[Remove].enabled = people->rowsModel()->index(ann).data(PermissionRowsModel::RemovableRole).toBool();
    {
        const int sent = changesSent();
        clickRemove(people, ann);
        if (!row[Remove].enabled)
            unanswered(row[Remove], sent);
        else
            row[Remove].answer = answer(ids, permitted, kAnn, QString());
        remember(ids);
    }

    // Rename, as the row's editor asks it.
    if (QAction* rename = rowMenuItem(Commands::rename);
        rename && (row[Rename].enabled = rename->isEnabled())) {
        list->dataProvider()->setData(list->dataProvider()->index(rowOf("document:" + id)), id + " renamed");
        row[Rename].answer =
            test::waitUntil(
                [&] { return m_account.service.documentTitle("document:" + id) == id + " renamed"; }, 20000)
                ? "accepted"
                : "refused";
    }
    // Share… and Change Owner: what their dialogs send.
    if (QAction* share = rowMenuItem(Commands::share); share && (row[Share].enabled = share->isEnabled())) {
        sendRoles(ids, TQACLEntry(TQACLEntry::User, TQACLEntry::Reader, kZed));
        row[Share].answer = answer(ids, permitted, kZed, QStringLiteral("reader"));
        remember(ids);
    }
    {
        QAction item;
        UserInterfaceItem::setCommand(&item, Commands::changeOwnership);
        UserInterfaceItem::setTag(&item, TQAllItemsController::kChangeOwnerTag);
        row[ChangeOwner].enabled =
            ResponderChain::validate(Commands::changeOwnership, &item, list->documentCommands());
    }
    if (row[ChangeOwner].enabled) {
        sendRoles(ids, TQACLEntry(TQACLEntry::User, TQACLEntry::Owner, kZed));
        row[ChangeOwner].answer = answer(ids, ids, kZed, QStringLiteral("owner"));
    }
    return row;
}

SharingRightsTest::Row SharingRightsTest::runSeveral(const QStringList& ids)
{
    Row row;
    QStringList permitted;
    for (const QString& id : ids)
        if (DocumentRights::of(*entry(id), kUser).mayShare())
            permitted << id;
    remember(ids);
    auto* details = new TQSharingDetailsController;
    SharingPermissions::Items items;
    for (const QString& id : ids)
        items.append(entry(id));
    details->setItems(items);
    show(details);

    // Ann's role pull-down, then the link row's: "Can edit".
    for (const Control control : {RoleSwitch, LinkSwitch}) {
        const int at = control == RoleSwitch ? rowOfPerson(details, kAnn) : linkRow(details);
        details->rowControl(at);
        BasicPopUpButton* pulldown = details->roleControlOfRow(at);
        if (!pulldown) {
            row[control].answer = "no pull-down";
            continue;
        }
        row[control].enabled = pulldown->isEnabled();
        const int sent = changesSent();
        QTest::mouseClick(pulldown, Qt::LeftButton);
        if (!row[control].enabled) {
            row[control].answer =
                !pulldown->menu()->isVisible() && changesSent() == sent ? "nothing sent" : "opened!";
            continue;
        }
        clickMenuItem(pulldown->menu(), pulldown->menu()->actions().at(2));
        row[control].answer =
            answer(ids, permitted, control == RoleSwitch ? kAnn : QStringLiteral("link"),
                   control == RoleSwitch ? QStringLiteral("writer") : QStringLiteral("writer+link"));
        remember(ids);
    }

    // The privacy pop-up: public on the web.
    BasicPopUpButton* privacy = details->privacySettings();
    row[Visibility].enabled = privacy->isEnabled();
    {
        const int sent = changesSent();
        QTest::mouseClick(privacy, Qt::LeftButton);
        if (!row[Visibility].enabled) {
            row[Visibility].answer =
                !privacy->menu()->isVisible() && changesSent() == sent ? "nothing sent" : "opened!";
        } else {
            clickMenuItem(privacy->menu(), privacy->menu()->actions().at(2));
            row[Visibility].answer = answer(ids, permitted, QStringLiteral("link"), QStringLiteral("reader"));
            remember(ids);
        }
    }

    // Copy Link of the list's selection: the documents the user may not share are left, once the
    // user agrees.
    list->tableView()->setFocus();
    QStringList selected;
    for (const QString& id : ids)
        selected << "document:" + id;
    select(selected);
    if (QAction* copy = rowMenuItem(Commands::getLinkToShare);
        copy && (row[CopyLink].enabled = copy->isEnabled())) {
        copy->trigger();
        if (permitted.size() < ids.size()) {
            EXPECT_TRUE(test::waitUntil([this] { return sheet() != nullptr; }, 5000)) << "asked first";
            if (QMessageBox* asked = sheet())
                asked->defaultButton()->click();
        }
        row[CopyLink].answer = answer(ids, permitted, QStringLiteral("link"), QStringLiteral("reader+link"));
        remember(ids);
    }

    // Ann's remove button, which takes her from every document.
    const int ann = rowOfPerson(details, kAnn);
    row[Remove].enabled = details->rowsModel()->index(ann).data(PermissionRowsModel::RemovableRole).toBool();
    {
        const int sent = changesSent();
        clickRemove(details, ann);
        if (!row[Remove].enabled)
            row[Remove].answer = changesSent() == sent ? "nothing sent" : "sent!";
        else
            row[Remove].answer = answer(ids, ids, kAnn, QString());
        remember(ids);
    }

    select(selected);
    const QAction* rename = rowMenuItem(Commands::rename);
    row[Rename].enabled = rename && rename->isEnabled();
    const QAction* share = rowMenuItem(Commands::share);
    if ((row[Share].enabled = share && share->isEnabled())) {
        sendRoles(permitted, TQACLEntry(TQACLEntry::User, TQACLEntry::Reader, kZed));
        row[Share].answer = answer(ids, permitted, kZed, QStringLiteral("reader"));
        remember(ids);
    }
    {
        QAction item;
        UserInterfaceItem::setCommand(&item, Commands::changeOwnership);
        UserInterfaceItem::setTag(&item, TQAllItemsController::kChangeOwnerTag);
        row[ChangeOwner].enabled =
            ResponderChain::validate(Commands::changeOwnership, &item, list->documentCommands());
    }
    if (row[ChangeOwner].enabled) {
        sendRoles(ids, TQACLEntry(TQACLEntry::User, TQACLEntry::Owner, kZed));
        row[ChangeOwner].answer = answer(ids, ids, kZed, QStringLiteral("owner"));
    }
    return row;
}

// Every control that changes sharing follows one rule (the owner, or a writer whose writers may
// invite): where it does not pass, the control is disabled and sends nothing; where it passes, the
// service takes what the control sends. Several documents change only where the rule passes.
TEST_F(SharingRightsTest, EverySharingControlIsOfferedByTheOneRuleAndTheServiceTakesWhatItOffers)
{
    const struct
    {
        const char* role;
        // Enabled, by Control, for one document and for the role's document beside one of the user's.
        const char* one;
        const char* several;
    } cases[] = {
        {"owner", "11111111", "11111011"},  {"invite", "11111110", "11111010"},
        {"writer", "00000000", "11110010"}, {"commenter", "00000000", "11110010"},
        {"reader", "00000000", "11110010"},
    };
    std::string table = "\nrole       | view | " + [] {
        std::string names;
        for (const char* name : kControlNames)
            names += std::string(name) + " | ";
        return names;
    }() + "\n";
    for (const auto& each : cases) {
        const QString role = QLatin1String(each.role);
        for (const bool several : {false, true}) {
            SCOPED_TRACE(std::string(each.role) + (several ? ", several" : ", one"));
            const Row row = several ? runSeveral({role + "-two", "mine-" + role}) : runOne(role + "-one");
            const char* expected = several ? each.several : each.one;
            table += std::string(each.role) + " | " + (several ? "several" : "one") + " | ";
            for (int control = 0; control < kControls; ++control) {
                const Outcome& outcome = row[size_t(control)];
                table += std::string(outcome.enabled ? "enabled" : "disabled") +
                         (outcome.answer.empty() ? "" : ", " + outcome.answer) + " | ";
                EXPECT_EQ(outcome.enabled, expected[control] == '1') << kControlNames[control];
                // What is offered, the service takes; what is not, never reaches it.
                if (outcome.enabled) {
                    EXPECT_EQ(outcome.answer, "accepted") << kControlNames[control];
                } else if (!outcome.answer.empty()) {
                    EXPECT_EQ(outcome.answer, "nothing sent") << kControlNames[control];
                }
            }
            table += "\n";
        }
    }
    std::cout << table << std::flush;
}

Walked SharingRightsTest::walkRowMenu(const QString& id)
{
    Walked walked;
    walkMenu(walked, [&]() -> QMenu* {
        const int row = rowOf("document:" + id);
        if (row < 0)
            return nullptr;
        scrollToRow(list.get(), row);
        // A right click on the row, as the window system delivers it.
        TQTableView* table = list->tableView();
        QWidget* window = table->window();
        const QPoint inViewport = table->visualRect(table->model()->index(row, 0)).center();
        QTest::mouseClick(window->windowHandle(), Qt::RightButton, {},
                          window->mapFromGlobal(table->viewport()->mapToGlobal(inViewport)));
        QMenu* menu = nullptr;
        test::waitUntil(
            [&] {
                menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                return menu != nullptr;
            },
            3000);
        return menu;
    });
    return walked;
}

Walked SharingRightsTest::walkVisibilityMenu(const QString& id)
{
    Walked walked;
    for (int at = 0; at < 12; ++at) {
        list->tableView()->setFocus();
        QMenu* menu = openVisibilityMenu(id);
        if (!menu)
            break;
        const QList<QAction*> items = choicesOf(menu);
        QAction* item = items.value(at);
        if (!item || !item->isEnabled() || item->isChecked()) {
            if (item && !item->isEnabled())
                walked.disabled << item->text();
            menu->close();
            QTest::mouseRelease(list->table()->viewport(), Qt::LeftButton);
            if (!item)
                break;
            continue;
        }
        walked.enabled << item->text();
        chooseFromMenu(menu, item);
        answerSheets();
        settleAll();
    }
    return walked;
}

Walked SharingRightsTest::walkPhotoStrip(const QString& id, Walked& popovers)
{
    Walked walked;
    // The strip's buttons that open a popover (not the one that winds it up, nor "more"), unwound
    // by a click on the row's first photo when they are not shown.
    const auto unwound = [&]() -> QList<TQBoxButton*> {
        closePopovers();
        const int row = m_strip->rowOfRecord(entry(id));
        if (row < 0)
            return {};
        TQAnimatingBar* bar = m_strip->photoBar();
        if (!bar || !bar->isVisible() ||
            !m_strip->tableView()->rectOfRow(row).contains(bar->geometry().center())) {
            scrollToRow(m_strip.get(), row);
            const QRect rowRect = m_strip->tableView()->rectOfRow(row);
            auto* cell = dynamic_cast<TQBigDocumentTableCell*>(m_strip->dataCellForRow(row));
            if (!cell || cell->actionCells().isEmpty())
                return {};
            QTest::mouseClick(m_strip->table()->viewport(), Qt::LeftButton, {},
                              cell->frameForActionCellInBounds(QRectF(rowRect), 0).center().toPoint());
            QCoreApplication::processEvents();
            bar = m_strip->photoBar();
        }
        QList<TQBoxButton*> buttons;
        if (bar)
            for (QWidget* child : bar->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                if (auto* button = qobject_cast<TQBoxButton*>(child);
                    button && button->externalAction().isEmpty())
                    buttons << button;
        return buttons;
    };
    const auto open = [&](int at) -> QWidget* {
        const QList<TQBoxButton*> buttons = unwound();
        if (at >= buttons.size())
            return nullptr;
        QTest::mouseClick(buttons.at(at), Qt::LeftButton);
        return openedPopover();
    };
    // The user's own photo is walked last: leaving ends the walk of the document.
    const int count = int(unwound().size());
    QList<int> order;
    int mine = -1;
    for (int at = 0; at < count; ++at) {
        open(at);
        TQQuickPermissionController* person = TQQuickPermissionController::permisssionController();
        if (shown(person) && person->heading()->text() == StringTable::text("OnlyME"))
            mine = at;
        else
            order << at;
    }
    if (mine >= 0)
        order << mine;
    for (const int at : std::as_const(order)) {
        walked.enabled << QStringLiteral("photo %1").arg(at);
        walk(
            popovers, [&] { return open(at); }, QStringLiteral("photo %1: ").arg(at));
    }
    closePopovers();
    return walked;
}

Walked SharingRightsTest::walkDetailView(const QString& id, Walked& popovers)
{
    Walked walked;
    QWidget window;
    window.resize(900, 640);
    TQNavigationController stack;
    stack.view()->setParent(&window);
    stack.view()->setGeometry(window.rect());
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* root = new TQViewController;
    root->setParent(&window);
    stack.installControllerFromBottom(root);
    QPointer<TQFileViewController> details = new TQFileViewController;
    details->setInitialFilter(1); // the people
    details->setItem(entry(id));
    stack.pushController(details);
    m_views.append(details.data());
    EXPECT_TRUE(test::waitUntil([&] { return details->tabController(1) != nullptr; }, 5000));
    const QPointer<TQSharingContactsController> people =
        qobject_cast<TQSharingContactsController*>(details->tabController(1));
    if (people)
        m_views.append(people.data());
    // Its controls, the people's among them, and each person's row but the user's own (leaving is
    // walked in the sharing window).
    // (The button of the menu just walked, and Open, which only opens, are left.)
    walk(
        walked,
        [&]() -> QWidget* { return details && stack.topController() == details ? details->view() : nullptr; },
        {},
        [details](QWidget* control) {
            const auto* tool = qobject_cast<QToolButton*>(control);
            return (tool && details && tool->menu() == details->commandMenu()) ||
                   control->objectName() == QLatin1String("openButton");
        });
    if (people && details && stack.topController() == details)
        walkRows(walked, popovers, people, false);
    // Then the view's own menu of commands, as its button opens it (its Move to Trash ends the view).
    walkMenu(walked, [&]() -> QMenu* {
        if (!details || stack.topController() != details)
            return nullptr;
        QMenu* menu = details->commandMenu();
        if (!menu)
            return nullptr;
        menu->popup(details->view()->mapToGlobal(QPoint(20, 20)));
        return test::waitUntil([menu] { return menu->isVisible(); }, 3000) ? menu : nullptr;
    });
    settleAll();
    keepPopoversOf(&window);
    return walked;
}

Walked SharingRightsTest::walkSharingWindow(const QStringList& ids, Walked& popovers)
{
    Walked walked;
    TQSharingContactsController* people = nullptr;
    if (ids.size() == 1) {
        people = show(new TQSharingContactsController);
        people->setItem(entry(ids.constFirst()));
    } else {
        auto* details = new TQSharingDetailsController;
        SharingPermissions::Items items;
        for (const QString& id : ids)
            items.append(entry(id));
        details->setItems(items);
        people = show(details);
    }
    walk(walked, [&]() -> QWidget* { return people->view(); });
    walkRows(walked, popovers, people);
    return walked;
}

// A walk of every control that can send a change, on every surface that shares, for each role: the
// controls are found by kind, every one that is enabled is pressed as a user does, and what it sends
// goes to the service. The service refuses nothing: a control the rules do not allow is never
// enabled. A control added later without the rules fails here.
TEST_F(SharingRightsTest, AWalkPressingEveryEnabledSharingControlMeetsNoRefusal)
{
    const Timing::Override fastClose{QStringLiteral("quickPopoverCloseDelay"), 10};
    m_strip = std::make_unique<TQAllItemsController>();
    m_strip->setSortDescriptor(SortDescriptor(QStringLiteral("title")));
    m_strip->view()->resize(900, 640);
    ASSERT_TRUE(test::showAndExpose(m_strip->view()));
    m_strip->viewDidInstall();
    ASSERT_TRUE(test::waitUntil([&] { return m_strip->rowOfRecord(entry("reader-strip")) >= 0; }, 10000));
    ASSERT_EQ(refused(), 0);

    WalkTable table;
    for (const char* role : kRoles) {
        const QString name = QLatin1String(role);
        SCOPED_TRACE(role);
        const auto note = [&](const char* surface, const std::function<Walked()>& run) {
            const int before = refused();
            Walked walked = run();
            walked.refused = refused() - before;
            table.add(surface, role, walked);
            EXPECT_EQ(walked.refused, 0) << surface << ": " << walked.enabled.join(", ").toStdString();
            // The walk is no walk where even the owner is offered nothing.
            if (name == QLatin1String("owner")) {
                EXPECT_FALSE(walked.enabled.isEmpty()) << surface;
            }
            return walked;
        };
        // A surface and the popovers it opens, as one line.
        const auto withPopovers = [](const std::function<Walked(Walked&)>& run) {
            return [run] {
                Walked popovers;
                Walked walked = run(popovers);
                for (const QString& each : std::as_const(popovers.enabled))
                    walked.enabled << "popover " + each;
                for (const QString& each : std::as_const(popovers.disabled))
                    walked.disabled << "popover " + each;
                return walked;
            };
        };
        note("row menu", [&] { return walkRowMenu(name + "-menu"); });
        note("row visibility menu", [&] { return walkVisibilityMenu(name + "-visibility"); });
        note("photo strip",
             withPopovers([&](Walked& popovers) { return walkPhotoStrip(name + "-strip", popovers); }));
        note("detail view",
             withPopovers([&](Walked& popovers) { return walkDetailView(name + "-detail", popovers); }));
        note("sharing window, one",
             withPopovers([&](Walked& popovers) { return walkSharingWindow({name + "-window"}, popovers); }));
        note("sharing window, several", withPopovers([&](Walked& popovers) {
                 return walkSharingWindow({name + "-two", "mine-" + name}, popovers);
             }));
    }
    std::cout << table.text() << std::flush;
    EXPECT_EQ(refused(), 0);
}

// A change the service refuses as not permitted (a 403, or a batch whose entries it refused) would
// be refused again: the banner offers no Try Again for it, and says who may make the change. A failure
// of another kind keeps its Try Again.
TEST_F(SharingRightsTest, ARefusedChangeIsNotOfferedAgainAndSaysWhoMayMakeIt)
{
    const auto document = [this](const char* id) { return ManagedObjectPtr(entry(QLatin1String(id))); };
    const struct
    {
        const char* name;
        std::function<ActionRequest()> request;
        bool refused;
    } cases[] = {
        {"a reader removes another reader (DELETE, 403)",
         [&] {
             return DocumentActions::removePermission({QStringLiteral("refused_1"), list.get()},
                                                      document("reader-one"), kAnn);
         },
         true},
        {"a reader stops sharing the link (a batch, its entry refused)",
         [&] {
             return DocumentActions::setGeneralPermission({QStringLiteral("refused_2"), list.get()},
                                                          document("reader-one"), nullptr);
         },
         true},
        {"a writer who may not invite gives a role",
         [&] {
             return DocumentActions::setPermissions({QStringLiteral("refused_3"), list.get()},
                                                    QVariantList{QVariant::fromValue(document("writer-one"))},
                                                    {TQACLEntry(TQACLEntry::User, TQACLEntry::Writer, kZed)});
         },
         true},
        {"the owner's change meets a failing service",
         [&] {
             localservice::Fault broken;
             broken.method = QStringLiteral("DELETE");
             broken.status = 400;
             m_account.service.addFault(broken);
             return DocumentActions::removePermission({QStringLiteral("failed_4"), list.get()},
                                                      document("owner-one"), kAnn);
         },
         false},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        m_errors.errors.clear();
        m_errors.requestNumbers.clear();
        const int before = refused();
        ActionRequests::execute(each.request(), nullptr);
        ASSERT_TRUE(test::waitUntil([this] { return !m_errors.errors.isEmpty(); }, 20000));
        ASSERT_EQ(m_errors.requestNumbers.size(), 1);
        const QString said = m_errors.errors.constFirst().localizedDescription();
        if (each.refused) {
            EXPECT_EQ(refused(), before + 1);
            EXPECT_FALSE(ActionRequests::canRetry(m_errors.requestNumbers.constFirst()));
            EXPECT_TRUE(said.contains(QLatin1String("only the owner"))) << said.toStdString();
        } else {
            EXPECT_EQ(refused(), before);
            EXPECT_TRUE(ActionRequests::canRetry(m_errors.requestNumbers.constFirst()));
            EXPECT_FALSE(said.contains(QLatin1String("only the owner"))) << said.toStdString();
        }
        settle();
    }
}

// While a document's access list is not read yet, its row's visibility pull-down opens on the access
// not known yet and offers no choice: there is nothing to change from. Once it is read, the owner may
// choose again.
TEST_F(SharingRightsTest, TheRowsVisibilityOffersNoChoiceWhileTheAccessIsNotKnown)
{
    const auto document = entry(QStringLiteral("owner-one"));
    const auto offered = [this] {
        QStringList choices;
        QMenu* menu = openVisibilityMenu(QStringLiteral("owner-one"));
        if (!menu)
            return QStringList{QStringLiteral("no menu")};
        for (QAction* item : menu->actions())
            if (item->isVisible() && item->isEnabled())
                choices << item->text();
        menu->close();
        QTest::mouseRelease(list->table()->viewport(), Qt::LeftButton);
        return choices;
    };
    document->setAccessListUnavailable(true);
    const int sent = changesSent();
    EXPECT_EQ(offered(), QStringList());
    EXPECT_EQ(changesSent(), sent);

    document->setAccessListUnavailable(false);
    EXPECT_EQ(offered().size(), 5) << offered().join(u',').toStdString();
}

} // namespace
} // namespace tavrel

#include "SharingRightsTest.moc"
