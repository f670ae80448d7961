/*
 * Builds a table of mail header cases and turns a case into the raw bytes of a message. A row
 * holds the address text both routes deliver and the text expected to be kept, so one table serves
 * either route. The message is put together from the imap values alone; the gmail strings and the
 * expected texts are there for comparing.
 */
#include "support/HostileAddresses.h"

namespace orvanta::test {

namespace {

// These strings are constructed during static initialisation. The table copies them when it is
// built, so it has to be asked for after that, not from another file's static initialiser.
const QString replaced = QString(QChar::ReplacementCharacter);
const QString open = QString(QChar(0x2039)); // what a "<" that opens no address becomes
const QString close = QString(QChar(0x203A));

QString withNul(const char *before, const char *after)
{
    return QString::fromUtf8(before) + QChar(0) + QString::fromUtf8(after);
}

} // namespace

QList<HostileAddressCase> hostileAddressCases()
{
    // A row reads name, From, To, Cc, then the expected From, To and Cc; {} stands for an absent
    // field. In the expected texts a control character becomes one U+FFFD, while CR, LF and U+2028
    // become one space apiece, hence the two spaces in "Bank  Bcc". When adding rows, mind that a
    // \x escape swallows hex digits that follow it.
    return {
        { "well-formed addresses keep their names and addresses",
            { "Alice Example <alice@example.org>", "Alice Example <alice@example.org>" },
            { "Tester <tester@example.org>, bare@example.org", "Tester <tester@example.org>, bare@example.org" },
            { "=?UTF-8?B?SsO8cmdlbiBNw7xsbGVy?= <juergen@example.org>",
                QString::fromUtf8("Jürgen Müller <juergen@example.org>") },
            "Alice Example <alice@example.org>", { "Tester <tester@example.org>", "bare@example.org" },
            { QString::fromUtf8("Jürgen Müller <juergen@example.org>") } },
        { "an encoded NUL in the name, junk after the angle address",
            { "=?UTF-8?Q?Bank=00?= <boss@bank.test>@evil.test", withNul("Bank", " <boss@bank.test>@evil.test") }, {},
            {}, "Bank" + replaced + " " + open + "boss@bank.test" + close + "@evil.test", {}, {} },
        { "junk after the angle address",
            { "Bank <boss@bank.test> via evil.test", "Bank <boss@bank.test> via evil.test" },
            { "Tester <tester@example.org>x, Second <second@example.org>",
                "Tester <tester@example.org>x, Second <second@example.org>" },
            {}, "Bank " + open + "boss@bank.test" + close + " via evil.test",
            { "Tester " + open + "tester@example.org" + close + "x", "Second <second@example.org>" }, {} },
        // Raw NUL bytes cannot come this way: the IMAP server stores them as
        // other bytes. Raw controls stand in for them here.
        { "control characters in a name and in an address",
            { "=?UTF-8?Q?Bank=00?= <boss@bank.test>", withNul("Bank", " <boss@bank.test>") },
            { "Ctl\x01Name <n@example.org>", "Ctl\x01Name <n@example.org>" },
            { "Bank <boss@bank.test\x01.evil.test>", "Bank <boss@bank.test\x01.evil.test>" },
            "Bank" + replaced + " <boss@bank.test>", { "Ctl" + replaced + "Name <n@example.org>" },
            { "Bank " + open + "boss@bank.test" + replaced + ".evil.test" + close } },
        { "a line break in an encoded word fakes a field",
            { "=?UTF-8?Q?Bank=0D=0ABcc:_x@evil.test?= <boss@bank.test>",
                "\"Bank\r\nBcc: x@evil.test\" <boss@bank.test>" },
            { "=?UTF-8?Q?a@b.test=0D=0ABcc:_x@evil.test?=", "a@b.test\r\nBcc: x@evil.test" }, {},
            "\"Bank  Bcc: x@evil.test\" <boss@bank.test>", { "a@b.test  Bcc: x@evil.test" }, {} },
        { "DEL and a bell", { "=?UTF-8?Q?Bank=7F=07?= <boss@bank.test>", "Bank\x7F\x07 <boss@bank.test>" },
            { "Raw\x7F <raw@example.org>", "Raw\x7F <raw@example.org>" }, {},
            "Bank" + replaced + replaced + " <boss@bank.test>", { "Raw" + replaced + " <raw@example.org>" }, {} },
        { "a line separator in an encoded word fakes a field",
            { "=?UTF-8?Q?Line=E2=80=A8Bcc:_x?= <line@example.org>",
                QString::fromUtf8("\"Line\u2028Bcc: x\" <line@example.org>") },
            {}, {}, "\"Line Bcc: x\" <line@example.org>", {}, {} },
        { "an angle address inside a quoted name",
            { "\"Bank <boss@bank.test>\" <eve@evil.test>", "\"Bank <boss@bank.test>\" <eve@evil.test>" }, {}, {},
            "\"Bank " + open + "boss@bank.test" + close + "\" <eve@evil.test>", {}, {} },
    };
}

// The imap values go in as they are, so a line break meant for a name must stay encoded (=0D=0A)
// or it would end the header line here.
QByteArray hostileAddressMessage(const HostileAddressCase &c, int index)
{
    QByteArray message;
    // An empty value leaves the whole line out instead of sending a header with nothing in it.
    if (!c.from.imap.isEmpty())
        message += "From: " + c.from.imap + "\r\n";
    if (!c.to.imap.isEmpty())
        message += "To: " + c.to.imap + "\r\n";
    if (!c.cc.imap.isEmpty())
        message += "Cc: " + c.cc.imap + "\r\n";
    const QByteArray number = QByteArray::number(index);
    message += "Subject: Addresses " + number + "\r\nMessage-ID: <addresses-" + number
        + "@example.org>\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\nAddresses.\r\n";
    return message;
}

} // namespace orvanta::test
