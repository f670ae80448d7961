#pragma once

// Bridges between Qt values and ICU for the library's own sources; ICU types
// never appear in the library's public headers.

#include <QDateTime>
#include <QString>

#include <unicode/calendar.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <memory>

namespace orvanta::icu_support {

// A read-only ICU view of the text's UTF-16 buffer; valid while text lives
// unchanged.
icu::UnicodeString alias(const QString &text);
QString toQString(const icu::UnicodeString &text);

UDate toUDate(const QDateTime &date);
QDateTime fromUDate(UDate date);

// The user's calendar: ICU's default locale and time zone (from the
// environment unless set otherwise), lenient, set to the given moment.
// Null only when ICU cannot build a calendar at all.
std::unique_ptr<icu::Calendar> currentCalendar(const QDateTime &date);

// Puts the bounds every matcher runs under, so that a pattern that
// backtracks badly on some input fails instead of hanging the caller.
void limitMatcher(icu::RegexMatcher &matcher, UErrorCode &status);

// Whether a text is too long for ICU's 32-bit offsets.
bool exceedsIcuLength(const QString &text);

} // namespace orvanta::icu_support
