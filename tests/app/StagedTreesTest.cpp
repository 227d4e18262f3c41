#include "AppShellTest.h"
#include "actions/GDataDocumentManager.h"
#include "app/RealMainWindowController.h"
#include "chrome/TQFilteringViewController.h"
#include "controls/TQTableView.h"
#include "documents/TQAllItemsController.h"
#include "model/FileEntryAbstract.h"
#include "model/TQMOCManager.h"
#include "model/TQMOCMaster.h"
#include "platform/gdata/GDataServiceGoogleDocs.h"
#include "platform/runtime/Timing.h"
#include "platform/system/Paths.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/StringTable.h"
#include "session/TQSession.h"
#include "support/WaitUntil.h"
#include "support/ui/WidgetTesting.h"
#include "window/TQMainWindowController.h"
#include "window/TQNotificationController.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QTest>
#include <functional>

namespace tavrel::test {
namespace {

// Every file below a folder, as paths relative to it.
QStringList filesBelow(const QString& folder)
{
    QStringList found;
    QDirIterator walk(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (walk.hasNext())
        found.append(QDir(folder).relativeFilePath(walk.next()));
    found.sort();
    return found;
}

// The folders of the collections downloaded that the temporary folder holds, at any depth.
QStringList treesBelowTemporary()
{
    QStringList found;
    const QDir temporary(Paths::tempFolder());
    QDirIterator walk(temporary.path(), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        const QString name = QFileInfo(path).fileName();
        if (name == QLatin1String("Tree") || name == QLatin1String("Grove"))
            found.append(temporary.relativeFilePath(path));
    }
    found.sort();
    return found;
}

// A collection downloaded as a tree is staged in the temporary folder on its way to the downloads
// folder, and for its Try Again while that is offered; nothing of it stays there afterwards.
class StagedTreesTest : public AppShellTest
{
protected:
    MainWindowFactory windowFactory() const override { return RealMainWindowController::factory(); }

    void SetUp() override
    {
        AppShellTest::SetUp();
        localservice::LocalService& service = m_account.service;
        m_tree = service.addDocument(QStringLiteral("Tree"), QStringLiteral("folder"));
        const QString branch =
            service.addDocument(QStringLiteral("Branch"), QStringLiteral("folder"), {}, m_tree);
        file(QStringLiteral("Leaf A.bin"), m_tree);
        m_leafB = file(QStringLiteral("Leaf B.bin"), m_tree);
        file(QStringLiteral("Leaf C.bin"), branch);
        m_grove = service.addDocument(QStringLiteral("Grove"), QStringLiteral("folder"));
        m_oak = file(QStringLiteral("Oak.bin"), m_grove);
        m_lone = file(QStringLiteral("Lone.bin"));
    }

    QString file(const QString& title, const QString& parent = {})
    {
        const QString id = m_account.service.addDocument(title, QStringLiteral("file"), {}, parent);
        m_account.service.setDocumentContent(id, "bytes of " + title.toUtf8());
        return id;
    }
    static localservice::Fault failingDownloadOf(const QString& id,
                                                 localservice::Fault::Kind kind = localservice::Fault::Status)
    {
        return {kind, QStringLiteral("GET"),
                QStringLiteral("^/feeds/download/files/") +
                    QRegularExpression::escape(id.section(QLatin1Char(':'), 1)),
                100000, 500};
    }

    // Signed in, the window shown, its list and the banner at hand; failures said at once. The list
    // fetches copies of the files it shows for their thumbnails: faults are added before, so that the
    // failing downloads fail from the start.
    void launchWithTheList()
    {
        launchSignedIn();
        if (HasFatalFailure())
            return;
        auto* client = currentSession()->documentManager()->gdataManager()->service();
        client->setServiceRetryBaseInterval(0.01);
        client->setServiceMaxRetryInterval(0.02);
        ASSERT_TRUE(showAndExpose(m_delegate->existingMainController()->window()));
        auto* window =
            qobject_cast<TQMainWindowController*>(m_delegate->existingMainController()->controllerObject());
        auto* filtering =
            window ? qobject_cast<TQFilteringViewController*>(window->allItemsController()) : nullptr;
        m_list = filtering ? qobject_cast<TQAllItemsController*>(filtering->controller()) : nullptr;
        ASSERT_NE(m_list, nullptr);
        m_banner = TQNotificationController::sharedNotificationController();
        QDir().mkpath(Paths::downloadsFolder());
    }

    // The collection's row clicked, then Download, as its menu item sends it.
    void download(const QString& resourceId)
    {
        const QString identifier = FileEntryAbstract::identifierFromGDataResourceId(resourceId);
        const ManagedObjectPtr record = FileEntryAbstract::fileEntryAbstractWithIdentifier(
            identifier, currentSession()->mocManager()->masterMOC());
        ASSERT_TRUE(waitUntil([&] { return m_list->rowOfRecord(record) >= 0; }, 20000));
        QTableView* table = m_list->tableView();
        const QModelIndex index = table->model()->index(m_list->rowOfRecord(record), 0);
        table->scrollTo(index);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(index).center());
        ASSERT_EQ(m_list->selectedRecords(), QList<ManagedObjectPtr>{record});
        ASSERT_NE(ResponderChain::send(Commands::download, nullptr, nullptr, table), nullptr);
    }

    // The banner says that the collection could not be downloaded, and offers to try again.
    void expectFailureSaid(const QString& title)
    {
        const QString said = StringTable::format(QStringLiteral("FailedGetFiles"),
                                                 StringTable::format(QStringLiteral("FailedItem"), title));
        ASSERT_TRUE(waitUntil([&] { return m_banner->plainText().startsWith(said); }, 30000))
            << m_banner->plainText().toStdString();
        ASSERT_TRUE(m_banner->plainText().contains(StringTable::text(QStringLiteral("Retry"))));
    }

    QString m_tree;
    QString m_leafB;
    QString m_grove;
    QString m_oak;
    QString m_lone;
    TQAllItemsController* m_list = nullptr;
    TQNotificationController* m_banner = nullptr;
};

TEST_F(StagedTreesTest, ATreeInTheDownloadsFolderLeavesNoCopyInTheTemporaryFolder)
{
    launchWithTheList();
    if (HasFatalFailure())
        return;
    download(m_tree);
    if (HasFatalFailure())
        return;
    const QString downloads = Paths::downloadsFolder();
    const QStringList tree{QStringLiteral("Tree/Branch/Leaf C.bin"), QStringLiteral("Tree/Leaf A.bin"),
                           QStringLiteral("Tree/Leaf B.bin")};
    EXPECT_TRUE(waitUntil([&] { return filesBelow(downloads) == tree; }, 30000))
        << filesBelow(downloads).join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(waitUntil([] { return treesBelowTemporary().isEmpty(); }, 20000))
        << treesBelowTemporary().join(QLatin1Char(' ')).toStdString();
}

// A tree that failed part way keeps what arrived in its staging folder while the banner offers its
// Try Again; however that offer ends, the staging goes, and nothing reached the downloads folder.
TEST_F(StagedTreesTest, AFailedTreeIsKeptOnlyWhileItsTryAgainIsOffered)
{
    m_account.service.addFault(failingDownloadOf(m_leafB));
    m_account.service.addFault(failingDownloadOf(m_lone));
    launchWithTheList();
    if (HasFatalFailure())
        return;
    QWidget* window = m_delegate->existingMainController()->window();
    struct Row
    {
        const char* name;
        int displayMs; // the banner's time
        std::function<void()> end;
    };
    const QList<Row> rows{
        {"the banner's time runs out", 1500, [] {}},
        {"another failure takes the banner", 600000,
         [&] {
             download(m_lone);
             expectFailureSaid(QStringLiteral("Lone.bin"));
         }},
        {"a message without Try Again takes the banner", 600000,
         [&] { m_delegate->existingMainController()->showBanner(QStringLiteral("Something else"), {}); }},
        {"the window is closed and the banner's time runs out", 1500, [&] {
             window->close();
             EXPECT_FALSE(window->isVisible());
         }}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Timing::Override display(QStringLiteral("bannerDisplayTime"), row.displayMs);
        ASSERT_TRUE(showAndExpose(window));
        m_banner->hideNotificationArea();
        m_banner->setMessage(QStringLiteral("waiting"));
        download(m_tree);
        if (HasFatalFailure())
            return;
        expectFailureSaid(QStringLiteral("Tree"));
        if (HasFatalFailure())
            return;
        // What arrived waits for the Try Again, in the temporary folder only.
        EXPECT_EQ(treesBelowTemporary().size(), 1)
            << treesBelowTemporary().join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(QDir(Paths::downloadsFolder()).isEmpty());

        row.end();
        EXPECT_TRUE(waitUntil([] { return treesBelowTemporary().isEmpty(); }, 20000))
            << treesBelowTemporary().join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(QDir(Paths::downloadsFolder()).isEmpty());
    }
}

// Ctrl+Q, then the end of the program: neither a tree kept for its Try Again nor one still being
// downloaded stays staged.
TEST_F(StagedTreesTest, CtrlQLeavesNothingStaged)
{
    Timing::Override display(QStringLiteral("bannerDisplayTime"), 600000);
    m_account.service.addFault(failingDownloadOf(m_leafB));
    m_account.service.addFault(failingDownloadOf(m_oak, localservice::Fault::Hang));
    launchWithTheList();
    if (HasFatalFailure())
        return;
    download(m_tree);
    if (HasFatalFailure())
        return;
    expectFailureSaid(QStringLiteral("Tree"));
    if (HasFatalFailure())
        return;
    // The other tree waits for its document.
    download(m_grove);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(waitUntil([&] { return treesBelowTemporary().size() == 2; }, 20000))
        << treesBelowTemporary().join(QLatin1Char(' ')).toStdString();
    ASSERT_GT(m_account.service.hangingRequests(), 0);

    bool quitting = false;
    QObject::connect(m_delegate.get(), &CordelAppDelegate::readyToQuit, [&quitting] { quitting = true; });
    // The key goes where the user's would: to the widget with the focus, whichever window holds it.
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : m_list->tableView(), Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(quitting);
    CordelAppDelegate::applicationDidEnd();
    EXPECT_TRUE(treesBelowTemporary().isEmpty())
        << treesBelowTemporary().join(QLatin1Char(' ')).toStdString();
    // Nor anything else on its way: the downloads ended with the sessions.
    const QStringList staging =
        QDir(Paths::tempFolder()).entryList({QStringLiteral("TavrelStaging.*")}, QDir::Dirs);
    EXPECT_TRUE(staging.isEmpty()) << staging.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(QDir(Paths::downloadsFolder()).isEmpty());
}

} // namespace
} // namespace tavrel::test
