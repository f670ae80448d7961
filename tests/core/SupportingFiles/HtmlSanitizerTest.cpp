// What the sanitiser leaves of CSS that loads from outside: hostile spellings
// of url(), @import, @font-face and image-set() in style attributes and style
// elements, and the background attribute, beside the CSS images it keeps.
#include "SupportingFiles/HtmlSanitizer.h"
#include "SupportingFiles/HtmlDocument.h"
#include "SupportingFiles/HtmlNode.h"

#include <gtest/gtest.h>

using namespace orvanta;

namespace {

// Puts HTML through the sanitiser and checks the written result for what must be gone, what must
// stay and what the remaining text is. The policy is a function that returns true for an address
// that may stay: this one refuses a single host, while the received-mail test passes isOwnPart.
// sanitize() edits the document in place and returns whether it changed anything, so many cases
// run it again on its own output and expect false.
bool refusingTrackers(const QString &address)
{
    return !address.contains("tracker.example");
}

// The whole document, sanitised; a second pass must find nothing to change.
QString sanitized(const QString &html)
{
    HtmlDocument document(html);
    HtmlSanitizer::sanitize(document, {}, refusingTrackers);
    const QString result = document.toHtml();
    // The second pass starts from the written text, not from the tree in memory. Writing can alter
    // what a reader will see, for instance by dropping control characters, and only a fresh parse
    // brings that out.
    HtmlDocument again(result);
    // The first return value is not checked because this helper also serves input that needs no
    // change; the second must be false for any input.
    EXPECT_FALSE(HtmlSanitizer::sanitize(again, {}, refusingTrackers)) << result.toStdString();
    return result;
}

TEST(HtmlSanitizer, CssLoadsNothingThePolicyRefuses)
{
    struct Case {
        const char *html;
        const char *gone; // what loads, which must not be left
        // Left null where the case only asks that the address is gone.
        const char *kept = nullptr;
    };
    // Many rows spell url or an at-rule with CSS escapes: "\75 rl" and "\000075rl" are both url,
    // as hex 75 is the letter u and either a space or the sixth digit ends the number. The rows
    // with "tr\61 cker" look for "cker.example", because the full host name never appears in their
    // source and its absence would prove nothing. Rows with cdn.example show what goes although
    // the policy would allow the host: imports, font faces and the background attribute.
    const Case cases[] = {
        // style attributes
        { R"x(<div style="background:url(http://tracker.example/p.gif)">x</div>)x", "tracker.example" },
        { R"x(<div style="background:URL( 'http://tracker.example/p.gif' ) red">x</div>)x", "tracker.example", "red" },
        { R"x(<div style="background:Url(&quot;http://tracker.example/p.gif&quot;)">x</div>)x", "tracker.example" },
        { R"x(<div style="background:u\rl(http://tracker.example/p.gif)">x</div>)x", "tracker.example" },
        { R"x(<div style="background:\75 rl(http://tracker.example/p.gif)">x</div>)x", "tracker.example" },
        { R"x(<div style="background:\55RL(http://tracker.example/p.gif)">x</div>)x", "tracker.example" },
        { R"x(<div style="background:\000075rl(http://tracker.example/p.gif)">x</div>)x", "tracker.example" },
        { R"x(<div style="color:blue;background:/**/url(/**/http://tracker.example/p.gif)">x</div>)x",
            "tracker.example", "color:blue" },
        { R"x(<div style="background:url(http://tr\61 cker.example/p.gif)">x</div>)x", "cker.example" },
        { R"x(<div style="background:url('http://tr\61 cker.example/p.gif')">x</div>)x", "cker.example" },
        { R"x(<div style="background:url(&#x0a;http://tracker.example/p.gif&#x09;)">x</div>)x", "tracker.example" },
        { R"x(<div style="background:url(http://tracker.example/p.gif">x</div>)x", "tracker.example" },
        { R"x(<div style="background:url('http://tracker.example/p.gif">x</div>)x", "tracker.example" },
        { R"x(<div style="background:url(http://tracker.example/p.gif'x)">x</div>)x", "tracker.example" },
        { R"x(<div style="list-style:url(http://tracker.example/p.gif)">x</div>)x", "tracker.example" },
        { R"x(<div style="cursor:url(http://tracker.example/p.cur),auto">x</div>)x", "tracker.example" },
        { R"x(<div style="border-image:url(http://tracker.example/p.gif) 30">x</div>)x", "tracker.example" },
        { R"x(<div style="background-image:image-set(&quot;http://tracker.example/p.gif&quot; 1x)">x</div>)x",
            "tracker.example" },
        { R"x(<div style="background-image:-webkit-image-set(url(http://tracker.example/p.gif) 1x)">x</div>)x",
            "tracker.example" },
        { R"x(<div style="background-image:IMAGE-SET(url(https://cdn.example/a.png) 1x, 'http://tracker.example/p' 2x)">x</div>)x",
            "tracker.example" },
        { R"x(<div style="background-image:imag\65-set('http://tracker.example/p.gif' 1x)">x</div>)x",
            "tracker.example" },
        { R"x(<div style="background-image:image('http://tracker.example/p.gif')">x</div>)x", "tracker.example" },
        { R"x(<div style="background-image:src('http://tracker.example/p.gif')">x</div>)x", "tracker.example" },
        { R"x(<div style="background:-webkit-cross-fade(url(http://tracker.example/a), url(https://cdn.example/b), 50%)">x</div>)x",
            "tracker.example" },
        { R"x(<div style="background:linear-gradient(red,blue),url(http://tracker.example/p.gif)">x</div>)x",
            "tracker.example", "linear-gradient(red,blue)" },
        // a string that a custom property hands to image-set()
        { R"x(<div style="--i:'https://cdn.example/ok.png';background-image:image-set(var(--i) 1x)">x</div>)x",
            "image-set(var" },
        { R"x(<div style="--i:url(http://tracker.example/p.gif);background:var(--i)">x</div>)x", "tracker.example" },
        // controls that the written document leaves out, joining what they split
        { "<div style=\"--i:'https://cdn.example/ok.png';background-image:image-\x1e\x1eset(var(--i) 1x)\">x</div>",
            "image-set(var" },
        { "<div style=\"background:u\x0crl(http://tracker.example/p.gif)\">x</div>", "tracker.example" },
        { "<style>@imp\x01ort url(http://tracker.example/s.css);</style><p>x</p>", "tracker.example" },
        // schemes no image has
        { R"x(<div style="background:url(javascript:alert(1))">x</div>)x", "javascript" },
        { R"x(<div style="background:url(' jav&#x09;ascript:alert(1)')">x</div>)x", "alert" },
        // style elements
        { "<style>p{background:url(http://tracker.example/p.gif)}</style><p>x</p>", "tracker.example" },
        { "<style>p{background:url( \"http://tracker.example/p.gif\" )}</style><p>x</p>", "tracker.example" },
        { "<style>@media screen{td{background-image:url(http://tracker.example/p.gif)}}</style><p>x</p>",
            "tracker.example" },
        { "<style><!-- p{background:url(http://tracker.example/p.gif)} --></style><p>x</p>", "tracker.example" },
        { "<style>@import url(https://cdn.example/a.css);p{color:red}</style><p>x</p>", "cdn.example", "color:red" },
        { "<style>@import \"https://cdn.example/a.css\" screen;</style><p>x</p>", "cdn.example" },
        { "<style>@IMPORT 'https://cdn.example/a.css'</style><p>x</p>", "cdn.example" },
        { "<style>@\\69mport url(https://cdn.example/a.css);</style><p>x</p>", "cdn.example" },
        { "<style>@im\\port url(https://cdn.example/a.css);</style><p>x</p>", "cdn.example" },
        { "<style>/*@import*/@import/**/url(https://cdn.example/a.css);</style><p>x</p>", "cdn.example" },
        { "<style>@media screen{@import url(https://cdn.example/a.css);p{color:red}}</style><p>x</p>", "cdn.example",
            "color:red" },
        { "<style>@font-face{font-family:x;src:url(https://cdn.example/f.woff)}p{font-family:x}</style><p>x</p>",
            "cdn.example", "font-family:x}" },
        { "<style>@font-face{font-family:x;src:local(x),url(https://cdn.example/f.woff) format('woff')}</style>"
          "<p>x</p>",
            "cdn.example" },
        { "<style>@import url(\"https://cdn.example/a.css\" ;) ;p{color:red}</style><p>x</p>", "cdn.example",
            "p{color:red}" },
        { "<style>p{background:image-set('https://cdn.example/a.png' 1x } 'http://tracker.example/p' "
          "2x)}</style><p>x</p>",
            "tracker.example" },
        { "<style>@FONT-FACE{src:url(https://cdn.example/f.woff)}</style><p>x</p>", "cdn.example" },
        { "<style>@fo\\6e t-face{src:url(https://cdn.example/f.woff)}</style><p>x</p>", "cdn.example" },
        { "<style>@media print{@font-face{src:url(https://cdn.example/f.woff)}}p{color:red}</style><p>x</p>",
            "cdn.example", "p{color:red}" },
        // the background attribute, whatever its host
        { R"x(<table background="http://tracker.example/p.gif"><tr><td>x</td></tr></table>)x", "tracker.example" },
        { R"x(<table><tr><td background="https://cdn.example/ok.png">x</td></tr></table>)x", "cdn.example" },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.html);
        // The parser has already decoded character references when the sanitiser sees the style,
        // so &quot; or &#x0a; in a row reaches it as a real quote or line break.
        const QString result = sanitized(test.html);
        // Case is ignored so that an address left in another spelling is still noticed.
        EXPECT_FALSE(result.contains(test.gone, Qt::CaseInsensitive)) << result.toStdString();
        if (test.kept) {
            // Only the loading part may go. In the @import row with a semicolon inside the
            // parentheses, that semicolon does not end the rule, and the p rule after it has to
            // survive.
            EXPECT_TRUE(result.contains(test.kept)) << result.toStdString();
        }
        // Each row holds a visible x. Without this check, a sanitiser that threw away the whole
        // body would pass.
        EXPECT_TRUE(HtmlDocument(result).body().text().contains("x"));
    }
}

TEST(HtmlSanitizer, CssImagesThePolicyAllowsStayAsWritten)
{
    // The counterpart to the test above: the same constructs with allowed addresses, plus cid: and
    // data: images, a media query and a font shorthand whose slash must not be taken for part of
    // an address.
    const char *const kept[] = {
        R"x(<div style="background:url(https://cdn.example/ok.png) no-repeat;color:red">x</div>)x",
        R"x(<div style="background-image:image-set(&quot;https://cdn.example/ok.png&quot; 1x, url(https://cdn.example/ok2.png) 2x)">x</div>)x",
        R"x(<div style="background:url(cid:part1)">x</div>)x",
        R"x(<div style="background:url(data:image/png;base64,AAAA)">x</div>)x",
        "<style>td{background:url('https://cdn.example/ok.png')}@media (max-width:600px){p{color:red}}</style><p>x</p>",
        R"x(<div style="font:14px/1.4 Arial;margin:0 auto">x</div>)x",
    };
    for (const char *html : kept) {
        SCOPED_TRACE(html);
        HtmlDocument document(html);
        // Taken after the parse, since writing adds html and body and may change quotes. Comparing
        // with the literal would report differences that the sanitiser did not make.
        const QString before = document.toHtml();
        // A false return and unchanged markup are checked separately: the return value has to be
        // truthful, not just the output.
        EXPECT_FALSE(HtmlSanitizer::sanitize(document, {}, refusingTrackers)) << document.toHtml().toStdString();
        EXPECT_EQ(document.toHtml(), before);
    }

    // Without a policy every image scheme stays; other schemes and imports still go.
    EXPECT_EQ(HtmlSanitizer::sanitizeFragment(R"x(<p style="background:url(http://tracker.example/p)">x</p>)x"),
        R"x(<p style="background:url(http://tracker.example/p)">x</p>)x");
    // The refused address becomes the keyword none, which keeps the declaration valid and leaves
    // the colour after it untouched.
    EXPECT_EQ(HtmlSanitizer::sanitizeFragment(R"x(<p style="background:url(javascript:x);color:red">x</p>)x"),
        R"x(<p style="background:none;color:red">x</p>)x");
}

// Received mail's CSS keeps only the message's own parts: every other
// address a rule, a class, a style attribute or an at-rule names goes, and
// the rest of the declaration stays.
TEST(HtmlSanitizer, ReceivedMailCssKeepsOnlyItsOwnParts)
{
    struct Case {
        const char *html;
        const char *kept = nullptr;
    };
    // With this policy an address has to be one of the message's own parts, so the
    // protocol-relative, relative and data: rows are refused too, although data: images stay under
    // the other policy. A refused url() turns into none where it stood: "#fff url(...) no-repeat"
    // becomes "#fff none no-repeat". The comment and escape rows check that the address is found
    // in any spelling.
    const Case cases[] = {
        { "<style>body{background-image:url(https://cdn.example/a.png)}</style><p>x</p>",
            "body{background-image:none}" },
        { "<style>.c{background:#fff url('https://cdn.example/a.png') no-repeat}</style><p class=c>x</p>",
            "#fff none no-repeat" },
        { R"x(<p style="background:url(&quot;https://cdn.example/a.png&quot;);color:red">x</p>)x", "color:red" },
        { R"x(<p style='background-image:url("https://cdn.example/a.png");color:red'>x</p>)x", "color:red" },
        { R"x(<p style="background-image:url('//cdn.example/a.png')">x</p>)x" },
        { R"x(<p style="background-image:url(a.png)">x</p>)x" },
        { R"x(<p style="background-image:url(data:image/png;base64,AAAA)">x</p>)x" },
        { R"x(<ul style="list-style-image:url(https://cdn.example/a.png)"><li>x</li></ul>)x" },
        { R"x(<ul style="list-style:square inside url(https://cdn.example/a.png)"><li>x</li></ul>)x", "square" },
        { "<style>p:before{content:url(https://cdn.example/a.png)}</style><p>x</p>", "content:none" },
        { "<style>p{cursor:url(https://cdn.example/a.cur),pointer}</style><p>x</p>", "pointer" },
        { R"x(<p style="background:u\72l(https://cdn.example/a.png)">x</p>)x" },
        { R"x(<p style="background:\55 RL(https://cdn.example/a.png)">x</p>)x" },
        { R"x(<p style="background:/*x*/url(/*y*/https://cdn.example/a.png)/*z*/">x</p>)x" },
        { R"x(<p style="background:url(https://cdn.example/a.png/*)*/)">x</p>)x" },
        { R"x(<p style="background-image:image-set('https://cdn.example/a.png' 1x, 'cid:own' 2x)">x</p>)x" },
        { R"x(<p style="background-image:-webkit-image-set(url(https://cdn.example/a.png) 1x)">x</p>)x" },
        { R"x(<p style="border-image:url(https://cdn.example/a.png) 30 round">x</p>)x", "30 round" },
        { R"x(<p style="-webkit-mask-image:url(https://cdn.example/a.png)">x</p>)x" },
        { "<style>@import url(https://cdn.example/a.css);p{color:red}</style><p>x</p>", "p{color:red}" },
        { "<style>@import 'https://cdn.example/a.css';</style><p>x</p>" },
        { "<style>@font-face{font-family:f;src:url(https://cdn.example/f.woff)}p{font-family:f}</style><p>x</p>",
            "p{font-family:f}" },
        { "<style>@font-face{font-family:f;src:local(f),url(cid:font)}</style><p>x</p>" },
        { "<style>@media screen{td{background:url(https://cdn.example/a.png)}}</style><p>x</p>" },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.html);
        HtmlDocument document(QString::fromUtf8(test.html));
        // Each row has to report a change. That is the real check for the @font-face row with
        // cid:font, which contains none of the strings searched for below: a font face goes even
        // when it names an own part.
        EXPECT_TRUE(HtmlSanitizer::sanitize(document, {}, &HtmlSanitizer::isOwnPart));
        const QString result = document.toHtml();
        // The file name and the data: pieces are listed beside the host, so that a fragment left
        // over from a partly removed address fails as well.
        for (const char *gone : { "cdn.example", "a.png", "data:", "image/png" })
            EXPECT_FALSE(result.contains(gone, Qt::CaseInsensitive)) << result.toStdString();
        if (test.kept) {
            EXPECT_TRUE(result.contains(test.kept)) << result.toStdString();
        }
        EXPECT_TRUE(HtmlDocument(result).body().text().contains("x"));
        // As in sanitized(), the output must already satisfy the policy when it is read again;
        // written out here because that helper is tied to the other policy.
        HtmlDocument again(result);
        EXPECT_FALSE(HtmlSanitizer::sanitize(again, {}, &HtmlSanitizer::isOwnPart)) << result.toStdString();
    }

    // The message's own parts stay as written, in any spelling of the scheme.
    for (const char *own : { R"x(<p style="background:url(cid:part1@example) no-repeat">x</p>)x",
             R"x(<p style="background:url(' CID:part1')">x</p>)x",
             "<style>td{background-image:image-set('cid:a' 1x, url(cid:b) 2x)}</style><p>x</p>" }) {
        // These rows use the constructs emptied above, but each address in them is a cid: one. A
        // leading space and an upper-case scheme make no difference, and nothing may be reported
        // as changed.
        SCOPED_TRACE(own);
        HtmlDocument document(QString::fromUtf8(own));
        EXPECT_FALSE(HtmlSanitizer::sanitize(document, {}, &HtmlSanitizer::isOwnPart))
            << document.toHtml().toStdString();
    }
}

// A link preview's page address stays for the composer's plain link: only on
// the preview's own element and only as a web address.
TEST(HtmlSanitizer, APreviewKeepsOnlyItsWebAddress)
{
    struct Row {
        const char *html;
        bool kept;
    };
    // Three conditions have to hold together: the element is a div, its class list contains the
    // exact word ov-preview-div, and the address is http or https. "card ov-preview-div" passes as
    // one word of two, while "ov-preview-divx" only begins with it. The script row hides its
    // scheme behind mixed case, a leading space and a tab written as a character reference.
    const Row rows[] = {
        { R"x(<div class="ov-preview-div" id="p1" url="https://x.example/a?b=1&amp;c=2">x</div>)x", true },
        { R"x(<div class="card ov-preview-div" url="http://x.example/">x</div>)x", true },
        { R"x(<div class="ov-preview-div" url="javascript:alert(1)">x</div>)x", false },
        { R"x(<div class="ov-preview-div" url=" JaVa&#9;Script:alert(1)">x</div>)x", false },
        { R"x(<div class="ov-preview-div" url="data:text/html,x">x</div>)x", false },
        { R"x(<div class="ov-preview-div" url="/relative">x</div>)x", false },
        // Not a preview's element.
        { R"x(<div class="other" url="https://x.example/">x</div>)x", false },
        { R"x(<a class="ov-preview-div" url="https://x.example/">x</a>)x", false },
        { R"x(<div class="ov-preview-divx" url="https://x.example/">x</div>)x", false },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.html);
        // The helper also runs its second pass here, so a url that is kept must be accepted again
        // from the written document.
        HtmlDocument document(sanitized(QString::fromUtf8(row.html)));
        const QList<HtmlNode> found = document.select(QStringLiteral("[url]"));
        // Counted by attribute alone, so a url that moved to some other element would show up as
        // well.
        EXPECT_EQ(found.size(), row.kept ? 1 : 0);
        // The element itself stays either way.
        EXPECT_EQ(document.select(QStringLiteral("div, a")).size(), 1);
    }
    // Kept as written, and an onclick beside it still goes.
    const QString kept
        = sanitized(R"x(<div class="ov-preview-div" url="https://x.example/a?b=1&amp;c=2" onclick="x()">x</div>)x");
    HtmlDocument document(kept);
    // Asserted because the next line takes the first match, which an empty list does not have.
    ASSERT_EQ(document.select(QStringLiteral("[url]")).size(), 1);
    // The source writes the ampersand as &amp;, and reading the attribute decodes it. The address
    // must come back whole, with both query parameters.
    EXPECT_EQ(document.select(QStringLiteral("[url]")).first().attribute(QStringLiteral("url")),
        QStringLiteral("https://x.example/a?b=1&c=2"));
    EXPECT_FALSE(kept.contains(QStringLiteral("onclick")));
}

// An element that holds nothing (HTML's void elements) takes nothing with
// it, whether it is kept or goes; one that goes with its content takes only
// what lies before its end tag.
TEST(HtmlSanitizer, WhatFollowsAnElementStaysWithItsParent)
{
    // Some of these are kept and others removed, but the rule about what follows is the same for
    // both. The last two add an upper-case spelling and a name with a prefix, which must be
    // treated as empty elements too.
    const char *const voids[] = { "embed", "param", "source", "track", "wbr", "area", "base", "col", "img", "input",
        "link", "meta", "hr", "br", "keygen", "EMBED", "x:embed" };
    for (const char *name : voids) {
        // Written both with and without the closing slash, as the slash must not decide whether
        // the following text becomes content.
        for (const char *written : { "<%1 src=\"https://cdn.example/x\">", "<%1 src=\"https://cdn.example/x\"/>" }) {
            const QString html = QStringLiteral("<div><p>before ") + QString::fromLatin1(written).arg(name)
                + QStringLiteral(" after <b>bold</b> tail</p><p>next</p></div><p>last</p>");
            SCOPED_TRACE(html.toStdString());
            const QString result = sanitized(html);
            const HtmlDocument document(result);
            // The two spaces after "before" are those on either side of the element, which adds no
            // text itself. If it had taken what follows as its content, removing it would lose "
            // after bold tail" or more.
            EXPECT_EQ(document.body().text(), QStringLiteral("before  after bold tailnextlast"))
                << result.toStdString();
            // Exactly one: the bold element behind the void one is neither lost with it nor
            // written twice.
            EXPECT_EQ(document.select(QStringLiteral("b")).size(), 1) << result.toStdString();
            // Nothing is nested inside an element that holds nothing.
            EXPECT_TRUE(document.select(QStringLiteral("img *, wbr *, br *, hr *, col *")).isEmpty())
                << result.toStdString();
        }
    }

    struct Case {
        const char *html;
        const char *text; // the body's text after
    };
    // In the first rows the element goes with its content, and "after" has to remain. The script
    // row has "</p>" inside a string, which must not end the paragraph: the content runs up to the
    // script's own end tag. In the select row the option is never closed, so the end of the select
    // has to close it. The last rows are the opposite case, where the tags go but "fallback" and
    // "in" stay.
    const Case cases[] = {
        { "<p>a<object data=\"https://cdn.example/o\"><p>inside</p></object>after</p><p>next</p>", "aafternext" },
        { "<p>a<iframe src=\"https://cdn.example/f\">inside</iframe>after</p><p>next</p>", "aafternext" },
        { "<p>a<script>if (a<b) x('</p>');</script>after</p><p>next</p>", "aafternext" },
        { "<p>a<noscript>inside</noscript>after</p>", "aafter" },
        { "<p>a<template><p>inside</p></template>after</p>", "aafter" },
        { "<p>a<select><option>inside</select>after</p>", "aafter" },
        { "<p>a<svg><circle r=1></circle><text>inside</text></svg>after</p>", "aafter" },
        { "<p>a<embed src=x><embed src=y><object><param name=p value=v>inside</object>after</p>", "aafter" },
        // unknown elements go and leave their content
        { "<p>a<video src=x><source src=y>fallback</video> after</p>", "afallback after" },
        { "<p>a<o:p></o:p><custom-tag>in</custom-tag> after</p>", "ain after" },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.html);
        const QString result = sanitized(QString::fromUtf8(test.html));
        // Compared as one string, so text that is lost, repeated or out of order fails alike.
        EXPECT_EQ(HtmlDocument(result).body().text().toStdString(), test.text) << result.toStdString();
    }

    // A run of elements that hold nothing is no nesting: the parse goes to the end.
    QString many = QStringLiteral("<p>");
    // 3000 elements in a row. If each were taken to contain the next, they would nest far beyond
    // the depth at which the parser cuts off, and the closing word would be lost.
    for (int i = 0; i < 1000; ++i)
        many += QStringLiteral("<wbr><embed src=x><source>");
    many += QStringLiteral("end</p>");
    const std::optional<HtmlDocument> parsed = HtmlDocument::parse(many);
    ASSERT_TRUE(parsed);
    // Checked beside the text because a parse that gave up part way still returns a document; this
    // flag tells the two apart.
    EXPECT_FALSE(parsed->stoppedEarly());
    EXPECT_EQ(parsed->body().text(), QStringLiteral("end"));
}

} // namespace
