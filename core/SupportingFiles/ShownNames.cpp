/*
 * Prepares participants' names for display so that a name can neither reorder the line nor pass
 * for another address. shownSender() splits an address text and hands name and address to
 * shownName(), which strips direction controls and sets the real address beside a name that reads
 * as a different one. ShownName keeps the parts apart, and text() puts isolates and suffix
 * together at the end, so a caller can shorten the name without losing the closing isolate.
 */
#include "SupportingFiles/ShownNames.h"

#include "SupportingFiles/EmailAddressHelpers.h"

#include <algorithm>

namespace orvanta {

namespace {

constexpr QChar firstStrongIsolate(0x2068);
constexpr QChar popDirectionalIsolate(0x2069);

bool isRightToLeft(QChar c)
{
    return c.direction() == QChar::DirR || c.direction() == QChar::DirAL;
}

bool isAtSign(QChar c)
{
    // The full-width and small forms read as "@" too.
    return c == u'@' || c == QChar(0xFF20) || c == QChar(0xFE6B);
}

bool endsWord(QChar c)
{
    static const QString marks = QStringLiteral("()<>[]{}\"',;:\u2039\u203A\u00AB\u00BB");
    return c.isSpace() || marks.contains(c);
}

QString cut(const QString &text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    qsizetype length = limit;
    // Steps back one unit when the limit falls inside a surrogate pair. The result is at most
    // limit units plus the ellipsis.
    if (text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length) + QChar(0x2026);
}

// A name with nothing beside it.
ShownName alone(const QString &name)
{
    ShownName shown;
    shown.name = withoutDirectionControls(name);
    // A changed size means controls were removed. The isolate characters are not put into the name
    // here; text() adds them, so they survive eliding.
    shown.isolated
        = shown.name.size() != name.size() || std::any_of(shown.name.begin(), shown.name.end(), isRightToLeft);
    return shown;
}

} // namespace

bool isDirectionControl(char32_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

QString withoutDirectionControls(const QString &text)
{
    // All the controls lie below U+10000, so testing single UTF-16 units misses none.
    const auto control = [](QChar c) { return isDirectionControl(c.unicode()); };
    // Read first, so the usual text stays shared.
    if (std::none_of(text.begin(), text.end(), control))
        return text;
    QString kept = text;
    kept.removeIf(control);
    return kept;
}

QString isolatedName(const QString &name)
{
    const QString kept = withoutDirectionControls(name);
    const bool isolate = kept.size() != name.size() || std::any_of(kept.begin(), kept.end(), isRightToLeft);
    return isolate ? firstStrongIsolate + kept + popDirectionalIsolate : kept;
}

bool nameReadsAsOtherAddress(const QString &name, const QString &address)
{
    const QString text = withoutDirectionControls(name);
    // Cleaned like the name, so a control in the address alone does not make equal addresses
    // differ.
    const QString real = withoutDirectionControls(address).trimmed();
    qsizetype start = 0;
    bool atSign = false;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !endsWord(text.at(i))) {
            atSign = atSign || isAtSign(text.at(i));
            continue;
        }
        if (atSign && QStringView(text).mid(start, i - start).compare(real, Qt::CaseInsensitive) != 0)
            return true;
        start = i + 1;
        atSign = false;
    }
    return false;
}

QString ShownName::text(const QString &nameText) const
{
    return (isolated ? firstStrongIsolate + nameText + popDirectionalIsolate : nameText) + addressSuffix();
}

QString ShownName::addressSuffix() const
{
    if (showsAddress)
        return QStringLiteral(" <") + address + QLatin1Char('>');
    return unreadable ? QStringLiteral(" (no valid address)") : QString();
}

ShownName shownName(const QString &name, const QString &address)
{
    ShownName shown = alone(name);
    // Tested on the full name before the cut: the misleading word may stand beyond the first 64
    // characters.
    if (nameReadsAsOtherAddress(shown.name, address)) {
        shown.name = cut(shown.name, ShownName::lookAlikeLimit);
        shown.showsAddress = true;
        shown.address = isolatedName(address.trimmed());
    }
    return shown;
}

ShownName shownSender(const QString &addressText)
{
    const QString trimmed = addressText.trimmed();
    // Nothing between the brackets, plain or in their look-alike form: the result has no name and
    // is not marked unreadable.
    if (trimmed.isEmpty() || trimmed == u"<>" || trimmed == u"\u2039\u203A")
        return {};
    const QString name = extractNameFromEmailString(addressText);
    // A text without an address in angle brackets is shown as the text it
    // is: there is no other address to set beside it.
    if (addressText.contains(u'<'))
        return shownName(name, extractEmailString(addressText, false));
    ShownName shown = alone(name);
    shown.unreadable = !receivedMailbox(addressText);
    return shown;
}

} // namespace orvanta
