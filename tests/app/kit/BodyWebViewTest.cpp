// The body view against loopback servers that count what reaches them:
// remote style sheets, imports, fonts and the images the policy refuses never
// leave the view, whatever part of the page asks; allowed images still load.
#include "kit/BodyWebView.h"

#include "localservice/wire/HttpConnection.h"
#include "localservice/wire/HttpHandler.h"
#include "localservice/wire/HttpServer.h"

#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Loads one body full of remote references into a BodyWebView and compares what the page asked for
// with what arrived at two loopback servers. The servers answer alike and record request paths,
// while the view's request policy reports what it turns down through its refused signal. The
// policy, signal connection and load spy are set up before the body, so nothing is missed. The
// assertions then wait on both records, as requests arrive while the event loop runs.
const QByteArray pixel = QByteArray::fromBase64("R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7");

// Answers every request with an image and keeps the paths it was asked for.
class CountingServer : public loopback::HttpHandler {
public:
    // Listening starts in the body, once m_paths exists for handleRequest to append to. The port
    // is read only after this.
    CountingServer()
        : m_server(this, {})
    {
        EXPECT_TRUE(m_server.listen());
    }

    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.port()); }
    quint16 port() const { return m_server.port(); }
    const QStringList &paths() const { return m_paths; }

    // Recording comes before the reply and ignores the kind of resource, so a style sheet or font
    // request that got through would show in paths() too.
    void handleRequest(loopback::HttpConnection *connection, const loopback::HttpRequest &request) override
    {
        m_paths.append(request.path);
        connection->respond(loopback::HttpReply::raw(200, pixel, "image/gif"));
    }
    std::optional<loopback::HttpReply> checkUpgrade(const loopback::HttpRequest &) override
    {
        return loopback::HttpReply::empty(404);
    }
    void takeUpgrade(QTcpSocket *) override { }
    void reportMalformed(int, const QString &) override { }
    void reportAbandoned(const loopback::HttpRequest &) override { }

private:
    loopback::HttpServer m_server;
    QStringList m_paths;
};

TEST(BodyWebView, RemoteStyleFontsImportsAndRefusedImagesReachNoServer)
{
    CountingServer refusedHost;
    CountingServer allowedHost;
    const QString a = refusedHost.origin();
    const QString b = allowedHost.origin();
    // What the sanitiser should have removed, as a hostile sender would write it:
    // %1 is the refused host, %2 the allowed one.
    const QString page = QStringLiteral(R"x(<!DOCTYPE html><html><head><style>
        @import url(%1/import.css);
        @import '%2/allowed-import.css';
        @font-face{font-family:f;src:url(%1/font.woff)}
        @font-face{font-family:g;src:url(%2/allowed-font.woff)}
        body{background:u\rl(%1/sheet-image.gif)}
        .f{font-family:f}.g{font-family:g}
        </style><link rel=stylesheet href="%1/link.css"></head><body>
        <p class=f>one</p><p class=g>two</p>
        <div style="width:20px;height:20px;background-image:-webkit-image-set(url(%1/set.gif) 1x)"></div>
        <table background="%1/table.gif"><tr><td>three</td></tr></table>
        <img src="%1/img.gif"><img src="%2/ok.gif">
        <div style="width:20px;height:20px;background:url(%2/bg.gif)"></div>
        </body></html>)x")
                             .arg(a, b);

    BodyWebView view;
    view.resize(400, 300);
    // The refused port is captured by value. This rule says yes to every address on the allowed
    // host, including /allowed-import.css and /allowed-font.woff, so their refusal must come from
    // being no image.
    view.requestPolicy()->setImagePolicy(
        [refused = refusedHost.port()](const QUrl &address) { return address.port() != refused; });
    QStringList refusedAddresses;
    QObject::connect(view.requestPolicy(), &BodyRequestPolicy::refused,
        [&](const QUrl &address) { refusedAddresses.append(address.toString()); });
    QSignalSpy loads(&view, &QWebEngineView::loadFinished);
    view.show();
    view.setBody(page);

    EXPECT_TRUE(view.page()->profile()->isOffTheRecord());
    EXPECT_FALSE(view.page()->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled));
    ASSERT_TRUE(waitFor([&] { return !loads.isEmpty(); }));
    // The load still has to succeed although many of its subresources are refused.
    EXPECT_TRUE(loads.first().first().toBool());
    EXPECT_TRUE(view.url().scheme() == "orvanta-body") << view.url().toString().toStdString();

    // The engine asked for each, and each was refused before it left.
    const QStringList asked { a + "/import.css", b + "/allowed-import.css", a + "/font.woff", b + "/allowed-font.woff",
        a + "/sheet-image.gif", a + "/link.css", a + "/set.gif", a + "/table.gif", a + "/img.gif" };
    // Order and repeats don't matter here. The two paragraphs use families f and g because an
    // engine fetches a font only when text needs it, and the CSS escape in u\rl still reads as
    // url.
    const auto allAsked = [&] {
        for (const QString &address : asked) {
            if (!refusedAddresses.contains(address))
                return false;
        }
        return true;
    };
    // Waiting for the refusals first gives the empty list below its meaning: the requests were
    // made, not merely late.
    EXPECT_TRUE(waitFor([&] { return allAsked() && allowedHost.paths().size() >= 2; }))
        << "refused: " << refusedAddresses.join(' ').toStdString()
        << "\nallowed host: " << allowedHost.paths().join(' ').toStdString();

    EXPECT_EQ(refusedHost.paths().join(' ').toStdString(), "");
    // Arrival order can vary, so /ok.gif then /bg.gif sorts to the expected text. A third path or
    // a repeated fetch would fail the comparison.
    QStringList allowedPaths = allowedHost.paths();
    allowedPaths.sort();
    EXPECT_EQ(allowedPaths.join(' ').toStdString(), "/bg.gif /ok.gif");
}

} // namespace
