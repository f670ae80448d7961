// The compose window offscreen: its title, header and focus at show, the
// replies it takes, its close (what it tells, what it saves), several open
// windows, the onboarding tip and the keys its widgets left.
#include "app/compose/ComposeKeysFixture.h"

#include "compose/ComposeDraftWindowController.h"
#include "controls/AttachmentCollectionView.h"
#include "controls/AttachmentCollectionViewItem.h"
#include "controls/Button.h"
#include "kit/Popover.h"
#include "popovers/OnboardingTip.h"
#include "popovers/TooltipViewController.h"
#include "state/HotkeyStoreAction.h"

#include "Mail/Records/Attachment.h"
#include "Mail/Records/Message.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>

#include "support/widgets/UserInput.h"

namespace orvanta::test {
namespace {

// Keeps strong references to the controllers it opens and records what the two stores send out, so
// a test can compare exact lists. The controllers work on the base fixture's stores, so TearDown
// takes them apart before the base does its part.
class ComposeWindowTest : public ComposeKeysFixture {
protected:
    void SetUp() override
    {
        ComposeKeysFixture::SetUp();
        recordStates();
    }
    // The order matters: windows close while their controllers still exist, then the strong
    // references and the shared instance go, then the pages. The subscriptions end last, so
    // actions sent by the closing still find their listener.
    void TearDown() override
    {
        for (const std::shared_ptr<ComposeDraftWindowController> &controller : controllers) {
            // A test may have closed a window itself; closing it again here would run the close
            // path twice.
            if (controller->isWindowLoaded() && controller->window()->isVisible())
                controller->close();
        }
        settle();
        controllers.clear();
        ComposeDraftWindowController::setSharedInstance(nullptr);
        settle();
        letPagesGo();
        // Both subscriptions capture this and append to its lists, so they end before the base
        // teardown, during which an action could otherwise still call into them.
        stateBag.reset();
        ComposeKeysFixture::TearDown();
    }
    void recordStates()
    {
        stateBag.emplace();
        stateBag->insert(StateStore::sharedInstance().subscribe([this](const StateStoreAction &action) {
            // Two kinds of action are written down as text: a closed window as "closed d-c", or
            // "closed none" when the action has no draft, and an overlay as "overlay on" or
            // "overlay off". Other actions are ignored, so a test can expect the whole list
            // instead of searching in it.
            if (const auto *closed = action.payload<StateStoreAction::DraftWindowClosed>())
                states << QStringLiteral("closed ") + (closed->draft ? closed->draft->id : QStringLiteral("none"));
            else if (const auto *overlay = action.payload<StateStoreAction::ToggleOverlay>())
                states << (overlay->shown ? QStringLiteral("overlay on") : QStringLiteral("overlay off"));
        }));
        stateBag->insert(HotkeyStore::sharedInstance().subscribe(
            [this](const HotkeyStoreAction &action) { hotkeys << QString::number(int(action.kind())); }));
    }
    // Returns once the page has reported its content, which the typing tests depend on. The wait
    // is an EXPECT because an ASSERT returns without a value and cannot stand in a function that
    // returns one; on a timeout the test is marked failed but still gets its controller.
    std::shared_ptr<ComposeDraftWindowController> openWindow(const std::shared_ptr<Draft> &draft)
    {
        auto controller = std::make_shared<ComposeDraftWindowController>(*stores);
        // The list is a second owner beside the caller's pointer, so a test about a window's own
        // lifetime must drop both.
        controllers.push_back(controller);
        controller->show(draft);
        showActive(controller->window());
        EXPECT_TRUE(waitFor([&] { return controller->composeDraftView()->pageReport().content.has_value(); }));
        return controller;
    }
    // Give each draft its own id: storedDraft and the recorded "closed" entries are matched by it.
    static std::shared_ptr<Draft> windowDraft(const QString &id, const QStringList &to, const QString &subject,
        std::optional<QString> threadId = std::nullopt)
    {
        auto draft = headerDraft(to, {}, {}, std::move(threadId));
        draft->id = id;
        draft->subject = subject;
        draft->body = QStringLiteral("<p>start</p>");
        draft->isNew = true;
        return draft;
    }
    // The account decides who the user is when a reply is addressed. With a1 the Dana addresses
    // count as the user's; with an id such as "gone" they belong to nobody.
    static Message windowMessage(const QString &from, const QStringList &to, const QStringList &cc,
        const QString &account = QStringLiteral("a1"))
    {
        Message message;
        message.id = QStringLiteral("m1");
        message.accountId = account;
        message.from = from;
        message.to = to;
        message.cc = cc;
        message.subject = QStringLiteral("Road");
        message.body = QStringLiteral("<p>quoted</p>");
        return message;
    }

    // In opening order, so the oldest is at begin() and the newest at the back; two tests drop one
    // window by that position.
    std::vector<std::shared_ptr<ComposeDraftWindowController>> controllers;
    std::optional<DisposeBag> stateBag;
    QStringList states;
    QStringList hotkeys;
};

TEST_F(ComposeWindowTest, TheTitleHeaderAndFocusFollowTheDraftShown)
{
    // A reply names the window by its subject (markup stays text); a new
    // message keeps the window's title.
    auto reply = openWindow(
        windowDraft(QStringLiteral("d-1"), { QStringLiteral("a@x.example") }, QStringLiteral("Re: <b>Road</b>"), "t1"));
    EXPECT_EQ(reply->window()->windowTitle(), QStringLiteral("Re: <b>Road</b>"));
    EXPECT_TRUE(reply->composeDraftView()->newWindow());
    EXPECT_TRUE(reply->composeDraftView()->popOutButton()->isHidden());
    EXPECT_EQ(ComposeDraftWindowController::sharedInstance(), reply);

    auto fresh = openWindow(windowDraft(QStringLiteral("d-2"), { QStringLiteral("a@x.example") }, QString()));
    EXPECT_EQ(fresh->window()->windowTitle(), QStringLiteral("New Message"));
    // Recipients and no subject: folded, the subject focused.
    EXPECT_FALSE(fresh->composeDraftView()->recipientsView()->expanded());
    // QWidget::focusWidget() gives the child that last took the focus within its window, so the
    // check does not depend on this window being the active one.
    EXPECT_EQ(fresh->window()->focusWidget(), fresh->composeDraftView()->recipientsView()->subjectTextField());

    // No recipients: the header and focus as the view left them.
    auto empty = std::make_shared<ComposeDraftWindowController>(*stores);
    controllers.push_back(empty);
    empty->show(windowDraft(QStringLiteral("d-3"), {}, QString()));
    showActive(empty->window());
    EXPECT_TRUE(empty->composeDraftView()->recipientsView()->expanded());
    EXPECT_NE(empty->window()->focusWidget(), empty->composeDraftView()->recipientsView()->subjectTextField());
}

TEST_F(ComposeWindowTest, SendStaysInTheWindowAtAnyHeightWithAnyCountOfFiles)
{
    QString lines;
    // Three hundred lines make the body far taller than the windows below, so the editor has to
    // scroll instead of pushing the buttons down.
    for (int i = 0; i < 300; ++i)
        lines += QStringLiteral("<div>Line %1</div>").arg(i + 1);
    const struct {
        const char *name;
        int files;
        int height;
    } cases[] = {
        { "one file, tall", 1, 640 },
        { "twenty files, tall", 20, 640 },
        { "two hundred files, tall", 200, 640 },
        { "two hundred files, short", 200, 260 },
        { "twenty files, very short", 20, 120 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The id carries both numbers because 200 files occur twice: d-reach-200-640 and
        // d-reach-200-260 stay separate drafts.
        auto draft = windowDraft(QStringLiteral("d-reach-%1-%2").arg(c.files).arg(c.height),
            { QStringLiteral("a@x.example") }, QStringLiteral("Plans"));
        draft->body = lines;
        for (int i = 0; i < c.files; ++i) {
            auto file = std::make_shared<Attachment>();
            file->id = QStringLiteral("file-%1").arg(i);
            file->name = QStringLiteral("plan-%1.pdf").arg(i);
            draft->attachments.append(file);
        }
        auto controller = openWindow(draft);
        QWidget *window = controller->window();
        // Qt raises a resize to the window's minimum size, so a layout that demands more than
        // c.height shows up as a larger height().
        window->resize(720, c.height);
        settle();
        // The window takes the height: nothing in it holds it taller.
        EXPECT_EQ(window->height(), c.height);
        ComposeDraftView *view = controller->composeDraftView();
        // Ends the test if tiles are missing, since the bounds below mean little for a strip that
        // holds fewer files than the case names.
        ASSERT_EQ(view->attachmentCollectionView()->content().size(), c.files);
        const QRect send(view->sendButton()->mapTo(window, QPoint()), view->sendButton()->size());
        EXPECT_TRUE(window->rect().contains(send)) << window->height() << " " << send.bottom();
        // Lying inside the window is not enough: childAt finds the visible child at that point, so
        // a strip or page covering the button fails here.
        EXPECT_EQ(window->childAt(send.center()), view->sendButton());
        // The strip's height stays bounded; its last tiles are scrolled to.
        auto *strip = view->findChild<QScrollArea *>(QStringLiteral("attachmentScrollArea"));
        ASSERT_TRUE(strip);
        EXPECT_LE(strip->height(), 3 * int(AttachmentCollectionViewItem::CellHeight));
        // For the counts used, the strip must not scroll with 1 file and must scroll with 20 and
        // 200.
        EXPECT_EQ(strip->verticalScrollBar()->maximum() > 0, c.files > 3);
        // Closed before the next case, so one window is open at a time. The controller stays in
        // the list, and TearDown passes over it because its window is no longer visible.
        controller->close();
        settle();
    }
}

TEST_F(ComposeWindowTest, ReplyAndReplyAllReaddressTheWindowsDraft)
{
    const QString a = QStringLiteral("Ann <ann@x.example>");
    const QString b = QStringLiteral("bob@x.example");
    const QString c = QStringLiteral("Cy <cy@x.example>");
    // Three forms of the user: with a display name, an alias, and in capitals. They count as the
    // user's through the message's account; the last row uses the same address with an unknown
    // account and treats it as a stranger's.
    const QString me = QStringLiteral("Dana <dana@one.example>");
    const QString alias = QStringLiteral("dana@alias.example");
    const QString myCapitals = QStringLiteral("DANA@One.Example");
    // Each row has a message, the choice of reply or reply all, and the To and Cc expected. For
    // "reply all by the user", the message goes from Dana to Bob and Cy with Cc Cy, Ann and the
    // alias: To stays Bob and Cy, Cy is dropped from Cc as To has him, the alias as it is the
    // user's, and Ann is left. An address in both To and Cc of someone else's message is kept
    // twice.
    const struct {
        const char *name;
        Message message;
        bool all;
        QStringList to;
        QStringList cc;
    } rows[] = {
        { "reply to someone else: the sender as written", windowMessage(a, { me, b }, { c }), false, { a }, {} },
        { "reply to the user's own: its To", windowMessage(me, { b, c }, { a }), false, { b, c }, {} },
        { "reply from an alias is the user's", windowMessage(alias, { b }, {}), false, { b }, {} },
        { "capitals match", windowMessage(myCapitals, { b }, {}), false, { b }, {} },
        { "reply all: To the sender, Cc To then Cc without the user", windowMessage(a, { me, b, alias }, { c, me }),
            true, { a }, { b, c } },
        { "reply all by the user: Cc only what To lacks", windowMessage(me, { b, c }, { c, a, alias }), true, { b, c },
            { a } },
        { "reply all keeps a To and Cc duplicate twice", windowMessage(a, { b }, { b }), true, { a }, { b, b } },
        { "no account: nobody is the user", windowMessage(me, { b }, { me }, QStringLiteral("gone")), true, { me },
            { b } },
    };
    auto window = openWindow(windowDraft(
        QStringLiteral("d-r"), { QStringLiteral("old@x.example") }, QStringLiteral("Re: Road"), QStringLiteral("t1")));
    // The window's own draft, held here so that each row can check it was changed in place and not
    // replaced. The rows share it, so each starts from the To that the one before left.
    const std::shared_ptr<Draft> draft = window->draft();
    draft->bcc = { QStringLiteral("hidden@x.example") };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A plain reply expects an empty Cc, which proves something just because there was an
        // address to remove.
        draft->cc = { QStringLiteral("stale@x.example") };
        if (row.all)
            window->replyAll(row.message);
        else
            window->reply(row.message);
        EXPECT_EQ(window->draft(), draft);
        EXPECT_EQ(draft->to, row.to);
        EXPECT_EQ(draft->cc, row.cc);
        EXPECT_EQ(draft->history, row.message.gmailQuoteForReply());
        // Bcc and subject are not part of readdressing and must come through each row unchanged.
        EXPECT_EQ(draft->bcc, QStringList { QStringLiteral("hidden@x.example") });
        EXPECT_EQ(draft->subject, QStringLiteral("Re: Road"));
        // Still the window's: no pop-out button.
        EXPECT_TRUE(window->composeDraftView()->popOutButton()->isHidden());
        // The field on screen is checked too: the draft could be right while the header still
        // shows the previous row's tokens.
        EXPECT_EQ(window->composeDraftView()->recipientsView()->toTokenField()->tokens(), row.to);
    }

    // A reply all to 5,000 recipients with markup in the sender: the quote
    // escapes it, the list is whole.
    QStringList many;
    for (int i = 0; i < 5000; ++i)
        many << QStringLiteral("p%1@x.example").arg(i);
    Message crowd = windowMessage(QStringLiteral("<script>x</script> <evil@x.example>"), many, {});
    window->replyAll(crowd);
    // The sender takes To, and none of the 5,000 is the user or the sender, so Cc holds them all.
    EXPECT_EQ(draft->cc.size(), 5000);
    ASSERT_TRUE(draft->history.has_value());
    EXPECT_FALSE(draft->history->contains(QStringLiteral("<script>")));

    // The window comes to the front again over its reloaded editor.
    QWidget other;
    // Another window takes the activation first; without it the check below would pass even if the
    // compose window had never come forward again.
    other.resize(200, 200);
    showActive(&other);
    showActive(window->window());
    EXPECT_TRUE(window->window()->isActiveWindow());

    // Without a draft nothing happens.
    window->composeDraftView()->setDraft(nullptr);
    // With no draft in the view there is nothing to readdress, and reply must not make a draft of
    // its own.
    window->reply(rows[0].message);
    EXPECT_FALSE(window->draft());
}

TEST_F(ComposeWindowTest, ClosingTellsTheApplicationUnlessSendingAndLetsGoOfTheDraftAndMonitor)
{
    auto window
        = openWindow(windowDraft(QStringLiteral("d-c"), { QStringLiteral("a@x.example") }, QStringLiteral("S")));
    ComposeDraftView *view = window->composeDraftView();
    window->startOnboarding();
    EXPECT_TRUE(window->onboarding());
    EXPECT_TRUE(window->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Asserted while the window is open, so that the null monitor after the close is a change and
    // not the state it began in.
    ASSERT_TRUE(view->monitor());
    window->close();
    deliver();
    // The exact list in order: the close with the draft's id, then the overlay going off. Nothing
    // else is in it, so starting the onboarding recorded no overlay action.
    EXPECT_EQ(states, (QStringList { QStringLiteral("closed d-c"), QStringLiteral("overlay off") }));
    EXPECT_FALSE(window->onboarding());
    EXPECT_FALSE(ComposeDraftWindowController::sharedInstance());
    EXPECT_FALSE(view->draft());
    EXPECT_FALSE(view->monitor());
    // Kept until it goes itself, the view with it.
    EXPECT_EQ(window->composeDraftView(), view);
    // Zero although the test and the fixture still hold the controller: the count follows open
    // windows, not living controllers.
    EXPECT_EQ(ComposeDraftWindowController::openWindowCount(), 0);

    // A draft being sent: nothing told, onboarding kept.
    states.clear();
    auto sending
        = openWindow(windowDraft(QStringLiteral("d-s"), { QStringLiteral("a@x.example") }, QStringLiteral("S")));
    sending->startOnboarding();
    // The window shares this draft, so close() sees the status set here. It then sends neither
    // action and leaves the onboarding as it was, but still lets go of the monitor.
    sending->draft()->status = DraftStatus::Sending;
    sending->close();
    deliver();
    EXPECT_TRUE(states.isEmpty()) << states.join(", ").toStdString();
    EXPECT_TRUE(sending->onboarding());
    EXPECT_FALSE(sending->composeDraftView()->monitor());
}

TEST_F(ComposeWindowTest, ClosingRightAfterTypingSavesWhatWasTyped)
{
    auto window
        = openWindow(windowDraft(QStringLiteral("d-m"), { QStringLiteral("a@x.example") }, QStringLiteral("S")));
    ComposeDraftView *view = window->composeDraftView();
    ASSERT_NO_FATAL_FAILURE(focusBody(view));
    type(window->window(), QStringLiteral("typed before closing"));
    // The change is known but still pending, which is the state in which the close itself has to
    // see to the saving.
    ASSERT_TRUE(waitFor([&] { return view->hasPendingChange(); }));
    // The text arrives key by key, so the wait is for the last word; closing on an earlier report
    // could save part of the sentence.
    ASSERT_TRUE(waitFor(
        [&] { return view->pageReport().content && view->pageReport().content->contains(QStringLiteral("closing")); }));
    // Watches the controller's lifetime without extending it; a strong pointer would make the last
    // wait time out.
    std::weak_ptr<ComposeDraftWindowController> weak = window;
    // Nobody but the open windows holds it now.
    controllers.clear();
    window.reset();
    // Reached through the shared instance, as the test has no strong pointer of its own left.
    ComposeDraftWindowController::sharedInstance()->close();
    deliver();
    // Reads the stored draft and not the window, so it passes once the save has landed, which may
    // be after close() returns.
    ASSERT_TRUE(waitFor([&] {
        const std::optional<Draft> stored = storedDraft(QStringLiteral("d-m"));
        return stored && stored->body.contains(QStringLiteral("typed before closing"));
    }));
    // The save done, the controller goes.
    ASSERT_TRUE(waitFor([&] {
        pass(0.1);
        return weak.expired();
    }));
    // Autosave found no draft: nothing more after the second.
    pass(1.5);
}

TEST_F(ComposeWindowTest, AnOlderWindowStaysOpenAndWorksWhileRepliesGoToTheNewest)
{
    auto older = openWindow(
        windowDraft(QStringLiteral("d-old"), { QStringLiteral("a@x.example") }, QStringLiteral("Old"), "t-old"));
    auto newer = openWindow(
        windowDraft(QStringLiteral("d-new"), { QStringLiteral("a@x.example") }, QStringLiteral("New"), "t-new"));
    EXPECT_EQ(ComposeDraftWindowController::sharedInstance(), newer);
    EXPECT_EQ(ComposeDraftWindowController::openWindowCount(), 2);
    std::weak_ptr<ComposeDraftWindowController> weakOlder = older;
    // Valid just as long as the open window keeps its controller alive, hence the ASSERT on
    // weakOlder before it is used.
    ComposeDraftWindowController *olderRaw = older.get();
    controllers.erase(controllers.begin());
    older.reset();
    settle();
    ASSERT_FALSE(weakOlder.expired());
    EXPECT_TRUE(olderRaw->window()->isVisible());

    // The older one still edits and saves.
    showActive(olderRaw->window());
    ComposeDraftView *view = olderRaw->composeDraftView();
    ASSERT_NO_FATAL_FAILURE(focusBody(view));
    type(olderRaw->window(), QStringLiteral("still here"));
    ASSERT_TRUE(waitFor([&] { return view->hasPendingChange(); }));
    // Every key's report in first: a late one starts the pause again.
    ASSERT_TRUE(waitFor([&] {
        return view->pageReport().content && view->pageReport().content->contains(QStringLiteral("still here"));
    }));
    // A little more than the one-second pause after the last change, so the autosave comes due
    // while the window is still open.
    pass(1.1);
    ASSERT_TRUE(waitFor([&] {
        pass(0.1);
        const std::optional<Draft> stored = storedDraft(QStringLiteral("d-old"));
        return stored && stored->body.contains(QStringLiteral("still here"));
    }));
    // Bringing the older window forward and typing in it does not make it the shared instance
    // again.
    EXPECT_EQ(ComposeDraftWindowController::sharedInstance(), newer);
    olderRaw->close();
    settle();
    // The text was stored before the close, so one settle is enough here, while the test above has
    // to wait for its save. From this point olderRaw must not be used.
    EXPECT_TRUE(weakOlder.expired());
}

TEST_F(ComposeWindowTest, TheOnboardingTipShowsHalfASecondLaterAndAClosedWindowShowsNone)
{
    auto window = openWindow(windowDraft(QStringLiteral("d-t"), { QStringLiteral("a@x.example") }, QString()));
    // With recipients and no subject the header starts folded; it is expanded by hand so that the
    // folding done by startOnboarding can be seen.
    window->composeDraftView()->recipientsView()->showExpanded(true);
    window->startOnboarding();
    EXPECT_FALSE(window->composeDraftView()->recipientsView()->expanded());
    // Shown again on top, and in front (the offscreen platform does not
    // activate a window whose flags changed by itself).
    QApplication::setActiveWindow(window->window());
    ASSERT_TRUE(window->window()->isActiveWindow());
    EXPECT_TRUE(window->window()->isVisible());
    // 0.45 and then 0.1 more make 0.55 seconds, which puts one reading on each side of the half
    // second.
    pass(0.45);
    EXPECT_FALSE(TooltipViewController::popover().isShown());
    pass(0.1);
    EXPECT_TRUE(TooltipViewController::popover().isShown());
    // The tips share one popover, so it is closed here or the last check would find this tip still
    // shown.
    TooltipViewController::popover().close();
    settle();

    // Closed and gone before the tip: nothing.
    auto gone = openWindow(windowDraft(QStringLiteral("d-g"), { QStringLiteral("a@x.example") }, QString()));
    gone->startOnboarding();
    gone->close();
    // The window is the newest entry, so this and the reset drop the test's references while the
    // tip is still due.
    controllers.pop_back();
    gone.reset();
    settle();
    // Longer than the half second, so a tip that was still waiting would have shown by now.
    pass(0.6);
    EXPECT_FALSE(TooltipViewController::popover().isShown());
}

TEST_F(ComposeWindowTest, AKeyNoWidgetTookGoesOnTheBusOnceAndOthersPassOn)
{
    auto window
        = openWindow(windowDraft(QStringLiteral("d-k"), { QStringLiteral("a@x.example") }, QStringLiteral("S")));
    // The focus goes to the window itself, away from the editor and the fields, so that no child
    // takes the key first.
    window->window()->setFocus();
    settle();
    hotkeys.clear();
    pressKey(window->window(), Key::n, { KeyModifier::command, KeyModifier::shift });
    deliver();
    // One entry in the list means the key reached the bus once, and was not sent again on its way
    // through the window.
    EXPECT_EQ(hotkeys, QStringList { QString::number(int(HotkeyStoreAction::Kind::newDraftWindow)) });
    hotkeys.clear();
    // F5 has no hotkey action here, so the bus must stay silent instead of carrying some default
    // kind.
    pressRawKey(window->window(), 71, Qt::Key_F5, Qt::NoModifier);
    deliver();
    EXPECT_TRUE(hotkeys.isEmpty()) << hotkeys.join(", ").toStdString();
}

} // namespace
} // namespace orvanta::test
