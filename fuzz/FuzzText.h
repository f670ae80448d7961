#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

namespace orvanta::fuzz {

// Input bytes as text: UTF-8 when the first byte is even, otherwise the rest
// read as raw UTF-16 units, unpaired surrogates and all.
inline QString textFrom(const uint8_t *data, size_t size)
{
    if (size == 0)
        return QString();
    if (data[0] % 2 == 0)
        return QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    QString text;
    for (size_t i = 1; i + 1 < size; i += 2)
        text.append(QChar(char16_t(data[i] | (data[i + 1] << 8))));
    return text;
}

} // namespace orvanta::fuzz
