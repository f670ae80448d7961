// Addresses and display names in header values.
#include "support/QtPrinters.h"

#include "SupportingFiles/EmailAddressHelpers.h"

#include <gtest/gtest.h>

using namespace orvanta;

namespace {

// The mixed case makes lower-casing visible: a result equal to X was left as written, and one
// equal to X.toLower() was converted. Y is lower case already, so it reads the same either way.
const QString X = QStringLiteral("Jane.Roe@Example.COM");
const QString Y = QStringLiteral("bob@example.org");

} // namespace

TEST(ExtractEmailString, AddressPart)
{
    // The address is what follows the last "<", up to ">" or the end of the text, with surrounding
    // blanks trimmed. With two mailboxes in the text the second one wins, and "Jane <" gives an
    // empty address. Lower-casing reaches beyond ASCII, as the É row shows.
    struct Case {
        QString text;
        bool lowerCase;
        QString expected;
    } cases[] = {
        { "Jane Roe <" + X + ">", true, X.toLower() },
        { "Jane Roe <" + X + ">", false, X },
        // Without "<" nothing is trimmed.
        { "  " + X + "  ", true, "  " + X.toLower() + "  " },
        { "a <" + Y + ">, Bob <" + X + ">", true, X.toLower() },
        { "Jane <", true, "" },
        { "<" + X, true, X.toLower() },
        { "Jane < \t" + X + "\n > tail", true, X.toLower() },
        { "\u00C9LODIE <\u00C9lodie@Example.fr>", true, "\u00E9lodie@example.fr" },
        { "", true, "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(extractEmailString(c.text, c.lowerCase), c.expected);
    }
}

TEST(ExtractNameFromEmailString, DisplayNamePart)
{
    // The name is what stands before "<", less one character that is taken to be the separating
    // blank and is not checked: "Jane<" gives "Jan", and two blanks leave one. Surrounding quotes
    // are removed. With nothing before the bracket, or no bracket at all, the address itself
    // serves as the name.
    struct Case {
        QString text;
        QString expected;
    } cases[] = {
        { "\"Roe, Jane\" <" + X + ">", "Roe, Jane" },
        { "Jane<" + X + ">", "Jan" },
        { "<" + X + ">", X },
        { X, X },
        { "Jane  <" + X + ">", "Jane " },
        // The character before "<" goes whole, even when it is a pair of units
        // or a letter with a combining mark.
        { QString::fromUcs4(U"Jane\U0001F600<") + X + ">", "Jane" },
        { QStringLiteral("Jose\u0301<") + X + ">", "Jos" },
        { "<<Jane>>", "Jane" },
        { "", "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(extractNameFromEmailString(c.text), c.expected);
    }
}

TEST(IsValidEmail, ExactlyOneAddress)
{
    // The text may hold other words around the address, but there must be exactly one address in
    // it. A web link does not count, even when it has a user part that looks like an address,
    // whereas a "mailto:" link does.
    struct Case {
        QString text;
        bool expected;
    } cases[] = {
        { X, true },
        { "write to " + X, true },
        { "mailto:" + Y, true },
        { X + "," + Y, false },
        { "www.example.com", false },
        { "http://user@example.com/", false },
        { "", false },
        { "jane@localhost", false },
        { "not an address", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(isValidEmail(c.text), c.expected);
    }
}

TEST(ParseEmailTokens, SplitsRecipientLists)
{
    // Lists are split at a comma followed by one space, so a bare comma keeps two addresses in one
    // token and a second space stays at the front of the next. A piece without an address is held
    // back and joined to the piece that has one, which is how "Roe, Jane" becomes "Roe Jane".
    // Words left over after the last address are dropped.
    struct Case {
        QString text;
        QStringList expected;
    } cases[] = {
        { "\"Roe, Jane\" <" + X + ">, " + Y, { "Roe Jane <" + X + ">", Y } },
        { X + "," + Y, { X + "," + Y } },
        { "Jane Roe", {} },
        { "", {} },
        { "O'Brien <" + X + ">", { "OBrien <" + X + ">" } },
        { X + ",  " + Y, { X, " " + Y } },
        { X + ", trailing words", { X } },
        { "a, b, c <" + Y + ">", { "a b c <" + Y + ">" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(parseEmailTokens(c.text), c.expected);
    }
}

TEST(ParseEmailTokens, LongListsWithoutAddressesStayCheap)
{
    // Each piece is looked at once: a quadratic rescan of the growing
    // remainder would run into the matcher's limit and log.
    QStringList pieces(200000, QStringLiteral("name"));
    // Only the last piece has an address, so all 200000 pieces before it are held back and end up
    // in one token.
    pieces.append(Y);
    const QStringList tokens = parseEmailTokens(pieces.join(QStringLiteral(", ")));
    ASSERT_EQ(tokens.size(), 1);
    EXPECT_TRUE(tokens.first().endsWith(" " + Y));
    // Each held piece adds "name" and one space, five characters, since its comma is gone. That
    // makes 1000000 characters followed by the address.
    EXPECT_EQ(tokens.first().size(), 200000 * 5 + Y.size());
}

TEST(FormatEmail, DropsSeparatorsOnlyWhenThereIsAComma)
{
    // A comma is what triggers the clean-up: with one present, commas, quotes and apostrophes all
    // go. The same apostrophe and quotes stay in the two texts below that have no comma.
    EXPECT_EQ(formatEmail("Roe, Jane"), "Roe Jane");
    EXPECT_EQ(formatEmail("\"O'Brien, Pat\""), "OBrien Pat");
    EXPECT_EQ(formatEmail("O'Brien"), "O'Brien");
    EXPECT_EQ(formatEmail("\"Jane\""), "\"Jane\"");
}

// What a reader of the kept text then shows: never a name cut by a control
// character, never a part of the text passed off as the address.
TEST(ReceivedAddressText, KeepsOneWholeAddressOrWholeText)
{
    // What a cleaned text shows in place of control characters; lt and gt below are the single
    // angle quotes that replace "<" and ">" where the text is not accepted as ending in one
    // address.
    const QString r = QString(QChar::ReplacementCharacter);
    const QString lt = QString(QChar(0x2039));
    const QString gt = QString(QChar(0x203A));
    // The last two columns are computed from the kept text, not from the received one. Where the
    // brackets were replaced, neither extractor finds a "<", so both return the whole text, the
    // address column in lower case: "Bank" there becomes "bank".
    struct Case {
        QString text;
        QString kept;
        QString name; // extractNameFromEmailString
        QString address; // extractEmailString
    } cases[] = {
        { "Jane Roe <" + X + ">", "Jane Roe <" + X + ">", "Jane Roe", X.toLower() },
        { "\"Roe, Jane\" <" + X + ">  ", "\"Roe, Jane\" <" + X + ">  ", "Roe, Jane", X.toLower() },
        { X, X, X, X.toLower() },
        { "<" + X + ">", "<" + X + ">", X, X.toLower() },
        { QString("Bank") + QChar(0) + " <" + Y + ">@evil.test", "Bank" + r + " " + lt + Y + gt + "@evil.test",
            "Bank" + r + " " + lt + Y + gt + "@evil.test", "bank" + r + " " + lt + Y + gt + "@evil.test" },
        { QString("Eve") + QChar(0x7F) + QChar(0x1B) + QChar(0x85) + " <" + Y + ">", "Eve" + r + r + r + " <" + Y + ">",
            "Eve" + r + r + r, Y },
        { QString("Jane\r\n\tBcc:") + QChar(0x2028) + QChar(0x2029) + "x <" + Y + ">", "Jane   Bcc:  x <" + Y + ">",
            "Jane   Bcc:  x", Y },
        { "\"Bank <" + Y + ">\" <" + X + ">", "\"Bank " + lt + Y + gt + "\" <" + X + ">", "Bank " + lt + Y + gt,
            X.toLower() },
        // The angle address must end the text and hold no blank or control.
        { "Bank <" + Y + "> <>", "Bank " + lt + Y + gt + " " + lt + gt, "Bank " + lt + Y + gt + " " + lt + gt,
            "bank " + lt + Y + gt + " " + lt + gt },
        { "Bank <bob@example.org" + QString(QChar(0)) + ".evil.test>",
            "Bank " + lt + "bob@example.org" + r + ".evil.test" + gt,
            "Bank " + lt + "bob@example.org" + r + ".evil.test" + gt,
            "bank " + lt + "bob@example.org" + r + ".evil.test" + gt },
        { "Bank <bob @example.org>", "Bank " + lt + "bob @example.org" + gt, "Bank " + lt + "bob @example.org" + gt,
            "bank " + lt + "bob @example.org" + gt },
        // Direction controls go, wherever they stand: reversed, a name
        // would read as an address it is not.
        { QString(QChar(0x202E)) + "tset.knab@ecivres <" + Y + ">", "tset.knab@ecivres <" + Y + ">",
            "tset.knab@ecivres", Y },
        { QString("\u2067Eve\u2069\u200E\u200F\u061C\u202A\u202B\u202C\u202D\u2066\u2068 <bob@\u202Eexample.org>"),
            "Eve <" + Y + ">", "Eve", Y },
        { "", "", "", "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QString kept = receivedAddressText(c.text);
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(extractNameFromEmailString(kept), c.name);
        EXPECT_EQ(extractEmailString(kept), c.address);
    }
    // The list form treats each entry on its own: the first ends in its address and keeps its
    // brackets, the second has a word after it and loses them.
    EXPECT_EQ(receivedAddressTexts({ "a <" + Y + ">", "b <" + Y + "> c" }),
        QStringList({ "a <" + Y + ">", "b " + lt + Y + gt + " c" }));
}

TEST(ReceivedNameText, CleansLikeAnAddressAndTurnsEveryBracket)
{
    const QString r = QString(QChar::ReplacementCharacter);
    // As an address text this would keep its brackets. A name has no address part, so even a
    // well-formed one at the end is turned.
    EXPECT_EQ(receivedNameText("Bank <" + Y + ">"), "Bank \u2039" + Y + "\u203A");
    // The tab gives one space and CR LF two; the two control characters give one replacement mark
    // each, and the direction control leaves nothing between them and "D".
    EXPECT_EQ(
        receivedNameText(QString("A\tB\r\nC") + QChar(0) + QChar(0x9B) + QChar(0x202E) + "D"), "A B  C" + r + r + "D");
    // The overload for an optional passes an absent name through as absent and does not turn it
    // into an empty text.
    EXPECT_EQ(receivedNameText(std::optional<QString>()), std::nullopt);
    EXPECT_EQ(receivedNameText(std::optional<QString>("Jane Roe")), "Jane Roe");
}

// What a reply may be offered: the address a kept text names, or none for a
// text that only shows as received.
TEST(ReceivedMailbox, NamesOnlyWhatReadsAsOneAddress)
{
    // The mailbox comes back with its letter case kept and outer blanks removed. A quoted local
    // part may hold a comma, the domain may be a bracketed IP literal, and letters outside ASCII
    // are accepted. Empty parts, doubled dots, inner blanks, invisible characters and replacement
    // marks give no mailbox. In the last row the backslash escapes the closing quote, so the
    // quoted part never ends.
    const struct {
        QString text;
        std::optional<QString> mailbox;
    } cases[] = {
        { "Jane Roe <" + X + ">", X },
        { "  " + X + "  ", X },
        { "<" + Y + "> ", Y },
        { "\"Roe, Jane\" <\"jane,roe\"@example.com>", "\"jane,roe\"@example.com" },
        { "Ops <ops@[192.0.2.1]>", "ops@[192.0.2.1]" },
        { QString::fromUtf8("\u00C9lodie <\u00E9lodie@b\u00FCcher.example>"),
            QString::fromUtf8("\u00E9lodie@b\u00FCcher.example") },
        { "", std::nullopt },
        { "Nobody", std::nullopt },
        { "<>", std::nullopt },
        { " \u2039\u203A", std::nullopt },
        { receivedAddressText("\"Bank\" <ceo@bank.test>@evil.test"), std::nullopt },
        { receivedAddressText("Bank <boss@bank.test> via evil.test"), std::nullopt },
        { "bob@example.org\u200B", std::nullopt },
        { "bob@example..org", std::nullopt },
        { "bob@", std::nullopt },
        { "@example.org", std::nullopt },
        { "bob smith@example.org", std::nullopt },
        { "Bob <bob@example.org" + QString(QChar::ReplacementCharacter) + ">", std::nullopt },
        { QString("Bob <bob") + QChar(1) + "@example.org>", std::nullopt },
        { "Bob <\"bob\\\"@example.org>", std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(receivedMailbox(c.text), c.mailbox);
        // The two functions must agree on every text: it counts as raw exactly when no mailbox can
        // be taken from it.
        EXPECT_EQ(isRawReceivedAddress(c.text), !c.mailbox);
    }
}

TEST(ReceivedAddressText, ATextWithNothingToCleanIsNotCopied)
{
    const QString text = "Jane Roe <" + X + ">";
    // Shared data means the returned string still uses the buffer of the argument. Writing to it,
    // even with the same characters, would detach it and cost a copy for each address.
    EXPECT_TRUE(receivedAddressText(text).isSharedWith(text));
    EXPECT_FALSE(receivedAddressText("Jane\tRoe <" + X + ">").isSharedWith(text));
}
