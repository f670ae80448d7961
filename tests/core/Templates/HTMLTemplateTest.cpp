// The HTML cards: a pasted link's page read into a card (its metadata rules,
// failures, addresses refused before any request, size and time limits) from
// pages the service double serves on loopback, the rendering with our
// template, hostile metadata kept as text, and the attachment cards.
#include "Templates/HTMLTemplate.h"

#include "Base/Network/APIError.h"
#include "Base/Network/NetworkError.h"
#include "Observables/TimeoutError.h"
#include "SupportingFiles/HtmlDocument.h"

#include "support/Fixtures.h"
#include "support/LogCapture.h"
#include "support/Outcome.h"
#include "support/ServiceRequestFixture.h"
#include "support/Wait.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QSet>

using namespace orvanta;
using namespace orvanta::test;

namespace {

using namespace std::chrono_literals;

// Turns served pages and in-memory attachments into cards and checks the fields and the HTML that
// result. A link test registers a page with page() and gives its address to read(), which makes a
// card, subscribes to parseUrl and waits for the stream to end. The card comes back with the
// error, if there was one, so a half-filled card can be inspected too. Attachment tests skip the
// page and build an Attachment directly. Rendered cards are parsed again as HTML, so the checks
// look at elements, attributes and text. The time limit is tested by advancing the clock.
class HTMLTemplateTest : public ServiceRequestFixture {
protected:
    // Serves html at /service/page/<name> and gives its address.
    QString page(const QString &name, const QByteArray &html, int status = 200)
    {
        // The bytes go out as given under a UTF-8 content type, so a case can serve a body that
        // contradicts its header. Each name is a route of its own, which is why the loops below
        // number their pages.
        service.allow("GET", "/service/page/" + name).reply(HttpReply::raw(status, html, "text/html; charset=utf-8"));
        return service.url("/service/page/" + name).toString();
    }

    // Reads the page into a new card; the card and how its stream ended.
    std::pair<std::shared_ptr<HTMLTemplate>, std::optional<Error>> read(const QString &address)
    {
        // Making the card fetches nothing that the tests wait for; the fields come from parseUrl,
        // whose stream carries only an Empty as its sign of success.
        std::shared_ptr<HTMLTemplate> card = HTMLTemplate::make(address);
        Outcome<Empty> outcome;
        outcome.subscribe(card->parseUrl(address));
        EXPECT_TRUE(outcome.waitForEnd());
        // Success means exactly one value before the end. A failed read is not checked for values
        // here; the caller judges the error.
        if (!outcome.error()) {
            EXPECT_EQ(outcome.values().size(), 1u);
        }
        return { card, outcome.error() };
    }

    // False for no error as well as for an error of another type, so a read that succeeds cannot
    // pass for a refusal.
    static bool isClientError(const std::optional<Error> &error)
    {
        const APIError *cause = error ? error->as<APIError>() : nullptr;
        return cause && cause->kind() == APIError::Case::clientError;
    }
};

// Title, description and image follow the same rule: of the meta elements that set a field, the
// last in document order wins, and the title element counts only when none of them sets the title.
TEST_F(HTMLTemplateTest, MetadataOverridesTheTitleAndTheLastMetaElementWins)
{
    struct Case {
        const char *name;
        QByteArray head;
        const char *title;
        const char *description;
        // Null means the card must have no image at all.
        const char *image;
    };
    // The second case writes the property once in lower and once in mixed case; "second" wins only
    // if both spellings are taken as the same name. In the fourth, og:title gives "og" and the
    // later name="title" replaces it with "named", so neither form outranks the other and position
    // decides.
    const Case cases[] = {
        { "og:title over the title element",
            R"(<title>Element</title><meta property="og:title" content="Graph"><meta name="description" content="d">)",
            "Graph", "d", nullptr },
        { "the later og:description",
            R"(<title>T</title><meta property="og:description" content="first">)"
            R"(<meta property="OG:Description" content="second">)",
            "T", "second", nullptr },
        { "twitter after og",
            R"(<title>T</title><meta property="og:description" content="og"><meta name="twitter:description" content="tw">)"
            R"(<meta property="og:image" content="https://i.example/og.png">)"
            R"(<meta name="twitter:image:src" content="https://i.example/tw.png">)",
            "T", "tw", "https://i.example/tw.png" },
        { "a name title after og:title",
            R"(<meta property="og:title" content="og"><meta name="title" content="named"><meta name="description" content="d">)",
            "named", "d", nullptr },
        { "meta without content is no value",
            R"(<title>T</title><meta name="description"><meta property="og:description" content="only">)", "T", "only",
            nullptr },
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto [card, error]
            = read(page(QString::number(++n), "<html><head>" + c.head + "</head><body>x</body></html>"));
        // Stops the whole test, since the fields compared below mean nothing after a failed read.
        ASSERT_FALSE(error) << error->description().toStdString();
        EXPECT_EQ(card->title, QString(c.title));
        EXPECT_EQ(card->description, QString(c.description));
        // Compared as optionals, so a missing image differs from an image with an empty address.
        EXPECT_EQ(card->imageUrl, c.image ? std::optional(QString(c.image)) : std::nullopt);
        // None of these heads names a site, so the name comes from the host of the page's address.
        EXPECT_EQ(card->siteName, QString("127.0.0.1"));
    }
}

// Icons go the other way from metadata: the first matching link is kept and later ones are
// ignored.
TEST_F(HTMLTemplateTest, TouchIconsAreMadeWholeAndTheFirstWins)
{
    struct Case {
        const char *links;
        QString expected; // "%1" is the page's host
    };
    // An address starting with two slashes takes only the page's scheme, one starting with a
    // single slash takes scheme and host, and a full address stays as it is. A plain rel="icon" is
    // passed over even when it comes first. The last case expects no icon, because the rel value
    // is compared with its case, unlike the meta properties above.
    const Case cases[] = {
        { R"(<link rel="apple-touch-icon" href="//cdn.example/icon.png">)", "http://cdn.example/icon.png" },
        { R"(<link rel="apple-touch-icon-precomposed" href="/icons/a.png">)", "http://%1/icons/a.png" },
        { R"(<link rel="apple-touch-icon" href="https://full.example/i.png">)", "https://full.example/i.png" },
        { R"(<link rel="icon" href="/no.png"><link rel="apple-touch-icon" href="/first.png">)"
          R"(<link rel="apple-touch-icon" href="/second.png">)",
            "http://%1/first.png" },
        { R"(<link rel="Apple-touch-icon" href="/case.png">)", QString() },
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.links);
        // Title and description are in each page because a read without them fails, and the icon
        // could then not be checked on its own.
        const auto [card, error] = read(page("icon" + QString::number(++n),
            QByteArray("<html><head><title>T</title><meta name=description content=d>") + c.links + "</head></html>"));
        ASSERT_FALSE(error);
        if (c.expected.isEmpty())
            EXPECT_FALSE(card->siteIcon);
        else
            EXPECT_EQ(card->siteIcon, QString(c.expected).replace("%1", "127.0.0.1"));
    }
}

// A card needs a title and a description from a page that can be decoded; the HTTP status alone
// does not decide it.
TEST_F(HTMLTemplateTest, WhatMakesACardAndWhatDoesNot)
{
    // An error page with title and description is still a card.
    const auto [errorCard, errorPageError]
        = read(page("missing", "<head><title>Not here</title><meta name=description content=gone></head>", 404));
    EXPECT_FALSE(errorPageError);
    EXPECT_EQ(errorCard->title, QString("Not here"));

    struct Case {
        const char *name;
        QByteArray body;
    };
    // The "not UTF-8" page has both title and description, so only its encoding can make it fail:
    // the byte E9 followed by "<" is no valid UTF-8 sequence. The other cases lack at least the
    // description.
    const Case failures[] = {
        { "no description", "<html><head><title>Only a title</title></head></html>" },
        { "empty", "" },
        { "no head", "<p>just text</p>" },
        { "not UTF-8", "<html><head><title>caf\xE9</title><meta name=description content=d></head></html>" },
        { "not HTML", "\x89PNG\r\n\x1a\n\x00\x00" },
    };
    int n = 0;
    for (const Case &c : failures) {
        SCOPED_TRACE(c.name);
        const auto [card, error] = read(page("bad" + QString::number(++n), c.body));
        EXPECT_TRUE(isClientError(error));
    }
    // The title read before the failure stays on the card.
    const auto [partial, partialError] = read(page("partial", "<head><title>Kept</title></head>"));
    EXPECT_TRUE(isClientError(partialError));
    EXPECT_EQ(partial->title, QString("Kept"));
}

TEST_F(HTMLTemplateTest, PastedTextIsTrimmedAndOnlyWebAddressesAreFetched)
{
    const QString address = page("trimmed", "<head><title>T</title><meta name=description content=d></head>");
    std::shared_ptr<HTMLTemplate> card = HTMLTemplate::make(address);
    Outcome<Empty> outcome;
    // The spaces, line break and tab around the address must be gone before the request and also
    // from the card's url, which is compared with the bare address below.
    outcome.subscribe(card->parseUrl("  " + address + "\n\t"));
    ASSERT_TRUE(outcome.waitForEnd());
    EXPECT_FALSE(outcome.error());
    EXPECT_EQ(card->url, address);

    // Taken after the one good fetch. The final count of before + 1 then shows that the refused
    // texts sent nothing and that only the redirecting page itself was asked for.
    const int before = service.requestCount();
    // Local files, resources, scripts, another network scheme, plain words and a null string all
    // end with the same client error.
    for (const QString &text : { QString("file:///etc/passwd"), QString("qrc:/orvanta-core-html/link_preview.html"),
             QString("javascript:alert(1)"), QString("not a link"), QString("ftp://example.com/x"), QString() }) {
        SCOPED_TRACE(text.toStdString());
        std::shared_ptr<HTMLTemplate> refused = HTMLTemplate::make(text);
        Outcome<Empty> failed;
        failed.subscribe(refused->parseUrl(text));
        ASSERT_TRUE(failed.waitForEnd());
        EXPECT_TRUE(isClientError(failed.error()));
    }
    // A redirect to another scheme is refused too.
    service.allow("GET", "/service/page/redirect")
        .reply(HttpReply::empty(302).withHeader("Location", "file:///etc/passwd"));
    // The first address is an ordinary web address and is fetched; the refusal comes when the
    // Location header names a file.
    const auto [redirected, redirectError] = read(service.url("/service/page/redirect").toString());
    EXPECT_TRUE(isClientError(redirectError)) << (redirectError ? redirectError->description().toStdString() : "none");
    EXPECT_EQ(service.requestCount(), before + 1);
}

TEST_F(HTMLTemplateTest, AHugePageIsReadUpToItsLimitAndASilentOneTimesOut)
{
    // Title and description stand before 3 MiB of filler (3145728 bytes), so they are already read
    // when the limit cuts the body. The missing end tags do not matter either.
    QByteArray huge = "<html><head><title>Big</title><meta name=description content=d></head><body>";
    huge += QByteArray(3 * 1024 * 1024, 'x');
    const auto [big, bigError] = read(page("huge", huge));
    EXPECT_FALSE(bigError);
    EXPECT_EQ(big->title, QString("Big"));

    // A streamed reply stays open until finish() is called, so the page can begin and then fall
    // silent.
    ServiceExpectation silent = service.expect("GET", "/service/page/silent").reply(HttpReply::streamed(200));
    // The text given here plays no part, because parseUrl gets the real address.
    std::shared_ptr<HTMLTemplate> card = HTMLTemplate::make("x");
    Outcome<Empty> outcome;
    outcome.subscribe(card->parseUrl(service.url("/service/page/silent").toString()));
    ASSERT_TRUE(service.waitForRequests(service.requestCount()));
    // The request has to arrive before send() below, which writes into its open reply.
    ASSERT_TRUE(waitFor([&] { return silent.calls() == 1; }));
    // Part of a page does not end the read: it is still open at 14 s and times out at 14 + 1 = 15
    // s.
    silent.send("<html><head><title>Never ends");
    clock.advance(14s);
    EXPECT_FALSE(outcome.ended());
    clock.advance(1s);
    ASSERT_TRUE(outcome.waitForEnd());
    EXPECT_TRUE(outcome.error() && outcome.error()->is<TimeoutError>());
    // The time-out lets go of the fetch on the main thread a moment later;
    // a fetch still open when the process ends leaves its HTTP thread's
    // objects behind.
    ASSERT_TRUE(waitFor([] {
        // Qt destroys objects released with deleteLater only when their DeferredDelete events are
        // delivered, so they are sent by hand on each try until no access manager is left.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return QCoreApplication::instance()->findChildren<QNetworkAccessManager *>().isEmpty();
    }));
    silent.finish();
}

TEST_F(HTMLTemplateTest, HostileMetadataStaysTextInTheCard)
{
    // The title tries to close an attribute and open a script, the description carries an element
    // with a handler, and the image address is a script.
    const QByteArray head = R"x(<title>"><script>alert(1)</script></title>)x"
                            R"x(<meta name="description" content="<img src=x onerror=alert(2)> &quot;quoted&quot;">)x"
                            R"x(<meta property="og:image" content="javascript:alert(3)">)x";
    const auto [card, error] = read(page("hostile", "<html><head>" + head + "</head></html>"));
    ASSERT_FALSE(error);
    const QString html = card->toHtml();
    ASSERT_FALSE(html.isEmpty());
    const HtmlDocument document(html);
    const QList<HtmlNode> cards = document.select(".ov-preview-div");
    ASSERT_EQ(cards.size(), 1);
    // The card's id and url are written into the markup as attributes, so a rendered card can be
    // matched to its object.
    EXPECT_EQ(cards.first().attribute("id"), card->id);
    EXPECT_EQ(cards.first().attribute("url"), *card->url);
    // Only what the template writes: no element or attribute of the page's.
    QSet<QString> elements;
    QSet<QString> attributes;
    for (const HtmlNode &element : document.xpath("//body//*")) {
        elements.insert(element.name());
        for (const auto &[name, value] : element.attributes())
            attributes.insert(name);
    }
    // Whole sets are compared, so an extra name fails and so does a missing one. A script element
    // or an onerror attribute from the page would show up here.
    EXPECT_EQ(elements, (QSet<QString> { "div", "a", "img" }));
    EXPECT_EQ(attributes,
        (QSet<QString> { "class", "id", "url", "contenteditable", "style", "href", "target", "src", "alt" }));
    // Read as text, shown as text.
    EXPECT_EQ(card->description, QString(R"(<img src=x onerror=alert(2)> "quoted")"));
    // The parsed text equals the card's text only if the markup characters were escaped when the
    // card was rendered.
    EXPECT_TRUE(document.documentElement().text().contains(*card->description));
    EXPECT_TRUE(document.documentElement().text().contains(*card->title));
    // The set above already contains "img", so this loop has at least one image to look at.
    for (const HtmlNode &image : document.select("img"))
        EXPECT_FALSE(image.attribute("src").contains("javascript")) << image.attribute("src").toStdString();
}

TEST_F(HTMLTemplateTest, AttachmentCardsShowTheSizeAndMarkTheirLinks)
{
    struct Size {
        qint64 bytes;
        QString line;
    };
    // Sizes are divided by 1000, not 1024: 1536 bytes give 1.536. Trailing zeros are dropped but
    // one decimal stays, as in 2.0, and the unit remains KB even for 1234567 bytes.
    const Size sizes[] = {
        { 1536, "DOWNLOAD | 1.536 KB" },
        { 2000, "DOWNLOAD | 2.0 KB" },
        { 0, "DOWNLOAD | 0.0 KB" },
        { 1234567, "DOWNLOAD | 1234.567 KB" },
        { 1, "DOWNLOAD | 0.001 KB" },
    };
    for (const Size &size : sizes) {
        Attachment attachment;
        attachment.fileSize = size.bytes;
        // An attachment card has no site, so the line with the size takes the place of the site
        // name.
        EXPECT_EQ(HTMLTemplate::make(attachment, nullptr)->siteName, size.line) << size.bytes;
    }

    Attachment attachment;
    attachment.id = "att-1";
    // Both tags and double quotes, so the name would break out of element text and of an attribute
    // value if it were written unescaped.
    attachment.name = R"(<b>plan</b> "final".pdf)";
    attachment.fileSize = 2048;
    attachment.cloudUrl = "https://files.example/att-1";
    MessageTemplate messageTemplate("n", "k", "b");
    messageTemplate.id = "tpl-1";
    struct Case {
        const MessageTemplate *owner;
        int templateMarks;
    };
    // The owning template is optional; without one the card must carry no template mark at all.
    for (const Case &c : { Case { &messageTemplate, 1 }, Case { nullptr, 0 } }) {
        const std::shared_ptr<HTMLTemplate> card = HTMLTemplate::make(attachment, c.owner);
        EXPECT_EQ(card->url, QString("https://files.example/att-1"));
        const HtmlDocument document(card->toAttachmentHtml());
        EXPECT_EQ(document.select("[href]").size(), 1);
        // Together with the count above, this shows that the attachment's mark sits on the card's
        // only link.
        EXPECT_EQ(document.select("a[data-ov-attachment-id='att-1'][href='https://files.example/att-1']").size(), 1);
        EXPECT_EQ(document.select("[data-ov-template-id='tpl-1']").size(), c.templateMarks);
        // The element id is the attachment's own id.
        EXPECT_EQ(document.select("#att-1.ov-preview-div").size(), 1);
        // The name is text.
        EXPECT_TRUE(document.select("b").isEmpty());
        EXPECT_TRUE(document.documentElement().text().contains(R"(<b>plan</b> "final".pdf)"));
    }
}

// Without a cloudUrl the address falls back to the path the attachment itself expects for its
// file.
TEST_F(HTMLTemplateTest, WithoutACloudCopyTheCardPointsAtTheLocalFile)
{
    Attachment attachment;
    attachment.id = "att-2";
    attachment.name = "notes.txt";
    attachment.draftId = "d1";
    const std::shared_ptr<HTMLTemplate> card = HTMLTemplate::make(attachment, nullptr);
    ASSERT_TRUE(card->url);
    // The path is asked of the same attachment, so the test does not depend on where files are
    // kept.
    EXPECT_EQ(*card->url, attachment.expectedFilePath());
    const HtmlDocument document(card->toHtml());
    // A path without a scheme stays as it is.
    EXPECT_EQ(document.select(".ov-preview-div").first().attribute("url"), attachment.expectedFilePath());
    // The address appears twice in the markup, on the card and on its link, and both must carry
    // the unchanged path.
    EXPECT_EQ(document.select("a").first().attribute("href"), attachment.expectedFilePath());
}

// The script is checked as text and not run. Its image address must come from the configured
// service, here the double's.
TEST_F(HTMLTemplateTest, TheCloseButtonsScriptUsesTheServiceBase)
{
    const QString script = HTMLTemplate::closeButtonsJSString();
    EXPECT_TRUE(script.contains(service.url("/service/v1/img/link-preview/").toString()));
    EXPECT_TRUE(script.contains("ov-lp-close-buttons"));
    EXPECT_TRUE(script.contains("data-ov-attachment"));
}

} // namespace
