#include "UploadFiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <functional>

namespace tavrel::localservice {

UploadFiles::File::~File()
{
    QFile::remove(m_path);
}

namespace {
// What a copy holds at a time.
constexpr qint64 kPieceBytes = 64 * 1024;

// Bytes in memory, read as a device without a copy of them.
bool writeBytes(QByteArrayView bytes, const std::function<bool(QIODevice&, qint64)>& write)
{
    QByteArray view = QByteArray::fromRawData(bytes.data(), bytes.size());
    QBuffer buffer(&view);
    buffer.open(QIODevice::ReadOnly);
    return write(buffer, bytes.size());
}
} // namespace

bool UploadFiles::File::append(QByteArrayView bytes)
{
    return writeBytes(bytes,
                      [this](QIODevice& source, qint64 length) { return write(source, length, false); });
}

bool UploadFiles::File::replace(QByteArrayView bytes)
{
    return writeBytes(bytes,
                      [this](QIODevice& source, qint64 length) { return write(source, length, true); });
}

bool UploadFiles::File::append(QIODevice& source, qint64 length)
{
    return write(source, length, false);
}

bool UploadFiles::File::replace(QIODevice& source, qint64 length)
{
    return write(source, length, true);
}

bool UploadFiles::File::write(QIODevice& source, qint64 length, bool truncate)
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return false;
    const qint64 start = truncate ? 0 : m_size;
    if (!file.seek(start))
        return false;
    char piece[kPieceBytes];
    qint64 written = 0;
    while (written < length) {
        const qint64 n = source.read(piece, std::min(kPieceBytes, length - written));
        if (n <= 0 || file.write(piece, n) != n)
            break;
        written += n;
    }
    if (written == length && file.flush() && file.resize(start + written)) {
        m_size = start + written;
        return true;
    }
    // A short write (a full disk) keeps what the session held before.
    if (!truncate)
        file.resize(m_size);
    else
        m_size = file.resize(0) ? 0 : file.size();
    return false;
}

bool UploadFiles::File::readAll(QByteArray* bytes) const
{
    QFile file(m_path);
    if (m_size == 0) {
        bytes->clear();
        return true;
    }
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *bytes = file.read(m_size);
    return bytes->size() == m_size;
}

UploadFiles::FilePtr UploadFiles::create()
{
    if (!m_folder || !m_folder->isValid()) {
        m_folder =
            std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tavrel-localservice-XXXXXX"));
        if (!m_folder->isValid())
            return {};
    }
    const QString path = m_folder->filePath(QStringLiteral("session-%1").arg(++m_counter));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    return std::make_shared<File>(path);
}

QString UploadFiles::folder() const
{
    return m_folder && m_folder->isValid() ? m_folder->path() : QString();
}

} // namespace tavrel::localservice
