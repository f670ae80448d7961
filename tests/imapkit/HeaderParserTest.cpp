// Header blocks as servers return them, well-formed and hostile: what a
// reader sees must be decoded text and whole addresses, and no input may cut
// text short, hide it, or make the parser run away.
#include "imapkit/internal/HeaderParser.h"

#include "support/imap/Printers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

using namespace imapkit;
using namespace std::chrono;
using namespace std::string_literals;

namespace {

// U+FFFD in UTF-8. The cases expect it in place of NUL and of other control characters, so that
// nothing vanishes unseen; line breaks inside encoded words become spaces instead.
const std::string headerReplacement = "\xEF\xBF\xBD";

// The name comes first. An address without a name has an empty first argument; an entry that could
// not be read as an address has its whole text as the name and an empty mailbox.
Address address(std::string name, std::string mailbox)
{
    return Address { std::move(name), std::move(mailbox) };
}

// A moment in UTC, so the expected dates are written with the zone offset of the header already
// applied.
sys_seconds at(year_month_day day, int hour, int minute, int second = 0)
{
    return sys_days(day) + hours(hour) + minutes(minute) + seconds(second);
}

struct HeaderCase {
    const char *name;
    // A std::string, so that it can hold raw NUL bytes and the generated run of 200,000
    // parentheses.
    std::string raw;
    // Works on a default header. Fields it leaves alone are compared as well and must stay empty,
    // so a callback that does nothing means that no field may be read.
    std::function<void(MessageHeader &)> expect; // fills in what differs from an empty header
};

// Many cases leave out the empty line that ends a header, so the end of the input has to close the
// last field as well.
const HeaderCase headerCases[] = {
    { "plain fields",
        "From: Alice Example <alice@example.org>\r\nTo: Tester <tester@example.org>\r\nSubject: Plain text\r\n"
        "Date: Mon, 3 Jun 2024 09:00:00 +0000\r\nMessage-ID: <plain@example.org>\r\n\r\n",
        [](MessageHeader &h) {
            h.from = address("Alice Example", "alice@example.org");
            h.to = { address("Tester", "tester@example.org") };
            h.subject = "Plain text";
            h.date = at(2024y / June / 3, 9, 0);
            // The angle brackets of a message id are delimiters and are not stored.
            h.messageID = "plain@example.org";
        } },
    { "field names in any case, bare line feeds", "FROM: a@example.org\nsubject: lower\nREPLY-to: b@example.org\n",
        [](MessageHeader &h) {
            h.from = address("", "a@example.org");
            h.subject = "lower";
            h.replyTo = { address("", "b@example.org") };
        } },
    { "encoded words in names and subject, in two charsets",
        "From: =?UTF-8?B?SsO8cmdlbiBNw7xsbGVy?= <juergen@example.org>\r\n"
        "To: =?ISO-8859-1?Q?Ren=E9e?= <renee@example.org>, Tester <tester@example.org>\r\n"
        "Subject: =?UTF-8?Q?Gr=C3=BC=C3=9Fe_aus_K=C3=B6ln?= =?ISO-8859-1?Q?_und_Z=FCrich?=\r\n",
        [](MessageHeader &h) {
            h.from = address("Jürgen Müller", "juergen@example.org");
            h.to = { address("Renée", "renee@example.org"), address("Tester", "tester@example.org") };
            // White space between two adjacent encoded words is dropped, as RFC 2047 asks. The
            // space before "und" comes from the underscore that opens the second word.
            h.subject = "Grüße aus Köln und Zürich";
        } },
    { "a character split across two encoded words",
        // "é" is C3 A9: the first word ends after C3.
        "Subject: =?UTF-8?Q?caf=C3?=\r\n =?UTF-8?Q?=A9_noir?=\r\n", [](MessageHeader &h) { h.subject = "café noir"; } },
    { "text around encoded words keeps its spaces", "Subject: Re: =?utf-8?b?w6l0w6k=?= et hiver\r\n",
        [](MessageHeader &h) { h.subject = "Re: été et hiver"; } },
    { "a lower-case encoding letter and a language tag", "Subject: =?koi8-r*ru?q?=F0=D2=C9=D7=C5=D4?=\r\n",
        [](MessageHeader &h) { h.subject = "Привет"; } },
    { "a charset nobody knows falls back, keeping the text",
        "Subject: =?x-made-up?Q?caf=E9?= and =?x-made-up?B?w6k=?=\r\n",
        [](MessageHeader &h) { h.subject = "café and é"; } },
    { "malformed encoded words stay as text", "Subject: =?UTF-8?Q?unterminated and =?UTF-8?X?bad?= =??Q?x?=\r\n",
        [](MessageHeader &h) { h.subject = "=?UTF-8?Q?unterminated and =?UTF-8?X?bad?= =??Q?x?="; } },
    { "raw 8-bit text: UTF-8 kept, anything else read as Windows-1252",
        "Subject: caf\xC3\xA9\r\nTo: Fran\xE7"
        "ois \x93"
        "Fran\x94 <f@example.org>\r\n",
        [](MessageHeader &h) {
            // C3 A9 is valid UTF-8 and is kept.
            h.subject = "café";
            // E7, 93 and 94 are not valid UTF-8 here, so they are read as "ç" and curly quotes.
            // The choice is not made once for the whole header: the Subject above stays UTF-8.
            h.to = { address("François “Fran”", "f@example.org") };
        } },
    { "folded lines are unfolded",
        "Subject: a subject\r\n  folded\r\n\tthree times\r\nTo: one@example.org,\r\n two@example.org\r\n",
        [](MessageHeader &h) {
            // Unfolding removes only the line break. The two spaces before "folded" both remain,
            // and the tab before "three" becomes a single space.
            h.subject = "a subject  folded three times";
            h.to = { address("", "one@example.org"), address("", "two@example.org") };
        } },
    { "quoted names with commas, quotes and encoded words",
        "To: \"Doe, John\" <john@example.org>, \"say \\\"hi\\\"\" <hi@example.org>,\r\n"
        " \"=?ISO-8859-1?Q?Ren=E9e?=\" <renee@example.org>, bare@example.org\r\n",
        [](MessageHeader &h) {
            // A comma inside quotes does not split the list, a backslash escape loses its
            // backslash, and an encoded word is decoded even inside quotes, where the standard
            // does not allow one.
            h.to = { address("Doe, John", "john@example.org"), address("say \"hi\"", "hi@example.org"),
                address("Renée", "renee@example.org"), address("", "bare@example.org") };
        } },
    { "groups are flattened, empty ones vanish",
        "To: undisclosed-recipients:;\r\nCc: Team: a@example.org, B <b@example.org>;, c@example.org\r\n",
        [](MessageHeader &h) {
            // The empty group in To gives no entry, so to stays empty. In Cc the group's name and
            // its semicolon disappear, and the address after the group is still read.
            h.cc = { address("", "a@example.org"), address("B", "b@example.org"), address("", "c@example.org") };
        } },
    { "every Reply-To address and only the first From",
        "From: First <first@example.org>, Second <second@example.org>\r\n"
        "Reply-To: One <one@example.org>, Two <two@example.org>\r\n",
        [](MessageHeader &h) {
            // from holds a single address, so the second one is dropped, while replyTo keeps both.
            h.from = address("First", "first@example.org");
            h.replyTo = { address("One", "one@example.org"), address("Two", "two@example.org") };
        } },
    { "comments are not addresses", "To: a@example.org (the (nested) comment), (lead) b@example.org\r\n",
        [](MessageHeader &h) {
            // Comments nest, so the first ends at its outer parenthesis; the comma after it still
            // separates the two addresses. A comment is not used as a name either.
            h.to = { address("", "a@example.org"), address("", "b@example.org") };
        } },
    { "empty and broken list elements keep the others",
        "To: a@example.org,, ,d@example.org, \"unterminated <x@example.org>, e@example.org\r\n",
        [](MessageHeader &h) {
            h.to = { address("", "a@example.org"), address("", "d@example.org"),
                address("\"unterminated <x@example.org>, e@example.org", "") };
        } },
    { "a bare word for an address is kept", "To: Undisclosed recipients\r\n",
        [](MessageHeader &h) { h.to = { address("Undisclosed recipients", "") }; } },
    { "dates with zones, comments, names and two-digit years", "Date: Sat, 1 Jun 2024 23:30:00 -0230 (NST)\r\n",
        [](MessageHeader &h) { h.date = at(2024y / June / 2, 2, 0); } },
    { "a named zone", "Date: 3 Jun 24 09:00 EST\r\n", [](MessageHeader &h) { h.date = at(2024y / June / 3, 14, 0); } },
    { "a date that does not exist is no date", "Date: Sat, 31 Feb 2024 99:00:00 +0000\r\nSubject: s\r\n",
        [](MessageHeader &h) { h.subject = "s"; } },
    { "a date that is no date", "Date: yesterday\r\n", [](MessageHeader &) {} },
    { "message ids with and without brackets, and references",
        "Message-ID: no-brackets@example.org\r\nReferences: <a@example.org>\r\n <b@example.org>  <c@example.org>\r\n",
        [](MessageHeader &h) {
            h.messageID = "no-brackets@example.org";
            // References may be folded over several lines and separated by any run of white space;
            // their order is kept.
            h.references = { "a@example.org", "b@example.org", "c@example.org" };
        } },
    { "the first of a repeated field counts", "Subject: first\r\nSubject: second\r\n",
        [](MessageHeader &h) { h.subject = "first"; } },
    { "every To, Cc and Bcc line counts, in any case; From only at its first",
        "From: First <first@example.org>\r\nCc: One <one@example.org>\r\nTo: a@example.org\r\n"
        "CC: Two <two@example.org>,\r\n three@example.org\r\nFrom: Second <second@example.org>\r\n"
        "cc: \"Four\" <four@example.org>\r\nto: b@example.org\r\nBcc: c@example.org\r\nBCC: d@example.org\r\n",
        [](MessageHeader &h) {
            // A repeated From is ignored, unlike the recipient fields below.
            h.from = address("First", "first@example.org");
            h.to = { address("", "a@example.org"), address("", "b@example.org") };
            // Addresses from the three Cc lines are joined in the order of the lines, including
            // the one on a folded continuation.
            h.cc = { address("One", "one@example.org"), address("Two", "two@example.org"),
                address("", "three@example.org"), address("Four", "four@example.org") };
            h.bcc = { address("", "c@example.org"), address("", "d@example.org") };
        } },
    { "an unclosed quote in one Cc line keeps to that line",
        "Cc: \"Open <open@example.org>\r\nCc: next@example.org\r\n",
        [](MessageHeader &h) {
            h.cc = { address("\"Open <open@example.org>", ""), address("", "next@example.org") };
        } },
    { "the header ends at the first empty line", "Subject: header\r\n\r\nFrom: body@example.org\r\n",
        [](MessageHeader &h) { h.subject = "header"; } },
    { "lines without a colon and stray continuations are skipped",
        "  stray continuation\r\nnot a field\r\n folded onto nothing\r\nSubject: kept\r\n",
        [](MessageHeader &h) { h.subject = "kept"; } },
    // Hostile input: NUL ends C strings, line breaks could fake fields.
    { "NUL bytes in encoded words",
        "From: =?UTF-8?B?RXZlAEV2aWw=?= <eve@example.org>\r\nSubject: =?UTF-8?Q?before=00after?=\r\n",
        [](MessageHeader &h) {
            // The NUL appears only after the encoded word is decoded, so it has to be replaced
            // then. Handled as a C string, the name would end at "Eve" and hide the rest.
            h.from = address("Eve" + headerReplacement + "Evil", "eve@example.org");
            h.subject = "before" + headerReplacement + "after";
        } },
    { "raw NUL bytes in fields",
        "Subject: cut\0here\r\nTo: Nul\0Name <n@example.org>\r\nMessage-ID: <a\0b@example.org>\r\n"s,
        [](MessageHeader &h) {
            // Here the NULs stand in the raw header. The s suffix on the input is needed, or the
            // test string itself would end after "cut".
            h.subject = "cut" + headerReplacement + "here";
            h.to = { address("Nul" + headerReplacement + "Name", "n@example.org") };
            h.messageID = "a" + headerReplacement + "b@example.org";
        } },
    { "line breaks and controls inside encoded words", "Subject: =?UTF-8?Q?one=0D=0ABcc:_evil@example.org=07?=\r\n",
        [](MessageHeader &h) { h.subject = "one  Bcc: evil@example.org" + headerReplacement; } },
    // An address not read whole is text for people to read, never an
    // address: a reader would take the part in angle brackets for it.
    { "junk after an angle address, behind an encoded NUL",
        "From: =?UTF-8?Q?Bank=00?= <boss@bank.test>@evil.test\r\n"
        "To: Tester <tester@example.org> via evil.test, Second <second@example.org>\r\n",
        [](MessageHeader &h) {
            h.from = address("Bank" + headerReplacement + " <boss@bank.test>@evil.test", "");
            // Only the broken element is affected; the one after the comma is read as usual.
            h.to
                = { address("Tester <tester@example.org> via evil.test", ""), address("Second", "second@example.org") };
        } },
    { "deeply nested comments",
        "To: a@example.org " + std::string(100000, '(') + "x" + std::string(100000, ')') + "\r\n",
        [](MessageHeader &h) { h.to = { address("", "a@example.org") }; } },
    { "an unclosed quote and an unclosed comment", "To: \"open <a@example.org>\r\nCc: b@example.org (open\r\n",
        [](MessageHeader &h) {
            // An open quote spoils the entry, because the quoted text might have included the
            // address.
            h.to = { address("\"open <a@example.org>", "") };
            // An open comment does not: the address stands before it, and only the text from the
            // parenthesis on is dropped.
            h.cc = { address("", "b@example.org") };
        } },
};

class HeaderParserTest : public testing::TestWithParam<HeaderCase> { };

// Makes a valid test name from the description: letters and digits stay, anything else becomes an
// underscore. Two descriptions that end up alike would clash.
std::string headerCaseName(const testing::TestParamInfo<HeaderCase> &info)
{
    std::string name;
    for (const char *c = info.param.name; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

} // namespace

TEST_P(HeaderParserTest, ReadsWhatAReaderExpects)
{
    const HeaderCase &c = GetParam();
    MessageHeader expected;
    // Fills in the expectation before the header is parsed, so the two are built independently.
    c.expect(expected);
    const MessageHeader header = HeaderParser::parse(c.raw);
    // Fields are compared one at a time, so that a failure names the field. A field added to
    // MessageHeader is not covered until it gets a line here.
    EXPECT_EQ(header.messageID, expected.messageID);
    EXPECT_EQ(header.references, expected.references);
    EXPECT_EQ(header.date, expected.date);
    EXPECT_EQ(header.from, expected.from);
    EXPECT_EQ(header.to, expected.to);
    EXPECT_EQ(header.cc, expected.cc);
    EXPECT_EQ(header.bcc, expected.bcc);
    EXPECT_EQ(header.replyTo, expected.replyTo);
    EXPECT_EQ(header.subject, expected.subject);
}

INSTANTIATE_TEST_SUITE_P(Headers, HeaderParserTest, testing::ValuesIn(headerCases), headerCaseName);

TEST(HeaderParserLimits, AnOverlongLineIsCutAndTheFieldsAfterItStillRead)
{
    // The value is 307,205 characters after the space, 5 for "Long " and 300 × 1024 for the
    // filler. It must stay longer than maximumFieldSize, or nothing is cut and the size check
    // below fails.
    const std::string raw
        = "Subject: Long " + std::string(300 * 1024, 'x') + "\r\nFrom: After <after@example.org>\r\n\r\n";
    const MessageHeader header = HeaderParser::parse(raw);
    ASSERT_TRUE(header.subject.has_value());
    EXPECT_EQ(header.subject->size(), HeaderParser::maximumFieldSize - 1); // the space after the colon is trimmed
    EXPECT_EQ(header.subject->substr(0, 6), "Long x");
    // The cut must skip the rest of the long line, or the parser would lose its place and miss
    // this field.
    EXPECT_EQ(header.from, address("After", "after@example.org"));
}

TEST(HeaderParserLimits, AnOverlongAddressListKeepsOnlyWholeAddresses)
{
    std::string to = "To: ";
    // Entries with four-digit numbers take 33 characters with their separator, so the list comes
    // to about 163,000 characters in a single field.
    for (int i = 0; i < 5000; ++i)
        to += (i ? ", " : "") + std::string("Person ") + std::to_string(i) + " <p" + std::to_string(i)
            + "@example.org>";
    const MessageHeader header = HeaderParser::parse(to + "\r\n");
    // The bounds show that the list was cut, yet not thrown away. The exact count depends on the
    // field limit and is left open.
    ASSERT_GT(header.to.size(), 1000u);
    ASSERT_LT(header.to.size(), 5000u);
    // The kept entries must be the first ones, in order and unaltered. An entry cut in the middle
    // has to be left out, since a shortened address could name somebody else.
    for (std::size_t i = 0; i < header.to.size(); ++i)
        ASSERT_EQ(header.to[i], address("Person " + std::to_string(i), "p" + std::to_string(i) + "@example.org"));
}

TEST(HeaderParserLimits, OnlyTheFirstMegabyteOfAHeaderIsRead)
{
    std::string raw = "Subject: early\r\n";
    // A filler line is 1,012 bytes, and lines are added until the limit is reached or passed, so
    // From starts at or beyond it. Filling with many short lines keeps the limit on a single field
    // out of play.
    while (raw.size() < HeaderParser::maximumHeaderSize)
        raw += "X-Filler: " + std::string(1000, 'f') + "\r\n";
    raw += "From: late@example.org\r\n";
    const MessageHeader header = HeaderParser::parse(raw);
    // Going over the limit does not reject the header: what was read before it still counts.
    EXPECT_EQ(header.subject, "early");
    EXPECT_FALSE(header.from.has_value());
}
