// The link and address detector: its rules as a table of texts and the links
// a reader would expect in them.
#include "support/LogCapture.h"

#include "support/QtPrinters.h"

#include "SupportingFiles/LinkDetector.h"

#include <gtest/gtest.h>

#include <vector>

using namespace orvanta;

namespace {

// Runs LinkDetector::matches over literal texts and compares the result with pairs written by
// hand. detect() turns each match into an Expected by cutting the written text out of the input
// with the match's range, so one comparison checks the range and the url together. The table of
// rules goes through detect(), while the later tests call matches directly to look at raw offsets,
// broken UTF-16 and very long texts. The tests share no state and can run in any order.
struct Expected {
    QString written;
    QString url;

    friend bool operator==(const Expected &a, const Expected &b) { return a.written == b.written && a.url == b.url; }
    // GoogleTest finds this by argument-dependent lookup, so a failed comparison of vectors prints
    // readable pairs instead of raw bytes.
    friend void PrintTo(const Expected &e, std::ostream *os)
    {
        *os << '[' << e.written.toStdString() << " -> " << e.url.toStdString() << ']';
    }
};

// Keeps the order of the matches, so the vectors compare place by place and a swapped, repeated or
// surplus link fails the row.
std::vector<Expected> detect(const QString &text)
{
    std::vector<Expected> found;
    for (const LinkDetector::Match &m : LinkDetector::matches(text))
        found.push_back({ text.mid(m.range.location, m.range.length), m.url });
    return found;
}

} // namespace

TEST(LinkDetector, Rules)
{
    struct Case {
        const char *text;
        std::vector<Expected> links;
    } cases[] = {
        { "", {} },
        { "no links here. none at all", {} },
        // schemes
        { "see http://example.com now", { { "http://example.com", "http://example.com" } } },
        { "HTTPS://Example.com/Path?q=1#top",
            { { "HTTPS://Example.com/Path?q=1#top", "HTTPS://Example.com/Path?q=1#top" } } },
        { "ftp://files.example.org/a.txt", { { "ftp://files.example.org/a.txt", "ftp://files.example.org/a.txt" } } },
        { "http://localhost:8080/x", { { "http://localhost:8080/x", "http://localhost:8080/x" } } },
        { "http://user:pw@host.example/", { { "http://user:pw@host.example/", "http://user:pw@host.example/" } } },
        { "http:// nothing", {} },
        { "http://", {} },
        { "javascript://alert(1) file:///etc/passwd data:text/html,x", {} },
        { "xhttp://example.com", {} },
        // mailto
        { "write mailto:jane@example.com.", { { "mailto:jane@example.com", "mailto:jane@example.com" } } },
        { "mailto: nobody", {} },
        // bare www hosts
        { "go to www.example.com.", { { "www.example.com", "http://www.example.com" } } },
        { "www.example.co.uk:8443/a/b?c=d",
            { { "www.example.co.uk:8443/a/b?c=d", "http://www.example.co.uk:8443/a/b?c=d" } } },
        { "www.example alone", {} },
        { "awww.example.com", {} },
        { "sub.www.example.com", {} },
        { "example.com without www", {} },
        // addresses
        { "mail Jane.Roe+tag@Example.COM today",
            { { "Jane.Roe+tag@Example.COM", "mailto:Jane.Roe+tag@Example.COM" } } },
        { "jane@example.com, bob@example.org",
            { { "jane@example.com", "mailto:jane@example.com" }, { "bob@example.org", "mailto:bob@example.org" } } },
        { "<jane@example.com>", { { "jane@example.com", "mailto:jane@example.com" } } },
        { "jane@example.com.", { { "jane@example.com", "mailto:jane@example.com" } } },
        { "jane@bücher.de", { { "jane@bücher.de", "mailto:jane@bücher.de" } } },
        { "jane@localhost", {} },
        { "jane@example.c0m", {} },
        { "@example.com", {} },
        // an address inside a URL belongs to the URL
        { "http://example.com/?to=jane@example.com",
            { { "http://example.com/?to=jane@example.com", "http://example.com/?to=jane@example.com" } } },
        // trailing punctuation and quotes stay outside
        { "(http://example.com/a), next", { { "http://example.com/a", "http://example.com/a" } } },
        { "'http://example.com/x'", { { "http://example.com/x", "http://example.com/x" } } },
        { "really? http://example.com/?!", { { "http://example.com/", "http://example.com/" } } },
        { "\u201Chttp://example.com/q\u201D", { { "http://example.com/q", "http://example.com/q" } } },
        { "wait http://example.com/\u2026", { { "http://example.com/", "http://example.com/" } } },
        // brackets: balanced ones are part of the link, a lone closer is not
        { "(see www.example.com/a_(b)).", { { "www.example.com/a_(b)", "http://www.example.com/a_(b)" } } },
        { "[http://example.com/x]", { { "http://example.com/x", "http://example.com/x" } } },
        { "http://example.com/a[1]", { { "http://example.com/a[1]", "http://example.com/a[1]" } } },
        // links stop at white space, markup characters and quotes
        { "<a href=\"http://example.com/a\">x</a>", { { "http://example.com/a", "http://example.com/a" } } },
        { "http://example.com/a<b>c", { { "http://example.com/a", "http://example.com/a" } } },
        { "http://example.com/a\tb", { { "http://example.com/a", "http://example.com/a" } } },
    };
    for (const Case &c : cases) {
        // All rows fail on the same source line, so the trace is what names the text at fault.
        SCOPED_TRACE(c.text);
        // The rows are UTF-8 bytes. Decoding them as such makes the curly quotes, the ellipsis and
        // the "ü" one character each; a Latin-1 reading would give the detector two or three
        // characters for each.
        EXPECT_EQ(detect(QString::fromUtf8(c.text)), c.links);
    }
}

TEST(LinkDetector, RangesAreUtf16OffsetsInTextOrder)
{
    const QString text = QString::fromUcs4(U"\U0001F600 www.a.org \U0001F600 b@c.de");
    const QList<LinkDetector::Match> found = LinkDetector::matches(text);
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].range, (TextRange { 3, 9 }));
    EXPECT_EQ(found[1].range, (TextRange { 16, 6 }));
    // The text has no written scheme here, so this one comes from the url the detector built.
    EXPECT_EQ(found[0].scheme(), "http");
    EXPECT_EQ(found[1].scheme(), "mailto");
}

TEST(LinkDetector, LargeAndBrokenTexts)
{
    // Unpaired surrogates around links.
    QString broken = QString(QChar(0xDC00)) + QStringLiteral(" www.example.com ") + QChar(0xD800);
    // The unpaired surrogate follows the address with no space between, so the url checked below
    // also shows that the link ends before it.
    broken += QStringLiteral(" a@b.cd") + QChar(0xD800);
    const QList<LinkDetector::Match> found = LinkDetector::matches(broken);
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].url, "http://www.example.com");
    EXPECT_EQ(found[1].url, "mailto:a@b.cd");

    // A 10 MB body: found whole, within the matcher's limits.
    QString body;
    // The size is tested before each append, so the body ends at or just past 10,485,760 UTF-16
    // units. The sentence ends in a space, which keeps the address added next a word of its own.
    while (body.size() < 10 * 1024 * 1024)
        body.append(QStringLiteral("Dear reader, the quarterly report is attached (see page 4). "));
    body.append(QStringLiteral("Reply to jane@example.com"));
    const QList<LinkDetector::Match> inBody = LinkDetector::matches(body);
    // A count of one also shows that none of the repeated sentences was taken for a link.
    ASSERT_EQ(inBody.size(), 1);
    EXPECT_EQ(inBody.first().url, "mailto:jane@example.com");
}

TEST(LinkDetector, HostileInputStaysLinear)
{
    // Long runs that tempt a backtracking search into quadratic work.
    const QString letters(4 * 1024 * 1024, QLatin1Char('a'));
    // Each letter could begin an address, yet no "@" follows. Scanning to the end from every start
    // would cost about n²/2 steps, some 8.8 million million for these 4,194,304 letters.
    EXPECT_TRUE(LinkDetector::matches(letters).isEmpty());

    QString labels;
    for (int i = 0; i < 200000; ++i)
        labels.append(QStringLiteral("a."));
    // The host has 200,000 one-letter labels and then ends in a digit. Neither the whole nor a
    // shorter cut of it may count as an address.
    EXPECT_TRUE(LinkDetector::matches(QStringLiteral("x@") + labels + QStringLiteral("1")).isEmpty());

    QString ats;
    for (int i = 0; i < 200000; ++i)
        ats.append(QStringLiteral("a@"));
    // Every "a@" looks like the start of an address, but the text has no dot, so no host is ever
    // complete.
    EXPECT_TRUE(LinkDetector::matches(ats).isEmpty());

    // None of the closers has an opener, so all 2,097,152 must be dropped from the end. Counting
    // the brackets afresh for each one dropped would again be quadratic.
    const QString longUrl = QStringLiteral("http://example.com/") + QString(2 * 1024 * 1024, QLatin1Char(')'));
    const QList<LinkDetector::Match> found = LinkDetector::matches(longUrl);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().url, "http://example.com/");
}
