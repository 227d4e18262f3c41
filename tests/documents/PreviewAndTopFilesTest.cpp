/*
 * Tests three things: the preview tab, the detail view's painted preview, and the top-files views
 * with their tabs. Each test fixture builds on SidebarListsFixture, which supplies the records and
 * the m_requests stub that records what is asked and answers it. PreviewTabTest gives each
 * controller a FakeThumbnailer before install, so every picture request is logged by size. It
 * hands over cached copies with cache() and settles downloads through m_requests->answerLast.
 * DetailPreviewTest builds the real detail view by class name and reads the result from its
 * painted pixels. TopFilesTest activates filterbar buttons and compares the sorted titles that
 * each tab's list shows.
 */
#include "SidebarListsFixture.h"
#include "actions/DocumentActions.h"
#include "actions/TransferKeys.h"
#include "chrome/TQFilterbarController.h"
#include "chrome/TQTextFilterbar.h"
#include "controls/SpinningIndicator.h"
#include "documents/DocumentsClasses.h"
#include "documents/TQAllCollectionsController.h"
#include "documents/TQAllItemsController.h"
#include "documents/TQFilePreviewController.h"
#include "documents/TQFileViewController.h"
#include "documents/TQStarredFilesViewController.h"
#include "documents/TQTopCollectionsViewController.h"
#include "documents/TQTopFilesViewController.h"
#include "lists/ListModel.h"
#include "model/FileCachedFile.h"
#include "model/TQMOCMaster.h"
#include "platform/ui/StringTable.h"
#include "session/ApplicationServices.h"
#include "session/ConnectionStatus.h"
#include "support/TestPictures.h"
#include "support/WaitUntil.h"
#include "support/ui/WidgetTesting.h"
#include "window/IItemView.h"
#include "window/TQMainWindowController.h"
#include "window/ViewClasses.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMutex>
#include <QSemaphore>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zlib.h>

namespace tavrel {
namespace {

using test::SidebarListsFixture;

// --- Preview tab ---

// Stands in for the thumbnailer: writes down each size asked for, answers a picture of it (or none).
struct FakeThumbnailer
{
    // The lambda returned by function() holds these shared pointers, so the fake and every copy of
    // the lambda use one mutex, one log and one flag; the mutex guards the log between the drawing
    // thread and asked() on the test thread.
    std::shared_ptr<QMutex> lock = std::make_shared<QMutex>();
    std::shared_ptr<QList<QSize>> sizes = std::make_shared<QList<QSize>>();
    // Shared, so setting *fails on the fixture's member also changes what the lambda already
    // handed to a controller answers.
    std::shared_ptr<bool> fails = std::make_shared<bool>(false);

    TQFilePreviewController::Thumbnailer function() const
    {
        // Each pointer is captured by value, so the lambda holds its own reference to the shared
        // state rather than a pointer back to this struct.
        return [lock = lock, sizes = sizes, fails = fails](const QString&, const QSize& size) {
            QMutexLocker locker(lock.get());
            sizes->append(size);
            // A null QImage is the "no picture" answer; NoPictureShowsTheLabel expects the error
            // label for it.
            if (*fails)
                return QImage();
            QImage picture(size, QImage::Format_RGB32);
            picture.fill(Qt::white);
            return picture;
        };
    }
    // Returns a copy taken under the lock, so the caller reads a fixed snapshot while the drawing
    // thread may still append.
    QList<QSize> asked() const
    {
        QMutexLocker locker(lock.get());
        return *sizes;
    }
};

class PreviewTabTest : public SidebarListsFixture
{
protected:
    // The preview controller is destroyed first, before the application services are reset and the
    // fixture's records go.
    void TearDown() override
    {
        m_preview.reset();
        ApplicationServices::instance()->resetForTesting();
        SidebarListsFixture::TearDown();
    }
    // The thumbnailer is set before setItem and viewDidInstall, so any drawing those start goes to
    // the fake; the default 400x300 tab is drawn at 390x290 in the tests below.
    TQFilePreviewController* show(const QString& title, const QSize& size = QSize(400, 300))
    {
        m_preview = std::make_unique<TQFilePreviewController>();
        m_preview->setThumbnailer(m_thumbnailer.function());
        m_preview->setItem(record(title));
        m_preview->view()->resize(size);
        EXPECT_TRUE(test::showAndExpose(m_preview->view()));
        m_preview->viewDidInstall();
        return m_preview.get();
    }
    // Gives the document a cached copy, as a download does.
    void cache(const QString& title)
    {
        // The file only holds a PDF header; the fake thumbnailer never reads it, and the path
        // stored in fileCachedFile is what counts as the copy.
        const QString path = QDir(QDir::tempPath()).filePath(title + QStringLiteral(".pdf"));
        QFile copy(path);
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write("%PDF-1.4");
        copy.close();
        std::dynamic_pointer_cast<File>(record(title))->fileCachedFile()->setValue(path);
    }
    // Counts only the GetFile requests the stub has recorded, not other requests.
    int downloads() const { return int(m_requests->requestsOf(DocumentActions::kGetFile).size()); }

    FakeThumbnailer m_thumbnailer;
    std::unique_ptr<TQFilePreviewController> m_preview;
};

TEST_F(PreviewTabTest, ADocumentWithoutACopyDownloadsOnceThenDrawsAtTheTabsSizeAndOnlyAgainForANewSize)
{
    // Alpha has no cached copy yet, so showing it starts exactly one download, and the tab shows
    // itself busy with the spinner running.
    TQFilePreviewController* preview = show(QStringLiteral("Alpha"));
    EXPECT_EQ(downloads(), 1);
    EXPECT_TRUE(preview->isProcessed());
    EXPECT_TRUE(preview->progress()->isAnimating());
    // The download request carries one parameter, the document entity, and nothing else.
    EXPECT_EQ(m_requests->requests.last().parameters.keys(), QStringList{TransferKeys::kDocumentEntity});
    // Busy: a second refresh asks nothing.
    preview->refresh();
    EXPECT_EQ(downloads(), 1);

    // The copy is written before the download is answered, so when the answer comes the tab finds
    // a file to draw from.
    cache(QStringLiteral("Alpha"));
    m_requests->answerLast(QVariant());
    ASSERT_TRUE(test::waitUntil([&] { return !preview->isProcessed(); }));
    // One drawing at the tab's size less 10 each way: 400x300 gives 390x290.
    EXPECT_EQ(m_thumbnailer.asked(), QList<QSize>{QSize(390, 290)});
    EXPECT_FALSE(preview->preview().isNull());
    EXPECT_FALSE(preview->errorLabel()->isVisible());
    EXPECT_FALSE(preview->progress()->isAnimating());

    // The same size: nothing drawn again, by a refresh or by showing the tab again.
    preview->refresh();
    // Uninstalling and reinstalling at an unchanged size must not draw again; the count below
    // stays at 1.
    preview->viewDidUninstall();
    preview->viewDidInstall();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_thumbnailer.asked().size(), 1);
    EXPECT_FALSE(preview->isProcessed());

    // A new size: one drawing at that size, however many resizes came.
    preview->view()->resize(500, 300);
    preview->view()->resize(520, 330);
    ASSERT_TRUE(
        test::waitUntil([&] { return m_thumbnailer.asked().size() == 2 && !preview->isProcessed(); }));
    EXPECT_EQ(m_thumbnailer.asked().last(), QSize(510, 320));
    // Lets any late event from the first resize run, to prove it did not add a third drawing.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_thumbnailer.asked().size(), 2);
    // The copy from the first download is reused, so a new size asks for no new download.
    EXPECT_EQ(downloads(), 1);
}

TEST_F(PreviewTabTest, ATabInstalledBeforeItIsShownDrawsOnceShownAtItsSize)
{
    // As the detail view installs its first tab while it is made, before the window lays it out.
    cache(QStringLiteral("Alpha"));
    m_preview = std::make_unique<TQFilePreviewController>();
    m_preview->setThumbnailer(m_thumbnailer.function());
    m_preview->setItem(record(QStringLiteral("Alpha")));
    m_preview->view()->resize(640, 480);
    // Installed while never shown, at 640x480: nothing is drawn yet and the tab is not busy.
    m_preview->viewDidInstall();
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_thumbnailer.asked().isEmpty());
    EXPECT_FALSE(m_preview->isProcessed());

    // Shown at 400x300, the tab draws only at that size (390x290), never at the 640x480 it had
    // when installed.
    m_preview->view()->resize(400, 300);
    ASSERT_TRUE(test::showAndExpose(m_preview->view()));
    ASSERT_TRUE(
        test::waitUntil([&] { return !m_thumbnailer.asked().isEmpty() && !m_preview->isProcessed(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_thumbnailer.asked(), QList<QSize>{QSize(390, 290)});
    EXPECT_FALSE(m_preview->preview().isNull());
}

TEST_F(PreviewTabTest, APictureDrawnAfterTheTabsViewWentIsDropped)
{
    // The picture is drawn on a thread of its own, which goes on while the tab's view goes with its
    // window; its answer then finds no view, and nothing is drawn.
    cache(QStringLiteral("Alpha"));
    // started is released by the drawing thread as it begins; finish holds that thread until the
    // test has removed the view.
    auto started = std::make_shared<QSemaphore>();
    auto finish = std::make_shared<QSemaphore>();
    m_preview = std::make_unique<TQFilePreviewController>();
    m_preview->setThumbnailer([started, finish](const QString&, const QSize& size) {
        started->release();
        finish->acquire();
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::white);
        return picture;
    });
    m_preview->setItem(record(QStringLiteral("Alpha")));
    m_preview->view()->resize(400, 300);
    ASSERT_TRUE(test::showAndExpose(m_preview->view()));
    m_preview->viewDidInstall();
    ASSERT_TRUE(test::waitUntil([&] { return started->available() > 0; }));
    // The view is deleted while the drawing thread is blocked inside the thumbnailer; releasing
    // finish then lets its answer arrive with no view to paint.
    delete m_preview->view();
    finish->release();
    // The test passes when processing ends and the queued answer is delivered without a crash.
    EXPECT_TRUE(test::waitUntil([&] { return !m_preview->isProcessed(); }));
    QCoreApplication::processEvents();
}

TEST_F(PreviewTabTest, AFailedDownloadStopsTheSpinnerAndTheNextRefreshAsksAgain)
{
    TQFilePreviewController* preview = show(QStringLiteral("Beta"));
    ASSERT_EQ(downloads(), 1);
    // A 404 error answer ends the busy state and stops the spinner without any drawing.
    m_requests->answerLast(QVariant(), QVariant::fromValue(Error(QStringLiteral("test"), 404)));
    EXPECT_FALSE(preview->isProcessed());
    EXPECT_FALSE(preview->progress()->isAnimating());
    EXPECT_TRUE(m_thumbnailer.asked().isEmpty());
    preview->refresh();
    // The failure does not stick: a refresh asks for the file a second time.
    EXPECT_EQ(downloads(), 2);
}

TEST_F(PreviewTabTest, ACollectionShowsTheLabelAtOnceAndNeverDownloadsOrOpens)
{
    // Box is a collection; the label shows at once and opening it sends no request at all.
    TQFilePreviewController* preview = show(QStringLiteral("Box"));
    EXPECT_TRUE(preview->errorLabel()->isVisible());
    EXPECT_FALSE(preview->isProcessed());
    preview->openFile(nullptr);
    EXPECT_TRUE(m_requests->requests.isEmpty());
}

TEST_F(PreviewTabTest, NoPictureShowsTheLabel)
{
    *m_thumbnailer.fails = true;
    cache(QStringLiteral("Alpha"));
    TQFilePreviewController* preview = show(QStringLiteral("Alpha"));
    EXPECT_EQ(downloads(), 0);
    ASSERT_TRUE(test::waitUntil([&] { return !preview->isProcessed(); }));
    EXPECT_TRUE(preview->preview().isNull());
    EXPECT_TRUE(preview->errorLabel()->isVisible());
}

TEST_F(PreviewTabTest, OpeningGoesToTheBrowserOnlyForANativeDocumentWhileOnline)
{
    // Tells the services the main window will show before any opening is tried.
    ApplicationServices::instance()->mainApplicationWindowWillShow(nullptr);
    struct Row
    {
        const char* resourceId;
        bool online;
        bool opensHere;
    };
    // Only document: while online sends no open request; offline, or any other kind, opens through
    // kOpenDocument.
    const Row rows[] = {{"document:alpha", true, false},
                        {"document:alpha", false, true},
                        {"file:alpha", true, true},
                        {"pdf:alpha", true, true}};
    TQFilePreviewController* preview = show(QStringLiteral("Alpha"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.resourceId);
        ApplicationServices::instance()->connectionStatus()->setOnline(row.online);
        std::dynamic_pointer_cast<FileEntryAbstract>(record(QStringLiteral("Alpha")))
            ->setResourceId(QString::fromLatin1(row.resourceId));
        // Cleared on each row, so the count checked below belongs to that row alone.
        m_requests->requests.clear();
        preview->openFile(nullptr);
        const auto opened = m_requests->requestsOf(DocumentActions::kOpenDocument);
        EXPECT_EQ(opened.size(), row.opensHere ? 1 : 0);
        if (!opened.isEmpty()) {
            // The open request carries no applicationURL, and its progress ID starts with
            // "openning_", spelled as the code has it.
            EXPECT_FALSE(opened.first().parameters.contains(QStringLiteral("applicationURL")));
            EXPECT_TRUE(opened.first()
                            .parameters.value(TransferKeys::kProgressID)
                            .toString()
                            .startsWith(QLatin1String("openning_")));
        }
    }
}

// The detail view as the program makes it (by design name, its record handed through IItemView), with
// the program's own preview tab and picture-maker: what the tab paints, read from its pixels.
class DetailPreviewTest : public SidebarListsFixture
{
protected:
    void SetUp() override
    {
        SidebarListsFixture::SetUp();
        // Registers the document view classes so that ViewClasses::make can build kFileViewClass;
        // TearDown unregisters them.
        DocumentsClasses::registerClasses();
    }
    void TearDown() override
    {
        m_details.reset();
        DocumentsClasses::unregisterClasses();
        SidebarListsFixture::TearDown();
    }
    // Gives Alpha the copy, opens its detail view on the preview tab and waits for what it shows.
    TQFilePreviewController* showCopy(const QString& path)
    {
        // The copy's path is set before the view is made, so the first tab reads it when it
        // installs.
        std::dynamic_pointer_cast<File>(record(QStringLiteral("Alpha")))->fileCachedFile()->setValue(path);
        QObject* made = ViewClasses::make(TQMainWindowController::kFileViewClass);
        auto* shown = dynamic_cast<IItemView*>(made);
        EXPECT_TRUE(shown);
        if (!shown)
            return nullptr;
        // m_details takes ownership of the view made by class name; the record goes in through the
        // IItemView interface.
        m_details.reset(qobject_cast<TQViewController*>(made));
        shown->setItem(record(QStringLiteral("Alpha")));
        m_details->view()->resize(640, 560);
        EXPECT_TRUE(test::showAndExpose(m_details->view()));
        m_details->viewDidInstall();
        auto* preview = qobject_cast<TQFilePreviewController*>(
            qobject_cast<TQFileViewController*>(m_details.get())->tabController(0));
        EXPECT_TRUE(preview);
        if (!preview)
            return nullptr;
        // Without a copy the tab waits for the download its test answers.
        if (QFileInfo::exists(path)) {
            EXPECT_TRUE(test::waitUntil([&] { return !preview->isProcessed(); }));
        }
        return preview;
    }
    // Writes the bytes into the temporary folder; the QFile closes when it goes out of scope,
    // before the path is used.
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_folder.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    }
    // The tab as it is painted, and the share of its pixels of a colour near the one given.
    static QImage painted(TQFilePreviewController* preview)
    {
        // Runs pending layout and paint events so the grab shows the current picture.
        QCoreApplication::processEvents();
        return preview->view()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // A pixel counts when its three channel differences sum below 30: (205,30,30) against
    // (220,30,30) sums to 15 and counts.
    static int percentNear(const QImage& image, QColor colour)
    {
        qint64 near = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                near += qAbs(pixel.red() - colour.red()) + qAbs(pixel.green() - colour.green()) +
                                    qAbs(pixel.blue() - colour.blue()) <
                                30
                            ? 1
                            : 0;
            }
        // Integer percent, rounded down; qMax keeps an empty image from dividing by zero.
        return int(near * 100 / qMax<qint64>(1, qint64(image.width()) * image.height()));
    }

    QTemporaryDir m_folder;
    std::unique_ptr<TQViewController> m_details;
};

TEST_F(DetailPreviewTest, AnImageAPdfAndATextAreShownInTheTab)
{
    QImage red(300, 200, QImage::Format_RGB32);
    red.fill(QColor(220, 30, 30));
    const QString image = m_folder.filePath(QStringLiteral("photo.png"));
    ASSERT_TRUE(red.save(image));
    QString text;
    // Forty lines, enough text to leave dark ink on a white page.
    for (int line = 0; line < 40; ++line)
        text += QStringLiteral("Line %1 of the notes, long enough to be seen.\n").arg(line);
    struct Row
    {
        const char* name;
        QString path;
        QColor colour;    // what most of the picture is painted in
        int leastPercent; // of the tab's pixels
    };
    const Row rows[] = {
        {"image", image, QColor(220, 30, 30), 30},
        {"pdf", test::writeMinimalPdf(m_folder.filePath(QStringLiteral("page.pdf")), {{595, 842}}), Qt::white,
         15},
        // A native document's copy is named after its kind's export format, whatever it holds.
        {"pdf named doc",
         test::writeMinimalPdf(m_folder.filePath(QStringLiteral("Alpha plan.doc")), {{595, 842}}), Qt::white,
         15},
        {"text", file(QStringLiteral("notes.txt"), text.toUtf8()), Qt::white, 30},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TQFilePreviewController* preview = showCopy(row.path);
        ASSERT_TRUE(preview);
        EXPECT_FALSE(preview->preview().isNull());
        EXPECT_FALSE(preview->errorLabel()->isVisible());
        // Every row has a copy on disk, so no download is asked.
        EXPECT_TRUE(m_requests->requestsOf(QStringLiteral("GetFile")).isEmpty());
        const QImage shown = painted(preview);
        EXPECT_GE(percentNear(shown, row.colour), row.leastPercent);
        if (QByteArrayView(row.name) == "text") {
            // Counts pixels with lightness below 70; at least 500 of them mean text was painted on
            // the white page.
            int ink = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    ink += shown.pixelColor(x, y).lightness() < 70 ? 1 : 0; // darker than the frame
            EXPECT_GE(ink, 500) << "no text on the page";
        }
        // The detail view is destroyed after each row, so the next row builds a fresh one.
        m_details.reset();
    }
}

TEST_F(DetailPreviewTest, WithoutAPictureTheTabSaysWhy)
{
    // A PNG that declares 20,000 by 20,000 pixels: read whole it would take 1.6 GB.
    const auto chunk = [](const QByteArray& type, const QByteArray& data) {
        const QByteArray body = type + data;
        const quint32 crc =
            quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size())));
        QByteArray out;
        for (const quint32 value : {quint32(data.size()), crc})
            for (int shift = 24; shift >= 0; shift -= 8)
                out += char((value >> shift) & 0xff);
        return out.left(4) + body + out.right(4);
    };
    // The signature, a header declaring the huge size, an empty data chunk and the end chunk:
    // valid enough to read its size, with no pixels to decode.
    const QByteArray huge = QByteArray("\x89PNG\r\n\x1a\n", 8) +
                            chunk("IHDR", QByteArray::fromHex("00004e2000004e200802000000")) +
                            chunk("IDAT", QByteArray()) + chunk("IEND", QByteArray());
    struct Row
    {
        const char* name;
        QString path;
        const char* reason;
    };
    // Four kinds of file that give no picture: a PDF header over junk, a zip header under an .ods
    // name, the oversized PNG, and a path with no file.
    const Row rows[] = {
        {"unreadable", file(QStringLiteral("broken.pdf"), QByteArray("%PDF-1.4\n") + QByteArray(300, 'x')),
         "PreviewUnreadable"},
        {"kind", file(QStringLiteral("sheet.ods"), QByteArray("PK\x03\x04", 4) + QByteArray(300, '\1')),
         "PreviewUnsupportedKind"},
        {"too large", file(QStringLiteral("huge.png"), huge), "PreviewTooLarge"},
        {"no copy", m_folder.filePath(QStringLiteral("gone.pdf")), "PreviewNoCopy"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TQFilePreviewController* preview = showCopy(row.path);
        ASSERT_TRUE(preview);
        // With no copy the tab asks for a download; the 404 answer leaves it with nothing to draw.
        if (QByteArrayView(row.name) == "no copy") {
            // No copy on disk: the tab asks for one, and says that none came.
            ASSERT_EQ(m_requests->requestsOf(QStringLiteral("GetFile")).size(), 1);
            m_requests->answerLast(QVariant(), QVariant::fromValue(Error(QStringLiteral("test"), 404)));
        }
        EXPECT_TRUE(preview->preview().isNull());
        EXPECT_TRUE(preview->errorLabel()->isVisible());
        // The label's text must be the StringTable text for this row's reason key.
        EXPECT_EQ(preview->errorLabel()->text(), StringTable::text(QLatin1String(row.reason)));
        m_details.reset();
        // Cleared after each row, so the next "no copy" count of 1 is its own request.
        m_requests->requests.clear();
    }
}

// --- Top files ---

class TopFilesTest : public SidebarListsFixture
{
protected:
    void TearDown() override
    {
        m_top.reset();
        SidebarListsFixture::TearDown();
    }
    // m_top takes ownership of the view given; it is sized, shown and installed the same way for
    // every variant.
    void show(TQTopFilesViewController* top)
    {
        m_top.reset(top);
        top->view()->resize(600, 800);
        EXPECT_TRUE(test::showAndExpose(top->view()));
        top->viewDidInstall();
    }
    // Null when the current tab is not a list, as with the fourth, timed-search tab.
    TQAllItemsController* tab() const
    {
        return qobject_cast<TQAllItemsController*>(m_top->filterController()->currentController());
    }
    // Shows hidden files and refilters, waits for the fetch, then sorts titles so the comparison
    // does not depend on row order.
    QStringList shownOn(int index)
    {
        m_top->filterbar()->activateButtonAtIndex(index);
        TQAllItemsController* list = tab();
        if (!list)
            return {QStringLiteral("(no list)")};
        list->setHiddenFiles(false);
        list->filterDidChange();
        EXPECT_TRUE(test::waitUntil([list] { return !list->isFetching(); }));
        list->dataProvider()->rearrangeObjects();
        QStringList shown = titles(list);
        shown.sort();
        return shown;
    }
    std::unique_ptr<TQTopFilesViewController> m_top;
};

TEST_F(TopFilesTest, EachVariantsTabsShowTheirOwnRecords)
{
    struct Row
    {
        int variant; // 0 top files, 1 starred, 2 collections
        const char* tabs[3];
    };
    const Row rows[] = {
        {0,
         {"Alpha Beta Box Epsilon Gamma Inner Linked Theta", "Gamma Theta",
          // Linked is shared by a link only, with no people.
          "Beta"}},
        {1, {"Alpha Epsilon Inner Theta", "Theta", ""}},
        {2, {"Box Inner", "", ""}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.variant);
        // The cast gives the inner conditional one pointer type across its two arms, which the
        // three view classes would not share on their own.
        show(row.variant == 0   ? new TQTopFilesViewController
             : row.variant == 1 ? new TQStarredFilesViewController
                                : static_cast<TQTopFilesViewController*>(new TQTopCollectionsViewController));
        // Each variant has four tabs: three lists and the timed-search view.
        ASSERT_EQ(m_top->filterController()->controllers().size(), 4);
        for (int index = 0; index < 3; ++index) {
            SCOPED_TRACE(index);
            EXPECT_EQ(shownOn(index).join(u' '), QString::fromLatin1(row.tabs[index]));
            if (row.variant == 2) {
                EXPECT_NE(qobject_cast<TQAllCollectionsController*>(tab()), nullptr);
            }
        }
        // The tester checks the current tab's model for consistency while it lives; in Warning
        // mode a problem is logged as a warning, not raised as a failure.
        QAbstractItemModelTester tester(tab()->dataProvider(),
                                        QAbstractItemModelTester::FailureReportingMode::Warning);
        // The fourth tab is the timed-search view, no list.
        m_top->filterbar()->activateButtonAtIndex(3);
        EXPECT_EQ(tab(), nullptr);
        EXPECT_NE(m_top->filterController()->currentController(), nullptr);
    }
}

TEST_F(TopFilesTest, TheSharedTabsCompareWholeAddressesInAnyLetterCase)
{
    const QDateTime when = QDateTime::currentDateTimeUtc();
    // Lookalike's viewer is the user's address with ".evil.org" appended and must stay off the
    // shared-with-me tab; Capitals has the user's address in capitals as editor and must appear.
    const auto stranger = mail(QStringLiteral("owner@elsewhere.org"));
    const auto lookalike = file(QStringLiteral("Lookalike"), when);
    lookalike->setOwner(stranger);
    lookalike->setViewers({mail(kUser + QStringLiteral(".evil.org"))});
    const auto upper = file(QStringLiteral("Capitals"), when);
    upper->setOwner(stranger);
    upper->setEditors({mail(kUser.toUpper())});
    const auto mine = file(QStringLiteral("MineInCapitals"), when);
    // An owner in mixed case is still taken as the user, so MineInCapitals shows on the
    // shared-by-me tab.
    mine->setOwner(mail(QStringLiteral("Me@Example.COM")));
    mine->setViewers({stranger});
    save();

    show(new TQTopFilesViewController);
    const QStringList withMe = shownOn(1);
    EXPECT_TRUE(withMe.contains(QStringLiteral("Capitals"))) << withMe.join(u' ').toStdString();
    EXPECT_FALSE(withMe.contains(QStringLiteral("Lookalike"))) << withMe.join(u' ').toStdString();
    const QStringList byMe = shownOn(2);
    EXPECT_TRUE(byMe.contains(QStringLiteral("MineInCapitals"))) << byMe.join(u' ').toStdString();
    EXPECT_FALSE(byMe.contains(QStringLiteral("Capitals"))) << byMe.join(u' ').toStdString();
}

// Lists counting their reactivations.
class CountingList : public TQAllItemsController
{
public:
    // Counts calls to reactivate() on this list; the call still goes on to the base class.
    int reactivations = 0;
    void reactivate() override
    {
        ++reactivations;
        TQAllItemsController::reactivate();
    }
};

class CountingTopFiles : public TQTopFilesViewController
{
public:
    QList<TQViewController*> filteredControllers() override
    {
        // Every tab is made as a CountingList, with an empty Predicate.
        return makeTabs([] { return new CountingList; }, Predicate());
    }
};

TEST_F(TopFilesTest, TheSearchStaysAcrossTabsAndReactivatingGoesBackToTheFirstTabOnce)
{
    show(new CountingTopFiles);
    // The search is set once on the view and reaches the tab switched to; "ET" leaves only Theta
    // on the second tab.
    m_top->setSearchString(QStringLiteral("ET"));
    m_top->filterbar()->activateButtonAtIndex(1);
    EXPECT_EQ(tab()->searchString(), QStringLiteral("ET"));
    EXPECT_TRUE(test::waitUntil([&] { return titles(tab()) == QStringList{QStringLiteral("Theta")}; }));

    auto* first = dynamic_cast<CountingList*>(m_top->filterController()->controllers().at(0));
    ASSERT_NE(first, nullptr);
    // Reactivating from the third tab switches back to the first tab, keeps the search, and
    // reactivates that list exactly once.
    m_top->filterbar()->activateButtonAtIndex(2);
    m_top->reactivate();
    EXPECT_EQ(m_top->filterController()->currentController(), first);
    EXPECT_FALSE(m_top->isReactivating());
    EXPECT_EQ(first->searchString(), QStringLiteral("ET"));
    EXPECT_EQ(first->reactivations, 1);
    // A later manual switch does not reactivate.
    m_top->filterbar()->activateButtonAtIndex(1);
    m_top->filterbar()->activateButtonAtIndex(0);
    EXPECT_EQ(first->reactivations, 1);
    // On the first tab it reactivates without switching.
    m_top->reactivate();
    EXPECT_EQ(m_top->filterController()->currentController(), first);
    EXPECT_EQ(first->reactivations, 2);
}

} // namespace
} // namespace tavrel
