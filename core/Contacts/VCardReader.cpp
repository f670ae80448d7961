/*
 * Turns the bytes of a vCard file into a list of people in one pass. forEachLine() joins the
 * physical lines into logical ones and hands them to the visitor in read(), which splits them with
 * parseLine() and follows BEGIN and END to know whether it is inside a card. N and EMAIL values
 * are decoded to text before they are split or checked, and other properties are passed over. A
 * person joins the result at the card's END, so a card that is cut off adds nobody.
 */
#include "Contacts/VCardReader.h"

#include <QStringDecoder>

#include <cctype>

namespace orvanta {

namespace {

// Counted in QString's UTF-16 units, after a leading "mailto:" is taken off.
constexpr qsizetype maxAddressLength = 320;

struct Property {
    QByteArray name; // upper case, group prefix removed
    QList<QByteArray> parameters; // upper case
    QByteArray value;
};

// Splits "group.NAME;PARAM=x;PARAM:value" at the first colon outside quotes.
std::optional<Property> parseLine(const QByteArray &line)
{
    qsizetype colon = -1;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line.at(i);
        if (c == '"')
            quoted = !quoted;
        else if (c == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    // Refuses a line without a colon as well as one that begins with it, so a property has some
    // text before its value.
    if (colon <= 0)
        return std::nullopt;
    const QList<QByteArray> head = line.left(colon).split(';');
    Property property;
    property.name = head.first().toUpper();
    if (const qsizetype dot = property.name.lastIndexOf('.'); dot >= 0)
        property.name = property.name.mid(dot + 1);
    for (qsizetype i = 1; i < head.size(); ++i)
        property.parameters << head.at(i).trimmed().toUpper();
    property.value = line.mid(colon + 1);
    return property;
}

bool hasParameter(const Property &property, const QByteArray &wanted)
{
    // The wanted word must be in upper case, since parseLine() has raised the parameters to upper
    // case. It may stand alone, after "ENCODING=", or in a comma list after "ENCODING=".
    for (const QByteArray &parameter : property.parameters) {
        if (parameter == wanted || parameter == "ENCODING=" + wanted)
            return true;
        // 2.1 allows a bare list: TYPE=INTERNET,QUOTED-PRINTABLE
        if (parameter.startsWith("ENCODING=") && parameter.mid(9).split(',').contains(wanted))
            return true;
    }
    return false;
}

QByteArray charsetOf(const Property &property)
{
    for (const QByteArray &parameter : property.parameters) {
        if (parameter.startsWith("CHARSET="))
            return parameter.mid(8).replace('"', QByteArray());
    }
    return "UTF-8";
}

// Decodes =XX escapes; a broken escape is kept as it stands.
QByteArray decodeQuotedPrintable(const QByteArray &value)
{
    QByteArray out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value.at(i);
        // An escape needs two hexadecimal digits after the "=": "=C3=A9" gives the two bytes C3
        // and A9, while "=4" at the end or "=ZZ" passes through unchanged.
        if (c == '=' && i + 2 < value.size() && std::isxdigit(uchar(value.at(i + 1)))
            && std::isxdigit(uchar(value.at(i + 2)))) {
            bool ok = false;
            const int byte = value.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                out.append(char(byte));
                i += 2;
                continue;
            }
        }
        out.append(c);
    }
    return out;
}

QString decodeText(const Property &property)
{
    QByteArray bytes = property.value;
    QByteArray charset = "UTF-8";
    // CHARSET is looked up for quoted-printable values; other values are read as UTF-8. The
    // escapes are undone first because one character may span several of them.
    if (hasParameter(property, "QUOTED-PRINTABLE")) {
        bytes = decodeQuotedPrintable(bytes);
        charset = charsetOf(property);
    }
    QStringDecoder decoder(charset.constData());
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    return decoder.decode(bytes);
}

// The components of a structured value, split at unescaped ";".
QStringList components(const QString &value)
{
    QStringList parts;
    QString current;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // The character after a backslash is taken as text, so "Doe\;Smith;Jane" gives "Doe;Smith"
        // and "Jane". A backslash at the very end has nothing to escape and is kept.
        if (c == QLatin1Char('\\') && i + 1 < value.size()) {
            const QChar next = value.at(++i);
            if (next == QLatin1Char('n') || next == QLatin1Char('N'))
                current += QLatin1Char(' ');
            else
                current += next;
        } else if (c == QLatin1Char(';')) {
            parts << current;
            current.clear();
        } else {
            current += c;
        }
    }
    // The last part has no ";" after it, so it is added here; an empty value therefore gives one
    // empty part.
    parts << current;
    return parts;
}

std::optional<QString> addressOf(const QString &value)
{
    // Trimming comes before the character check, so blanks around an address are accepted and
    // blanks inside it are not.
    QString address = value.trimmed();
    if (address.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        address = address.mid(7);
    if (address.isEmpty() || address.size() > maxAddressLength)
        return std::nullopt;
    for (const QChar c : address) {
        if (c.isSpace() || c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('"')
            || c.category() == QChar::Other_Control)
            return std::nullopt;
    }
    if (!address.contains(QLatin1Char('@')))
        return std::nullopt;
    return address;
}

// Logical lines: CRLF, LF or CR ends a line; a line beginning with a space
// or tab continues the previous one; 2.1's quoted-printable soft break ("="
// at the end) joins with the next line.
template<class Visit> void forEachLine(const QByteArray &bytes, Visit visit)
{
    QByteArray logical;
    bool overlong = false;
    bool softBreak = false;
    // Hands over the finished logical line unless it is empty or was too long, then clears the
    // state for the next one.
    const auto flush = [&] {
        if (!overlong && !logical.isEmpty())
            visit(logical);
        logical.clear();
        overlong = false;
    };
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = start;
        while (end < bytes.size() && bytes.at(end) != '\n' && bytes.at(end) != '\r')
            ++end;
        const QByteArrayView line(bytes.constData() + start, end - start);
        // CRLF counts as one line end. Taken as two, it would leave an empty line in between,
        // which would flush the logical line before its folded continuation is seen.
        if (end < bytes.size() && bytes.at(end) == '\r' && end + 1 < bytes.size() && bytes.at(end + 1) == '\n')
            ++end;
        start = end + 1;
        const bool continues = !line.isEmpty() && (line.front() == ' ' || line.front() == '\t');
        QByteArrayView piece = line;
        if (continues)
            piece = line.sliced(1);
        else if (!softBreak)
            flush();
        if (!overlong) {
            // Once the joined line passes the limit its text is dropped, and the flag makes
            // further continuations be skipped until the next flush().
            if (logical.size() + piece.size() > VCardReader::maxLineBytes) {
                overlong = true;
                logical.clear();
            } else {
                logical.append(piece);
            }
        }
        // The "=" counts as a soft break only in a line that names the encoding, so other values
        // may end in "=".
        softBreak = !overlong && logical.endsWith('=') && logical.toUpper().contains("QUOTED-PRINTABLE");
        if (softBreak)
            logical.chop(1);
    }
    flush();
}

} // namespace

VCardReader::Result VCardReader::read(const QByteArray &bytes)
{
    Result result;
    if (bytes.size() > maxBytes) {
        result.error = QStringLiteral("The address book is larger than 50 MB.");
        return result;
    }
    bool inCard = false;
    bool sawCard = false;
    AddressBookPerson person;
    forEachLine(bytes, [&](const QByteArray &line) {
        // The line splitter still walks to the end of the bytes after truncation; the lines are
        // just ignored.
        if (result.truncated)
            return;
        const std::optional<Property> property = parseLine(line);
        if (!property)
            return;
        if (property->name == "BEGIN" && property->value.trimmed().toUpper() == "VCARD") {
            inCard = true;
            // A BEGIN inside an unfinished card starts afresh and drops what that card had
            // gathered.
            person = AddressBookPerson();
            return;
        }
        if (!inCard)
            return;
        if (property->name == "END" && property->value.trimmed().toUpper() == "VCARD") {
            inCard = false;
            sawCard = true;
            // Checked before adding: exactly maxCards cards are not truncated, and the END of the
            // next one sets the flag.
            if (result.people.size() >= maxCards) {
                result.truncated = true;
                return;
            }
            result.people.push_back(std::move(person));
            person = AddressBookPerson();
            return;
        }
        if (property->name == "N") {
            // "Doe;Jane;Q" gives family "Doe", given "Jane" and middle "Q"; value() returns an
            // empty string for a part that is missing. A later N in the same card replaces the
            // earlier one.
            const QStringList parts = components(decodeText(*property));
            person.familyName = parts.value(0).trimmed();
            person.givenName = parts.value(1).trimmed();
            person.middleName = parts.value(2).trimmed();
        } else if (property->name == "EMAIL") {
            if (const std::optional<QString> address = addressOf(decodeText(*property)))
                person.emails << *address;
        }
    });
    if (!sawCard) {
        result.people.clear();
        result.error = QStringLiteral("The file holds no vCard.");
    }
    return result;
}

} // namespace orvanta
