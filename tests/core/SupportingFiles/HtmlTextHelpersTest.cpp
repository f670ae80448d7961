// Plain text from HTML, character references, and HTML from plain text.
#include "support/QtPrinters.h"

#include "SupportingFiles/HtmlDocument.h"
#include "SupportingFiles/HtmlTextHelpers.h"

#include <gtest/gtest.h>

#include <libxml/HTMLparser.h>

#include <QSet>

using namespace orvanta;

namespace {

// Checks the conversions between HTML and plain text in both directions, mostly with tables of
// input and expected output that a loop feeds to the function under test. Going one way, stripHTML
// drops the markup but leaves character references as written, and plainText decodes them
// afterwards. Going the other way, plainTextToHtml escapes text and adds links, and one test
// parses its output again to compare the shown text with the input. The remaining tests cover the
// smaller string functions one by one.
struct TextCase {
    QString input;
    QString expected;
};

} // namespace

TEST(StripHTML, TextContentAsWritten)
{
    // References pass through undecoded, with or without their semicolon, so a later decoding step
    // sees them exactly once. In "a<br>b <img src=x alt=y> c" the <br> gives one space, while the
    // image gives none and leaves the two blanks around it side by side, hence "a b  c".
    const TextCase cases[] = {
        { "<b>Hi</b> there", "Hi there" },
        { "<p>a</p><p>b</p>", "a b" },
        { "Tom &amp; Jerry", "Tom &amp; Jerry" },
        { "&lt;script&gt; a&b &copy", "&lt;script&gt; a&b &copy" },
        { "<!-- note -->x", "x" },
        // The text after a head's element opens the body.
        { "<style>p { color: red }</style>x", "p { color: red } x" },
        { "<style>a &amp; b &gt;</style>", "a &amp; b &gt;" },
        { "<script>if (a < b && c) {}</script>done", "if (a < b && c) {} done" },
        { "x<![CDATA[hidden]]>y", "xy" },
        { "", "" },
        { "just text", "just text" },
        // What an XML parser would stop at: a bare <br>, unquoted attributes,
        // a lone "<", an element never closed.
        { "a<br>b <img src=x alt=y> c", "a b  c" },
        { "<div class=note>one</div><div>two", "one two" },
        { "a < b and c", "a < b and c" },
        { "<p>one<p>two<li>three", "one two three" },
        // A <meta> element cannot make the parser read the text as another charset.
        { "<meta charset=\"iso-8859-1\">caf\u00e9 \u65e5\u672c", "caf\u00e9 \u65e5\u672c" },
    };
    for (const TextCase &c : cases) {
        // The trace adds the input to a failure message, since the line number is the same for
        // every row. EXPECT rather than ASSERT lets the remaining rows run.
        SCOPED_TRACE(c.input.toStdString());
        EXPECT_EQ(stripHTML(c.input), c.expected);
    }
}

TEST(StripHTML, BlocksStayApartInlineElementsJoin)
{
    // A block edge gives one space, and only when text stands on both sides and no blank is there
    // yet. In "<p>one </p><p> two</p>" the blank after "one" serves as the edge and the one before
    // "two" is copied, which makes two. Several edges in a row, as in
    // "<p>a</p><p></p><br><p>b</p>", still give a single space.
    const TextCase cases[] = {
        // Inline elements join what they wrap.
        { "<b>Hel</b>lo", "Hello" },
        { "<p>Hel<span>l</span><a href=x>o</a> <i>you</i></p>", "Hello you" },
        // Each kind of block, at its start and at its end.
        { "one<br>two<br/>three", "one two three" },
        { "<div>one<div>two</div>three</div>", "one two three" },
        { "<h1>Title</h1>Text<h6>Small</h6>End", "Title Text Small End" },
        { "<ul><li>one</li><li>two</li></ul><ol><li>three</ol>after", "one two three after" },
        { "<table><tr><td>a</td><td>b</td></tr><tr><th>c</th></tr></table>d", "a b c d" },
        { "said<blockquote>quoted</blockquote>back", "said quoted back" },
        { "<pre>code</pre><hr>rule", "code rule" },
        // A blank already there takes the edge's place; blanks as written stay.
        { "<p>one </p><p> two</p>\n<p>three</p>", "one  two\nthree" },
        { "<div>a</div>\n  <div>b</div>", "a\n  b" },
        // No space before the first text, after the last, or between empty blocks.
        { "<div><p><br></p>first</div>", "first" },
        { "last<div><br></div><p></p>", "last" },
        { "<p></p><div></div><br>", "" },
        { "<p>a</p><p></p><br><p>b</p>", "a b" },
        // References stay as written, and a block ends before one.
        { "<p>a</p>&amp;<p>&nbsp;b</p>", "a &amp; &nbsp;b" },
        // Upper-case tags are blocks too.
        { "<P>one</P><DIV>two</DIV>", "one two" },
    };
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        EXPECT_EQ(stripHTML(c.input), c.expected);
    }
}

TEST(StripHTML, BadInputGivesASoundResult)
{
    // Unpaired surrogates, NUL and control characters, and a large body.
    QString broken = QStringLiteral("<p>a");
    // A lone high surrogate is not valid UTF-16, so the checks below leave open what becomes of
    // it. They ask only that the text around it survives.
    broken.append(QChar(0xD800));
    broken.append(QStringLiteral("b"));
    broken.append(QChar(0));
    broken.append(QStringLiteral("c\x01</p>"));
    const QString stripped = stripHTML(broken);
    EXPECT_TRUE(stripped.startsWith('a'));
    EXPECT_TRUE(stripped.contains('b'));
    // The "c" follows the NUL, so this fails if the text is cut off there as a C string would be.
    EXPECT_TRUE(stripped.contains('c'));

    QString large;
    const QString paragraph = QStringLiteral("<p class=x>Hello &amp; <b>world</b><br>");
    // Whole paragraphs are appended until the limit is passed, so the division below is exact: 39
    // characters each, 268866 of them.
    while (large.size() < 10 * 1024 * 1024)
        large.append(paragraph);
    const QString text = stripHTML(large);
    const qsizetype paragraphs = large.size() / paragraph.size();
    // One space between two paragraphs' texts.
    EXPECT_EQ(text.size(), paragraphs * QStringLiteral("Hello &amp; world").size() + paragraphs - 1);

    // None of these elements is closed, so the text sits 100000 levels down. A walk that recursed
    // once per level could run out of stack here, and a depth limit that dropped content would
    // lose "bottom".
    QString deep;
    for (int i = 0; i < 100000; ++i)
        deep.append(QStringLiteral("<div>"));
    deep.append(QStringLiteral("bottom"));
    EXPECT_EQ(stripHTML(deep), "bottom");
}

TEST(PlainText, DecodesAfterStripping)
{
    // Stripping has to come first, as a decoded "&lt;" could otherwise be taken for the start of a
    // tag. The second check pins a single round of decoding: "&amp;lt;" becomes "&lt;", and
    // another round would turn it into "<".
    EXPECT_EQ(plainText("<p>Tom &amp; Jerry&nbsp;!</p>"), QStringLiteral("Tom & Jerry\u00A0!"));
    EXPECT_EQ(plainText("<p>&amp;lt;b&amp;gt;</p>"), "&lt;b&gt;");
    EXPECT_EQ(plainText("a<br>1 &lt; 2"), "a 1 < 2");
}

TEST(StringByDecodingHTMLEntities, References)
{
    // Decoded output is not read again, so "&amp;lt;" ends as "&lt;". A reference that can't be
    // decoded stays as written: an unknown name, a name in the wrong case, a missing semicolon, a
    // surrogate, or a number above 0x10FFFF. No digits at all count as zero, so "&#;" gives a NUL
    // character. In "&&amp;" the second "&" does not start a reference of its own.
    const TextCase cases[] = {
        { "&lt;b&gt;", "<b>" },
        { "&#65;&#x42;&#X43;", "ABC" },
        { "&amp;lt;", "&lt;" },
        { "&LT; &bogus;", "&LT; &bogus;" },
        { "a & b; c &amp;", "a & b; c &" },
        { "x &amp y", "x &amp y" },
        { "&#x110000; &#xD800; &#-1; &#99999999999999999999;", "&#x110000; &#xD800; &#-1; &#99999999999999999999;" },
        { "&#;", QString(QChar(0)) },
        { "&#x;&#-0;", QString(2, QChar(0)) },
        { "&lang;&rang;", "\u3008\u3009" },
        { "&apos;&quot;&nbsp;&euro;&hearts;", "'\"\u00A0\u20AC\u2665" },
        { "&#x1F600;", QString::fromUcs4(U"\U0001F600") },
        // Read as strtoul reads: blanks and a sign before the digits, a 0x
        // prefix in hex, reading stops at the first non-digit.
        { "&#  65;&#+66;&#x0x43;&#68abc;", "ABCD" },
        { "&&amp;", "&&amp;" },
        { "no references", "no references" },
        { "", "" },
    };
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        EXPECT_EQ(stringByDecodingHTMLEntities(c.input), c.expected);
    }
}

TEST(StringByDecodingHTMLEntities, NamedReferencesAreThoseOfHtml4)
{
    // libxml2 carries the HTML 4.01 table (with &apos;): every name in it must
    // decode to its character, but for lang and rang, which give the
    // canonically equivalent CJK brackets.
    xmlInitParser();
    QSet<QString> names;
    // The table is looked up by character value, so the loop tries each value of the Basic
    // Multilingual Plane and skips those without a name.
    for (unsigned int value = 0; value < 0x10000; ++value) {
        const htmlEntityDesc *entity = htmlEntityValueLookup(value);
        if (!entity)
            continue;
        const QString name = QString::fromLatin1(entity->name);
        names.insert(name);
        char32_t expected = entity->value;
        // The table holds 0x2329 and 0x232A for these two names.
        if (name == "lang")
            expected = 0x3008;
        else if (name == "rang")
            expected = 0x3009;
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(stringByDecodingHTMLEntities('&' + name + ';'), QString::fromUcs4(&expected, 1));
    }
    // The 252 names of HTML 4.01 and "apos". Without this count the test would also pass if the
    // lookup found nothing.
    EXPECT_EQ(names.size(), 253);
    EXPECT_TRUE(names.contains("apos"));
}

TEST(HtmlEncodedString, ParagraphsAndTheMarkupShortcut)
{
    // Input that holds a tag comes back untouched, while other input is wrapped in a paragraph
    // with each "\n" turned into <br>. The lone "<" in "a < b" does not count as markup, and it is
    // not escaped either. A "\r" stays where it was.
    const TextCase cases[] = {
        { "a\nb", "<p>a<br>b</p>" },
        { "<div>x</div>", "<div>x</div>" },
        { "a < b", "<p>a < b</p>" },
        { "a\r\nb", "<p>a\r<br>b</p>" },
        { "", "<p></p>" },
    };
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        EXPECT_EQ(htmlEncodedString(c.input), c.expected);
    }
}

TEST(PlainTextToHtml, EscapesTextAndLinksOnce)
{
    const TextCase cases[] = {
        { "a < b", "<p>a &lt; b</p>" },
        { "<script>alert(1)</script>", "<p>&lt;script&gt;alert(1)&lt;/script&gt;</p>" },
        { "<div>x</div>", "<p>&lt;div&gt;x&lt;/div&gt;</p>" },
        { "see http://example.com/?a=1&b=2 now",
            "<p>see <a href=\"http://example.com/?a=1&amp;b=2\">http://example.com/?a=1&amp;b=2</a> now</p>" },
        { "www.example.com/O'Brien",
            "<p><a href=\"http://www.example.com/O&#39;Brien\">www.example.com/O&#39;Brien</a></p>" },
        { "\"http://example.com/\"", "<p>&quot;<a href=\"http://example.com/\">http://example.com/</a>&quot;</p>" },
        { "Tom & Jerry\nmail tom@example.com",
            "<p>Tom &amp; Jerry<br>mail <a href=\"mailto:tom@example.com\">tom@example.com</a></p>" },
        { "&lt; stays text", "<p>&amp;lt; stays text</p>" },
        { "", "<p></p>" },
        // Blanks HTML would fold keep their width; tabs go to the next stop of eight.
        { "  a\n\tb  c", "<p>&nbsp;&nbsp;a<br>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;b &nbsp;c</p>" },
        { "ab\tc", "<p>ab&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;c</p>" },
        { "www.x.com\tz",
            "<p><a href=\"http://www.x.com\">www.x.com</a>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;z</p>" },
    };
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        EXPECT_EQ(plainTextToHtml(c.input), c.expected);
    }
}

TEST(PlainTextToHtml, ShowsExactlyTheTextAndMakesNoOtherMarkup)
{
    // No row has a tab or a run of blanks, because those come back as no-break spaces and would
    // not equal the input.
    const QString hostile[] = {
        "<img src=x onerror=alert(1)>",
        "</p><script>x</script><p>",
        "http://example.com/\"><script>alert(1)</script>",
        "jane@example.com\"onmouseover=\"x",
        "<a href=\"javascript:alert(1)\">click</a> www.example.com/<b>",
        "&amp;&lt;&#60;",
    };
    for (const QString &text : hostile) {
        SCOPED_TRACE(text.toStdString());
        const HtmlDocument document(plainTextToHtml(text));
        const HtmlNode body = document.body();
        EXPECT_EQ(body.text(), text);
        // Visits every element below the body, so a tag that slipped through from the input shows
        // up by its name, and an event handler as an attribute other than href.
        for (const HtmlNode &element : document.xpath("//body//*")) {
            EXPECT_TRUE(element.name() == "p" || element.name() == "a" || element.name() == "br")
                << element.name().toStdString();
            for (const auto &[name, value] : element.attributes())
                EXPECT_EQ(name, "href");
        }
        for (const HtmlNode &anchor : document.select("a"))
            EXPECT_TRUE(anchor.attribute("href").startsWith("http") || anchor.attribute("href").startsWith("mailto:"));
    }
}

TEST(StripNewLineCharacters, ReplacesEachBreakAndTab)
{
    // Replacement goes character by character: "\r\n" gives two bars, and an empty replacement
    // deletes the breaks.
    EXPECT_EQ(stripNewLineCharacters("a\tb\nc"), "a b c");
    EXPECT_EQ(stripNewLineCharacters("a\r\nb", "|"), "a||b");
    EXPECT_EQ(stripNewLineCharacters("a\r\n\tb", ""), "ab");
}

TEST(RemoveHTMLTags, RemovesEachSpanInPlace)
{
    // A span runs from a "<" to the next ">", even across another "<", so "a<b<c>d" loses "<b<c>"
    // and becomes "ad". A "<" with no ">" after it stays. No space is put in place of a tag.
    const TextCase cases[] = {
        { "<b>x</b>", "x" },
        { "a < b", "a < b" },
        { "x<y", "x<y" },
        { "a > b <c> d", "a > b  d" },
        { "a<b<c>d", "ad" },
        { "<p>one</p> <p>two", "one two" },
        { "<i>x</i> and <unclosed", "x and <unclosed" },
        { "", "" },
    };
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        // The function edits its argument, so each row works on a copy.
        QString text = c.input;
        removeHTMLTags(text);
        EXPECT_EQ(text, c.expected);
    }
}

TEST(ReplaceUrlsWithAnchorTags, WrapsLinksAndCopiesTheRest)
{
    const TextCase cases[] = {
        { "no links", "no links" },
        { "mail Jane@Example.com today", "mail <a href=\"mailto:Jane@Example.com\">Jane@Example.com</a> today" },
        { "www.example.com/a", "<a href=\"http://www.example.com/a\">www.example.com/a</a>" },
        { "a http://x.org/?p=1&q=2 b c@d.ef",
            "a <a href=\"http://x.org/?p=1&q=2\">http://x.org/?p=1&q=2</a> b <a href=\"mailto:c@d.ef\">c@d.ef</a>" },
        { "mailto:a@b.cd", "<a href=\"mailto:a@b.cd\">mailto:a@b.cd</a>" },
        // Existing anchors are wrapped again: callers hand in plain text.
        { "<a href=\"http://x.org\">x</a>", "<a href=\"<a href=\"http://x.org\">http://x.org</a>\">x</a>" },
    };
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        EXPECT_EQ(replaceUrlsWithAnchorTags(c.input), c.expected);
    }
}
