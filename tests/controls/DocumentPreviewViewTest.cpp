/*
 * Tests the document preview view. It chooses a page for a file from its name and bytes, draws PDF
 * pages away from the interface thread within the BoundedPictures caps, fits large pictures or
 * reports them too large or unreadable, and ends on the error page for broken or looping PDFs. It
 * must also cope with being destroyed or sent elsewhere while drawing, and let an HTML page load
 * only regular files beside it. PDFs come from helpers that write minimal documents with page
 * sizes in points. Drawing is asynchronous, so tests poll with waitUntil for up to 20000 before
 * checking.
 */
#include "controls/DocumentPreviewView.h"

#include "platform/ui/BoundedPictures.h"
#include "platform/ui/StringTable.h"
#include "support/TestPictures.h"
#include "support/WaitUntil.h"
#include "support/ui/WidgetTesting.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tavrel {
namespace {

using Page = DocumentPreviewView::Page;

TEST(DocumentPreviewView, PdfPagesOfAnyShapeAreDrawnWithinTheCapsAwayFromTheInterfaceThread)
{
    // The folder and its files are removed when the test ends.
    QTemporaryDir folder;
    // A4, then a page 1 point wide and 1,000 high: at the view's width it would take 230 MB.
    const QString path =
        test::writeMinimalPdf(folder.filePath(QStringLiteral("strip.pdf")), {{595, 842}, {1, 1000}});
    DocumentPreviewView view;
    view.resize(300, 400);
    view.show();
    // Returns before any page is drawn; the checks below see the loading state.
    view.showFile(path, QStringLiteral("Strip"));
    // Nothing is drawn yet: the interface goes on meanwhile.
    EXPECT_EQ(view.pageCount(), 0);
    EXPECT_EQ(view.page(), Page::Loading);
    EXPECT_TRUE(view.isSpinning());
    ASSERT_TRUE(test::waitUntil([&] { return !view.isRendering(); }, 20000));
    EXPECT_EQ(view.page(), Page::Pdf);
    ASSERT_EQ(view.pageCount(), 2);
    // Each drawn page is a child widget named "pdfPage".
    const QList<QWidget*> pages = view.findChildren<QWidget*>(QStringLiteral("pdfPage"));
    ASSERT_EQ(pages.size(), 2);
    // The caps count device pixels, so widget sizes are scaled by the ratio.
    const qreal ratio = view.devicePixelRatioF();
    for (const QWidget* page : pages) {
        const QSize pixels = page->size() * ratio;
        EXPECT_LE(pixels.height(), BoundedPictures::kMaximumPageSide);
        // The product is taken in qint64 so width times height cannot overflow int.
        EXPECT_LE(qint64(pixels.width()) * pixels.height(), BoundedPictures::kMaximumPagePixels);
    }
    // The paper page takes the view's width, the strip keeps its shape within the caps.
    EXPECT_GE(pages.at(0)->width(), 240);
    EXPECT_LE(pages.at(0)->width(), view.width());
    // The strip, 1000 times taller than wide, hits the side cap first, so its height is the cap
    // over the ratio.
    EXPECT_EQ(pages.at(1)->height(), qRound(BoundedPictures::kMaximumPageSide / ratio));
}

TEST(DocumentPreviewView, AOnePagePdfShowsItsPageAtTheViewsWidth)
{
    QTemporaryDir folder;
    const QString path = test::writeMinimalPdf(folder.filePath(QStringLiteral("one.pdf")), {{595, 842}});
    DocumentPreviewView view;
    view.resize(520, 600);
    view.show();
    view.showFile(path, QStringLiteral("One"));
    ASSERT_TRUE(test::waitUntil([&] { return !view.isRendering(); }, 20000));
    ASSERT_EQ(view.pageCount(), 1);
    QWidget* page = view.findChild<QWidget*>(QStringLiteral("pdfPage"));
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->isVisible());
    // At least 400 of the 520 px view, so the page spans the view rather than shrinking to a
    // speck.
    EXPECT_GE(page->width(), 400);
    // What the view paints: white paper across the middle of the view, not a speck on the dark area.
    const QImage shown = view.grab().toImage();
    // The grab is at device resolution, so sample points are scaled by its ratio.
    const qreal ratio = shown.devicePixelRatio();
    int white = 0;
    // Samples row 200 every 20 px, skipping 60 px margins. For width 520 that is x = 60, 80, ...
    // 440, 20 points, matching (520 - 120 + 19) / 20 = 20.
    for (int x = 60; x < view.width() - 60; x += 20)
        white += shown.pixelColor(QPoint(x, 200) * ratio).lightness() > 245 ? 1 : 0;
    EXPECT_EQ(white, (view.width() - 120 + 19) / 20);
}

TEST(DocumentPreviewView, ANameOfAKindNothingDrawsYieldsToAPdfOrPictureItsBytesHold)
{
    QTemporaryDir folder;
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    };
    // Real PNG bytes are made by saving a picture and reading the file back.
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const QString png = folder.filePath(QStringLiteral("photo.png"));
    ASSERT_TRUE(picture.save(png));
    QFile pngFile(png);
    ASSERT_TRUE(pngFile.open(QIODevice::ReadOnly));
    const QByteArray pngBytes = pngFile.readAll();
    const QByteArray pdf = test::minimalPdf({{595, 842}});
    struct Row
    {
        const char* name;
        QString path;
        Page page;
    };
    // For names of kinds the view does not draw (.doc, .ppt, .ods), PDF or picture bytes decide
    // the page. A drawn kind such as .txt keeps its own page whatever it holds; other bytes, or no
    // file, give a card.
    const Row rows[] = {
        // A document exported under its kind's name, holding a PDF, as the service may send it.
        {"pdf named doc", write(QStringLiteral("Alpha plan.doc"), pdf), Page::Pdf},
        {"picture named ppt", write(QStringLiteral("Slides.ppt"), pngBytes), Page::Image},
        {"pdf named pdf", write(QStringLiteral("page.pdf"), pdf), Page::Pdf},
        // A name of a kind that is drawn keeps its page; other bytes under a foreign name stay a card.
        {"pdf named txt", write(QStringLiteral("notes.txt"), pdf), Page::Text},
        {"text named doc", write(QStringLiteral("Beta notes.doc"), "Beta notes\n"), Page::Card},
        {"zip named ods", write(QStringLiteral("sheet.ods"), QByteArray("PK\x03\x04", 4) + QByteArray(64, 1)),
         Page::Card},
        {"no file", folder.filePath(QStringLiteral("gone.doc")), Page::Card},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // pageForFile decides from the path alone, with no view.
        EXPECT_EQ(DocumentPreviewView::pageForFile(row.path), row.page);
    }
}

// Qt refuses to decode a picture over its allocation limit: a format that scales while reading (JPEG,
// PNG) is shown at the screen's size whatever its own, another (BMP) is said to be too large; a file
// that is no picture says it cannot be read. The limit is lowered so that small files stand for large photos.
TEST(DocumentPreviewView, ALargePictureIsShownScaledOrSaidTooLarge)
{
    QTemporaryDir folder;
    // The old limit is saved and restored by the guard, even when an assertion leaves the test
    // early.
    const int limit = QImageReader::allocationLimit();
    // In MB: 8 MB at 4 bytes a pixel is about two million pixels. 2400 by 1800 is 4.32 million,
    // over it; 300 by 200 is 60,000, under it.
    QImageReader::setAllocationLimit(8); // MB: two million pixels
    const auto restore = qScopeGuard([limit] { QImageReader::setAllocationLimit(limit); });
    const auto save = [&](const QString& name, const QSize& size) {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        const QString path = folder.filePath(name);
        EXPECT_TRUE(picture.save(path));
        return path;
    };
    // A .png holding text, which no reader can decode.
    const QString damaged = folder.filePath(QStringLiteral("damaged.png"));
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("no picture at all");
    }
    struct Row
    {
        const char* name;
        QString path;
        QString reason; // empty: the picture shows
    };
    const Row rows[] = {
        {"a large JPEG", save(QStringLiteral("photo.jpg"), {2400, 1800}), {}},
        {"a large PNG", save(QStringLiteral("photo.png"), {2400, 1800}), {}},
        {"a small BMP", save(QStringLiteral("small.bmp"), {300, 200}), {}},
        {"a large BMP", save(QStringLiteral("large.bmp"), {2400, 1800}),
         StringTable::text(QStringLiteral("PreviewPictureTooLarge"))},
        {"a damaged picture", damaged, StringTable::text(QStringLiteral("PreviewPictureUnreadable"))},
    };
    DocumentPreviewView view;
    view.resize(500, 400);
    ASSERT_TRUE(test::showAndExpose(&view));
    // One view for every row; each showFile replaces the page before.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Pictures are shown without waiting: the page is checked right after showFile.
        view.showFile(row.path, QStringLiteral("Photo"));
        if (!row.reason.isEmpty()) {
            EXPECT_EQ(view.page(), Page::Error);
            QStringList texts;
            // The reason is looked for in the texts of all labels on "errorPage"; on failure they
            // print joined by "|".
            for (const QLabel* label :
                 view.findChild<QWidget*>(QStringLiteral("errorPage"))->findChildren<QLabel*>())
                texts << label->text();
            EXPECT_TRUE(texts.join(QLatin1Char('\n')).contains(row.reason))
                << texts.join(QLatin1Char('|')).toStdString();
            continue;
        }
        EXPECT_EQ(view.page(), Page::Image);
        const auto* image = view.findChild<QLabel*>(QStringLiteral("image"));
        ASSERT_TRUE(image);
        const QPixmap shown = image->pixmap();
        ASSERT_FALSE(shown.isNull());
        // Fitted to the view, the picture's shape kept.
        EXPECT_LE(shown.deviceIndependentSize().width(), view.width());
        EXPECT_LE(shown.deviceIndependentSize().height(), view.height());
        // The shown shape must match the file's own size from QImageReader within 0.02; 2400 by
        // 1800 gives 1.333.
        EXPECT_NEAR(shown.width() * 1.0 / shown.height(),
                    QImageReader(row.path).size().width() * 1.0 / QImageReader(row.path).size().height(),
                    0.02);
    }
}

TEST(DocumentPreviewView, AFileThatIsNoPdfEndsOnTheErrorPageAndAViewMayGoWhileItDraws)
{
    QTemporaryDir folder;
    const QString broken = folder.filePath(QStringLiteral("broken.pdf"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The first 40 bytes of a valid one-page PDF, cut short.
    file.write(test::minimalPdf({{595, 842}}).left(40));
    file.close();
    DocumentPreviewView view;
    view.showFile(broken, QStringLiteral("Broken"));
    ASSERT_TRUE(test::waitUntil([&] { return view.page() == Page::Error; }, 20000));
    EXPECT_EQ(view.pageCount(), 0);

    // A page tree that loops is refused before the PDF reader could hang on it.
    const QString loop = folder.filePath(QStringLiteral("loop.pdf"));
    QFile looping(loop);
    ASSERT_TRUE(looping.open(QIODevice::WriteOnly));
    // A PDF whose page tree lists itself, so following it would never end.
    looping.write(test::pdfListingItself());
    looping.close();
    view.showFile(loop, QStringLiteral("Loop"));
    ASSERT_TRUE(test::waitUntil([&] { return view.page() == Page::Error; }, 20000));
    // The error page keeps the title given to showFile.
    EXPECT_EQ(view.title(), QStringLiteral("Loop"));

    // Many pages, and the view goes (or shows another file) before they are drawn.
    const QString many = test::writeMinimalPdf(folder.filePath(QStringLiteral("many.pdf")),
                                               QList<QSizeF>(40, QSizeF(595, 842)));
    auto other = std::make_unique<DocumentPreviewView>();
    other->showFile(many, QStringLiteral("Many"));
    // other is destroyed while its pages may still be drawing; the test passes only if that ends
    // quietly.
    other.reset();
    view.showFile(many, QStringLiteral("Many"));
    // An error shown after showFile must stay, even though that drawing finishes later.
    view.showError(QStringLiteral("Other"));
    ASSERT_TRUE(test::waitUntil([&] { return !view.isRendering(); }, 20000));
    // Delivers any queued drawing results before checking that the error page held.
    QCoreApplication::processEvents();
    EXPECT_EQ(view.page(), Page::Error);
    EXPECT_EQ(view.title(), QStringLiteral("Other"));
}

TEST(DocumentPreviewView, AnHtmlPageLoadsOnlyFilesBesideItAndNothingElse)
{
    // Two folders: outside holds a picture the page must not reach.
    QTemporaryDir outside;
    QTemporaryDir folder;
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString foreign = outside.filePath(QStringLiteral("private.png"));
    ASSERT_TRUE(picture.save(foreign));
    ASSERT_TRUE(picture.save(folder.filePath(QStringLiteral("beside.png"))));
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("images")));
    ASSERT_TRUE(picture.save(folder.filePath(QStringLiteral("images/inner.png"))));
    // A link beside the page that points outside.
    ASSERT_TRUE(QFile::link(foreign, folder.filePath(QStringLiteral("link.png"))));
    // A FIFO named as a picture; opening it to read would wait for a writer, so it must be
    // refused.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.filePath(QStringLiteral("fifo.png"))).constData(), 0600), 0);
    QFile large(folder.filePath(QStringLiteral("large.png")));
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    // One byte over kMaximumResourceBytes, made by resizing rather than writing.
    ASSERT_TRUE(large.resize(DocumentPreviewView::kMaximumResourceBytes + 1));
    large.close();
    // A relative path that climbs out of the page's folder into outside, by its folder name.
    const QString relativeOut =
        QStringLiteral("../") + QFileInfo(outside.path()).fileName() + QStringLiteral("/private.png");

    struct Row
    {
        QString source;
        bool loads;
    };
    // Only the two plain files in the page's folder or below it load. Absolute paths, file URLs,
    // climbing paths, links, FIFOs, oversized files and resource paths are all refused.
    const QList<Row> rows = {
        {QStringLiteral("beside.png"), true},
        {QStringLiteral("images/inner.png"), true},
        {foreign, false},
        {QUrl::fromLocalFile(foreign).toString(), false},
        {relativeOut, false},
        {QStringLiteral("link.png"), false},
        {QStringLiteral("fifo.png"), false},
        {QStringLiteral("large.png"), false},
        {QStringLiteral("qrc:/preview-folder/preview-folder.html"), false},
        {QStringLiteral(":/preview-folder/preview-folder.html"), false},
    };
    QString html = QStringLiteral("<html><body>");
    for (const Row& row : rows)
        html += QStringLiteral("<img src=\"%1\">").arg(row.source.toHtmlEscaped());
    html += QStringLiteral("</body></html>");
    QFile page(folder.filePath(QStringLiteral("page.html")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write(html.toUtf8());
    page.close();

    DocumentPreviewView view;
    view.resize(400, 300);
    view.showFile(page.fileName(), QStringLiteral("Page"));
    // The HTML page is shown without waiting.
    ASSERT_EQ(view.page(), Page::Html);
    auto* browser = view.findChild<QTextBrowser*>(QStringLiteral("text"));
    ASSERT_TRUE(browser);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.source.toStdString());
        // A refused picture is shown empty, never read by another way.
        const QVariant loaded = browser->document()->resource(QTextDocument::ImageResource, QUrl(row.source));
        // Only a loaded picture has the 4 by 4 size; a refused one comes back empty.
        EXPECT_EQ(loaded.value<QImage>().size() == picture.size(), row.loads);
    }
}

} // namespace
} // namespace tavrel
