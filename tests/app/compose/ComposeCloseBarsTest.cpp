// The close bars of the composer's rich blocks and the editor's style sheet,
// on a real editor offscreen: one bar per block after the load and when
// editing begins, every bar gone before a send with the draft taking the
// page, the style rules in their order, a closed calendar box forgotten
// through a reload, and a stored preview's web address surviving the body's
// cleaning for its plain link.
#include "app/compose/RecipientsHeaderFixture.h"

#include "compose/ComposeDraftView.h"
#include "controls/MessageWebView.h"
#include "kit/NamedImage.h"
#include "popovers/GemButton.h"

#include "Base/Network/SessionToken.h"
#include "Calendar/CalendarAvailability.h"
#include "Drafts/Draft.h"
#include "Drafts/DraftCalendarInvite.h"
#include "Templates/HTMLTemplate.h"
#include "localservice/LocalServiceState.h"

#include "support/QueueWait.h"
#include "support/ServiceDouble.h"
#include "support/Wait.h"

#include <QIcon>
#include <QJsonArray>
#include <QJsonDocument>

#include <limits>
#include <mutex>

namespace orvanta::test {
namespace {

class ComposeCloseBarsTest : public RecipientsHeaderFixture {
protected:
    void SetUp() override
    {
        // The service's close icons and what the library sends (the calendar
        // blocks' analytics) go to the local service's state.
        service.exportEnvironment();
        RecipientsHeaderFixture::SetUp();
        ASSERT_TRUE(SessionToken::save("session-bars"));
        auto state = std::make_shared<localservice::LocalServiceState>(0);
        {
            std::lock_guard lock(state->mutex);
            localservice::UserRecords &user = state->users[QStringLiteral("u1")];
            user.id = QStringLiteral("u1");
            user.user = QJsonObject { { "id", "u1" } };
            state->sessions[QStringLiteral("session-bars")] = QStringLiteral("u1");
        }
        service.serveLocalState(state);
        StateStore::sharedInstance().setInOnboarding(false);
        makeComposer();
        showActive(&window);
    }
    void TearDown() override
    {
        // The calendar blocks' analytics are sent before the double goes.
        EXPECT_TRUE(waitForAnalyticsIdle());
        delete composer;
        RecipientsHeaderFixture::TearDown();
        SessionToken::remove();
    }

    // The draft shown, its page's first report in.
    void show(const std::shared_ptr<Draft> &draft, std::optional<bool> showHistory = false)
    {
        composer->load(draft, false, showHistory);
        ASSERT_TRUE(waitFor([&] { return composer->pageReport().content.has_value(); }));
    }
    // The count of close bars in each element the selector finds, in order.
    QString barsIn(const QString &selector)
    {
        return evaluateInEditor(
            QStringLiteral("Array.prototype.map.call(document.querySelectorAll('%1'), function (b) {"
                           " return b.getElementsByClassName('ov-lp-close-buttons').length; }).join(',')")
                .arg(selector))
            .toString();
    }
    // The targets of the links in the bars of the element of that id.
    QStringList barLinks(const QString &id)
    {
        return evaluateInEditor(QStringLiteral("Array.prototype.map.call(document.getElementById('%1')"
                                               ".querySelectorAll('.ov-lp-close-buttons a'), function (a) {"
                                               " return a.getAttribute('href'); })")
                                    .arg(id))
            .toStringList();
    }
    QString innerHtml(const QString &id)
    {
        return evaluateInEditor(QStringLiteral("document.getElementById('%1').innerHTML").arg(id)).toString();
    }
    bool iconIs(const QString &name)
    {
        return composer->calendarInviteButton()->icon().pixmap(20).toImage()
            == QIcon(kit::namedImage(name)).pixmap(20).toImage();
    }
    void clickIn(const QString &selector)
    {
        const QString literal
            = QString::fromUtf8(QJsonDocument(QJsonArray { selector }).toJson(QJsonDocument::Compact));
        ASSERT_TRUE(evaluateInEditor(QStringLiteral("(function(){var a=document.querySelector(%1[0]);"
                                                    "if (!a) return false; a.click(); return true;})()")
                                         .arg(literal))
                        .toBool())
            << selector.toStdString();
        settle();
    }

    ServiceDouble service;
    const QString cardId = QStringLiteral("5f1e0c9a8b7d6e5f4a3b2c1d");
};

// A draft with a link preview, an attachment's card and an invitation, and a
// preview in its quoted history.
std::shared_ptr<Draft> richDraft(const QString &previewId, const QString &cardId, DraftCalendarInvite &invite)
{
    auto draft = headerDraft({ QStringLiteral("a@x.example") });
    draft->id = QStringLiteral("d-bars");
    const auto preview = HTMLTemplate::make(QStringLiteral("https://x.example/article"));
    preview->id = previewId;
    const auto card = HTMLTemplate::make(QStringLiteral("https://x.example/file.pdf"));
    card->id = cardId;
    const auto quoted = HTMLTemplate::make(QStringLiteral("https://x.example/old"));
    quoted->id = QStringLiteral("5f1e0c9a8b7d6e5f4a3b2c10");
    draft->body = QStringLiteral("<div>Hello</div><div id=\"p-box\">") + preview->toHtml()
        + QStringLiteral("</div><div class=\"data-ov-attachment\">") + card->toHtml()
        + QStringLiteral("</div><div id=\"osignature\">Dana</div>");
    invite.name = QStringLiteral("Kick-off");
    invite.start = QDateTime(QDate(2026, 12, 22), QTime(10, 0), Qt::UTC);
    invite.end = invite.start->addSecs(1800);
    draft->injectCalendarInvite(invite);
    draft->history = QStringLiteral("<blockquote>Before") + quoted->toHtml() + QStringLiteral("</blockquote>");
    return draft;
}

TEST_F(ComposeCloseBarsTest, EachRichBlockHasOneBarAfterTheLoadAndWhenEditingBegins)
{
    const QString previewId = QStringLiteral("5f1e0c9a8b7d6e5f4a3b2c1e");
    DraftCalendarInvite invite;
    show(richDraft(previewId, cardId, invite), true);
    const QString blocks = QStringLiteral(".ov-preview-div, .ov-calendar-invite");
    // The preview, the card, the quoted preview and the invitation's box.
    ASSERT_TRUE(waitFor([&] { return barsIn(blocks) == QStringLiteral("1,1,1,1"); })) << barsIn(blocks).toStdString();
    // A preview can be closed or kept as a plain link; an attachment's card
    // and the invitation only closed.
    EXPECT_EQ(barLinks(previewId), (QStringList { "close-" + previewId, "linkonly-" + previewId }));
    EXPECT_EQ(barLinks(cardId), QStringList { "close-" + cardId });
    EXPECT_EQ(barLinks(invite.id), QStringList { "close-" + invite.id });

    // Editing begins, and begins again: still one bar each.
    composer->makeEditorFirstResponder();
    ASSERT_TRUE(waitFor([&] {
        const auto &state = composer->webView()->lastState();
        return state && state->focused;
    }));
    composer->updateCloseButtons(false);
    evaluateInEditor(QStringLiteral("document.activeElement.blur(); 1"));
    composer->makeEditorFirstResponder();
    settle();
    evaluateInEditor(QStringLiteral("1"));
    EXPECT_EQ(barsIn(blocks), QStringLiteral("1,1,1,1"));

    // A bar's close link removes its block: the card as a whole.
    clickIn(QStringLiteral("[id='%1'] .ov-lp-close-buttons a").arg(cardId));
    EXPECT_TRUE(waitFor(
        [&] { return evaluateInEditor(QStringLiteral("!document.querySelector('.data-ov-attachment')")).toBool(); }));
}

TEST_F(ComposeCloseBarsTest, StrippingRemovesEveryBarAndTheDraftTakesThePage)
{
    const QString previewId = QStringLiteral("5f1e0c9a8b7d6e5f4a3b2c1e");
    DraftCalendarInvite invite;
    auto draft = richDraft(previewId, cardId, invite);
    show(draft, true);
    ASSERT_TRUE(waitFor([&] { return barsIn(QStringLiteral(".ov-preview-div")) == QStringLiteral("1,1,1"); }));
    // Several bars in one block, one nested in another, one loose in the
    // history.
    evaluateInEditor(QStringLiteral(
        "(function(){var p=document.getElementById('%1');for(var i=0;i<3;i++){var b=document.createElement('div');"
        "b.className='ov-lp-close-buttons';b.innerHTML='<div class=\"ov-lp-close-buttons\">x</div>';"
        "p.appendChild(b);}var h=document.createElement('div');h.className='ov-lp-close-buttons';"
        "document.getElementById('ov-history').appendChild(h);return 1;})()")
                         .arg(previewId));
    ASSERT_EQ(
        evaluateInEditor(QStringLiteral("document.getElementsByClassName('ov-lp-close-buttons').length")).toInt(), 11);

    composer->updateCloseButtons(true);
    ASSERT_TRUE(waitFor([&] { return !draft->body.contains(QStringLiteral("ov-lp-close-buttons")); }))
        << draft->body.toStdString();
    EXPECT_EQ(
        evaluateInEditor(QStringLiteral("document.getElementsByClassName('ov-lp-close-buttons').length")).toInt(), 0);
    EXPECT_EQ(draft->body, innerHtml(ComposeDraftView::ContentId));
    ASSERT_TRUE(draft->history);
    EXPECT_EQ(*draft->history, innerHtml(ComposeDraftView::HistoryId));
    EXPECT_FALSE(draft->history->contains(QStringLiteral("ov-lp-close-buttons")));
    // The blocks themselves stay.
    EXPECT_TRUE(draft->body.contains(previewId));
    EXPECT_TRUE(draft->body.contains(invite.id));
    EXPECT_TRUE(draft->history->contains(QStringLiteral("ov-preview-div")));
}

TEST_F(ComposeCloseBarsTest, TheStyleSheetHoldsItsRulesInOrderAndHidesTheBarsUntilHovered)
{
    DraftCalendarInvite invite;
    show(richDraft(QStringLiteral("5f1e0c9a8b7d6e5f4a3b2c1e"), cardId, invite));
    const QString fade = QStringLiteral("transition: opacity .25s ease-in-out; -moz-transition: opacity .25s "
                                        "ease-in-out; -webkit-transition: opacity .25s ease-in-out;}");
    const QStringList expected {
        ".unselectable:hover { color: black;}",
        ":focus {outline: none !important;}",
        ".unselectable { text-decoration: none; color: grey; }",
        ".ov-calendar-invite p { margin: 0px;}",
        ".ov-preview-div p { margin: 0px;}",
        ".ov-calendar-availability:hover .ov-lp-close-buttons { opacity: 1; " + fade,
        ".ov-preview-div:hover .ov-lp-close-buttons { opacity: 1; " + fade,
        ".ov-calendar-invite:hover .ov-lp-close-buttons { opacity: 1; " + fade,
        ".ov-lp-close-buttons { opacity: 0; " + fade,
        ".btn:hover {opacity: 1; }",
        ".btn { opacity: 0.6;}",
    };
    const QString sheet = QStringLiteral("(function(){var s=document.head.querySelectorAll('style');"
                                         "return s.length ? s[s.length-1] : null;})()");
    ASSERT_TRUE(waitFor([&] {
        return evaluateInEditor(sheet + QStringLiteral(" !== null")).toBool()
            && evaluateInEditor(sheet + QStringLiteral(".childNodes.length")).toInt() == 11;
    }));
    EXPECT_EQ(evaluateInEditor(sheet + QStringLiteral(".getAttribute('type')")).toString(), QStringLiteral("text/css"));
    // One text node per rule, nothing in between.
    EXPECT_EQ(evaluateInEditor(QStringLiteral("Array.prototype.map.call(%1.childNodes, function (n) {"
                                              " return n.nodeType === 3 ? n.data : '?'; })")
                                   .arg(sheet))
                  .toStringList(),
        expected);
    // The sheet is in force: the bars wait unseen for the pointer.
    ASSERT_TRUE(waitFor([&] { return barsIn(QStringLiteral(".ov-preview-div")) == QStringLiteral("1,1"); }));
    EXPECT_TRUE(waitFor([&] {
        return evaluateInEditor(
                   QStringLiteral("getComputedStyle(document.querySelector('.ov-lp-close-buttons')).opacity"))
                   .toString()
            == QStringLiteral("0");
    }));
}

// A closed calendar box takes its block with it: the page then holds none,
// also after a reload, and the icon stays gray.
TEST_F(ComposeCloseBarsTest, AClosedCalendarBoxIsForgottenThroughAReload)
{
    for (const bool invitation : { false, true }) {
        SCOPED_TRACE(invitation ? "invitation" : "offered times");
        auto draft = headerDraft({ QStringLiteral("a@x.example") });
        draft->id = QStringLiteral("d-calendar");
        draft->body = QStringLiteral("<div>Times</div>");
        const QString block
            = invitation ? QStringLiteral("ov-calendar-invite") : QStringLiteral("ov-calendar-availability");
        QString boxId;
        if (invitation) {
            DraftCalendarInvite invite;
            invite.name = QStringLiteral("Kick-off");
            draft->injectCalendarInvite(invite);
            boxId = invite.id;
        } else {
            const CalendarAvailability times({ { QDateTime(QDate(2026, 12, 22), QTime(10, 0), Qt::UTC), 30.0 } });
            draft->injectCalendarAvailabilities(times.toHTML());
            boxId = times.id;
            composer->setAvailabilities(
                { SCKCalendarEvent::availability(QDateTime(), std::numeric_limits<double>::quiet_NaN()) });
        }
        show(draft);
        ASSERT_TRUE(waitFor([&] { return barsIn(QStringLiteral(".") + block) == QStringLiteral("1"); }));
        EXPECT_TRUE(iconIs(QStringLiteral("SendInviteIcon-Blue-20")));
        EXPECT_EQ(barLinks(boxId), QStringList { "close-" + boxId });

        clickIn(QStringLiteral(".%1 .ov-lp-close-buttons a").arg(block));
        ASSERT_TRUE(waitFor([&] { return iconIs(QStringLiteral("SendInviteIcon-Gray-20")); }));
        EXPECT_TRUE(composer->availabilities().empty());
        EXPECT_FALSE(draft->calendarInvite);
        EXPECT_TRUE(evaluateInEditor(QStringLiteral("document.getElementById('%1') === null").arg(block)).toBool());

        // Shown again from what the page holds now.
        composer->updateCloseButtons(true);
        ASSERT_TRUE(waitFor([&] { return !draft->body.contains(block); })) << draft->body.toStdString();
        show(draft);
        settle();
        EXPECT_TRUE(iconIs(QStringLiteral("SendInviteIcon-Gray-20")));
        EXPECT_FALSE(composer->pageReport().calendarAvailability);
        EXPECT_FALSE(composer->pageReport().calendarInvite);
    }
}

// A preview's address goes through the cleaning of the stored body: its
// plain-link button gives the link; an address of another scheme is not
// kept, and the preview stays.
TEST_F(ComposeCloseBarsTest, AStoredPreviewKeepsItsWebAddressForItsPlainLink)
{
    const auto web = HTMLTemplate::make(QStringLiteral("https://x.example/kept?a=1&b=2"));
    web->id = QStringLiteral("5f1e0c9a8b7d6e5f4a3b2c20");
    auto draft = headerDraft({ QStringLiteral("a@x.example") });
    draft->id = QStringLiteral("d-previews");
    // Written as a body from elsewhere would be: the other address by hand.
    draft->body = web->toHtml()
        + QStringLiteral("<div class=\"ov-preview-div\" id=\"5f1e0c9a8b7d6e5f4a3b2c21\" url=\"javascript:alert(1)\">"
                         "<a href=\"https://x.example/other\">other</a></div>");
    show(draft);
    EXPECT_EQ(
        evaluateInEditor(QStringLiteral("document.getElementById('%1').getAttribute('url')").arg(web->id)).toString(),
        QStringLiteral("https://x.example/kept?a=1&b=2"));
    EXPECT_TRUE(
        evaluateInEditor(QStringLiteral("document.getElementById('5f1e0c9a8b7d6e5f4a3b2c21').hasAttribute('url')"))
            .toBool()
        == false);
    ASSERT_TRUE(waitFor([&] { return barsIn(QStringLiteral(".ov-preview-div")) == QStringLiteral("1,1"); }));

    clickIn(QStringLiteral("a[href='linkonly-%1']").arg(web->id));
    clickIn(QStringLiteral("a[href='linkonly-5f1e0c9a8b7d6e5f4a3b2c21']"));
    ASSERT_TRUE(waitFor([&] {
        return evaluateInEditor(QStringLiteral("document.getElementById('%1') === null").arg(web->id)).toBool();
    }));
    EXPECT_EQ(evaluateInEditor(QStringLiteral("(function(){var a=document.querySelector('#ov-content > a');"
                                              "return a ? a.getAttribute('href') + ' ' + a.textContent : '';})()"))
                  .toString(),
        QStringLiteral("https://x.example/kept?a=1&b=2 https://x.example/kept?a=1&b=2"));
    EXPECT_TRUE(evaluateInEditor(QStringLiteral("!!document.getElementById('5f1e0c9a8b7d6e5f4a3b2c21')")).toBool());
}

} // namespace
} // namespace orvanta::test
