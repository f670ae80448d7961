// No endpoints: the PNG writer of PngImage.h (signature, IHDR, one zlib IDAT, IEND).
#include "localservice/routes/PngImage.h"

#include <QString>
#include <QtEndian>

#include <array>

namespace orvanta::localservice::routes {

namespace {

// Builds square PNG pictures in memory from a function that gives the colour of each pixel.
// pngDisc supplies such a function, pngImage collects and compresses the rows, and appendChunk
// frames each part with its length and checksum. Numbers wider than a byte go out big-endian, as
// PNG requires. colourFromHex turns text into a colour and shares only the Rgba type with the
// rest.
quint32 crc32(const QByteArray &bytes)
{
    // Each entry holds the result of eight single-bit steps for one byte value, so the loop over
    // the data needs one lookup per byte. The table is built on the first call.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> entries {};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
        return entries;
    }();
    quint32 c = 0xffffffffu;
    for (const char byte : bytes)
        c = table[(c ^ quint8(byte)) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

void appendBigEndian(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

// The length counts the data alone, while the checksum covers type and data. The empty IEND chunk
// therefore has length 0 and still a checksum over its four type letters.
void appendChunk(QByteArray &out, const char *type, const QByteArray &data)
{
    appendBigEndian(out, quint32(data.size()));
    const QByteArray typed = QByteArray(type, 4) + data;
    out.append(typed);
    appendBigEndian(out, crc32(typed));
}

} // namespace

QByteArray pngImage(int size, const std::function<Rgba(int x, int y)> &pixel)
{
    QByteArray raw;
    // A row takes one filter byte and four bytes per pixel: size 2 gives 2 * (1 + 8) = 18 bytes.
    raw.reserve(size * (1 + 4 * size));
    for (int y = 0; y < size; ++y) {
        raw.append('\0'); // no filter
        for (int x = 0; x < size; ++x) {
            const Rgba p = pixel(x, y);
            raw.append(char(p.red)).append(char(p.green)).append(char(p.blue)).append(char(p.alpha));
        }
    }
    QByteArray header;
    appendBigEndian(header, quint32(size));
    appendBigEndian(header, quint32(size));
    header.append(char(8)).append(char(6)).append(char(0)).append(char(0)).append(char(0)); // 8-bit RGBA
    // qCompress gives a zlib stream after a 4-byte length of its own.
    const QByteArray zlib = qCompress(raw, 9).mid(4);

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    // PNG wants IHDR first and IEND last, so the order of these calls is fixed.
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", zlib);
    appendChunk(png, "IEND", QByteArray());
    return png;
}

QByteArray pngDisc(int size, Rgba colour)
{
    const double radius = size / 2.0;
    return pngImage(size, [&](int x, int y) {
        // Coverage by 4 x 4 samples smooths the edge.
        int inside = 0;
        for (int sy = 0; sy < 4; ++sy) {
            for (int sx = 0; sx < 4; ++sx) {
                const double dx = x + (sx + 0.5) / 4 - radius;
                const double dy = y + (sy + 0.5) / 4 - radius;
                inside += dx * dx + dy * dy <= radius * radius ? 1 : 0;
            }
        }
        Rgba p = colour;
        // Only alpha changes with coverage. With size 2 and alpha 255, 13 of the 16 samples of
        // pixel (0, 0) lie inside, which gives 255 * 13 / 16 = 207.
        p.alpha = quint8(colour.alpha * inside / 16);
        return p;
    });
}

bool colourFromHex(const QString &text, Rgba *colour)
{
    if (text.size() != 6)
        return false;
    // The digits are checked one by one because toUInt also accepts text with spaces around the
    // number.
    for (const QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return false;
    }
    // "a155a0" becomes 0xa155a0, and the shifts with their casts to 8 bits give a1, 55 and a0. The
    // output is written only on success.
    const uint value = text.toUInt(nullptr, 16);
    *colour = Rgba { quint8(value >> 16), quint8(value >> 8), quint8(value), 255 };
    return true;
}

} // namespace orvanta::localservice::routes
