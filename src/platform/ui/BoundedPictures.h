#pragma once

#include <QImage>
#include <QSize>
#include <QString>

class QPdfDocument;

namespace tavrel {

// Pictures from outside (contact photos, previews of documents) read and drawn within bounds: whatever
// shape or size a file declares, what is made of it is no larger than the caps below. Safe on any thread.
class BoundedPictures
{
public:
    // A picture read whole has at most this many pixels, and neither side more than kMaximumSideRatio
    // times the other.
    static constexpr qint64 kMaximumPixels = 50'000'000;
    static constexpr int kMaximumSideRatio = 50;
    // A PDF page is drawn with at most this many pixels, and neither side longer than kMaximumPageSide.
    static constexpr qint64 kMaximumPagePixels = 16 * 1024 * 1024;
    static constexpr int kMaximumPageSide = 16384;

    // The square from the middle of a picture file, scaled to the pixels: the square is cut before the
    // picture is scaled, so that no shape makes a large image. A null image when the file is no picture
    // or is larger or of a more extreme shape than the caps allow.
    static QImage readSquare(const QString& path, int pixels);
    // Whether a picture of that size may be read whole: within kMaximumPixels and kMaximumSideRatio.
    static bool isWithinCaps(const QSize& size);
    // A picture file as it is shown (turned as it says), no larger than the box and never enlarged. A
    // format that scales while reading (JPEG, PNG) is decoded at about that size, whatever its own; any
    // other is decoded whole only within the caps and the reader's allocation limit, then scaled. A null
    // image when the file cannot be read; `tooLarge` then tells whether it is a picture too large (or
    // of too extreme a shape) to read.
    static QImage readFitting(const QString& path, const QSize& box, bool* tooLarge = nullptr);

    // The size in pixels a page of the size in points is drawn at for the width: the page scaled down as a
    // whole so that it has at most the pixels (and kMaximumPagePixels) and neither side is longer than
    // kMaximumPageSide. Empty for an empty page or when less than a pixel is left.
    static QSize pagePixels(const QSizeF& points, qreal width, qint64 pixels = kMaximumPagePixels);
    // The page drawn at the size (at most the caps), white where the document paints nothing; a null
    // image when it cannot be drawn.
    static QImage renderPage(QPdfDocument& document, int page, const QSize& size);
};

} // namespace tavrel
