#include "rows/FollowUpReminderText.h"

#include "Base/Dispatch/TimeSource.h"
#include "SupportingFiles/CalendarDates.h"
#include "SupportingFiles/DisplayDates.h"

namespace orvanta {

QString followUpReminderText(const QDateTime &date)
{
    return followUpReminderText(date, TimeSource::instance().currentDateTime());
}

QString followUpReminderText(const QDateTime &date, const QDateTime &now)
{
    // Midnight always exists in the user's calendar; the fallback is never
    // taken but keeps an invalid now from passing.
    const QDateTime startOfToday = dateAtTime(now, 0, 0).value_or(now);
    const QDateTime startOfTomorrow = dateByAddingDays(startOfToday, 1);
    const QString joint = date < startOfTomorrow ? QStringLiteral(" at ") : QStringLiteral(" ");
    return QStringLiteral("Remind") + joint + toFullTimeStampString(date, false, false, now)
        + QStringLiteral(" if no reply");
}

} // namespace orvanta
