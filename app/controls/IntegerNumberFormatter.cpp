#include "controls/IntegerNumberFormatter.h"

#include <limits>

namespace orvanta {

bool IntegerNumberFormatter::isPartialStringValid(const QString &text)
{
    if (text.isEmpty())
        return true;
    qsizetype at = 0;
    const bool negative = text.front() == u'-';
    if (negative || text.front() == u'+')
        ++at;
    if (at == text.size())
        return false;
    // Magnitudes up to 2^63 fit, the last one only when negative.
    const quint64 limit = quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
    quint64 value = 0;
    for (; at < text.size(); ++at) {
        const char16_t c = text[at].unicode();
        if (c < u'0' || c > u'9')
            return false;
        const quint64 digit = c - u'0';
        if (value > (limit - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    return true;
}

QValidator::State IntegerNumberFormatter::validate(QString &input, int &) const
{
    return isPartialStringValid(input) ? Acceptable : Invalid;
}

} // namespace orvanta
