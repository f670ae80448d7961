/*
 * Encodes values as CBOR by appending to the caller's array. Every string, array and map starts
 * with head(), which packs the major type and a length or count; the contents follow directly.
 * Since nothing is closed or patched afterwards, each size must be known before its head is
 * written. appendVariant() recurses through lists and maps, and leaves types it does not handle to
 * Qt.
 */
#include "Base/Store/CborWriter.h"

#include <QCborValue>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace orvanta {

// Writes the shortest form that holds the value: below 24 it sits in the first byte, otherwise 24
// to 27 there announce 1, 2, 4 or 8 bytes. With major 3, length 5 gives 65; with major 0, 500
// gives 19 01 F4.
void CborWriter::head(int major, quint64 value)
{
    const char type = char(major << 5);
    char bytes[9];
    int size;
    if (value < 24) {
        bytes[0] = char(type | char(value));
        size = 1;
    } else if (value <= 0xFF) {
        bytes[0] = char(type | 24);
        bytes[1] = char(value);
        size = 2;
    } else if (value <= 0xFFFF) {
        bytes[0] = char(type | 25);
        size = 3;
    } else if (value <= 0xFFFFFFFFULL) {
        bytes[0] = char(type | 26);
        size = 5;
    } else {
        bytes[0] = char(type | 27);
        size = 9;
    }
    // Filled from the last byte backwards, because CBOR wants the most significant byte first; the
    // shorter forms are already complete.
    if (size > 2) {
        for (int i = size - 1; i > 0; --i, value >>= 8)
            bytes[i] = char(value & 0xFF);
    }
    m_out->append(bytes, size);
}

void CborWriter::append(QStringView text)
{
    const char16_t *units = text.utf16();
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size && units[i] < 0x80)
        ++i;
    // The head needs the length in UTF-8 bytes, which equals the number of units only for pure
    // ASCII. A single U+00E9 is one unit but two bytes, so such text is converted before its head
    // is written.
    if (i < size) {
        // Qt's own conversion, as its writer does, so that an unpaired
        // surrogate comes out as it would there.
        const QByteArray utf8 = text.toUtf8();
        head(3, quint64(utf8.size()));
        m_out->append(utf8);
        return;
    }
    head(3, quint64(size));
    const qsizetype start = m_out->size();
    m_out->resize(start + size);
    char *out = m_out->data() + start;
    for (qsizetype k = 0; k < size; ++k)
        out[k] = char(units[k]);
}

void CborWriter::append(QLatin1StringView text)
{
    for (const char c : text) {
        if (uchar(c) >= 0x80) {
            // Latin-1 bytes from 0x80 up are not valid UTF-8 by themselves, so the whole text goes
            // through the UTF-16 overload: E9 comes out as C3 A9.
            append(QString(text));
            return;
        }
    }
    head(3, quint64(text.size()));
    m_out->append(text.data(), text.size());
}

void CborWriter::appendVariant(const QVariant &value)
{
    // The casts below read the stored object in place, so each case must name exactly the type it
    // casts to.
    switch (value.typeId()) {
    case QMetaType::QString:
        append(*static_cast<const QString *>(value.constData()));
        return;
    case QMetaType::Bool:
        append(*static_cast<const bool *>(value.constData()));
        return;
    case QMetaType::Int:
        append(qint64(*static_cast<const int *>(value.constData())));
        return;
    case QMetaType::LongLong:
        append(*static_cast<const qlonglong *>(value.constData()));
        return;
    case QMetaType::QStringList: {
        const auto &list = *static_cast<const QStringList *>(value.constData());
        startArray(quint64(list.size()));
        for (const QString &text : list)
            append(text);
        return;
    }
    case QMetaType::QVariantList: {
        const auto &list = *static_cast<const QVariantList *>(value.constData());
        startArray(quint64(list.size()));
        for (const QVariant &element : list)
            appendVariant(element);
        return;
    }
    case QMetaType::QVariantMap: {
        const auto &map = *static_cast<const QVariantMap *>(value.constData());
        startMap(quint64(map.size()));
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            append(it.key());
            appendVariant(it.value());
        }
        return;
    }
    default:
        m_out->append(QCborValue::fromVariant(value).toCbor());
        return;
    }
}

} // namespace orvanta
