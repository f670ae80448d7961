// The composer's sending: the questions before a send, the three roads to the
// draft store's send, the later popover's dates and the toolbar's actions, in
// a real editor offscreen over the shared draft and template stores and the
// service double serving the local service's routes on virtual time.
#include "app/compose/ComposeServiceFixture.h"

#include "compose/ComposeDraftView.h"
#include "controls/Button.h"
#include "controls/ElidedLabel.h"
#include "controls/MessageWebView.h"
#include "controls/PopUpController.h"
#include "controls/TableView.h"
#include "kit/NamedImage.h"
#include "kit/Popover.h"
#include "kit/PopoverWindowController.h"
#include "mainwindow/MainWindowControllers.h"
#include "popovers/GemButton.h"
#include "popovers/LaterViewController.h"
#include "shell/ShellStores.h"
#include "state/HotkeyStore.h"

#include "Base/Dispatch/Queue.h"
#include "Drafts/AttachmentCommitStore.h"
#include "Drafts/DraftStore.h"
#include "Drafts/MessageNewDraftOptions.h"
#include "History/HistorySync.h"
#include "Mail/Records/Attachment.h"
#include "Mail/Records/ThreadWaiting.h"
#include "Mail/Stores/ThreadStore.h"
#include "Reporting/Analytics.h"
#include "User/Account.h"
#include "User/Preferences.h"
#include "User/Session/UserStore.h"
#include "localservice/LocalServiceState.h"

#include "support/LogCapture.h"
#include "support/QueueWait.h"
#include "support/Wait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <mutex>

namespace orvanta::test {
namespace {

// Answers every alert shown while it lives with the next of its answers
// ("Cancel" once they run out, the only button of a notice otherwise), and
// keeps each alert's title and text.
class ComposeSendingAlerts {
public:
    // The answers are button texts, used up in the order the alerts appear. An instance should be
    // alone while it lives, since two of them would both answer the same box.
    explicit ComposeSendingAlerts(QStringList answers = {})
        : m_answers(std::move(answers))
    {
        // A zero interval fires on each turn of the event loop, also in a nested loop run by a
        // modal box. The alert is therefore answered while the code that opened it is still
        // waiting.
        m_poll.setInterval(0);
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // After the click the same box can still be the active one for a few turns; without
            // this check it would be recorded and answered again.
            if (!box || !box->isVisible() || box == m_answered)
                return;
            m_answered = box;
            // Recorded before the click, because the click may close the box.
            titles << box->text();
            texts << box->informativeText();
            plain << (box->textFormat() == Qt::PlainText);
            const QString answer = m_answers.isEmpty() ? QStringLiteral("Cancel") : m_answers.takeFirst();
            const QList<QAbstractButton *> buttons = box->buttons();
            for (QAbstractButton *button : buttons) {
                // The match is exact, so "Ok" does not find a button that says "OK" and the first
                // button below is pressed instead.
                if (button->text() == answer) {
                    button->click();
                    return;
                }
            }
            buttons.first()->click();
        });
        m_poll.start();
    }

    QStringList titles;
    QStringList texts;
    QList<bool> plain;

private:
    QStringList m_answers;
    // A guarded pointer becomes null when the box is destroyed, so a later box at the same address
    // is not taken for one already answered.
    QPointer<QMessageBox> m_answered;
    QTimer m_poll;
};

// What the draft store published of a draft, on the main thread.
struct ComposeSendingEvent {
    QString id;
    DraftStoreAction::Case kind;
    bool archived = false;
};

// Runs a composer against the real stores and the service double. SetUp subscribes to the stores
// and collects what they publish in the vectors below; a test presses something and then polls
// those vectors, the service's request log or the service's own copy of the draft. The vectors are
// not emptied between the drafts of a test, so each draft needs an id of its own.
class ComposeSendingTest : public ComposeServiceFixture {
protected:
    void SetUp() override
    {
        ComposeServiceFixture::SetUp();
        registerMainWindowControllers(shellStores);
        // The history the service reports of sent drafts lands in the stores.
        ThreadStore::sharedPointer();
        // Usage events are not these tests' concern; they would outlive the double.
        Analytics::stopTracking();
        // The function captures the fixture, so TearDown has to replace it before the fixture is
        // gone.
        PopUpController::setCurrentWindow([this] { return &window; });
        bag.emplace();
        // Delivery on the main thread lets the tests read the vectors without a lock. The action
        // and the model of an event are looked at separately.
        bag->insert(DraftStore::sharedInstance()
                        .observeOn(Scheduler::main())
                        .subscribe([this](const APIStoreAction<Draft, DraftStoreAction> &event) {
                            const DraftStoreAction *action = event.action();
                            if (action && action->draft())
                                events.push_back({ action->draft()->id, action->kind(), action->archived() });
                            if (const std::optional<Draft> record = event.model())
                                records.emplace_back(record->id, event.kind());
                        }));
        // Keeps only three kinds of action. The first two go into one list, so a test can also
        // check the order in which they came.
        bag->insert(StateStore::sharedInstance().subscribe([this](const StateStoreAction &action) {
            if (action.kind() == StateStoreAction::Kind::preferencesToggled)
                stateActions << QStringLiteral("preferencesToggled");
            if (const auto *selected = action.payload<StateStoreAction::PreferencesSelected>())
                stateActions << QStringLiteral("preferencesSelected %1").arg(int(selected->category));
            if (const auto *popped = action.payload<StateStoreAction::DraftPoppedOut>())
                poppedOut.push_back(popped->draft);
        }));
        // The kinds are kept in order and without a filter, so a test can tell that exactly one
        // hotkey action came.
        bag->insert(HotkeyStore::sharedInstance().subscribe(
            [this](const HotkeyStoreAction &action) { hotkeys.push_back(action.kind()); }));
    }
    // The order matters: first the subscriptions end, then the shared controllers let go of this
    // window, then the composer goes, then the user signs out. Only when the sync and its queues
    // are idle is the base torn down.
    void TearDown() override
    {
        // What the stores still do for the test's drafts ends before the
        // double goes.
        pass(0.1);
        // The subscriptions capture the fixture; after this no store event reaches it.
        bag.reset();
        PopUpController::sharedInstance().close();
        PopUpController::setCurrentWindow({});
        // The flag lives in a shared store. A test stopped by a failed assertion while in
        // onboarding would otherwise hand it on to the next test.
        StateStore::sharedInstance().setInOnboarding(false);
        delete composer;
        composer = nullptr;
        // Signed out, nothing asks for the service's history any more.
        signIn(nullptr);
        // Signing out stops new requests, but a sync may be under way. It is waited for, and the
        // two queues are drained, while the double can still answer.
        waitFor([] { return !HistorySync::sharedInstance().isSyncing(); });
        drain(Queue::Sync);
        drain(Queue::History);
        ComposeServiceFixture::TearDown();
    }
    void seedService(localservice::UserRecords & /*user*/) override
    {
        // The service keeps the test's time: its undo window passes with it.
        serviceState->clock = [this] { return clock->currentDateTime(); };
    }

    // The composer (made once) with a new draft of that id and body, its
    // page's first report in.
    std::shared_ptr<Draft> loadDraft(const QString &id,
        const QString &body = QStringLiteral("Hello<div id=\"osignature\">Dana</div>"),
        const std::function<void(Draft &)> &prepare = {})
    {
        // Made on first use and kept, so several drafts of one test pass through the same view,
        // one after the other.
        if (!composer) {
            makeComposer();
            showActive(&window);
        }
        auto draft = headerDraft({ QStringLiteral("a@x.example") });
        draft->id = id;
        draft->body = body;
        // Not at the service yet: the store's send creates it there.
        draft->isNew = true;
        // Runs last, so it can overrule what was set above; the discard tests use it to clear
        // isNew.
        if (prepare)
            prepare(*draft);
        composer->load(draft, false);
        // Content alone would not do in a view that is used again, since the report of the page
        // before it has content too. The matching generation shows that the report belongs to the
        // page now loaded.
        EXPECT_TRUE(waitFor([&] {
            return composer->pageReport().content.has_value()
                && composer->pageReport().generation == composer->webView()->lastStateGeneration();
        }));
        return draft;
    }
    // Waits while virtual time moves on in small steps: for the draft
    // store's worker, whose passes are spaced on that time.
    bool waitAdvancing(const std::function<bool()> &condition)
    {
        // Every poll moves the clock by 0.05 s, so twenty polls make one virtual second. A
        // condition that needs a long virtual delay needs that many polls before the wait runs
        // out.
        return waitFor([&] {
            clock->advance(0.05);
            settle();
            return condition();
        });
    }
    // The draft stored and taken to the service, no pass of the store's
    // worker under way.
    bool resolvedAtService(const QString &id)
    {
        // A stored draft with nothing left to resolve is not enough: the worker may still be
        // finishing its pass, and a change made then could mix with it.
        return waitAdvancing([&] {
            const std::optional<Draft> stored = DraftStore::sharedInstance().fetch(id);
            return stored && !stored->needsResolve && !DraftStore::sharedInstance().isRunning();
        });
    }
    // Moves the clock first and then lets the work that became due run, so the effects can be read
    // when it returns.
    void pass(double seconds)
    {
        clock->advance(seconds);
        settle();
    }
    // Both method and path must match exactly. The result is a copy in the order of arrival, and
    // stays as it is when more requests come.
    std::vector<HttpRequest> requestsTo(const char *method, const QString &path) const
    {
        std::vector<HttpRequest> found;
        for (const HttpRequest &request : service.requests()) {
            if (request.method == method && request.path == path)
                found.push_back(request);
        }
        return found;
    }
    static QString sendPath(const QString &id) { return QStringLiteral("/service/v2/drafts/%1/send").arg(id); }
    // The index of the first request of that method and path; -1 for none.
    int firstRequest(const char *method, const QString &path) const
    {
        // Indexes from separate calls are compared with each other to tell which request came
        // first, which relies on the log growing only at its end.
        const std::vector<HttpRequest> requests = service.requests();
        for (size_t i = 0; i < requests.size(); ++i) {
            if (requests[i].method == method && requests[i].path == path)
                return int(i);
        }
        return -1;
    }
    // Looks through the events since the start of the test, so an event that came before the wait
    // began counts as well.
    bool published(const QString &id, DraftStoreAction::Case kind) const
    {
        return std::any_of(events.begin(), events.end(),
            [&](const ComposeSendingEvent &event) { return event.id == id && event.kind == kind; });
    }
    // The first sent event of the draft, returned as a copy; empty as long as the draft is not
    // sent.
    std::optional<ComposeSendingEvent> sentEvent(const QString &id) const
    {
        for (const ComposeSendingEvent &event : events) {
            if (event.id == id && event.kind == DraftStoreAction::Case::sent)
                return event;
        }
        return std::nullopt;
    }
    // The service's copy of a draft; empty once it is sent.
    QJsonObject serviceDraft(const QString &id) const
    {
        // The state is shared with the service, so it is read under its mutex. The object is
        // handed out as a copy, and the caller needs no lock.
        std::lock_guard lock(serviceState->mutex);
        const auto &drafts = serviceState->users.at(QStringLiteral("u1")).drafts;
        const auto found = drafts.find(id);
        return found == drafts.end() ? QJsonObject() : found->second;
    }
    // The send-later button clicked: the picker once the draft is saved.
    LaterViewController *openSendLater()
    {
        // Clicks the real button. Null means that no picker was shown in time, so callers assert
        // on the result before using it.
        click(composer->sendLaterButton());
        if (!waitFor([&] { return openedPicker() && composer->sendLaterPopover()->isShown(); }))
            return nullptr;
        return openedPicker();
    }
    // Null when there is no popover or when it holds something other than a picker. The same
    // popover serves sending later and reminders; laterType() tells which one is open.
    LaterViewController *openedPicker() const
    {
        Popover *popover = composer->sendLaterPopover();
        return popover ? dynamic_cast<LaterViewController *>(popover->contentViewController()) : nullptr;
    }
    void clickRow(LaterViewController *picker, int row)
    {
        TableView *table = picker->tableView();
        // The rows' rectangles are right only after the layout, and a click computed earlier could
        // hit another row. The centre is in the viewport's coordinates, so the viewport gets the
        // click.
        table->layoutSubtreeIfNeeded();
        click(table->viewport(), table->rectOfRow(row).center());
    }
    static QString fullText(const QLabel *label)
    {
        // An elided label may show a shortened text that depends on its width, so its full text is
        // compared instead.
        const auto *elided = dynamic_cast<const ElidedLabel *>(label);
        return elided ? elided->fullText() : label->text();
    }

    // Optional, so that TearDown can end the subscriptions at a chosen moment rather than when the
    // fixture is destroyed.
    std::optional<DisposeBag> bag;
    std::vector<ComposeSendingEvent> events;
    // The stored records' changes: created, updated, deleted.
    std::vector<std::pair<QString, APIStoreAction<Draft, DraftStoreAction>::Case>> records;
    bool recorded(const QString &id, APIStoreAction<Draft, DraftStoreAction>::Case kind) const
    {
        return std::count(records.begin(), records.end(), std::pair(id, kind)) > 0;
    }
    // Filled in the order of arrival, with the category's number appended to a selection.
    QStringList stateActions;
    std::vector<std::shared_ptr<Draft>> poppedOut;
    std::vector<HotkeyStoreAction::Kind> hotkeys;
};

// Sends four drafts through one composer, by the button, the alternative send, the onboarding send
// and the picker, and compares what each puts into its request and its sent event. Different ids
// keep the requests and events apart.
TEST_F(ComposeSendingTest, TheRoadsToTheStoresSendCarryTheAlternativeFlagTheDateAndTheOnboardingRead)
{
    // The send button: neither the flag nor the service's delay.
    auto button = loadDraft(QStringLiteral("d-road-button"));
    click(composer->sendButton());
    // The click only starts the send; the composer enters its sending state on a later turn and is
    // disabled from then on.
    ASSERT_TRUE(waitFor([&] { return composer->sending(); }));
    EXPECT_FALSE(composer->enabled());
    ASSERT_TRUE(waitFor([&] { return sentEvent(button->id).has_value(); }));
    EXPECT_FALSE(sentEvent(button->id)->archived);
    ASSERT_EQ(requestsTo("POST", sendPath(button->id)).size(), 1u);
    EXPECT_FALSE(requestsTo("POST", sendPath(button->id)).front().json.toObject().contains("delay"));
    // The save went first, with the page's text.
    const int save = firstRequest("POST", QStringLiteral("/service/v1/drafts"));
    // firstRequest gives -1 when there is no such request. That would pass the comparison below
    // and then be used as an index, so it is ruled out here.
    ASSERT_GE(save, 0);
    EXPECT_LT(save, firstRequest("POST", sendPath(button->id)));
    EXPECT_TRUE(service.requests()[save].json.toObject().value("body").toString().contains("Hello"));

    // The alternative send inverts send-and-archive (off for this user).
    auto alternative = loadDraft(QStringLiteral("d-road-alternative"));
    // Called directly, with no click. Since the user does not archive on sending, the inverted
    // choice must show up as archived = true.
    composer->confirmAndSend(true);
    ASSERT_TRUE(waitFor([&] { return sentEvent(alternative->id).has_value(); }));
    EXPECT_TRUE(sentEvent(alternative->id)->archived);

    // In onboarding: the fake read first, then a send without delay, which
    // the service delivers at once.
    StateStore::sharedInstance().setInOnboarding(true);
    auto onboarding = loadDraft(QStringLiteral("d-road-onboarding"));
    click(composer->sendButton());
    ASSERT_TRUE(waitFor([&] { return sentEvent(onboarding->id).has_value(); }));
    const int read = firstRequest("POST", QStringLiteral("/service/v1/me/onboarding/read"));
    ASSERT_GE(read, 0);
    EXPECT_LT(read, firstRequest("POST", sendPath(onboarding->id)));
    EXPECT_EQ(service.requests()[read].json.toObject().value("draft").toString(), onboarding->id);
    // The whole object is compared, so the request carries the delay of 0 and nothing else.
    EXPECT_EQ(requestsTo("POST", sendPath(onboarding->id)).front().json.toObject(), QJsonObject({ { "delay", 0 } }));
    EXPECT_FALSE(sentEvent(onboarding->id)->archived);
    // The service drops its copy of a draft once it is sent, so an empty object means that no undo
    // delay is holding it back.
    EXPECT_TRUE(serviceDraft(onboarding->id).isEmpty());
    StateStore::sharedInstance().setInOnboarding(false);
    // Outside onboarding there was no read.
    EXPECT_EQ(requestsTo("POST", QStringLiteral("/service/v1/me/onboarding/read")).size(), 1u);

    // Later, from the picker: the picked date, no questions, still enabled.
    ComposeSendingAlerts alerts;
    // This draft would raise two questions on a plain send: it is scheduled, and it says
    // "attached" without a file. The empty list of alerts further down shows that the picker's
    // road asks neither.
    auto later
        = loadDraft(QStringLiteral("d-road-later"), QStringLiteral("See attached<div id=\"osignature\">Dana</div>"),
            [](Draft &draft) { draft.status = DraftStatus::Scheduled; });
    LaterViewController *picker = openSendLater();
    ASSERT_TRUE(picker);
    ASSERT_FALSE(picker->laterObjects().empty());
    // Copied before the click, which closes the popover that holds the picker.
    const QDateTime picked = picker->laterObjects().front().date;
    clickRow(picker, 0);
    EXPECT_FALSE(composer->sendLaterPopover()->isShown());
    // The store's sending event locks the composer until it reports the
    // schedule; then it is enabled, never in the sending state for good.
    ASSERT_TRUE(waitFor([&] { return published(later->id, DraftStoreAction::Case::scheduled); }));
    settle();
    EXPECT_TRUE(composer->enabled());
    EXPECT_FALSE(composer->sending());
    EXPECT_EQ(composer->draft()->scheduledDate, picked);
    EXPECT_EQ(composer->draft()->status, DraftStatus::Scheduled);
    EXPECT_TRUE(alerts.titles.isEmpty());
    // One request and no delay in it: the date travels with the draft, not with the send.
    ASSERT_EQ(requestsTo("POST", sendPath(later->id)).size(), 1u);
    EXPECT_FALSE(requestsTo("POST", sendPath(later->id)).front().json.toObject().contains("delay"));
    EXPECT_EQ(serviceDraft(later->id).value("status").toString(), QStringLiteral("scheduled"));
    // Still the single read from the onboarding draft; scheduling did not add one.
    EXPECT_EQ(requestsTo("POST", QStringLiteral("/service/v1/me/onboarding/read")).size(), 1u);
}

TEST_F(ComposeSendingTest, ASendAfterAFailureHidesTheStatusAndErrorLinesAndASecondPressSendsNothingMore)
{
    auto draft = loadDraft(
        QStringLiteral("d-retry"), QStringLiteral("Hello<div id=\"osignature\">Dana</div>"), [](Draft &failed) {
            failed.status = DraftStatus::Failed;
            failed.error = QStringLiteral("The service said no");
        });
    // Puts up the status line, so that both lines are visible before the send has to hide them.
    composer->showSaveStatus(DraftSaveStatus::saving);
    EXPECT_FALSE(composer->errorView()->isHidden());
    EXPECT_FALSE(composer->statusLabel()->isHidden());
    EXPECT_EQ(composer->sendButton()->text(), QStringLiteral("Retry Send"));

    click(composer->sendButton());
    // A key's send while the first is under way is not a second send.
    composer->confirmAndSend(false);
    // The alternative send is tried as well. Had it got through, the sent event below would be
    // archived.
    composer->confirmAndSend(true);
    ASSERT_TRUE(waitFor([&] { return composer->errorView()->isHidden() && composer->statusLabel()->isHidden(); }));
    ASSERT_TRUE(waitFor([&] { return sentEvent(draft->id).has_value(); }));
    // Time for a second request to turn up before the requests are counted.
    pass(0.5);
    EXPECT_EQ(requestsTo("POST", sendPath(draft->id)).size(), 1u);
    EXPECT_FALSE(sentEvent(draft->id)->archived);
}

// One row of the gate's table. The answers are fed to the alerts in turn, the titles are the
// questions expected in the same order, and sends decides whether the row must reach the store or
// leave the draft as it was.
struct ComposeGateRow {
    const char *name;
    QString body;
    std::function<void(Draft &)> prepare;
    QStringList answers;
    QStringList titles;
    QString text; // the last question's text, when it matters
    bool sends;
};

// The rows pin down the order: first the question about the schedule, then either the placeholders
// or the missing files. A draft made from a template is asked only about placeholders, even when
// its text says "attached".
TEST_F(ComposeSendingTest, TheGateAsksInItsOrderAndOnlyAConfirmedRequestSends)
{
    // The rows fill in the word that the search reports, which need not be the word as written:
    // "attachments" is reported as "attachment" and "reattach" as "attach", while "attached" is
    // reported whole.
    const QString missing = QStringLiteral("You wrote the word \"%1\", but there are no files attached to your "
                                           "message. Send anyway?");
    const QString scheduled = QStringLiteral("Send this message now?");
    const QString placeholders = QStringLiteral("Unfilled Placeholders?");
    const QString attachments = QStringLiteral("Missing Attachments?");
    const auto schedule = [](Draft &draft) {
        draft.status = DraftStatus::Scheduled;
        draft.scheduledDate = QDateTime(QDate(2027, 1, 4), QTime(9, 0));
    };
    // Only this field makes a draft count as coming from a template; the same placeholder without
    // it asks nothing.
    const auto fromTemplate = [](Draft &draft) { draft.template_ = QStringLiteral("tpl-1"); };
    // An inline image in the draft's attachments counts as a file, so the word "attached" then
    // raises no question.
    const auto inlineImage = [](Draft &draft) {
        auto image = std::make_shared<Attachment>();
        image->id = QStringLiteral("img-1");
        image->inline_ = true;
        draft.attachments.append(image);
    };
    const ComposeGateRow rows[] = {
        { "scheduled, cancelled", QStringLiteral("Hi<div id=\"osignature\">Dana</div>"), schedule, { "Cancel" },
            { scheduled },
            QStringLiteral("This message is scheduled to send later. Are you sure you want to send it now?"), false },
        { "scheduled, confirmed, then the attachment question",
            QStringLiteral("See attached<div id=\"osignature\">Dana</div>"), schedule, { "Send Now", "OK" },
            { scheduled, attachments }, missing.arg("attached"), true },
        { "a template with a placeholder and the word: one question",
            QStringLiteral("Dear <span class=\"data-ov-var\">Name</span>, see attached"), fromTemplate, { "OK" },
            { placeholders },
            QStringLiteral("You still have placeholders in this template that you have not replaced. Send anyway?"),
            true },
        { "a template with a placeholder, cancelled", QStringLiteral("Dear <span class=\"data-ov-var\">Name</span>"),
            fromTemplate, { "Cancel" }, { placeholders }, QString(), false },
        { "a template without placeholders, whatever it says", QStringLiteral("Dear Sam, see attached"), fromTemplate,
            {}, {}, QString(), true },
        { "a placeholder outside a template asks nothing",
            QStringLiteral("Dear <span class=\"data-ov-var\">Name</span>"), {}, {}, {}, QString(), true },
        { "Attached capitalised asks nothing", QStringLiteral("Attached is the plan"), {}, {}, {}, QString(), true },
        { "attachments asks about attachment", QStringLiteral("The attachments follow"), {}, { "Cancel" },
            { attachments }, missing.arg("attachment"), false },
        { "reattach asks about attach", QStringLiteral("I will reattach it"), {}, { "OK" }, { attachments },
            missing.arg("attach"), true },
        { "the word in the signature only", QStringLiteral("Hi<div id=\"osignature\">Files attached</div>"), {}, {}, {},
            QString(), true },
        { "the word typed in the body beside such a signature",
            QStringLiteral("Plan attached<div id=\"osignature\">Files attached</div>"), {}, { "OK" }, { attachments },
            missing.arg("attached"), true },
        { "an inline image is a file",
            QStringLiteral("<img id=\"ov-inline-id-img-1\" class=\"ov-inline\" src=\"img-1\">Photo attached"),
            inlineImage, {}, {}, QString(), true },
        { "the word in an attribute counts", QStringLiteral("<a href=\"https://x.example/attachment\">link</a>"), {},
            { "OK" }, { attachments }, missing.arg("attachment"), true },
    };
    // One page for every row: each row's draft is put into the view and its
    // body into the page's content block.
    loadDraft(QStringLiteral("d-gate-page"));
    int n = 0;
    for (const ComposeGateRow &row : rows) {
        SCOPED_TRACE(row.name);
        auto draft = headerDraft({ QStringLiteral("a@x.example") });
        // A new id for each row, because published() would otherwise find the event of an earlier
        // row.
        draft->id = QStringLiteral("d-gate-%1").arg(n++);
        draft->isNew = true;
        if (row.prepare)
            row.prepare(*draft);
        // The draft is swapped without a page load, and the send state is then worked out for it,
        // since the row before may have ended in the middle of a send.
        composer->setDraft(draft);
        composer->updateSendState();
        // The body travels as the only element of a JSON array, which takes care of quotes and
        // other special characters, and [0] takes it out again. For the body Hi the script is
        // innerHTML = ["Hi"][0]; 1, and the trailing 1 is the result that the next line checks.
        const QString script = QStringLiteral("document.getElementById('ov-content').innerHTML = %1[0]; 1")
                                   .arg(QString::fromUtf8(QJsonDocument(QJsonArray { row.body }).toJson()));
        ASSERT_EQ(evaluateInEditor(script).toInt(), 1);
        // Status and date are kept to show that a refused send changes neither.
        const DraftStatus status = draft->status;
        const std::optional<QDateTime> date = draft->scheduledDate;
        // Lives until the end of the row, so a question that was not expected is cancelled and
        // still appears in the titles.
        ComposeSendingAlerts alerts(row.answers);
        click(composer->sendButton());
        if (row.sends) {
            ASSERT_TRUE(waitFor([&] { return composer->sending(); }));
            // The send reached the store before the next row's draft comes.
            ASSERT_TRUE(waitFor([&] { return published(draft->id, DraftStoreAction::Case::sending); }));
        } else {
            // Waits for the full number of questions, then gives a send that wrongly went on a
            // chance to show.
            ASSERT_TRUE(waitFor([&] { return alerts.titles.size() == row.titles.size(); }));
            settle();
            EXPECT_FALSE(composer->sending());
            EXPECT_TRUE(composer->enabled());
            EXPECT_EQ(draft->status, status);
            EXPECT_EQ(draft->scheduledDate, date);
        }
        // Compares number and order at once: a missing, an extra or a swapped question fails here.
        EXPECT_EQ(alerts.titles, row.titles);
        // An empty text in the row means that only the title matters. The last text is the one
        // compared, which in the row with two questions is the one about attachments.
        if (!row.text.isEmpty() && !alerts.texts.isEmpty()) {
            EXPECT_EQ(alerts.texts.last(), row.text);
        }
        for (bool plain : alerts.plain)
            EXPECT_TRUE(plain);
    }
    // Without a draft the button does nothing.
    composer->updateSendState();
    composer->setDraft(nullptr);
    // The number of published events before the click; without a draft it must stay the same,
    // whatever kind of event it might be.
    const size_t sends = events.size();
    click(composer->sendButton());
    settle();
    EXPECT_FALSE(composer->sending());
    EXPECT_EQ(events.size(), sends);
}

TEST_F(ComposeSendingTest, TheHistoryIsNotSearchedAndAHugeBodyIsSearchedOnce)
{
    // The word stands only in the history, which is a field of its own beside the body.
    auto quoted = loadDraft(QStringLiteral("d-history"), QStringLiteral("Thanks!"),
        [](Draft &draft) { draft.history = QStringLiteral("<div>Here is the file attached</div>"); });
    {
        // In a block of its own, so that these answers end before the next set starts; two sets
        // alive at once would compete for the same box.
        ComposeSendingAlerts alerts({ "Cancel" });
        click(composer->sendButton());
        ASSERT_TRUE(waitFor([&] { return composer->sending(); }));
        ASSERT_TRUE(waitFor([&] { return published(quoted->id, DraftStoreAction::Case::sending); }));
        EXPECT_TRUE(alerts.titles.isEmpty());
    }

    // Ten megabytes of text with the word at its end, made in the page: one
    // question, in about the time the page takes to hand it over.
    loadDraft(QStringLiteral("d-huge"), QStringLiteral("Hi"));
    // 10 * 1024 * 1024 gives 10,485,760 letters before the word. They are made by the page, so the
    // test does not have to send them there, and the search has to go to the very end to find its
    // match.
    ASSERT_EQ(evaluateInEditor(QStringLiteral("document.getElementById('ov-content').innerHTML = "
                                              "'a'.repeat(10 * 1024 * 1024) + ' attached'; 1"))
                  .toInt(),
        1);
    ComposeSendingAlerts hugeAlerts({ "Cancel" });
    click(composer->sendButton());
    ASSERT_TRUE(waitFor([&] { return hugeAlerts.titles.size() == 1; }));
    EXPECT_EQ(hugeAlerts.texts.first(),
        QStringLiteral(
            "You wrote the word \"attached\", but there are no files attached to your message. Send anyway?"));
    // The question was cancelled, so no send may have started.
    EXPECT_FALSE(composer->sending());
}

// The history is kept in a field of the draft while the page shows only a link to it. The test
// types, lets the autosave pass and sends, and looks for the history in the stored copy, in the
// requests and in the draft itself.
TEST_F(ComposeSendingTest, AReplyWithItsHistoryFoldedKeepsTheHistoryThroughAutosavesAndTheSend)
{
    const QString history = QStringLiteral("<blockquote>On Monday Ann wrote: the plan</blockquote>");
    auto reply = loadDraft(QStringLiteral("d-folded"), QStringLiteral("Hello<div id=\"osignature\">Dana</div>"),
        [&](Draft &draft) { draft.history = history; });
    // Folded: the page holds the link, not the block.
    ASSERT_FALSE(evaluateInEditor(QStringLiteral("!!document.getElementById('ov-history')")).toBool());

    composer->makeEditorFirstResponder();
    // Keys typed before the page reports the focus could be lost, so the state is waited for
    // first.
    ASSERT_TRUE(waitFor([&] { return composer->webView()->lastState() && composer->webView()->lastState()->focused; }));
    type(composer->webView()->focusProxy(), QStringLiteral("xyz"));
    // The autosave stores the draft, not the page, so the typed text has to be in the draft before
    // time moves on.
    ASSERT_TRUE(waitFor([&] { return reply->body.contains(QStringLiteral("xyz")); }));
    pass(1.1); // the autosave
    const std::optional<Draft> saved = DraftStore::sharedInstance().fetch(reply->id);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->body.contains(QStringLiteral("xyz")));
    EXPECT_EQ(saved->history, history);

    click(composer->sendButton());
    ASSERT_TRUE(waitFor([&] { return sentEvent(reply->id).has_value(); }));
    const std::vector<HttpRequest> saves = requestsTo("POST", QStringLiteral("/service/v1/drafts"));
    // Counts the saves of this draft, because the checks in the loop would pass without looking at
    // anything if there were none.
    int ofReply = 0;
    for (const HttpRequest &request : saves) {
        if (request.json.toObject().value("id").toString() != reply->id)
            continue;
        ++ofReply;
        // The service takes the history at the end of the body.
        EXPECT_TRUE(request.json.toObject().value("body").toString().endsWith(history))
            << request.json.toObject().value("body").toString().toStdString();
    }
    EXPECT_GE(ofReply, 1);
    // Joining the history to the body is done for the request only; the draft still holds it
    // apart.
    EXPECT_EQ(reply->history, history);
}

// Takes one draft through the two pickers that share a popover slot, and compares three places
// after each choice: the draft at once, the popover, and the service's copy once the store has
// saved.
TEST_F(ComposeSendingTest, ThePickerOpensWithTheDraftsDatesSchedulesUnschedulesAndSetsAndClearsAReminder)
{
    const QDateTime scheduledAt(QDate(2027, 1, 4), QTime(9, 0));
    const QDateTime remindAt(QDate(2027, 1, 6), QTime(8, 0));
    auto draft = loadDraft(
        QStringLiteral("d-picker"), QStringLiteral("Hello<div id=\"osignature\">Dana</div>"), [&](Draft &d) {
            d.status = DraftStatus::Scheduled;
            d.scheduledDate = scheduledAt;
            d.waiting = ThreadWaiting(remindAt);
        });
    ComposeSendingAlerts alerts;
    LaterViewController *sendPicker = openSendLater();
    ASSERT_TRUE(sendPicker);
    // The picker's type carries the draft's date, so a scheduled draft opens with its own
    // schedule.
    EXPECT_EQ(sendPicker->laterType(), LaterType::send(scheduledAt));
    EXPECT_TRUE(composer->sendLaterPopover()->isShown());
    EXPECT_EQ(composer->sendLaterPopover()->behavior(), Popover::Behavior::transient);
    // Under the button unless the window has no room there, as at the
    // bottom of this one: then above it.
    EXPECT_EQ(composer->sendLaterPopover()->shownEdge(), Popover::Edge::top);
    const QWidget *frame = composer->sendLaterPopover()->frame();
    // Both points are converted to the window's coordinates, where y grows downward. The popover's
    // lower edge must not be below the button's upper edge.
    EXPECT_LE(frame->mapTo(composer->window(), QPoint(0, frame->height())).y(),
        composer->sendLaterButton()->mapTo(composer->window(), QPoint(0, 0)).y());
    // Kept only to compare addresses: pressing the reminder button has to make another popover,
    // not reuse this one.
    Popover *first = composer->sendLaterPopover();

    click(composer->remindButton());
    LaterViewController *remindPicker = openedPicker();
    ASSERT_TRUE(remindPicker);
    EXPECT_NE(composer->sendLaterPopover(), first);
    EXPECT_EQ(remindPicker->laterType(), LaterType::followUp(remindAt));

    // Remove the reminder by its row, the last.
    clickRow(remindPicker, remindPicker->numberOfRows(remindPicker->tableView()) - 1);
    // The draft changes as part of the click, before the store has saved anything.
    EXPECT_FALSE(composer->draft()->waiting.has_value());
    EXPECT_FALSE(composer->sendLaterPopover()->isShown());
    // The draft store's worker takes the save to the service a second later.
    ASSERT_TRUE(waitAdvancing([&] { return serviceDraft(draft->id).contains("waiting"); }));
    EXPECT_TRUE(serviceDraft(draft->id).value("waiting").isNull());
    pass(0.3);
    EXPECT_TRUE(composer->reminderView()->isHidden());

    // A reminder picked by its row.
    click(composer->remindButton());
    remindPicker = openedPicker();
    ASSERT_TRUE(remindPicker);
    // After the removal the picker opens without a date, and its first row is a date to choose.
    EXPECT_EQ(remindPicker->laterType(), LaterType::followUp());
    // Taken before the click, as the picker closes with it.
    const QDateTime reminder = remindPicker->laterObjects().front().date;
    clickRow(remindPicker, 0);
    ASSERT_TRUE(composer->draft()->waiting.has_value());
    EXPECT_EQ(composer->draft()->waiting->when, reminder);
    EXPECT_FALSE(composer->reminderView()->isHidden());
    EXPECT_TRUE(fullText(composer->reminderLabel()).startsWith(QStringLiteral("Remind me ")));
    ASSERT_TRUE(waitAdvancing([&] { return serviceDraft(draft->id).value("waiting").isObject(); }));
    // Parsed with milliseconds, so the comparison with the picked date is exact.
    EXPECT_EQ(QDateTime::fromString(
                  serviceDraft(draft->id).value("waiting").toObject().value("when").toString(), Qt::ISODateWithMs),
        reminder);

    // Unschedule the scheduled draft: the service takes the schedule back.
    sendPicker = openSendLater();
    ASSERT_TRUE(sendPicker);
    // With a schedule set, the last row is the one that takes it back, as the last row of the
    // reminder picker removed the reminder.
    clickRow(sendPicker, sendPicker->numberOfRows(sendPicker->tableView()) - 1);
    EXPECT_FALSE(composer->sendLaterPopover()->isShown());
    // Taking back a schedule involves the service, so the draft's new state is read only after the
    // store has published it.
    ASSERT_TRUE(waitFor([&] { return published(draft->id, DraftStoreAction::Case::unscheduled); }));
    EXPECT_EQ(composer->draft()->status, DraftStatus::Draft);
    EXPECT_FALSE(composer->draft()->scheduledDate.has_value());
    EXPECT_EQ(serviceDraft(draft->id).value("status").toString(), QStringLiteral("draft"));
    EXPECT_TRUE(composer->enabled());
    // Covers the whole test up to here: neither picking nor removing a date put a question.
    EXPECT_TRUE(alerts.titles.isEmpty());

    // A plain draft's unschedule only closes the popover.
    ASSERT_TRUE(openSendLater());
    EXPECT_EQ(openedPicker()->laterType(), LaterType::send());
    // Called directly, on a draft that has no schedule to take back. The popover closes and the
    // status stays Draft.
    composer->sendLaterDateUnscheduled();
    EXPECT_FALSE(composer->sendLaterPopover()->isShown());
    EXPECT_EQ(composer->draft()->status, DraftStatus::Draft);
}

// The draft is taken away while the picker is open, and the picker's two callbacks then behave
// differently: a send date is ignored and the popover stays, while a reminder date closes it and
// still shows the reminder line.
TEST_F(ComposeSendingTest, WithoutADraftAPickSendsNothingAndLeavesThePopoverOpenButTheReminderLineFollows)
{
    auto draft = loadDraft(QStringLiteral("d-lost"));
    ASSERT_TRUE(openSendLater());
    // The test keeps its own pointer to the draft, so it can check at the end that nothing was
    // written to it.
    composer->setDraft(nullptr);
    composer->sendLaterDateWasSelected(QDateTime(QDate(2027, 2, 1), QTime(9, 0)));
    EXPECT_TRUE(composer->sendLaterPopover()->isShown());
    const QDateTime reminder(QDate(2027, 2, 2), QTime(9, 0));
    composer->followUpDateWasSelected(reminder);
    EXPECT_FALSE(composer->sendLaterPopover()->isShown());
    pass(0.3);
    EXPECT_FALSE(composer->reminderView()->isHidden());
    // Remind without a draft makes a popover and opens nothing in it.
    click(composer->remindButton());
    ASSERT_TRUE(composer->sendLaterPopover());
    EXPECT_FALSE(composer->sendLaterPopover()->isShown());
    // Eleven virtual seconds give a delayed save or send the time to show itself before the
    // absence of one is checked.
    pass(11.0);
    EXPECT_TRUE(requestsTo("POST", sendPath(draft->id)).empty());
    EXPECT_FALSE(draft->waiting.has_value());
    EXPECT_FALSE(draft->scheduledDate.has_value());
}

// On a failed draft the button acts as a way back to editing: status, labels and toolbar are reset
// at once, and neither a popover nor a request follows.
TEST_F(ComposeSendingTest, SendLaterOnAFailedDraftBringsBackTheToolbarWithoutPickerOrSave)
{
    auto draft = loadDraft(QStringLiteral("d-failed"), QStringLiteral("Hello<div id=\"osignature\">Dana</div>"),
        [](Draft &failed) { failed.status = DraftStatus::Failed; });
    EXPECT_EQ(composer->sendButton()->text(), QStringLiteral("Retry Send"));
    // Lets the work left over from loading finish, so that it does not count as a request caused
    // by the button.
    pass(2.0);
    const size_t before = service.requests().size();
    click(composer->sendLaterButton());
    EXPECT_EQ(draft->status, DraftStatus::Draft);
    EXPECT_EQ(composer->sendButton()->text(), QStringLiteral("Send"));
    EXPECT_TRUE(composer->errorView()->isHidden());
    EXPECT_FALSE(composer->attachmentButton()->isHidden());
    EXPECT_FALSE(composer->sendLaterPopover());
    pass(2.0);
    // The total is compared, so a request of any kind in these two seconds would fail the test.
    EXPECT_EQ(service.requests().size(), before);
}

// A scripted reply of the service and the text its alert should have. An empty text means that the
// test asks only for some text, not for particular words.
struct ComposeTemplateFailureRow {
    const char *name;
    int status;
    QByteArray body;
    QString text;
};

TEST_F(ComposeSendingTest, SaveAsTemplateShowsThePopUpOrOneAlertWithThePlainReason)
{
    // A signature and nothing else: no content.
    loadDraft(QStringLiteral("d-tpl-empty"), QStringLiteral("<div id=\"osignature\">Dana</div>"));
    {
        ComposeSendingAlerts alerts({ "Ok" });
        // The signature does not count as content, so the composer answers with a notice of its
        // own.
        composer->saveAsTemplateButton()->click();
        ASSERT_TRUE(waitFor([&] { return alerts.titles.size() == 1; }));
        EXPECT_EQ(alerts.titles.first(), QStringLiteral("No content in this message!"));
        EXPECT_EQ(alerts.texts.first(),
            QStringLiteral(
                "We didn't detect any text in your message. Try entering in some text to save it as a template!"));
    }

    // An empty subject: "(No Subject)" at the service, then the pop-up.
    auto untitled = loadDraft(
        QStringLiteral("d-tpl-untitled"), QStringLiteral("Meet at noon"), [](Draft &draft) { draft.subject.clear(); });
    composer->saveAsTemplateButton()->click();
    PopUpController &popUp = PopUpController::sharedInstance();
    // The pop-up controller is shared, so the title is checked together with the popover being
    // shown.
    ASSERT_TRUE(waitFor([&] {
        return popUp.titleLabel() && popUp.titleLabel()->text() == QStringLiteral("Saved to Templates!")
            && popUp.popover() && popUp.popover()->isShown();
    }));
    const std::vector<HttpRequest> saved = requestsTo("POST", QStringLiteral("/service/v1/templates"));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved.front().json.toObject().value("name").toString(), QStringLiteral("(No Subject)"));
    EXPECT_EQ(popUp.descriptionLabel()->text(),
        QStringLiteral("This message has now been saved to your templates. You can access your templates with the "
                       "hotkey (Ctrl+Shift+O)"));
    EXPECT_FALSE(popUp.imageView()->isHidden());
    EXPECT_FALSE(popUp.imageView()->pixmap().isNull());
    ASSERT_FALSE(popUp.button()->isHidden());
    EXPECT_EQ(popUp.button()->text(), QStringLiteral("View Templates"));
    popUp.button()->click();
    pass(1.0);
    // The order matters: the preferences are brought up first, and then the pane is chosen.
    EXPECT_EQ(stateActions,
        QStringList({ QStringLiteral("preferencesToggled"),
            QStringLiteral("preferencesSelected %1").arg(int(PreferenceCategory::Templates)) }));
    EXPECT_FALSE(popUp.popover()->isShown());
    // The replacement name went only into the request; the draft's subject is still empty.
    EXPECT_EQ(untitled->subject, QString());

    // With the preferences on show, the button asks only for the pane: the
    // toggle would hide them.
    stateActions.clear();
    loadDraft(QStringLiteral("d-tpl-shown"), QStringLiteral("Meet at one"));
    composer->saveAsTemplateButton()->click();
    ASSERT_TRUE(waitFor([&] { return popUp.popover() && popUp.popover()->isShown(); }));
    // Set after the pop-up is open and before its button is pressed, which shows that the button
    // decides at the press. The flag is shared and is put back below.
    StateStore::sharedInstance().setPreferencesShown(true);
    popUp.button()->click();
    pass(1.0);
    StateStore::sharedInstance().setPreferencesShown(false);
    EXPECT_EQ(stateActions,
        QStringList({ QStringLiteral("preferencesSelected %1").arg(int(PreferenceCategory::Templates)) }));

    // The service's failures: one alert each, its text as plain text.
    const ComposeTemplateFailureRow failures[] = {
        { "400 with errors", 400, R"({"errors": {"name": "<b>Name</b> is taken"}})", "<b>Name</b> is taken" },
        { "400 without errors", 400, R"({"something": 1})", "Invalid request, please try again." },
        { "500", 500, R"({"error": "down"})", QString() },
        { "not JSON", 500, "<html>oops</html>", QString() },
        { "nothing", 500, "", QString() },
    };
    // The client logs each failed request; a reply that is no JSON is told
    // by the double.
    const ExpectLog apiErrors(QStringLiteral("orvanta.system"), QStringLiteral("API Error"));
    const ExpectLog notJson(QStringLiteral("default"), QStringLiteral("Scripted reply is not JSON"));
    int n = 0;
    for (const ComposeTemplateFailureRow &row : failures) {
        SCOPED_TRACE(row.name);
        // The template is made of the draft, not of the page.
        auto draft = headerDraft({ QStringLiteral("a@x.example") });
        draft->id = QStringLiteral("d-tpl-fail-%1").arg(n++);
        draft->body = QStringLiteral("Meet at noon");
        composer->setDraft(draft);
        // Scripts the next reply on this route for the current row, so it has to come before the
        // button is pressed.
        service.expect("POST", QStringLiteral("/service/v1/templates")).reply(row.status, row.body);
        ComposeSendingAlerts alerts({ "Ok" });
        composer->saveAsTemplateButton()->click();
        ASSERT_TRUE(waitFor([&] { return alerts.titles.size() == 1; }));
        // Time for a second alert, since the next line compares the whole list of titles.
        pass(1.0);
        EXPECT_EQ(alerts.titles, QStringList { QStringLiteral("Error saving template.") });
        EXPECT_FALSE(alerts.texts.first().isEmpty());
        // The first two rows give the exact words. In the first of them the b tags must arrive as
        // text, which the check for plain format confirms.
        if (!row.text.isEmpty()) {
            EXPECT_EQ(alerts.texts.first(), row.text);
        }
        EXPECT_TRUE(alerts.plain.first());
        EXPECT_EQ(draft->body, QStringLiteral("Meet at noon"));
    }
    // Closes the scripted replies of the loop: one was set up for each row.
    EXPECT_TRUE(service.verify());
}

// Each row loads a draft, presses discard and counts both the questions and the deletions at the
// service. Whether a question comes depends on the body compared with what the account's signature
// would give.
TEST_F(ComposeSendingTest, DiscardAsksUnlessTheBodyIsTheUntouchedSignatureOrEmpty)
{
    // The account with a signature, and the draft's signature as the page
    // renders it: the body of an untouched new draft.
    UserStore::sharedInstance()
        .currentUser()
        ->accountForId(QStringLiteral("a1"))
        ->setSignature(QStringLiteral("<b>One</b>"));
    // Must match the page's rendering of the signature exactly, since one extra character already
    // counts as a change, as the row with the typed x shows.
    const QString untouched = QStringLiteral("<br><br><div id=\"osignature\"><b>One</b></div>");
    // Never saved, the drafts are unknown to the service: its 404 to the
    // deletion counts as deleted, and the client logs it.
    const ExpectLog unknown(QStringLiteral("orvanta.system"), QStringLiteral("/service/v1/drafts/d-discard-"));
    struct Row {
        const char *name;
        QString body;
        std::optional<QString> account;
        QStringList answers;
        bool asks;
        bool deletes;
    };
    // An empty body counts as untouched for account a1, which has the signature set above. The
    // same empty body under a2 is asked about first, and then deleted on "OK".
    const Row rows[] = {
        { "untouched", untouched, QStringLiteral("a1"), {}, false, true },
        { "empty", QString(), QStringLiteral("a1"), {}, false, true },
        { "one character typed", QStringLiteral("x") + untouched, QStringLiteral("a1"), { "OK" }, true, true },
        { "no signature, empty body", QString(), QStringLiteral("a2"), { "OK" }, true, true },
        { "cancelled", QStringLiteral("Hello"), QStringLiteral("a1"), { "Cancel" }, true, false },
    };
    int n = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        auto draft = loadDraft(QStringLiteral("d-discard-%1").arg(n++), row.body, [&](Draft &d) {
            // The account and the sender are set together, so the header and the signature
            // comparison speak of the same account.
            d.accountId = row.account;
            d.from = row.account == QStringLiteral("a2") ? headerA2 : headerA1;
            // Shown before: its signature is not refreshed on load.
            d.isNew = false;
        });
        // Put back after the load, so that the comparison works on the row's own text and not on
        // what the page made of it.
        draft->body = row.body;
        ComposeSendingAlerts alerts(row.answers);
        click(composer->discardButton());
        if (row.asks) {
            ASSERT_TRUE(waitFor([&] { return alerts.titles.size() == 1; }));
        }
        if (row.deletes) {
            ASSERT_TRUE(waitFor(
                [&] { return !requestsTo("DELETE", QStringLiteral("/service/v1/drafts/") + draft->id).empty(); }));
        }
        // Both counts below are exact, so a second question or a second deletion has to get the
        // time to appear.
        pass(0.5);
        EXPECT_EQ(alerts.titles.size(), row.asks ? 1 : 0);
        if (row.asks) {
            EXPECT_EQ(alerts.titles.first(), QStringLiteral("Do you want to discard your message?"));
            EXPECT_EQ(alerts.texts.first(), QString());
        }
        EXPECT_EQ(
            requestsTo("DELETE", QStringLiteral("/service/v1/drafts/") + draft->id).size(), row.deletes ? 1u : 0u);
    }
}

// Presses discard in the same turn as the last key, before the draft has heard of it from the
// header or the page. The composer has to ask for what is pending first, or it would delete a
// draft that has just been typed into.
TEST_F(ComposeSendingTest, DiscardRightAfterTypingIntoAnUntouchedDraftAsks)
{
    UserStore::sharedInstance()
        .currentUser()
        ->accountForId(QStringLiteral("a1"))
        ->setSignature(QStringLiteral("<b>One</b>"));
    const QString untouched = QStringLiteral("<br><br><div id=\"osignature\"><b>One</b></div>");
    // The untouched draft, never saved, is unknown to the service: its 404
    // to the deletion counts as deleted, and the client logs it.
    const ExpectLog unknown(QStringLiteral("orvanta.system"), QStringLiteral("/service/v1/drafts/d-typed-"));
    // Expands the header and opens the Cc line, because one of the rows types into that field.
    const auto load = [&](const QString &id) {
        auto draft = loadDraft(id, untouched, [](Draft &d) {
            // Shown before: its signature is not refreshed on load.
            d.isNew = false;
        });
        showActive(&window);
        header->showExpanded(true);
        header->ccButtonPressed();
        settle();
        return draft;
    };
    const auto deletions
        = [&](const QString &id) { return requestsTo("DELETE", QStringLiteral("/service/v1/drafts/") + id).size(); };
    const auto typeInto = [&](QWidget *field, const QString &text) {
        field->setFocus(Qt::OtherFocusReason);
        // Keys go to the field only once it really has the focus. A failure here leaves just this
        // helper, so the row's later checks still run.
        ASSERT_TRUE(waitFor([&] { return field->hasFocus(); }));
        type(field, text);
    };

    // Typed into the header, the discard button pressed before anything
    // else runs; then the field as it was.
    auto draft = load(QStringLiteral("d-typed-header"));
    // typing makes one change, shown tells that the change is still there after the cancelled
    // question, and putBack removes it again for the next row.
    struct Row {
        const char *name;
        std::function<void()> typing;
        std::function<bool()> shown;
        std::function<void()> putBack;
    };
    const Row rows[] = {
        { "subject", [&] { typeInto(header->subjectTextField(), QStringLiteral("x")); },
            [&] { return header->subjectTextField()->text() == QStringLiteral("Plansx"); },
            [&] { header->subjectTextField()->setText(QStringLiteral("Plans")); } },
        { "a recipient", [&] { typeInto(header->toTokenField(), QStringLiteral("kim@x.example,")); },
            [&] { return header->toTokenField()->tokens().size() == 2; },
            [&] { header->toTokenField()->setTokens({ QStringLiteral("a@x.example") }); } },
        { "a recipient still being typed", [&] { typeInto(header->ccTokenField(), QStringLiteral("kim")); },
            [&] { return header->ccTokenField()->typedText() == QStringLiteral("kim"); },
            [&] { header->ccTokenField()->setTypedText(QString()); } },
    };
    // The rows share one draft, so each question has to come from the row's own change; that is
    // why each row restores its field before the next begins.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        showActive(&window);
        ComposeSendingAlerts alerts({ "Cancel" });
        row.typing();
        click(composer->discardButton());
        ASSERT_TRUE(waitFor([&] { return alerts.titles.size() == 1; }));
        EXPECT_EQ(alerts.titles.first(), QStringLiteral("Do you want to discard your message?"));
        pass(0.5);
        // Cancelling must not lose the text: the field still shows what was typed.
        EXPECT_TRUE(row.shown());
        EXPECT_EQ(alerts.titles.size(), 1);
        EXPECT_EQ(deletions(draft->id), 0u);
        row.putBack();
    }
    {
        // Everything as loaded again: no question.
        SCOPED_TRACE("the header as loaded");
        // No answers are given, so a question would be cancelled, and the wait for the deletion
        // would then fail.
        ComposeSendingAlerts alerts;
        click(composer->discardButton());
        ASSERT_TRUE(waitFor([&] { return deletions(draft->id) == 1; }));
        pass(0.5);
        EXPECT_TRUE(alerts.titles.isEmpty());
    }

    // A key typed into the body, unseen by the page yet.
    draft = load(QStringLiteral("d-typed-body"));
    composer->makeEditorFirstResponder();
    ASSERT_TRUE(waitFor([&] { return composer->webView()->lastState() && composer->webView()->lastState()->focused; }));
    ComposeSendingAlerts alerts({ "Cancel" });
    // The page handles the key in its own time, so at the press of the button its last report does
    // not yet hold the letter.
    type(composer->webView()->focusProxy(), QStringLiteral("x"));
    click(composer->discardButton());
    ASSERT_TRUE(waitFor([&] { return alerts.titles.size() == 1; }));
    EXPECT_EQ(alerts.titles.first(), QStringLiteral("Do you want to discard your message?"));
    pass(0.5);
    EXPECT_EQ(alerts.titles.size(), 1);
    EXPECT_EQ(deletions(draft->id), 0u);
}

// Here the drafts come from the constructor used for new messages, so the body is the one the
// application makes, not one written to fit the test. The page may render that body differently,
// and the difference must not be taken for something typed.
TEST_F(ComposeSendingTest, DiscardOfANewDraftWithItsSignatureAsMadeDeletesWithoutAsking)
{
    const std::shared_ptr<User> user = UserStore::sharedInstance().currentUser();
    const std::shared_ptr<Account> account = user->accountForId(QStringLiteral("a1"));
    account->setSignature(QStringLiteral("<b>One</b>"));
    // Never saved, the drafts are unknown to the service: its 404 to the
    // deletion counts as deleted, and the client logs it.
    const ExpectLog unknown(QStringLiteral("orvanta.system"), QStringLiteral("/service/v1/drafts/"));
    // Made here because these drafts are not loaded through loadDraft, which would do it.
    if (!composer) {
        makeComposer();
        showActive(&window);
    }
    // The composer with the draft, once the page has its signature and the
    // draft the page's content.
    const auto show = [&](const std::shared_ptr<Draft> &draft) {
        composer->load(draft, false);
        settle();
        // Waits until the page has the signature and the draft's body equals the page's content.
        // Only then does a later difference come from the user.
        EXPECT_TRUE(waitFor([&] {
            const ComposeDraftPageReport &report = composer->pageReport();
            return report.content && report.generation == composer->webView()->lastStateGeneration()
                && report.content->contains(QStringLiteral("<b>One</b>")) && draft->body == *report.content;
        }));
    };
    // Checks first that the constructor has put a signature block into the body, since without one
    // the cases below would test something else.
    const auto made = [&] {
        auto draft
            = std::make_shared<Draft>(MessageNewDraftOptions::newThread(), QStringList { "a@x.example" }, account);
        EXPECT_TRUE(draft->isNew);
        EXPECT_TRUE(draft->body.contains(QStringLiteral("id=\"osignature\""))) << draft->body.toStdString();
        show(draft);
        return draft;
    };
    const auto deletions
        = [&](const QString &id) { return requestsTo("DELETE", QStringLiteral("/service/v1/drafts/") + id).size(); };
    const auto discardsWithoutAsking = [&](const std::shared_ptr<Draft> &draft) {
        ComposeSendingAlerts alerts;
        click(composer->discardButton());
        // Ends on a deletion or on an alert, so a question that should not come is reported by the
        // check below and not by a wait that runs out.
        ASSERT_TRUE(waitFor([&] { return deletions(draft->id) == 1 || !alerts.titles.isEmpty(); }));
        pass(0.5);
        EXPECT_TRUE(alerts.titles.isEmpty());
        EXPECT_EQ(deletions(draft->id), 1u);
    };

    // Outside the blocks, because the second case reuses the body that the page gave back in the
    // first.
    std::shared_ptr<Draft> untouched;
    {
        SCOPED_TRACE("a new message as made");
        untouched = made();
        discardsWithoutAsking(untouched);
    }
    {
        // What the page gave back, saved: the draft shown again later.
        SCOPED_TRACE("shown again as saved");
        // Another draft with the same body but an id of its own. The subject is cleared because it
        // would be content that the user had typed.
        auto again = headerDraft({ QStringLiteral("a@x.example") });
        again->id = QStringLiteral("d-again-untouched");
        again->subject.clear();
        again->body = untouched->body;
        show(again);
        discardsWithoutAsking(again);
    }
    {
        SCOPED_TRACE("a new message in the user's compose font");
        // Set before the draft is made, as the font goes into the body at that moment. The styled
        // body still has to count as untouched.
        user->setPreferences(std::make_shared<Preferences>(QJsonObject { { "composeFontFamily", "Georgia" } }));
        auto styled = made();
        EXPECT_TRUE(styled->body.contains(QStringLiteral("Georgia"))) << styled->body.toStdString();
        discardsWithoutAsking(styled);
    }
    {
        SCOPED_TRACE("a letter typed");
        auto typed = made();
        composer->makeEditorFirstResponder();
        ASSERT_TRUE(
            waitFor([&] { return composer->webView()->lastState() && composer->webView()->lastState()->focused; }));
        // Created before the key, so that the question finds its answer however early it comes.
        ComposeSendingAlerts alerts({ "Cancel" });
        type(composer->webView()->focusProxy(), QStringLiteral("x"));
        click(composer->discardButton());
        ASSERT_TRUE(waitFor([&] { return alerts.titles.size() == 1; }));
        EXPECT_EQ(alerts.titles.first(), QStringLiteral("Do you want to discard your message?"));
        pass(0.5);
        EXPECT_EQ(alerts.titles.size(), 1);
        EXPECT_EQ(deletions(typed->id), 0u);
    }
}

// Follows one saved draft through the toolbar: tracking off and on, the template chooser, and the
// pop-out. After the pop-out the view has no draft, and its buttons must do nothing.
TEST_F(ComposeSendingTest, TrackTemplatesAndPopOutActOnTheDraftAndPopOutSavesAPendingChangeFirst)
{
    auto draft = loadDraft(QStringLiteral("d-track"));
    ASSERT_TRUE(draft->track);
    ASSERT_TRUE(composer->trackButton()->isChecked());
    DraftStore::sharedInstance().save(*draft, false);
    // The first save has to be finished, or its track value would be counted among those of the
    // presses.
    ASSERT_TRUE(resolvedAtService(draft->id));
    // The track values of the draft's saves at the service from now on.
    const size_t from = service.requests().size();
    // Reads the log from the remembered index on, and skips requests without a track value. What
    // remains are the values the service was told, in order.
    auto savedTracks = [&] {
        QList<bool> tracks;
        const std::vector<HttpRequest> requests = service.requests();
        for (size_t i = from; i < requests.size(); ++i) {
            const QJsonObject body = requests[i].json.toObject();
            if (requests[i].path.startsWith(QLatin1String("/service/v1/drafts")) && body.contains("track"))
                tracks << body.value("track").toBool();
        }
        return tracks;
    };
    click(composer->trackButton());
    EXPECT_FALSE(composer->draft()->track);
    // QIcon has no comparison of its own, so both icons are drawn at 20 pixels and compared as
    // images.
    const auto showsIcon = [&](const char *name) {
        return composer->trackButton()->icon().pixmap(20).toImage()
            == QIcon(kit::namedImage(QString::fromLatin1(name))).pixmap(20).toImage();
    };
    EXPECT_TRUE(showsIcon("TracksIcon-Gray-20"));
    // Compared with an explicit false, because a missing value would otherwise read as false as
    // well.
    ASSERT_TRUE(waitAdvancing([&] { return serviceDraft(draft->id).value("track") == QJsonValue(false); }));
    // The worker has to be idle before the second press. If the two changes went up in one save,
    // the service would never hear the off.
    ASSERT_TRUE(resolvedAtService(draft->id));
    click(composer->trackButton());
    EXPECT_TRUE(composer->draft()->track);
    ASSERT_TRUE(waitAdvancing([&] { return serviceDraft(draft->id).value("track") == QJsonValue(true); }));
    // Each press saved: the service heard off, then on.
    const QList<bool> tracks = savedTracks();
    // At least two and not exactly two: the store may save more than once, so only the first and
    // the last value are fixed.
    ASSERT_GE(tracks.size(), 2);
    EXPECT_FALSE(tracks.first());
    EXPECT_TRUE(tracks.last());
    EXPECT_TRUE(showsIcon("TracksIcon-Blue-20"));
    EXPECT_TRUE(composer->trackButton()->isChecked());

    // Templates: the chooser's command, with or without a draft.
    click(composer->messageTemplateButton());
    ASSERT_TRUE(waitFor([&] { return !hotkeys.empty(); }));
    settle();
    EXPECT_EQ(hotkeys, std::vector { HotkeyStoreAction::Kind::openTemplates });

    // Pop out with a change autosave has not taken: it is saved, then the
    // draft goes to the window, and this view keeps none.
    composer->makeEditorFirstResponder();
    ASSERT_TRUE(waitFor([&] { return composer->webView()->lastState() && composer->webView()->lastState()->focused; }));
    // The length before the key; a longer report is the sign that the page has told the composer
    // of the Z.
    const int length = composer->pageReport().content->size();
    type(composer->webView()->focusProxy(), QStringLiteral("Z"));
    ASSERT_TRUE(waitFor([&] { return composer->pageReport().content->size() > length; }));
    click(composer->popOutButton());
    ASSERT_TRUE(waitFor([&] { return poppedOut.size() == 1; }));
    EXPECT_EQ(poppedOut.front()->id, draft->id);
    // The draft has moved to the other window, and the two views must not both edit it.
    EXPECT_FALSE(composer->draft());
    // The store saves in its own time, so the Z is looked for at the service only after the
    // hand-over.
    ASSERT_TRUE(waitAdvancing([&] { return serviceDraft(draft->id).value("body").toString().contains("Z"); }));

    // Then the draft's actions do nothing in this view: the service hears
    // no change (the stores' own polling goes on).
    const auto changes = [&] {
        // Lists the requests other than GET as method and path. The polling uses GET, so an equal
        // list before and after means that nothing was changed.
        QStringList seen;
        for (const HttpRequest &request : service.requests()) {
            if (request.method != "GET")
                seen << QString::fromLatin1(request.method) + u' ' + request.path;
        }
        return seen;
    };
    const QStringList before = changes();
    ComposeSendingAlerts alerts;
    // Uses the buttons' own click(), which needs no position or visibility, so the same loop
    // serves the whole toolbar.
    for (QAbstractButton *button : std::initializer_list<QAbstractButton *> { composer->trackButton(),
             composer->discardButton(), composer->sendButton(), composer->sendLaterButton(),
             composer->saveAsTemplateButton(), composer->popOutButton() })
        button->click();
    pass(2.0);
    EXPECT_TRUE(alerts.titles.isEmpty());
    EXPECT_EQ(poppedOut.size(), 1u);
    EXPECT_FALSE(composer->sendLaterPopover());
    EXPECT_EQ(changes(), before);
    // The press on the track button must not have reached the draft that now belongs to the other
    // window.
    EXPECT_TRUE(poppedOut.front()->track);
}

// The dialog is opened without a loop of its own, so the click returns at once and the test can go
// on to inspect the panel.
TEST_F(ComposeSendingTest, AttachOpensAFileDialogThatBlocksNothingAndACancelAddsNothing)
{
    auto draft = loadDraft(QStringLiteral("d-attach"));
    click(composer->attachmentButton());
    // The press returned with the panel open.
    QFileDialog *panel = composer->attachmentPanel();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(waitFor([&] { return panel->isVisible(); }));
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Add an Attachment"));
    EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFiles);
    // Qt's own dialog is a widget that the test can read and drive, unlike the system's.
    EXPECT_TRUE(panel->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(panel->parentWidget(), composer->window());
    // A second press brings the same panel forward.
    click(composer->attachmentButton());
    EXPECT_EQ(composer->attachmentPanel(), panel);
    panel->reject();
    // The composer lets go of the panel on a later turn after it is rejected, so the pointer is
    // polled for null.
    ASSERT_TRUE(waitFor([&] { return !composer->attachmentPanel(); }));
    EXPECT_TRUE(draft->attachments.isEmpty());
}

// The draft is put on the service first, then three files are chosen in one go. The test compares
// the commits made at once, the files that the draft ends up with, and the bytes that the service
// received.
TEST_F(ComposeSendingTest, ThreeFilesChosenInThePanelBecomeThreeCommitsAndThreeFilesOfTheDraft)
{
    auto draft = loadDraft(QStringLiteral("d-attach-three"));
    // On the service first: its files are added to it there.
    DraftStore::sharedInstance().save(*draft, false);
    ASSERT_TRUE(resolvedAtService(draft->id));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Deliberately not in alphabetical order, so that the order of choosing and a sorted order
    // cannot be mistaken for each other.
    const QStringList names { QStringLiteral("b-plan.txt"), QStringLiteral("a-notes.txt"),
        QStringLiteral("c-budget.txt") };
    for (const QString &name : names) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Each file contains its own name, so an upload can be recognised later by its body alone.
        file.write(name.toUtf8());
    }
    click(composer->attachmentButton());
    QFileDialog *panel = composer->attachmentPanel();
    ASSERT_TRUE(panel);
    panel->setDirectory(folder.path());
    // Several names go into the panel's name field as one text, each in quotes; the next line
    // makes sure that they were read as three files.
    panel->selectFile(QStringLiteral("\"b-plan.txt\" \"a-notes.txt\" \"c-budget.txt\""));
    ASSERT_EQ(panel->selectedFiles().size(), 3);
    // Called by name through the meta-object, because QFileDialog's accept is protected.
    QMetaObject::invokeMethod(panel, "accept");
    // One commit per file at once, each dated after the one before (the store
    // lists the newest first); the uploads then give the draft its three
    // files, in the order they finish.
    const std::vector<AttachmentCommit> commits
        = AttachmentCommitStore::sharedInstance().fetchUnresolvedCommits(draft->id);
    ASSERT_EQ(commits.size(), 3u);
    QStringList attached;
    ASSERT_TRUE(waitAdvancing([&] {
        // Rebuilt on each poll; without the clear, names would add up from poll to poll and reach
        // three too early.
        attached.clear();
        if (composer->draft()) {
            for (const std::shared_ptr<Attachment> &attachment : composer->draft()->attachments)
                attached << attachment->name;
        }
        return attached.size() == 3;
    })) << attached.join(u',').toStdString();
    // Sorted before the comparison, because the uploads finish in no fixed order.
    attached.sort();
    QStringList sorted = names;
    sorted.sort();
    EXPECT_EQ(attached, sorted);
    // Each file holds its own name: each one's bytes go up once. The uploads
    // run side by side, so the service may hear them in any order; the
    // order chosen is the commits' dates (newest first).
    QStringList uploaded;
    // Matches on the whole body. A file sent twice would appear twice in the list and fail the
    // comparison.
    for (const HttpRequest &request : service.requests()) {
        if (names.contains(QString::fromUtf8(request.body)))
            uploaded << QString::fromUtf8(request.body);
    }
    uploaded.sort();
    EXPECT_EQ(uploaded, sorted);
    // Strictly later, not equal: with equal dates the order in which the files were chosen could
    // not be read from the commits.
    EXPECT_GT(commits[0].createdDate, commits[1].createdDate);
    EXPECT_GT(commits[1].createdDate, commits[2].createdDate);
}

} // namespace
} // namespace orvanta::test
