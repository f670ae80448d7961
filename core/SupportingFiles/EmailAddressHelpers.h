#pragma once

#include <QString>
#include <QStringList>

#include <optional>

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
// came. Line breaks and tabs become blanks, the direction controls of
// Unicode (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069) go,
// so that no name reads backwards into someone else's address, and other
// control characters become U+FFFD, so none can end or hide a name or an
// address. Only an address in angle brackets that ends the text and reads
// as one (receivedMailbox) stays one; every other "<" and ">" becomes "‹"
// and "›", so that a text that is not one whole address reads as a name as
// a whole, and no reader takes a part of it for the sender's address. A
// text that needs none of this is handed back as it is, not copied.
QString receivedAddressText(const QString &text);
QStringList receivedAddressTexts(const QStringList &texts);
// A received name on its own (a contact's name, an address book's): the same
// clean-up, with every "<" and ">" turned, as no address ends a name.
QString receivedNameText(const QString &text);
std::optional<QString> receivedNameText(const std::optional<QString> &text);

// The address a received address text names: the one in angle brackets that
// ends it, else the text as a whole, trimmed, when that is a bare address;
// none when what it holds does not read as one address (one "@" between a
// local part, dotted or quoted, and a domain; no blank, bracket or control
// outside the quotes). A text that names none is raw: shown as the text it
// is, and never offered as an address to write to.
std::optional<QString> receivedMailbox(const QString &text);
inline bool isRawReceivedAddress(const QString &text)
{
    return !receivedMailbox(text);
}

} // namespace orvanta
