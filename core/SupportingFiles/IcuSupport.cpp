#include "SupportingFiles/IcuSupport.h"

#include <unicode/timezone.h>

#include <limits>

namespace orvanta::icu_support {

namespace {

// In steps of ICU's match engine: roughly a second of work on this class of
// machine, far above what any linear scan of a large body needs.
constexpr int32_t MatchTimeLimit = 10000;
constexpr int32_t MatchStackLimit = 8 * 1024 * 1024;

} // namespace

icu::UnicodeString alias(const QString &text)
{
    return icu::UnicodeString(false, reinterpret_cast<const char16_t *>(text.utf16()), int32_t(text.size()));
}

QString toQString(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

UDate toUDate(const QDateTime &date)
{
    return UDate(date.toMSecsSinceEpoch());
}

QDateTime fromUDate(UDate date)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(date), Qt::UTC);
}

std::unique_ptr<icu::Calendar> currentCalendar(const QDateTime &date)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(status));
    if (U_FAILURE(status) || !calendar)
        return nullptr;
    calendar->setTime(toUDate(date), status);
    if (U_FAILURE(status))
        return nullptr;
    return calendar;
}

void limitMatcher(icu::RegexMatcher &matcher, UErrorCode &status)
{
    matcher.setTimeLimit(MatchTimeLimit, status);
    matcher.setStackLimit(MatchStackLimit, status);
}

bool exceedsIcuLength(const QString &text)
{
    return text.size() > std::numeric_limits<int32_t>::max();
}

} // namespace orvanta::icu_support
