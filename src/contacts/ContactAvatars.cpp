/*
 * Loads contact photos off the calling thread: avatar answers a cached pixmap or the placeholder
 * at once and starts a read on a two-thread pool; didRead, queued back to this object's thread,
 * caches the image or marks the path unreadable, then emits avatarReady so the view asks again.
 */
#include "contacts/ContactAvatars.h"

#include "controls/TQAvatarPathToImageTransformer.h"
#include "platform/ui/BoundedPictures.h"
#include "platform/ui/ImageRegistry.h"

#include <QDir>
#include <QGuiApplication>
#include <QUrl>

namespace tavrel {

ContactAvatars::ContactAvatars(int edge, QObject* parent) : QObject(parent), m_edge(edge)
{
    m_pool.setMaxThreadCount(2);
    // Costs are kilobytes (see didRead), so about 8 MB of pixmaps stay cached.
    m_ready.setMaxCost(8 * 1024);
    m_placeholder = ImageRegistry::pixmap(TQAvatarPathToImageTransformer::placeholderName(edge));
}

ContactAvatars::~ContactAvatars()
{
    // Reads still running hold this object, so they must end before it goes.
    m_pool.waitForDone();
}

QPixmap ContactAvatars::avatar(const QString& avatarPath)
{
    if (avatarPath.isEmpty() || m_unreadable.contains(avatarPath))
        return m_placeholder;
    if (const QPixmap* ready = m_ready.object(avatarPath))
        return *ready;
    const QUrl url(avatarPath);
    const QString path = url.isLocalFile() ? url.toLocalFile() : avatarPath;
    // Only absolute local paths are read, and each only once while its read is in flight.
    if (!QDir::isAbsolutePath(path) || m_reading.contains(avatarPath))
        return m_placeholder;
    m_reading.insert(avatarPath);
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    // Read at device pixels: edge 48 at ratio 2 reads 96 pixels, drawn at 48 logical ones.
    const int pixels = int(m_edge * ratio);
    m_pool.start([this, avatarPath, path, pixels, ratio] {
        // A square, as the photo frames are square.
        QImage image = BoundedPictures::readSquare(path, pixels);
        image.setDevicePixelRatio(ratio);
        QMetaObject::invokeMethod(
            this, [this, avatarPath, image] { didRead(avatarPath, image); }, Qt::QueuedConnection);
    });
    return m_placeholder;
}

void ContactAvatars::didRead(const QString& avatarPath, const QImage& image)
{
    m_reading.remove(avatarPath);
    // A path that gave no image is remembered and never read again.
    if (image.isNull())
        m_unreadable.insert(avatarPath);
    else
        m_ready.insert(avatarPath, new QPixmap(QPixmap::fromImage(image)),
                       qMax<qsizetype>(1, image.sizeInBytes() / 1024));
    emit avatarReady(avatarPath);
}

} // namespace tavrel
