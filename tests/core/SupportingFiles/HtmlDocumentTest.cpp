// The HTML document wrapper: tolerant parsing, XPath, the CSS selector subset.
#include "support/LogCapture.h"

#include "support/QtPrinters.h"

#include "SupportingFiles/CssSelector.h"
#include "SupportingFiles/HtmlDocument.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>
#include <unistd.h>

using namespace orvanta;

namespace {

// Runs queries, edits and serialisation on parsed HTML and compares the results with known ids,
// with literal markup or with a second route to the same answer. Many cases share this markup,
// whose id attributes ids() turns into lists that are easy to compare. stderrOf() checks that
// parser and XPath complaints stay off the process's stderr, while ExpectLog covers the log
// message that a refused query gives. Nodes refer into their document's tree, so an edit through
// one shows in the next query on that document.
const char *const Fixture = R"(<html><body>
<div id="main" class="content wide">
  <p id="p1" class="lead">One <a id="a1" href="http://a.example/x" title="first link">a</a></p>
  <p id="p2" lang="en-US">Two <img id="i1" src="cid:logo" width=1 height=1></p>
  <ul id="list"><li id="l1" class="item">1</li><li id="l2" class="item special">2</li><li id="l3" data-x="it's">3</li></ul>
</div>
<div id="footer" class="content"><p id="p3" class="lead-in">Three</p><span id="s1" data-q='say "hi"'>s</span></div>
</body></html>)";

// A node without an id adds an empty string, so an unexpected match still changes the list and
// fails the comparison.
QStringList ids(const QList<HtmlNode> &nodes)
{
    QStringList result;
    for (const HtmlNode &node : nodes)
        result.append(node.attribute("id"));
    return result;
}

// Runs work with this process's stderr sent to a file, and returns what
// reached it other than the lines of our own log.
template<typename Work> QByteArray stderrOf(Work work)
{
    // The directory is removed when this object goes out of scope, so the captured file has to be
    // read before the function returns.
    QTemporaryDir dir;
    const QString path = dir.filePath("stderr");
    // Text still buffered from before must go to the real stderr; flushed after the switch, it
    // would count as output of work.
    std::fflush(stderr);
    // The duplicate keeps the real stderr open while descriptor 2 points at the file. Switching
    // the descriptor, not just the stream, also catches code that writes to it directly.
    const int saved = dup(STDERR_FILENO);
    FILE *file = std::fopen(QFile::encodeName(path).constData(), "w");
    dup2(fileno(file), STDERR_FILENO);
    work();
    // Flushed before the descriptor is switched back, or the tail of the output would miss the
    // file and land on the real stderr.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::fclose(file);
    QFile read(path);
    read.open(QIODevice::ReadOnly);
    QByteArray foreign;
    for (const QByteArray &line : read.readAll().split('\n')) {
        // Log lines carry the category name and are dropped, so a test can expect a logged warning
        // and still demand that nothing else was printed.
        if (!line.isEmpty() && !line.contains("orvanta.system"))
            foreign += line + '\n';
    }
    return foreign;
}

} // namespace

TEST(CssSelector, SelectsByTagClassIdAttributeAndCombinator)
{
    // Results come in document order, whatever the order in the selector: "p, li.item" gives p1,
    // p2, l1, l2, p3, with the list items between the paragraphs. Attribute operators work on
    // whole parts: the title "first link" has the word link but not lin, and lang "en-US" answers
    // to |=en but not to |=e. An empty *= value selects nothing, although every string contains
    // the empty one.
    const HtmlDocument document(QString::fromUtf8(Fixture));
    struct Case {
        const char *selector;
        QStringList expected;
    } cases[] = {
        { "p", { "p1", "p2", "p3" } },
        { "P", { "p1", "p2", "p3" } },
        { "#main p", { "p1", "p2" } },
        { "#footer > p", { "p3" } },
        { "body > p", {} },
        { ".lead", { "p1" } },
        { ".content.wide", { "main" } },
        { "div.content", { "main", "footer" } },
        { "li.item.special", { "l2" } },
        { "[href]", { "a1" } },
        { "a[href^='http://']", { "a1" } },
        { "img[src$=logo]", { "i1" } },
        { "a[title~=link]", { "a1" } },
        { "[title~=lin]", {} },
        { "[href*=example]", { "a1" } },
        { "[href*='']", {} },
        { "[lang|=en]", { "p2" } },
        { "[lang|=e]", {} },
        { "[data-x=\"it's\"]", { "l3" } },
        { "[data-q='say \"hi\"']", { "s1" } },
        { "[ data-q = 'say \"hi\"' ]", { "s1" } },
        { "li + li", { "l2", "l3" } },
        { "#l1 ~ li", { "l2", "l3" } },
        { "#l1 + .item", { "l2" } },
        { "#l2 + .item", {} },
        { "p, li.item", { "p1", "p2", "l1", "l2", "p3" } },
        { "*[width='1'][height='1']", { "i1" } },
        { "div#footer   span", { "s1" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.selector);
        EXPECT_EQ(ids(document.select(c.selector)), c.expected);
    }
}

// Lists of element names and a lone attribute, the head and the body, are
// found by walking the tree: node for node what their XPath finds, from the
// document or a node, in markup mail brings and after edits.
TEST(CssSelector, NameListsAndOneAttributeFindWhatTheirXPathFinds)
{
    // The inputs vary what a tree walk could get wrong: upper-case tags, elements within svg, a
    // tag inside a comment, content after the closing body tag, bare text, a frameset and unclosed
    // nested links.
    const char *const documents[] = {
        Fixture,
        R"(<!DOCTYPE html><html><head><META charset="x"><link rel=a><BASE href="/"><script>x</script></head>
<body CONTENTEDITABLE><p contenteditable="true">p<object><embed src=e><param></object><svg><a>in svg</a></svg>
<o:p>office</o:p><picture><img src=p></picture><IFRAME src=f></iframe><!-- <a> -->
<table><tr><td><a href=x contenteditable>cell</a></td></tr></table></p><meta name=late><canvas><audio><video>
</body></html><a>after</a><body>second</body>)",
        "text only",
        "<frameset><frame src=x></frameset>",
        "<a><a><a><b><a></a></b></a></a></a><img><img>",
    };
    // Each entry is a list of element names or a single attribute. Upper case and stray white
    // space are mixed in because the walk has to normalise them just as the XPath translation
    // does.
    const char *const selectors[]
        = { "a", "link, meta, script, video, audio, canvas, iframe, picture, svg, object, embed, base", "img",
              "[contenteditable]", "body", " P ,\tb\n", "[CONTENTEDITABLE]", "o-p", "[src]" };
    // Counts the matches over all documents. Two empty lists compare equal, so without the minimum
    // at the end the test could pass while finding nothing.
    qsizetype found = 0;
    QList<QString> all;
    for (const char *selector : selectors)
        all.append(QString::fromUtf8(selector));
    // One not of names alone: each is asked on its own.
    QList<QString> mixed = all;
    // The added selector has a combinator, so the whole list no longer consists of names and
    // attributes. The earlier entries must give the same answers in this company.
    mixed.append(QStringLiteral("td > a"));
    for (const char *html : documents) {
        HtmlDocument document(QString::fromUtf8(html));
        // An element taken out with what it holds is no longer found.
        const QList<HtmlNode> embedded = document.select("embed");
        // In the second document the object holds the embed, so taking the object out detaches
        // both. The later comparisons then run on an edited tree.
        if (const QList<HtmlNode> objects = document.select("object"); !objects.isEmpty())
            HtmlNode(objects.first()).removeFromParent();
        // These nodes were selected before the removal. They can still be asked afterwards and
        // must report that they are detached.
        for (const HtmlNode &each : embedded)
            EXPECT_FALSE(each.isInDocument());
        for (const HtmlNode &each : document.select("*"))
            EXPECT_TRUE(each.isInDocument());
        EXPECT_FALSE(HtmlNode().isInDocument());
        for (const QList<QString> &asked : { all, mixed }) {
            const QList<QList<HtmlNode>> each = document.selectEach(asked);
            const QList<QList<HtmlNode>> inBody = document.body().selectEach(asked);
            // Asserted, not just expected, because the loop below indexes both lists by the
            // position of the selector.
            ASSERT_EQ(each.size(), asked.size());
            ASSERT_EQ(inBody.size(), asked.size());
            for (qsizetype i = 0; i < asked.size(); ++i) {
                SCOPED_TRACE(asked[i].toStdString());
                EXPECT_EQ(each[i], document.select(asked[i]));
                EXPECT_EQ(inBody[i], document.body().select(asked[i]));
            }
        }
        // value(0) gives a null node for an empty result, so a document without a head compares
        // null with null instead of reading past the end of a list.
        EXPECT_EQ(document.head(), document.xpath("/html/head").value(0));
        EXPECT_EQ(document.body(), document.xpath("/html/body").value(0));
        const QList<HtmlNode> divs = document.xpath("//div | //p");
        // Three kinds of context: the root element, the first div or paragraph, and an attribute
        // node, which has no descendants. Where a document lacks one of them a null node takes its
        // place, and both routes must agree on that too.
        const QList<HtmlNode> contexts { document.documentElement(), divs.isEmpty() ? HtmlNode() : divs.first(),
            document.xpath("//@src").value(0) };
        for (const char *selector : selectors) {
            SCOPED_TRACE(std::string(html).substr(0, 40) + " / " + selector);
            // The translated expression is the reference here: select() may answer by walking the
            // tree, but it must give the same nodes in the same order as this XPath.
            const std::optional<QString> expression = CssSelector::toXPath(selector);
            ASSERT_TRUE(expression.has_value());
            const QList<HtmlNode> selected = document.select(selector);
            EXPECT_EQ(selected, document.xpath(*expression));
            found += selected.size();
            for (const HtmlNode &context : contexts) {
                SCOPED_TRACE(context.name().toStdString());
                EXPECT_EQ(context.select(selector), context.xpath(*expression));
            }
        }
    }
    EXPECT_GT(found, 40);
}

TEST(CssSelector, RejectsWhatIsOutsideTheSubset)
{
    // Each string fails for its own reason, such as a combinator with nothing on one side, an
    // empty part of a list, a missing value, an unclosed quote or an id that starts with a digit.
    // An empty optional tells the caller so, and no partial translation comes back.
    for (const char *selector : { "", "p:first-child", "a[", "p >", "> p", ",", "p,", "[href=]", "ns|a", "#1", "p..x",
             "a[href='x]", "a[href^^=x]", "p::before" }) {
        SCOPED_TRACE(selector);
        EXPECT_FALSE(CssSelector::toXPath(selector));
    }
    const HtmlDocument document(QString::fromUtf8(Fixture));
    // Through select() the same refusal shows as a logged warning and an empty list, so one
    // unsupported selector does not disturb its caller.
    test::ExpectLog expected("orvanta.system", "unsupported CSS selector");
    EXPECT_TRUE(document.select("p:first-child").isEmpty());
}

TEST(CssSelector, SelectsWithinANode)
{
    const HtmlDocument document(QString::fromUtf8(Fixture));
    const QList<HtmlNode> main = document.select("#main");
    ASSERT_EQ(main.size(), 1);
    EXPECT_EQ(ids(main.first().select("li")), QStringList({ "l1", "l2", "l3" }));
    // The context is itself a div and is not among its own results, which hold descendants only.
    // The one span lies in the footer, outside this subtree.
    EXPECT_TRUE(main.first().select("div").isEmpty());
    EXPECT_TRUE(main.first().select("span").isEmpty());
}

TEST(HtmlDocument, ReadsRealMailMarkup)
{
    // Unquoted values, upper-case names, an entity and unclosed p and b tags in one line. Names
    // are folded to lower case, while values keep theirs, which is why the class selector below
    // says Note.
    const HtmlDocument document("<DIV CLASS=Note Data-Id=7>caf\u00e9 &amp; <br>more<p>unclosed <b>bold</DIV>");
    const QList<HtmlNode> divs = document.select("div.Note");
    ASSERT_EQ(divs.size(), 1);
    const HtmlNode div = divs.first();
    EXPECT_EQ(div.name(), "div");
    EXPECT_EQ(div.attribute("data-id"), "7");
    EXPECT_EQ(div.attribute("DATA-ID"), "7");
    EXPECT_TRUE(div.hasAttribute("class"));
    EXPECT_FALSE(div.hasAttribute("style"));
    // A missing attribute reads as an empty string, so only hasAttribute() can tell it from one
    // that is present but empty.
    EXPECT_EQ(div.attribute("style"), "");
    const QList<std::pair<QString, QString>> attributes = { { "class", "Note" }, { "data-id", "7" } };
    EXPECT_EQ(div.attributes(), attributes);
    // Text is joined without separators: the br adds no space or line break, and "more" runs
    // straight into "unclosed" from the next paragraph.
    EXPECT_EQ(div.text(), QStringLiteral("caf\u00e9 & moreunclosed bold"));
    EXPECT_EQ(div.parent(), document.body());
    EXPECT_EQ(document.body().parent(), document.documentElement());

    QStringList childNames;
    // children() gives elements only; the text before and after the br is not in the list.
    for (const HtmlNode &child : div.children())
        childNames.append(child.name());
    EXPECT_EQ(childNames, QStringList({ "br", "p" }));

    EXPECT_EQ(document.select("b").first().outerHtml(), "<b>bold</b>");
    EXPECT_EQ(document.select("p").first().innerHtml(), "unclosed <b>bold</b>");
}

TEST(HtmlDocument, SerialisesWithoutInventingADoctype)
{
    const HtmlDocument plain("<p title=\"a&quot;b\">x &lt; y</p>");
    // The fragment gains html and body but no doctype. A value that holds a double quote is
    // written between single quotes, and the less-than sign in the text stays escaped.
    EXPECT_EQ(plain.toHtml(), "<html><body><p title='a\"b'>x &lt; y</p></body></html>\n");
    // Writing must be stable: parsing the output and writing it again gives the same string, so
    // repeated round trips do not pile up changes.
    const HtmlDocument reparsed(plain.toHtml());
    EXPECT_EQ(reparsed.toHtml(), plain.toHtml());
}

TEST(HtmlDocument, IgnoresCharsetClaimsAndOutsideEntities)
{
    // The input is a QString and thus already decoded. If the parser obeyed the meta tag it would
    // decode the text a second time and garble both the accented letter and the Japanese one.
    const HtmlDocument latin("<meta charset=\"iso-8859-1\"><p>caf\u00e9 \u65e5</p>");
    EXPECT_EQ(latin.select("p").first().text(), QStringLiteral("caf\u00e9 \u65e5"));

    QTemporaryDir dir;
    const QString secretPath = dir.filePath("secret.txt");
    QFile secret(secretPath);
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("MARKER-7d41");
    // Closed first so that the marker is on disk before the parse. The entity then names a file
    // that exists and can be read, and its absence from the output means that it was not pulled
    // in.
    secret.close();
    const QString html = QStringLiteral("<!DOCTYPE html [<!ENTITY x SYSTEM \"file://%1\">]><p>&x;</p>").arg(secretPath);
    const HtmlDocument document(html);
    EXPECT_FALSE(document.toHtml().contains("MARKER"));
    EXPECT_FALSE(document.body().text().contains("MARKER"));
}

TEST(HtmlDocument, XPathGivesNodesOrNothing)
{
    const HtmlDocument document(QString::fromUtf8(Fixture));
    const QList<HtmlNode> hrefs = document.xpath("//a/@href");
    ASSERT_EQ(hrefs.size(), 1);
    // An expression may end in attributes. Such a node gives the attribute's name and, as its
    // text, the value, but it is no element.
    EXPECT_EQ(hrefs.first().name(), "href");
    EXPECT_FALSE(hrefs.first().isElement());
    EXPECT_EQ(hrefs.first().text(), "http://a.example/x");

    const HtmlNode list = document.select("#list").first();
    // The expression is relative to the list node, so positions count among its own li children:
    // the second and third of three.
    EXPECT_EQ(ids(list.xpath("li[position() > 1]")), QStringList({ "l2", "l3" }));

    {
        test::ExpectLog expected("orvanta.system", "does not compile");
        QList<HtmlNode> found;
        // libxml2's own complaint must not reach stderr either.
        const QByteArray noise = stderrOf([&] { found = document.xpath("//["); });
        EXPECT_TRUE(found.isEmpty());
        EXPECT_TRUE(noise.isEmpty()) << noise.toStdString();
    }
    {
        test::ExpectLog expected("orvanta.system", "does not select nodes");
        // count() yields a number, which has no nodes to list, so the result is empty and the
        // reason is logged.
        EXPECT_TRUE(document.xpath("count(//p)").isEmpty());
    }
}

// A document answers all its queries through one XPath context: each query
// sees its own context node and positions only, also right after one that did
// not compile, one that gave no nodes, or a change to the tree.
TEST(HtmlDocument, QueriesInTurnKeepTheirOwnContext)
{
    struct Case {
        const char *context; // a selector, or nothing for the document
        const char *expression;
        QStringList ids;
        const char *log = nullptr;
    };
    // The order matters, as each row runs on what the one before left behind: a failed compile is
    // followed by a relative query, and so is an expression that gives a number. "//p[1]" gives p1
    // and p3 because the position counts per parent. From p1, "following::*[2]" skips the link
    // inside it, passes p2 and ends at i1.
    const Case cases[] = {
        { "#list", "li[position() > 1]", { "l2", "l3" } },
        { "#main", "descendant::p[last()]", { "p2" } },
        { nullptr, "//p[1]", { "p1", "p3" } },
        { "#list", "//[", {}, "does not compile" },
        { "#footer", "*", { "p3", "s1" } },
        { "#l2", "preceding-sibling::li | following-sibling::li", { "l1", "l3" } },
        { nullptr, "count(//p)", {}, "does not select nodes" },
        { "#p2", "../*[position() = last()]", { "list" } },
        { "#footer", "span[position() = last()]", { "s1" } },
        { "#p1", "following::*[2]", { "i1" } },
    };
    const HtmlDocument document(QString::fromUtf8(Fixture));
    const auto run = [&](const HtmlDocument &on, const Case &each) {
        // Filled only for rows that name a message, and kept alive to the end of the call so that
        // it is in place while the query runs.
        std::optional<test::ExpectLog> expected;
        if (each.log)
            expected.emplace("orvanta.system", each.log);
        return ids(each.context ? on.select(each.context).first().xpath(each.expression) : on.xpath(each.expression));
    };
    // The second round also puts the first query behind the last one, and shows that the earlier
    // failures left nothing lasting.
    for (int round = 0; round < 2; ++round) {
        for (const Case &each : cases)
            EXPECT_EQ(run(document, each), each.ids) << each.expression << " in round " << round;
    }

    document.select("#l1").first().removeFromParent();
    // With l1 gone, l2 has become the first child; a position or node list remembered from the
    // rounds above would still say l1.
    EXPECT_EQ(ids(document.select("#list").first().xpath("li[1]")), QStringList({ "l2" }));
    EXPECT_EQ(ids(document.xpath("//li")), QStringList({ "l2", "l3" }));
}

TEST(HtmlDocument, AnyInputGivesADocument)
{
    const HtmlDocument empty("");
    // Empty input yields a document without a root. Everything asked of it, or of a null node,
    // answers with null or empty instead of failing.
    EXPECT_TRUE(empty.documentElement().isNull());
    EXPECT_TRUE(empty.body().isNull());
    EXPECT_TRUE(empty.select("p").isEmpty());
    EXPECT_EQ(empty.toHtml().trimmed(), "");
    EXPECT_TRUE(HtmlNode().xpath("//p").isEmpty());
    EXPECT_EQ(HtmlNode().text(), "");

    const QByteArray noise = stderrOf([] {
        // Stray brackets, an open quote, an unclosed comment and bad character references: the
        // parse must still leave something to write, without printing its complaints.
        const HtmlDocument broken("<<<>>><p <a href='x></table></td><!-- <![CDATA[ &#xD800; &bogus; </");
        EXPECT_FALSE(broken.toHtml().isEmpty());
    });
    EXPECT_TRUE(noise.isEmpty()) << noise.toStdString();

    QString deep;
    // 100000 open tags go in, but only 255 div elements remain. The limit on depth keeps work that
    // follows the nesting, such as writing the tree, bounded for any input.
    for (int i = 0; i < 100000; ++i)
        deep.append(QStringLiteral("<div>"));
    deep.append(QStringLiteral("bottom"));
    const HtmlDocument nested(deep);
    EXPECT_EQ(nested.select("div").size(), 255);
    EXPECT_TRUE(nested.toHtml().startsWith("<html><body><div><div>"));
}

TEST(HtmlDocument, EditsAttributesInPlace)
{
    const HtmlDocument document(
        "<div id=d><IMG ID=i SRC=\"cid:old\" Data-Mark=\"1\" width=10><p id=p>text</p></div><!-- note -->");
    HtmlNode image = document.select("#i").first();

    // The upper-case name finds the existing src, so the value changes in place and the attribute
    // stays second. A new name, as on the next line, goes to the end.
    image.setAttribute("SRC", "/folder/new");
    image.setAttribute("data-added", "x");
    EXPECT_EQ(image.attribute("src"), "/folder/new");
    const QList<std::pair<QString, QString>> expected
        = { { "id", "i" }, { "src", "/folder/new" }, { "data-mark", "1" }, { "width", "10" }, { "data-added", "x" } };
    EXPECT_EQ(image.attributes(), expected);

    image.removeAttribute("Data-MARK");
    // Removing an attribute that is not there does nothing, so callers need not ask first.
    image.removeAttribute("absent");
    EXPECT_FALSE(image.hasAttribute("data-mark"));
    EXPECT_EQ(document.select("#d").first().innerHtml(),
        "<img id=\"i\" src=\"/folder/new\" width=\"10\" data-added=\"x\"><p id=\"p\">text</p>");

    // Selected again from the shared tree, the edit is there.
    EXPECT_EQ(document.select("[data-added]").first(), image);

    // Text and attribute nodes are no elements: nothing changes.
    HtmlNode text = document.xpath("//p/text()").first();
    // Both calls are made on a text node. The paragraph around it must not receive the attribute
    // in its place.
    text.setAttribute("x", "y");
    text.removeAttribute("x");
    EXPECT_EQ(document.select("#p").first().outerHtml(), "<p id=\"p\">text</p>");
}

TEST(HtmlDocument, SetValuesCannotBreakOutOfTheAttribute)
{
    // The value tries each way out of an attribute: both kinds of quote, a closing bracket, new
    // tags, and a literal "&amp;" that must not turn into a plain ampersand.
    const QString hostile = QStringLiteral("a\" onload=\"alert(1)\"><script>x</script><b '&amp;");
    const HtmlDocument document("<p><span id=s>t</span></p>");
    HtmlNode span = document.select("#s").first();
    span.setAttribute("title", hostile);

    // Only a second parse shows whether the escaping holds. The value has to come back character
    // for character, with no new attribute or element beside it.
    const HtmlDocument reparsed(document.body().innerHtml());
    const QList<HtmlNode> spans = reparsed.select("span");
    ASSERT_EQ(spans.size(), 1);
    EXPECT_EQ(spans.first().attribute("title"), hostile);
    EXPECT_FALSE(spans.first().hasAttribute("onload"));
    EXPECT_TRUE(reparsed.select("script").isEmpty());
    EXPECT_TRUE(reparsed.select("b").isEmpty());
}

TEST(HtmlDocument, ParseGivesTheDocumentTheParserMakes)
{
    for (const char *html : { "", "   ", "plain words", "<div>signature</div>", "<head><title>t</title></head>" }) {
        SCOPED_TRACE(html);
        const std::optional<HtmlDocument> parsed = HtmlDocument::parse(html);
        ASSERT_TRUE(parsed);
        const HtmlDocument constructed(html);
        // The constructor and parse() must agree for blank input as well: even an empty string
        // gives an engaged optional that holds a document with a null body.
        EXPECT_EQ(parsed->toHtml(), constructed.toHtml());
        EXPECT_EQ(parsed->body().isNull(), constructed.body().isNull());
    }
    EXPECT_TRUE(HtmlDocument::parse("").value().body().isNull());
    EXPECT_EQ(HtmlDocument::parse("plain words").value().body().innerHtml(), "<p>plain words</p>");
}

TEST(HtmlDocument, AnElementMovesInFrontOfAnotherOnlyWithinTheDocument)
{
    const auto bodyOf = [](const HtmlDocument &document) { return document.body().innerHtml(); };
    const QString page = "<div id=\"a\"><p id=\"in\">x</p></div><div id=\"b\"></div>";
    {
        HtmlDocument document(page);
        // The target lies inside another element, so the div changes parents: from sibling of #a
        // it becomes a child of #a, just before the paragraph.
        document.select("#b").first().insertBefore(document.select("#in").first());
        EXPECT_EQ(bodyOf(document), "<div id=\"a\"><div id=\"b\"></div><p id=\"in\">x</p></div>");
    }
    {
        // Into itself: nothing moves.
        HtmlDocument document(page);
        // The target is a descendant of the node to be moved; carrying this out would make #a its
        // own ancestor and cut the pair off from the tree.
        document.select("#a").first().insertBefore(document.select("#in").first());
        EXPECT_EQ(bodyOf(document), HtmlDocument(page).body().innerHtml());
    }
    {
        // A node taken out stays out; before one taken out, nothing moves.
        HtmlDocument document(page);
        HtmlNode gone = document.select("#in").first();
        gone.removeFromParent();
        // The handle outlives the removal, but the node is no longer part of the document. It is
        // refused first as the one to move and then as the target.
        gone.insertBefore(document.select("#b").first());
        document.select("#b").first().insertBefore(gone);
        EXPECT_EQ(bodyOf(document), "<div id=\"a\"></div><div id=\"b\"></div>");
    }
    {
        // Another document's node, a null one.
        HtmlDocument document(page);
        const HtmlDocument other(page);
        // The node comes from a separate tree with identical markup. The ids match, so only the
        // document it belongs to can rule it out.
        document.select("#b").first().insertBefore(other.select("#in").first());
        document.select("#b").first().insertBefore(HtmlNode());
        EXPECT_EQ(bodyOf(document), HtmlDocument(page).body().innerHtml());
    }
}
