#pragma once

#include <QByteArray>
#include <QTemporaryFile>
#include <memory>

namespace tavrel::localservice {

// The body of a request to an upload session as it arrives: written through to a temporary file of its
// own rather than held, so that a chunk of many megabytes costs the service disk, not memory. (Held, each
// chunk's megabytes would be allocated and freed on whichever of the server's threads read it, and the
// allocator keeps such memory for each thread.) The first bytes stay in memory as well, for the journal.
class SpooledBody
{
public:
    // Null when no file can be made.
    static std::shared_ptr<SpooledBody> create(qint64 headBytes);

    // A body that could not be written whole is still read to its end, and then refused.
    void append(const char* data, qint64 length);
    qint64 size() const { return m_size; }
    bool failed() const { return m_failed; }
    // Its first bytes, at most as many as asked for at its creation.
    const QByteArray& head() const { return m_head; }
    // The file, ready to read from `offset`; null when the body failed.
    QIODevice* readFrom(qint64 offset);

private:
    explicit SpooledBody(qint64 headBytes) : m_headBytes(headBytes) {}

    QTemporaryFile m_file;
    QByteArray m_head;
    qint64 m_headBytes = 0;
    qint64 m_size = 0;
    bool m_failed = false;
};

} // namespace tavrel::localservice
