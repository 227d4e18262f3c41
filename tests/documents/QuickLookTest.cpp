#include "DocumentViewsFixture.h"
#include "actions/DocumentActions.h"
#include "actions/TransferKeys.h"
#include "controls/DocumentPreviewView.h"
#include "documents/TQAllItemsQuickLook.h"
#include "documents/TQPreviewPanel.h"
#include "lists/TQTimeGroupedFilesController.h"
#include "support/TestPictures.h"
#include "window/ActionRequests.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>

namespace tavrel {
namespace {

// Notes.txt has content to show; Box is a collection; Alpha is a native document.
const char* const kSeed = R"({
  "owner": {"email": "demo@tavrel.test", "name": "Demo User"},
  "documents": [
    {"resourceId": "folder:box", "kind": "folder", "title": "Box"},
    {"resourceId": "document:alpha", "kind": "document", "title": "Alpha", "parents": ["folder:box"]},
    {"resourceId": "file:notes", "kind": "file", "title": "Notes.txt", "content": "first notes\n"}
  ]
})";

using Page = DocumentPreviewView::Page;

class QuickLookTest : public test::DocumentViewsFixture
{
protected:
    void SetUp() override
    {
        DocumentViewsFixture::SetUp();
        startWithSeed(kSeed, 3);
    }
    void TearDown() override
    {
        if (TQPreviewPanel* panel = TQPreviewPanel::existingPreviewPanel())
            panel->closePanel();
        DocumentViewsFixture::TearDown();
    }
    TQAllItemsQuickLook* quickLook() { return list->quickLook(); }
    static TQPreviewPanel* panel() { return TQPreviewPanel::existingPreviewPanel(); }
    static Page page() { return panel() ? panel()->previewView()->page() : Page::Empty; }
    bool waitForPage(Page wanted)
    {
        return test::waitUntil([&] { return page() == wanted; }, 20000);
    }
};

TEST_F(QuickLookTest, APreviewShowsTheCopyAtOnceWhenCurrentAndDownloadsItOnceOtherwise)
{
    select({QStringLiteral("file:notes")});

    // Never downloaded: the loading page under the spinner, one download however often it is asked.
    quickLook()->activateQuickLook();
    ASSERT_TRUE(panel() && panel()->isVisible());
    EXPECT_EQ(page(), Page::Loading);
    EXPECT_TRUE(panel()->previewView()->isSpinning());
    quickLook()->activateQuickLook();
    ASSERT_TRUE(waitForPage(Page::Text));
    // One request for the copy, however often the preview was asked for it.
    EXPECT_EQ(logCount("Downloading 1 documents"), 1);
    EXPECT_GE(downloads(), 1);
    EXPECT_EQ(panel()->currentTitle(), QStringLiteral("Notes.txt"));
    EXPECT_FALSE(quickLook()->overlayShown());

    // Current: shown from the cache, nothing asked of the service.
    m_account.service.clearJournal();
    panel()->closePanel();
    quickLook()->activateQuickLook();
    EXPECT_EQ(page(), Page::Text);
    EXPECT_FALSE(quickLook()->overlayShown());
    EXPECT_EQ(downloads(), 0);

    // Stale: the old copy at once, without the spinner, while the new one downloads.
    const auto notes = entry(QStringLiteral("file:notes"));
    notes->setValueForKey(QStringLiteral("eTag"), QStringLiteral("\"older\""));
    const int callbacks = logCount("Received action callback");
    quickLook()->activateQuickLook();
    EXPECT_EQ(page(), Page::Text);
    EXPECT_FALSE(panel()->previewView()->isSpinning());
    ASSERT_TRUE(test::waitUntil([&] { return logCount("Received action callback") > callbacks; }, 20000));
    EXPECT_EQ(logCount("Downloading 1 documents"), 2);
    EXPECT_EQ(page(), Page::Text);
}

TEST_F(QuickLookTest, AFailedDownloadEndsOnTheErrorPage)
{
    m_account.service.addFault(
        {localservice::Fault::Status, QStringLiteral("GET"), QStringLiteral("^/feeds/download/"), 20, 404});
    select({QStringLiteral("file:notes")});
    quickLook()->activateQuickLook();
    EXPECT_EQ(page(), Page::Loading);
    ASSERT_TRUE(waitForPage(Page::Error));
    EXPECT_FALSE(quickLook()->overlayShown());
}

TEST_F(QuickLookTest, ACollectionShowsItsPageAtAFixedSize)
{
    select({QStringLiteral("folder:box")});
    quickLook()->activateQuickLook();
    EXPECT_EQ(page(), Page::Html);
    EXPECT_EQ(downloads(), 0);
    EXPECT_EQ(panel()->size(), QSize(710, 444));
    panel()->resize(900, 700);
    EXPECT_EQ(panel()->size(), QSize(710, 444));

    // A document's window may take any size.
    select({QStringLiteral("document:alpha")});
    quickLook()->activateQuickLook();
    panel()->resize(900, 700);
    EXPECT_EQ(panel()->size(), QSize(900, 700));
}

// Space on several rows opens nothing, as the row menu offers no Preview for them; with the window open
// it closes it as it does for one.
TEST_F(QuickLookTest, SpaceOnSeveralRowsOpensNothing)
{
    const QStringList several{QStringLiteral("document:alpha"), QStringLiteral("file:notes")};
    const auto shown = [] { return panel() && panel()->isVisible(); };
    select(several);
    QTest::keyClick(list->tableView(), Qt::Key_Space);
    EXPECT_FALSE(shown());

    select({QStringLiteral("document:alpha")});
    QTest::keyClick(list->tableView(), Qt::Key_Space);
    ASSERT_TRUE(shown());
    select(several);
    QTest::keyClick(list->tableView(), Qt::Key_Space);
    EXPECT_FALSE(shown());
    QTest::keyClick(list->tableView(), Qt::Key_Space);
    EXPECT_FALSE(shown());
}

TEST_F(QuickLookTest, SpaceTogglesTheWindowAndItsArrowKeysWalkTheRows)
{
    select({QStringLiteral("document:alpha")});
    QTest::keyClick(list->tableView(), Qt::Key_Space);
    ASSERT_TRUE(panel() && panel()->isVisible());
    EXPECT_TRUE(quickLook()->isControllingPanel());

    // Rows by title: Alpha, Box, Notes.txt.
    QTest::keyClick(panel(), Qt::Key_Down);
    EXPECT_EQ(list->selectedRows(), QList<int>{rowOf(QStringLiteral("folder:box"))});
    EXPECT_EQ(page(), Page::Html);
    QTest::keyClick(panel(), Qt::Key_Down);
    EXPECT_EQ(list->selectedRows(), QList<int>{rowOf(QStringLiteral("file:notes"))});
    // No row below the last: the key is not taken and the selection stays.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    EXPECT_FALSE(quickLook()->previewPanelHandleEvent(&down));
    EXPECT_EQ(list->selectedRows(), QList<int>{rowOf(QStringLiteral("file:notes"))});
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Up, Qt::NoModifier);
    EXPECT_FALSE(quickLook()->previewPanelHandleEvent(&release));

    QTest::keyClick(panel(), Qt::Key_Space);
    EXPECT_FALSE(panel()->isVisible());
    EXPECT_FALSE(quickLook()->isControllingPanel());
    QTest::keyClick(list->tableView(), Qt::Key_Space);
    EXPECT_TRUE(panel()->isVisible());
    QTest::keyClick(list->tableView(), Qt::Key_Space);
    EXPECT_FALSE(panel()->isVisible());
}

// A document of a kind nothing here draws shows its card: its Open button opens it as Return in the list
// does.
TEST_F(QuickLookTest, OpenOnTheCardOfAKindNothingDrawsOpensTheDocument)
{
    select({QStringLiteral("document:alpha")});
    QTest::keyClick(list->tableView(), Qt::Key_Space);
    ASSERT_TRUE(panel() && panel()->isVisible());
    ASSERT_TRUE(waitForPage(Page::Card));
    QPushButton* open = panel()->previewView()->openButton();
    ASSERT_TRUE(open->isVisible());

    ActionRequests::Recorder requests;
    QTest::mouseClick(open, Qt::LeftButton);
    const auto sent = requests.requestsOf(DocumentActions::kOpenDocument);
    ASSERT_EQ(sent.size(), 1);
    const auto opened =
        sent.constFirst().parameters.value(TransferKeys::kDocumentEntity).value<ManagedObjectPtr>();
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->objectID(), entry(QStringLiteral("document:alpha"))->objectID());
}

// However large the window was left (a scale of 2 on a small screen makes it taller than the screen), or
// wherever it was moved, Space shows it within its screen.
TEST_F(QuickLookTest, SpaceShowsTheWindowWithinItsScreen)
{
    TQPreviewPanel* made = TQPreviewPanel::sharedPreviewPanel();
    ASSERT_TRUE(made->screen());
    const QRect room = made->screen()->availableGeometry();
    struct
    {
        const char* name;
        QSize size;
        bool moved;
    } rows[] = {{"larger than the screen", room.size() * 2, false},
                {"moved past the screen's corner", QSize(400, 300), true}};
    select({QStringLiteral("file:notes")});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        made->resize(row.size);
        if (row.moved)
            made->move(room.bottomRight() - QPoint(100, 100));
        QTest::keyClick(list->tableView(), Qt::Key_Space);
        ASSERT_TRUE(made->isVisible());
        EXPECT_TRUE(room.contains(made->frameGeometry()))
            << made->frameGeometry().width() << "x" << made->frameGeometry().height() << " at "
            << made->frameGeometry().x() << "," << made->frameGeometry().y();
        QTest::keyClick(list->tableView(), Qt::Key_Space);
        ASSERT_FALSE(made->isVisible());
    }
}

TEST_F(QuickLookTest, TheArrowKeysStepOverGroupHeaders)
{
    // The grouped provider puts a header above the rows.
    auto grouped = std::make_unique<TQAllItemsController>();
    grouped->setSortDescriptor(SortDescriptor(QStringLiteral("updatedDate"), false));
    QWidget* view = grouped->view();
    view->resize(640, 480);
    ASSERT_TRUE(test::showAndExpose(view));
    grouped->viewDidInstall();
    test::waitUntil([&] { return grouped->dataProvider()->count() >= 4; }, 3000);
    ASSERT_GE(grouped->dataProvider()->count(), 4) << grouped->dataProvider()->count();
    ASSERT_TRUE(grouped->isGroupRow(0));
    grouped->selectRow(1);
    grouped->quickLook()->activateQuickLook();
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    EXPECT_FALSE(grouped->quickLook()->previewPanelHandleEvent(&up));
    EXPECT_EQ(grouped->selectedRows(), QList<int>{1});
    // Down from the row above a header lands on the row under it.
    int aboveHeader = -1;
    for (int row = 1; row + 2 < grouped->dataProvider()->count(); ++row)
        if (!grouped->isGroupRow(row) && grouped->isGroupRow(row + 1))
            aboveHeader = row;
    if (aboveHeader > 0) {
        grouped->selectRow(aboveHeader);
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        EXPECT_TRUE(grouped->quickLook()->previewPanelHandleEvent(&down));
        EXPECT_EQ(grouped->selectedRows(), QList<int>{aboveHeader + 2});
    }
    TQPreviewPanel::existingPreviewPanel()->closePanel();
    test::waitUntil([&] { return !grouped->quickLook()->hasDownloadsInFlight(); }, 20000);
}

// A text of 400 lines and a PDF of four pages.
class QuickLookKeysTest : public test::DocumentViewsFixture
{
protected:
    void SetUp() override
    {
        DocumentViewsFixture::SetUp();
        QStringList lines;
        for (int line = 1; line <= 400; ++line)
            lines << QStringLiteral("line %1 of a long note").arg(line);
        const QByteArray pdf = test::minimalPdf({{595, 842}, {595, 842}, {595, 842}, {595, 842}});
        const QJsonArray documents{QJsonObject{{QStringLiteral("resourceId"), QStringLiteral("file:long")},
                                               {QStringLiteral("kind"), QStringLiteral("file")},
                                               {QStringLiteral("title"), QStringLiteral("Long.txt")},
                                               {QStringLiteral("content"), lines.join(QLatin1Char('\n'))}},
                                   QJsonObject{{QStringLiteral("resourceId"), QStringLiteral("pdf:pages")},
                                               {QStringLiteral("kind"), QStringLiteral("pdf")},
                                               {QStringLiteral("title"), QStringLiteral("Pages.pdf")},
                                               {QStringLiteral("content"), QString::fromLatin1(pdf)}}};
        const QJsonObject seed{{QStringLiteral("owner"),
                                QJsonObject{{QStringLiteral("email"), QStringLiteral("demo@tavrel.test")},
                                            {QStringLiteral("name"), QStringLiteral("Demo User")}}},
                               {QStringLiteral("documents"), documents}};
        m_seed = QJsonDocument(seed).toJson();
        startWithSeed(m_seed.constData(), 2);
    }
    void TearDown() override
    {
        if (TQPreviewPanel* panel = TQPreviewPanel::existingPreviewPanel())
            panel->closePanel();
        DocumentViewsFixture::TearDown();
    }
    QByteArray m_seed;
};

// The window keeps the keys, whatever part of it was clicked: Page Down, End, Home and Ctrl+End move
// through a long text or a PDF, and Space closes it as it closes a picture.
TEST_F(QuickLookKeysTest, TheWindowsKeysPageThroughATextOrAPdfAndSpaceClosesIt)
{
    struct
    {
        const char* resourceId;
        Page page;
    } rows[] = {{"file:long", Page::Text}, {"pdf:pages", Page::Pdf}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.resourceId);
        select({QString::fromLatin1(row.resourceId)});
        QTest::keyClick(list->tableView(), Qt::Key_Space);
        TQPreviewPanel* panel = TQPreviewPanel::existingPreviewPanel();
        ASSERT_TRUE(panel && panel->isVisible());
        ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
        DocumentPreviewView* view = panel->previewView();
        ASSERT_TRUE(test::waitUntil([&] { return view->page() == row.page && !view->isRendering(); }, 20000));
        // The page's own scroll bar: the text's, or the PDF pages' area's.
        auto* scrolled = row.page == Page::Text
                             ? static_cast<QAbstractScrollArea*>(view->findChild<QTextBrowser*>())
                             : view->findChild<QScrollArea*>(QStringLiteral("pdfPages"));
        ASSERT_TRUE(scrolled);
        QScrollBar* bar = scrolled->verticalScrollBar();
        ASSERT_TRUE(test::waitUntil([&] { return bar->maximum() > bar->pageStep(); }));

        // As a reader does: a click into the page first.
        QTest::mouseClick(panel->windowHandle(), Qt::LeftButton, {}, panel->rect().center());
        QTest::keyClick(panel->windowHandle(), Qt::Key_PageDown);
        EXPECT_GT(bar->value(), 0);
        EXPECT_LT(bar->value(), bar->maximum());
        QTest::keyClick(panel->windowHandle(), Qt::Key_End);
        EXPECT_EQ(bar->value(), bar->maximum());
        QTest::keyClick(panel->windowHandle(), Qt::Key_Home);
        EXPECT_EQ(bar->value(), 0);
        QTest::keyClick(panel->windowHandle(), Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(bar->value(), bar->maximum());

        QTest::keyClick(panel->windowHandle(), Qt::Key_Space);
        EXPECT_FALSE(panel->isVisible());
    }
}

} // namespace
} // namespace tavrel
