/*
 * Packs twelve bytes and writes them as hex. Because the seconds come first, identifiers from
 * different seconds sort by time as text, within the clamped range.
 */
#include "SupportingFiles/MongoObjectId.h"

#include "SupportingFiles/DataHelpers.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <algorithm>

namespace orvanta {

namespace {

// Appends the top count bytes of value, highest first: 0x11223344 with count 3 gives 11 22 33.
// count must not exceed 4, or the shift turns negative.
void appendHighBytes(QByteArray &bytes, quint32 value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes.append(char(value >> (24 - 8 * i)));
}

} // namespace

QString MongoObjectId()
{
    return MongoObjectId(QDateTime::currentDateTimeUtc());
}

QString MongoObjectId(const QDateTime &now)
{
    // Clamped before the narrowing cast, which would otherwise wrap 2^32 round to 0.
    const qint64 seconds = std::clamp<qint64>(now.toSecsSinceEpoch(), 0, 0xFFFFFFFFLL);
    QByteArray bytes;
    bytes.reserve(12);
    appendHighBytes(bytes, quint32(seconds), 4);
    appendHighBytes(bytes, QRandomGenerator::global()->generate(), 3);
    appendHighBytes(bytes, quint32(QCoreApplication::applicationPid()), 2);
    appendHighBytes(bytes, QRandomGenerator::global()->generate(), 3);
    return hex(bytes);
}

} // namespace orvanta
