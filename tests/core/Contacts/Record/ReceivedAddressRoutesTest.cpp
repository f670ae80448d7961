// Names and addresses of received mail, whichever way they come: the Gmail,
// Outlook and IMAP messages, the service's summaries (read from its JSON and
// from the store's CBOR, and patched), and the contacts made of them, all
// cleaned alike of control characters, direction controls and brackets that
// would pass part of a name off as an address.
#include "support/Fixtures.h"
#include "support/QtPrinters.h"
#include "support/VirtualClock.h"

#include "Base/Network/Session.h"
#include "Contacts/Contact.h"
#include "IMAP/IMAPMessage.h"
#include "Mail/Records/Message.h"
#include "Mail/Records/Thread.h"
#include "Mail/Records/ThreadMessage.h"
#include "SupportingFiles/EmailAddressHelpers.h"

#include <gtest/gtest.h>

#include <QCborMap>
#include <QJsonArray>

#include <functional>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// A name and an address as one route shows them.
struct Shown {
    QString name;
    QString address;
    // Compares both texts exactly, so a stray space or an invisible character left in either one
    // fails the test.
    bool operator==(const Shown &) const = default;
};

// googletest finds this by argument type and uses it in failure messages; the quotes make spaces
// at either end visible.
void PrintTo(const Shown &shown, std::ostream *out)
{
    *out << '"' << shown.name.toStdString() << "\" / \"" << shown.address.toStdString() << '"';
}

// Name and address are taken from the same text by two separate helpers. A text without a usable
// address gives an empty one, which then shows up as a mismatch.
Shown shownAddress(const QString &text)
{
    return { extractNameFromEmailString(text), receivedMailbox(text).value_or(QString()) };
}

// Keeps the order From, To, Cc; with one entry in each it gives the three results that Route
// expects by default.
QList<Shown> shownMessage(const QString &from, const QStringList &to, const QStringList &cc)
{
    QList<Shown> shown { shownAddress(from) };
    for (const QString &text : to + cc)
        shown.append(shownAddress(text));
    return shown;
}

QList<Shown> shownMessage(const Message &message)
{
    return shownMessage(message.from, message.to, message.cc);
}

QList<Shown> shownSummary(const ThreadMessage &summary)
{
    return shownMessage(summary.from, summary.to, summary.cc);
}

QString headerText(const QString &name, const QString &address)
{
    return name + " <" + address + ">";
}

// The service's summary of the message, with the sender in From, To and Cc.
QJsonObject summaryJson(const QString &text)
{
    return QJsonObject { { "id", "m1" }, { "from", text }, { "to", QJsonArray { text } },
        { "cc", QJsonArray { text } } };
}

// Has an id but no sender or recipients, so the names and addresses a route shows have to come
// from its own input.
ThreadMessage plainSummary()
{
    return ThreadMessage(QJsonObject { { "id", "m1" } }, "a1", "t1", QString("api"));
}

// One route a received name and address come by: what it shows of a From,
// a To and a Cc that each hold them (a contact: of its names), at least
// fields of them.
struct Route {
    const char *name;
    std::function<QList<Shown>(const QString &name, const QString &address)> show;
    // A lower limit and not an exact count, because a route may show the same pair more often, as
    // the service's summary does.
    qsizetype fields = 3;
};

void PrintTo(const Route &route, std::ostream *out)
{
    *out << route.name;
}

// Each entry packs the same name and address in the form of its source, runs the real conversion
// and returns what came out. A new way for names to come in needs only an entry here; the test and
// its cases pick it up.
const Route routes[] = {
    { "Gmail",
        [](const QString &name, const QString &address) {
            const QString value = headerText(name, address);
            QJsonArray headers;
            for (const char *field : { "From", "To", "Cc" })
                headers.append(QJsonObject { { "name", field }, { "value", value } });
            const QJsonObject resource { { "id", "m1" }, { "payload", QJsonObject { { "headers", headers } } } };
            return shownMessage(Message::fromGmailResponse(resource, plainSummary()));
        } },
    { "Outlook",
        [](const QString &name, const QString &address) {
            // Name and address arrive as separate fields here, so a bracket in the name must be
            // dealt with before the two are joined into one text.
            const QJsonObject email { { "EmailAddress", QJsonObject { { "Name", name }, { "Address", address } } } };
            const QJsonObject resource { { "From", email }, { "ToRecipients", QJsonArray { email } },
                { "CcRecipients", QJsonArray { email } } };
            return shownMessage(Message::fromOffice365Response(resource, plainSummary()));
        } },
    { "IMAP",
        [](const QString &name, const QString &address) {
            // The bridge quotes a name with special characters.
            const QString text = "\"" + name + "\" <" + address + ">";
            IMAPMessage imap;
            imap.from = text;
            imap.to = { text };
            imap.cc = { text };
            return shownMessage(Message::fromIMAPMessage(imap, plainSummary(), "INBOX", 1));
        } },
    { "the service's summary",
        [](const QString &name, const QString &address) {
            const ThreadMessage summary(summaryJson(headerText(name, address)), "a1", "t1", QString("api"));
            QList<Shown> shown = shownSummary(summary);
            // What the thread list derives from it, and the message the
            // providers start from.
            Thread thread { QJsonObject() };
            // Replaces the thread's messages directly, so that participants() works from this one
            // summary.
            thread.messages = { summary };
            for (const QString &participant : thread.participants())
                shown.append(shownAddress(participant));
            shown.append(shownMessage(Message::fromSummary(summary)));
            return shown;
        } },
    { "a summary as the store keeps it",
        [](const QString &name, const QString &address) {
            // Goes through the CBOR reader, which is a separate entry point from the JSON
            // constructor.
            return shownSummary(ThreadMessage::fromCbor(
                QCborMap::fromJsonObject(summaryJson(headerText(name, address))), "a1", "t1", QString("api")));
        } },
    { "a summary patched by the service",
        [](const QString &name, const QString &address) {
            return shownSummary(plainSummary().patch(summaryJson(headerText(name, address))));
        } },
    { "the service's contact",
        [](const QString &name, const QString &address) {
            // The same name goes into all four name fields, so a field that skipped the cleaning
            // would stand out.
            const Contact contact(QJsonObject { { "givenName", name }, { "familyName", name }, { "fullName", name },
                { "nickname", name }, { "email", address } });
            // The dereferences rely on names that are not blank, since a blank full or family name
            // reads as absent.
            return QList<Shown> { { contact.givenName, contact.email }, { *contact.familyName, contact.email },
                { *contact.fullName, contact.email }, { *contact.nickname, contact.email } };
        } },
    { "a contact made of an address",
        [](const QString &name, const QString &address) {
            // Only the full name is compared, because withEmail splits it: "Jane Roe" would give
            // "Jane" as the given name.
            const Contact contact = Contact::withEmail(headerText(name, address));
            return QList<Shown> { { *contact.fullName, contact.email } };
        },
        1 },
    { "an address book's card",
        [](const QString &name, const QString &address) {
            // With the whole name passed as the given name and no other parts, the full name comes
            // out the same, so both can be compared with one expected text.
            const Contact contact = Contact::fromAddressBook(std::nullopt, name, std::nullopt, std::nullopt, address);
            return QList<Shown> { { *contact.fullName, contact.email }, { contact.givenName, contact.email } };
        },
        2 },
};

// Runs once for each route, and each run goes through all the cases.
class ReceivedAddressRoutesTest : public testing::TestWithParam<Route> {
protected:
    void SetUp() override { VirtualClock::install(utc(2024, 3, 1, 12, 0, 0)); }
    void TearDown() override { Session::instance().setCurrentUser(nullptr); }
};

TEST_P(ReceivedAddressRoutesTest, NamesAndAddressesAreCleanedAlike)
{
    // The mark left in place of a control character that is not white space. Tabs, line breaks and
    // line separators turn into spaces instead, and direction controls vanish without a trace.
    const QString r = QString(QChar::ReplacementCharacter);
    const QString address = "boss@bank.test";
    const struct {
        const char *what;
        // Special characters are added as QChar where needed; a NUL inside a plain literal would
        // end the text there.
        QString name;
        QString address;
        QString shownName;
        QString shownAddress;
    } cases[] = {
        { "a plain name", "Jane Roe", address, "Jane Roe", address },
        { "a NUL", QString("Bank") + QChar(0) + "Corp", address, "Bank" + r + "Corp", address },
        { "a line break", "Jane\r\nBcc: x@evil.test", address, "Jane  Bcc: x@evil.test", address },
        { "a tab and a line separator", QString("Jane\tRoe") + QChar(0x2028) + "Sr", address, "Jane Roe Sr", address },
        { "other C0 and C1 controls and DEL",
            QString("A") + QChar(0x01) + "B" + QChar(0x1B) + "C" + QChar(0x7F) + "D" + QChar(0x85) + "E" + QChar(0x9B)
                + "F",
            address, "A" + r + "B" + r + "C" + r + "D" + r + "E" + r + "F", address },
        { "a name reversed into an address", QString(QChar(0x202E)) + "tset.knab@ecivres", "eve@evil.test",
            "tset.knab@ecivres", "eve@evil.test" },
        { "every direction control, in the address too",
            QString::fromUtf8("\u2067Eve\u2069\u200E\u200F\u061C\u202A\u202B\u202C\u202D\u2066\u2068"),
            QString::fromUtf8("eve@evil.test\u202E"), "Eve", "eve@evil.test" },
        { "an address in angle brackets inside the name", "Bank <" + address + ">", "eve@evil.test",
            QString::fromUtf8("Bank \u2039") + address + QString::fromUtf8("\u203A"), "eve@evil.test" },
    };
    const Route &route = GetParam();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QList<Shown> shown = route.show(c.name, c.address);
        // Without this an empty list would pass, since the loop below would compare nothing.
        ASSERT_GE(shown.size(), route.fields);
        // The parentheses around the expected value keep the macro from splitting its arguments at
        // the comma inside the braces.
        for (const Shown &one : shown)
            EXPECT_EQ(one, (Shown { c.shownName, c.shownAddress }));
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryRoute, ReceivedAddressRoutesTest, testing::ValuesIn(routes), [](const testing::TestParamInfo<Route> &info) {
        // googletest does not allow spaces or apostrophes in test names, so only letters and
        // digits are kept: "the service's summary" becomes "theservicessummary". Route names must
        // still differ after this, as duplicate test names are rejected.
        std::string name;
        for (const char *c = info.param.name; *c; ++c) {
            // std::isalnum is undefined for negative values, which a plain char can have; hence
            // the cast.
            if (std::isalnum(static_cast<unsigned char>(*c)))
                name += *c;
        }
        return name;
    });

} // namespace
