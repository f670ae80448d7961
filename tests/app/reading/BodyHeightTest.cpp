// The height of a body as its own page lays it out, in the reading pane's
// real cells and web views offscreen against the service double: the cell's
// body as tall as the page's scroll height, with the last line inside it, at
// each width and after every reflow, and hostile layouts that neither cut
// text off nor grow a cell without bound. No virtual time passes while a
// body settles unless a case says so: nothing but the page measures it.
#include "controls/DesignableView.h"
#include "controls/MessageWebView.h"
#include "reading/MessageTableCellView.h"

#include "Mail/Records/Message.h"

#include "app/reading/ReadingPaneFixture.h"
#include "support/Wait.h"
#include "support/widgets/PageScript.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QVariantMap>

#include <cmath>
#include <optional>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

QByteArray bodyPng(QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(QColor(0x40, 0x80, 0xc0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// What the page shows, as it lays it out now: its scroll height, its root's
// box with margins, the view's width and the box of its last line (the last
// line box of the last text, or the last picture), in document coordinates.
struct PageLayout {
    double scroll = 0;
    double box = 0;
    double width = 0;
    double top = 0;
    double bottom = 0;
    double left = 0;
    double right = 0;
    QString last;
};

const char *pageLayoutScript = R"((function(){
var d=document.documentElement,b=document.body;if(!d||!b)return null;
var s=getComputedStyle(d),n=b;while(n.lastChild)n=n.lastChild;
var w=document.createTreeWalker(b,NodeFilter.SHOW_TEXT|NodeFilter.SHOW_ELEMENT);w.currentNode=n;
var r=null,last='';
for(;n&&n!==b;n=w.previousNode()){
 if(n.nodeType===3){if(!/\S/.test(n.data))continue;var g=document.createRange();g.selectNodeContents(n);
  var all=g.getClientRects();if(all.length){r=all[all.length-1];last=n.data.trim().slice(-24);break;}}
 else if(n.nodeName==='IMG'){r=n.getBoundingClientRect();last='img';break;}}
if(!r)return null;
return {scroll:d.scrollHeight,box:d.getBoundingClientRect().height+parseFloat(s.marginTop)+parseFloat(s.marginBottom),
 width:innerWidth,top:r.top+scrollY,bottom:r.bottom+scrollY,left:r.left,right:r.right,last:last};})())";

class BodyHeightTest : public ReadingPaneTest {
protected:
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(service.port()); }

    // One message alone in a pane of the width, with the history shown when
    // one is given.
    std::shared_ptr<Message> showAlone(
        const QString &id, int width, const QString &body, const QString &history = QString())
    {
        makePane(QSize(width, 900));
        const Thread thread = readingPaneThread(id, { false });
        std::vector<std::shared_ptr<Message>> messages = storedMessages(thread, { body });
        EXPECT_EQ(messages.size(), 1u);
        if (messages.empty())
            return nullptr;
        if (!history.isEmpty())
            messages.front()->history = history;
        show(thread, messages);
        if (!history.isEmpty()) {
            pane->showMessageHistoryRows = { 0 };
            table()->reloadData();
        }
        return messages.front();
    }

    static std::optional<PageLayout> layoutOf(MessageTableCellView *cell)
    {
        if (!cell || !cell->webView())
            return std::nullopt;
        const QVariantMap read = pageValue(cell->webView()->page(), QString::fromLatin1(pageLayoutScript)).toMap();
        if (read.isEmpty())
            return std::nullopt;
        PageLayout layout;
        layout.scroll = read.value(QStringLiteral("scroll")).toDouble();
        layout.box = read.value(QStringLiteral("box")).toDouble();
        layout.width = read.value(QStringLiteral("width")).toDouble();
        layout.top = read.value(QStringLiteral("top")).toDouble();
        layout.bottom = read.value(QStringLiteral("bottom")).toDouble();
        layout.left = read.value(QStringLiteral("left")).toDouble();
        layout.right = read.value(QStringLiteral("right")).toDouble();
        layout.last = read.value(QStringLiteral("last")).toString();
        return layout;
    }

    // The body's part of the cell: the container's height, which the row
    // holds whole.
    static int bodyHeight(MessageTableCellView *cell)
    {
        const int container = int(std::ceil(cell->webViewContainerHeight()));
        EXPECT_EQ(cell->webViewContainer()->height(), container);
        EXPECT_LE(cell->webViewContainer()->mapTo(cell, QPoint(0, container)).y(), cell->height());
        return container;
    }

    // The last line lies inside the cell's body, across and down.
    static bool lastLineInside(const PageLayout &layout, int body)
    {
        return layout.top >= 0 && layout.bottom <= body && layout.left >= 0 && layout.right <= layout.width + 0.5;
    }

    // The page laid out whole in the cell: its scroll height is the body's
    // height, its root's box fills it, the last line inside.
    bool fitsExactly(std::optional<PageLayout> &seen)
    {
        MessageTableCellView *cell = fullCell(0);
        seen = layoutOf(cell);
        if (!seen)
            return false;
        const int body = int(std::ceil(cell->webViewContainerHeight()));
        return int(seen->scroll) == body && int(std::ceil(seen->box)) == body && lastLineInside(*seen, body);
    }

    // Whether the cell keeps what holds for a few more turns of the page.
    bool stays(const std::function<bool()> &holds)
    {
        for (int turn = 0; turn < 8; ++turn) {
            if (!holds())
                return false;
            QCoreApplication::processEvents();
        }
        return true;
    }

    void expectFitsExactly()
    {
        std::optional<PageLayout> seen;
        const bool fits = waitFor([&] { return fitsExactly(seen); });
        MessageTableCellView *cell = fullCell(0);
        ASSERT_TRUE(cell);
        EXPECT_TRUE(fits) << "body " << cell->webViewContainerHeight() << ", page scroll " << (seen ? seen->scroll : -1)
                          << " box " << (seen ? seen->box : -1) << ", last line " << (seen ? seen->top : -1) << "..."
                          << (seen ? seen->bottom : -1) << " across " << (seen ? seen->left : -1) << "..."
                          << (seen ? seen->right : -1) << " of " << (seen ? seen->width : -1) << " '"
                          << (seen ? seen->last.toStdString() : "") << "'";
        if (!fits)
            return;
        EXPECT_TRUE(stays([&] { return fitsExactly(seen); }));
        EXPECT_EQ(bodyHeight(cell), int(seen->scroll));
        EXPECT_EQ(cell->height(), rowHeight(0));
    }
};

// Bodies ending in a link, a picture of known size, a long unbroken word
// and a quoted history, each at three widths of the pane: the cell's body is
// exactly as tall as the page, and the last line lies inside it.
TEST_F(BodyHeightTest, TheBodyIsAsTallAsItsPageAndItsLastLineInsideAtEachWidth)
{
    service.allow("GET", "/pic/*").reply(HttpReply::raw(200, bodyPng(QSize(200, 150)), "image/png"));
    const QString lead = QStringLiteral("<p>The site plan for the new entrance is attached. The ramp runs along the "
                                        "east wall and the stairs stay where they are.</p>");
    const struct {
        const char *name;
        QString body;
        QString history;
        QString last;
    } cases[] = {
        { "a link",
            lead
                + QStringLiteral("<p>The details are at <a href=\"https://plans.example.invalid/entrance\">"
                                 "the plans page</a></p>"),
            {}, QStringLiteral("the plans page") },
        { "a picture of known size",
            lead + QStringLiteral("<p><img src=\"%1/pic/ramp.png\" width=\"200\" height=\"150\"></p>").arg(origin()),
            {}, QStringLiteral("img") },
        { "a long unbroken word",
            lead + QStringLiteral("<p>") + QString(160, QLatin1Char('w')) + QStringLiteral("</p>"), {},
            QString(24, QLatin1Char('w')) },
        { "a quoted history", lead,
            QStringLiteral(
                "<div>On Monday Kira wrote:<blockquote style=\"border-left:1px solid #ccc;padding-left:8px\">"
                "<p>Could you look at the drawing before Thursday?</p>"
                "<p>See <a href=\"https://plans.example.invalid/\">the drawing</a></p></blockquote></div>"),
            QStringLiteral("the drawing") },
    };
    int made = 0;
    for (const auto &c : cases) {
        for (const int width : { 320, 600, 1200 }) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(width));
            const std::shared_ptr<Message> message
                = showAlone(QStringLiteral("height%1").arg(++made), width, c.body, c.history);
            ASSERT_TRUE(message);
            ASSERT_NO_FATAL_FAILURE(expectFitsExactly());
            MessageTableCellView *cell = fullCell(0);
            ASSERT_TRUE(cell);
            EXPECT_EQ(cell->width(), table()->viewport()->width());
            EXPECT_EQ(cell->shouldShowMessageHistory(), !c.history.isEmpty());
            const std::optional<PageLayout> seen = layoutOf(cell);
            ASSERT_TRUE(seen);
            EXPECT_EQ(seen->last, c.last);
            EXPECT_LT(seen->width, width);
        }
    }
}

// A pane made narrower reflows the body taller: the cell follows its page
// without being opened again, and no line is cut off.
TEST_F(BodyHeightTest, ABodyReflowedAtANarrowerWidthGrowsItsCell)
{
    QString body;
    for (int i = 0; i < 6; ++i)
        body += QStringLiteral("<p>Paragraph %1 of the walk-through: the ramp, the stairs, the doors and the "
                               "lights along the east wall.</p>")
                    .arg(i);
    body += QStringLiteral("<p>All of it at <a href=\"https://plans.example.invalid/\">the plans page</a></p>");
    ASSERT_TRUE(showAlone(QStringLiteral("reflow"), 1200, body));
    ASSERT_NO_FATAL_FAILURE(expectFitsExactly());
    const double wide = fullCell(0)->webViewContainerHeight();

    host->resize(360, 900);
    std::optional<PageLayout> seen;
    EXPECT_TRUE(waitFor([&] {
        MessageTableCellView *cell = fullCell(0);
        seen = layoutOf(cell);
        const int shown = cell ? int(std::ceil(cell->webViewContainerHeight())) : 0;
        return seen && seen->width < 360 && int(seen->scroll) == shown && lastLineInside(*seen, shown);
    })) << (seen ? seen->scroll : -1)
        << " against " << fullCell(0)->webViewContainerHeight();
    EXPECT_GT(fullCell(0)->webViewContainerHeight(), wide * 1.5);
}

// A picture without a size that arrives after the body showed (and after
// the time the cell once measured a second time) makes the cell grow by it.
TEST_F(BodyHeightTest, APictureWithoutASizeThatLoadsLateGrowsTheCell)
{
    ServiceExpectation picture = service.allow("GET", "/late/plan.png")
                                     .reply(HttpReply::raw(200, bodyPng(QSize(300, 420)), "image/png"))
                                     .held();
    const QString body = QStringLiteral("<p>The plan as it stands:</p><p><img src=\"%1/late/plan.png\"></p>"
                                        "<p>Comments to <a href=\"mailto:kira@example.invalid\">Kira</a></p>")
                             .arg(origin());
    ASSERT_TRUE(showAlone(QStringLiteral("late"), 600, body));
    ASSERT_NO_FATAL_FAILURE(expectFitsExactly());
    const double before = fullCell(0)->webViewContainerHeight();
    EXPECT_LT(before, 420);
    ASSERT_TRUE(waitFor([&] { return picture.calls() == 1; }));
    run(1200ms);

    picture.release();
    ASSERT_TRUE(waitFor([&] {
        return pageValue(fullCell(0)->webView()->page(), QStringLiteral("document.images[0].naturalHeight")).toInt()
            == 420;
    }));
    ASSERT_NO_FATAL_FAILURE(expectFitsExactly());
    // The picture's line was an empty one before.
    EXPECT_GT(fullCell(0)->webViewContainerHeight(), before + 400);
}

// Hostile layouts: none cuts the last line off or grows the cell past its
// bound, and each settles.
TEST_F(BodyHeightTest, HostileLayoutsNeitherCutTextOffNorGrowTheCellWithoutBound)
{
    const QString end
        = QStringLiteral("<p>The end, at <a href=\"https://plans.example.invalid/\">the plans page</a></p>");
    // Were the font asked for, it would never come.
    service.allow("GET", "/font/*").held();
    enum class Holds { exactly, lastLineInside, cutAtTheLimit };
    const struct {
        const char *name;
        QString body;
        Holds holds;
        // The most the body may take; 0: the page's own height.
        double bound;
    } cases[] = {
        { "a body 100,000 px tall", QStringLiteral("<div style=\"height:100000px;background:#eef\"></div>") + end,
            Holds::exactly, 0 },
        { "a body taller than the pane shows", QStringLiteral("<div style=\"height:300000px\"></div>") + end,
            Holds::cutAtTheLimit, MessageTableCellView::maxContentHeight },
        { "a body 30,000 px wide",
            QStringLiteral("<div style=\"width:30000px;background:#eef\">A row as wide as a wall</div>") + end,
            Holds::exactly, 0 },
        { "a font that never loads",
            QStringLiteral("<style>@font-face{font-family:Never;font-display:block;src:url(%1/font/never.woff2)}"
                           "body{font-family:Never,sans-serif;font-size:22px}</style>")
                    .arg(origin())
                + end,
            Holds::exactly, 0 },
        { "CSS that grows the body after load",
            QStringLiteral("<style>@keyframes grow{from{height:10px}to{height:400px}}"
                           "#grows{animation:grow .3s .2s both}</style><div id=grows></div>")
                + end,
            Holds::exactly, 0 },
        { "a root as tall as the view", QStringLiteral("<style>html,body{height:100%}</style>") + end,
            Holds::lastLineInside, 200 },
        { "a block as tall as the view before the last line",
            QStringLiteral("<div style=\"height:100vh;background:#eef\"></div>") + end, Holds::lastLineInside,
            4.0 * MessageWebView::maxViewHeight },
    };
    int made = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(showAlone(QStringLiteral("hostile%1").arg(++made), 600, c.body));
        std::optional<PageLayout> seen;
        const auto settled = [&] {
            MessageTableCellView *cell = fullCell(0);
            seen = layoutOf(cell);
            if (!seen)
                return false;
            const int body = int(std::ceil(cell->webViewContainerHeight()));
            switch (c.holds) {
            case Holds::exactly:
                return int(seen->scroll) == body && lastLineInside(*seen, body)
                    && seen->last == QLatin1String("the plans page");
            case Holds::lastLineInside:
                return lastLineInside(*seen, body);
            case Holds::cutAtTheLimit:
                return body == int(MessageTableCellView::maxContentHeight) && seen->scroll > body;
            }
            return false;
        };
        if (c.body.contains(QLatin1String("@keyframes"))) {
            ASSERT_TRUE(waitFor([&] {
                return pageValue(fullCell(0)->webView()->page(),
                           QStringLiteral("getComputedStyle(document.getElementById('grows')).height"))
                           .toString()
                    == QLatin1String("400px");
            }));
        }
        ASSERT_TRUE(waitFor(settled)) << fullCell(0)->webViewContainerHeight() << " against scroll "
                                      << (seen ? seen->scroll : -1) << ", last line " << (seen ? seen->top : -1)
                                      << "..." << (seen ? seen->bottom : -1);
        EXPECT_TRUE(stays(settled));
        MessageTableCellView *cell = fullCell(0);
        // The cell keeps the pane's width and its view its bound.
        EXPECT_EQ(cell->width(), table()->viewport()->width());
        EXPECT_EQ(cell->webView()->width(), cell->webViewContainer()->width());
        EXPECT_LE(cell->webView()->height(), MessageWebView::maxViewHeight);
        const double bound = c.bound > 0 ? c.bound : seen->scroll;
        EXPECT_LE(cell->webViewContainerHeight(), bound);
        EXPECT_EQ(cell->height(), rowHeight(0));
    }
}

} // namespace
} // namespace orvanta::test
