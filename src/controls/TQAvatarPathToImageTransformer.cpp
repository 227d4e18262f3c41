#include "controls/TQAvatarPathToImageTransformer.h"

#include "platform/ui/BoundedPictures.h"
#include "platform/ui/ImageRegistry.h"

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QUrl>

namespace tavrel {

QString TQAvatarPathToImageTransformer::placeholderName(qint64 edge)
{
    switch (edge) {
    case 32:
    case 34:
    case 35:
    case 52:
    case 68:
        return QStringLiteral("user%1").arg(edge);
    default:
        return QStringLiteral("user49");
    }
}

QVariant TQAvatarPathToImageTransformer::transformedValue(const QVariant& value) const
{
    const QVariant placeholder = QVariant::fromValue(ImageRegistry::pixmap(placeholderName(m_edge)));
    const QString text = value.toString();
    if (text.isEmpty())
        return placeholder;
    const QUrl url(text);
    const QString path = url.isLocalFile() ? url.toLocalFile() : text;
    if (ImageRegistry::contains(path))
        return QVariant::fromValue(ImageRegistry::pixmap(path));
    if (!QDir::isAbsolutePath(path))
        return placeholder;
    // Photo frames are square: the middle square of the photo, as the contact lists draw it. A file
    // that is no picture, or of a shape no square can be cut from sensibly, shows the placeholder.
    const QImage square = BoundedPictures::readSquare(path, kPhotoPixels);
    if (square.isNull())
        return placeholder;
    ImageRegistry::registerPixmap(path, QPixmap::fromImage(square));
    return QVariant::fromValue(ImageRegistry::pixmap(path));
}

} // namespace tavrel
