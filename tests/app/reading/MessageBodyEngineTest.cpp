// Message bodies in real web views offscreen against the service double,
// which fails the test for any request it has no route for: nothing in a
// received message runs, navigates, frames, styles itself from afar or
// reaches the tracker's host; images and the view's own files load.
#include "controls/MessageWebView.h"
#include "kit/MessageBodyPage.h"
#include "kit/MessageBodyProfile.h"

#include "support/LogCapture.h"
#include "support/ServiceDouble.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"
#include "support/widgets/PageScript.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>

#include <algorithm>
#include <memory>
#include <vector>

namespace orvanta::test {
namespace {

// The side doubles as a mark: a page reports it as naturalWidth, so a test can tell which picture
// was loaded, while an image that failed reports 0.
QByteArray bodyEnginePng(int side)
{
    QImage image(QSize(side, side), QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Each test writes its files, allows its routes on the service and then calls show(). What reached
// the service is read from paths(), what the page rules stopped from refusedPaths, and what the
// page looks like from evaluate().
class BodyEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so the tests can rely on both
        // folders.
        ASSERT_TRUE(folder.isValid() && outside.isValid());
        host.resize(500, 400);
        showActive(&host);
    }
    // The views go while everything they use is still there. Their containers are children of
    // host, so a host destroyed first would delete the views and leave the unique pointers to
    // delete them again. The refused signals also write to refusedPaths, which is declared after
    // views and so would be destroyed before them.
    void TearDown() override { views.clear(); }

    // A view of html over the folder, loaded.
    // received: as the reading pane shows received mail (no remote request
    // but a kept image).
    MessageWebView *show(
        const QString &html, const QString &trackingHost = {}, const QStringList &kept = {}, bool received = false)
    {
        // Owned by host through the parent, so it is never deleted here.
        auto *container = new QWidget(&host);
        container->setGeometry(0, 0, 500, 400);
        container->show();
        auto view = std::make_unique<MessageWebView>(html, folder.path(), 500, true, container);
        // The three rules are set right after construction, with no event loop run here in
        // between, so that they are in place when the page makes its requests.
        view->bodyPage()->setTrackingHost(trackingHost);
        view->bodyPage()->setKeptImageSources(kept);
        view->bodyPage()->setOnlyKeptRemoteImages(received);
        QObject::connect(view->bodyPage(), &MessageBodyPage::refused, &host,
            [this](const QUrl &url) { refusedPaths << url.path(); });
        // Nothing between the construction and this spy waits, so the spy is there before
        // waitFor() lets the load go on.
        QSignalSpy loads(view.get(), &QWebEngineView::loadFinished);
        EXPECT_TRUE(waitFor([&] { return !loads.isEmpty(); }));
        // The test for an empty list is repeated because the expectation above does not stop on a
        // timeout, and first() needs an element.
        EXPECT_TRUE(!loads.isEmpty() && loads.first().first().toBool());
        views.push_back(std::move(view));
        // The pointer stays valid until TearDown(): a growing vector moves the unique pointers,
        // not the views they own.
        return views.back().get();
    }
    // A script's value in the isolated world the cell measures in.
    static QVariant evaluate(MessageWebView *view, const QString &script) { return pageValue(view->page(), script); }
    // Whether every image of the page has finished, loaded or failed.
    static bool imagesSettled(MessageWebView *view)
    {
        // The property complete is also true for a failed image, so refused images do not hold up
        // the wait. A page without images counts as settled at once.
        return evaluate(view, QStringLiteral("Array.from(document.images).every(function(i){return i.complete;})"))
            .toBool();
    }
    QString origin(const QString &hostName) const
    {
        return QStringLiteral("http://%1:%2").arg(hostName).arg(service.port());
    }
    // Sorted, because images load in no fixed order. Repeated paths stay in the list, so comparing
    // it with an exact list also proves that nothing was fetched twice.
    QStringList paths() const
    {
        QStringList seen;
        for (const HttpRequest &request : service.requests())
            seen.append(request.path);
        seen.sort();
        return seen;
    }
    // A failed assertion leaves just this helper; it marks the test as failed, but the caller goes
    // on.
    void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Members are built in order of declaration, so the clock is installed before the service and
    // any view exist.
    VirtualClock &clock = VirtualClock::install();
    ServiceDouble service;
    QTemporaryDir folder;
    // Holds files that a view over folder must not be able to reach.
    QTemporaryDir outside;
    QWidget host;
    std::vector<std::unique_ptr<MessageWebView>> views;
    // What the page rules of the views refused, in order.
    QStringList refusedPaths;
};

// Four places try to set the title: a script in the head, one in the body, an image's error
// handler and an SVG's load handler. An empty title shows that none of them ran, and the word in
// it would tell which one did.
TEST_F(BodyEngineTest, APageScriptNeverRunsAndTheMeasurementDoes)
{
    MessageWebView *view = show(QStringLiteral(
        "<!DOCTYPE html><html><head><script>document.title='head';</script></head><body style=\"margin:0\">"
        "<script>document.title='body';</script><img src=\"missing.png\" onerror=\"document.title='handler'\">"
        "<svg onload=\"document.title='svg'\"></svg><div style=\"height:321px\"></div></body></html>"));
    EXPECT_FALSE(view->page()->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled));
    EXPECT_TRUE(view->page()->profile()->isOffTheRecord());
    // The missing image has failed by the time this holds; before that, an empty title would say
    // nothing about its error handler.
    ASSERT_TRUE(waitFor([&] { return imagesSettled(view); }));
    EXPECT_EQ(evaluate(view, QStringLiteral("document.title")).toString().toStdString(), "");
    // A script does give a value here although JavascriptEnabled is off, because evaluate() works
    // in its isolated world. The div alone is 321 pixels high, so the body has at least that.
    EXPECT_GE(evaluate(view, QStringLiteral("document.body.scrollHeight")).toInt(), 321);
}

TEST_F(BodyEngineTest, RefreshesFormsStyleSheetsFontsAndFramesReachNothing)
{
    // The single route of this test. The sheet, import, font, frame, object and embed addresses
    // have none, so asking for one of them fails the test at the service as well.
    service.allow("GET", "/pic/ok.png").reply(HttpReply::raw(200, bodyEnginePng(4), "image/png"));
    const QString o = origin(QStringLiteral("127.0.0.1"));
    MessageWebView *view
        = show(QStringLiteral("<!DOCTYPE html><html><head><meta http-equiv=\"refresh\" content=\"0;url=%1/refresh\">"
                              "<link rel=stylesheet href=\"%1/sheet.css\"><style>@import url(%1/import.css);"
                              "@font-face{font-family:f;src:url(%1/font.woff)} p{font-family:f}</style>"
                              "<base href=\"%1/base/\"></head><body style=\"margin:0\">"
                              "<form action=\"%1/form\" method=post><input type=submit id=go value=Go "
                              "style=\"position:absolute;left:0;top:0;width:200px;height:60px\"></form>"
                              "<p style=\"margin-top:80px\">text</p><iframe src=\"%1/frame.html\"></iframe>"
                              "<object data=\"%1/object.pdf\"></object><embed src=\"%1/embed.swf\">"
                              "<img src=\"%1/pic/ok.png\"></body></html>")
                   .arg(o));
    QStringList refused;
    QObject::connect(view->bodyPage(), &MessageBodyPage::refused, [&](const QUrl &url) { refused << url.path(); });
    ASSERT_TRUE(waitFor([&] { return imagesSettled(view); }));
    // The button is placed at 0,0 and is 200 by 60, so this point is its centre. The click goes to
    // the focus proxy, the child widget of a QWebEngineView that takes the input.
    click(view->focusProxy(), QPoint(100, 30));
    EXPECT_TRUE(waitFor([&] { return refused.contains(QStringLiteral("/form")); })) << refused.join(' ').toStdString();
    EXPECT_TRUE(waitFor([&] { return refused.contains(QStringLiteral("/refresh")); }))
        << refused.join(' ').toStdString();
    // The image is there to show that the page can reach the service at all; without it, an empty
    // list could also mean a dead connection.
    EXPECT_EQ(paths(), QStringList { QStringLiteral("/pic/ok.png") });
    // Neither the form nor the refresh has moved the view away from its document.
    EXPECT_EQ(view->url(), MessageBodyProfile::documentUrl(view->token()));
}

TEST_F(BodyEngineTest, OnlyTheFirstLoadOfTheOwnDocumentIsFollowed)
{
    // A refresh of the document itself would load it again, and again.
    MessageWebView *view = show(QStringLiteral("<!DOCTYPE html><html><head><meta http-equiv=\"refresh\" content=\"0\">"
                                               "</head><body>once</body></html>"));
    QStringList refused;
    // Created after show() has returned, so the first, successful load is not among those counted.
    QSignalSpy loads(view, &QWebEngineView::loadFinished);
    QObject::connect(view->bodyPage(), &MessageBodyPage::refused, [&](const QUrl &url) { refused << url.toString(); });
    // The refused address is the very one that show() has just loaded: the rule depends on the
    // load having happened, not on the address alone.
    EXPECT_TRUE(waitFor([&] { return refused.contains(MessageBodyProfile::documentUrl(view->token()).toString()); }))
        << refused.join(' ').toStdString();
    // The refused load ends as a failed one; the page stays as it was.
    for (const QList<QVariant> &load : loads)
        EXPECT_FALSE(load.first().toBool());
    EXPECT_EQ(evaluate(view, QStringLiteral("document.body.textContent")).toString().toStdString(), "once");
}

TEST_F(BodyEngineTest, TheTrackersHostGetsNoCssSrcsetOrBackgroundRequestAndAKeptImageLoads)
{
    // The tracker is 127.0.0.1; the same double under another name stands
    // for every other host.
    service.allow("GET", "/pic/*").reply(HttpReply::raw(200, bodyEnginePng(4), "image/png"));
    const QString tracker = origin(QStringLiteral("127.0.0.1"));
    const QString other = origin(QStringLiteral("localhost"));
    // Lies on the tracker's host, so it loads only because it is named in the kept list.
    const QString kept = tracker + QStringLiteral("/pic/kept.png");
    // The image with a srcset also has a src on the other host. The expected paths do not include
    // fallback.png, so refusing the srcset candidate does not send the engine on to the src.
    MessageWebView *view
        = show(QStringLiteral("<!DOCTYPE html><html><head><style>"
                              "body{background-image:url(%1/pic/sheet.png)}</style></head><body>"
                              "<div style=\"width:9px;height:9px;background:url(%1/pic/css.png)\"></div>"
                              "<img srcset=\"%1/pic/srcset.png 1x\" src=\"%2/pic/fallback.png\">"
                              "<table background=\"%1/pic/table.png\"><tr><td>x</td></tr></table>"
                              "<img src=\"%3\"><img src=\"%2/pic/other.png\"></body></html>")
                   .arg(tracker, other, kept),
            QStringLiteral("127.0.0.1"), { kept, other + QStringLiteral("/pic/other.png") });
    // Waiting for two requests as well as for settled images keeps the exact comparison from
    // running before the service has seen both.
    ASSERT_TRUE(waitFor([&] { return imagesSettled(view) && service.requestCount() >= 2; }));
    EXPECT_EQ(paths(), QStringList({ QStringLiteral("/pic/kept.png"), QStringLiteral("/pic/other.png") }));
}

// CSS that the sanitiser would have taken out, put in unfiltered: the page
// of received mail lets no CSS image out, on any host, and a kept image
// loads once; its own files still load.
TEST_F(BodyEngineTest, ReceivedMailLoadsNoCssImageFromAnyHostAndAKeptImageOnce)
{
    // The route takes everything under /pic, so a CSS image that got out would be answered and
    // then show up in paths(). The addresses under /css have no route.
    service.allow("GET", "/pic/*").reply(HttpReply::raw(200, bodyEnginePng(4), "image/png"));
    writeFile(folder.path() + QStringLiteral("/own.png"), bodyEnginePng(7));
    const QString o = origin(QStringLiteral("127.0.0.1"));
    const QString kept = o + QStringLiteral("/pic/kept.png");
    // Each rule names an image in another way: background, list marker, generated content, cursor,
    // image set, quoted and unquoted inline styles, and u\72l, which CSS reads as url. The div
    // with class o points into the view's own folder and is the one that should load.
    const QString html = QStringLiteral(
        "<!DOCTYPE html><html><head><style>@import url(%1/css/import.css);"
        "@font-face{font-family:f;src:url(%1/css/font.woff)} p{font-family:f}"
        "body{background-image:url(%1/pic/sheet.png)} .c{background:url('%1/pic/class.png')}"
        "li{list-style-image:url(%1/pic/list.png)} p.q:before{content:url(%1/pic/content.png)}"
        "div.k{cursor:url(%1/pic/cursor.cur),auto} div.s{background-image:-webkit-image-set(url('%1/pic/set.png') 1x)}"
        "div.e{background:u\\72l(%1/pic/escaped.png)} div.o{background:url(own.png)}</style></head><body>"
        "<div class=c style=\"height:20px\">c</div><div "
        "style=\"height:20px;background:url(&quot;%1/pic/dq.png&quot;)\">"
        "d</div><div style='height:20px;background-image:url(\"%1/pic/sq.png\")'>s</div><ul><li>l</li></ul>"
        "<p class=q>q</p><div class=k style=\"height:20px\">k</div><div class=s style=\"height:20px\">s</div>"
        "<div class=e style=\"height:20px\">e</div><div class=o style=\"height:20px\">o</div>"
        "<img src=\"%2\"><img src=\"%1/pic/other.png\"></body></html>")
                             .arg(o, kept);
    // No tracking host is given, so what is refused here is refused by the rule for received mail.
    // The image other.png sits on the same host as the kept one but is not in the list.
    MessageWebView *view = show(html, {}, { kept }, true);
    const QStringList &refused = refusedPaths;
    ASSERT_TRUE(waitFor([&] { return imagesSettled(view) && service.requestCount() >= 1; }));
    // The own file in CSS is asked for once the element is laid out with it.
    ASSERT_TRUE(waitFor([&] {
        return evaluate(view, QStringLiteral("getComputedStyle(document.querySelector('.o')).backgroundImage"))
            .toString()
            .contains(QLatin1String("own.png"));
    }));
    // Each CSS image the engine asks for is either refused or reaches the service.
    const QStringList asked { QStringLiteral("/pic/other.png"), QStringLiteral("/pic/sheet.png"),
        QStringLiteral("/pic/class.png"), QStringLiteral("/pic/list.png"), QStringLiteral("/pic/content.png"),
        QStringLiteral("/pic/set.png"), QStringLiteral("/pic/escaped.png"), QStringLiteral("/pic/dq.png"),
        QStringLiteral("/pic/sq.png"), QStringLiteral("/pic/cursor.cur") };
    // Requests and refusals arrive at different times. The exact comparison below is worth
    // something only after each of these paths has turned up on one side or the other.
    ASSERT_TRUE(waitFor([&] {
        const QStringList requested = paths();
        return std::all_of(asked.begin(), asked.end(),
            [&](const QString &path) { return refused.contains(path) || requested.contains(path); });
    })) << refused.join(' ').toStdString()
        << paths().join(' ').toStdString();
    // One entry means one fetch, as paths() keeps duplicates.
    EXPECT_EQ(paths(), QStringList { QStringLiteral("/pic/kept.png") });
    // The kept image is the first in the document, and 4 is the side of the picture that the
    // service sends.
    EXPECT_EQ(evaluate(view, QStringLiteral("document.images[0].naturalWidth")).toInt(), 4);
}

// Asks the rule directly, without a view or a load, so that host names can be used that do not
// exist.
TEST_F(BodyEngineTest, TheTrackingRuleCoversTheHostAndItsSubDomainsOnly)
{
    MessageBodyPage page(QStringLiteral("tok"), false);
    // Given in mixed case while the addresses are in lower case, so the match must not depend on
    // case.
    page.setTrackingHost(QStringLiteral("Track.Example"));
    page.setKeptImageSources({ QStringLiteral("https://track.example/kept.gif") });
    struct Case {
        const char *url;
        bool mainFrame;
        bool image;
        bool allowed;
    };
    // A sub-domain and a trailing dot still count as the tracker, but nottrack.example does not,
    // although its text ends in the same letters: the match is by whole labels. A kept address
    // passes as an image and for no other kind of request. The main frame may go only to the root
    // of its own token, which as an image source also covers the files below it.
    const Case cases[] = {
        { "https://track.example/p.gif", false, true, false },
        { "https://a.b.track.example/p.gif", false, true, false },
        { "https://track.example./p.gif", false, true, false },
        { "https://track.example/kept.gif", false, true, true },
        { "https://track.example/kept.gif", false, false, false },
        { "https://nottrack.example/p.gif", false, true, true },
        { "https://track.example.org/p.gif", false, true, true },
        { "ov-message://tok/", true, false, true },
        { "ov-message://tok/x.png", true, false, false },
        { "ov-message://other/", true, false, false },
        { "https://x.example/", true, false, false },
        { "ov-message://tok/x.png", false, true, true },
        { "ov-message://other/x.png", false, true, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(page.allowsRequest(QUrl(QString::fromUtf8(c.url)), c.mainFrame, c.image), c.allowed);
    }
}

// Six images, each asking for a file in another way, and a different size for each file, so the
// widths show which requests were served and from where.
TEST_F(BodyEngineTest, OnlyTheViewsOwnRegularFilesLoad)
{
    writeFile(folder.path() + QStringLiteral("/own.png"), bodyEnginePng(7));
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("sub")));
    writeFile(folder.path() + QStringLiteral("/sub/deep.png"), bodyEnginePng(6));
    writeFile(outside.path() + QStringLiteral("/secret.png"), bodyEnginePng(5));
    // The link itself lies in the view's folder and only its target does not, so a check of the
    // path's text alone would let it through.
    ASSERT_TRUE(
        QFile::link(outside.path() + QStringLiteral("/secret.png"), folder.path() + QStringLiteral("/link.png")));
    // The outside folder is registered as well, so the address with this token names a file that
    // can be served. It has to fail because the token is not the view's own.
    const QString otherToken = MessageBodyProfile::registerFolder(outside.path(), QByteArray());
    const ExpectLog refused(QStringLiteral("orvanta.system"), folder.path() + QStringLiteral("/link.png"));
    // The third argument drops the leading slash, so an outside folder /tmp/ab is asked for as
    // ../../tmp/ab/secret.png.
    MessageWebView *view = show(QStringLiteral("<!DOCTYPE html><html><body>"
                                               "<img id=own src=\"own.png\"><img id=deep src=\"sub/deep.png\">"
                                               "<img id=file src=\"file://%1/secret.png\">"
                                               "<img id=token src=\"ov-message://%2/secret.png\">"
                                               "<img id=up src=\"../../%3/secret.png\"><img id=link src=\"link.png\">"
                                               "</body></html>")
                                    .arg(outside.path(), otherToken, outside.path().mid(1)));
    ASSERT_TRUE(waitFor([&] { return imagesSettled(view); }));
    const QString widths = evaluate(view,
        QStringLiteral("Array.from(document.images).map(function(i){"
                       "return i.id+'='+i.naturalWidth;}).join(' ')"))
                               .toString();
    // A 5 anywhere would be the picture from the outside folder. The file in the sub-folder does
    // load, so it is the way out that is refused, not a path with a slash.
    EXPECT_EQ(widths.toStdString(), "own=7 deep=6 file=0 token=0 up=0 link=0");
    MessageBodyProfile::unregisterToken(otherToken);
}

TEST_F(BodyEngineTest, NoCookieIsKeptOrSent)
{
    // Every answer tries to set a cookie for the whole host, so the second request would carry it
    // if the first had left one behind.
    service.allow("GET", "/pic/*")
        .reply(HttpReply::raw(200, bodyEnginePng(4), "image/png").withHeader("Set-Cookie", "seen=1; Path=/"));
    const QString o = origin(QStringLiteral("127.0.0.1"));
    MessageWebView *first = show(QStringLiteral("<img src=\"%1/pic/first.png\">").arg(o));
    // The first answer must be in before the second view is made; otherwise the missing cookie
    // would prove nothing.
    ASSERT_TRUE(waitFor([&] { return imagesSettled(first) && service.requestCount() == 1; }));
    MessageWebView *second = show(QStringLiteral("<img src=\"%1/pic/second.png\">").arg(o));
    ASSERT_TRUE(waitFor([&] { return imagesSettled(second) && service.requestCount() == 2; }));
    for (const HttpRequest &request : service.requests())
        EXPECT_FALSE(request.hasHeader("Cookie")) << request.path.toStdString();
}

// The html goes straight to the view, so the limit of MessageBodyDocument plays no part here. More
// than 3 million characters are also beyond the 2 MB that QWebEngineView::setHtml() can show.
TEST_F(BodyEngineTest, ALargeBodyLoadsWhole)
{
    QString body = QStringLiteral("<!DOCTYPE html><html><body style=\"margin:0\">");
    const QString line = QStringLiteral("<div style=\"height:10px;overflow:hidden\">%1</div>").arg(QString(80, u'x'));
    while (body.size() < 3 * 1024 * 1024)
        body += line;
    // The opening markup has 44 characters and a line has 127. The 4 that remain after taking off
    // 40 are lost in the integer division, which leaves the number of lines added: (3,145,834 -
    // 40) / 127 gives 24,770.
    const int lines = int((body.size() - 40) / line.size());
    body += QStringLiteral("<p id=last>end</p></body></html>");
    MessageWebView *view = show(body);
    // The last element is there only if the text arrived to its end.
    EXPECT_TRUE(evaluate(view, QStringLiteral("!!document.getElementById('last')")).toBool());
    // Each line is fixed at 10 pixels with its overflow hidden, so fonts do not change the sum:
    // 24,770 lines make at least 247,700 pixels.
    EXPECT_GE(evaluate(view, QStringLiteral("document.body.scrollHeight")).toInt(), lines * 10);
}

} // namespace
} // namespace orvanta::test
