// Received bodies a hostile sender writes, through the chain a provider runs
// (Message::processBody) into the reading pane's real cells and web views
// offscreen, against the service double: what a body may fetch from outside
// and how often.
#include "controls/MessageWebView.h"
#include "reading/MessageTableCellView.h"

#include "Mail/Records/Message.h"

#include "app/reading/ReadingPaneFixture.h"
#include "support/Wait.h"
#include "support/widgets/PageScript.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <algorithm>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

class HostileBodyTest : public ReadingPaneTest {
protected:
    static QByteArray png()
    {
        QImage image(QSize(4, 4), QImage::Format_ARGB32);
        image.fill(Qt::blue);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(service.port()); }
    // The body as a provider hands it on.
    static QString processed(const QString &html)
    {
        Message message;
        message.body = html;
        message.processBody();
        return message.body.value_or(QString());
    }
    int requestsFor(const QString &prefix) const
    {
        const std::vector<HttpRequest> requests = service.requests();
        return int(std::count_if(requests.begin(), requests.end(),
            [&](const HttpRequest &request) { return request.path.startsWith(prefix); }));
    }
    // The first row shown, measured, in its last body view, with every image
    // of that view finished.
    bool settled(const std::shared_ptr<Message> &message)
    {
        if (!waitFor([&] { return message->bodyContentHeight.has_value(); }))
            return false;
        // The second measurement waits a second.
        run(1200ms);
        MessageTableCellView *cell = fullCell(0);
        if (!cell || !waitFor([&] { return cell->bodyLoaded(); }))
            return false;
        return waitFor([&] {
            return pageValue(cell->webView()->page(),
                QStringLiteral("Array.from(document.images).every(function(i){return i.complete;})"))
                .toBool();
        });
    }
};

TEST_F(HostileBodyTest, ARemoteImageLoadsOncePerOpeningAndNoCssImageEver)
{
    service.allow("GET", "/pic/*").reply(HttpReply::raw(200, png(), "image/png"));
    const QString o = origin();
    const QString body = processed(QStringLiteral(
        "<html><head><style>body{background-image:url(%1/css/sheet.png)} .c{background:url('%1/css/class.png')}"
        "li{list-style-image:url(%1/css/list.png)} p.q:before{content:url(%1/css/content.png)}"
        "div.k{cursor:url(%1/css/cursor.cur),auto}</style></head><body>"
        "<div class=c>c</div><div style=\"background:url(&quot;%1/css/dq.png&quot;)\">d</div>"
        "<div style='background-image:url(\"%1/css/sq.png\")'>s</div><ul><li>l</li></ul><p class=q>q</p>"
        "<div class=k>k</div><div style=\"background:u\\72l(%1/css/escaped.png)\">e</div>"
        "<p>Quarterly figures</p><img src=\"%1/pic/chart.png\" width=40 height=40></body></html>")
                                         .arg(o));
    const Thread thread = readingPaneThread(QStringLiteral("hostile"), { false });
    std::vector<std::shared_ptr<Message>> messages = storedMessages(thread, { body });
    ASSERT_EQ(messages.size(), 1u);
    const std::shared_ptr<Message> message = messages.front();

    show(thread, messages);
    ASSERT_TRUE(settled(message));
    EXPECT_EQ(requestsFor(QStringLiteral("/pic/chart.png")), 1);

    // Opened again: once more, and only once.
    show(thread, messages);
    ASSERT_TRUE(settled(message));
    EXPECT_EQ(requestsFor(QStringLiteral("/pic/chart.png")), 2);
    EXPECT_EQ(requestsFor(QStringLiteral("/css/")), 0);
}

} // namespace
} // namespace orvanta::test
