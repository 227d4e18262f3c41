#include "UploadFiles.h"

#include <QDir>
#include <QFile>

namespace tavrel::localservice {

UploadFiles::File::~File()
{
    QFile::remove(m_path);
}

bool UploadFiles::File::append(QByteArrayView bytes)
{
    return write(bytes, false);
}

bool UploadFiles::File::replace(QByteArrayView bytes)
{
    return write(bytes, true);
}

bool UploadFiles::File::write(QByteArrayView bytes, bool truncate)
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const qint64 start = truncate ? 0 : m_size;
    if (!file.seek(start))
        return false;
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 n = file.write(bytes.data() + written, bytes.size() - written);
        if (n <= 0)
            break;
        written += n;
    }
    if (written == bytes.size() && file.flush() && file.resize(start + written)) {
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
