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

// One address of received mail as the library keeps it, whichever way it
// came. Line breaks and tabs become blanks and other control characters
// U+FFFD, so none can end or hide a name or an address. Only an address in
// angle brackets that ends the text stays one; every other "<" and ">"
// becomes "‹" and "›", so that a text that is not one whole address
// reads as a name as a whole, and no reader takes a part of it for the
// sender's address.
QString receivedAddressText(const QString &text);
QStringList receivedAddressTexts(const QStringList &texts);

} // namespace orvanta
