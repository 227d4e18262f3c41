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
