/*
 * Writes a request body to its own temporary file as it arrives and copies its first bytes into
 * memory. `create` makes the file, `append` is called for each piece, and `readFrom` then reads
 * the same file back from a chosen offset.
 */
#include "SpooledBody.h"

#include <QDir>

namespace tavrel::localservice {

std::shared_ptr<SpooledBody> SpooledBody::create(qint64 headBytes)
{
    std::shared_ptr<SpooledBody> body(new SpooledBody(headBytes));
    body->m_file.setFileTemplate(QDir::tempPath() + QStringLiteral("/tavrel-localservice-body-XXXXXX"));
    if (!body->m_file.open())
        return {};
    return body;
}

void SpooledBody::append(const char* data, qint64 length)
{
    // Only the first headBytes bytes are copied. For example, with headBytes 100 and two pieces of
    // 60 bytes, the head keeps 60 bytes and then 40.
    if (m_head.size() < m_headBytes) {
        if (m_head.isEmpty())
            m_head.reserve(qsizetype(m_headBytes));
        m_head.append(data, qsizetype(std::min(length, m_headBytes - m_head.size())));
    }
    // After one short write the file is no longer written to, but m_size still counts every byte
    // received.
    if (!m_failed && m_file.write(data, length) != length)
        m_failed = true;
    m_size += length;
}

QIODevice* SpooledBody::readFrom(qint64 offset)
{
    // Flushing first makes buffered writes visible to the read that follows.
    if (m_failed || !m_file.flush() || !m_file.seek(offset))
        return nullptr;
    return &m_file;
}

} // namespace tavrel::localservice
