// Rendering bodies from a structure and its parts' bytes: what is shown of
// each kind of part, how text reaches UTF-8 whatever its label says, and that
// text sent as plain text never becomes markup.
#include "imapkit/BodyRenderer.h"
#include "imapkit/Charset.h"

#include "support/imap/Printers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <unordered_map>
#include <vector>

using namespace imapkit;
using namespace std::chrono;

namespace {

using BodiesByPart = std::unordered_map<std::string, std::string>;

// Builds a part without children. Kind, disposition and file name stay at the defaults of Part, so
// a case that needs others wraps the result in named() or attached(), or sets the fields itself.
Part bodyLeaf(std::string partID, std::string mimeType, std::optional<std::string> charset = std::nullopt,
    Encoding encoding = Encoding::SevenBit)
{
    Part part;
    part.partID = std::move(partID);
    part.mimeType = std::move(mimeType);
    part.charset = std::move(charset);
    part.encoding = encoding;
    return part;
}

// Takes the part by value and returns the changed copy, so calls can be nested around bodyLeaf().
// With the default disposition the part has a name but no word on whether to show or save it,
// which the cases treat differently from both Inline and Attachment.
Part named(Part part, std::string filename, Part::Disposition disposition = Part::Disposition::None)
{
    part.filename = std::move(filename);
    part.disposition = disposition;
    return part;
}

// A part the sender marked as a file to save.
Part attached(Part part, std::string filename)
{
    return named(std::move(part), std::move(filename), Part::Disposition::Attachment);
}

// The outermost multipart in the cases gets an empty ID, while a nested one has its own, such as
// "1" with children "1.1" and "1.2".
Part multipart(std::string partID, std::string mimeType, std::vector<Part> parts)
{
    Part part;
    part.kind = Part::Kind::Multipart;
    part.partID = std::move(partID);
    part.mimeType = std::move(mimeType);
    part.parts = std::move(parts);
    return part;
}

// Wraps a body in a message whose envelope is fixed. headerBlockHtml and headerBlockText spell out
// how this envelope is rendered, so a change to any value here must be made in both of them too.
Part attachedMessage(std::string partID, Part body, Part::Disposition disposition = Part::Disposition::None)
{
    Part part;
    part.kind = Part::Kind::Message;
    part.partID = std::move(partID);
    part.mimeType = "message/rfc822";
    part.disposition = disposition;
    MessageHeader envelope;
    // The angle brackets in the display name force it to be quoted in the address, and both quotes
    // and brackets to be escaped in HTML. The first recipient below has no name, so its bare
    // address is expected, without brackets.
    envelope.from = Address { "Zoë <Sender>", "zoe@example.org" };
    envelope.to = { Address { "", "tester@example.org" }, Address { "Bob", "bob@example.org" } };
    // A sys_days time point counts in UTC, so nine hours past midnight is expected as "Mon, 03 Jun
    // 2024 09:00:00 +0000".
    envelope.date = sys_days(2024y / June / 3) + hours(9);
    envelope.subject = "Minutes & <notes>";
    part.envelope = envelope;
    part.parts.push_back(std::move(body));
    return part;
}

// What the kit's own templates make of a document and of a plain-text block.
std::string document(const std::string &body)
{
    // Inserts the body as it stands, so callers must pass finished, already escaped blocks.
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head><body>\n" + body + "</body></html>\n";
}

// Escapes nothing itself: a case passes "a &lt; b" to expect a sent "a < b", which keeps the
// expectation independent of the renderer's own escaping. Each line, the last included, ends in a
// break and a newline, and the block closes with two newlines.
std::string textBlock(const std::vector<std::string> &escapedLines)
{
    std::string block = "<div class=\"imapkit-text\">";
    for (const std::string &line : escapedLines)
        block += line + "<br>\n";
    return block + "</div>\n\n";
}

// A report's text in a block of its own.
std::string reportBlock(const std::vector<std::string> &escapedLines)
{
    const std::string text = textBlock(escapedLines);
    // The text block ends in two newlines and the expected markup has only one before the outer
    // closing tag, so the last character is cut off.
    return "<div class=\"imapkit-attached\">" + text.substr(0, text.size() - 1) + "</div>\n";
}

// Sent as the only part, this page must come back unchanged as HTML, head and script included. Its
// plain rendering must hold just the two paragraphs, with the entity decoded and nothing from the
// title, style or script.
const std::string page = "<html><head><title>T</title><style>p{}</style></head>"
                         "<body><p>Hello &amp; welcome</p><script>alert(1)</script><p>Bye</p></body></html>";

// One structure with the result expected from each rendering. The bytes are keyed by part ID and
// must cover what either rendering reads. Leaving a part out of the map is itself a check: the
// test fails if that part is asked for.
struct RenderCase {
    const char *name;
    Part structure;
    BodiesByPart bytes;
    std::string html;
    std::string plain;
};

const std::string headerBlockHtml = "<div class=\"imapkit-message-header\">\n"
                                    "<div><b>From:</b> &quot;Zoë &lt;Sender&gt;&quot; &lt;zoe@example.org&gt;</div>\n"
                                    "<div><b>To:</b> tester@example.org, Bob &lt;bob@example.org&gt;</div>\n"
                                    "<div><b>Date:</b> Mon, 03 Jun 2024 09:00:00 +0000</div>\n"
                                    "<div><b>Subject:</b> Minutes &amp; &lt;notes&gt;</div>\n"
                                    "</div>\n\n";
// Only the opening tag. A case appends the header block and the body, then closes the block with
// its own end tag and newline.
const std::string attachedBlock = "<div class=\"imapkit-attached\">";
// Ends in an empty line, which separates the headers from the message body that follows. Nothing
// is escaped here, unlike in the HTML block.
const std::string headerBlockText = "From: \"Zoë <Sender>\" <zoe@example.org>\n"
                                    "To: tester@example.org, Bob <bob@example.org>\n"
                                    "Date: Mon, 03 Jun 2024 09:00:00 +0000\n"
                                    "Subject: Minutes & <notes>\n\n";

// Must stay below the strings it uses, since namespace-scope objects in one file are initialised
// from top to bottom. A lone HTML part is expected as sent, but HTML shown beside other parts is
// reduced to what its body element holds: in the mixed case "<p>Rich</p>" goes into the shared
// document and the part's style is dropped. Plain parts are joined by one newline, as in "Intro
// <1>" followed by "Rich".
const RenderCase renderCases[] = {
    { "plain text keeps its line breaks", bodyLeaf("1", "text/plain", "us-ascii"), { { "1", "Hello\r\nworld\r\n" } },
        document(textBlock({ "Hello", "world" })), "Hello\nworld\n" },
    { "plain text never becomes markup", bodyLeaf("1", "text/plain", "utf-8"),
        { { "1", "<script>alert('x')</script>\na < b && \"c\" &amp; <b>d</b>" } },
        document(textBlock({ "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;",
            "a &lt; b &amp;&amp; &quot;c&quot; &amp;amp; &lt;b&gt;d&lt;/b&gt;" })),
        "<script>alert('x')</script>\na < b && \"c\" &amp; <b>d</b>" },
    { "one HTML part passes whole", bodyLeaf("1", "text/html", "utf-8"), { { "1", page } }, page,
        "Hello & welcome\n\nBye" },
    { "alternative: HTML for the HTML rendering, plain text for the plain one",
        multipart(
            "", "multipart/alternative", { bodyLeaf("1", "text/plain", "utf-8"), bodyLeaf("2", "text/html", "utf-8") }),
        { { "1", "Plain version" }, { "2", "<p>HTML version</p>" } }, "<p>HTML version</p>", "Plain version" },
    { "alternative: the last part it can show when the preferred kind is missing",
        multipart("", "multipart/alternative",
            { bodyLeaf("1", "text/html", "utf-8"), bodyLeaf("2", "text/html", "utf-8"), bodyLeaf("3", "image/png") }),
        { { "1", "<p>first</p>" }, { "2", "<p>second</p>" } }, "<p>second</p>", "second" },
    { "related: its start part, inline images stay references",
        [] {
            // The image is listed before the HTML, so taking the first part would pick the wrong
            // one; only the start ID leads to "2". The image has no bytes in the map, so neither
            // rendering may ask for it: the HTML keeps its cid reference and the plain text is
            // just "Logo:".
            Part image = bodyLeaf("1", "image/png", std::nullopt, Encoding::Base64);
            image.contentID = "logo@x";
            Part root = bodyLeaf("2", "text/html", "utf-8");
            root.contentID = "root@x";
            Part related = multipart("", "multipart/related", { image, root });
            related.startID = "root@x";
            return related;
        }(),
        { { "2", "<p>Logo: <img src=\"cid:logo@x\"></p>" } }, "<p>Logo: <img src=\"cid:logo@x\"></p>", "Logo:" },
    { "mixed: each part it can show in order, attachments left out",
        multipart("", "multipart/mixed",
            { bodyLeaf("1", "text/plain", "utf-8"), attached(bodyLeaf("2", "text/plain", "utf-8"), "notes.txt"),
                bodyLeaf("3", "text/html", "utf-8"), named(bodyLeaf("4", "application/pdf"), "report.pdf"),
                bodyLeaf("5", "application/octet-stream") }),
        { { "1", "Intro <1>" }, { "3", "<html><head><style>x{}</style></head><body><p>Rich</p></body></html>" } },
        document(textBlock({ "Intro &lt;1&gt;" }) + "<p>Rich</p>\n"), "Intro <1>\nRich" },
    { "an attached message shows its header block and body",
        multipart("", "multipart/mixed",
            { bodyLeaf("1", "text/plain", "utf-8"), attachedMessage("2", bodyLeaf("2.1", "text/plain", "utf-8")) }),
        { { "1", "See below" }, { "2.1", "Forwarded <text>" } },
        document(textBlock({ "See below" }) + attachedBlock + headerBlockHtml + textBlock({ "Forwarded &lt;text&gt;" })
            + "</div>\n"),
        "See below\n" + headerBlockText + "Forwarded <text>" },
    { "named text is shown unless marked as a file; named HTML only when marked inline",
        multipart("", "multipart/mixed",
            { bodyLeaf("1", "text/plain", "utf-8"), named(bodyLeaf("2", "text/plain", "utf-8"), "build.log"),
                named(bodyLeaf("3", "text/plain", "utf-8"), "next.txt", Part::Disposition::Inline),
                named(bodyLeaf("4", "text/html", "utf-8"), "page.html", Part::Disposition::Inline),
                named(bodyLeaf("5", "text/html", "utf-8"), "saved.html"),
                named(bodyLeaf("6", "text/calendar", "utf-8"), "invite.ics"),
                attached(bodyLeaf("7", "text/plain", "utf-8"), "kept.txt") }),
        { { "1", "Log below" }, { "2", "step 3 failed" }, { "3", "retry" }, { "4", "<p>Page</p>" } },
        document(
            textBlock({ "Log below" }) + textBlock({ "step 3 failed" }) + textBlock({ "retry" }) + "<p>Page</p>\n"),
        "Log below\nstep 3 failed\nretry\nPage" },
    { "a report shows its delivery status and the returned headers, each in a block",
        multipart("", "multipart/report",
            { bodyLeaf("1", "text/plain", "us-ascii"), bodyLeaf("2", "message/delivery-status"),
                bodyLeaf("3", "text/rfc822-headers") }),
        { { "1", "Not delivered." }, { "2", "Status: 5.1.1\r\nDiagnostic-Code: smtp; 550 <x@y>" },
            { "3", "Subject: Budget" } },
        document(textBlock({ "Not delivered." })
            + reportBlock({ "Status: 5.1.1", "Diagnostic-Code: smtp; 550 &lt;x@y&gt;" })
            + reportBlock({ "Subject: Budget" })),
        "Not delivered.\nStatus: 5.1.1\nDiagnostic-Code: smtp; 550 <x@y>\nSubject: Budget" },
    { "a report part marked as a file is left out",
        multipart("", "multipart/report",
            { bodyLeaf("1", "text/plain", "us-ascii"),
                attached(bodyLeaf("2", "message/delivery-status"), "status.txt") }),
        { { "1", "Not delivered." } }, document(textBlock({ "Not delivered." })), "Not delivered." },
    { "an attached message marked as an attachment is left out",
        multipart("", "multipart/mixed",
            { bodyLeaf("1", "text/plain", "utf-8"),
                attachedMessage("2", bodyLeaf("2.1", "text/plain", "utf-8"), Part::Disposition::Attachment) }),
        { { "1", "Only this" } }, document(textBlock({ "Only this" })), "Only this" },
    { "a message of attachments only renders empty",
        multipart("", "multipart/mixed", { named(bodyLeaf("1", "application/pdf"), "a.pdf") }), {}, "", "" },
};

// Empty on purpose: it only ties the parameter type to the tests, and the cases hold all the data.
class Rendering : public testing::TestWithParam<RenderCase> { };

// Turns a case's description into a name GoogleTest accepts, which allows only letters, digits and
// underscores: "related: its start" becomes "related__its_start". Names must also be unique within
// a suite, so two descriptions that differ only in punctuation would clash.
std::string testName(const char *text)
{
    std::string result;
    // The cast matters because isalnum is undefined for negative values, which a plain char can
    // hold for bytes above 127.
    for (const char *c = text; *c; ++c)
        result += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return result;
}

} // namespace

TEST_P(Rendering, ShowsWhatAReaderExpects)
{
    const RenderCase &c = GetParam();
    // Both renderings start from the same structure and bytes, so whatever differs between the two
    // results comes from the rendering asked for.
    EXPECT_EQ(BodyRenderer::render(c.structure, BodyRendering::HTML, c.bytes), c.html);
    EXPECT_EQ(BodyRenderer::render(c.structure, BodyRendering::PlainText, c.bytes), c.plain);
    // Exactly the parts a rendering reads are the ones it asks for.
    for (const BodyRendering rendering : { BodyRendering::HTML, BodyRendering::PlainText }) {
        // For example "saved.html" has no bytes in its case, so listing it would fail here even if
        // the rendered text happened to match. With the empty map of the attachments-only case,
        // any listed part fails.
        for (const Part &part : BodyRenderer::shownParts(c.structure, rendering))
            EXPECT_TRUE(c.bytes.count(part.partID)) << part.partID;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, Rendering, testing::ValuesIn(renderCases), [](const auto &info) { return testName(info.param.name); });

TEST(BodyRendererParts, AskForTheChosenAlternativeOnly)
{
    // No bytes appear in this test, since the choice depends on the structure alone. Part "2" is
    // plain text but marked as a file, so it must be missing from both lists, even from the one
    // that prefers plain text.
    const Part structure = multipart("", "multipart/mixed",
        { multipart("1", "multipart/alternative", { bodyLeaf("1.1", "text/plain"), bodyLeaf("1.2", "text/html") }),
            attached(bodyLeaf("2", "text/plain"), "notes.txt") });
    // Reduces the parts to their IDs in the order given, so the comparisons below check order as
    // well as content.
    const auto ids = [](const std::vector<Part> &parts) {
        std::vector<std::string> result;
        for (const Part &part : parts)
            result.push_back(part.partID);
        return result;
    };
    EXPECT_EQ(ids(BodyRenderer::shownParts(structure, BodyRendering::HTML)), std::vector<std::string> { "1.2" });
    EXPECT_EQ(ids(BodyRenderer::shownParts(structure, BodyRendering::PlainText)), std::vector<std::string> { "1.1" });
}

namespace {

// Here "sent" is the body as transferred, still in its transfer encoding, and "text" is what
// remains after both that encoding and the charset are undone.
struct RenderCharsetCase {
    const char *name;
    Part part;
    std::string sent;
    std::string text;
    // Only the truncated base64 case turns this off. Its 11 characters decode to "¡Hola!" plus a
    // lone 0xC3, the first half of a two-byte sequence. What becomes of that byte is left open, so
    // the case asks only for "Hola".
    bool exact = true; // else the text only has to hold it
};

// Some literals are split because a hex escape takes every hex digit that follows: "\xE9" directly
// before an "e" would be read as one longer number. The NUL case passes its length of 3, as a
// string built from the bare literal would stop after "a"; the NUL is expected to turn into
// U+FFFD, written as its three bytes.
const RenderCharsetCase renderCharsetCases[] = {
    { "declared Latin-1", bodyLeaf("1", "text/plain", "iso-8859-1", Encoding::EightBit), "caf\xE9", "café" },
    { "UTF-8 under an ISO-8859-1 label", bodyLeaf("1", "text/plain", "iso-8859-1", Encoding::EightBit), "café déjà",
        "café déjà" },
    { "UTF-8 under a US-ASCII label", bodyLeaf("1", "text/plain", "us-ascii", Encoding::EightBit), "naïve", "naïve" },
    { "invalid bytes under a UTF-8 label are detected again", bodyLeaf("1", "text/plain", "utf-8", Encoding::EightBit),
        "Cr\xE8me br\xFBl\xE9"
        "e \xE0 la fran\xE7"
        "aise, d\xE9j\xE0 vu, na\xEFve fa\xE7"
        "ade, gar\xE7on.",
        "Crème brûlée à la française, déjà vu, naïve façade, garçon." },
    { "KOI8-R without a label", bodyLeaf("1", "text/plain", std::nullopt, Encoding::EightBit),
        "\xF0\xD2\xC9\xD7\xC5\xD4! \xFC\xD4\xCF \xD0\xC9\xD3\xD8\xCD\xCF \xCE\xC1\xD0\xC9\xD3\xC1\xCE\xCF "
        "\xD0\xCF-\xD2\xD5\xD3\xD3\xCB\xC9 \xC9 \xCF\xD4\xD0\xD2\xC1\xD7\xCC\xC5\xCE\xCF \xC2\xC5\xDA "
        "\xD5\xCB\xC1\xDA\xC1\xCE\xC9\xD1 \xCB\xCF\xC4\xC9\xD2\xCF\xD7\xCB\xC9. \xED\xD9 "
        "\xD0\xD2\xCF\xD7\xC5\xD2\xD1\xC5\xCD, \xDE\xD4\xCF \xD4\xC5\xCB\xD3\xD4 \xDE\xC9\xD4\xC1\xC5\xD4\xD3\xD1 "
        "\xD0\xD2\xC1\xD7\xC9\xCC\xD8\xCE\xCF.",
        "Привет! Это письмо написано по-русски и отправлено без указания кодировки. Мы проверяем, что текст "
        "читается правильно." },
    { "HTML without a label uses its meta charset", bodyLeaf("1", "text/html", std::nullopt, Encoding::EightBit),
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">\xCF\xF0\xE8\xE2\xE5\xF2",
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">Привет" },
    { "an unknown label on UTF-8", bodyLeaf("1", "text/plain", "x-unheard-of", Encoding::EightBit), "Grüße", "Grüße" },
    { "quoted-printable", bodyLeaf("1", "text/plain", "utf-8", Encoding::QuotedPrintable), "caf=C3=A9 =\r\nau lait",
        "café au lait" },
    { "base64", bodyLeaf("1", "text/plain", "utf-8", Encoding::Base64), "wqFIb2xhIQ==", "¡Hola!" },
    { "truncated base64 and a cut sequence", bodyLeaf("1", "text/plain", "utf-8", Encoding::Base64), "wqFIb2xhIcO",
        "Hola", false },
    { "a NUL byte", bodyLeaf("1", "text/plain", "utf-8", Encoding::EightBit), std::string("a\0b", 3),
        "a\xEF\xBF\xBD"
        "b" },
};

class CharsetReading : public testing::TestWithParam<RenderCharsetCase> { };

} // namespace

TEST_P(CharsetReading, EndsInTheRightText)
{
    const RenderCharsetCase &c = GetParam();
    // Covers transfer decoding and charset conversion in one call. A label is only a hint: "café"
    // sent as UTF-8 but labelled ISO-8859-1 would read "cafÃ©" if the label were obeyed, while the
    // byte 0xE9 under the same label must become "é".
    const std::string text = BodyRenderer::textOf(c.part, c.sent);
    if (c.exact)
        EXPECT_EQ(text, c.text);
    else
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
    // Adds most where the match is partial: finding "Hola" says nothing about the bytes around it,
    // and this makes sure the cut sequence does not come through as it was.
    EXPECT_TRUE(Charset::isValidUtf8(text));
}

// Uses the same naming function as the rendering cases. The names need to be unique only within
// this suite.
INSTANTIATE_TEST_SUITE_P(Charsets, CharsetReading, testing::ValuesIn(renderCharsetCases),
    [](const auto &info) { return testName(info.param.name); });

TEST(PlainTextOfHtml, ReadsAsAReaderSeesIt)
{
    // The pairs set how strongly each element separates text: an empty line between paragraphs and
    // after preformatted text, one newline between divs, list items and table rows, a space
    // between cells. Runs of white space shrink to one space except inside pre, and none is left
    // at either end.
    const std::pair<const char *, const char *> cases[] = {
        { "<p>one</p><p>two</p>", "one\n\ntwo" },
        { "a<br>b<br/>c", "a\nb\nc" },
        { "<div>one</div><div>two</div>", "one\ntwo" },
        { "  spread \n\t out  ", "spread out" },
        { "<head><title>T</title><style>p { }</style></head><body>x &lt; y &eacute;&#x263A;</body>", "x < y é☺" },
        { "<script>evil()</script>ok <b>bold</b> <i>too</i>", "ok bold too" },
        { "<pre>a\n  b</pre>after", "a\n  b\n\nafter" },
        { "<ul><li>one</li><li>two</li></ul>", "one\ntwo" },
        { "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>", "a b\nc" },
        { "", "" },
    };
    for (const auto &[html, text] : cases)
        EXPECT_EQ(BodyRenderer::plainTextOfHtml(html), text) << html;
}

TEST(BodyRendererLimits, DeepNestingAndDeepHtmlDoNotCrash)
{
    Part deepest = bodyLeaf("1", "text/plain", "utf-8");
    Part structure = deepest;
    // Each pass wraps a copy of the tree built so far, so the text ends up below 1000 multiparts.
    for (int i = 0; i < 1000; ++i)
        structure = multipart("", "multipart/mixed", { structure });
    // Below the bound nothing is shown, and nothing is asked for.
    EXPECT_TRUE(BodyRenderer::shownParts(structure, BodyRendering::HTML).empty());
    // The bytes for part "1" are supplied, so the empty result comes from the depth and not from
    // missing data.
    EXPECT_EQ(BodyRenderer::render(structure, BodyRendering::HTML, { { "1", "deep" } }), "");

    // None of the 20000 elements is closed, so the text sits at the full depth. Code that recursed
    // once per level without a bound could run out of stack here.
    std::string html;
    for (int i = 0; i < 20000; ++i)
        html += "<div>";
    html += "bottom";
    const std::string text = BodyRenderer::plainTextOfHtml(html);
    // Whether "bottom" survives is left open. The conversion has to return, and what it returns
    // has to be valid UTF-8.
    EXPECT_TRUE(Charset::isValidUtf8(text));
}
