#include "SharingWalk.h"

#include "AppShellTest.h"
#include "actions/FullCoreDataUpdateOperation.h"
#include "app/RealMainWindowController.h"
#include "chrome/TQFilterbarController.h"
#include "chrome/TQFilteringViewController.h"
#include "documents/TQAllItemsController.h"
#include "documents/TQFileViewController.h"
#include "model/Contact.h"
#include "model/ContextFetch.h"
#include "model/File.h"
#include "model/GoogleObject.h"
#include "model/Mail.h"
#include "model/TQMOCMaster.h"
#include "pipeline/TQQueueManager.h"
#include "platform/runtime/Invocation.h"
#include "platform/runtime/OperationQueue.h"
#include "platform/runtime/Timing.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/Predicate.h"
#include "session/ConnectionStatus.h"
#include "sharing/TQQuickLinkPermissionController.h"
#include "sharing/TQQuickPermissionController.h"
#include "support/SyncRecorder.h"
#include "support/WaitUntil.h"
#include "window/SidebarMode.h"
#include "window/TQMainWindowController.h"
#include "window/TQNavigationController.h"
#include "window/TQSidebarController.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <iostream>

namespace tavrel::test {
namespace {

const QString kUser = QStringLiteral("demo@tavrel.test");
const QString kAnn = QStringLiteral("ann@tavrel.test");

// The user's role on a document: its owner, a writer whose writers may invite, a writer who may not,
// a commenter, a reader.
const char* const kRoles[] = {"owner", "invite", "writer", "commenter", "reader"};

QString walkedTitle(const QString& role)
{
    return QStringLiteral("Doc of the %1").arg(role);
}

QString pairedTitle(const QString& role)
{
    return QStringLiteral("Mine beside the %1").arg(role);
}

// For each role, a document Ann owns (or the user, for the owner, and Ann reads it) that anyone with
// the link may view, and one of the user's own beside it that Ann reads; Ann and Zed are in the address
// book, so Ann's page lists every one of them.
QByteArray seed()
{
    QJsonArray documents;
    int number = 0;
    const auto add = [&](const QString& title, const QString& role) {
        QJsonObject document{{"resourceId", QStringLiteral("document:d%1").arg(++number)},
                             {"kind", "document"},
                             {"title", title}};
        QJsonArray acl{QJsonObject{
            {"scope", "default"}, {"role", "reader"}, {"key", QStringLiteral("k%1").arg(number)}}};
        if (role == QLatin1String("owner")) {
            acl.append(QJsonObject{{"scope", "user"}, {"value", kAnn}, {"role", "reader"}});
        } else {
            document.insert("owner", kAnn);
            document.insert("writersCanInvite", role == QLatin1String("invite"));
            QJsonObject mine{{"scope", "user"}, {"value", kUser}};
            mine.insert("role", role == QLatin1String("writer") || role == QLatin1String("invite")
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
        add(walkedTitle(QLatin1String(role)), QLatin1String(role));
        add(pairedTitle(QLatin1String(role)), QStringLiteral("owner"));
    }
    const QJsonObject all{
        {"owner", QJsonObject{{"email", kUser}, {"name", "Demo User"}}},
        {"contacts",
         QJsonArray{QJsonObject{{"id", "c1"},
                                {"name", "Ann Lee"},
                                {"emails", QJsonArray{QJsonObject{{"address", kAnn}}}}},
                    QJsonObject{{"id", "c2"},
                                {"name", "Zed"},
                                {"emails", QJsonArray{QJsonObject{{"address", "zed@tavrel.test"}}}}}}},
        {"documents", documents}};
    return QJsonDocument(all).toJson(QJsonDocument::Compact);
}

// The program's own window over the seed, walked for one role.
// The walk goes in stretches, each from where it begins: the window as it starts; the detail view of
// the role's document, and the page of each of its two people from that view's people; the window of
// the sharing of the role's document and the user's own beside it, and the page of each of its two
// people; the contacts. A stretch leaves to the others the surfaces they begin at, and those the table
// of what the walk finds places in another stretch, so that together they walk what one walk from the
// window would.
enum class Stretch { Lists, Details, DetailsMe, DetailsAnn, Several, SeveralMe, SeveralAnn, Contacts };
const Stretch kStretches[] = {Stretch::Lists,   Stretch::Details,   Stretch::DetailsMe,  Stretch::DetailsAnn,
                              Stretch::Several, Stretch::SeveralMe, Stretch::SeveralAnn, Stretch::Contacts};

// Its name, the surface it begins at and the gestures that lead there from the window.
struct Beginning
{
    std::string name;
    QString key;
    QStringList approach;
};

Beginning beginningOf(Stretch stretch, const QString& role)
{
    const QStringList details{walkedTitle(role) + QStringLiteral(": title")};
    const QStringList people = details + QStringList{QStringLiteral("button tab1")};
    const QStringList several{walkedTitle(role) + QStringLiteral(" and ") + pairedTitle(role) +
                                  QStringLiteral(": their menu"),
                              QStringLiteral("“Sharing Details”")};
    const QString fromDetails =
        QStringLiteral("page TQContactViewController “%1” (from page TQFileViewController)");
    const QString fromSeveral =
        QStringLiteral("page TQContactViewController “%1” (from window “Sharing of 2 items”)");
    switch (stretch) {
    case Stretch::Lists:
        return {"lists", QStringLiteral("window"), {}};
    case Stretch::Details:
        return {"details",
                QStringLiteral("page TQFileViewController “%1” (from page TQAllItemsFilteringViewController)")
                    .arg(walkedTitle(role)),
                details};
    case Stretch::DetailsMe:
        return {"detailsMe", fromDetails.arg(QStringLiteral("Me")),
                people + QStringList{QStringLiteral("Me: name")}};
    case Stretch::DetailsAnn:
        return {"detailsAnn", fromDetails.arg(QStringLiteral("Ann Lee")),
                people + QStringList{QStringLiteral("Ann Lee: name")}};
    case Stretch::Several:
        return {"several", QStringLiteral("window “Sharing of 2 items”"), several};
    case Stretch::SeveralMe:
        return {"severalMe", fromSeveral.arg(QStringLiteral("Me")),
                several + QStringList{QStringLiteral("Me: name")}};
    case Stretch::SeveralAnn:
        return {"severalAnn", fromSeveral.arg(QStringLiteral("Ann Lee")),
                several + QStringList{QStringLiteral("Ann Lee: name")}};
    case Stretch::Contacts:
        return {"contacts",
                QStringLiteral("page TQTopContactsViewController “Contacts” (from window)"),
                {QStringLiteral("button mode3 “Contacts”")}};
    }
    return {};
}

// What the walk finds by itself, and in which stretch: a person's page from the contacts and from a
// document's people, the detail view's tab of people, the window of several documents, Share With;
// the detail view of the role's document from a person's page but where the user only comments (a
// person's page lists no such document); the sharing settings and Change Owner only where the user
// owns the document. What is not found is found in no stretch; a surface named whole is left to its
// stretch by the others.
struct Expected
{
    QString surface;
    bool found;
    Stretch where;
};

QList<Expected> expectedOf(const QString& role)
{
    const bool owner = role == QLatin1String("owner");
    return {
        {QStringLiteral("page TQContactViewController “Ann Lee” (from page TQTopContactsViewController)"),
         true, Stretch::Contacts},
        {QStringLiteral("page TQContactViewController “Ann Lee” (from page TQFileViewController)"), true,
         Stretch::DetailsAnn},
        {QStringLiteral(" › tab TQSharingContactsController3"), true, Stretch::Details},
        {QStringLiteral("page TQFileViewController “%1” (from page TQContactViewController)")
             .arg(walkedTitle(role)),
         role != QLatin1String("commenter"), Stretch::Contacts},
        {QStringLiteral("window “Sharing of 2 items”"), true, Stretch::Several},
        {QStringLiteral("window “Share”"), true, Stretch::Lists},
        {QStringLiteral("window “Sharing settings”"), owner, Stretch::Details},
        {QStringLiteral("window “Change Owner”"), owner, Stretch::Lists},
    };
}

class SharingWalkTest : public AppShellTest,
                        public ::testing::WithParamInterface<std::tuple<const char*, Stretch>>
{
protected:
    MainWindowFactory windowFactory() const override { return RealMainWindowController::factory(); }
    void SetUp() override
    {
        AppShellTest::SetUp();
        QString error;
        ASSERT_TRUE(m_account.service.loadSeed(seed(), &error)) << error.toStdString();
        launchSignedIn();
        ASSERT_FALSE(HasFatalFailure());
        m_delegate->connectionStatus()->setOnline(true);
        m_snapshot = m_account.service.exportSeed();
        ASSERT_TRUE(waitUntil([this] { return document(walkedTitle(role())) != nullptr; }, 10000));
    }

    QString role() const { return QLatin1String(std::get<0>(GetParam())); }
    Stretch stretch() const { return std::get<1>(GetParam()); }
    TQMainWindowController* mainWindow() const
    {
        return qobject_cast<TQMainWindowController*>(
            m_delegate->existingMainController()->controllerObject());
    }
    TQMOCMaster* master() const { return currentSession()->mocManager()->masterMOC(); }
    std::shared_ptr<File> document(const QString& title) const
    {
        FetchRequest request(QStringLiteral("File"));
        request.setPredicate(Predicate::format(QStringLiteral("title == %@"), title));
        const auto found = ContextFetch::executeFetchRequestSafely<File>(master(), request);
        return found.isEmpty() ? nullptr : found.constFirst();
    }

    // Every request the walk's gestures sent has been answered and the views took the answers; the
    // favourites chosen after the first synchronisation (on a thread of their own, then a request) too.
    void settle() const
    {
        TQQueueManager* queue = currentSession()->queueManager();
        waitUntil(
            [&] {
                return !currentSession()->choosingFavorites() &&
                       queue->heavyQueue()->operationCount() + queue->lightQueue()->operationCount() == 0 &&
                       TQQuickPermissionController::permisssionController()->runningActions() == 0 &&
                       TQQuickLinkPermissionController::linkController()->runningActions() == 0;
            },
            20000);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // What the service holds; its counters of the identities it gave out only grow, whatever it loads,
    // so they tell no change apart.
    static QJsonObject held(const QByteArray& seed)
    {
        QJsonObject state = QJsonDocument::fromJson(seed).object();
        state.remove(QStringLiteral("counters"));
        return state;
    }
    // The service as the walk began, and the program's store after a full synchronisation with it:
    // after a request (some change only the store, as the address book's marks do), or when the
    // service changed.
    void restore(bool afterRequest)
    {
        settle();
        const bool serviceChanged = held(m_account.service.exportSeed()) != held(m_snapshot);
        if (!afterRequest && !serviceChanged)
            return;
        QString error;
        if (serviceChanged) {
            EXPECT_TRUE(m_account.service.loadSeed(m_snapshot, &error)) << error.toStdString();
        }
        // The service counts its versions from the seed again, so an entry tag may come back that the
        // store already holds for other contents: the store forgets its tags, and the synchronisation
        // takes every entry as it is now.
        for (const QString& entity : {QStringLiteral("GoogleObject")})
            for (const auto& record :
                 ContextFetch::executeFetchRequestSafely<GoogleObject>(master(), FetchRequest(entity)))
                record->setETag(QString());
        master()->save();
        SyncRecorder recorder;
        auto operation = FullCoreDataUpdateOperation::operationWithSession(currentSession());
        // Its saves reach the window's store as the program's own synchronisations do.
        operation->setDelegate(master());
        operation->setCallback(Invocation::invocationForSelector(
            QStringLiteral("synchronisationDidFinishWithError:"), &recorder));
        currentSession()->queueManager()->scheduleOperation(operation);
        EXPECT_TRUE(waitUntil([&] { return recorder.calls > 0 && !operation->isExecuting(); }, 20000));
        settle();
        ++m_restores;
    }
    // The window as it starts: All Items, nothing else open.
    void reset()
    {
        for (int i = 0; i < 5 && QApplication::activePopupWidget(); ++i) {
            QApplication::activePopupWidget()->close();
            QCoreApplication::processEvents();
        }
        QWidget* main = m_delegate->existingMainController()->window();
        // A window that asks before it closes (a dialog with people typed) is told to close.
        for (int round = 0; round < 3; ++round) {
            bool closed = false;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top != main && top->isVisible() && top->windowType() != Qt::ToolTip) {
                    top->close();
                    closed = true;
                }
            QCoreApplication::processEvents();
            for (QWidget* top : QApplication::topLevelWidgets()) {
                QList<QMessageBox*> boxes = top->findChildren<QMessageBox*>();
                if (auto* box = qobject_cast<QMessageBox*>(top))
                    boxes.prepend(box);
                for (QMessageBox* box : std::as_const(boxes))
                    if (box->isVisible() && box->defaultButton())
                        box->defaultButton()->click();
            }
            if (!closed)
                break;
        }
        QCoreApplication::processEvents();
        restore(false);
        TQMainWindowController* window = mainWindow();
        window->navigationController()->popToRootController();
        window->sidebarController()->activateMode(SidebarMode::AllItems);
        waitUntil(
            [&] {
                TQViewController* top = window->navigationController()->topController();
                return top && top->isViewLoaded() && top->view()->isVisible();
            },
            5000);
        if (auto* filtering = qobject_cast<TQFilteringViewController*>(window->allItemsController()))
            if (auto* list = qobject_cast<TQAllItemsController*>(filtering->controller())) {
                list->rewindPhotos(nullptr);
                list->table()->clearSelection();
                list->table()->setFocus();
            }
        QCoreApplication::processEvents();
    }

    QByteArray m_snapshot;
    int m_restores = 0;
};

// The walk starts at the window and finds its surfaces itself: every enabled control and menu item
// that opens a page, a tab, a window, a menu or a popover is followed, and what opened is walked in
// turn, until nothing new opens. Every enabled control that sends a change is pressed by real events
// on the role's document, and the service refuses none of it: a control that would be refused is
// never enabled, wherever it is. The walk goes in stretches, each from its own beginning.
TEST_P(SharingWalkTest, EverySendingControlOfEverySurfaceFoundMeetsNoRefusal)
{
    const Timing::Override fastClose{QStringLiteral("quickPopoverCloseDelay"), 10};
    const Timing::Override fastSwitch{QStringLiteral("triSwitchActionDelay"), 10};
    const QString walked = walkedTitle(role());
    const QString paired = pairedTitle(role());
    SharingWalk::Hooks hooks;
    hooks.reset = [this] { reset(); };
    hooks.isWalkedRecord = [walked](const ManagedObjectPtr& record) {
        const auto entry = std::dynamic_pointer_cast<FileEntryAbstract>(record);
        return entry && entry->title() == walked;
    };
    hooks.pair = [this, walked, paired] {
        return QList<ManagedObjectPtr>{document(walked), document(paired)};
    };
    hooks.isWalkedPerson = [](const ManagedObjectPtr& record) {
        if (const auto mail = std::dynamic_pointer_cast<Mail>(record))
            return mail->address() == kAnn;
        if (const auto contact = std::dynamic_pointer_cast<Contact>(record))
            for (const auto& mail : contact->mails())
                if (mail && mail->address() == kAnn)
                    return true;
        return false;
    };
    hooks.settle = [this] { settle(); };
    hooks.refused = [this] { return m_account.service.refusedRequests(); };
    hooks.restore = [this] { restore(true); };
    hooks.page = [this]() -> QObject* { return mainWindow()->navigationController()->topController(); };
    hooks.tab = [this]() -> QObject* {
        auto* details =
            qobject_cast<TQFileViewController*>(mainWindow()->navigationController()->topController());
        return details ? details->filterController()->currentController() : nullptr;
    };
    hooks.window = m_delegate->existingMainController()->window();
    hooks.pageHost = [this]() -> QWidget* { return mainWindow()->notificationRefferal(); };

    const Beginning beginning = beginningOf(stretch(), role());
    const QList<Expected> expected = expectedOf(role());
    SharingWalk::Stretch walkedStretch;
    walkedStretch.approach = beginning.approach;
    for (const Stretch other : kStretches)
        if (other != stretch())
            walkedStretch.leftToOthers.insert(beginningOf(other, role()).key);
    for (const Expected& each : expected)
        if (each.found && each.where != stretch() && !each.surface.startsWith(QLatin1String(" › ")))
            walkedStretch.leftToOthers.insert(each.surface);
    SharingWalk walk(hooks);
    walk.run(walkedStretch);
    const std::string name = role().toStdString() + " " + beginning.name;
    std::cout << "\n"
              << walk.table(role()).toStdString() << name << ": " << walk.surfaces().size() << " surfaces, "
              << walk.presses() << " presses, " << m_restores << " restores\n"
              << std::flush;
    int refused = 0;
    QStringList found(walk.metElsewhere().cbegin(), walk.metElsewhere().cend());
    for (const SharingWalk::Surface& surface : walk.surfaces()) {
        refused += surface.refused;
        found << surface.key;
    }
    EXPECT_TRUE(found.contains(beginning.key)) << beginning.key.toStdString();
    for (const Expected& each : expected) {
        if (each.found && each.where != stretch())
            continue;
        const bool there = std::any_of(found.cbegin(), found.cend(),
                                       [&](const QString& key) { return key.contains(each.surface); });
        EXPECT_EQ(there, each.found) << each.surface.toStdString();
    }
    // A row's share button is offered only where the user may share: a click elsewhere would only say
    // that it may not.
    if (stretch() == Stretch::Lists) {
        const bool mayShare = role() == QLatin1String("owner") || role() == QLatin1String("invite");
        const QString share = walkedTitle(role()) + QStringLiteral(": share");
        bool sawShare = false;
        for (const SharingWalk::Surface& surface : walk.surfaces()) {
            if (!surface.key.startsWith(
                    QStringLiteral("page TQAllItemsFilteringViewController “All Items”")) ||
                surface.key.contains(QStringLiteral(" › ")))
                continue;
            sawShare = true;
            EXPECT_EQ(surface.enabled.contains(share), mayShare) << surface.key.toStdString();
            EXPECT_EQ(surface.disabled.contains(share), !mayShare) << surface.key.toStdString();
        }
        EXPECT_TRUE(sawShare);
    }
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(m_account.service.refusedRequests(), 0);
    EXPECT_TRUE(walk.problems().isEmpty()) << walk.problems().join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Roles, SharingWalkTest,
                         ::testing::Combine(::testing::ValuesIn(kRoles), ::testing::ValuesIn(kStretches)),
                         [](const ::testing::TestParamInfo<std::tuple<const char*, Stretch>>& info) {
                             return std::string(std::get<0>(info.param)) + "_" +
                                    beginningOf(std::get<1>(info.param), QString()).name;
                         });

} // namespace
} // namespace tavrel::test
