/*
 * Checks the banner and the service when an upload that also changes sharing succeeds but the
 * change of the access list fails. A fault on the local service makes every access-list batch POST
 * answer 500 or 403, while the upload itself goes through. Files are sent three ways: a get-link
 * launch command, a synthetic drop on a contact's role buttons, and the upload-and-share command
 * followed by typing an address. The fixture reads the service's exported seed to list the access
 * rules and its journal to count requests, so the tests can check that Try Again after a 500
 * shares without uploading again and that a 403 offers no Try Again.
 */
#include "AppShellTest.h"
#include "actions/GDataDocumentManager.h"
#include "app/LaunchCommand.h"
#include "app/RealMainWindowController.h"
#include "chrome/TQFilterbarController.h"
#include "contacts/TQAllContactsController.h"
#include "contacts/TQAlphaGroupedContactsController.h"
#include "contacts/TQTopContactsViewController.h"
#include "controls/TQDraggingMatrix.h"
#include "controls/TQFlyerTableView.h"
#include "controls/TQRadioButtonbar.h"
#include "lists/ListModel.h"
#include "model/Mail.h"
#include "platform/gdata/GDataServiceGoogleDocs.h"
#include "platform/runtime/Timing.h"
#include "platform/ui/DragBus.h"
#include "platform/ui/StringTable.h"
#include "progress/TQProgressManager.h"
#include "session/TQSession.h"
#include "sharing/TokenField.h"
#include "support/WaitUntil.h"
#include "support/ui/WidgetTesting.h"
#include "window/SidebarMode.h"
#include "window/TQMainWindowController.h"
#include "window/TQNavigationController.h"
#include "window/TQNotificationController.h"
#include "window/TQSidebarController.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>

namespace tavrel::test {
namespace {

// Both paths are matched as substrings of journal entry paths by requestsTo.
const QString kCreateSession = QStringLiteral("/feeds/upload/create-session/");
const QString kAccessListBatch = QStringLiteral("/acl/batch");

// The three ways of sending a file with sharing that the tests drive.
enum class Way { GetLink, DropOnPerson, ShareWith };

class UploadWithSharingBannerTest : public AppShellTest
{
protected:
    // Makes the launch build the real main window controller, so its navigation, sidebar and
    // contacts lists exist.
    MainWindowFactory windowFactory() const override { return RealMainWindowController::factory(); }

    IMainWindowController* controller() const { return m_delegate->existingMainController(); }
    TQMainWindowController* mainWindow() const
    {
        // Yields null if the controller object is of another kind; callers use it without
        // checking.
        return qobject_cast<TQMainWindowController*>(controller()->controllerObject());
    }
    QStringList titled(const QString& title) const
    {
        // Every document id at the service whose title equals the given one; its size tells how
        // many times a file arrived.
        QStringList found;
        for (const QString& id : m_account.service.documentIds())
            if (m_account.service.documentTitle(id) == title)
                found.append(id);
        return found;
    }
    // Who may open the document at the service: "address=role", "default=reader" for anyone with the
    // link.
    QStringList accessList(const QString& resourceId) const
    {
        QStringList list;
        // Parses the service's exported seed again on each call, so the result reflects the
        // service's state at that moment.
        const QJsonObject seed = QJsonDocument::fromJson(m_account.service.exportSeed()).object();
        for (const QJsonValue& value : seed.value(QStringLiteral("documents")).toArray()) {
            const QJsonObject document = value.toObject();
            if (document.value(QStringLiteral("resourceId")).toString() != resourceId)
                continue;
            for (const QJsonValue& rule : document.value(QStringLiteral("acl")).toArray()) {
                const QJsonObject a = rule.toObject();
                // A rule with user scope gives its value, the address; any other scope gives the
                // scope name itself. For example, user scope with value a@b and role writer gives
                // "a@b=writer", and default scope with role reader gives "default=reader". An
                // unknown id gives an empty list.
                const QString who = a.value(QStringLiteral("scope")).toString() == QLatin1String("user")
                                        ? a.value(QStringLiteral("value")).toString()
                                        : a.value(QStringLiteral("scope")).toString();
                list.append(who + QLatin1Char('=') + a.value(QStringLiteral("role")).toString());
            }
        }
        return list;
    }
    qsizetype requestsTo(const QString& method, const QString& part) const
    {
        qsizetype count = 0;
        for (const auto& entry : m_account.service.journal())
            count += entry.method == method && entry.path.contains(part) ? 1 : 0;
        return count;
    }

    // The person of the first row of All Contacts, onto whose role buttons the file is dropped, as
    // the desktop's file manager drops it.
    QString dropOnPerson(const QString& path) { return dropOnPerson(QStringList{path}); }
    QString dropOnPerson(const QStringList& paths)
    {
        TQMainWindowController* window = mainWindow();
        // Pops to the root before switching to Contacts, so the navigation's top controller
        // becomes the contacts view.
        window->navigationController()->popToRootController();
        window->sidebarController()->activateMode(SidebarMode::Contacts);
        TQTopContactsViewController* contacts = nullptr;
        // The wait's result is ignored; the null checks that follow return an empty address, which
        // callers assert against.
        waitUntil([&] {
            contacts =
                qobject_cast<TQTopContactsViewController*>(window->navigationController()->topController());
            return contacts && contacts->isViewLoaded() && contacts->view()->isVisible();
        });
        if (!contacts)
            return {};
        // The list of everyone.
        QTest::mouseClick(contacts->filterController()->filterbar()->buttons().at(1), Qt::LeftButton);
        // Clicks the filter bar's second button before reading the list.
        TQAllContactsController* list = contacts->allContactsList();
        if (!list)
            return {};
        int row = -1;
        std::shared_ptr<Mail> person;
        waitUntil([&] {
            // Takes the first row that yields a Mail and remembers its row index for the drop.
            for (int at = 0; at < list->contacts()->count() && !person; ++at)
                if ((person = list->mailAtRow(at)))
                    row = at;
            return person != nullptr;
        });
        if (!person)
            return {};
        TQFlyerTableView* table = list->flyerTable();
        TQDraggingMatrix* matrix = list->permissionFlyer();
        // Sizes the matrix to 300 by 48 so that the point (50, 20) used by the events below falls
        // inside it.
        matrix->setGeometry(0, 0, 300, 48);
        QMimeData files;
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls.append(QUrl::fromLocalFile(path));
        DragBus::setFileURLs(&files, urls);
        // Tells the table which row the drop belongs to, since the events go to the matrix and not
        // to the table.
        table->setDropRow(row);
        // The first role button: the person may edit.
        QDragEnterEvent enter(QPoint(50, 20), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        // Only enter and drop are sent, with no move in between.
        QApplication::sendEvent(matrix, &enter);
        QDropEvent drop(QPointF(50, 20), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(matrix, &drop);
        // The caller builds the expected rule from this address with the writer role.
        return person->address();
    }

    // Share With for the file, as `tavrel upload-and-share FILE` opens it: the address typed and Share
    // pressed.
    bool shareWith(const QString& path, const QString& address)
    {
        return shareWith(QStringList{path}, address);
    }
    bool shareWith(const QStringList& paths, const QString& address)
    {
        // The command opens the sharing window for these paths. The loop then looks for a visible
        // top-level widget holding the contacts token field and its share button; the last one
        // found is kept.
        m_delegate->handleCommand(LaunchCommand(LaunchCommand::Verb::UploadAndShare, paths));
        TokenField* field = nullptr;
        QPushButton* share = nullptr;
        waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible())
                    if (auto* found = top->findChild<TokenField*>(QStringLiteral("contacts"))) {
                        field = found;
                        share = top->findChild<QPushButton*>(QStringLiteral("shareButton"));
                    }
            return field && share;
        });
        if (!field || !share)
            return false;
        QTest::keyClicks(field->editor(), address);
        // Return ends the typed entry. processEvents lets the share button's enabled state update
        // before it is checked.
        QTest::keyClick(field->editor(), Qt::Key_Return);
        QCoreApplication::processEvents();
        // Returns false, without clicking, when no address was accepted and Share stays disabled.
        if (!share->isEnabled())
            return false;
        QTest::mouseClick(share, Qt::LeftButton);
        return true;
    }
};

// A file uploaded with sharing, by each of the three ways, arrives; the change of its access list
// then fails (500, or refused with 403). The banner says that the file arrived and what was not shared;
// the file stands once at the service. After a 500, Try Again makes only the sharing change, on that
// document: no upload, and the document is shared afterwards. A refusal offers no Try Again and says
// who may make the change.
TEST_F(UploadWithSharingBannerTest, AFailedSharingSaysTheFileArrivedAndTryAgainOnlyShares)
{
    Timing::Override display(QStringLiteral("bannerDisplayTime"), 600000);
    launchSignedIn();
    if (HasFatalFailure())
        return;
    auto* service = currentSession()->documentManager()->gdataManager()->service();
    // Shortens the client's retry intervals, so its own retries against the failing access list
    // finish quickly.
    service->setServiceRetryBaseInterval(0.01);
    service->setServiceMaxRetryInterval(0.02);
    ASSERT_TRUE(showAndExpose(controller()->window()));
    TQNotificationController* banner = TQNotificationController::sharedNotificationController();
    const QString retry = StringTable::text(QStringLiteral("Retry"));
    // Address typed in Share With; the expected rule for that way is this address with the writer
    // role.
    const QString invited = QStringLiteral("invited@example.org");

    struct Row
    {
        const char* name;
        Way way;
        int status;
    };
    // Each way is run with a 500, which offers Try Again, and with a 403, which offers none.
    const Row rows[] = {
        {"get-link, 500", Way::GetLink, 500},
        {"get-link, 403", Way::GetLink, 403},
        {"drop on a person, 500", Way::DropOnPerson, 500},
        {"drop on a person, 403", Way::DropOnPerson, 403},
        {"Share With, 500", Way::ShareWith, 500},
        {"Share With, 403", Way::ShareWith, 403},
    };
    int round = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ++round;
        // The round number makes the names shared-1.txt to shared-6.txt, so each row has its own
        // document at the service.
        const QString name = QStringLiteral("shared-%1.txt").arg(round);
        const QString path = QDir(home().path()).filePath(name);
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("bytes of " + name.toUtf8());
        }
        // Removes the previous row's fault and requests before adding this row's fault.
        m_account.service.clearFaults();
        m_account.service.clearJournal();
        // Every try of the access list's change fails, the client's own retries included.
        m_account.service.addFault(
            {localservice::Fault::Status, QStringLiteral("POST"), kAccessListBatch, 100000, row.status});
        banner->hideNotificationArea();
        // Sets a known banner text, so a message left by the previous row cannot match the wait
        // below.
        banner->setMessage(QStringLiteral("waiting"));

        // Get Link expects anyone with the link as reader. The two person ways expect that address
        // as writer.
        QString expectedRule;
        switch (row.way) {
        case Way::GetLink:
            m_delegate->handleCommand(LaunchCommand(LaunchCommand::Verb::GetLink, {path}));
            expectedRule = QStringLiteral("default=reader");
            break;
        case Way::DropOnPerson: {
            const QString address = dropOnPerson(path);
            ASSERT_FALSE(address.isEmpty());
            expectedRule = address + QStringLiteral("=writer");
            break;
        }
        case Way::ShareWith:
            ASSERT_TRUE(shareWith(path, invited));
            expectedRule = invited + QStringLiteral("=writer");
            break;
        }
        // The failure text depends on the way: Get Link reports that access was not changed, the
        // others that the file was not shared. The cause depends on the status: 403 is a refused
        // change, anything else an unexpected error.
        const QString failed =
            StringTable::format(row.way == Way::GetLink ? QStringLiteral("UploadedButAccessNotChanged")
                                                        : QStringLiteral("UploadedButNotShared"),
                                StringTable::format(QStringLiteral("FailedItem"), name));
        const QString cause = StringTable::text(row.status == 403 ? QStringLiteral("RefusedSharingChange")
                                                                  : QStringLiteral("UnexpectedError"));
        const QString said = StringTable::format(QStringLiteral("ActionFailedWithCause"), failed, cause);
        ASSERT_TRUE(waitUntil([&] { return banner->plainText().startsWith(said); }, 30000))
            << banner->plainText().toStdString() << "\nexpected: " << said.toStdString();
        const QString shown = banner->plainText();
        // Try Again is expected only when the status is not 403.
        const bool offered = row.status != 403;
        EXPECT_EQ(shown.contains(retry), offered) << shown.toStdString();
        QStringList there = titled(name);
        // The file arrived exactly once even though its sharing failed.
        ASSERT_EQ(there.size(), 1);
        EXPECT_FALSE(accessList(there.first()).contains(expectedRule));
        // Waits for all activity to end before clearing the journal, so late retries do not land
        // among the requests counted after Try Again.
        ASSERT_TRUE(waitUntil([] { return !TQProgressManager::progressManager()->hasActivity(); }, 10000));

        // With the fault removed, the change made by Try Again can succeed.
        m_account.service.clearFaults();
        m_account.service.clearJournal();
        if (offered) {
            ASSERT_TRUE(clickBannerLink(banner, QStringLiteral("retryAction"))) << shown.toStdString();
            EXPECT_TRUE(waitUntil([&] { return accessList(there.first()).contains(expectedRule); }, 20000))
                << accessList(there.first()).join(QLatin1Char(' ')).toStdString();
            ASSERT_TRUE(
                waitUntil([] { return !TQProgressManager::progressManager()->hasActivity(); }, 10000));
            // Only the sharing went out: nothing was uploaded again.
            EXPECT_EQ(requestsTo(QStringLiteral("POST"), kCreateSession), 0);
            EXPECT_EQ(requestsTo(QStringLiteral("PUT"), kCreateSession), 0);
            EXPECT_GE(requestsTo(QStringLiteral("POST"), kAccessListBatch), 1);
            // After a successful retry, the banner either drops its Try Again text or is hidden.
            EXPECT_TRUE(
                waitUntil([&] { return !banner->plainText().contains(retry) || !banner->isShown(); }, 5000))
                << banner->plainText().toStdString();
        }
        // One document, whatever happened.
        there = titled(name);
        ASSERT_EQ(there.size(), 1);
        EXPECT_EQ(m_account.service.document(there.first()).content, "bytes of " + name.toUtf8());
        // The rule is present exactly when Try Again was offered: a 500 ends shared after the
        // retry, and a 403 never shares.
        EXPECT_EQ(accessList(there.first()).contains(expectedRule), offered);
    }
}

// Three files uploaded with sharing, by a drop on a person and by Share With: the first arrives and is
// shared, the second arrives and its sharing fails (500, or refused with 403). The banner says which
// arrived unshared, which arrived, and which was not tried; after a 500, Try Again shares the second
// and uploads and shares the third, and never sends a file twice. A refusal offers no Try Again.
TEST_F(UploadWithSharingBannerTest, SeveralFilesWhoseSecondSharingFailsSayWhatArrivedAndWhatWasNotTried)
{
    Timing::Override display(QStringLiteral("bannerDisplayTime"), 600000);
    launchSignedIn();
    if (HasFatalFailure())
        return;
    auto* service = currentSession()->documentManager()->gdataManager()->service();
    service->setServiceRetryBaseInterval(0.01);
    service->setServiceMaxRetryInterval(0.02);
    ASSERT_TRUE(showAndExpose(controller()->window()));
    TQNotificationController* banner = TQNotificationController::sharedNotificationController();
    const QString retry = StringTable::text(QStringLiteral("Retry"));
    const QString invited = QStringLiteral("invited@example.org");
    // Quotes a name as the banner does.
    const auto quoted = [](const QString& name) {
        return StringTable::format(QStringLiteral("FailedItem"), name);
    };

    struct Row
    {
        const char* name;
        Way way;
        int status;
    };
    const Row rows[] = {
        {"drop on a person, 500", Way::DropOnPerson, 500},
        {"drop on a person, 403", Way::DropOnPerson, 403},
        {"Share With, 500", Way::ShareWith, 500},
        {"Share With, 403", Way::ShareWith, 403},
    };
    int round = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ++round;
        QStringList names;
        QStringList paths;
        for (const char* which : {"a", "b", "c"}) {
            // Round 1 gives several-1-a.txt, several-1-b.txt and several-1-c.txt; the banner
            // checks rely on the a, b, c order.
            names << QStringLiteral("several-%1-%2.txt").arg(round).arg(QLatin1String(which));
            paths << QDir(home().path()).filePath(names.last());
            QFile file(paths.last());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("bytes of " + names.last().toUtf8());
        }
        m_account.service.clearFaults();
        m_account.service.clearJournal();
        // The first file's sharing passes; every try of the second's fails.
        localservice::Fault fault{localservice::Fault::Status, QStringLiteral("POST"), kAccessListBatch,
                                  100000, row.status};
        // Lets the first matching POST through, so file a's sharing succeeds and every later batch
        // POST fails.
        fault.passFirst = 1;
        m_account.service.addFault(fault);
        banner->hideNotificationArea();
        banner->setMessage(QStringLiteral("waiting"));

        QString expectedRule;
        if (row.way == Way::DropOnPerson) {
            // All three paths are sent in one drop or one Share With.
            const QString address = dropOnPerson(paths);
            ASSERT_FALSE(address.isEmpty());
            expectedRule = address + QStringLiteral("=writer");
        } else {
            ASSERT_TRUE(shareWith(paths, invited));
            expectedRule = invited + QStringLiteral("=writer");
        }
        const QString cause = StringTable::text(row.status == 403 ? QStringLiteral("RefusedSharingChange")
                                                                  : QStringLiteral("UnexpectedError"));
        // Three parts joined by single spaces, in this order: the second file arrived unshared
        // with the cause, the third was not tried, the first arrived.
        const QString said =
            StringTable::format(
                QStringLiteral("ActionFailedWithCause"),
                StringTable::format(QStringLiteral("UploadedButNotShared"), quoted(names.at(1))), cause) +
            QLatin1Char(' ') +
            StringTable::format(QStringLiteral("UploadFilesNotTried"), quoted(names.at(2))) +
            QLatin1Char(' ') + StringTable::format(QStringLiteral("UploadFilesArrived"), quoted(names.at(0)));
        ASSERT_TRUE(waitUntil([&] { return banner->plainText().startsWith(said); }, 30000))
            << banner->plainText().toStdString() << "\nexpected: " << said.toStdString();
        const QString shown = banner->plainText();
        const bool offered = row.status != 403;
        EXPECT_EQ(shown.contains(retry), offered) << shown.toStdString();
        ASSERT_EQ(titled(names.at(0)).size(), 1);
        ASSERT_EQ(titled(names.at(1)).size(), 1);
        // The third file is never uploaded once the second one's sharing fails.
        EXPECT_TRUE(titled(names.at(2)).isEmpty());
        EXPECT_TRUE(accessList(titled(names.at(0)).first()).contains(expectedRule));
        EXPECT_FALSE(accessList(titled(names.at(1)).first()).contains(expectedRule));
        ASSERT_TRUE(waitUntil([] { return !TQProgressManager::progressManager()->hasActivity(); }, 10000));

        m_account.service.clearFaults();
        m_account.service.clearJournal();
        if (offered) {
            ASSERT_TRUE(clickBannerLink(banner, QStringLiteral("retryAction"))) << shown.toStdString();
            // Done when the third file exists once and carries the rule, so it was both uploaded
            // and shared.
            EXPECT_TRUE(waitUntil(
                [&] {
                    const QStringList third = titled(names.at(2));
                    return third.size() == 1 && accessList(third.first()).contains(expectedRule);
                },
                20000));
            ASSERT_TRUE(
                waitUntil([] { return !TQProgressManager::progressManager()->hasActivity(); }, 10000));
            // One upload, of the third; the sharing of the second and the third.
            EXPECT_EQ(requestsTo(QStringLiteral("POST"), kCreateSession), 1);
            for (int i = 0; i < 3; ++i) {
                // value(0) gives an empty string for a missing title; section takes the text after
                // the first colon of the id. The count then covers only this document's batch
                // posts: 0 for the first file, 1 each for the second and third.
                const QString id = titled(names.at(i)).value(0).section(QLatin1Char(':'), 1);
                EXPECT_EQ(requestsTo(QStringLiteral("POST"), id + kAccessListBatch), i == 0 ? 0 : 1) << i;
            }
            // After a successful retry, the banner either drops its Try Again text or is hidden.
            EXPECT_TRUE(
                waitUntil([&] { return !banner->plainText().contains(retry) || !banner->isShown(); }, 5000))
                << banner->plainText().toStdString();
        }
        // Each file once, whatever happened; shared as far as the service allowed.
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(names.at(i).toStdString());
            const QStringList there = titled(names.at(i));
            // After a 403 no retry happens, so the third file never reaches the service.
            if (!offered && i == 2) {
                EXPECT_TRUE(there.isEmpty());
                continue;
            }
            ASSERT_EQ(there.size(), 1);
            EXPECT_EQ(m_account.service.document(there.first()).content, "bytes of " + names.at(i).toUtf8());
            // The first file is always shared; the other two are shared only when Try Again was
            // offered and pressed.
            EXPECT_EQ(accessList(there.first()).contains(expectedRule), offered || i == 0);
        }
    }
}

} // namespace
} // namespace tavrel::test
