/*
 * Converts between colours and "#" texts. Reading goes through scanHex, which yields one integer,
 * and the length of the text then decides how that integer is split into channels. Writing is
 * separate and works from the channel fractions.
 */
#include "controls/HexColor.h"

#include "SupportingFiles/SystemLog.h"

#include <cmath>
#include <limits>
#include <optional>

namespace orvanta {

namespace {

// Returns 0 to 15, or -1 for a character that is no hex digit; scanHex relies on the negative
// value to stop.
int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// Reads a hexadecimal number the way a text scanner does: leading white space
// skipped, an optional "0x" or "0X", then hex digits up to the first other
// character; a number too large reads as the largest one. None when no digit
// follows.
std::optional<quint64> scanHex(QStringView digits)
{
    qsizetype at = 0;
    while (at < digits.size() && digits[at].isSpace())
        ++at;
    // The prefix is skipped only when a hex digit follows it, so "0x" alone or "0xg" reads as the
    // single digit 0.
    if (at + 2 < digits.size() && digits[at] == u'0' && (digits[at + 1] == u'x' || digits[at + 1] == u'X')
        && hexValue(digits[at + 2]) >= 0)
        at += 2;
    quint64 value = 0;
    bool overflow = false;
    const qsizetype first = at;
    for (; at < digits.size(); ++at) {
        const int digit = hexValue(digits[at]);
        if (digit < 0)
            break;
        // Tested before the shift, since a value with any of its top four bits set would lose
        // them. That takes more than sixteen digits, a length colorWithRgba accepts for no colour.
        if (value > (std::numeric_limits<quint64>::max() >> 4))
            overflow = true;
        value = (value << 4) | static_cast<quint64>(digit);
    }
    if (at == first)
        return std::nullopt;
    return overflow ? std::numeric_limits<quint64>::max() : value;
}

} // namespace

QColor colorWithRgba(QStringView text)
{
    double red = 0, green = 0, blue = 0, alpha = 1;
    if (!text.startsWith(u'#')) {
        qCInfo(systemLog).noquote() << "Invalid RGB string, missing '#' as prefix";
    } else {
        const QStringView digits = text.mid(1);
        const std::optional<quint64> scanned = scanHex(digits);
        if (!scanned) {
            qCInfo(systemLog).noquote() << "Scan hex error";
        } else {
            const quint64 v = *scanned;
            // The split follows the number of characters after "#", not of digits scanned: "#12g"
            // scans as 0x12 but counts as three, giving red 0, green 1/15 and blue 2/15.
            switch (digits.size()) {
            case 3:
                // Dividing by 15 equals doubling the digit: in "#f80" green is 8/15, the same as
                // 0x88/255.
                red = ((v >> 8) & 0xF) / 15.0;
                green = ((v >> 4) & 0xF) / 15.0;
                blue = (v & 0xF) / 15.0;
                break;
            case 4:
                red = ((v >> 12) & 0xF) / 15.0;
                green = ((v >> 8) & 0xF) / 15.0;
                blue = ((v >> 4) & 0xF) / 15.0;
                alpha = (v & 0xF) / 15.0;
                break;
            case 6:
                red = ((v >> 16) & 0xFF) / 255.0;
                green = ((v >> 8) & 0xFF) / 255.0;
                blue = (v & 0xFF) / 255.0;
                break;
            case 8:
                red = ((v >> 24) & 0xFF) / 255.0;
                green = ((v >> 16) & 0xFF) / 255.0;
                blue = ((v >> 8) & 0xFF) / 255.0;
                alpha = (v & 0xFF) / 255.0;
                break;
            default:
                qCInfo(systemLog).noquote()
                    << "Invalid RGB string, number of characters after '#' should be either 3, 4, 6 or 8";
                break;
            }
        }
    }
    return QColor::fromRgbF(float(red), float(green), float(blue), float(alpha));
}

QString hex(const QColor &color)
{
    // An invalid colour is written as "#000000".
    const QColor rgb = color.isValid() ? color.toRgb() : QColor(Qt::black);
    const auto component = [](float value) {
        // Halves away from zero: 0.5 gives 128.
        const long rounded = std::lround(double(value) * 255.0);
        // An extended RGB colour may hold components outside 0 to 1, which would otherwise need
        // more than two digits or a minus sign.
        return static_cast<int>(std::clamp(rounded, 0L, 255L));
    };
    // Each component is padded to two digits, so 10 gives "0A" and the text always has seven
    // characters.
    return QStringLiteral("#%1%2%3")
        .arg(component(rgb.redF()), 2, 16, QLatin1Char('0'))
        .arg(component(rgb.greenF()), 2, 16, QLatin1Char('0'))
        .arg(component(rgb.blueF()), 2, 16, QLatin1Char('0'))
        .toUpper();
}

} // namespace orvanta
