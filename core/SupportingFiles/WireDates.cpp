#include "SupportingFiles/WireDates.h"

#include "SupportingFiles/IcuSupport.h"

#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cstdio>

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

// Every thread, message and attachment carries dates, and ICU makes a
// formatter per call: the exact forms the service and this library write
// (UTC, four-digit years after the calendar reform, whole fields) are read
// and written directly; whatever else goes to ICU, which stays the rule.
constexpr int fastYearFrom = 1600;
constexpr int fastYearTo = 9999;

int digits(const QChar *text, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

std::optional<QDateTime> readUtcDirectly(const QString &text)
{
    // "yyyy-MM-ddTHH:mm:ssZ" or "yyyy-MM-ddTHH:mm:ss.SSSZ".
    const qsizetype length = text.size();
    if (length != 20 && length != 24)
        return std::nullopt;
    const QChar *c = text.constData();
    if (c[4] != u'-' || c[7] != u'-' || c[10] != u'T' || c[13] != u':' || c[16] != u':' || c[length - 1] != u'Z')
        return std::nullopt;
    if (length == 24 && c[19] != u'.')
        return std::nullopt;
    const int year = digits(c, 4), month = digits(c + 5, 2), day = digits(c + 8, 2);
    const int hour = digits(c + 11, 2), minute = digits(c + 14, 2), second = digits(c + 17, 2);
    const int ms = length == 24 ? digits(c + 20, 3) : 0;
    if (year < fastYearFrom || year > fastYearTo || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0
        || ms < 0)
        return std::nullopt;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, ms);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

} // namespace

QString toISO8601String(const QDateTime &date)
{
    if (!date.isValid())
        return QString();
    const QDateTime utc = date.toUTC();
    const QDate day = utc.date();
    if (day.year() >= fastYearFrom && day.year() <= fastYearTo) {
        const QTime time = utc.time();
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", day.year(), day.month(), day.day(),
            time.hour(), time.minute(), time.second(), time.msec());
        return QString::fromLatin1(buffer);
    }
    return format(u"yyyy'-'MM'-'dd'T'HH':'mm':'ss'.'SSS'Z'", date);
}

std::optional<QDateTime> dateFromISO8601String(const QString &text)
{
    if (std::optional<QDateTime> direct = readUtcDirectly(text))
        return direct;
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
