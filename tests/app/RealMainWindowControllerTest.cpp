#include "app/RealMainWindowController.h"

#include "AppShellTest.h"
#include "TokenFaults.h"
#include "accounts/TQAccountManager.h"
#include "actions/DocumentActions.h"
#include "actions/GDataContactManager.h"
#include "actions/GDataDocumentManager.h"
#include "app/OpenWithOtherAction.h"
#include "app/TQMainStatusItemController.h"
#include "chrome/IUIAction.h"
#include "chrome/TQActionProcessor.h"
#include "chrome/TQFilterbarController.h"
#include "chrome/TQFilteringViewController.h"
#include "chrome/TQStatusBarController.h"
#include "chrome/TQStatusWrapper.h"
#include "common/ApplicationChooser.h"
#include "controls/TQRadioButtonbar.h"
#include "controls/TQTableView.h"
#include "documents/DocumentCommandSupport.h"
#include "documents/TQAllItemsCommands.h"
#include "documents/TQAllItemsController.h"
#include "documents/TQFileViewController.h"
#include "model/ContextFetch.h"
#include "model/File.h"
#include "model/Mail.h"
#include "model/TQACLEntry.h"
#include "model/TQLocalizedStrings.h"
#include "model/TQMOCMaster.h"
#include "pipeline/VUvodozuManager.h"
#include "platform/gdata/GDataServiceGoogleContact.h"
#include "platform/gdata/GDataServiceGoogleDocs.h"
#include "platform/runtime/OperationQueue.h"
#include "platform/runtime/Timing.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/Predicate.h"
#include "platform/system/DesktopOpener.h"
#include "platform/system/Paths.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "session/ConnectionStatus.h"
#include "support/WaitUntil.h"
#include "window/ActionError.h"
#include "window/ActionRequests.h"
#include "window/IStatusBar.h"
#include "window/TQMainWindowController.h"
#include "window/TQNavigationController.h"
#include "window/TQNotificationController.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QTextBrowser>
#include <QWidget>
#include <functional>

namespace tavrel::test {
namespace {

// The shell with the program's own main window.
class RealMainWindowControllerTest : public AppShellTest
{
protected:
    MainWindowFactory windowFactory() const override { return RealMainWindowController::factory(); }

    IMainWindowController* controller() const { return m_delegate->existingMainController(); }
    static QString log()
    {
        QFile file(Paths::logFile());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    QString makeFile(const QString& name)
    {
        QFile file(QDir(home().path()).filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write("content of " + name.toUtf8());
        return file.fileName();
    }
    // Data folders that hold none of the machine's applications but all of its kinds of file. Qt reads
    // the folders of its kinds again only seconds after they change, so with folders without them a
    // file's kind would be named one way or the other by when it is asked.
    QByteArray dataDirsWithoutApplications()
    {
        QStringList dirs;
        QStringList machine = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
        machine.removeAll(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
        for (const QString& dir : std::as_const(machine)) {
            const QString kinds = QDir(dir).filePath(QStringLiteral("mime"));
            if (!QFileInfo(kinds).isDir())
                continue;
            const QString share =
                QDir(home().path()).filePath(QStringLiteral("no-share-%1").arg(dirs.size()));
            if (QDir().mkpath(share) && QFile::link(kinds, QDir(share).filePath(QStringLiteral("mime"))))
                dirs.append(share);
        }
        // An empty list would be the machine's own folders.
        if (dirs.isEmpty())
            dirs.append(QDir(home().path()).filePath(QStringLiteral("no-share")));
        return QFile::encodeName(dirs.join(QLatin1Char(':')));
    }
    // The window's All Items list.
    TQAllItemsController* allItemsList() const
    {
        auto* window = qobject_cast<TQMainWindowController*>(controller()->controllerObject());
        auto* filtering =
            window ? qobject_cast<TQFilteringViewController*>(window->allItemsController()) : nullptr;
        return filtering ? qobject_cast<TQAllItemsController*>(filtering->controller()) : nullptr;
    }
    QList<std::shared_ptr<File>> storedDocuments() const
    {
        return ContextFetch::executeFetchRequestSafely<File>(currentSession()->mocManager()->masterMOC(),
                                                             FetchRequest(QStringLiteral("File")));
    }
    // Launches signed in, with quick retries, and finds the All Items list and the stored documents.
    void launchWithTheList();
    TQAllItemsController* m_list = nullptr;
    QList<std::shared_ptr<File>> m_documents;

    // The sign-in banner lies in the window above the list, covering none of its controls (once the
    // column has made room for a text that grew), with no time after which it goes.
    void expectLastingSignInBanner() const
    {
        TQNotificationController* banner = TQNotificationController::sharedNotificationController();
        auto* window = qobject_cast<TQMainWindowController*>(controller()->controllerObject());
        ASSERT_TRUE(window);
        QWidget* column = window->notificationRefferal();
        EXPECT_TRUE(banner->isShown());
        EXPECT_TRUE(banner->isLasting());
        EXPECT_FALSE(banner->hasPendingHide()) << banner->plainText().toStdString();
        EXPECT_EQ(banner->view()->parentWidget(), column->parentWidget());
        EXPECT_TRUE(
            waitUntil([&] { return !banner->view()->geometry().intersects(column->geometry()); }, 5000));
        EXPECT_GT(banner->view()->height(), 10);
        EXPECT_TRUE(banner->plainText().contains(StringTable::text(QStringLiteral("Dismiss"))));
    }
    qsizetype uploads() const
    {
        return m_account.requests(QStringLiteral("POST"), QStringLiteral("/feeds/upload")).size();
    }
};

TEST_F(RealMainWindowControllerTest, ShowsTheSignedInWindowAndLogsTheAccountsDocuments)
{
    launchSignedIn();
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(qobject_cast<TQMainWindowController*>(controller()->controllerObject()));
    const QRegularExpression shown(QStringLiteral("MainWindow: %1 with [1-9][0-9]* documents")
                                       .arg(QRegularExpression::escape(m_account.address())));
    EXPECT_TRUE(waitUntil([&] { return shown.match(log()).hasMatch(); }, 20000)) << log().toStdString();
}

TEST_F(RealMainWindowControllerTest, FileVerbsAndDropsReachTheWindowsServices)
{
    launchSignedIn();
    if (HasFatalFailure())
        return;
    struct Row
    {
        const char* name;
        std::function<void(const QString& file)> send;
        const char* logged;
    };
    const QList<Row> rows{
        {"upload verb",
         [this](const QString& file) {
             m_delegate->handleCommand(LaunchCommand(LaunchCommand::Verb::Upload, {file}));
         },
         nullptr},
        {"get-link verb",
         [this](const QString& file) {
             m_delegate->handleCommand(LaunchCommand(LaunchCommand::Verb::GetLink, {file}));
         },
         "Called service: getLinkToShare"},
        {"drop on the window",
         [this](const QString& file) {
             QMimeData data;
             data.setUrls({QUrl::fromLocalFile(file)});
             QWidget* window = controller()->window();
             QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             // Straight to the window's filter: a drop sent without a drag in progress never reaches it.
             static_cast<RealMainWindowController*>(controller())->eventFilter(window, &drop);
             EXPECT_TRUE(drop.isAccepted());
         },
         nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString file =
            makeFile(QString::fromLatin1(row.name).replace(QLatin1Char(' '), QLatin1Char('-')) +
                     QStringLiteral(".txt"));
        ASSERT_FALSE(file.isEmpty());
        const qsizetype before = uploads();
        row.send(file);
        EXPECT_TRUE(waitUntil([&] { return uploads() > before; }, 20000));
        if (row.logged) {
            EXPECT_TRUE(log().contains(QLatin1String(row.logged)));
        }
    }
}

TEST_F(RealMainWindowControllerTest, TheWindowsActionErrorsReachItsBannerWithTheDetailLink)
{
    launchSignedIn();
    if (HasFatalFailure())
        return;
    const Error error(VUvodozuManager::kErrorDomain, VUvodozuManager::kSomeFetchErrorCode,
                      {{Error::kLocalizedDescriptionKey, QStringLiteral("It broke")}});
    // As the window's action callbacks report them: up the responder chain to the application.
    EXPECT_TRUE(ActionError::processActionError(error));
    const QString shown = TQNotificationController::sharedNotificationController()->plainText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("It broke"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(StringTable::text(QStringLiteral("MoreDetail"))));
    EXPECT_TRUE(TQActionProcessor::sharedActionProcessor()->actionNamed(QStringLiteral("moreDetail")));
}

// Requests the service fails are retried; a test need not wait seconds for that.
void shortenRetries(TQSession* session)
{
    for (GDataServiceBase* client :
         {static_cast<GDataServiceBase*>(session->documentManager()->gdataManager()->service()),
          static_cast<GDataServiceBase*>(session->contactManager()->gdataManager()->service())}) {
        client->setServiceRetryBaseInterval(0.01);
        client->setServiceMaxRetryInterval(0.02);
    }
}

// An error banner takes a band of its own above the list: while it shows, the list's search field
// stays in sight, a click on it reaches it and what is typed goes into it; when the banner has gone,
// the list has its place back.
TEST_F(RealMainWindowControllerTest, AnErrorBannerLeavesTheSearchFieldInSightAndUsable)
{
    Timing::Override longer(QStringLiteral("bannerDisplayTime"), 60000);
    launchSignedIn();
    if (HasFatalFailure())
        return;
    auto* window = qobject_cast<TQMainWindowController*>(controller()->controllerObject());
    ASSERT_TRUE(window);
    auto* filtering = qobject_cast<TQFilteringViewController*>(window->allItemsController());
    ASSERT_TRUE(filtering && filtering->searchField());
    QLineEdit* field = filtering->searchField();
    QWidget* top = controller()->window();
    top->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top));
    ASSERT_TRUE(waitUntil([&] { return field->isVisible(); }));
    const auto place = [top](QWidget* widget) { return QRect(widget->mapTo(top, QPoint()), widget->size()); };
    const QRect column = place(window->notificationRefferal());

    const Error error(VUvodozuManager::kErrorDomain, VUvodozuManager::kSomeFetchErrorCode,
                      {{Error::kLocalizedDescriptionKey, QStringLiteral("It broke")}});
    EXPECT_TRUE(ActionError::processActionError(error));
    TQNotificationController* banner = TQNotificationController::sharedNotificationController();
    // Once it has opened, its time runs.
    ASSERT_TRUE(waitUntil([&] { return banner->isShown() && banner->hasPendingHide(); }, 5000));
    // The column takes the place left below the banner.
    EXPECT_TRUE(waitUntil([&] { return !place(banner->view()).intersects(place(field)); }, 5000));
    const QRect shown = place(banner->view());
    const QRect searching = place(field);
    EXPECT_GT(shown.height(), 10);
    EXPECT_EQ(shown.top(), column.top());
    const QPoint middle = searching.center();
    QWidget* hit = top->childAt(middle);
    ASSERT_TRUE(hit);
    EXPECT_TRUE(hit == field || field->isAncestorOf(hit)) << hit->objectName().toStdString();
    QTest::mouseClick(hit, Qt::LeftButton, Qt::NoModifier, hit->mapFrom(top, middle));
    ASSERT_TRUE(field->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Beta"));
    EXPECT_EQ(field->text(), QStringLiteral("Beta"));
    EXPECT_TRUE(banner->isShown());

    banner->hideNotificationArea();
    ASSERT_TRUE(waitUntil([&] { return !banner->isShown(); }, 5000));
    EXPECT_TRUE(waitUntil([&] { return place(window->notificationRefferal()) == column; }, 5000));
}

void RealMainWindowControllerTest::launchWithTheList()
{
    launchSignedIn();
    if (HasFatalFailure())
        return;
    shortenRetries(currentSession());
    m_list = allItemsList();
    ASSERT_NE(m_list, nullptr);
    m_documents = storedDocuments();
    ASSERT_FALSE(m_documents.isEmpty());
}

// The preview tab of a document's detail view takes the window's bottom strip: the status bar keeps out
// of sight while the tab shows, and comes back when another tab, or the list, is shown.
TEST_F(RealMainWindowControllerTest, ThePreviewTabHidesTheStatusBarWhileItShows)
{
    launchWithTheList();
    if (HasFatalFailure())
        return;
    auto* window = qobject_cast<TQMainWindowController*>(controller()->controllerObject());
    ASSERT_TRUE(window);
    TQStatusBarController* bar = TQStatusBarController::sharedStatusBarController();
    bar->showStatus(QStringLiteral("Working"), QStringLiteral("busy"));
    ASSERT_TRUE(waitUntil([&] { return bar->view()->isVisible(); }));

    std::shared_ptr<File> document;
    for (const auto& each : m_documents)
        if (!each->isTrashed() && m_list->rowOfRecord(each) >= 0)
            document = each;
    ASSERT_TRUE(document);
    m_list->selectRow(m_list->rowOfRecord(document));
    ResponderChain::send(Commands::showPreview, nullptr, nullptr, m_list->tableView());
    TQFileViewController* details = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        details = qobject_cast<TQFileViewController*>(window->navigationController()->topController());
        return details && details->view()->isVisible();
    }));
    EXPECT_TRUE(waitUntil([&] { return !bar->view()->isVisible(); }));

    // The people with access, then the preview again, by the tab bar's buttons.
    const QList<QAbstractButton*> tabs = details->filterController()->filterbar()->buttons();
    ASSERT_GE(tabs.size(), 2);
    QTest::mouseClick(tabs.at(1), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return bar->view()->isVisible(); }));
    QTest::mouseClick(tabs.at(0), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !bar->view()->isVisible(); }));

    // Back to the list.
    window->navigationController()->popController();
    EXPECT_TRUE(waitUntil([&] { return bar->view()->isVisible(); }));
    bar->removeStatusWithIdentifier(QStringLiteral("busy"));
}

TEST_F(RealMainWindowControllerTest, EveryChangeThatCannotReachTheServiceSaysWhatFailedAtOnceAndOffersARetry)
{
    // The connection's own look comes far too late to count: only the refused request can tell it.
    Timing::Override interval("reachabilityProbeInterval", 600000);
    Timing::Override offlineInterval("reachabilityOfflineProbeInterval", 600000);
    launchSignedIn();
    if (HasFatalFailure())
        return;
    // The session's own retry settings: a refused connection must not wait for them.
    TQSession* session = currentSession();
    ConnectionStatus* connection = m_delegate->connectionStatus();
    ASSERT_TRUE(waitUntil([&] { return connection && connection->isOnline(); }, 20000));
    TQAllItemsController* list = allItemsList();
    ASSERT_NE(list, nullptr);
    FetchRequest fetch(QStringLiteral("File"));
    fetch.setPredicate(Predicate::format(QStringLiteral("isTrashed == %@"), false));
    const auto documents =
        ContextFetch::executeFetchRequestSafely<File>(session->mocManager()->masterMOC(), fetch);
    ASSERT_GE(documents.size(), 3);
    const auto record = [&](int index) {
        return std::static_pointer_cast<ManagedObject>(documents.at(index));
    };
    const auto one = [&](int index) {
        return StringTable::format(QStringLiteral("FailedItem"), documents.at(index)->title());
    };
    const QString title = documents.at(0)->title();
    const bool starred = documents.at(1)->isStarred();
    TQNotificationController* banner = TQNotificationController::sharedNotificationController();

    m_account.service.stop();
    struct Row
    {
        const char* name;
        std::function<void()> request;
        QString said;
    };
    const auto ask = [list](const ActionRequest& request) {
        ActionRequests::execute(request, DocumentCommandSupport::callback(
                                             list, &TQAllItemsController::operationDidFinishWithResult));
    };
    const QVariantList two{QVariant::fromValue(record(1)), QVariant::fromValue(record(2))};
    const TQACLEntry writer(TQACLEntry::User, 2, QStringLiteral("someone@example.com"));
    const QList<Row> rows{
        {"rename",
         [&] { list->documentCommands()->renameRecord(record(0), QStringLiteral("Renamed while offline")); },
         StringTable::format(QStringLiteral("FailedRenameDocument"), title,
                             QStringLiteral("Renamed while offline"))},
        {"star", [&] { list->documentCommands()->toggleStarStateForSelection({record(1)}); },
         StringTable::format(starred ? QStringLiteral("FailedUnstarDocuments")
                                     : QStringLiteral("FailedStarDocuments"),
                             one(1))},
        {"trash", [&] { ask(DocumentActions::trash({}, QVariantList{QVariant::fromValue(record(2))})); },
         StringTable::format(QStringLiteral("FailedTrashDocuments"), one(2))},
        {"restore", [&] { ask(DocumentActions::untrash({}, QVariantList{QVariant::fromValue(record(2))})); },
         StringTable::format(QStringLiteral("FailedUntrashDocuments"), one(2))},
        {"share", [&] { ask(DocumentActions::setPermissions({}, two, {writer})); },
         StringTable::format(QStringLiteral("FailedSetPermissions"),
                             StringTable::format(QStringLiteral("SharingNItems"), 2))},
        {"a role change", [&] { ask(DocumentActions::setPermissions({}, two, {writer}, true)); },
         StringTable::format(QStringLiteral("FailedChangeRole"),
                             StringTable::format(QStringLiteral("SharingNItems"), 2))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        banner->hideNotificationArea();
        banner->setMessage(QStringLiteral("waiting"));
        row.request();
        // Within seconds: a refused connection is not retried for half a minute first.
        EXPECT_TRUE(waitUntil([&] { return banner->plainText().startsWith(row.said); }, 5000))
            << banner->plainText().toStdString();
        const QString shown = banner->plainText();
        EXPECT_TRUE(banner->isShown());
        EXPECT_TRUE(shown.contains(QStringLiteral("refused"), Qt::CaseInsensitive)) << shown.toStdString();
        EXPECT_TRUE(shown.contains(StringTable::text(QStringLiteral("MoreDetail")))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(StringTable::text(QStringLiteral("Retry")))) << shown.toStdString();
    }
    EXPECT_FALSE(connection->isOnline());
    // The rows stay as the service has them.
    EXPECT_EQ(documents.at(0)->title(), title);
    EXPECT_EQ(documents.at(1)->isStarred(), starred);
}

// A document whose kind nothing on this machine opens: the desktop's opener (here a script) ends with
// "no method available". The banner says that no application opens this kind and offers another one,
// chosen as Open With → Other… does; the one chosen opens the document.
TEST_F(RealMainWindowControllerTest, ADocumentThatNoApplicationOpensSaysSoAndOffersAnotherApplication)
{
    const QString title = QStringLiteral("Quarterly Report");
    ASSERT_FALSE(m_account.service.addDocument(title, QStringLiteral("pdf")).isEmpty());
    const QByteArray path = qgetenv("PATH");
    const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
    const QByteArray configDirs = qgetenv("XDG_CONFIG_DIRS");
    const auto restore = qScopeGuard([&] {
        qputenv("PATH", path);
        qputenv("XDG_DATA_DIRS", dataDirs);
        qputenv("XDG_CONFIG_DIRS", configDirs);
    });
    // No application of the machine's own: only what the test installs.
    const QString bin = QDir(home().path()).filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    qputenv("PATH", QFile::encodeName(bin));
    qputenv("XDG_DATA_DIRS", dataDirsWithoutApplications());
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(home().path() + QStringLiteral("/no-config")));
    const auto writeScript = [](const QString& file, const QByteArray& body) {
        QFile script(file);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write("#!/bin/sh\n" + body);
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    };
    const QString asked = QDir(home().path()).filePath(QStringLiteral("asked.txt"));
    const QString opened = QDir(home().path()).filePath(QStringLiteral("opened.txt"));
    writeScript(QDir(bin).filePath(QStringLiteral("xdg-open")),
                "printf '%s\\n' \"$1\" >> '" + QFile::encodeName(asked) +
                    "'\necho 'xdg-open: no method available for opening' >&2\nexit 3\n");
    const QString viewer = QDir(home().path()).filePath(QStringLiteral("viewer"));
    writeScript(viewer, "printf '%s\\n' \"$1\" > '" + QFile::encodeName(opened) + "'\n");
    const QString apps = home().dataHome() + QStringLiteral("/applications");
    ASSERT_TRUE(QDir().mkpath(apps));
    {
        QFile entry(apps + QStringLiteral("/other-viewer.desktop"));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Other Viewer\nExec=" +
                    QFile::encodeName(viewer) + " %f\n");
    }

    launchWithTheList();
    if (HasFatalFailure())
        return;
    std::shared_ptr<File> report;
    for (const auto& document : storedDocuments())
        if (document->title() == title)
            report = document;
    ASSERT_TRUE(report);
    TQNotificationController* banner = TQNotificationController::sharedNotificationController();
    banner->setMessage(QStringLiteral("waiting"));
    DocumentCommandSupport::openRecords(m_list, {report}, {});
    const QString other = StringTable::text(QStringLiteral("OpenWithOtherApplication"));
    ASSERT_TRUE(waitUntil([&] { return banner->plainText().contains(other); }, 20000))
        << banner->plainText().toStdString();
    const QString said = banner->plainText();
    EXPECT_TRUE(said.contains(StringTable::text(QStringLiteral("OpenDocumentNoApplicationForKindError"))
                                  .section(QLatin1Char('('), 0, 0)))
        << said.toStdString();
    EXPECT_TRUE(QFile::exists(asked)) << "the desktop's opener was asked";
    EXPECT_FALSE(QFile::exists(opened));

    emit banner->notificationArea()->anchorClicked(QUrl(QStringLiteral("openWithOtherAction")));
    ApplicationChooser* chooser = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* shown : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<ApplicationChooser*>(shown); found && found->isVisible())
                chooser = found;
        return chooser != nullptr;
    }));
    const auto items = chooser->list()->findItems(QStringLiteral("Other Viewer"), Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    chooser->list()->setCurrentItem(items.first());
    chooser->chooseButton()->click();
    const auto noted = [&] {
        QFile file(opened);
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()).trimmed() : QString();
    };
    ASSERT_TRUE(waitUntil([&] { return !noted().isEmpty(); }, 20000));
    EXPECT_TRUE(QFileInfo(noted()).fileName().startsWith(title)) << noted().toStdString();
}

// A document whose kind nothing on this machine opens, opened by a double click on its row: the
// desktop's opener (a script first on the PATH) answers only when it ends, at once or seconds later,
// and its answer reaches the banner whenever it comes. Trying again would open nothing, so the banner
// offers another application instead. An opener that runs on has started an application: nothing is
// said, and it is left to run.
TEST_F(RealMainWindowControllerTest, TheDesktopOpenersAnswerReachesTheBannerHoweverLateItComes)
{
    const QString title = QStringLiteral("Annual Accounts");
    ASSERT_FALSE(m_account.service.addDocument(title, QStringLiteral("pdf")).isEmpty());
    const QByteArray path = qgetenv("PATH");
    const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
    const QByteArray configDirs = qgetenv("XDG_CONFIG_DIRS");
    const auto restore = qScopeGuard([&] {
        qputenv("PATH", path);
        qputenv("XDG_DATA_DIRS", dataDirs);
        qputenv("XDG_CONFIG_DIRS", configDirs);
    });
    // No application of the machine's own: only the opener the test installs.
    const QString bin = QDir(home().path()).filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    qputenv("PATH", QFile::encodeName(bin));
    qputenv("XDG_DATA_DIRS", dataDirsWithoutApplications());
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(home().path() + QStringLiteral("/no-config")));
    const QString asked = QDir(home().path()).filePath(QStringLiteral("asked.txt"));
    const QString stop = QDir(home().path()).filePath(QStringLiteral("stop"));
    const auto writeOpener = [&](const QByteArray& answer) {
        QFile script(QDir(bin).filePath(QStringLiteral("xdg-open")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + QFile::encodeName(asked) + "'\n" + answer);
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    };
    const auto timesAsked = [&] {
        QFile file(asked);
        return file.open(QIODevice::ReadOnly) ? file.readAll().count('\n') : 0;
    };

    launchWithTheList();
    if (HasFatalFailure())
        return;
    std::shared_ptr<File> report;
    for (const auto& document : storedDocuments())
        if (document->title() == title)
            report = document;
    ASSERT_TRUE(report);
    TQTableView* table = m_list->tableView();
    const auto doubleClickTheRow = [&] {
        const int row = m_list->rowOfRecord(report);
        ASSERT_GE(row, 0);
        const QModelIndex index = table->model()->index(row, 0);
        table->scrollTo(index);
        const QPoint at = table->visualRect(index).center();
        // As the window system delivers a double click: press, release, double click, release.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
    };
    TQNotificationController* banner = TQNotificationController::sharedNotificationController();
    // The actions the banner's links name, in order.
    const auto offered = [&] {
        QStringList actions;
        static const QRegularExpression link(QStringLiteral("href=\"([^\"]+)\""));
        for (const QRegularExpressionMatch& match : link.globalMatch(banner->notificationArea()->toHtml()))
            actions.append(match.captured(1));
        return actions;
    };
    const QString failed = StringTable::format(QStringLiteral("FailedOpenDocument"),
                                               StringTable::format(QStringLiteral("FailedItem"), title));
    const auto said = [&](const QString& cause) {
        return StringTable::format(QStringLiteral("ActionFailedWithCause"), failed, cause);
    };
    // The kind of the copy the opener was asked to open last, as this machine names it.
    const auto noApplicationForKind = [&] {
        QFile file(asked);
        const QString copy =
            file.open(QIODevice::ReadOnly)
                ? QString::fromLocal8Bit(file.readAll()).trimmed().section(QLatin1Char('\n'), -1)
                : QString();
        return said(
            TQLocalizedStrings::localizedStringForKey(QStringLiteral("OpenDocumentNoApplicationForKindError"))
                .arg(QMimeDatabase().mimeTypeForFile(copy).comment()));
    };
    // The copy's name follows; the words before it are the cause.
    const auto noApplication = [&] {
        return said(
            TQLocalizedStrings::localizedStringForKey(QStringLiteral("OpenDocumentNoApplicationError"))
                .section(QStringLiteral("%1"), 0, 0));
    };
    const QStringList anotherApplication{OpenWithOtherAction::kName, QStringLiteral("moreDetail")};
    struct Row
    {
        const char* name;
        QByteArray answer; // the opener's, after it noted that it was asked
        // How the banner begins, once the opener was asked; none: nothing is said.
        std::function<QString()> said;
        QStringList offered;
    };
    const QList<Row> rows = {
        {"exits 3 at once", "exit 3\n", noApplicationForKind, anotherApplication},
        {"exits 3 after 4 s", "/bin/sleep 4\nexit 3\n", noApplicationForKind, anotherApplication},
        {"exits 4", "exit 4\n", noApplication, anotherApplication},
        {"starts an application and runs on",
         "/bin/sh -c 'while [ ! -e \"$0\" ]; do /bin/sleep 0.1; done' '" + QFile::encodeName(stop) +
             "'\nexit 0\n",
         {},
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeOpener(row.answer);
        QFile::remove(stop);
        banner->hideNotificationArea();
        banner->setMessage(QStringLiteral("waiting"));
        const QString idle = banner->plainText();
        const qsizetype before = timesAsked();
        const int running = DesktopOpener::runningCount();
        const auto ended = [&] { return timesAsked() > before && DesktopOpener::runningCount() == running; };
        doubleClickTheRow();
        ASSERT_TRUE(waitUntil([&] { return timesAsked() > before; }, 20000)) << "the opener was asked";
        if (!row.said) {
            // Longer than the slow opener above takes to answer: it is still running, and unreported.
            EXPECT_FALSE(waitUntil([&] { return ended() || banner->plainText() != idle; }, 5000))
                << banner->plainText().toStdString();
            QFile mark(stop);
            ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
            mark.close();
            ASSERT_TRUE(waitUntil(ended, 20000));
            EXPECT_EQ(banner->plainText(), idle);
            continue;
        }
        const QString expected = row.said();
        ASSERT_TRUE(waitUntil([&] { return banner->plainText().startsWith(expected); }, 20000))
            << banner->plainText().toStdString() << "\nexpected: " << expected.toStdString();
        EXPECT_TRUE(ended());
        EXPECT_EQ(offered(), row.offered) << banner->plainText().toStdString();
        EXPECT_FALSE(banner->plainText().contains(StringTable::text(QStringLiteral("Retry"))));
    }
}

TEST_F(RealMainWindowControllerTest, TryAgainInTheBannerRunsTheFailedChangeAsTheUserAskedIt)
{
    launchWithTheList();
    if (HasFatalFailure())
        return;
    TQAllItemsController* list = m_list;
    const QList<std::shared_ptr<File>> documents = m_documents;
    const QString rid = documents.first()->resourceId();
    TQNotificationController* banner = TQNotificationController::sharedNotificationController();
    banner->setMessage(QStringLiteral("waiting"));

    // The service fails the rename for longer than the retries last.
    m_account.service.addFault({localservice::Fault::Status, QStringLiteral("PUT"), QString(), 20, 500});
    list->documentCommands()->renameRecord(documents.first(), QStringLiteral("Second attempt"));
    const QString retry = StringTable::text(QStringLiteral("Retry"));
    ASSERT_TRUE(waitUntil([&] { return banner->plainText().contains(retry); }, 20000))
        << banner->plainText().toStdString();
    EXPECT_NE(m_account.service.documentTitle(rid), QStringLiteral("Second attempt"));

    m_account.service.clearFaults();
    emit banner->notificationArea()->anchorClicked(QUrl(QStringLiteral("retryAction")));
    EXPECT_FALSE(banner->isShown());
    EXPECT_TRUE(waitUntil(
        [&] { return m_account.service.documentTitle(rid) == QStringLiteral("Second attempt"); }, 20000));
    EXPECT_TRUE(
        waitUntil([&] { return documents.first()->title() == QStringLiteral("Second attempt"); }, 20000));
}

TEST_F(RealMainWindowControllerTest, SignOutClickedInTheWindowsOwnMenusEndsTheSessionAndTheWindowSafely)
{
    launchSignedIn();
    if (HasFatalFailure())
        return;
    // Sign Out is in the application's submenu of the window's menu, and in the status menu the window
    // hosts where there is no tray; the browser signs in again after each.
    for (const char* which : {"application menu", "status menu"}) {
        SCOPED_TRACE(which);
        ASSERT_TRUE(waitUntil(
            [this] {
                return controller() && controller()->window()->isVisible() && currentSession() &&
                       currentSession()->state() == TQSession::kRunning;
            },
            20000));
        auto* windowController = qobject_cast<TQMainWindowController*>(controller()->controllerObject());
        ASSERT_TRUE(windowController);
        QMenu* mainMenu = windowController->mainMenu();
        ASSERT_TRUE(mainMenu);
        QList<QMenu*> holders;
        QList<QAction*> items;
        for (QAction* entry : mainMenu->actions()) {
            if (QMenu* submenu = entry->menu())
                for (QAction* item : submenu->actions())
                    if (UserInterfaceItem::command(item) == QLatin1String("toggleSession:")) {
                        holders << submenu;
                        items << item;
                    }
        }
        ASSERT_EQ(holders.size(), 2);
        const int index = QLatin1String(which) == QLatin1String("application menu") ? 0 : 1;
        QMenu* submenu = holders.at(index);
        QAction* signOut = items.at(index);
        QPointer<QWidget> window = controller()->window();
        QPointer<QMenu> main = mainMenu;
        const qsizetype signIns = m_signInPages.size();

        // As a user does: the window's menu opens, then the submenu, and the item is clicked.
        mainMenu->popup(window->mapToGlobal(QPoint(window->width() - 40, 40)));
        ASSERT_TRUE(waitUntil([&] { return mainMenu->isVisible(); }));
        mainMenu->setActiveAction(submenu->menuAction());
        submenu->popup(mainMenu->mapToGlobal(mainMenu->actionGeometry(submenu->menuAction()).topRight()));
        ASSERT_TRUE(waitUntil([&] { return submenu->isVisible(); }));
        QTest::mouseClick(submenu, Qt::LeftButton, {}, submenu->actionGeometry(signOut).center());

        EXPECT_TRUE(waitUntil([&] { return window.isNull() && main.isNull(); }));
        EXPECT_TRUE(waitUntil([&] { return m_signInPages.size() == signIns + 1; }));
    }
    EXPECT_TRUE(waitUntil([] { return TQAccountManager::accounts().size() == 1; }));
}

TEST_F(RealMainWindowControllerTest, ARefusedSignInSaysSoAndOffersSigningInAgainNeverUpdated)
{
    launchSignedIn();
    if (HasFatalFailure())
        return;
    TQSession* session = currentSession();
    shortenRetries(session);
    TQMainStatusItemController* status = TQMainStatusItemController::existingController();
    ASSERT_NE(status, nullptr);
    m_delegate->connectionStatus()->setOnline(true);
    // A synchronisation that succeeds says so.
    QList<Error> finished;
    QObject::connect(session, &TQSession::synchronisationFinished, session,
                     [&](const Error& error) { finished.append(error); });
    session->mocManager()->masterMOC()->fastUpdate();
    ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }, 20000));
    EXPECT_TRUE(finished.last().isNull()) << finished.last().description().toStdString();
    const QString updated =
        StringTable::format(QStringLiteral("UpdatedAt"), QString()).section(QLatin1Char(' '), 0, 0);
    // Once the other actions of the start are done.
    EXPECT_TRUE(waitUntil([&] { return status->status().startsWith(updated); }, 20000))
        << status->status().toStdString();

    // The user withdrew the program's access: the refresh token is refused ("invalid_grant").
    m_account.service.revokeTokens();
    session->mocManager()->masterMOC()->fastUpdate();
    ASSERT_TRUE(waitUntil([&] { return finished.size() == 2; }, 20000));
    EXPECT_FALSE(finished.last().isNull());
    EXPECT_TRUE(session->needsSignIn());
    EXPECT_EQ(status->status(), StringTable::text(QStringLiteral("SignInAgainNeeded")));
    EXPECT_FALSE(status->status().startsWith(updated));
    TQNotificationController* banner = TQNotificationController::sharedNotificationController();
    EXPECT_TRUE(banner->plainText().startsWith(StringTable::text(QStringLiteral("SignInAgainNeeded"))))
        << banner->plainText().toStdString();
    EXPECT_TRUE(banner->plainText().contains(StringTable::text(QStringLiteral("SignInAgain"))));
    expectLastingSignInBanner();
    // The session's menu item offers it too, and the banner's link signs in again: the same session goes
    // on with the new tokens, and is brought up to date.
    QAction* item = UserInterfaceItem::makeAction(QString(), QStringLiteral("toggleSession:"), session);
    ResponderChain::validate(UserInterfaceItem::command(item), item, m_delegate.get());
    EXPECT_EQ(item->text(), StringTable::text(QStringLiteral("SignInAgain")));
    QPointer<TQSession> old(session);
    const qsizetype signIns = m_signInPages.size();
    emit banner->notificationArea()->anchorClicked(QUrl(QStringLiteral("signInAgain")));
    EXPECT_TRUE(waitUntil([&] { return m_signInPages.size() > signIns; }, 20000));
    ASSERT_TRUE(waitUntil([&] { return old && !old->needsSignIn(); }, 20000));
    EXPECT_EQ(currentSession(), old.data());
    ASSERT_TRUE(waitUntil([&] { return finished.size() == 3; }, 20000));
    EXPECT_TRUE(finished.last().isNull()) << finished.last().description().toStdString();
    EXPECT_TRUE(waitUntil([&] { return status->status().startsWith(updated); }, 20000))
        << status->status().toStdString();
    EXPECT_FALSE(banner->isLasting());
}

// Signed out by the service (it no longer knows the program's tokens), the window asks for nothing that
// needs them: not the rows' copies, redrawn again and again, not the poll, not what the user does. The
// user shares a document, renames another and stars a third: each act waits, and the banner names them
// all, with the link that signs in again (no Try Again: it would be refused the same way). Signed in
// again, the three go by themselves, once each and in the order they were made, and the rows' copies
// are fetched at the next redraw. One refresh was refused, and no other was asked for.
TEST_F(RealMainWindowControllerTest, WhileSignedOutNothingIsAskedForAndTheUsersActsWaitForTheSignIn)
{
    launchWithTheList();
    if (HasFatalFailure())
        return;
    TQSession* session = currentSession();
    QAbstractItemView* table = m_list->table();
    ASSERT_TRUE(table);
    const auto redraw = [&] {
        for (int i = 0; i < 5; ++i)
            table->viewport()->grab();
    };
    const auto idle = [&] {
        return session->queueManager()->heavyQueue()->operationCount() == 0 &&
               session->queueManager()->lightQueue()->operationCount() == 0;
    };
    // Whatever the first screen asked for has arrived.
    redraw();
    ASSERT_TRUE(waitUntil(idle, 20000));
    const auto refreshes = [&] {
        qsizetype count = 0;
        for (const auto& entry :
             m_account.requests(QStringLiteral("POST"), QStringLiteral("/o/oauth2/token")))
            count += entry.body.contains("grant_type=refresh_token");
        return count;
    };
    const auto downloads = [&] {
        return m_account.requests(QStringLiteral("GET"), QStringLiteral("/feeds/download/")).size() +
               m_account.requests(QStringLiteral("GET"), QStringLiteral("/feeds/default/media/")).size();
    };
    // Three of the user's own documents, unstarred, shown in the list.
    QList<std::shared_ptr<File>> mine;
    for (const auto& document : std::as_const(m_documents))
        if (document->owner() && document->owner()->address() == m_account.service.ownerEmail() &&
            !document->isTrashed() && !document->isStarred() && m_list->rowOfRecord(document) >= 0 &&
            mine.size() < 3)
            mine.append(document);
    ASSERT_EQ(mine.size(), 3);
    const std::shared_ptr<File> shared = mine.at(0);
    const std::shared_ptr<File> renamed = mine.at(1);
    const std::shared_ptr<File> starred = mine.at(2);

    m_account.service.clearJournal();
    m_account.service.revokeTokens();
    session->mocManager()->masterMOC()->fastUpdate();
    ASSERT_TRUE(waitUntil([&] { return session->needsSignIn(); }, 20000));
    ASSERT_TRUE(waitUntil(idle, 20000));
    EXPECT_EQ(refreshes(), 1);
    m_account.service.clearJournal();

    // Newer versions of the other rows' documents are known: a redraw would fetch their copies.
    for (const auto& document : std::as_const(m_documents))
        if (!mine.contains(document))
            document->setETag(document->eTag() + QStringLiteral("-newer"));
    redraw();
    session->mocManager()->masterMOC()->backgroundFastUpdate();
    TQNotificationController* banner = TQNotificationController::sharedNotificationController();
    const auto says = [&](const QString& text) {
        return waitUntil([&] { return banner->plainText().contains(text); }, 20000);
    };
    const QString before = renamed->title();
    const QString person = QStringLiteral("someone@example.com");
    ActionRequests::execute(
        DocumentActions::setPermissions({}, {QVariant::fromValue(ManagedObjectPtr(shared))},
                                        {TQACLEntry(TQACLEntry::User, TQACLEntry::Writer, person)}),
        DocumentCommandSupport::callback(m_list, &TQAllItemsController::operationDidFinishWithResult));
    const QString share =
        StringTable::format(QStringLiteral("FailedSetPermissions"),
                            StringTable::format(QStringLiteral("FailedItem"), shared->title()));
    ASSERT_TRUE(says(StringTable::format(QStringLiteral("WaitsForSignIn"), share)))
        << banner->plainText().toStdString();
    m_list->documentCommands()->renameRecord(renamed, QStringLiteral("Waited for the sign-in"));
    ASSERT_TRUE(says(QStringLiteral("Waited for the sign-in"))) << banner->plainText().toStdString();
    m_list->documentCommands()->toggleStarStateForSelection({starred});
    ASSERT_TRUE(says(StringTable::format(QStringLiteral("ActsWaitForSignIn"), 3)))
        << banner->plainText().toStdString();
    const QString text = banner->plainText();
    EXPECT_TRUE(text.contains(share)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Waited for the sign-in"))) << text.toStdString();
    EXPECT_TRUE(text.contains(
        StringTable::format(QStringLiteral("FailedStarDocuments"),
                            StringTable::format(QStringLiteral("FailedItem"), starred->title()))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(StringTable::text(QStringLiteral("SignInAgain"))));
    EXPECT_FALSE(text.contains(StringTable::text(QStringLiteral("Retry")))) << text.toStdString();
    expectLastingSignInBanner();
    redraw();
    ASSERT_TRUE(waitUntil(idle, 20000));
    EXPECT_TRUE(m_account.service.journal().isEmpty())
        << m_account.service.journal().first().rawTarget.toStdString();
    EXPECT_EQ(renamed->title(), before);

    // Signed in again from the banner: the acts go, the banner goes, and the next redraw fetches the
    // copies.
    emit banner->notificationArea()->anchorClicked(QUrl(QStringLiteral("signInAgain")));
    ASSERT_TRUE(waitUntil([&] { return !session->needsSignIn(); }, 20000));
    EXPECT_EQ(currentSession(), session);
    // Each act's change, as the service got it: where in the journal, and how often.
    const auto changes = [&](const std::function<bool(const localservice::JournalEntry&)>& of) {
        QList<qsizetype> at;
        const auto journal = m_account.service.journal();
        for (qsizetype i = 0; i < journal.size(); ++i)
            if (journal.at(i).method != QLatin1String("GET") && of(journal.at(i)))
                at.append(i);
        return at;
    };
    const auto shares = [&] {
        return changes([&](const auto& entry) { return entry.body.contains(person.toUtf8()); });
    };
    const auto renames = [&] {
        return changes([](const auto& entry) { return entry.body.contains("Waited for the sign-in"); });
    };
    const auto stars = [&] {
        return changes([&](const auto& entry) {
            return entry.path.endsWith(QLatin1String("/batch")) && entry.body.contains("starred") &&
                   entry.body.contains(starred->resourceId().toUtf8());
        });
    };
    ASSERT_TRUE(waitUntil([&] { return !stars().isEmpty() && idle(); }, 20000));
    ASSERT_EQ(shares().size(), 1);
    ASSERT_EQ(renames().size(), 1);
    ASSERT_EQ(stars().size(), 1);
    EXPECT_LT(shares().first(), renames().first());
    EXPECT_LT(renames().first(), stars().first());
    EXPECT_EQ(m_account.service.documentTitle(renamed->resourceId()),
              QStringLiteral("Waited for the sign-in"));
    EXPECT_TRUE(waitUntil(
        [&] { return starred->isStarred() && renamed->title() == QLatin1String("Waited for the sign-in"); },
        20000));
    EXPECT_FALSE(banner->isLasting());
    EXPECT_EQ(refreshes(), 0);
    redraw();
    EXPECT_TRUE(waitUntil([&] { return downloads() > 0; }, 20000));
    ASSERT_TRUE(waitUntil(idle, 20000));
}

// The service stops taking the access token while its token endpoint is unavailable: the user's star
// waits for the token, the status bar says the service cannot be reached, the token endpoint is asked
// again only after growing waits, and nobody is signed out. Once the endpoint answers, the star goes by
// itself, nothing is said as failed, and the status bar no longer says it.
TEST_F(RealMainWindowControllerTest, WhileTheTokenEndpointFailsTheStatusBarSaysSoAndTheActGoesOnceItAnswers)
{
    Timing::Override firstWait(QStringLiteral("tokenRetryFirstWait"), 50);
    launchWithTheList();
    if (HasFatalFailure())
        return;
    TQSession* session = currentSession();
    std::shared_ptr<File> document;
    for (const auto& each : std::as_const(m_documents))
        if (!each->isTrashed() && !each->isStarred() && m_list->rowOfRecord(each) >= 0)
            document = each;
    ASSERT_TRUE(document);
    TQStatusBarController* bar = TQStatusBarController::sharedStatusBarController();
    const auto saysUnreachable = [&] {
        const TQStatusWrapperPtr shown = bar->currentStatus();
        return shown && shown->identifier() == IStatusBar::kConnectionStatusIdentifier &&
               shown->status() == StringTable::text(QStringLiteral("ServiceUnreachable"));
    };
    const auto tokenRequests = [&] {
        return m_account.requests(QStringLiteral("POST"), QStringLiteral("/o/oauth2/token")).size();
    };
    TQNotificationController* banner = TQNotificationController::sharedNotificationController();
    banner->hideNotificationArea();
    banner->setMessage(QStringLiteral("nothing said"));

    m_account.service.addFault(*localservice::tokenEndpointFault(QStringLiteral("unavailable"), 0, 0));
    m_account.service.expireAccessTokens();
    m_account.service.clearJournal();
    m_list->documentCommands()->toggleStarStateForSelection({document});
    EXPECT_TRUE(waitUntil(saysUnreachable, 20000));
    // Tried again, after a wait each time.
    ASSERT_TRUE(waitUntil([&] { return tokenRequests() >= 3; }, 20000));
    EXPECT_FALSE(session->needsSignIn());
    EXPECT_FALSE(document->isStarred());

    m_account.service.clearFaults();
    const auto starredAtTheService = [&] {
        for (const auto& entry : m_account.requests(QStringLiteral("POST"), QStringLiteral("/feeds/")))
            if (entry.path.endsWith(QLatin1String("/batch")) && entry.status == 200 &&
                entry.body.contains(document->resourceId().toUtf8()))
                return true;
        return false;
    };
    EXPECT_TRUE(waitUntil([&] { return starredAtTheService() && document->isStarred(); }, 20000));
    EXPECT_TRUE(waitUntil([&] { return !saysUnreachable(); }, 20000));
    EXPECT_FALSE(session->needsSignIn());
    EXPECT_EQ(banner->plainText(), QStringLiteral("nothing said ")) << banner->plainText().toStdString();
}

TEST_F(RealMainWindowControllerTest, ATokenRefusedToAnyRequestIsSaidAtOnceUntilDismissed)
{
    launchWithTheList();
    if (HasFatalFailure())
        return;
    TQSession* session = currentSession();
    TQAllItemsController* list = m_list;
    const QList<std::shared_ptr<File>> documents = m_documents;
    ASSERT_FALSE(session->needsSignIn());

    // No synchronisation runs: the user's own change meets the refusal first, and waits for the sign-in
    // in the banner.
    m_account.service.revokeTokens();
    list->documentCommands()->renameRecord(documents.first(), QStringLiteral("Refused"));
    EXPECT_TRUE(waitUntil([&] { return session->needsSignIn(); }, 20000));
    TQNotificationController* banner = TQNotificationController::sharedNotificationController();
    const auto saysTheWaitingAct = [&] {
        const QString text = banner->plainText();
        return text.contains(QStringLiteral("“Refused”")) &&
               text.contains(StringTable::text(QStringLiteral("SignInAgain")));
    };
    EXPECT_TRUE(waitUntil(saysTheWaitingAct, 20000)) << banner->plainText().toStdString();
    expectLastingSignInBanner();
    // A passing message meanwhile gives way to it again.
    {
        Timing::Override shortDisplay(QStringLiteral("bannerDisplayTime"), 20);
        controller()->showBanner(QStringLiteral("Something else"), {});
        EXPECT_EQ(banner->plainText(), QStringLiteral("Something else "));
        EXPECT_TRUE(waitUntil(saysTheWaitingAct, 5000));
    }
    EXPECT_TRUE(banner->isShown());
    // Put away by the user, it goes; the session still needs the sign-in.
    emit banner->notificationArea()->anchorClicked(QUrl(TQNotificationController::kDismissAction));
    EXPECT_FALSE(banner->isShown());
    EXPECT_TRUE(session->needsSignIn());
    EXPECT_EQ(currentSession(), session);
}

} // namespace
} // namespace tavrel::test
