/*
 * Swaps process-wide locale and time zone settings for the length of a scope. The constructor
 * records the old values before it applies the new ones, and the destructor writes the old ones
 * back. Because the whole process shares this state, nested objects must end in reverse order of
 * their creation, and other threads should not depend on the locale or zone meanwhile.
 */
#pragma once

#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <QByteArray>
#include <QtGlobal>

#include <cstdlib>
#include <ctime>
#include <memory>

namespace orvanta::test {

// Sets the user's locale and time zone (ICU's defaults, and TZ for the C
// library) while it lives, and puts the previous ones back.
class UserCalendar {
public:
    UserCalendar(const char *locale, const char *zone)
        : m_locale(icu::Locale::getDefault())
        , m_zone(icu::TimeZone::createDefault())
        , m_tz(qgetenv("TZ"))
        , m_hadTz(qEnvironmentVariableIsSet("TZ"))
    {
        // This runs after the member initialisers, which have saved the old values by then.
        apply(icu::Locale(locale), icu::TimeZone::createTimeZone(zone), zone);
    }

    ~UserCalendar()
    {
        // An unset TZ and an empty one mean different things to the C library, so the flag is kept
        // beside the value.
        if (m_hadTz)
            qputenv("TZ", m_tz);
        else
            qunsetenv("TZ");
        // The C library takes up a changed TZ only when it is read again.
        tzset();
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(m_locale, status);
        // ICU takes ownership of the zone, so the pointer is released to avoid a double delete.
        icu::TimeZone::adoptDefault(m_zone.release());
    }

    UserCalendar(const UserCalendar &) = delete;
    UserCalendar &operator=(const UserCalendar &) = delete;

private:
    static void apply(const icu::Locale &locale, icu::TimeZone *zone, const char *zoneName)
    {
        qputenv("TZ", zoneName);
        tzset();
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(locale, status);
        // ICU owns the zone from here on; the caller must not delete it.
        icu::TimeZone::adoptDefault(zone);
    }

    icu::Locale m_locale;
    std::unique_ptr<icu::TimeZone> m_zone;
    QByteArray m_tz;
    bool m_hadTz;
};

} // namespace orvanta::test
