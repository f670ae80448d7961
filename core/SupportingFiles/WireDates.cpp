#include "SupportingFiles/WireDates.h"

#include "SupportingFiles/IcuSupport.h"

#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace orvanta {

namespace {

std::unique_ptr<icu::SimpleDateFormat> wireFormatter(const char16_t *pattern)
{
    UErrorCode status = U_ZERO_ERROR;
    auto formatter
        = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(pattern), icu::Locale("en_US_POSIX"), status);
    if (U_FAILURE(status))
        qFatal("WireDates: cannot make a formatter for %s", u_errorName(status));
    formatter->setTimeZone(*icu::TimeZone::getGMT());
    formatter->setLenient(false);
    return formatter;
}

QString format(const char16_t *pattern, const QDateTime &date)
{
    if (!date.isValid())
        return QString();
    icu::UnicodeString text;
    wireFormatter(pattern)->format(icu_support::toUDate(date), text);
    return icu_support::toQString(text);
}

// ICU's parser divides by a power of ten as long as the fraction of a second
// and traps on a long one, so such a date is refused before it gets there.
bool hasOverlongFraction(const QString &text)
{
    constexpr qsizetype longestFraction = 9;
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    qsizetype digits = 0;
    for (qsizetype i = dot + 1; i < text.size() && text.at(i).isDigit(); ++i)
        ++digits;
    return digits > longestFraction;
}

} // namespace

QString toISO8601String(const QDateTime &date)
{
    return format(u"yyyy'-'MM'-'dd'T'HH':'mm':'ss'.'SSS'Z'", date);
}

std::optional<QDateTime> dateFromISO8601String(const QString &text)
{
    if (text.isEmpty() || icu_support::exceedsIcuLength(text) || hasOverlongFraction(text))
        return std::nullopt;
    const icu::UnicodeString input = icu_support::alias(text);
    auto formatter = wireFormatter(u"yyyy-MM-dd'T'HH:mm:ss.SSSZZZZZ");
    for (const char16_t *pattern : { u"yyyy-MM-dd'T'HH:mm:ss.SSSZZZZZ", u"yyyy-MM-dd'T'HH:mm:ssZZZZZ" }) {
        formatter->applyPattern(icu::UnicodeString(pattern));
        icu::ParsePosition position(0);
        const UDate date = formatter->parse(input, position);
        if (position.getErrorIndex() < 0 && position.getIndex() == input.length())
            return icu_support::fromUDate(date);
    }
    return std::nullopt;
}

QString toMixpanelDateString(const QDateTime &date)
{
    return format(u"yyyy-MM-dd'T'HH:mm:ss", date);
}

} // namespace orvanta
