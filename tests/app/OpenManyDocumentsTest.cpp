#include "AppShellTest.h"
#include "app/RealMainWindowController.h"
#include "chrome/TQFilteringViewController.h"
#include "controls/TQTableView.h"
#include "documents/DocumentCommandSupport.h"
#include "documents/TQAllItemsController.h"
#include "lists/ListModel.h"
#include "model/FileEntryAbstract.h"
#include "model/TQPreferencesManager.h"
#include "platform/system/Paths.h"
#include "platform/system/WebLinkOpener.h"
#include "platform/ui/Animations.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/StringTable.h"
#include "session/ApplicationServices.h"
#include "session/ConnectionStatus.h"
#include "support/WaitUntil.h"
#include "support/ui/WidgetTesting.h"
#include "window/SidebarMode.h"
#include "window/TQMainWindowController.h"
#include "window/TQNotificationController.h"
#include "window/TQSidebarController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTest>
#include <algorithm>

namespace tavrel::test {
namespace {

// More than open in one turn of the main thread, so that the rest go on in the turns after.
constexpr int kDocuments = DocumentCommandSupport::kOpenedInOneTurn + 14;

// The real window over an account of kDocuments documents and a collection, the browser's opener a
// script that notes each address and then waits until the test lets it end, as no browser set up.
class OpenManyDocumentsTest : public AppShellTest
{
protected:
    localservice::GenerateOptions accountOptions() const override
    {
        localservice::GenerateOptions options = TestAccount::smallAccount();
        options.documents = 0;
        return options;
    }
    MainWindowFactory windowFactory() const override { return RealMainWindowController::factory(); }
    void SetUp() override
    {
        AppShellTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        for (int i = 1; i <= kDocuments; ++i)
            m_account.service.addDocument(QStringLiteral("Page %1").arg(i, 2, 10, QLatin1Char('0')));
        const QString bin = QDir(home().path()).filePath(QStringLiteral("bin"));
        ASSERT_TRUE(QDir().mkpath(bin));
        m_opened = QDir(home().path()).filePath(QStringLiteral("opened.txt"));
        m_release = QDir(home().path()).filePath(QStringLiteral("release"));
        QFile script(QDir(bin).filePath(QStringLiteral("xdg-open")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + m_opened.toLocal8Bit() + "'\nwhile [ ! -e '" +
                     m_release.toLocal8Bit() + "' ]; do sleep 0.02; done\nexit 3\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_path = qgetenv("PATH");
        qputenv("PATH", bin.toLocal8Bit() + ':' + m_path);
    }
    void TearDown() override
    {
        // No opener is left waiting.
        release();
        waitUntil([] { return WebLinkOpener::runningCount() + WebLinkOpener::waitingCount() == 0; }, 20000);
        qputenv("PATH", m_path);
        AppShellTest::TearDown();
    }
    // Lets every waiting opener end.
    void release() const
    {
        QFile file(m_release);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QStringList opened() const
    {
        QFile file(m_opened);
        return file.open(QIODevice::ReadOnly)
                   ? QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)
                   : QStringList();
    }
    // The question open on the window, if any.
    static QMessageBox* question()
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            for (QMessageBox* box : top->findChildren<QMessageBox*>())
                if (box->isVisible())
                    return box;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible())
                return box;
        return nullptr;
    }

    QString m_opened;
    QString m_release;
    QByteArray m_path;
};

} // namespace

// Return on a handful of documents opens them at once; on more (Ctrl+A over the list) it asks first,
// "Open 64 documents?": Escape opens nothing, Open opens them all, a few openers at a time while the
// window answers, the recent list takes every one of them, and their failure is said once in the
// banner, by their number and its cause.
TEST_F(OpenManyDocumentsTest, ReturnOnManyDocumentsAsksFirstThenOpensThemAFewAtATimeAndSaysTheFailureOnce)
{
    Timing::Override turn(QStringLiteral("webLinkOpenerTurn"), 600000);
    Timing::Override display(QStringLiteral("bannerDisplayTime"), 600000);
    Animations::FactorOverride instant(0);
    launchSignedIn();
    if (HasFatalFailure())
        return;
    QWidget* window = m_delegate->existingMainController()->window();
    window->resize(1000, 700);
    ASSERT_TRUE(showAndExpose(window));
    windowController()->sidebarController()->activateMode(SidebarMode::AllItems);
    // Online: the documents open in the browser.
    ApplicationServices::instance()->connectionStatus()->setOnline(true);
    TQAllItemsController* list = allItems();
    ASSERT_TRUE(list);
    TQTableView* table = list->tableView();
    ASSERT_TRUE(waitUntil([&] { return list->dataProvider()->count() >= kDocuments; }, 20000));
    TQPreferencesManager::sharedManager()->resetRecents();

    // What Return on the list sends, from the window with the list in focus, as its key does (the
    // offscreen platform's key events do not reach the window's key equivalents).
    const auto pressReturn = [&] { ResponderChain::send(QString(Commands::open), window, nullptr, table); };
    // A click on a row gives the list the keys; Shift+Down twice makes three rows.
    const auto documentRow = [&] {
        for (int row = 0; row < table->model()->rowCount(); ++row)
            if (const ManagedObjectPtr record = list->recordAtRow(row);
                record && !DocumentCommandSupport::isCollection(record))
                return row;
        return -1;
    };
    const int first = documentRow();
    ASSERT_GE(first, 0);
    const QPoint at = table->visualRect(table->model()->index(first, 0)).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    table->setFocus();
    ASSERT_TRUE(waitUntil([&] { return table->hasFocus(); }));
    QTest::keyClick(table, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(table, Qt::Key_Down, Qt::ShiftModifier);
    ASSERT_EQ(list->selectedRecords().size(), 3);
    pressReturn();
    EXPECT_EQ(question(), nullptr) << "a handful opens without a question";
    ASSERT_TRUE(waitUntil([&] { return opened().size() == 3; }, 20000)) << [] {
        QFile log(Paths::logFile());
        return log.open(QIODevice::ReadOnly) ? log.readAll().right(3000).toStdString() : std::string();
    }();
    release();
    ASSERT_TRUE(waitUntil([] { return WebLinkOpener::runningCount() == 0; }, 20000));
    ASSERT_TRUE(waitUntil([] { return TQPreferencesManager::sharedManager()->allRecents().size() == 3; }));
    QFile::remove(m_release);
    QFile::remove(m_opened);

    // Every row.
    QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier);
    QStringList identifiers;
    for (const ManagedObjectPtr& record : list->selectedRecords())
        if (auto entry = std::dynamic_pointer_cast<FileEntryAbstract>(record);
            entry && !DocumentCommandSupport::isCollection(record))
            identifiers << entry->identifier();
    ASSERT_EQ(identifiers.size(), kDocuments);
    const QString asked = StringTable::format(QStringLiteral("OpenManyDocumentsTitle"), kDocuments);
    TQPreferencesManager::sharedManager()->resetRecents();

    // Escape: nothing opens.
    pressReturn();
    QMessageBox* box = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (box = question()) != nullptr; }));
    EXPECT_EQ(box->text(), asked);
    QTest::keyClick(box, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return question() == nullptr; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(opened().isEmpty());
    EXPECT_EQ(WebLinkOpener::runningCount() + WebLinkOpener::waitingCount(), 0);
    EXPECT_TRUE(TQPreferencesManager::sharedManager()->allRecents().isEmpty());

    // Open.
    table->setFocus();
    pressReturn();
    ASSERT_TRUE(waitUntil([&] { return (box = question()) != nullptr; }));
    QAbstractButton* open = nullptr;
    for (QAbstractButton* button : box->buttons())
        if (button->text() == StringTable::text(QStringLiteral("OpenManyDocumentsAction")))
            open = button;
    ASSERT_TRUE(open);
    QTest::mouseClick(open, Qt::LeftButton);
    // A few openers run, the others wait their turn; the window goes on answering meanwhile.
    // The documents past the first turn's are handed over in the turns after.
    ASSERT_TRUE(waitUntil(
        [&] {
            return opened().size() == WebLinkOpener::kRunningAtOnce &&
                   WebLinkOpener::waitingCount() == kDocuments - WebLinkOpener::kRunningAtOnce;
        },
        20000))
        << WebLinkOpener::waitingCount();
    EXPECT_EQ(WebLinkOpener::runningCount(), WebLinkOpener::kRunningAtOnce);
    // The recent list keeps the last of them, as many as it holds.
    EXPECT_TRUE(waitUntil([&] {
        const QStringList recents = TQPreferencesManager::sharedManager()->allRecents();
        return recents.size() == std::min(kDocuments, TQPreferencesManager::kMaximumRecents) &&
               std::all_of(recents.begin(), recents.end(),
                           [&](const QString& recent) { return identifiers.contains(recent); });
    }));

    // They all fail, as without a browser: said once, by their number and the cause.
    release();
    ASSERT_TRUE(
        waitUntil([] { return WebLinkOpener::runningCount() + WebLinkOpener::waitingCount() == 0; }, 30000));
    EXPECT_EQ(opened().size(), kDocuments) << opened().join(u' ').toStdString();
    const QString said = StringTable::format(
        QStringLiteral("ActionFailedWithCause"),
        StringTable::format(QStringLiteral("FailedOpenManyInBrowser"), QString::number(kDocuments)),
        StringTable::text(QStringLiteral("NoBrowserError")));
    TQNotificationController* banner = TQNotificationController::sharedNotificationController();
    EXPECT_TRUE(waitUntil([&] { return banner->plainText().contains(said); }))
        << banner->plainText().toStdString();
}

} // namespace tavrel::test
