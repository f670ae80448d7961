/*
 * Serves a request body from memory and refuses a rewind once bytes were read, unless an arrived
 * answer has allowed one.
 */
#include "Base/Network/SentOnceBody.h"

#include <cstring>
#include <utility>

namespace orvanta {

SentOnceBody::SentOnceBody(QByteArray bytes, QObject *parent)
    : QIODevice(parent)
    , m_bytes(std::move(bytes))
{
    open(QIODevice::ReadOnly);
}

bool SentOnceBody::seek(qint64 position)
{
    if (!m_readFrom && !m_bytes.isEmpty())
        return QIODevice::seek(position);
    if (m_rewindsAllowed == 0) {
        m_refused = true;
        return false;
    }
    --m_rewindsAllowed;
    return QIODevice::seek(position);
}

qint64 SentOnceBody::readData(char *data, qint64 maxSize)
{
    const qint64 count = qMin(maxSize, m_bytes.size() - pos());
    // At the end gives 0, past it -1; neither marks the body as read, since no byte was handed
    // out.
    if (count <= 0)
        return count < 0 ? -1 : 0;
    std::memcpy(data, m_bytes.constData() + pos(), size_t(count));
    m_readFrom = true;
    return count;
}

} // namespace orvanta
