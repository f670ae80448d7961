#include "app/compose/ComposeServiceFixture.h"

#include "compose/ComposeDraftPage.h"
#include "compose/ComposeDraftView.h"
#include "controls/ColorPalette.h"
#include "controls/ElidedLabel.h"
#include "controls/MessageWebView.h"
#include "kit/ViewAlpha.h"
#include "popovers/GemButton.h"

#include "Drafts/DraftStore.h"

#include "support/QueueWait.h"
#include "support/Settle.h"
#include "support/Wait.h"
#include "support/widgets/OpenedLinks.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QThread>
#include <QTimer>
#include <QWebEngineScript>

#include <limits>

namespace orvanta::test {
namespace {

// Signatures and automatic copies on two mailboxes; a third of another kind
// with neither.
constexpr const char *composeEditingUser = R"({"id": "u1", "email": "dana@example.com", "accounts": [
    {"id": "a1", "email": "dana@one.example", "type": "google", "signature": "<b>One</b>",
     "autoBcc": "keep@one.example"},
    {"id": "a2", "email": "dana@two.example", "type": "google",
     "signature": "<i>Two</i><img src=x onerror=\"document.body.setAttribute('data-ran','1')\">",
     "autoBcc": "keep@two.example"},
    {"id": "a3", "email": "dana@three.example", "type": "icloud"}]})";

// The composer with a draft of its own id, the saves the draft store made of
// it counted by their saveStatus(saved). Only the composer's own saves count:
// the service's confirmation publishes one too, from the store's queue, as
// soon as the upload is answered.
class ComposeEditingTest : public ComposeServiceFixture {
protected:
    void SetUp() override
    {
        ComposeServiceFixture::SetUp();
        countSaves();
    }
    void TearDown() override
    {
        // No upload may still be out when the service double goes.
        EXPECT_TRUE(test::settle(*clock, [] { return !DraftStore::sharedInstance().isRunning(); },
            durationFromSeconds(DraftStore::passSpacing), { Queue::Sync }));
        EXPECT_TRUE(waitForAnalyticsIdle());
        editingBag.reset();
        delete composer;
        ComposeServiceFixture::TearDown();
    }

    // The saves of the edited draft, from now on (a new sign-in drops the
    // store's subscribers).
    void countSaves()
    {
        editingBag.emplace();
        editingBag->insert(
            DraftStore::sharedInstance().subscribe([this](const APIStoreAction<Draft, DraftStoreAction> &event) {
                const DraftStoreAction *action = event.action();
                if (QThread::currentThread() != QCoreApplication::instance()->thread())
                    return;
                if (action && action->kind() == DraftStoreAction::Case::saveStatus && action->draft()
                    && action->draft()->id == editedId && action->status() == DraftSaveStatus::saved)
                    savedBodies << action->draft()->body;
            }));
    }
    // A loaded composer in the active window, its page's first report in.
    std::shared_ptr<Draft> loadEditedDraft(const QStringList &to = { QStringLiteral("a@x.example") })
    {
        makeComposer();
        showActive(&window);
        auto draft = headerDraft(to);
        draft->id = editedId;
        draft->isNew = true;
        draft->body = QStringLiteral("<div id=\"osignature\">Dana</div>");
        composer->load(draft, false);
        EXPECT_TRUE(waitFor([&] { return composer->pageReport().content.has_value(); }));
        return draft;
    }
    // The caret in the content block, the editor focused.
    void focusEditor()
    {
        composer->makeEditorFirstResponder();
        ASSERT_TRUE(waitFor([&] {
            const auto &state = composer->webView()->lastState();
            return state && state->focused;
        }));
    }
    // One key typed, until its report reached the view.
    void typeKey(const QString &key)
    {
        const int before = composer->pageReport().content->size();
        type(composer->webView()->focusProxy(), key);
        ASSERT_TRUE(waitFor([&] { return composer->pageReport().content->size() > before; }));
    }
    static QString fullText(const QLabel *label)
    {
        const auto *elided = dynamic_cast<const ElidedLabel *>(label);
        return elided ? elided->fullText() : label->text();
    }
    bool present(const QString &id)
    {
        return evaluateInEditor(QStringLiteral("!!document.getElementById('%1')").arg(id)).toBool();
    }
    // Time passes, and what it delivered to the main thread runs.
    void pass(double seconds)
    {
        clock->advance(seconds);
        settle();
    }
    void runFades()
    {
        for (int frame = 0; frame < 100 && kit::isAnimatingAlpha(composer->statusLabel()); ++frame) {
            QCoreApplication::processEvents();
            clock->advance(0.016);
        }
    }

    const QString editedId = QStringLiteral("d-edit");
    QStringList savedBodies;
    std::optional<DisposeBag> editingBag;
};

TEST_F(ComposeEditingTest, TypingSavesOnceASecondAfterThePauseWithThePagesText)
{
    auto draft = loadEditedDraft();
    focusEditor();
    const QString keys = QStringLiteral("abcdefghij");
    for (const QChar key : keys) {
        typeKey(QString(key));
        pass(0.5);
        EXPECT_TRUE(savedBodies.isEmpty());
    }
    pass(0.45);
    EXPECT_TRUE(savedBodies.isEmpty());
    pass(0.1);
    ASSERT_EQ(savedBodies.size(), 1);
    EXPECT_TRUE(savedBodies.first().contains(keys)) << savedBodies.first().toStdString();
    EXPECT_TRUE(draft->body.contains(keys));
    EXPECT_TRUE(composer->didChange());
    // Nothing further without a change.
    pass(5.0);
    EXPECT_EQ(savedBodies.size(), 1);
}

TEST_F(ComposeEditingTest, TheStatusLineShowsSavingThenSavedAndHidesOnlyASavedLine)
{
    loadEditedDraft();
    QLabel *status = composer->statusLabel();
    EXPECT_TRUE(status->isHidden());
    composer->contentChanged();
    pass(0.69);
    EXPECT_TRUE(status->isHidden());
    pass(0.02);
    EXPECT_EQ(fullText(status), QStringLiteral("Saving..."));
    EXPECT_FALSE(status->isHidden());
    EXPECT_EQ(status->palette().color(QPalette::WindowText), ColorPalette::gray());
    // The save at +1.0 s, its "saved" shown 0.7 s later.
    pass(0.3);
    ASSERT_EQ(savedBodies.size(), 1);
    pass(0.71);
    EXPECT_EQ(fullText(status), QStringLiteral("Saved!"));
    pass(1.5);
    runFades();
    EXPECT_TRUE(status->isHidden());

    // "Saving..." within the 1.5 s keeps the line.
    composer->contentChanged();
    pass(1.0);
    pass(0.71);
    EXPECT_EQ(fullText(status), QStringLiteral("Saved!"));
    composer->contentChanged();
    pass(0.71);
    EXPECT_EQ(fullText(status), QStringLiteral("Saving..."));
    pass(0.8);
    runFades();
    EXPECT_FALSE(status->isHidden());
    // That save's own answer comes from the store's thread: it is let in
    // first, or its "saved" could land after the error below and clear it.
    ASSERT_TRUE(waitFor([&] {
        pass(0.05);
        return fullText(status) == QStringLiteral("Saved!");
    }));

    // An error: the red line, the status text left.
    composer->saveStatusStream().onNext(DraftSaveStatus::error);
    pass(0.71);
    runFades();
    EXPECT_FALSE(composer->errorView()->isHidden());
    EXPECT_EQ(fullText(composer->errorLabel()), QStringLiteral("⚠️ Error saving. Please try again."));
    EXPECT_EQ(composer->errorLabel()->palette().color(QPalette::WindowText), ColorPalette::red());
}

TEST_F(ComposeEditingTest, TheHeaderIsGatheredAndNothingIsStoredWhileDisabled)
{
    auto draft = loadEditedDraft();
    // Disabled: the draft takes the copy, the store nothing.
    composer->setEnabled(false);
    header->subjectTextField()->setText(QStringLiteral("New plans"));
    composer->contentChanged();
    pass(1.1);
    EXPECT_TRUE(savedBodies.isEmpty());
    EXPECT_EQ(draft->subject, QStringLiteral("New plans"));

    // Enabled, an emptied To: saved as an empty list, with subject and body.
    composer->setEnabled(true);
    header->toTokenField()->setTokens({});
    header->ccTokenField()->setTokens({ QStringLiteral("c@x.example") });
    header->subjectTextField()->setText(QStringLiteral("Newer plans"));
    composer->contentChanged();
    pass(1.1);
    ASSERT_EQ(savedBodies.size(), 1);
    EXPECT_TRUE(draft->to.isEmpty());
    EXPECT_EQ(draft->cc, QStringList { QStringLiteral("c@x.example") });
    EXPECT_EQ(draft->subject, QStringLiteral("Newer plans"));
    EXPECT_TRUE(savedBodies.first().contains(QStringLiteral("Dana")));
}

TEST_F(ComposeEditingTest, SaveNowTakesAFreshReportOrTheLastOneAfterASecond)
{
    auto draft = loadEditedDraft();
    // A change the page has not reported: the fresh report carries it.
    evaluateInEditor(QStringLiteral("document.getElementById('osignature').textContent = 'Fresh'; 1"));
    bool followed = false;
    composer->saveNow(false, [&] {
        followed = true;
        EXPECT_TRUE(draft->body.contains(QStringLiteral("Fresh")));
    });
    ASSERT_TRUE(waitFor([&] { return followed; }));
    ASSERT_EQ(savedBodies.size(), 1);
    EXPECT_TRUE(savedBodies.first().contains(QStringLiteral("Fresh")));

    // A page too busy to answer: a second on the time source, then the
    // last report; the late answer saves nothing more.
    composer->webView()->page()->runJavaScript(
        QStringLiteral("var t = Date.now(); while (Date.now() - t < 1500) {}"), QWebEngineScript::ApplicationWorld);
    followed = false;
    composer->saveNow(true, [&] { followed = true; });
    QCoreApplication::processEvents();
    EXPECT_FALSE(followed);
    pass(1.0);
    EXPECT_TRUE(followed);
    EXPECT_EQ(savedBodies.size(), 1); // a sending save publishes no status
    ASSERT_TRUE(waitFor([&] { return evaluateInEditor(QStringLiteral("1")).toInt() == 1; }));
    settle();
    EXPECT_TRUE(draft->body.contains(QStringLiteral("Fresh")));
}

TEST_F(ComposeEditingTest, TheLinkPolicyActsOnThePagesControlsAndOpensOnlyWebAndMailLinksOutside)
{
    makeComposer();
    showActive(&window);
    auto draft = headerDraft({ QStringLiteral("a@x.example") });
    draft->id = editedId;
    draft->history = QStringLiteral("<blockquote id=\"quoted\">Before</blockquote>");
    draft->body = QStringLiteral(
        "<div class=\"data-ov-attachment\" id=\"cardbox\"><div id=\"card1\"><a id=\"c1\" href=\"close-card1\">x</a>"
        "</div></div>"
        "<div id=\"prev1\"><a id=\"c2\" href=\"close-my-prev1\">x</a></div>"
        "<div id=\"prev2\"><a id=\"l1\" href=\"linkonly-prev2\">l</a></div>"
        "<div id=\"prev3\"><a id=\"l2\" href=\"linkonly-prev3\">l</a></div>"
        "<div id=\"prev4\"><a id=\"l3\" href=\"linkonly-prev4\">l</a></div>"
        "<div id=\"ov-calendar-availability\"><div class=\"ov-calendar-availability\" id=\"avail1\">"
        "<a id=\"c3\" href=\"close-avail1\">x</a></div></div>"
        "<a id=\"gone\" href=\"close-\">x</a>"
        "<a id=\"web\" href=\"https://x.example/page\">w</a><a id=\"mail\" href=\"mailto:b@x.example\">m</a>"
        "<a id=\"file\" href=\"file:///etc/passwd\">f</a><a id=\"js\" href=\"javascript:void(0)\">j</a>"
        "<form id=\"form\" action=\"https://x.example/post\" method=\"post\"><input name=\"q\" value=\"1\"></form>");
    composer->load(draft, false);
    ASSERT_TRUE(waitFor([&] { return composer->pageReport().content.has_value(); }));
    composer->setAvailabilities(
        { SCKCalendarEvent::availability(QDateTime(), std::numeric_limits<double>::quiet_NaN()) });
    // The body's cleaning keeps no "url" attribute: the previews get theirs
    // in the page.
    evaluateInEditor(QStringLiteral("document.getElementById('prev2').setAttribute('url', 'https://x.example/b');"
                                    "document.getElementById('prev3').setAttribute('url', 'javascript:x'); 1"));
    OpenedLinks links({ QStringLiteral("https"), QStringLiteral("http"), QStringLiteral("mailto"),
        QStringLiteral("file"), QStringLiteral("javascript") });
    const auto clickOn = [&](const QString &id) {
        evaluateInEditor(QStringLiteral("document.getElementById('%1').click(); 1").arg(id));
        settle();
    };

    struct Row {
        QString click;
        QString gone; // the element the click removes (none: nothing)
        QString kept;
    };
    const Row rows[] = {
        { QStringLiteral("c1"), QStringLiteral("cardbox"), QString() },
        // A dashed name: its last piece is the id.
        { QStringLiteral("c2"), QStringLiteral("prev1"), QString() },
        { QStringLiteral("l1"), QStringLiteral("prev2"), QString() },
        { QStringLiteral("l2"), QString(), QStringLiteral("prev3") },
        { QStringLiteral("l3"), QString(), QStringLiteral("prev4") },
        // The box closed takes its emptied block along.
        { QStringLiteral("c3"), QStringLiteral("ov-calendar-availability"), QString() },
    };
    for (const Row &row : rows) {
        clickOn(row.click);
        if (!row.gone.isEmpty()) {
            EXPECT_TRUE(waitFor([&] { return !present(row.gone); })) << row.click.toStdString();
        }
        if (!row.kept.isEmpty()) {
            EXPECT_TRUE(present(row.kept)) << row.click.toStdString();
        }
    }
    // The plain link of the web address; none of the script address.
    EXPECT_EQ(
        evaluateInEditor(QStringLiteral("(function(){var a=document.querySelector('a[href=\"https://x.example/b\"]');"
                                        "return a ? a.textContent : '';})()"))
            .toString(),
        QStringLiteral("https://x.example/b"));
    EXPECT_TRUE(composer->availabilities().empty());

    // Outside: web and mail links only.
    for (const QString &id : { QStringLiteral("gone"), QStringLiteral("web"), QStringLiteral("mail"),
             QStringLiteral("file"), QStringLiteral("js") })
        clickOn(id);
    EXPECT_TRUE(waitFor([&] { return links.opened.size() >= 2; }));
    settle();
    ASSERT_EQ(links.opened.size(), 2u);
    EXPECT_EQ(links.opened[0], QUrl(QStringLiteral("https://x.example/page")));
    EXPECT_EQ(links.opened[1], QUrl(QStringLiteral("mailto:b@x.example")));

    // A form sent by a script goes nowhere: the page stays.
    evaluateInEditor(QStringLiteral("HTMLFormElement.prototype.submit.call(document.getElementById('form')); 1"));
    pass(1.0);
    EXPECT_EQ(evaluateInEditor(QStringLiteral("location.protocol")).toString(), QStringLiteral("ov-message:"));
    EXPECT_TRUE(present(QStringLiteral("ov-content")));
    EXPECT_EQ(links.opened.size(), 2u);

    // The history link reloads with the history shown.
    QPointer<MessageWebView> before = composer->webView();
    clickOn(QStringLiteral("ov-content"));
    evaluateInEditor(QStringLiteral("document.querySelector('a[href=\"showHistory\"]').click(); 1"));
    ASSERT_TRUE(waitFor([&] { return composer->webView() && composer->webView() != before.data(); }));
    ASSERT_TRUE(waitFor([&] { return composer->pageReport().history.has_value(); }));
    EXPECT_TRUE(present(QStringLiteral("quoted")));
    EXPECT_EQ(links.opened.size(), 2u);
}

TEST_F(ComposeEditingTest, ANewSenderSwapsTheAutomaticCopyAndTheSignatureAndUndoBringsTheOldOneBack)
{
    signIn(composeEditingUser);
    countSaves();
    makeComposer();
    showActive(&window);
    auto draft = headerDraft({ QStringLiteral("a@x.example") }, {},
        { QStringLiteral("x@x.example"), QStringLiteral("keep@one.example"), QStringLiteral("keep@one.example") });
    draft->id = editedId;
    draft->isNew = true;
    draft->body = QStringLiteral("<div>Hello</div><div id=\"osignature\">Old</div>");
    composer->load(draft, false);
    // The new draft's signature rendered.
    const auto signatureText = [&] {
        return evaluateInEditor(QStringLiteral("(function(){var s=document.getElementById('osignature');"
                                               "return s ? s.textContent : '';})()"))
            .toString();
    };
    ASSERT_TRUE(waitFor([&] { return signatureText() == QStringLiteral("One"); }));
    // The draft takes the page's content.
    EXPECT_TRUE(waitFor([&] { return composer->draft()->body.contains(QStringLiteral("<b>One</b>")); }));
    // The load took the new flag; the store's announcement of the first
    // save (created) sets it again.
    EXPECT_TRUE(waitFor([&] { return composer->isNew(); }));

    // An address of nobody's: nothing.
    composer->fromEmailSelected(QStringLiteral("nobody@x.example"));
    EXPECT_EQ(composer->draft()->accountId, QStringLiteral("a1"));

    header->setSelectedFromEmail(headerA2);
    EXPECT_EQ(composer->draft()->accountId, QStringLiteral("a2"));
    EXPECT_EQ(composer->draft()->from, headerA2);
    EXPECT_EQ(
        composer->draft()->bcc, (QStringList { QStringLiteral("x@x.example"), QStringLiteral("keep@two.example") }));
    EXPECT_EQ(header->bccTokenField()->tokens(), composer->draft()->bcc);
    ASSERT_TRUE(waitFor([&] { return signatureText() == QStringLiteral("Two"); }));
    EXPECT_TRUE(waitFor([&] { return composer->draft()->body.contains(QStringLiteral("<i>Two</i>")); }));
    EXPECT_TRUE(composer->calendarInviteButton()->isEnabled());
    EXPECT_TRUE(evaluateInEditor(QStringLiteral("document.body.getAttribute('data-ran') === null")).toBool());

    // The undo key: the composer's record first, the old signature back.
    composer->makeEditorFirstResponder();
    ASSERT_TRUE(waitFor([&] {
        const auto &state = composer->webView()->lastState();
        return state && state->focused;
    }));
    pressKey(composer->webView()->focusProxy(), Key::z, { KeyModifier::command });
    EXPECT_TRUE(waitFor([&] { return signatureText() == QStringLiteral("One"); }));
    // A Ctrl+Z storm after it: the page's own undo, nothing lost of the text.
    for (int i = 0; i < 20; ++i)
        pressKey(composer->webView()->focusProxy(), Key::z, { KeyModifier::command });
    settle();
    EXPECT_TRUE(evaluateInEditor(QStringLiteral("document.getElementById('ov-content').textContent"))
                    .toString()
                    .contains(QStringLiteral("Hello")));
    // A record for an element gone: nothing.
    composer->undoAction(QVariantMap { { QStringLiteral("missing"), QStringLiteral("<b>x</b>") } });
    settle();
    EXPECT_TRUE(present(QStringLiteral("ov-content")));

    // An account of another kind, without copy or signature.
    header->setSelectedFromEmail(QStringLiteral("dana@three.example"));
    EXPECT_EQ(composer->draft()->bcc, QStringList { QStringLiteral("x@x.example") });
    EXPECT_FALSE(composer->calendarInviteButton()->isEnabled());
    settle();
    EXPECT_TRUE(composer->draft()->body.contains(QStringLiteral("<b>One</b>")));
}

TEST_F(ComposeEditingTest, AMarkerTypedAloneAtALinesStartMakesAList)
{
    auto draft = loadEditedDraft();
    focusEditor();
    const auto lists = [&] {
        return evaluateInEditor(QStringLiteral("document.querySelectorAll('#ov-content ul').length + ','"
                                               "+ document.querySelectorAll('#ov-content ol').length"))
            .toString();
    };
    struct Row {
        QString typed;
        QString lists;
    };
    const Row rows[] = {
        { QStringLiteral("- "), QStringLiteral("0,0") },
        { QStringLiteral("2. "), QStringLiteral("0,0") },
        { QStringLiteral("a* "), QStringLiteral("0,0") },
        { QStringLiteral("* "), QStringLiteral("1,0") },
        { QStringLiteral("1. "), QStringLiteral("1,1") },
        // A non-breaking space counts.
        { QStringLiteral("*") + QChar(0xa0), QStringLiteral("2,1") },
    };
    for (const Row &row : rows) {
        // A fresh empty line at the content's start.
        evaluateInEditor(
            QStringLiteral("(function(){var c=document.getElementById('ov-content');"
                           "var d=document.createElement('div');d.appendChild(document.createElement('br'));"
                           "c.insertBefore(d,c.firstChild);var r=document.createRange();r.setStart(d,0);"
                           "var s=getSelection();s.removeAllRanges();s.addRange(r);return 1;})()"));
        for (const QChar key : row.typed)
            typeKey(QString(key));
        settle();
        EXPECT_TRUE(waitFor([&] { return lists() == row.lists; })) << row.typed.toStdString();
    }
    // The markers left the new items.
    EXPECT_EQ(evaluateInEditor(QStringLiteral("document.querySelector('#ov-content ul li').textContent")).toString(),
        QString());
    EXPECT_TRUE(draft->body.contains(QStringLiteral("<ul>")));
}

// A draft of 20 MB opens while the window keeps turning its event loop; the
// page shows its first part with the notice, and nothing of the body is lost:
// unchanged it is saved as it was, edited with the part not shown after the
// edit.
TEST_F(ComposeEditingTest, ATwentyMegabyteDraftOpensInPartAndKeepsItsWholeBody)
{
    const qsizetype size = 20 * 1024 * 1024;
    const QString start = QStringLiteral("<p id=\"start\">start</p>");
    const QString end = QStringLiteral("<p id=\"end\">end</p>");
    const auto filled = [&](const QString &middle) {
        return start + middle.repeated((size - start.size() - end.size()) / middle.size()) + end;
    };
    const struct {
        const char *name;
        QString body;
    } rows[] = {
        { "paragraphs of words", filled(QStringLiteral("<p>words and more words, and then more words</p>")) },
        { "one word", filled(QStringLiteral("w")) },
        { "a tag left open", start + QStringLiteral("<a title=\"") + QString(size, QLatin1Char('a')) + end },
        { "surrogate pairs", filled(QString::fromUtf8("\xF0\x9F\x98\x80")) },
    };
    makeComposer();
    showActive(&window);
    bool typed = false;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        auto draft = headerDraft({ QStringLiteral("a@x.example") });
        draft->id = editedId;
        draft->isNew = true;
        draft->body = row.body;
        // Turns of the main loop while the page loads.
        int turns = 0;
        QTimer ticker;
        ticker.setInterval(0);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            if (!composer->pageReport().content)
                ++turns;
        });
        composer->load(draft, false);
        ticker.start();
        ASSERT_TRUE(waitFor([&] { return composer->pageReport().content.has_value(); }));
        ticker.stop();
        EXPECT_GT(turns, 1);
        const ComposeDraftPage::Split split = ComposeDraftPage::split(row.body);
        ASSERT_FALSE(split.hidden.isEmpty());
        EXPECT_EQ(*composer->pageReport().content, row.body);
        EXPECT_TRUE(present(QStringLiteral("start")));
        EXPECT_FALSE(present(QStringLiteral("end")));
        EXPECT_LT(evaluateInEditor(QStringLiteral("document.body.innerHTML.length")).toInt(), size / 4);
        EXPECT_TRUE(evaluateInEditor(QStringLiteral("document.getElementById('ov-cut').textContent"))
                        .toString()
                        .contains(QStringLiteral("its last %1 characters are not shown")
                                      .arg(QLocale(QLocale::English).toString(split.hidden.size()))));
        // A save of the unchanged draft keeps the body as it was.
        bool saved = false;
        composer->saveNow(false, [&] { saved = true; });
        ASSERT_TRUE(waitFor([&] { return saved; }));
        EXPECT_EQ(composer->draft()->body, row.body);
        if (typed)
            continue;
        // An edit: what the page holds, then the part it does not show.
        typed = true;
        focusEditor();
        typeKey(QStringLiteral("Q"));
        // The store's copy is the composer's draft since the save.
        EXPECT_TRUE(composer->draft()->body.endsWith(split.hidden));
        EXPECT_TRUE(composer->draft()->body.contains(QStringLiteral("<p id=\"start\">Qstart</p>")));
        savedBodies.clear();
        pass(1.1);
        ASSERT_FALSE(savedBodies.isEmpty());
        EXPECT_TRUE(savedBodies.last().endsWith(split.hidden));
        EXPECT_TRUE(savedBodies.last().contains(QStringLiteral("<p id=\"start\">Qstart</p>")));
    }
}

} // namespace
} // namespace orvanta::test
