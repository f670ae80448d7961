#pragma once

#include <QString>
#include <QStringList>

namespace orvanta {

// The address part of a header value such as "Jane Roe <jane@example.com>":
// what stands between the last "<" and the ">" after it, trimmed; a text
// without "<" is the address as a whole, untrimmed. Lower-cased unless told
// otherwise.
QString extractEmailString(const QString &text, bool lowerCase = true);

// The display-name part of a header value: the text before the character
// that precedes the first "<" (normally the blank), without "<", ">" at its
// ends and without double quotes. A value that starts with "<", or has none,
// is taken whole.
QString extractNameFromEmailString(const QString &text);

// Whether the link detector finds exactly one link in the text, an e-mail
// address (or a mailto URL). The address need not be the whole text.
bool isValidEmail(const QString &text);

// Splits a recipient list at ", ", joining pieces with a blank until one
// holds an address, without quotes; pieces after the last address are dropped.
QStringList parseEmailTokens(const QString &text);

// A display name with a comma loses its commas and quotes; others stay as is.
QString formatEmail(const QString &text);

} // namespace orvanta
