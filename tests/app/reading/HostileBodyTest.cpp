// Received bodies a hostile sender writes, through the chain a provider runs
// (Message::processBody) into the reading pane's real cells and web views
// offscreen, against the service double: what a body may fetch from outside
// and how often.
#include "controls/MessageWebView.h"
#include "reading/MessageTableCellView.h"

#include "Mail/Records/Message.h"

#include "app/reading/ReadingPaneFixture.h"
#include "support/LogCapture.h"
#include "support/Wait.h"
#include "support/widgets/PageScript.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QScrollBar>
#include <QWebEnginePage>

#include <algorithm>
#include <optional>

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

// Bodies of 10 and 50 MB (the second past what the parser takes, shown as
// its text) show their first screen in a view no taller than its bound,
// their document scrolled with the list, and say what is not shown.
TEST_F(HostileBodyTest, AVeryLongBodyShowsItsFirstScreenInABoundedView)
{
    for (const qsizetype megabytes : { 10, 50 }) {
        SCOPED_TRACE(megabytes);
        QString html = QStringLiteral("<html><body><p id=first>Quarterly figures for the entrance</p>");
        html.reserve(megabytes * 1024 * 1024 + 1024);
        while (html.size() < megabytes * 1024 * 1024)
            html += QStringLiteral("<div><p>The numbers for the quarter are in &amp; the plan needs one more look.</p>"
                                   "<table><tr><td>Item</td><td><b>42</b></td></tr></table></div>");
        html += QStringLiteral("<p>The end</p></body></html>");
        const QString id = QStringLiteral("long%1").arg(megabytes);
        const Thread thread = readingPaneThread(id, { false });
        auto message = std::make_shared<Message>();
        message->id = thread.messages.front().id;
        message->threadId = thread.id;
        message->accountId = thread.accountId;
        message->from = QStringLiteral("Kira Novak <kira@example.invalid>");
        message->body = std::move(html);
        {
            // Past what the parser takes whole, a body is shown as its text.
            std::optional<ExpectLog> asText;
            if (megabytes > 16)
                asText.emplace(QStringLiteral("orvanta.system"), QStringLiteral("shown as text"));
            message->processBody();
        }
        show(thread, { message });
        ASSERT_TRUE(waitFor([&] { return message->bodyContentHeight.has_value(); }, 120s));
        run(1200ms);
        MessageTableCellView *cell = fullCell(0);
        ASSERT_TRUE(cell && waitFor([&] { return cell->bodyLoaded(); }));
        MessageWebView *view = cell->webView();
        ASSERT_TRUE(view);
        // The row is as tall as the pane allows; the view only as tall as what shows of it.
        EXPECT_EQ(cell->webViewContainerHeight(), MessageTableCellView::maxContentHeight);
        EXPECT_GT(view->height(), 100);
        EXPECT_LE(view->height(), std::min(MessageWebView::maxViewHeight, table()->viewport()->height()));
        QWebEnginePage *page = view->page();
        const auto value = [&](const char *script) { return pageValue(page, QString::fromLatin1(script)); };
        EXPECT_EQ(value("document.body.innerText.substring(0, 34)").toString(),
            QStringLiteral("Quarterly figures for the entrance"));
        EXPECT_EQ(value("window.scrollY").toInt(), 0);
        EXPECT_LT(value("document.body.firstElementChild.getBoundingClientRect().top").toDouble(), view->height());
        EXPECT_TRUE(value("document.body.innerText.indexOf('too long to show whole') >= 0").toBool());
        EXPECT_FALSE(value("document.body.innerText.indexOf('The end') >= 0").toBool());

        // Scrolled down the list, the view moves along and its document with it.
        table()->verticalScrollBar()->setValue(50000);
        run(100ms);
        const int offset = view->y();
        EXPECT_GT(offset, 40000);
        EXPECT_LE(view->height(), MessageWebView::maxViewHeight);
        EXPECT_TRUE(waitFor([&] { return value("window.scrollY").toInt() == offset; }))
            << value("window.scrollY").toInt() << " against " << offset;
        table()->verticalScrollBar()->setValue(0);
        run(100ms);
    }
}

} // namespace
} // namespace orvanta::test
