// The web apps panel offscreen in a window, on the local service's apps pages
// through the service double, the demo user signed in by the cookie: what a
// pick loads and records, the edit page that survives a reselection, the
// prompt of a user of no team, the page's native dialogs, and where its
// navigations and windows go.
#include "AppsFixture.h"

#include "apps/AppsViewController.h"
#include "apps/AppsWebPage.h"
#include "controls/BlockingView.h"
#include "controls/Button.h"
#include "controls/ImageView.h"
#include "state/PreferenceCategory.h"

#include "Base/Network/SessionToken.h"
#include "Drafts/Draft.h"

#include "support/LogCapture.h"
#include "support/QtPrinters.h"
#include "support/widgets/ModalDialogs.h"
#include "support/widgets/OpenedLinks.h"
#include "support/widgets/PageScript.h"

#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWebEngineView>

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvanta::test {
namespace {

// The cases load real pages into the panel and check the outcome from several sides: the page
// itself through scripts, the requests the service received, and what reached the bus, the desktop
// or the application's handler. A pick has to create the web view before loads() can work, so
// cases show an app and wait with settledOn() first. loads() counts only finishes after its start,
// and settle() leaves time for unwanted effects before a case checks that nothing happened. The
// navigation and teamless fixtures build on the same panel and helpers.
const QString campaignsPath = QStringLiteral("/apps-web/v1/campaigns");
const QString analyticsPath = QStringLiteral("/apps-web/v1/analytics/teams");

class AppsPanelTest : public AppsTest {
protected:
    void SetUp() override
    {
        AppsTest::SetUp();
        // A failed ASSERT in the base SetUp() returns from that function alone, so without this
        // check the panel would be built on a half-made fixture.
        if (HasFatalFailure())
            return;
        // Set on the class, not on one panel, and in place before the panel exists. The links it
        // takes are recorded here instead of being acted on.
        AppsViewController::setApplicationUrlHandler([this](const QUrl &url) { handedToApplication.push_back(url); });
        panel = std::make_unique<AppsViewController>(*stores);
        host = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(host.get());
        // Without margins the panel gets the window's full 1200 pixels, the width the first case
        // expects.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(panel->view());
        host->resize(1200, 700);
        showActive(host.get());
        // As the main window puts the panel in place.
        panel->viewDidAppear();
        run(50ms);
    }
    void TearDown() override
    {
        // The handler captures this fixture but is held by the class, so it is taken back before
        // the fixture goes.
        AppsViewController::setApplicationUrlHandler({});
        panel.reset();
        host.reset();
        AppsTest::TearDown();
    }

    // Null until the first pick has made the web view.
    QWebEnginePage *page() const { return panel->webView() ? panel->webView()->page() : nullptr; }
    // Returns once the panel's page is a finished load of that path.
    bool settledOn(const QString &path)
    {
        // Two waits, because the page's address can match before its document is complete. Only
        // the path is compared; a query doesn't matter here.
        return waitFor([&] { return page() && page()->url().path() == path; }) && waitFor([&] {
            return pageValue(page(), QStringLiteral("document.readyState")).toString() == QLatin1String("complete");
        });
    }
    // Starts a load of the panel's page and returns once a load of that path
    // has finished there (a page already at that path counts only anew).
    bool loads(const std::function<void()> &start, const QString &path)
    {
        if (!page())
            return false;
        // Filled from before start() runs, so that even a quick load is caught. Failed loads
        // aren't recorded.
        std::vector<QString> finished;
        const QMetaObject::Connection watch
            = QObject::connect(page(), &QWebEnginePage::loadFinished, page(), [&finished, this](bool ok) {
                  if (ok)
                      finished.push_back(page()->url().path());
              });
        start();
        const bool loaded = waitFor([&] { return std::count(finished.begin(), finished.end(), path) > 0; });
        // The slot writes to the local list by reference, so it must be cut off before the
        // function returns; the page lives on and will load again.
        QObject::disconnect(watch);
        // A finish in the list doesn't prove the page is still there, as it may have moved on
        // since, so the present path is checked as well.
        return loaded && settledOn(path);
    }
    // Returns once what the page was asked so far has been answered.
    void settle(QWebEnginePage *on = nullptr)
    {
        // A null argument means the panel's own page. The run afterwards lets the application's
        // side act on what the page sent.
        pageValue(on ? on : page(), QStringLiteral("1"));
        run(50ms);
    }
    QString title() { return pageValue(page(), QStringLiteral("document.title")).toString(); }
    int requestsTo(const QString &path) const
    {
        int count = 0;
        // The comparison counts as 1 or 0, so other methods on the same path add nothing.
        for (const HttpRequest &request : service.requests())
            count += request.method == "GET" && request.path == path;
        return count;
    }
    std::vector<HttpRequest> requestsOf(const QString &path) const
    {
        std::vector<HttpRequest> found;
        for (const HttpRequest &request : service.requests()) {
            if (request.path == path)
                found.push_back(request);
        }
        return found;
    }
    // Waits for the analytics to go idle, so events still on their way are counted. The count runs
    // from the start of the case, which is why cases compare it with an earlier reading.
    int viewed() { return int(trackedNames().count(QStringLiteral("Analytics Viewed"))); }
    // The point of the page's element (CSS selector) in the view.
    QPoint centreOf(const QString &selector)
    {
        // The selector is pasted between single quotes, so it mustn't hold one itself. A box at
        // left 10, top 20, 100 wide and 30 high gives (60, 35), used as a point of the view
        // without scaling.
        const QVariantList box = pageValue(page(),
            QStringLiteral("(() => { const r = document.querySelector('%1').getBoundingClientRect();"
                           " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
                .arg(selector))
                                     .toList();
        // Anything but two numbers, as for an element that isn't there, gives the point (0, 0).
        return box.size() == 2 ? QPoint(int(box[0].toDouble()), int(box[1].toDouble())) : QPoint();
    }
    // The web view takes its input through an inner widget, its focus proxy, so the click goes
    // there and not to the view.
    void clickOn(const QString &selector) { click(panel->webView()->focusProxy(), centreOf(selector)); }
    // The user's last click no longer counts as theirs for what follows.
    void letActivationLapse()
    {
        // One second beyond the span in which a click still counts; the time is virtual, so
        // nothing really waits.
        clock.advance(std::chrono::milliseconds(WebPanelPage::userActivationMilliseconds + 1000));
    }
    std::vector<StateStoreAction::Kind> announcedKinds() const
    {
        std::vector<StateStoreAction::Kind> kinds;
        for (const StateStoreAction &action : announced)
            kinds.push_back(action.kind());
        return kinds;
    }

    std::unique_ptr<AppsViewController> panel;
    std::unique_ptr<QWidget> host;
    std::vector<QUrl> handedToApplication;
};

TEST_F(AppsPanelTest, TheFirstShowingLoadsCampaignsSignedInAndFillsItsPane)
{
    EXPECT_FALSE(panel->webView()) << "a web view before the first pick";
    // Read before the showing, which may change the width but must leave the height alone.
    const int height = panel->view()->height();
    panel->showWithWidth(1000);
    QCoreApplication::processEvents();
    // The host's layout, as the main window's pane, holds the view's width.
    EXPECT_EQ(panel->appArea()->width(), 1200);
    EXPECT_EQ(panel->appArea()->height(), height);
    EXPECT_EQ(panel->currentItem(), AppsMenuItem::campaigns);
    ASSERT_TRUE(panel->webView());
    EXPECT_EQ(panel->webView()->parentWidget(), panel->appArea());
    EXPECT_EQ(panel->webView()->geometry(), panel->appArea()->rect());
    ASSERT_TRUE(settledOn(campaignsPath));
    // Signed in: the service's sign-in refusal is titled otherwise.
    EXPECT_EQ(title(), QStringLiteral("Campaigns"));
    const std::vector<HttpRequest> loads = requestsOf(campaignsPath);
    // One pick makes one request; a second would mean the page was loaded twice.
    ASSERT_EQ(loads.size(), 1u);
    // With no token stored this looks for "authToken=?", so a cookie with an empty token can't
    // pass.
    EXPECT_TRUE(loads.front().header("Cookie").contains("authToken=" + SessionToken::read().value_or("?").toLatin1()));
    EXPECT_EQ(viewed(), 1);
    EXPECT_TRUE(pageValue(page(), QStringLiteral("typeof document.querySelector === 'function'")).toBool())
        << "scripts are off";
}

TEST_F(AppsPanelTest, WidthsOutOfReachKeepTheAppAreaAtItsLeast)
{
    const double infinity = std::numeric_limits<double>::infinity();
    // The area is the width less 180 and at least 500: 1000 gives 820, 681 gives 501, 680 gives
    // exactly 500, and 300 would give 120 and is raised. NaN and both infinities can't be turned
    // into a pixel count, so they end at 500 too.
    const struct {
        double width;
        int shown;
    } cases[] = { { 1000, 820 }, { 681, 501 }, { 680, 500 }, { 300, 500 }, { -50, 500 }, { std::nan(""), 500 },
        { infinity, 500 }, { -infinity, 500 } };
    // Out of the host's layout, so nothing but the panel sizes its view.
    host->layout()->removeWidget(panel->view());
    for (const auto &c : cases) {
        // The same panel goes through all widths, so each row also shows that nothing of the
        // previous width remains.
        panel->showWithWidth(c.width);
        EXPECT_EQ(panel->view()->width(), c.shown) << c.width;
        EXPECT_EQ(panel->appArea()->width(), c.shown) << c.width;
    }
}

TEST_F(AppsPanelTest, ReselectingCampaignsKeepsACampaignBeingEditedOnly)
{
    panel->showWithWidth(1000);
    ASSERT_TRUE(settledOn(campaignsPath));
    // The page's edit form opens the campaign here.
    const QString editPath = QStringLiteral("/apps-web/v1/campaigns/cmp-winter-tours/edit");
    // The edit page is reached by submitting the page's own form, so the panel meets it as a
    // navigation it didn't start.
    ASSERT_TRUE(loads(
        [&] {
            page()->runJavaScript(QStringLiteral(
                "document.querySelector('form[action=\"campaigns/cmp-winter-tours/edit\"] button').click()"));
        },
        editPath));
    EXPECT_EQ(title(), QStringLiteral("Edit campaign"));
    // Counted only now, with the edit page loaded, so that the checks below see just what the
    // reselection adds.
    const int listed = requestsTo(campaignsPath);
    const int seen = viewed();

    panel->show(AppsMenuItem::campaigns);
    // Gives a wrongly started load the time to show; checked at once, the old address would prove
    // nothing.
    settle();
    EXPECT_EQ(page()->url().path(), editPath);
    EXPECT_EQ(requestsTo(campaignsPath), listed);
    EXPECT_EQ(viewed(), seen);
    // Coming back to the apps section keeps it too.
    panel->showWithWidth(1000);
    settle();
    EXPECT_EQ(page()->url().path(), editPath);
    EXPECT_EQ(viewed(), seen);

    // "edit" anywhere but as a whole path segment keeps nothing.
    service.allow("GET", "/apps-web/v1/campaigns/edits")
        .reply(HttpReply::raw(200, "<html><head><title>Edits</title></head><body>edits</body></html>", "text/html"));
    for (const QString &elsewhere :
        { QStringLiteral("v1/campaigns?view=edit"), QStringLiteral("v1/campaigns/edits") }) {
        SCOPED_TRACE(elsewhere.toStdString());
        // QUrl drops the query, so "v1/campaigns?view=edit" is awaited as /apps-web/v1/campaigns,
        // the campaigns path itself.
        const QString path = QStringLiteral("/apps-web/") + QUrl(elsewhere).path();
        ASSERT_TRUE(loads(
            [&] { page()->runJavaScript(QStringLiteral("location.href = '/apps-web/%1'").arg(elsewhere)); }, path));
        // Read after the navigation above, which in the query case goes to the campaigns path as
        // well.
        const int before = requestsTo(campaignsPath);
        const int events = viewed();
        // In the query case the page is at this path already, so only a new finish, as loads()
        // demands, proves that the pick loaded it again.
        ASSERT_TRUE(loads([&] { panel->show(AppsMenuItem::campaigns); }, campaignsPath));
        EXPECT_EQ(requestsTo(campaignsPath), before + 1);
        EXPECT_EQ(viewed(), events + 1);
    }
}

TEST_F(AppsPanelTest, TeamAnalyticsLoadTheTeamsPage)
{
    panel->show(AppsMenuItem::teamAnalytics);
    ASSERT_TRUE(settledOn(analyticsPath));
    EXPECT_EQ(title(), QStringLiteral("Team Analytics"));
    // The title alone would also fit an empty page; a name from the demo data shows that the
    // content arrived.
    EXPECT_TRUE(pageValue(page(), QStringLiteral("document.body.textContent")).toString().contains("Iris Marlow"));
    EXPECT_EQ(viewed(), 1);
    // An overlay without a parent is one that isn't shown: with a team there is no prompt.
    EXPECT_FALSE(panel->overlayView()->parentWidget());
    // Campaigns again loads campaigns.
    ASSERT_TRUE(loads([&] { panel->show(AppsMenuItem::campaigns); }, campaignsPath));
    EXPECT_EQ(viewed(), 2);
}

// The button to press and what confirm() must then return to the page.
struct ConfirmCase {
    const char *button;
    bool answer;
};

TEST_F(AppsPanelTest, AConfirmationIsAnsweredByTheButtonChosen)
{
    panel->showWithWidth(1000);
    ASSERT_TRUE(settledOn(campaignsPath));
    for (const ConfirmCase &c : { ConfirmCase { "Ok", true }, ConfirmCase { "Cancel", false } }) {
        SCOPED_TRACE(c.button);
        QString message;
        QString informative;
        // Set up before the script runs, because confirm() holds the page until the box is closed.
        answerNextMessageBox(QLatin1String(c.button), [&](QMessageBox *box) {
            message = box->text();
            informative = box->informativeText();
        });
        // Compared as a QVariant, so a script that gave no result can't pass for the false of
        // Cancel.
        EXPECT_EQ(pageValue(page(), QStringLiteral("confirm('Delete the campaign?')")), QVariant(c.answer));
        // The box's main text is the application's name; the page's question goes into the
        // informative text, so the two can't be confused.
        EXPECT_EQ(message, QStringLiteral("Orvanta"));
        EXPECT_EQ(informative, QStringLiteral("Delete the campaign?"));
    }

    // The page's own Delete asks first and keeps the row when cancelled.
    answerNextMessageBox(QStringLiteral("Cancel"));
    // The trailing ", 1" gives the script a plain value to return, since click() itself returns
    // nothing.
    pageValue(page(), QStringLiteral("document.querySelector('#cmp-client-survey button.delete').click(), 1"));
    EXPECT_EQ(pageValue(page(), QStringLiteral("document.querySelectorAll('tbody tr').length")).toInt(), 3);
    // An answer serves one box only, so the second Delete needs its own. Three rows stay after
    // Cancel and two are left after Ok.
    answerNextMessageBox(QStringLiteral("Ok"));
    pageValue(page(), QStringLiteral("document.querySelector('#cmp-client-survey button.delete').click(), 1"));
    EXPECT_EQ(pageValue(page(), QStringLiteral("document.querySelectorAll('tbody tr').length")).toInt(), 2);
}

TEST_F(AppsPanelTest, AHugeConfirmationWithMarkupIsShownAsShortPlainText)
{
    panel->showWithWidth(1000);
    ASSERT_TRUE(settledOn(campaignsPath));
    QString informative;
    // Starts as a value the check below refuses, so a label that isn't found fails the case.
    Qt::TextFormat format = Qt::AutoText;
    answerNextMessageBox(QStringLiteral("Ok"), [&](QMessageBox *box) {
        informative = box->informativeText();
        // The message box keeps its informative text in a label of its own, with no accessor for
        // the format, so the label is found by its text.
        for (QLabel *label : box->findChildren<QLabel *>()) {
            if (label->text() == informative)
                format = label->textFormat();
        }
    });
    // 100 KB of markup.
    EXPECT_EQ(pageValue(page(), QStringLiteral("confirm('<b onclick=\"x()\">bold</b>'.repeat(4000))")), QVariant(true));
    EXPECT_EQ(format, Qt::PlainText);
    // The markup is 25 characters long, 100000 after 4000 repeats. It is cut at the limit, and the
    // one extra character is the ellipsis checked below.
    EXPECT_EQ(informative.size(), AppsViewController::longestConfirmation + 1);
    EXPECT_TRUE(informative.startsWith(QStringLiteral("<b onclick=\"x()\">bold</b>")));
    EXPECT_TRUE(informative.endsWith(QChar(0x2026)));
}

TEST_F(AppsPanelTest, TheFilePickerGivesOneChosenFileOrNone)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("recipients.csv"));
    {
        // The inner block closes the file, so its content is on disk before the page is given it.
        QFile made(file);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
        made.write("email\nkira@tailspin.invalid\n");
    }
    panel->showWithWidth(1000);
    ASSERT_TRUE(settledOn(campaignsPath));
    const auto chosen
        = [&] { return pageValue(page(), QStringLiteral("document.getElementById('chosen').textContent")); };

    // Cancelled: none.
    bool asked = false;
    // Set before the click, as the picker is modal and something has to close it.
    onNextModal([&](QWidget *dialog) {
        auto *picker = qobject_cast<QFileDialog *>(dialog);
        // A failed ASSERT leaves only this handler; asked then stays false and the wait below
        // fails the case too.
        ASSERT_TRUE(picker);
        asked = true;
        EXPECT_EQ(picker->fileMode(), QFileDialog::ExistingFile);
        // Qt's own dialog is made of widgets, which the case can find and drive; a native one
        // isn't.
        EXPECT_TRUE(picker->testOption(QFileDialog::DontUseNativeDialog));
        picker->reject();
    });
    clickOn(QStringLiteral("#recipients"));
    ASSERT_TRUE(waitFor([&] { return asked; }));
    settle();
    EXPECT_EQ(pageValue(page(), QStringLiteral("document.getElementById('recipients').files.length")).toInt(), 0);
    // The first click must not count for the second picker, which has to open on a click of its
    // own.
    letActivationLapse();

    // Chosen: that file, even where the page would take several.
    pageValue(page(), QStringLiteral("document.getElementById('recipients').multiple = true, 1"));
    asked = false;
    onNextModal([&](QWidget *dialog) {
        auto *picker = qobject_cast<QFileDialog *>(dialog);
        ASSERT_TRUE(picker);
        asked = true;
        // Still the mode for a single file, though the page's input now accepts several.
        EXPECT_EQ(picker->fileMode(), QFileDialog::ExistingFile);
        picker->selectFile(file);
        // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so
        // QFileDialog's own version still runs.
        static_cast<QDialog *>(picker)->accept();
    });
    clickOn(QStringLiteral("#recipients"));
    ASSERT_TRUE(waitFor([&] { return asked; }));
    // The page writes the name when its input changes, some time after the dialog has closed,
    // hence the wait. The leading space is part of the page's text.
    EXPECT_TRUE(waitFor([&] { return chosen().toString() == QStringLiteral(" recipients.csv"); }));
    EXPECT_EQ(pageValue(page(), QStringLiteral("document.getElementById('recipients').files.length")).toInt(), 1);
}

// A page of links of the service double, each row the view's full width.
QByteArray appsLinksPage()
{
    const QStringList rows { QStringLiteral("<a id=\"web\" href=\"https://records.invalid/report?x=1\">web</a>"),
        QStringLiteral("<a id=\"app\" href=\"orvanta://preferences/templates\">app</a>"),
        QStringLiteral("<a id=\"blank\" href=\"https://records.invalid/blank\" target=\"_blank\">blank</a>") };
    // Blocks of 30 pixels with no body margin put the links' centres at y = 15, 45 and 75, all
    // within the window and apart from each other.
    QString html = QStringLiteral("<!DOCTYPE html><html><head><title>links</title><style>a{display:block;"
                                  "height:30px}</style></head><body style=\"margin:0\">");
    for (const QString &row : rows)
        html += row;
    return (html + QStringLiteral("</body></html>")).toUtf8();
}

// Adds two plain pages to the service and begins on campaigns, because open() needs a web view
// that exists already.
class AppsPanelNavigationTest : public AppsPanelTest {
protected:
    void SetUp() override
    {
        AppsPanelTest::SetUp();
        if (HasFatalFailure())
            return;
        service.allow("GET", "/apps-web/test/links").reply(HttpReply::raw(200, appsLinksPage(), "text/html"));
        // The star also covers the address that carries a query.
        service.allow("GET", "/apps-web/test/next*")
            .reply(HttpReply::raw(200, "<html><head><title>next</title></head><body>next</body></html>", "text/html"));
        panel->showWithWidth(1000);
        ASSERT_TRUE(settledOn(campaignsPath));
    }
    // The links page on the apps host, or on another host of the same
    // machine.
    QUrl linksPage(bool appsHost) const
    {
        QUrl url = service.url(QStringLiteral("/apps-web/test/links"));
        if (!appsHost)
            url.setHost(QStringLiteral("localhost"));
        return url;
    }
    bool open(const QUrl &url)
    {
        // loads() looks at the path alone, so the whole address is compared afterwards: the links
        // page has the same path on both hosts.
        return loads([&] { page()->load(url); }, url.path()) && page()->url() == url;
    }
    // Reads the record without clearing it, so the result covers everything announced in the case
    // so far.
    std::vector<std::shared_ptr<Draft>> drafts() const
    {
        std::vector<std::shared_ptr<Draft>> found;
        for (const StateStoreAction &action : announced) {
            if (const auto *selected = action.payload<StateStoreAction::DraftSelected>())
                found.push_back(selected->draft);
        }
        return found;
    }

    // Every scheme a diverted link could go to: a fault shows here, never
    // on the desktop.
    OpenedLinks links { { QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"),
        QStringLiteral("orvanta") } };
};

// The two lists are compared exactly, order included, so an empty one means that nothing may go
// that way.
struct NavigationCase {
    const char *name;
    bool appsHost; // the page's host
    const char *script; // run in the page; empty: clickedId is clicked
    const char *clickedId;
    std::vector<QUrl> opened; // by the desktop
    std::vector<QUrl> handed; // to the application's handler
    bool refused; // an "orvanta" link refused and logged
};

TEST_F(AppsPanelNavigationTest, ClickedLinksAndOrvantaLinksAreDivertedAndScriptsLoadInPlace)
{
    const QUrl app(QStringLiteral("orvanta://preferences/templates"));
    const QUrl web(QStringLiteral("https://records.invalid/report?x=1"));
    // The scheme, the page's host and the way of opening decide together. An orvanta link reaches
    // the handler only by navigating a page of the apps host, whether clicked or scripted; from
    // localhost, or through window.open, it is refused. Web links clicked or opened as windows go
    // to the desktop.
    const std::vector<NavigationCase> cases {
        { "clickedWebLink", true, "", "web", { web }, {}, false },
        { "clickedWindowLink", true, "", "blank", { QUrl(QStringLiteral("https://records.invalid/blank")) }, {},
            false },
        { "clickedOrvantaLink", true, "", "app", {}, { app }, false },
        { "scriptedOrvantaLink", true, "location.href = 'orvanta://preferences/templates'", "", {}, { app }, false },
        { "clickedOrvantaLinkOfAnotherHost", false, "", "app", {}, {}, true },
        { "scriptedOrvantaLinkOfAnotherHost", false, "location.href = 'orvanta://preferences/templates'", "", {}, {},
            true },
        { "windowOpenedByScript", true, "window.open('https://popup.invalid/a?b=c')", "",
            { QUrl(QStringLiteral("https://popup.invalid/a?b=c")) }, {}, false },
        { "orvantaWindowOpenedByScript", true, "window.open('orvanta://preferences')", "", {}, {}, true },
        { "windowsOpenedInALoop", true, "for (let i = 0; i < 5; ++i) window.open('https://popup.invalid/' + i)", "",
            { QUrl(QStringLiteral("https://popup.invalid/0")), QUrl(QStringLiteral("https://popup.invalid/1")),
                QUrl(QStringLiteral("https://popup.invalid/2")), QUrl(QStringLiteral("https://popup.invalid/3")),
                QUrl(QStringLiteral("https://popup.invalid/4")) },
            {}, false },
    };
    for (const NavigationCase &row : cases) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(open(linksPage(row.appsHost)));
        // Cleared after the page is open, so that only this row's action is counted.
        links.opened.clear();
        handedToApplication.clear();
        LogCapture log;
        // Exists just for the rows that expect a refusal, and is made before the action so that it
        // is listening when the line is logged.
        std::unique_ptr<ExpectLog> refusal;
        if (row.refused)
            refusal = std::make_unique<ExpectLog>(
                QStringLiteral("orvanta.system"), QStringLiteral("refused an orvanta link"));
        // An empty script begins with its terminator, which reads as false, and the row's link is
        // clicked instead.
        if (*row.script)
            page()->runJavaScript(QString::fromLatin1(row.script));
        else
            clickOn(QStringLiteral("#") + QLatin1String(row.clickedId));
        // Waits for at least the expected number. Rows that expect nothing pass at once, so the
        // settling below is what gives extras the time to appear.
        ASSERT_TRUE(waitFor([&] {
            return links.opened.size() >= row.opened.size() && handedToApplication.size() >= row.handed.size()
                && (!row.refused || log.contains(QStringLiteral("refused an orvanta link")));
        }));
        settle();
        // Links can also pass through the second page that externalWebView() gives, so that one
        // has to come to rest too before the lists are compared.
        settle(panel->externalWebView());
        EXPECT_EQ(links.opened, row.opened);
        EXPECT_EQ(handedToApplication, row.handed);
        // The panel kept its page.
        EXPECT_EQ(page()->url(), linksPage(row.appsHost));
        if (row.refused) {
            // Scheme and host only.
            EXPECT_FALSE(log.contains(QStringLiteral("templates")));
        }
        // Ends the expectation within its own row, before the next page is opened.
        refusal.reset();
        // Otherwise the click of one row would still count in the next: the scripted orvanta link
        // comes right after a clicked one and has to stand on its own.
        letActivationLapse();
    }
    // Not one of the rows, whatever its scheme, may open a draft.
    EXPECT_TRUE(drafts().empty());
}

TEST_F(AppsPanelNavigationTest, NavigationsByScriptLoadInThePanelWhateverTheyHold)
{
    ASSERT_TRUE(open(linksPage(true)));
    // The second address has a mailto link inside its query. Only the scheme of the address itself
    // may divert a navigation, so this one loads like the first.
    for (const char *next : { "/apps-web/test/next", "/apps-web/test/next?to=mailto:kira@tailspin.invalid" }) {
        SCOPED_TRACE(next);
        const QUrl target = service.url(QString::fromLatin1(next));
        ASSERT_TRUE(loads([&] { page()->runJavaScript(QStringLiteral("location.href = '%1'").arg(target.toString())); },
            target.path()));
        EXPECT_EQ(page()->url(), target);
        EXPECT_EQ(title(), QStringLiteral("next"));
        // Going back puts the next round on the links page again and shows that the navigation
        // entered the page's history.
        ASSERT_TRUE(loads([&] { page()->runJavaScript(QStringLiteral("history.back()")); }, linksPage(true).path()));
    }
    EXPECT_TRUE(links.opened.empty());
    EXPECT_TRUE(drafts().empty());
}

class AppsPanelWithoutTeamTest : public AppsPanelTest {
protected:
    // SetUp() asks this once the object is fully built, so the override already holds and the team
    // is dropped before sign-in.
    bool hasTeam() const override { return false; }
};

TEST_F(AppsPanelWithoutTeamTest, TeamAnalyticsWithoutATeamPromptToCreateOne)
{
    ASSERT_FALSE(TeamStore::sharedInstance().currentTeam());
    panel->showWithWidth(1000);
    ASSERT_TRUE(settledOn(campaignsPath));
    // The baseline for both halves of the case: the prompt must add no request, and the return to
    // campaigns exactly one.
    const int listed = requestsTo(campaignsPath);
    ASSERT_EQ(viewed(), 1);
    // Leaves the record empty, so the button's two announcements can be counted exactly.
    announced.clear();

    panel->show(AppsMenuItem::teamAnalytics);
    run(100ms);
    BlockingView *overlay = panel->overlayView();
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->parentWidget(), panel->appArea());
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->geometry(), panel->appArea()->rect());
    EXPECT_FALSE(panel->webView()->parentWidget()) << "the web view stayed under the prompt";
    EXPECT_EQ(panel->promptHeaderLabel()->text(), QStringLiteral("See how your team's emails perform"));
    EXPECT_EQ(panel->promptBodyLabel()->text(),
        QStringLiteral("Start a team to compare open and reply rates across everyone's outreach."));
    EXPECT_EQ(panel->createTeamButton()->text(), QStringLiteral("Create a Team"));
    EXPECT_TRUE(panel->createTeamButton()->isVisible());
    // Each text shows whole, wrapped within the prompt.
    for (QLabel *label : { panel->promptHeaderLabel(), panel->promptBodyLabel() }) {
        // A label lower than its text needs at its present width would cut off the last lines.
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
        EXPECT_GE(label->width(), 300) << label->text().toStdString();
        // The label's corner is mapped into the overlay first, since its own position is relative
        // to its direct parent.
        EXPECT_TRUE(overlay->rect().contains(QRect(label->mapTo(overlay, QPoint()), label->size())));
    }
    EXPECT_FALSE(panel->featurePromptImage()->image().isNull());
    // The prompt stands in for the analytics page: no request goes out and no view is recorded.
    EXPECT_EQ(requestsTo(analyticsPath), 0);
    EXPECT_EQ(requestsTo(campaignsPath), listed);
    EXPECT_EQ(viewed(), 1);

    click(panel->createTeamButton());
    run(50ms);
    // Order matters: the preferences are toggled first and the Team category is chosen second.
    ASSERT_EQ(announced.size(), 2u);
    EXPECT_EQ(announced[0].kind(), StateStoreAction::Kind::preferencesToggled);
    const auto *selected = announced[1].payload<StateStoreAction::PreferencesSelected>();
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->category, PreferenceCategory::Team);

    // Campaigns takes the prompt away and loads again.
    ASSERT_TRUE(loads([&] { panel->show(AppsMenuItem::campaigns); }, campaignsPath));
    // Campaigns only takes the overlay out of the pane. The object stays alive, so the pointer
    // taken earlier can still be used.
    EXPECT_FALSE(overlay->parentWidget());
    EXPECT_EQ(panel->webView()->parentWidget(), panel->appArea());
    EXPECT_TRUE(panel->webView()->isVisible());
    // The page was on campaigns before the prompt came, yet the pick loads it once more and
    // records a second view.
    EXPECT_EQ(requestsTo(campaignsPath), listed + 1);
    EXPECT_EQ(viewed(), 2);
    EXPECT_EQ(requestsTo(analyticsPath), 0);
}

TEST_F(AppsPanelWithoutTeamTest, APromptAsTheFirstPickLeavesTheWebViewOutUntilCampaigns)
{
    panel->show(AppsMenuItem::teamAnalytics);
    run(100ms);
    // The web view is made even when the first pick shows the prompt, but it has no parent and has
    // requested nothing.
    ASSERT_TRUE(panel->webView());
    EXPECT_FALSE(panel->webView()->parentWidget());
    EXPECT_EQ(panel->overlayView()->parentWidget(), panel->appArea());
    EXPECT_EQ(requestsTo(analyticsPath), 0);
    EXPECT_EQ(requestsTo(campaignsPath), 0);
    EXPECT_EQ(viewed(), 0);
    // Again: still the prompt, still nothing loaded.
    panel->show(AppsMenuItem::teamAnalytics);
    run(100ms);
    EXPECT_EQ(panel->overlayView()->parentWidget(), panel->appArea());
    EXPECT_EQ(viewed(), 0);
    panel->show(AppsMenuItem::campaigns);
    // Nothing was loaded before, so finding the page at this path is proof enough and loads()
    // isn't needed.
    ASSERT_TRUE(settledOn(campaignsPath));
    EXPECT_EQ(title(), QStringLiteral("Campaigns"));
}

} // namespace
} // namespace orvanta::test
