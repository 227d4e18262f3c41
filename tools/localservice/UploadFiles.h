#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace tavrel::localservice {

// Where the open upload sessions keep their bytes: a file each in a temporary folder of the service's
// own, so that a large upload costs disk, not memory. The folder is made at the first session and goes
// with this object, with whatever is still in it.
class UploadFiles
{
public:
    // One session's bytes. The file goes when the last handle to it does (the session ended, expired
    // or was dropped).
    class File
    {
    public:
        explicit File(QString path) : m_path(std::move(path)) {}
        ~File();
        File(const File&) = delete;
        File& operator=(const File&) = delete;

        qint64 size() const { return m_size; }
        // False, with nothing changed, when the disk refused the bytes.
        bool append(QByteArrayView bytes);
        bool replace(QByteArrayView bytes);
        // The same with `length` bytes read from `source`, a piece at a time: never all in memory.
        bool append(QIODevice& source, qint64 length);
        bool replace(QIODevice& source, qint64 length);
        // Every byte, or false when the file cannot be read whole.
        bool readAll(QByteArray* bytes) const;

    private:
        bool write(QIODevice& source, qint64 length, bool truncate);

        QString m_path;
        qint64 m_size = 0;
    };
    using FilePtr = std::shared_ptr<File>;

    // An empty file for a new session; null when the folder cannot be made.
    FilePtr create();
    QString folder() const; // empty before the first session

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    quint64 m_counter = 0;
};

} // namespace tavrel::localservice
