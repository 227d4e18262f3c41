// Pictures from outside, as contact photos and previews of documents read them: whatever a file declares,
// a photo is its middle square at the edge or nothing, and a PDF page is drawn within the caps at the
// size planned for it, or not at all.
#include "FuzzSupport.h"
#include "platform/runtime/PdfPageTree.h"
#include "platform/ui/BoundedPictures.h"

#include <QFile>
#include <QPdfDocument>

using namespace tavrel;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::setUpProcess(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const QString path = fuzz::homePath() + QStringLiteral("/picture");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fuzz::fail("the input cannot be written", file.errorString());
    file.close();

    const QImage photo = BoundedPictures::readSquare(path, 64);
    fuzz::check(photo.isNull() || photo.size() == QSize(64, 64), "a photo is no square at the edge",
                QStringLiteral("%1x%2").arg(photo.width()).arg(photo.height()));

    if (!bytes.left(1024).contains("%PDF-"))
        return 0;
    // As every reader of PDF files does: a page tree that cannot be walked is never handed on.
    if (!PdfPageTree::mayOpen(path))
        return 0;
    QPdfDocument document;
    if (document.load(path) != QPdfDocument::Error::None)
        return 0;
    for (int page = 0; page < qMin(document.pageCount(), 3); ++page) {
        const QSizeF points = document.pagePointSize(page);
        // As a wide window would plan it, and drawn small so that a run stays quick.
        for (const qreal width : {240.0, 4000.0}) {
            const QSize planned = BoundedPictures::pagePixels(points, width);
            fuzz::check(planned.width() <= BoundedPictures::kMaximumPageSide &&
                            planned.height() <= BoundedPictures::kMaximumPageSide &&
                            qint64(planned.width()) * planned.height() <= BoundedPictures::kMaximumPagePixels,
                        "a page is planned past the caps",
                        QStringLiteral("%1x%2").arg(planned.width()).arg(planned.height()));
        }
        const QSize small = BoundedPictures::pagePixels(points, 120, 64 * 1024);
        if (small.isEmpty())
            continue;
        const QImage drawn = BoundedPictures::renderPage(document, page, small);
        fuzz::check(drawn.isNull() || drawn.size() == small, "a page is drawn at another size",
                    QStringLiteral("%1x%2").arg(drawn.width()).arg(drawn.height()));
    }
    return 0;
}
