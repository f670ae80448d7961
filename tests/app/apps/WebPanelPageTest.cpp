// The web panels' page in a real web view offscreen, on a page of the
// service double: clicked links and clicked new windows never move the
// panel, mail links become drafts, only web and mail links reach the
// desktop, and everything else the page does loads in place.
#include "apps/WebPanelPage.h"
#include "state/StateStore.h"
#include "state/StateStoreAction.h"

#include "Drafts/Draft.h"
#include "Observables/DisposeBag.h"

#include "support/LogCapture.h"
#include "support/QtPrinters.h"
#include "support/ServiceDouble.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"
#include "support/widgets/OpenedLinks.h"
#include "support/widgets/PageScript.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEngineView>

#include <vector>

namespace orvanta::test {
namespace {

const QString pagePath = QStringLiteral("/apps/links");
const QUrl sentinel(QStringLiteral("https://sentinel.invalid/last"));
constexpr int rowHeight = 24;

struct LinkRow {
    const char *name;
    QString href;
    bool blank = false; // target=_blank
};

// One row per link, each the full width of the view, the sentinel last.
QByteArray linksPage(const std::vector<LinkRow> &rows)
{
    QString html = QStringLiteral("<!DOCTYPE html><html><body style=\"margin:0\">");
    int top = 0;
    auto add = [&](const QString &href, bool blank) {
        html += QStringLiteral("<a href=\"%1\"%2 style=\"position:absolute;left:0;top:%3px;width:100%;height:%4px;"
                               "display:block\">link</a>")
                    .arg(href.toHtmlEscaped(), blank ? QStringLiteral(" target=\"_blank\"") : QString())
                    .arg(top)
                    .arg(rowHeight);
        top += rowHeight;
    };
    for (const LinkRow &row : rows)
        add(row.href, row.blank);
    add(sentinel.toString(), false);
    html += QStringLiteral("</body></html>");
    return html.toUtf8();
}

class WebPanelPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view.resize(500, 500);
        page = new WebPanelPage(StateStore::sharedInstance(), &view);
        view.setPage(page);
        showActive(&view);
        bag.insert(StateStore::sharedInstance().subscribe([this](const StateStoreAction &action) {
            if (const auto *selected = action.payload<StateStoreAction::DraftSelected>())
                drafts.push_back(selected->draft);
        }));
    }

    bool load(const QUrl &url)
    {
        QSignalSpy loads(page, &QWebEnginePage::loadFinished);
        page->load(url);
        return waitFor([&] { return !loads.isEmpty(); }) && loads.first().first().toBool();
    }
    bool serveAndLoad(const std::vector<LinkRow> &rows)
    {
        service.allow("GET", pagePath).reply(HttpReply::raw(200, linksPage(rows), "text/html; charset=utf-8"));
        return load(service.url(pagePath));
    }
    void clickRow(int row) { click(view.focusProxy(), QPoint(100, row * rowHeight + rowHeight / 2)); }
    // Clicks the sentinel and waits for it to open: clicks before it have
    // been decided by then.
    bool settleClicks(int sentinelRow)
    {
        const size_t before = opened().size();
        clickRow(sentinelRow);
        return waitFor([&] { return opened().size() > before && opened().back() == sentinel; });
    }
    std::vector<QUrl> opened() const { return links.opened; }
    std::vector<QUrl> openedBeforeSentinel() const
    {
        std::vector<QUrl> found;
        for (const QUrl &url : links.opened) {
            if (url != sentinel)
                found.push_back(url);
        }
        return found;
    }

    // Before anything reads the time: the span of a user's click.
    VirtualClock &clock = VirtualClock::install(QDateTime(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC));
    ServiceDouble service;
    // Every scheme a link here could name: a fault hands a link on to this
    // record, never to the desktop.
    OpenedLinks links { { QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"),
        QStringLiteral("crm"), QStringLiteral("file"), QStringLiteral("data"), QStringLiteral("orvanta-x") } };
    QWebEngineView view;
    WebPanelPage *page = nullptr;
    DisposeBag bag;
    std::vector<std::shared_ptr<Draft>> drafts;
};

struct ClickCase {
    LinkRow link;
    std::vector<QUrl> opens;
    int drafts = 0;
    QStringList to; // of the draft, when one
    QString subject; // of the draft, when one
    QString refusedScheme; // logged as refused, when set
};

TEST_F(WebPanelPageTest, AClickedLinkIsDivertedAndThePanelKeepsItsPage)
{
    const QStringList noOne;
    const std::vector<ClickCase> cases {
        { { "https", QStringLiteral("https://records.invalid/account/42?tab=open") },
            { QUrl(QStringLiteral("https://records.invalid/account/42?tab=open")) }, 0, noOne, {}, {} },
        { { "otherSchemeEndingInWww", QStringLiteral("crm://open/www.records.invalid") },
            { QUrl(QStringLiteral("http://www.records.invalid")) }, 0, noOne, {}, {} },
        { { "httpsEndingInWww", QStringLiteral("https://go.invalid/to/www.records.invalid") },
            { QUrl(QStringLiteral("https://go.invalid/to/www.records.invalid")) }, 0, noOne, {}, {} },
        { { "mailtoFirst", QStringLiteral("mailto:Kira.Novak@Tailspin.invalid?subject=Renewal") }, {}, 1,
            { QStringLiteral("Kira.Novak@Tailspin.invalid") }, QStringLiteral("Renewal"), {} },
        { { "mailtoAfterAQuery", QStringLiteral("https://share.invalid/send?to=mailto:kira@tailspin.invalid") }, {}, 1,
            noOne, {}, {} },
        { { "otherScheme", QStringLiteral("orvanta-x:open-everything") }, {}, 0, noOne, {},
            QStringLiteral("orvanta-x") },
        { { "blankHttps", QStringLiteral("https://records.invalid/report"), true },
            { QUrl(QStringLiteral("https://records.invalid/report")) }, 0, noOne, {}, {} },
        { { "blankMailto", QStringLiteral("mailto:kira.novak@tailspin.invalid"), true }, {}, 1,
            { QStringLiteral("kira.novak@tailspin.invalid") }, {}, {} },
    };
    std::vector<LinkRow> rows;
    for (const ClickCase &row : cases)
        rows.push_back(row.link);
    ASSERT_TRUE(serveAndLoad(rows));
    for (size_t index = 0; index < cases.size(); ++index) {
        const ClickCase &row = cases[index];
        SCOPED_TRACE(row.link.name);
        links.opened.clear();
        drafts.clear();
        LogCapture log;
        clickRow(int(index));
        // Links of schemes the engine does not load itself reach the page
        // later than web links: the row's own outcome is awaited first.
        const QString refusal = QStringLiteral("refused a link of scheme ") + row.refusedScheme;
        ASSERT_TRUE(waitFor([&] {
            return links.opened.size() >= row.opens.size() && int(drafts.size()) >= row.drafts
                && (row.refusedScheme.isEmpty() || log.contains(refusal));
        }));
        ASSERT_TRUE(settleClicks(int(cases.size())));
        EXPECT_EQ(openedBeforeSentinel(), row.opens);
        ASSERT_EQ(int(drafts.size()), row.drafts);
        if (row.drafts == 1 && !row.to.isEmpty()) {
            EXPECT_EQ(drafts.front()->to, row.to);
            EXPECT_EQ(drafts.front()->subject, row.subject);
        }
        EXPECT_EQ(page->url(), service.url(pagePath));
    }
}

TEST_F(WebPanelPageTest, ClickedScriptAndLocalLinksReachNothing)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("notes.txt"));
    {
        QFile made(file);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
        made.write("local");
    }
    ASSERT_TRUE(serveAndLoad({
        { "script", QStringLiteral("javascript:void(document.title='ran')") },
        { "file", QUrl::fromLocalFile(file).toString() },
        { "data", QStringLiteral("data:text/html,<b>data</b>") },
    }));
    for (int row = 0; row < 3; ++row)
        clickRow(row);
    ASSERT_TRUE(settleClicks(3));
    EXPECT_EQ(openedBeforeSentinel(), std::vector<QUrl> {});
    EXPECT_TRUE(drafts.empty());
    EXPECT_EQ(page->url(), service.url(pagePath));
}

struct DiversionCase {
    const char *name;
    QUrl url;
    bool newWindow; // divertNewWindow, else divertLink
    std::vector<QUrl> opens;
    int drafts = 0;
    QString refusedScheme;
};

// What no page of the web can make the engine ask: links and windows to
// local files and other schemes, as the engine would hand them over.
TEST_F(WebPanelPageTest, OnlyWebAndMailLinksGoOn)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("reachable.html"));
    {
        QFile made(file);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
        made.write("<p>local</p>");
    }
    const QUrl reachable = QUrl::fromLocalFile(file);
    const std::vector<DiversionCase> cases {
        { "unreachableFileWindow", QUrl(QStringLiteral("file://records.invalid/accounts/42?tab=open")), true,
            { QUrl(QStringLiteral("https://records.invalid/accounts/42?tab=open")) }, 0, {} },
        { "unreachableFileWithoutHostWindow", QUrl(QStringLiteral("file:///no/such/page.html")), true, {}, 0,
            QStringLiteral("file") },
        { "reachableFileWindow", reachable, true, {}, 0, QStringLiteral("file") },
        { "reachableFileLink", reachable, false, {}, 0, QStringLiteral("file") },
        { "dataLink", QUrl(QStringLiteral("data:text/html,<b>x</b>")), false, {}, 0, QStringLiteral("data") },
        { "otherSchemeWindow", QUrl(QStringLiteral("orvanta-x:run")), true, {}, 0, QStringLiteral("orvanta-x") },
        // The "www." candidate is for clicked links only.
        { "otherSchemeEndingInWwwWindow", QUrl(QStringLiteral("crm://open/www.records.invalid")), true, {}, 0,
            QStringLiteral("crm") },
        { "wwwCandidateThatIsNoAddress", QUrl(QStringLiteral("crm://open/www.a b")), false, {}, 0,
            QStringLiteral("crm") },
        { "scriptWindow", QUrl(QStringLiteral("javascript:alert(1)")), true, {}, 0, {} },
        { "scriptNamingMailIsAMailLink", QUrl(QStringLiteral("javascript:x('mailto:kira@tailspin.invalid')")), false,
            {}, 1, {} },
        { "mailWindow", QUrl(QStringLiteral("mailto:kira@tailspin.invalid")), true, {}, 1, {} },
        { "mailIsCaseSensitive", QUrl(QStringLiteral("https://x.invalid/?to=MAILTO:kira@tailspin.invalid")), false,
            { QUrl(QStringLiteral("https://x.invalid/?to=MAILTO:kira@tailspin.invalid")) }, 0, {} },
        { "httpsWindow", QUrl(QStringLiteral("https://records.invalid/www.records.invalid")), true,
            { QUrl(QStringLiteral("https://records.invalid/www.records.invalid")) }, 0, {} },
    };
    for (const DiversionCase &row : cases) {
        SCOPED_TRACE(row.name);
        links.opened.clear();
        drafts.clear();
        LogCapture log;
        if (row.newWindow)
            page->divertNewWindow(row.url);
        else
            page->divertLink(row.url);
        EXPECT_EQ(opened(), row.opens);
        EXPECT_EQ(int(drafts.size()), row.drafts);
        if (!row.refusedScheme.isEmpty())
            EXPECT_TRUE(log.contains(QStringLiteral("refused a link of scheme ") + row.refusedScheme));
        else
            EXPECT_FALSE(log.contains(QStringLiteral("refused a link")));
    }
}

TEST_F(WebPanelPageTest, WhatThePageDoesByItselfLoadsInPlaceAndOpensNoWindow)
{
    const QString next = QStringLiteral("/apps/next");
    service.allow("GET", next).reply(HttpReply::raw(200, "<html><body>next</body></html>", "text/html"));
    ASSERT_TRUE(serveAndLoad({}));

    // A window the page opens without a click opens nowhere.
    EXPECT_EQ(pageValue(page, QStringLiteral("window.open('https://popup.invalid/'), 1"), QWebEngineScript::MainWorld),
        QVariant(1));
    ASSERT_TRUE(settleClicks(0));
    EXPECT_EQ(openedBeforeSentinel(), std::vector<QUrl> {});

    // A navigation by script loads in the panel.
    QSignalSpy loads(page, &QWebEnginePage::loadFinished);
    page->runJavaScript(QStringLiteral("location.href = '%1'").arg(service.url(next).toString()));
    ASSERT_TRUE(waitFor([&] { return page->url() == service.url(next); }));
    ASSERT_TRUE(waitFor([&] { return !loads.isEmpty(); }));
    EXPECT_EQ(pageValue(page, QStringLiteral("document.body.textContent")).toString(), QStringLiteral("next"));
    EXPECT_EQ(openedBeforeSentinel(), std::vector<QUrl> {});

    // A blank page clears the last one.
    ASSERT_TRUE(load(QUrl(QStringLiteral("about:blank"))));
    EXPECT_EQ(page->url(), QUrl(QStringLiteral("about:blank")));
    EXPECT_EQ(pageValue(page, QStringLiteral("document.body.textContent")).toString(), QString());
    EXPECT_EQ(openedBeforeSentinel(), std::vector<QUrl> {});
}

// The engine tells a script's navigation from a click by nothing: one that
// follows the user's click on the page counts as the click's, one long after
// it as the page's own.
TEST_F(WebPanelPageTest, ANavigationCountsAsClickedOnlyRightAfterTheUsersClick)
{
    const QString next = QStringLiteral("/apps/next");
    service.allow("GET", next).reply(HttpReply::raw(200, "<html><body>next</body></html>", "text/html"));
    ASSERT_TRUE(serveAndLoad({}));
    const QPoint blank(100, 300); // below every link
    const QString navigate = QStringLiteral("location.href = '%1'").arg(service.url(next).toString());

    click(view.focusProxy(), blank);
    clock.advance(std::chrono::milliseconds(WebPanelPage::userActivationMilliseconds + 1000));
    page->runJavaScript(navigate);
    ASSERT_TRUE(waitFor([&] { return page->url() == service.url(next); }));
    EXPECT_EQ(opened(), std::vector<QUrl> {});

    ASSERT_TRUE(serveAndLoad({}));
    click(view.focusProxy(), blank);
    page->runJavaScript(navigate);
    ASSERT_TRUE(waitFor([&] { return !links.opened.empty(); }));
    EXPECT_EQ(opened(), std::vector<QUrl> { service.url(next) });
    EXPECT_EQ(page->url(), service.url(pagePath));
}

} // namespace
} // namespace orvanta::test
