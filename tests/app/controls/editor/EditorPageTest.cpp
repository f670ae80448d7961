// The editing form's page: the cookie rule, hostile bodies, the drop hook,
// teardown with commands in flight.
#include "EditorFixture.h"

#include "compose/ComposeDraftPage.h"
#include "kit/MessageBodyPage.h"
#include "kit/SharedWebProfile.h"

#include <QLayout>
#include <QMimeData>
#include <QNetworkCookie>
#include <QSignalSpy>
#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace orvanta::test {
namespace {

using EditorPageTest = EditorFixture;

// The rule is observed through the store's own signals. All the cookies go in first, an editor is
// made after them, and the names reported by cookieRemoved are then held against each row's kept
// flag.
TEST_F(EditorPageTest, CreatingAViewKeepsOnlyTheServicesCookies)
{
    // The rows below are judged against this domain, so it is set before the test makes its first
    // page of the profile.
    qputenv("ORVANTA_SERVICE_DOMAIN", "orvanta.test");
    // A page of the profile starts its store.
    SharedWebPage started;
    // Connected before setHtml(), because a spy records only the signals emitted after it was
    // made.
    QSignalSpy startedLoads(&started, &QWebEnginePage::loadFinished);
    started.setHtml(QStringLiteral("<p>start</p>"));
    ASSERT_TRUE(waitFor([&] { return !startedLoads.isEmpty(); }));
    QWebEngineCookieStore *store = SharedWebProfile::instance()->cookieStore();
    // Both spies must exist before the first setCookie(), since the store reports additions and
    // removals later, from the event loop.
    QSignalSpy added(store, &QWebEngineCookieStore::cookieAdded);
    QSignalSpy removed(store, &QWebEngineCookieStore::cookieRemoved);
    const struct {
        const char *domain;
        bool kept;
    } rows[] = {
        { "orvanta.test", true },
        { ".orvanta.test", true },
        { "api.orvanta.test", true },
        { ".deep.api.orvanta.test", true },
        { "evilorvanta.test", false },
        { "orvanta.test.evil.example", false },
        { "tracker.example", false },
    };
    for (const auto &row : rows) {
        // The name carries the row's domain, so a removal can be traced back to its row;
        // "c-orvanta.test" and "c-.orvanta.test" stay distinct.
        QNetworkCookie cookie(QByteArray("c-") + row.domain, "1");
        QString host = QString::fromLatin1(row.domain);
        if (host.startsWith(QLatin1Char('.')))
            host.remove(0, 1);
        cookie.setDomain(QString::fromLatin1(row.domain));
        cookie.setPath(QStringLiteral("/"));
        store->setCookie(cookie, QUrl(QStringLiteral("https://") + host + QStringLiteral("/")));
    }
    // All seven cookies must be in the store before the view is made; one arriving later could
    // miss the sweep and look like a kept one.
    ASSERT_TRUE(waitFor([&] { return added.size() >= int(std::size(rows)); })) << added.size();
    makeEditor(document(QStringLiteral("text")));
    // Three of the seven rows are foreign, so the wait below ends at the third removal.
    const int foreign = int(std::count_if(std::begin(rows), std::end(rows), [](const auto &r) { return !r.kept; }));
    ASSERT_TRUE(waitFor([&] { return removed.size() >= foreign; }));
    // One more turn gives the removal of a cookie that should stay a chance to be recorded before
    // the names are compared.
    QCoreApplication::processEvents();
    QStringList gone;
    for (const QList<QVariant> &signal : removed)
        gone.append(signal.first().value<QNetworkCookie>().name());
    // Checked in both directions: a kept row's name must be missing from the removed ones, and a
    // foreign row's name must be among them.
    for (const auto &row : rows)
        EXPECT_EQ(!gone.contains(QStringLiteral("c-") + QString::fromLatin1(row.domain)), row.kept) << row.domain;
    qunsetenv("ORVANTA_SERVICE_DOMAIN");
}

// Asks the rule directly with both domains as arguments, so neither the cookie store nor the
// environment takes part. A bare endsWith() would accept "evilorvanta.invalid" for
// "orvanta.invalid"; the match has to cover the whole name or begin after a dot. Letter case does
// not count, and an empty domain or a lone dot belongs to no service.
TEST_F(EditorPageTest, TheCookieDomainRuleIsNoSuffixTest)
{
    const struct {
        const char *cookie;
        const char *service;
        bool of;
    } rows[] = {
        { "orvanta.invalid", "orvanta.invalid", true },
        { ".orvanta.invalid", "orvanta.invalid", true },
        { "API.Orvanta.Invalid", "orvanta.invalid", true },
        { "evilorvanta.invalid", "orvanta.invalid", false },
        { "orvanta.invalid.evil", "orvanta.invalid", false },
        { "", "orvanta.invalid", false },
        { ".", "orvanta.invalid", false },
        { "127.0.0.1", "127.0.0.1", true },
    };
    for (const auto &row : rows)
        EXPECT_EQ(
            SharedWebProfile::isServiceCookieDomain(QString::fromLatin1(row.cookie), QString::fromLatin1(row.service)),
            row.of)
            << row.cookie;
}

// Each way in would leave its mark in the document's title: "clicked", "ran" or "handler". The
// title is therefore read last, after a command and a real click have gone through the page.
TEST_F(EditorPageTest, ABodysScriptsAndHandlersNeverRunAndCannotReachTheBridge)
{
    // The body's own script tries every way to the channel and to run.
    makeEditor(document(QStringLiteral(
        "<p id=\"a\" onclick=\"document.title='clicked'\">words</p>"
        "<img name=\"getElementById\"><form name=\"execCommand\"></form>"
        "<script>document.title='ran';try{qt.webChannelTransport.send('{\"type\":7,\"object\":\"bridge\","
        "\"method\":\"attach\",\"args\":[]}')}catch(e){}</script>"
        "<img src=\"missing.png\" onerror=\"document.title='handler'\">")));
    // Off even though makeEditor() asks for javascriptEnabled. The editor's scripts and evaluate()
    // run in the application world, which this setting does not stop.
    EXPECT_FALSE(view->page()->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled));
    // Read after makeEditor() has waited for the load, so the document's own attachment is already
    // behind it.
    const quint64 generation = view->bridge()->generation();
    selectContents(QStringLiteral("#a"));
    // Named elements shadow nothing of the editor's script.
    formatter->apply(TextFormatterOption::plain(TextFormatterOption::Kind::bold));
    settle();
    // contentHtml() itself calls document.getElementById, so it would fail too if the image of
    // that name took the function's place.
    EXPECT_TRUE(contentHtml().contains(QStringLiteral("<b>words</b>"))) << contentHtml().toStdString();
    // A click on the paragraph moves the caret and runs no handler.
    const int before = delegate.selections;
    // Sent to the focus proxy, the widget that takes the page's input. The count was read
    // beforehand, so the wait that follows proves the click arrived before the title is checked.
    click(view->focusProxy(), QPoint(20, 12));
    EXPECT_TRUE(waitFor([&] { return delegate.selections > before; }));
    EXPECT_EQ(evaluate(QStringLiteral("document.title")).toString(), QString());
    // Only the document itself attached, once.
    EXPECT_EQ(view->bridge()->generation(), generation);
    EXPECT_EQ(delegate.loads, 1);
}

TEST_F(EditorPageTest, FramesGetNoBridgeAndNoDocument)
{
    // A srcdoc frame shares its parent's origin, so its script, if it ran, would be able to write
    // the parent's title. An empty title thus shows that it did not run.
    makeEditor(document(QStringLiteral("<p id=\"a\">words</p><iframe srcdoc=\"<script>parent.document.title='framed'"
                                       "</script>\"></iframe><iframe src=\"ov-message://other/\"></iframe>")));
    // The value is unused; the round trip gives the page time to act before the checks.
    evaluate(QStringLiteral("0"));
    EXPECT_EQ(evaluate(QStringLiteral("document.title")).toString(), QString());
    EXPECT_EQ(delegate.loads, 1);
}

// The event is built by hand and passed straight to performDragOperation(), so no drag session is
// needed.
TEST_F(EditorPageTest, TheDropHookAnswersForTheDrop)
{
    makeEditor(document(QStringLiteral("<p>words</p>")));
    QMimeData data;
    data.setText(QStringLiteral("dropped"));
    for (const bool answer : { false, true }) {
        int asked = 0;
        view->setDragOperation([&](QDropEvent *) {
            ++asked;
            return answer;
        });
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Starts as the opposite of the expected result. With answer false the event begins
        // accepted and must end ignored, so the last check cannot pass on an event left untouched.
        drop.setAccepted(!answer);
        EXPECT_EQ(view->performDragOperation(&drop), answer);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(drop.isAccepted(), answer);
    }
    // Nothing reached the page.
    EXPECT_FALSE(contentHtml().contains(QStringLiteral("dropped")));
}

// The first command is followed by cleanup() with no turn of the event loop by the test in
// between, so its answer is still outstanding. Neither that callback nor the one handed over after
// cleanup may ever run.
TEST_F(EditorPageTest, CleanupTwiceThenDestructionDropsWhatIsInFlight)
{
    makeEditor(document(QStringLiteral("<p id=\"a\">words</p>")));
    int answered = 0;
    view->sendCommand(QStringLiteral("state"), {}, [&](const std::optional<TextFormattingState> &) { ++answered; });
    view->cleanup();
    view->cleanup();
    EXPECT_TRUE(view->isCleanedUp());
    // The view lets go of its strip and delegate at once, although the strip object itself lives
    // on a little longer.
    EXPECT_EQ(view->formatter(), nullptr);
    EXPECT_EQ(view->editingDelegate(), nullptr);
    view->sendCommand(QStringLiteral("bold"), {}, [&](const std::optional<TextFormattingState> &) { ++answered; });
    QCoreApplication::processEvents();
    // The strip goes on the next turn; its views stay in the container.
    EXPECT_TRUE(waitFor([&] { return formatter.isNull(); }));
    delete view.data();
    // Turns enough for a late answer to show itself; the counter is read only afterwards.
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(answered, 0);
}

// Unlike the test above, the view is deleted without a cleanup() first, and the strip has been put
// to work as well.
TEST_F(EditorPageTest, AViewGoneBeforeItsAnswerDropsTheAnswer)
{
    makeEditor(document(QStringLiteral("<p id=\"a\">words</p>")));
    int answered = 0;
    // A guarded pointer turns null when its object is destroyed, which is how the end of the test
    // sees that the strip went with its view.
    QPointer<TextFormatterViewController> strip(formatter);
    view->sendCommand(QStringLiteral("state"), {}, [&](const std::optional<TextFormattingState> &) { ++answered; });
    strip->updateSelections();
    strip->showHyperlinkPopover();
    delete view.data();
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(answered, 0);
    EXPECT_TRUE(strip.isNull());
}

TEST_F(EditorPageTest, HugeAndDeepBodiesLoadAndTakeCommands)
{
    QString deep;
    for (int level = 0; level < 10000; ++level)
        deep += QStringLiteral("<div>");
    deep += QStringLiteral("<span id=\"inner\">deep</span>");
    for (int level = 0; level < 10000; ++level)
        deep += QStringLiteral("</div>");
    // 2 MB of words in one paragraph.
    const QString huge = QStringLiteral("<p>") + QStringLiteral("words and more words ").repeated(100000)
        + QString(100000, QLatin1Char('w')) + QStringLiteral("</p>");
    const QString tail = QStringLiteral("<p id=\"tail\">tail</p>");
    // A 20 MB draft as the composer's page holds it: its first part and the
    // notice (the whole of it does not finish loading in a minute offscreen).
    const QString twenty = QStringLiteral("<p id=\"start\">start</p>")
        + QStringLiteral("<p>words and more words, and then more words</p>").repeated(20 * 1024 * 1024 / 48) + tail;
    // The repeated paragraph is 48 characters long, so 20 * 1024 * 1024 / 48 gives 436906 copies,
    // or 20971488 characters. The tail comes last and so must land in the hidden part.
    const ComposeDraftPage::Split split = ComposeDraftPage::split(twenty);
    const struct {
        QString html;
        QString marker;
    } rows[] = {
        { document(deep + tail), QStringLiteral("#tail") },
        { document(huge + tail), QStringLiteral("#tail") },
        { ComposeDraftPage::make(split.shown, std::nullopt, std::nullopt, QString(), split.hidden.size()).html,
            QStringLiteral("#start") },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.marker.toStdString());
        // A container for each row. It needs its own show(), because a child added to a window
        // already visible stays hidden.
        container = new QWidget(&window);
        container->setGeometry(0, 0, 700, 420);
        container->show();
        // Zeroes the counters. With loads left over from the previous row, makeEditor() would stop
        // waiting at once, before this row's document had loaded.
        delegate = RecordingEditingDelegate();
        // The main loop keeps turning while the page loads.
        int turns = 0;
        QTimer ticker;
        ticker.setInterval(0);
        // A zero interval fires whenever the event loop comes round, and turns grows only until
        // the load is reported. A load that blocked the main thread would leave it at one or less.
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            if (delegate.loads == 0)
                ++turns;
        });
        ticker.start();
        makeEditor(row.html);
        ticker.stop();
        EXPECT_GT(turns, 1);
        selectContents(row.marker);
        formatter->apply(TextFormatterOption::plain(TextFormatterOption::Kind::italics));
        settle();
        // Read after settle(), when no command is pending, so the state reflects the italics just
        // applied.
        EXPECT_TRUE(view->lastState() && view->lastState()->italic);
        // Only the shortened draft has this marker: its notice must be on the page and its last
        // paragraph must not.
        if (row.marker == QLatin1String("#start")) {
            EXPECT_TRUE(evaluate(QStringLiteral("document.getElementById('ov-cut').textContent"))
                            .toString()
                            .contains(QStringLiteral("characters are not shown")));
            EXPECT_FALSE(evaluate(QStringLiteral("!!document.getElementById('tail')")).toBool());
        }
        // makeEditor() overwrites the pointer without deleting the old view, and TearDown()
        // deletes only the latest, so each row removes its own.
        delete view.data();
    }
}

// The engine may make its render widget a child of the view first and bind
// it later, as its binding does: into the view's layout, as the focus
// proxy, shown. The view's key handling follows it there.
TEST_F(EditorPageTest, ARenderWidgetBoundAsTheFocusProxyLaterGetsTheViewsKeyHandling)
{
    makeEditor(document(QStringLiteral("<p>words</p>")));
    ASSERT_TRUE(view->focusProxy());
    ASSERT_TRUE(view->layout());
    // Owned by the view from setParent() on, so the test does not delete it.
    auto *later = new QWidget;
    later->setFocusPolicy(Qt::StrongFocus);
    later->setParent(view);
    later->hide();
    // The turn after its arrival as a child: the view has looked already.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    view->layout()->addWidget(later);
    view->setFocusProxy(later);
    later->show();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    later->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(waitFor([&] { return later->hasFocus(); }));
    // Exactly one more is expected: none would mean the handling did not follow to the new widget,
    // two that it was installed twice.
    const int before = view->editingInputs();
    pressKey(later, Key::x);
    EXPECT_EQ(view->editingInputs(), before + 1);
}

} // namespace
} // namespace orvanta::test
