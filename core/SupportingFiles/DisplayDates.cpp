/*
 * Formats dates through ICU in the default locale and time zone, either as absolute texts or
 * relative to a given now. Most absolute texts start as a template, which is turned into the
 * locale's pattern and then handed to a formatter; a literal pattern skips the first step. The
 * relative functions compare calendar fields or local days first and choose the template or
 * wording from the result. Patterns, formatters and finished day texts are kept per thread, so
 * they need no lock, but a formatter must not be passed to another thread.
 */
#include "SupportingFiles/DisplayDates.h"

#include "SupportingFiles/IcuSupport.h"

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace orvanta {

namespace {

// ICU's generators and formatters take far longer to make than to use, and
// lists format a date per row: each thread keeps those it made, per locale and
// pattern, and gives them the current default time zone at each use.
constexpr size_t cachedFormatters = 64;
// Limit on the day texts toTimeStampString() keeps in each thread.
constexpr size_t keptDayTexts = 1024;

// The locale is part of the key, so a change of the default locale leads to new entries instead of
// texts in the old language.
std::string cacheKey(const icu::UnicodeString &pattern)
{
    std::string key = icu::Locale::getDefault().getName();
    key += '\n';
    pattern.toUTF8String(key);
    return key;
}

// Returns the formatter kept under key, calling make only when there is none. The thread's map
// owns the result: callers must not delete it and should use it at once, since a later call may
// empty the map or set another time zone.
icu::DateFormat *cachedFormatter(const std::string &key, const std::function<icu::DateFormat *()> &make)
{
    thread_local std::map<std::string, std::unique_ptr<icu::DateFormat>> formatters;
    auto found = formatters.find(key);
    if (found == formatters.end()) {
        std::unique_ptr<icu::DateFormat> made(make());
        // A failure is not stored, so the next call with this key tries again.
        if (!made)
            return nullptr;
        // Emptying comes before the insertion: with 64 formatters kept, a 65th key drops them all
        // and then stays as the only one.
        if (formatters.size() >= cachedFormatters)
            formatters.clear();
        found = formatters.emplace(key, std::move(made)).first;
    }
    // The zone is not part of the key, so a kept formatter may still carry an earlier default zone
    // until it is set here.
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    found->second->setTimeZone(*zone);
    return found->second.get();
}

QString formatWithPattern(const icu::UnicodeString &pattern, const QDateTime &date)
{
    icu::DateFormat *formatter = cachedFormatter(cacheKey(pattern), [&]() -> icu::DateFormat * {
        UErrorCode status = U_ZERO_ERROR;
        auto made = std::make_unique<icu::SimpleDateFormat>(pattern, icu::Locale::getDefault(), status);
        return U_SUCCESS(status) ? made.release() : nullptr;
    });
    if (!formatter)
        return QString();
    icu::UnicodeString text;
    formatter->format(icu_support::toUDate(date), text);
    return icu_support::toQString(text);
}

// The locale's best pattern for a template, or the template itself.
icu::UnicodeString bestPattern(const icu::UnicodeString &skeleton)
{
    thread_local std::map<std::string, icu::UnicodeString> patterns;
    thread_local std::map<std::string, std::unique_ptr<icu::DateTimePatternGenerator>> generators;
    const std::string key = cacheKey(skeleton);
    if (const auto found = patterns.find(key); found != patterns.end())
        return found->second;
    const std::string locale = icu::Locale::getDefault().getName();
    auto generator = generators.find(locale);
    if (generator == generators.end()) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::DateTimePatternGenerator> made(
            icu::DateTimePatternGenerator::createInstance(icu::Locale::getDefault(), status));
        if (U_FAILURE(status))
            made.reset();
        // A generator that could not be made is stored as null, so this thread does not try again
        // for that locale and its templates serve as patterns themselves.
        generator = generators.emplace(locale, std::move(made)).first;
    }
    icu::UnicodeString pattern = skeleton;
    if (generator->second) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::UnicodeString best = generator->second->getBestPattern(skeleton, status);
        if (U_SUCCESS(status) && !best.isEmpty())
            pattern = best;
    }
    if (patterns.size() >= cachedFormatters)
        patterns.clear();
    patterns.emplace(key, pattern);
    return pattern;
}

// Whether a and b fall in the same year, or on the same day when dayToo, in the user's calendar.
// One calendar serves both dates, so a's fields must be read before setTime() moves it to b. The
// era counts because some calendars restart their years with each era, so the year number alone
// can repeat. ICU calls do nothing once status holds an error, which lets a single check at the
// end cover them all; failure reads as "not the same".
bool sameCalendarUnit(const QDateTime &a, const QDateTime &b, bool dayToo)
{
    auto calendar = icu_support::currentCalendar(a);
    if (!calendar)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t era = calendar->get(UCAL_ERA, status);
    const int32_t year = calendar->get(UCAL_YEAR, status);
    const int32_t day = calendar->get(UCAL_DAY_OF_YEAR, status);
    calendar->setTime(icu_support::toUDate(b), status);
    const bool same = era == calendar->get(UCAL_ERA, status) && year == calendar->get(UCAL_YEAR, status)
        && (!dayToo || day == calendar->get(UCAL_DAY_OF_YEAR, status));
    return U_SUCCESS(status) && same;
}

bool isSameDay(const QDateTime &a, const QDateTime &b)
{
    return sameCalendarUnit(a, b, true);
}

bool isSameYear(const QDateTime &a, const QDateTime &b)
{
    return sameCalendarUnit(a, b, false);
}

} // namespace

QString toStringWithFormat(const QDateTime &date, const QString &format)
{
    if (!date.isValid())
        return QString();
    return formatWithPattern(bestPattern(icu_support::alias(format)), date);
}

QString toStringWithPattern(const QDateTime &date, const QString &pattern)
{
    if (!date.isValid())
        return QString();
    return formatWithPattern(icu::UnicodeString(icu_support::alias(pattern)), date);
}

QString toShortDateString(const QDateTime &date)
{
    return toStringWithFormat(date, QStringLiteral("EEE, MMM dd"));
}

QString toDateString(const QDateTime &date)
{
    return toStringWithFormat(date, QStringLiteral("yyyy EEE, MMM dd"));
}

QString toTimeString(const QDateTime &date)
{
    if (!date.isValid())
        return QString();
    // This text only names the cache entry and is never used as a pattern; the formatter comes
    // from createTimeInstance(), which picks the locale's own short style.
    icu::DateFormat *formatter = cachedFormatter(cacheKey(icu::UnicodeString(u"(short time)")),
        [] { return icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, icu::Locale::getDefault()); });
    if (!formatter)
        return QString();
    icu::UnicodeString text;
    formatter->format(icu_support::toUDate(date), text);
    return icu_support::toQString(text);
}

QString toTimeStampString(const QDateTime &date)
{
    return toTimeStampString(date, QDateTime::currentDateTimeUtc());
}

QString toTimeStampString(const QDateTime &date, const QDateTime &now)
{
    if (!date.isValid())
        return QString();
    // A list formats a date per row, and most rows fall on a few days: past
    // today the text names only the day, so it is kept per local day of the
    // date and of now, in the zone and locale it was made in.
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    // Counts local days since 1 January 1970: 23:30 UTC on that day, in a zone one hour ahead, is
    // 88,200,000 ms, or 1.02 days, so day 1. Rounding down rather than toward zero keeps the last
    // hours of 1969 in day -1 instead of merging them with day 0.
    const auto localDay = [&](const QDateTime &moment, int64_t &day) {
        const UDate time = icu_support::toUDate(moment);
        int32_t raw = 0;
        int32_t saving = 0;
        UErrorCode status = U_ZERO_ERROR;
        zone->getOffset(time, false, raw, saving, status);
        if (U_FAILURE(status))
            return false;
        day = int64_t(std::floor((time + raw + saving) / U_MILLIS_PER_DAY));
        return true;
    };
    int64_t dateDay = 0;
    int64_t nowDay = 0;
    // Two moments on the same day are left to the code below, because their text is the time and
    // differs within the day.
    if (zone && now.isValid() && localDay(date, dateDay) && localDay(now, nowDay) && dateDay != nowDay) {
        struct DayTexts {
            std::unique_ptr<icu::TimeZone> zone;
            std::string locale;
            std::map<std::pair<int64_t, int64_t>, QString> texts;
        };
        thread_local DayTexts kept;
        const std::string locale = icu::Locale::getDefault().getName();
        // The kept texts hold for one zone and locale only; a change of either discards them. The
        // zone is cloned because the local one is destroyed on return.
        if (!kept.zone || !(*kept.zone == *zone) || kept.locale != locale) {
            kept.zone.reset(zone->clone());
            kept.locale = locale;
            kept.texts.clear();
        }
        // The day of now belongs in the key because the year test depends on it: 31 December reads
        // as "MMM dd" that evening's year, but as "MM/dd/yy" once now is 1 January.
        const std::pair<int64_t, int64_t> key(dateDay, nowDay);
        if (const auto found = kept.texts.find(key); found != kept.texts.end())
            return found->second;
        const QString text
            = toStringWithFormat(date, isSameYear(date, now) ? QStringLiteral("MMM dd") : QStringLiteral("MM/dd/yy"));
        if (kept.texts.size() >= keptDayTexts)
            kept.texts.clear();
        kept.texts.emplace(key, text);
        return text;
    }
    // Reached on the same day, and also when now is invalid or a zone offset could not be found.
    if (isSameDay(date, now))
        return toTimeString(date);
    return toStringWithFormat(date, isSameYear(date, now) ? QStringLiteral("MMM dd") : QStringLiteral("MM/dd/yy"));
}

QString toFullTimeStampString(const QDateTime &date, bool showDayOfWeek, bool showToday)
{
    return toFullTimeStampString(date, showDayOfWeek, showToday, QDateTime::currentDateTimeUtc());
}

QString toFullTimeStampString(const QDateTime &date, bool showDayOfWeek, bool showToday, const QDateTime &now)
{
    if (isSameDay(date, now))
        return showToday ? QStringLiteral("Today, ") + toTimeString(date) : toTimeString(date);
    QString format
        = isSameYear(date, now) ? QStringLiteral("MMM dd 'at' h:mm a") : QStringLiteral("MM/dd/yy 'at' h:mm a");
    // The result is still a template, so the locale's pattern decides where the weekday finally
    // stands.
    if (showDayOfWeek)
        format.prepend(QStringLiteral("E "));
    return toStringWithFormat(date, format);
}

QString timeAgoString(const QDateTime &date, bool flag)
{
    return timeAgoString(date, flag, QDateTime::currentDateTimeUtc());
}

QString timeAgoString(const QDateTime &date, bool, const QDateTime &now)
{
    const bool past = date < now;
    // Ordering the two moments keeps the differences below from being negative, so a future date
    // gets the same wording as a past one.
    const QDateTime start = past ? date : now;
    const QDateTime end = past ? now : date;

    struct Unit {
        UCalendarDateFields field;
        const char *plural;
        const char *one;
    };
    // The order from largest to smallest matters, since the first unit with a nonzero count
    // decides the text. The plurals begin with a blank because the number is put directly before
    // them.
    static const Unit units[] = {
        { UCAL_YEAR, " years ago", "Last year" },
        { UCAL_MONTH, " months ago", "Last month" },
        { UCAL_WEEK_OF_YEAR, " weeks ago", "Last week" },
        { UCAL_DATE, " days ago", "Yesterday" },
        { UCAL_HOUR_OF_DAY, " hours ago", "An hour ago" },
        { UCAL_MINUTE, " minutes ago", "A minute ago" },
    };

    auto calendar = icu_support::currentCalendar(start);
    if (!calendar)
        return QStringLiteral("Just now");
    const UDate target = icu_support::toUDate(end);
    UErrorCode status = U_ZERO_ERROR;
    // One decomposition: each unit counts what the larger ones left over.
    for (const Unit &unit : units) {
        // fieldDifference() counts whole units and moves the calendar forward by them. From 20:00
        // to 19:00 the next day no full day has passed, so the text is "23 hours ago", not
        // "Yesterday"; after 30 hours the day count is 1 and it is "Yesterday".
        const int32_t value = calendar->fieldDifference(target, unit.field, status);
        if (U_FAILURE(status))
            return QStringLiteral("Just now");
        if (value >= 2)
            return QString::number(value) + QLatin1String(unit.plural);
        if (value == 1)
            return QLatin1String(unit.one);
    }
    // Less than a minute is left here; one or two seconds, like equal moments, read as "Just now".
    const int32_t seconds = calendar->fieldDifference(target, UCAL_SECOND, status);
    if (U_SUCCESS(status) && seconds >= 3)
        return QString::number(seconds) + QStringLiteral(" seconds ago");
    return QStringLiteral("Just now");
}

} // namespace orvanta
