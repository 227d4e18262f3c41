/*
 * Serves a fixed byte array as a random-access device that refuses to seek back before the
 * furthest byte already read, so the same body bytes are never handed out twice.
 */
#include "platform/gdata/BodyReadOnce.h"

#include <algorithm>
#include <cstring>

namespace tavrel {

BodyReadOnce::BodyReadOnce(QByteArray data) : m_data(std::move(data))
{
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

bool BodyReadOnce::seek(qint64 position)
{
    // Before any read m_furthest is 0, so seeking to 0, as reset() does, still succeeds.
    if (position < m_furthest || !QIODevice::seek(position))
        return false;
    m_offset = position;
    return true;
}

qint64 BodyReadOnce::readData(char* data, qint64 maxSize)
{
    const qint64 count = std::min(maxSize, qint64(m_data.size()) - m_offset);
    if (count <= 0)
        return 0;
    std::memcpy(data, m_data.constData() + m_offset, size_t(count));
    m_offset += count;
    m_furthest = std::max(m_furthest, m_offset);
    return count;
}

} // namespace tavrel
