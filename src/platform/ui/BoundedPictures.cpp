#include "platform/ui/BoundedPictures.h"

#include <QImageReader>
#include <QPainter>
#include <QPdfDocument>
#include <cmath>

namespace tavrel {

QImage BoundedPictures::readSquare(const QString& path, int pixels)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (pixels < 1 || !isWithinCaps(size))
        return {};
    // The middle square of the picture as stored is the middle square once it is turned too.
    const int side = qMin(size.width(), size.height());
    reader.setClipRect(QRect((size.width() - side) / 2, (size.height() - side) / 2, side, side));
    reader.setScaledSize(QSize(pixels, pixels));
    const QImage image = reader.read();
    return image.size() == QSize(pixels, pixels) ? image : QImage();
}

bool BoundedPictures::isWithinCaps(const QSize& size)
{
    return size.isValid() && !size.isEmpty() && qint64(size.width()) * size.height() <= kMaximumPixels &&
           qMax(size.width(), size.height()) / qMin(size.width(), size.height()) <= kMaximumSideRatio;
}

namespace {

// Whether the reader may decode a picture of that size whole: Qt refuses anything over its allocation
// limit (in megabytes; 0 is none), counting at least 32 bits a pixel.
bool fitsAllocation(const QImageReader& reader, const QSize& size)
{
    const int limit = QImageReader::allocationLimit();
    if (limit <= 0)
        return true;
    const QImage::Format format = reader.imageFormat();
    const qint64 depth =
        qMax<qint64>(32, format == QImage::Format_Invalid ? 0 : QImage::toPixelFormat(format).bitsPerPixel());
    return qint64(size.width()) * size.height() * depth / 8 <= qint64(limit) * 1024 * 1024;
}

} // namespace

QImage BoundedPictures::readFitting(const QString& path, const QSize& box, bool* tooLarge)
{
    if (tooLarge)
        *tooLarge = false;
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || box.isEmpty())
        return {};
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize upright = turned ? size.transposed() : size;
    const QSize shown = upright.boundedTo(box) == upright
                            ? upright
                            : upright.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    const bool extreme =
        qMax(size.width(), size.height()) / qMin(size.width(), size.height()) > kMaximumSideRatio;
    // A turned picture is scaled before it is turned: read whole, as the thumbnails do.
    const bool scalesWhileReading =
        shown != upright && !turned && reader.supportsOption(QImageIOHandler::ScaledSize);
    if (extreme || (!scalesWhileReading && (!isWithinCaps(size) || !fitsAllocation(reader, size)))) {
        if (tooLarge)
            *tooLarge = true;
        return {};
    }
    if (scalesWhileReading)
        reader.setScaledSize(shown);
    QImage image = reader.read();
    if (image.isNull()) {
        // Beyond the caps, the reader's own limit refused even the part it would have decoded.
        if (tooLarge)
            *tooLarge = !isWithinCaps(size);
        return {};
    }
    if (image.size() != shown)
        image = image.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

QSize BoundedPictures::pagePixels(const QSizeF& points, qreal width, qint64 pixels)
{
    if (points.isEmpty() || width < 1)
        return {};
    const qreal most = qreal(qMin(pixels, kMaximumPagePixels));
    const qreal height = width * points.height() / points.width();
    qreal scale = qMin<qreal>(1, kMaximumPageSide / qMax(width, height));
    if (width * height * scale * scale > most)
        scale = std::sqrt(most / (width * height));
    // A side that comes out whole is not lost to rounding.
    const QSize size(qMin(kMaximumPageSide, qFloor(width * scale + 1e-6)),
                     qMin(kMaximumPageSide, qFloor(height * scale + 1e-6)));
    return size.isEmpty() ? QSize() : size;
}

QImage BoundedPictures::renderPage(QPdfDocument& document, int page, const QSize& size)
{
    if (size.isEmpty() || size.width() > kMaximumPageSide || size.height() > kMaximumPageSide ||
        qint64(size.width()) * size.height() > kMaximumPagePixels)
        return {};
    QImage image = document.render(page, size);
    if (image.isNull())
        return {};
    // Pages come transparent where nothing is drawn: they are paper. Painted in place, no copy.
    if (image.hasAlphaChannel()) {
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOver);
        painter.fillRect(image.rect(), Qt::white);
    }
    return image;
}

} // namespace tavrel
