/*
 * Checks how the compose page is built from a draft's body, its history and its drafts folder,
 * purely on strings and without a browser view. Most tests pass a body through pageContent, which
 * calls ComposeDraftPage::make and keeps the content part; the others read the head, the whole
 * html or the base folder as well. Exact comparisons all start from draftPageOpening, so a change
 * to the block's opening tag has to be made there too. The last tests cover the helpers around the
 * page: holdsOnlySignature, which tells a blank draft from a written one, and split, whose hidden
 * length make reports as a notice.
 */
#include "compose/ComposeDraftPage.h"

#include <gtest/gtest.h>

#include <optional>

namespace orvanta::test {
namespace {

const QString draftPageFolder = QStringLiteral("/drafts/d1/");
// The opening tag is compared character for character, mixed quotes included, and the empty div
// after it is the blank first line that stands before the body.
const QString draftPageOpening
    = QStringLiteral("<div focus=\"none\" contenteditable=\"true\" id='ov-content'><div></div>");

// With the defaults there is no history, so neither the link nor the block follows and the content
// ends with the block's own closing div.
QString pageContent(const std::optional<QString> &body, const std::optional<QString> &history = std::nullopt,
    std::optional<bool> showHistory = false)
{
    return ComposeDraftPage::make(body, history, showHistory, draftPageFolder).content;
}

TEST(ComposeDraftPageTest, TheContentBlockHoldsTheBodyAfterOneEmptyLine)
{
    struct Case {
        const char *name;
        std::optional<QString> body;
        // An empty string here means that the exact text is not compared and just the two counts
        // below are checked.
        QString content;
    };
    const Case cases[] = {
        { "no body", std::nullopt, draftPageOpening + QStringLiteral("</div>") },
        { "empty body", QString(), draftPageOpening + QStringLiteral("</div>") },
        { "a paragraph", QStringLiteral("<p>Hi</p>"), draftPageOpening + QStringLiteral("<p>Hi</p></div>") },
        { "a saved content block keeps one empty line", QStringLiteral("<div></div><p>Hi</p>"),
            draftPageOpening + QStringLiteral("<p>Hi</p></div>") },
        { "pre in an attribute", QStringLiteral("<p title=\"<pre\">x</p>"), QString() },
        { "a saved block with the style keeps one style",
            QStringLiteral("<div></div>") + ComposeDraftPage::preStyle + QStringLiteral("<pre>x</pre>"),
            draftPageOpening + ComposeDraftPage::preStyle + QStringLiteral("<pre>x</pre></div>") },
    };
    for (const Case &c : cases) {
        // A body that was saved from this page already starts with the empty line. Adding another
        // on each load would make the draft grow by one line every time it is opened, so
        // "<div></div><p>Hi</p>" has to give the same page as "<p>Hi</p>".
        const QString content = pageContent(c.body);
        if (!c.content.isEmpty()) {
            EXPECT_EQ(content, c.content) << c.name;
        }
        // These counts hold for every row, also for the one with "<pre" inside a title attribute.
        // At most one style is allowed because a saved body can bring its own copy along.
        EXPECT_EQ(content.count(QStringLiteral("<div></div>")), 1) << c.name;
        EXPECT_LE(content.count(ComposeDraftPage::preStyle), 1) << c.name;
    }
    // The style comes right after the empty line.
    EXPECT_TRUE(
        pageContent(QStringLiteral("<pre>code</pre>")).startsWith(draftPageOpening + ComposeDraftPage::preStyle));
}

TEST(ComposeDraftPageTest, AWholeDocumentGivesItsHeadInFrontOfTheBody)
{
    const ComposeDraftPage page = ComposeDraftPage::make(
        QStringLiteral("<html><head><style>p{color:red}</style></head><body><p>One</p></body></html>"), std::nullopt,
        false, draftPageFolder);
    EXPECT_EQ(page.head, QStringLiteral("<head><style>p{color:red}</style></head>"));
    // The body's html, head and body tags are not nested into the block: the head moves to the
    // front of the page and just the inner "<p>One</p>" goes after the empty line.
    EXPECT_EQ(page.html,
        QStringLiteral("<!DOCTYPE html><html><head><style>p{color:red}</style></head><body>") + draftPageOpening
            + QStringLiteral("<p>One</p></div></body></html>"));
    EXPECT_EQ(page.baseFolder, draftPageFolder);
}

TEST(ComposeDraftPageTest, ABaseOfTheMailIsDroppedSoRelativeSourcesStayInTheDraftsFolder)
{
    // A base tag stands in the head and another in the body, since either would change what
    // relative sources such as "logo" resolve against. The whole html is searched, so both have to
    // be gone.
    const ComposeDraftPage page = ComposeDraftPage::make(
        QStringLiteral("<html><head><base href=\"https://x.example/\"></head><body><base href=\"https://y.example/\">"
                       "<img src=\"cid:logo\"></body></html>"),
        std::nullopt, false, draftPageFolder);
    EXPECT_FALSE(page.html.contains(QStringLiteral("<base"))) << page.html.toStdString();
    EXPECT_TRUE(page.content.contains(QStringLiteral("src=\"logo\"")));
}

TEST(ComposeDraftPageTest, OnlyImageSourcesLoseTheirContentIdPrefix)
{
    // The history has its own cid: image and a bare "cid:" in its text, so that any rewriting of
    // it would show in the comparison at the end.
    const QString history = QStringLiteral("<p>Earlier <img src=\"cid:old\"> cid: here</p>");
    // Three places hold the letters "cid:" and just one is a content id: the text "acid: 5" and
    // the web address ending in "cid:y.png" must stay, while src="cid:logo" becomes src="logo", a
    // name relative to the drafts folder.
    const ComposeDraftPage page = ComposeDraftPage::make(
        QStringLiteral("<p>acid: 5 <img src=\"cid:logo\"> <img src=\"https://x.example/cid:y.png\"></p>"), history,
        true, draftPageFolder);
    EXPECT_TRUE(page.content.contains(QStringLiteral("acid: 5"))) << page.content.toStdString();
    EXPECT_TRUE(page.content.contains(QStringLiteral("src=\"logo\""))) << page.content.toStdString();
    EXPECT_TRUE(page.content.contains(QStringLiteral("https://x.example/cid:y.png"))) << page.content.toStdString();
    // The history is the quoted mail as it was.
    EXPECT_TRUE(page.content.endsWith(
        QStringLiteral("<div id='ov-history' contenteditable='true'>") + history + QStringLiteral("</div>")))
        << page.content.toStdString();
}

TEST(ComposeDraftPageTest, TheHistoryShowsAsALinkAsABlockOrNotAtAll)
{
    const QString history = QStringLiteral("<blockquote>Before</blockquote>");
    const QString block = ComposeDraftPage::historyBlock(history);
    struct Case {
        // This has three states: false offers the history behind a link, true puts it on the page
        // as a block, and no value leaves it out altogether.
        std::optional<bool> showHistory;
        std::optional<QString> history;
        bool link;
        bool shownBlock;
    };
    const Case cases[] = {
        { false, history, true, false },
        { true, history, false, true },
        { std::nullopt, history, false, false },
        { false, std::nullopt, false, false },
        { true, std::nullopt, false, false },
    };
    // Link and block are both checked in each row, so a page that showed the two together would
    // fail. Without a history neither appears, whatever the flag says.
    for (const Case &c : cases) {
        const QString content = pageContent(QStringLiteral("<p>Hi</p>"), c.history, c.showHistory);
        const std::string label = c.showHistory ? (*c.showHistory ? "true" : "false") : "none";
        EXPECT_EQ(content.contains(ComposeDraftPage::historyLink), c.link) << label;
        EXPECT_EQ(content.contains(QStringLiteral("id='ov-history'")), c.shownBlock) << label;
    }
    EXPECT_TRUE(ComposeDraftPage::historyBlock(std::nullopt).isEmpty());
    EXPECT_EQ(
        block, QStringLiteral("<div id='ov-history' contenteditable='true'>") + history + QStringLiteral("</div>"));
}

TEST(ComposeDraftPageTest, SignaturePicturesPointIntoTheDraftsSignaturesFolder)
{
    // The source is rebuilt from the picture's id and the old path is thrown away, so "sig1" gives
    // "signatures/sig1" wherever the file was before. The id "../x" is no plain file name, and its
    // old source must not survive on the page either.
    const QString content = pageContent(
        QStringLiteral("<div id=\"osignature\"><img data-ov-signature-image-id=\"sig1\" src=\"/home/u/sig/a1/sig1\">"
                       "<img data-ov-signature-image-id=\"../x\" src=\"/etc/passwd\"></div>"));
    EXPECT_TRUE(content.contains(QStringLiteral("src=\"signatures/sig1\""))) << content.toStdString();
    EXPECT_FALSE(content.contains(QStringLiteral("/etc/passwd"))) << content.toStdString();
    EXPECT_FALSE(content.contains(QStringLiteral("/home/u"))) << content.toStdString();
}

TEST(ComposeDraftPageTest, ABodyTheParserCannotReadWholeIsUsedAsGiven)
{
    // Ten thousand nested divs are more than the parser takes in whole. Using its partial result
    // would lose the text at the deepest level, so the body goes in unchanged, and even its cid:
    // prefix stays.
    QString deep;
    for (int i = 0; i < 10000; ++i)
        deep += QStringLiteral("<div>");
    deep += QStringLiteral("end <img src=\"cid:kept\">");
    const QString content = pageContent(deep);
    EXPECT_TRUE(content.contains(QStringLiteral("end <img src=\"cid:kept\">")));
    EXPECT_TRUE(content.contains(deep));
    // Broken markup is read as the parser can.
    EXPECT_TRUE(pageContent(QStringLiteral("<p>open <b>bold")).contains(QStringLiteral("bold")));
}

TEST(ComposeDraftPageTest, OnlyBlankLinesAndAKnownSignatureHoldNothingWritten)
{
    // Two known signatures are passed, and a draft counts as untouched when its block matches
    // either of them.
    const QStringList signatures { QStringLiteral("<b>One</b>"), QStringLiteral("<i>Dana</i> <img src=\"a.png\">") };
    struct Case {
        const char *name;
        QString content;
        bool untouched;
    };
    // The rows that count as untouched differ in spelling alone: other quotes, an unquoted src,
    // spaces around the equals sign, a non-breaking space as a blank line. The comparison
    // therefore has to work on parsed markup and not on the raw text. A picture or a list item
    // counts as written even though it holds no letters.
    const Case cases[] = {
        { "empty", QString(), true },
        { "blank lines and the signature", "<div></div><div><br><br></div><div id=\"osignature\"><b>One</b></div>",
            true },
        { "the first line styled",
            "<div style = \"font-family: Georgia; \"><br><br></div><div id=\"osignature\"><b>One</b></div>", true },
        { "the other form, spelled otherwise",
            "<p>&nbsp;</p><span></span><div id='osignature'><i>Dana</i> <img src=a.png></div>", true },
        { "blank lines without a signature", "<div><br></div><br>", true },
        { "a letter", "<div>x<br></div><div id=\"osignature\"><b>One</b></div>", false },
        { "a letter after the signature", "<div id=\"osignature\"><b>One</b></div>x", false },
        { "a picture", "<div><img src=\"cid:p\"></div><div id=\"osignature\"><b>One</b></div>", false },
        { "a line of a list", "<ul><li></li></ul><div id=\"osignature\"><b>One</b></div>", false },
        { "the signature edited", "<div id=\"osignature\"><b>Once</b></div>", false },
        { "the signature emptied", "<div id=\"osignature\"></div>", false },
        { "two signatures", "<div id=\"osignature\"><b>One</b></div><div id=\"osignature\"><b>One</b></div>", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ComposeDraftPage::holdsOnlySignature(c.content, signatures), c.untouched);
    }
    // Without a signature to know, a signature block is something written.
    EXPECT_FALSE(ComposeDraftPage::holdsOnlySignature("<div id=\"osignature\"><b>One</b></div>", {}));
    // A body the parser cannot read whole is never taken for blank.
    QString deep;
    // Blank is the risky answer here, as it says that the user wrote nothing, so a body that
    // cannot be read to its end gives false.
    for (int i = 0; i < 10000; ++i)
        deep += QStringLiteral("<div>");
    EXPECT_FALSE(ComposeDraftPage::holdsOnlySignature(deep, signatures));
}

// A body past the shown length is cut where the page can take the first part
// whole, and the two parts are the body again.
TEST(ComposeDraftPageTest, ALongBodyIsCutOutsideTagsReferencesAndPairsAndKeepsEveryCharacter)
{
    // Each row is built around this limit so that the cut would land in a chosen spot. For "&amp;"
    // starting at limit - 2, a cut at the limit would leave "&a" in front and "mp;" behind, so it
    // moves back to limit - 2.
    const qsizetype limit = ComposeDraftPage::shownCharacters;
    // This one character takes two UTF-16 units in a QString. With limit - 1 letters before it,
    // the limit falls between the two units and the cut moves back by one.
    const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80");
    const struct {
        const char *name;
        QString body;
        qsizetype shown;
    } rows[] = {
        { "at the limit", QString(limit, QLatin1Char('w')), limit },
        { "one past it", QString(limit + 1, QLatin1Char('w')), limit },
        { "a tag across it", QString(limit - 4, QLatin1Char('w')) + QStringLiteral("<img src=\"a\">tail"), limit - 4 },
        { "a tag ending at it", QString(limit - 3, QLatin1Char('w')) + QStringLiteral("<b>tail"), limit },
        { "an open tag to the end",
            QString(limit - 10, QLatin1Char('w')) + QStringLiteral("<a title=\"") + QString(limit, QLatin1Char('a')),
            limit - 10 },
        { "a reference across it", QString(limit - 2, QLatin1Char('w')) + QStringLiteral("&amp;tail"), limit - 2 },
        { "a pair across it", QString(limit - 1, QLatin1Char('w')) + pair + QStringLiteral("tail"), limit - 1 },
        { "pairs alone", pair.repeated(limit), limit },
        { "brackets alone", QString(limit * 2, QLatin1Char('<')), limit - 1 },
    };
    for (const auto &row : rows) {
        const ComposeDraftPage::Split split = ComposeDraftPage::split(row.body);
        EXPECT_EQ(split.shown.size(), row.shown) << row.name;
        // Nothing is dropped or repeated at the cut, so joining the parts gives the body back for
        // saving or sending.
        EXPECT_EQ(split.shown + split.hidden, row.body) << row.name;
        // 0xD83D is the first unit of the pair above; ending on it would leave half a character on
        // each side.
        EXPECT_FALSE(split.shown.endsWith(QChar(0xD83D))) << row.name;
    }
}

TEST(ComposeDraftPageTest, ACutBodysPageSaysHowMuchIsNotShownOutsideTheContentBlock)
{
    // The last argument is the number of hidden characters, and the notice prints it with its
    // digits grouped. The page itself never receives the hidden text.
    const QString content = ComposeDraftPage::make(
        QStringLiteral("<p>start</p>"), QStringLiteral("<p>old</p>"), false, draftPageFolder, 18874368)
                                .content;
    const QString notice = QStringLiteral("its last 18,874,368 characters are not shown here");
    ASSERT_TRUE(content.contains(notice)) << content.toStdString();
    // After the content block's end, before the history link.
    const qsizetype block = content.indexOf(QStringLiteral("<p>start</p></div>"));
    // Inside the content block the notice would become part of the editable body, so its place
    // after the closing div matters.
    EXPECT_GT(content.indexOf(notice), block);
    EXPECT_LT(content.indexOf(notice), content.indexOf(QStringLiteral("showHistory")));
    // With no hidden count given, no notice appears.
    EXPECT_FALSE(pageContent(QStringLiteral("<p>start</p>")).contains(QStringLiteral("not shown")));
}

} // namespace
} // namespace orvanta::test
