#pragma once

#include <QDateTime>
#include <QString>

namespace orvanta {

// The sentence a thread row shows for a follow-up reminder at date: "Remind at
// " and the time for a reminder before tomorrow, otherwise "Remind " and the
// date with its time, then " if no reply". In the user's calendar, locale and
// time zone; the form without now reads the time source.
QString followUpReminderText(const QDateTime &date);
QString followUpReminderText(const QDateTime &date, const QDateTime &now);

} // namespace orvanta
