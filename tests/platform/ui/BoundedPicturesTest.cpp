/*
 * Tests BoundedPictures, which reads pictures and draws PDF pages within fixed size limits.
 * readSquare turns a photo into its middle square at a given edge and answers a null image for
 * anything it cannot or should not read. pagePixels works out a page's pixel size for a width,
 * keeping its shape within kMaximumPageSide per side and kMaximumPagePixels overall, or within a
 * given pixel count. renderPage draws a page at such a size and refuses sizes beyond the limits.
 */
#include "platform/ui/BoundedPictures.h"

#include "support/TestPictures.h"

#include <QFile>
#include <QImage>
#include <QPdfDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tavrel::test {
namespace {

TEST(BoundedPictures, APhotoOfAnyShapeBecomesItsMiddleSquareAtTheEdge)
{
    QTemporaryDir folder;
    const QList<QSize> shapes = {{200, 200}, {300, 100}, {100, 300}, {8, 8}, {1, 40}, {2000, 1000}};
    for (const QSize& shape : shapes) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(shape.width()).arg(shape.height()).toStdString());
        // Every sampled pixel is expected red, corners included, so the square fills the whole
        // 64x64 edge with no margin, whatever the photo's shape.
        const QImage avatar = BoundedPictures::readSquare(writePhoto(folder.path(), shape), 64);
        ASSERT_EQ(avatar.size(), QSize(64, 64));
        for (const QPoint point :
             {QPoint(0, 0), QPoint(63, 0), QPoint(0, 63), QPoint(63, 63), QPoint(32, 32)})
            EXPECT_EQ(QColor(avatar.pixel(point)), QColor(Qt::red));
    }
}

TEST(BoundedPictures, NoPictureAnExtremeShapeOrTooManyPixelsIsNoPhoto)
{
    QTemporaryDir folder;
    const QString text = folder.filePath(QStringLiteral("text.png"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    // 10000x6000 is 60 million pixels. Mono format keeps it one bit per pixel, so the test file
    // stays small.
    QImage huge(10000, 6000, QImage::Format_Mono);
    huge.fill(0);
    const QString hugePath = folder.filePath(QStringLiteral("huge.png"));
    ASSERT_TRUE(huge.save(hugePath));
    // Text that is no picture, a missing file, a 1x1000000 strip and the huge picture must all
    // answer a null image.
    for (const QString& path : {text, folder.filePath(QStringLiteral("missing.png")),
                                writePhoto(folder.path(), {1, 1000000}), hugePath}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_TRUE(BoundedPictures::readSquare(path, 64).isNull());
    }
}

TEST(BoundedPictures, APdfPageIsDrawnWithinTheCapsWhateverItsShape)
{
    struct Row
    {
        QSizeF points;
        qreal width;
        QSize expected; // empty: only within the caps
    };
    // A4 at 800 scales by 800/595, so 842 points become 1132 pixels. In the thin strip, 1000
    // points at 800/1 would be 800000 high, so the height is capped at 16384 and the width falls
    // to 16.
    const QList<Row> rows = {
        {{595, 842}, 800, {800, 1132}},   // A4 at the width of a window
        {{842, 595}, 1600, {1600, 1130}}, // landscape, twice as dense
        {{1, 1000}, 800, {16, 16384}},    // a thin strip: its height caps it
        {{1000, 1}, 20000, {16384, 16}},  // wider than any side may be
        {{1, 1000000}, 240, {}},          // less than a pixel wide once its height fits
        {{100, 300}, 8000, {}},           // too many pixels: scaled down as a whole
        {{0, 842}, 800, {}},              // no page
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(QStringLiteral("%1x%2 at %3")
                         .arg(row.points.width())
                         .arg(row.points.height())
                         .arg(row.width)
                         .toStdString());
        const QSize size = BoundedPictures::pagePixels(row.points, row.width);
        if (!row.expected.isEmpty()) {
            EXPECT_EQ(size, row.expected);
        }
        EXPECT_LE(size.width(), BoundedPictures::kMaximumPageSide);
        EXPECT_LE(size.height(), BoundedPictures::kMaximumPageSide);
        EXPECT_LE(qint64(size.width()) * size.height(), BoundedPictures::kMaximumPagePixels);
        if (!size.isEmpty()) {
            // The shape is kept.
            EXPECT_NEAR(size.height() / qreal(size.width()), row.points.height() / row.points.width(),
                        row.points.height() / row.points.width() * 0.1 + 1.0 / size.width());
        }
    }
    // With a cap of 1000 pixels, A4 at 800x1132 (905600 pixels) shrinks by about the square root
    // of 1000/905600, giving 26x37. A cap of 0 answers an empty size.
    EXPECT_EQ(BoundedPictures::pagePixels({595, 842}, 800, 1000), QSize(26, 37));
    EXPECT_TRUE(BoundedPictures::pagePixels({595, 842}, 800, 0).isEmpty());
}

TEST(BoundedPictures, APdfPageIsDrawnOnWhitePaperAtItsSize)
{
    QTemporaryDir folder;
    const QString path = writeMinimalPdf(folder.filePath(QStringLiteral("page.pdf")), {{100, 200}});
    QPdfDocument document;
    ASSERT_EQ(document.load(path), QPdfDocument::Error::None);
    // A 100x200-point page at width 100 is drawn at 100x200 pixels.
    const QSize size = BoundedPictures::pagePixels(document.pagePointSize(0), 100);
    const QImage page = BoundedPictures::renderPage(document, 0, size);
    ASSERT_EQ(page.size(), QSize(100, 200));
    // Black is expected near the top-left corner, and white paper shows at (90, 190).
    EXPECT_EQ(QColor(page.pixel(90, 190)), QColor(Qt::white));
    EXPECT_EQ(QColor(page.pixel(2, 2)), QColor(Qt::black));
    // Beyond the caps nothing is drawn.
    EXPECT_TRUE(
        BoundedPictures::renderPage(document, 0, QSize(10, BoundedPictures::kMaximumPageSide + 1)).isNull());
}

} // namespace
} // namespace tavrel::test
