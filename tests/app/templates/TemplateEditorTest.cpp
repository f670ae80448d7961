// The template editor in the templates pane offscreen, over the real
// template store and its store file, the service double recording the
// requests and serving the demo state, and the virtual clock: what a load
// shows, saving by typing and its status, a new template's create, the
// store's events and a change still in its pause when another loads.
#include "TemplatesFixture.h"

#include "templates/PreferencesTemplatesViewController.h"

#include "controls/AttachmentCollectionView.h"
#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/DesignableView.h"
#include "controls/ElidedLabel.h"
#include "controls/ImageView.h"
#include "controls/MessageTemplateViewController.h"
#include "controls/MessageWebView.h"
#include "controls/PreferencesTemplateTableCellView.h"
#include "controls/ProgressIndicator.h"
#include "controls/TableView.h"
#include "kit/ControllerFactory.h"
#include "kit/LayoutConstant.h"
#include "popovers/TextFormatterViewController.h"
#include "state/StateStore.h"

#include "Base/Network/APIError.h"
#include "Base/RealTime/RealTime.h"
#include "Base/Store/Cache.h"
#include "Base/Sync/APISyncHistory.h"
#include "Drafts/AttachmentCommitAction.h"
#include "Drafts/AttachmentCommitStore.h"
#include "History/HistorySync.h"
#include "KeyValue/KeyValueStore.h"
#include "Team/TeamStore.h"
#include "Templates/MessageTemplate.h"
#include "Templates/MessageTemplateSync.h"
#include "Templates/Store/MessageTemplateStore.h"
#include "Templates/TeamTemplateSync.h"
#include "User/Account.h"
#include "User/Session/UserStore.h"
#include "User/Team.h"
#include "User/User.h"

#include "support/DemoService.h"
#include "support/HttpReply.h"
#include "support/LogCapture.h"
#include "support/QueueWait.h"
#include "support/ServiceDouble.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"
#include "support/widgets/ModalDialogs.h"
#include "support/widgets/PageScript.h"
#include "support/widgets/ScreenStores.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace orvanta::test {
namespace templateeditor {

class TemplateEditorTest : public TemplatesFixture { };

// The pane's rows, newest first.
constexpr int weeklyRow = 0;
// These indices fit the fourTemplates list, where row 0 loads "t-weekly" and row 2 "t-thanks".
// Tests that start from a list of their own number its rows themselves.
constexpr int thanksRow = 2;

// Drives the editor through its fields and page, and judges saving by the requests the service
// double recorded rather than by the editor's inner state. The banner's tests build on it too.
class TemplateEditorTyping : public TemplateEditorTest {
protected:
    MessageTemplateViewController *editor() { return pane->messageTemplateViewController(); }
    // Collects the JSON bodies of the recorded requests in the order of the service's record, so
    // front() is the first save and back() the latest. The path must match whole: a POST to
    // "/service/v1/templates/t-private/share" counts neither as a create nor as a save. A body
    // that is no JSON object still counts, as an empty object.
    std::vector<QJsonObject> sent(const QByteArray &method, const QString &path) const
    {
        std::vector<QJsonObject> bodies;
        for (const HttpRequest &request : service.requests()) {
            if (request.method == method && request.path == path)
                bodies.push_back(QJsonDocument::fromJson(request.body).object());
        }
        return bodies;
    }
    std::vector<QJsonObject> patchesOf(const QString &id) const
    {
        return sent("PATCH", QStringLiteral("/service/v1/templates/") + id);
    }
    // Creates alone: the path ends without an id, which a template has only once the service has
    // answered its create.
    std::vector<QJsonObject> posts() const { return sent("POST", QStringLiteral("/service/v1/templates")); }
    // Each character typed at the end of the field, the clock moving between.
    void typeInto(QLineEdit *field, const QString &text, std::chrono::milliseconds between = 0ms)
    {
        field->setFocus(Qt::OtherFocusReason);
        // The caret goes to the end without selecting, so typing adds to the loaded text instead
        // of replacing it: " note" typed into "thanks" gives "thanks note".
        field->end(false);
        for (const QChar character : text) {
            type(field, QString(character));
            // The clock also moves after the last character, so a caller's own run() starts that
            // much later: with 200 ms between, a following run(400ms) ends 600 ms after the last
            // key.
            run(between);
        }
    }
    QString statusText() { return editor()->saveStatusLabel()->text(); }
    bool statusShown() { return editor()->saveStatusLabel()->isVisible(); }
};

// Checks the static builders of the page without an editor. No template and a template with an
// empty body differ: the first gives two line breaks, the second an empty division. Only the
// editable form carries the focus and contenteditable attributes.
TEST(TemplateEditorContent, TheContentDivisionHoldsTheBodyEditableOrNot)
{
    MessageTemplate withBody(QStringLiteral("n"), QString(), QStringLiteral("<p>Hi &amp; bye</p>"));
    MessageTemplate emptyBody(QStringLiteral("n"), QString(), QString());
    const struct {
        bool editable;
        std::optional<MessageTemplate> messageTemplate;
        const char *expected;
    } rows[] = {
        { true, withBody, R"(<div id="ov-content" focus="none" contenteditable="true"><p>Hi &amp; bye</p></div>)" },
        { false, withBody, R"(<div id="ov-content"><p>Hi &amp; bye</p></div>)" },
        { true, emptyBody, R"(<div id="ov-content" focus="none" contenteditable="true"></div>)" },
        { true, std::nullopt, R"(<div id="ov-content" focus="none" contenteditable="true"><br><br></div>)" },
        { false, std::nullopt, R"(<div id="ov-content"><br><br></div>)" },
    };
    for (const auto &row : rows) {
        // The body goes in as it stands: "&amp;" in the template is still "&amp;" in the page, not
        // escaped a second time.
        EXPECT_EQ(MessageTemplateViewController::contentHTML(row.editable, row.messageTemplate),
            QString::fromUtf8(row.expected));
        // The whole page is the same division in a fixed frame, so the one expected text serves
        // both checks.
        EXPECT_EQ(MessageTemplateViewController::document(row.editable, row.messageTemplate),
            QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>")
                + QString::fromUtf8(row.expected) + QStringLiteral("</body></html>"));
    }
}

TEST_F(TemplateEditorTyping, ALoadFillsAnEditableFormOnANewPageEachTimeAndNothingAfterCleanup)
{
    ASSERT_NO_FATAL_FAILURE(start(fourTemplates));
    ASSERT_NO_FATAL_FAILURE(quietRealtime());
    ASSERT_NO_FATAL_FAILURE(makePane());
    clickRow(thanksRow);
    // A QPointer turns null by itself when the page is deleted, which lets the test see the old
    // page go without touching freed memory.
    QPointer<MessageWebView> first = editor()->bodyView();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isEditingForm());
    EXPECT_FALSE(editor()->nameTextField()->isReadOnly());
    EXPECT_FALSE(editor()->subjectField()->isReadOnly());
    // 32767 is QLineEdit's own default, so the name field sets no shorter limit.
    EXPECT_EQ(editor()->nameTextField()->maxLength(), 32767);
    clickRow(weeklyRow);
    ASSERT_TRUE(editor()->bodyView());
    // The current page was just asserted to be there, so this holds whether the old page still
    // exists or its pointer is already null.
    EXPECT_NE(editor()->bodyView(), first.data());
    // The old page need not be gone as soon as the row is clicked, so its end is waited for.
    EXPECT_TRUE(runUntil([&] { return !first; })) << "the first page is let go";
    EXPECT_EQ(editor()->nameTextField()->text(), "Weekly report");
    EXPECT_EQ(editor()->template_()->id, "t-weekly");
    // A load saves nothing.
    run(1500ms);
    // 1.5 s is longer than the one-second pause before a save, and draining the sync queue lets a
    // save already queued reach the service's record. Without both, an empty list would prove
    // little.
    EXPECT_TRUE(drain(Queue::Sync));
    EXPECT_TRUE(patchesOf(QStringLiteral("t-weekly")).empty());
    EXPECT_TRUE(patchesOf(QStringLiteral("t-thanks")).empty());
    editor()->cleanup();
    EXPECT_EQ(editor()->bodyView(), nullptr);
    // The template is still there after the cleanup, but loading it again makes no new page.
    editor()->loadTemplate(editor()->template_());
    EXPECT_EQ(editor()->bodyView(), nullptr);
}

// Follows two delays that both count from the last key: about 0.3 s until "Saving..." shows, and a
// second until the request goes out. The "Saved!" that follows hides itself after 1.5 s.
TEST_F(TemplateEditorTyping, TypingSavesOnceASecondAfterTheLastKeyAndTheLabelFollowsTheStatus)
{
    ASSERT_NO_FATAL_FAILURE(start(fourTemplates));
    ASSERT_NO_FATAL_FAILURE(quietRealtime());
    ASSERT_NO_FATAL_FAILURE(makePane());
    clickRow(thanksRow);
    // Typed without a 0.3 s pause for a second.
    typeInto(editor()->nameTextField(), QStringLiteral(" note"), 200ms);
    // The five characters of " note" come 200 ms apart, so typing lasts a full second, yet no gap
    // reaches 0.3 s and each key starts the wait anew.
    EXPECT_FALSE(statusShown());
    run(400ms);
    // Now 600 ms have passed since the last key: beyond the 0.3 s of the label, short of the
    // second of the save. Both this and the empty list of requests below depend on that window.
    EXPECT_TRUE(statusShown());
    EXPECT_EQ(statusText(), "Saving...");
    EXPECT_TRUE(patchesOf(QStringLiteral("t-thanks")).empty()) << "saved before the pause was a second long";
    ASSERT_TRUE(runUntil([&] { return !patchesOf(QStringLiteral("t-thanks")).empty(); }));
    const QJsonObject saved = patchesOf(QStringLiteral("t-thanks")).front();
    EXPECT_EQ(saved.value("name").toString(), "thanks note");
    // Only the name was typed, but the save carries the body as well, so an update must not go out
    // before the body is known.
    EXPECT_TRUE(saved.value("body").toString().contains("Meeting notes"))
        << saved.value("body").toString().toStdString();
    ASSERT_TRUE(runUntil([&] { return statusText() == "Saved!"; }));
    EXPECT_EQ(editor()->saveStatusLabel()->palette().color(QPalette::WindowText), ColorPalette::gray());
    // A change within the 1.5 s keeps its "Saving..." shown.
    run(1000ms);
    // This key comes 1000 ms after "Saved!" and the check below 600 ms later, 1600 ms in all. The
    // first "Saved!" would have been hidden at 1500 ms, so a label still shown means that its
    // hiding was called off. The 600 ms also stay under the second after which the next save goes
    // out.
    typeInto(editor()->nameTextField(), QStringLiteral("s"));
    run(600ms);
    EXPECT_EQ(statusText(), "Saving...");
    EXPECT_TRUE(statusShown());
    ASSERT_TRUE(runUntil([&] { return patchesOf(QStringLiteral("t-thanks")).size() == 2; }));
    // The second request is recorded before its answer is handled, so the status has to be waited
    // for separately.
    ASSERT_TRUE(runUntil([&] { return statusText() == "Saved!"; }));
    // Left alone, "Saved!" goes.
    run(2000ms);
    // 2000 ms is past the 1.5 s that "Saved!" stays, and long enough for a needless third save to
    // show in the count below.
    EXPECT_FALSE(statusShown());
    EXPECT_EQ(patchesOf(QStringLiteral("t-thanks")).size(), 2u);
}

TEST_F(TemplateEditorTyping, ABodyTypedWithAPlaceholderIsSavedWithTheVariable)
{
    ASSERT_NO_FATAL_FAILURE(start(fourTemplates));
    ASSERT_NO_FATAL_FAILURE(quietRealtime());
    ASSERT_NO_FATAL_FAILURE(makePane());
    clickRow(weeklyRow);
    MessageWebView *body = editor()->bodyView();
    ASSERT_TRUE(body);
    // The page reports its state asynchronously. The first report shows that it is up, and only
    // then is the focus asked for and waited for; the script below needs both to have its edit
    // taken as typing.
    ASSERT_TRUE(runUntil([&] { return body->lastState().has_value(); }));
    body->becomeFirstResponder();
    ASSERT_TRUE(runUntil([&] { return body->lastState() && body->lastState()->focused; }));
    // Typed as the page's editing does it: at the caret, its input event
    // reported.
    pageValue(body->page(),
        QStringLiteral("(function(){var e=document.getElementById('ov-content');var r=document.createRange();"
                       "r.selectNodeContents(e);r.collapse(false);var s=window.getSelection();s.removeAllRanges();"
                       "s.addRange(r);document.execCommand('insertText',false,'{{first_name}}');return 1;})()"));
    // The script collapses the selection to the end of the body and inserts there, so the text
    // already in the template stays. The save comes from the page's own report of the edit, with
    // no field touched.
    ASSERT_TRUE(runUntil([&] { return !patchesOf(QStringLiteral("t-weekly")).empty(); }))
        << body->editingInputs() << " " << statusText().toStdString();
    const QString saved = patchesOf(QStringLiteral("t-weekly")).back().value("body").toString();
    // The typed braces are gone from the saved body and an element marked data-ov-var stands in
    // their place, beside the old text.
    EXPECT_TRUE(saved.contains("data-ov-var")) << saved.toStdString();
    EXPECT_FALSE(saved.contains("{{first_name}}")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("The numbers of the week.")) << saved.toStdString();
}

TEST_F(TemplateEditorTyping, AFailedSaveShowsTheMessageInRed)
{
    ASSERT_NO_FATAL_FAILURE(start(fourTemplates));
    ASSERT_NO_FATAL_FAILURE(quietRealtime());
    service.expect("PATCH", QStringLiteral("/service/v1/templates/t-thanks"))
        .reply(500, R"({"message": "Out of order"})");
    ASSERT_NO_FATAL_FAILURE(makePane());
    clickRow(thanksRow);
    // It stands before the typing so that the failed request is logged within its lifetime.
    ExpectLog failure(QStringLiteral("orvanta.system"), QStringLiteral("PATCH"));
    typeInto(editor()->subjectField(), QStringLiteral("!"));
    // The failure's status is told from "Saving..." and "Saved!" by the sign it starts with, so
    // the wait does not hang on the rest of the wording.
    ASSERT_TRUE(runUntil([&] { return statusText().startsWith(QStringLiteral("⚠️")); }))
        << statusText().toStdString();
    EXPECT_EQ(editor()->saveStatusLabel()->palette().color(QPalette::WindowText), ColorPalette::red());
    EXPECT_TRUE(statusShown());
    run(2000ms);
    // 2000 ms is longer than the 1.5 s after which "Saved!" would have gone.
    EXPECT_TRUE(statusShown()) << "an error stays";
}

// Between the first save of a new template and its answer there is no id to update. Saves that
// fall due in that time must wait, neither creating a second template nor getting lost, and go out
// as an update once the id is known.
TEST_F(TemplateEditorTyping, ANewTemplateIsCreatedOnceThenUpdatedWithWhatWasTypedMeanwhile)
{
    ASSERT_NO_FATAL_FAILURE(start(fourTemplates));
    ASSERT_NO_FATAL_FAILURE(quietRealtime());
    auto create = service.expect("POST", QStringLiteral("/service/v1/templates"));
    // The answer is held until release(). The handler returns what the editor sent with an id and
    // times added, as the editor takes its id from this answer.
    create.held().handle([this](const HttpRequest &request) {
        QJsonObject made = QJsonDocument::fromJson(request.body).object();
        made.insert("id", "t-fresh");
        // The times come from the virtual clock, in UTC with milliseconds, so they agree with the
        // time the rest of the test runs on.
        const QString time = clock.currentDateTime().toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
        made.insert("updated", time);
        made.insert("created", time);
        // The service keeps it, as its own create would.
        std::lock_guard lock(state->mutex);
        // The update that follows goes to this id and is served from the demo state, so the
        // template has to be in it. The state is shared with the service double, hence the lock.
        state->users.at(QStringLiteral("demo-user")).templates[QStringLiteral("t-fresh")] = made;
        return HttpReply::json(200, made);
    });
    ASSERT_NO_FATAL_FAILURE(makePane());
    click(pane->createTemplateButton());
    run(400ms);
    typeInto(editor()->nameTextField(), QStringLiteral("Fresh"));
    // The request is recorded when it arrives, though its answer is still held, so the count
    // reaches 1 here.
    ASSERT_TRUE(runUntil([&] { return posts().size() == 1; }));
    // Three more saves fall due while the create is held.
    typeInto(editor()->nameTextField(), QStringLiteral(" start"));
    // Each run of 1100 ms outlasts the one-second pause, so every piece typed makes a save due of
    // its own instead of merging with the next.
    run(1100ms);
    typeInto(editor()->subjectField(), QStringLiteral("Hello"));
    run(1100ms);
    typeInto(editor()->subjectField(), QStringLiteral(" there"));
    run(1100ms);
    // A colleague's template arriving meanwhile is not taken for ours.
    MessageTemplate colleagues(QStringLiteral("Theirs"), QString(), QStringLiteral("<p>x</p>"));
    colleagues.id = QStringLiteral("t-theirs");
    publish(MessageTemplateStore::StoreAction::created(colleagues));
    run(100ms);
    ASSERT_TRUE(editor()->template_());
    // An empty id means that the editor still waits for its own create. Had it taken the id of the
    // colleague's event, the later saves would overwrite that template.
    EXPECT_TRUE(editor()->template_()->id.isEmpty());
    EXPECT_EQ(posts().size(), 1u);
    create.release();
    // Once released, the create gives the editor its id, and the changes typed meanwhile go out as
    // a PATCH.
    ASSERT_TRUE(runUntil([&] { return !patchesOf(QStringLiteral("t-fresh")).empty(); }));
    EXPECT_EQ(editor()->template_()->id, "t-fresh");
    // The latest update has the name and subject as they stood at the end: "Fresh" and " start"
    // make "Fresh start".
    const QJsonObject updated = patchesOf(QStringLiteral("t-fresh")).back();
    EXPECT_EQ(updated.value("name").toString(), "Fresh start");
    EXPECT_EQ(updated.value("subject").toString(), "Hello there");
    run(1500ms);
    EXPECT_TRUE(drain(Queue::Sync));
    // Checked again after another pause and a drained queue, so a late second create would show.
    EXPECT_EQ(posts().size(), 1u);
    EXPECT_TRUE(patchesOf(QStringLiteral("t-theirs")).empty());
}

TEST_F(TemplateEditorTyping, AChangeInItsPauseIsSavedForItsTemplateWhenAnotherLoads)
{
    ASSERT_NO_FATAL_FAILURE(start(fourTemplates));
    ASSERT_NO_FATAL_FAILURE(quietRealtime());
    ASSERT_NO_FATAL_FAILURE(makePane());
    clickRow(thanksRow);
    typeInto(editor()->nameTextField(), QStringLiteral(" x"));
    // The click comes well before the second is over, so the save is still pending when the
    // editor's template, fields and page are all replaced.
    clickRow(weeklyRow);
    ASSERT_TRUE(runUntil([&] { return !patchesOf(QStringLiteral("t-thanks")).empty(); }));
    const QJsonObject saved = patchesOf(QStringLiteral("t-thanks")).front();
    // Name and body both belong to the template left behind. A pending save must keep its own id
    // and contents; read from the form when it falls due, it would send the weekly report's text
    // to "t-thanks".
    EXPECT_EQ(saved.value("name").toString(), "thanks x");
    EXPECT_TRUE(saved.value("body").toString().contains("Meeting notes"))
        << saved.value("body").toString().toStdString();
    run(1500ms);
    EXPECT_TRUE(drain(Queue::Sync));
    // The save of the old template must neither be aimed at the new one nor leave it marked as
    // changed.
    EXPECT_TRUE(patchesOf(QStringLiteral("t-weekly")).empty());
    EXPECT_EQ(editor()->nameTextField()->text(), "Weekly report");
}

TEST_F(TemplateEditorTyping, StoreEventsOfOtherTemplatesChangeNothingAndOursKeepWhatWasTyped)
{
    ASSERT_NO_FATAL_FAILURE(start(fourTemplates));
    ASSERT_NO_FATAL_FAILURE(quietRealtime());
    ASSERT_NO_FATAL_FAILURE(makePane());
    clickRow(thanksRow);
    const MessageTemplate weekly = *stores->templateStore().fetch(QStringLiteral("t-weekly"));
    publish(MessageTemplateStore::StoreAction::updated(weekly));
    // The deletion of the weekly template must not close the editor, which shows another one:
    // events are told apart by id.
    publish(MessageTemplateStore::StoreAction::deleted(weekly));
    run(400ms);
    ASSERT_TRUE(editor()->template_());
    EXPECT_EQ(editor()->template_()->id, "t-thanks");
    EXPECT_TRUE(editor()->view()->isVisible());

    // Our own update arriving after a name was typed keeps the name typed.
    typeInto(editor()->nameTextField(), QStringLiteral(" typed"));
    MessageTemplate fromService = *editor()->template_();
    // The name is set back to its old value, as in an update the service made before the typing,
    // so taking it over would undo the user's change.
    fromService.name = QStringLiteral("thanks");
    fromService.body = QStringLiteral("<p>From the service</p>");
    publish(MessageTemplateStore::StoreAction::updated(fromService));
    // 50 ms lets the event through but stays within the one-second pause, so it meets a change not
    // yet saved.
    run(50ms);
    EXPECT_EQ(editor()->template_()->name, "thanks typed");
    EXPECT_EQ(editor()->nameTextField()->text(), "thanks typed");
    ASSERT_TRUE(runUntil([&] { return !patchesOf(QStringLiteral("t-thanks")).empty(); }));
    // The typed name has to survive into the save as well, not only in the field.
    EXPECT_EQ(patchesOf(QStringLiteral("t-thanks")).back().value("name").toString(), "thanks typed");
}

TEST_F(TemplateEditorTyping, AfterItsDeletionAPendingChangeIsNeverSaved)
{
    ASSERT_NO_FATAL_FAILURE(start(fourTemplates));
    ASSERT_NO_FATAL_FAILURE(quietRealtime());
    ASSERT_NO_FATAL_FAILURE(makePane());
    clickRow(thanksRow);
    // Copied now because the editor has no template left after the deletion.
    const MessageTemplate thanks = *editor()->template_();
    typeInto(editor()->nameTextField(), QStringLiteral(" gone"));
    // At 300 ms after the last key the save is still pending, which is the state the deletion has
    // to meet.
    run(300ms);
    publish(MessageTemplateStore::StoreAction::deleted(thanks));
    run(2000ms);
    EXPECT_TRUE(drain(Queue::Sync));
    run(200ms);
    EXPECT_EQ(editor()->template_(), std::nullopt);
    // Without a template the pending change could go out as a create, so POSTs are checked as well
    // as PATCHes.
    EXPECT_TRUE(posts().empty()) << "the deleted template came back";
    EXPECT_TRUE(patchesOf(QStringLiteral("t-thanks")).empty());
}

// The history a save leaves on the service reaches the client's history
// engine, whose pages the program's stores apply: its position moves on.
TEST_F(TemplateEditorTyping, TheHistoryOfASaveIsAppliedAndItsPositionMovesOn)
{
    ASSERT_NO_FATAL_FAILURE(start(fourTemplates));
    ASSERT_NO_FATAL_FAILURE(quietRealtime());
    ASSERT_NO_FATAL_FAILURE(makePane());
    clickRow(thanksRow);
    typeInto(editor()->subjectField(), QStringLiteral("!"));
    ASSERT_TRUE(runUntil([&] { return statusText() == "Saved!"; }));
    // Reads the stored position afresh at each call and gives an empty string when there is none,
    // so a first position also counts as a move.
    const auto position = [] {
        const std::optional<APISyncHistory> at
            = KeyValueStore::sharedInstance().get<APISyncHistory>(APISyncHistory::historyKey(), false);
        return at ? at->id : QString();
    };
    // Taken after the save was answered and before the sync is asked for, so the move seen below
    // belongs to that sync.
    const QString before = position();
    HistorySync::sharedInstance().sync();
    ASSERT_TRUE(runUntil([&] { return position() != before; })) << before.toStdString();
    // The position may change before the engine is done, so the test waits for its end instead of
    // leaving a sync running.
    EXPECT_TRUE(waitFor([] { return !HistorySync::sharedInstance().isSyncing(); }));
}

TEST_F(TemplateEditorTyping, EachEditingPageGetsTheStripHiddenAndItFollowsTheSelectionsReport)
{
    ASSERT_NO_FATAL_FAILURE(start(fourTemplates));
    ASSERT_NO_FATAL_FAILURE(quietRealtime());
    ASSERT_NO_FATAL_FAILURE(makePane());
    clickRow(thanksRow);
    QPointer<MessageWebView> first = editor()->bodyView();
    ASSERT_TRUE(first);
    // The cast gives null both for a page without a formatter and for one of another type, so this
    // one check covers both.
    auto *strip = dynamic_cast<TextFormatterViewController *>(first->formatter());
    ASSERT_TRUE(strip) << "no strip on the editing page";
    EXPECT_FALSE(strip->formattingButton()->isVisible());
    // Hiding alone is not enough: the height constraint is 0 too, so the hidden strip takes no
    // room.
    EXPECT_EQ(strip->heightConstraint()->constant(), 0);
    ASSERT_TRUE(runUntil([&] { return first->lastState().has_value(); }));
    first->becomeFirstResponder();
    ASSERT_TRUE(runUntil([&] { return first->lastState() && first->lastState()->focused; }));
    // The page's bold at a selection: its report shows in the strip.
    pageValue(first->page(),
        QStringLiteral("(function(){var e=document.getElementById('ov-content');var r=document.createRange();"
                       "r.selectNodeContents(e);var s=window.getSelection();s.removeAllRanges();"
                       "s.addRange(r);document.execCommand('bold');return 1;})()"));
    // The way goes from the page's selection through its report to the strip, and is asynchronous,
    // so the bold state is waited for and not read at once.
    ASSERT_TRUE(runUntil([&] { return strip->shownState() && strip->shownState()->bold; }));

    // The next page gets a strip of its own.
    clickRow(weeklyRow);
    ASSERT_TRUE(editor()->bodyView());
    EXPECT_NE(editor()->bodyView(), first.data());
    EXPECT_TRUE(dynamic_cast<TextFormatterViewController *>(editor()->bodyView()->formatter()));
}

// A row is 50 high. At width 440 two files fill one row, so 2 give 50 and 3 give 100, and 20 files
// at 500 stop at the three rows' 150. With no files the height is 0 at whatever width is tried,
// but with a file or more a width of 0 or 100 gives the full 150.
TEST(TemplateEditorStrip, TheStripIsAsHighAsItsRowsOfFilesAtItsWidthThreeAtMost)
{
    const struct {
        int count;
        int width;
        int height;
    } rows[] = {
        { 0, 500, 0 },
        { 0, 0, 0 },
        { 1, 500, 50 },
        { 2, 440, 50 },
        { 3, 440, 100 },
        { 4, 500, 100 },
        { 7, 500, 150 },
        { 20, 500, 150 },
        { 4, 0, 150 },
        { 1, 100, 150 },
    };
    for (const auto &row : rows) {
        EXPECT_EQ(MessageTemplateViewController::stripHeight(row.count, row.width), row.height)
            << row.count << " at " << row.width;
    }
}

// A plain file unless a flag is set: inline and cloud files are the two kinds the strip leaves
// out.
Attachment fileNamed(const QString &id, bool inline_ = false, bool cloud = false)
{
    Attachment attachment;
    attachment.id = id;
    attachment.name = id + QStringLiteral(".pdf");
    attachment.fileType = QStringLiteral("application/pdf");
    attachment.inline_ = inline_;
    attachment.cloud = cloud;
    return attachment;
}

// Despite the name it lists ids, in the order of the tiles, so the expected lists hold "a-plan"
// and not "a-plan.pdf".
QStringList stripNames(MessageTemplateViewController *editor)
{
    QStringList names;
    for (const std::shared_ptr<Attachment> &shown : editor->attachmentCollectionView()->content())
        names << shown->id;
    return names;
}

TEST_F(TemplateEditorTyping, TheStripListsOnlyPlainFilesOfTheShownTemplateAndALoadEmptiesItFirst)
{
    MessageTemplate filed = templateOf({ "t-filed", "Filed", "<p>With files.</p>" }, 0);
    // Six files, of which the inline photo and the cloud file are left out. The four others keep
    // the template's order, which makes the height below that of four files.
    filed.attachments = { fileNamed(QStringLiteral("a-plan")), fileNamed(QStringLiteral("a-photo"), true),
        fileNamed(QStringLiteral("a-cloud"), false, true), fileNamed(QStringLiteral("a-sheet")),
        fileNamed(QStringLiteral("a-notes")), fileNamed(QStringLiteral("a-deck")) };
    MessageTemplate plain = templateOf({ "t-plain", "Plain", "<p>No files.</p>" }, 1);
    ASSERT_NO_FATAL_FAILURE(start(std::vector<MessageTemplate> { filed, plain }));
    ASSERT_NO_FATAL_FAILURE(quietRealtime());
    ASSERT_NO_FATAL_FAILURE(makePane());
    clickRow(0);
    ASSERT_EQ(editorTemplateId(), "t-filed");
    EXPECT_EQ(stripNames(editor()), QStringList({ "a-plan", "a-sheet", "a-notes", "a-deck" }));
    AttachmentCollectionView *strip = editor()->attachmentCollectionView();
    // The expected height comes from the strip's real width, which the layout decides, so the test
    // does not rest on a fixed number here.
    EXPECT_EQ(strip->height(), MessageTemplateViewController::stripHeight(4, strip->width()));
    EXPECT_GT(strip->height(), 0);

    // A load shows the next template's strip alone, emptied before it fills.
    QPointer<ViewController> firstTile = strip->itemAt(0);
    // Held by a QPointer to see that the tile itself is deleted on the next load, not merely taken
    // out of the list.
    ASSERT_TRUE(firstTile);
    clickRow(1);
    ASSERT_EQ(editorTemplateId(), "t-plain");
    EXPECT_TRUE(stripNames(editor()).isEmpty());
    EXPECT_EQ(strip->height(), 0);
    EXPECT_FALSE(firstTile) << "a tile of the last template was kept";

    // An upload the service took for the shown template refills the strip;
    // one for another template, or a cloud file, adds no tile.
    MessageTemplate uploaded = *editor()->template_();
    // The action carries the template as the service returned it after the upload, and the strip
    // is filled from that list.
    uploaded.attachments = { fileNamed(QStringLiteral("a-new")) };
    MessageTemplate elsewhere = filed;
    elsewhere.attachments.append(fileNamed(QStringLiteral("a-other")));
    AttachmentCommitStore &uploads = stores->attachmentCommitStore();
    // This one names "t-filed" while "t-plain" is shown, so the strip must stay empty.
    uploads.emit(AttachmentCommitAction::templateAttachment(elsewhere.attachments.back(), elsewhere));
    run(50ms);
    EXPECT_TRUE(stripNames(editor()).isEmpty());
    uploads.emit(AttachmentCommitAction::templateAttachment(uploaded.attachments.back(), uploaded));
    run(50ms);
    EXPECT_EQ(stripNames(editor()), QStringList({ "a-new" }));
    EXPECT_EQ(strip->height(), 50);
    MessageTemplate clouded = uploaded;
    clouded.attachments.append(fileNamed(QStringLiteral("a-cloud-2"), false, true));
    uploads.emit(AttachmentCommitAction::templateAttachment(clouded.attachments.back(), clouded));
    run(50ms);
    EXPECT_EQ(stripNames(editor()), QStringList({ "a-new" }));
    // The cloud file is missing from the strip but kept in the editor's template: the filter is
    // for display only, and a file dropped from the template would be lost to later use.
    EXPECT_EQ(editor()->template_()->attachments.size(), 2);
}

TEST_F(TemplateEditorTyping, UploadProgressShowsForTheShownTemplateOnlyAndEndsAtOne)
{
    ASSERT_NO_FATAL_FAILURE(start(fourTemplates));
    ASSERT_NO_FATAL_FAILURE(quietRealtime());
    ASSERT_NO_FATAL_FAILURE(makePane());
    clickRow(thanksRow);
    AttachmentCommitStore &uploads = stores->attachmentCommitStore();
    // The rows run in order on one editor, each starting from what the last one left. Another
    // template's progress brings the button back but leaves the indicator at 0.25. A fraction of
    // 1.0 ends the upload, with the button shown and the value back at 0; 0.999 does not yet. An
    // empty id changes nothing.
    const struct {
        const char *templateId;
        double fraction;
        bool buttonShown;
        bool progressShown;
        double value;
    } rows[] = {
        { "t-thanks", 0.25, false, true, 0.25 },
        { "t-weekly", 0.5, true, true, 0.25 },
        { "t-thanks", 0.999, false, true, 0.999 },
        { "t-thanks", 1.0, true, false, 0.0 },
        { "", 0.5, true, false, 0.0 },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.templateId) + " " + std::to_string(row.fraction));
        uploads.emit(
            AttachmentCommitAction::templateAttachmentProgress(QString::fromUtf8(row.templateId), row.fraction));
        run(300ms);
        EXPECT_EQ(editor()->attachmentButton()->isVisible(), row.buttonShown);
        EXPECT_EQ(editor()->progressIndicator()->isVisible(), row.progressShown);
        EXPECT_DOUBLE_EQ(editor()->progressIndicator()->doubleValue(), row.value);
    }
}

class TemplateEditorBanner : public TemplateEditorTyping {
protected:
    // A fatal assertion returns only from the function it stands in, so callers wrap open() in
    // ASSERT_NO_FATAL_FAILURE as well. The macros also require it to return void.
    void open(const std::vector<MessageTemplate> &templates)
    {
        ASSERT_NO_FATAL_FAILURE(start(templates));
        ASSERT_NO_FATAL_FAILURE(quietRealtime());
        ASSERT_NO_FATAL_FAILURE(makePane());
    }
    // One template for each case of the banner: the user's own, one shared by a team member, and
    // one shared by a user the team does not know. The row constants below follow this order.
    std::vector<MessageTemplate> bannerTemplates() const
    {
        MessageTemplate unknown = templateOf({ "t-former", "Former's", "<p>Left the team.</p>", true }, 2);
        unknown.userId = QStringLiteral("member-gone");
        return { templateOf({ "t-private", "Mine", "<p>Mine alone.</p>" }, 0),
            templateOf({ "t-shared", "Iris's", "<p>Shared by Iris.</p>", true }, 1), unknown };
    }
    std::vector<QJsonObject> shares(const QString &id) const
    {
        return sent("POST", QStringLiteral("/service/v1/templates/") + id + QStringLiteral("/share"));
    }
    bool bannerShown() { return editor()->bannerView()->isVisible(); }
    QString shownTeam() { return editor()->teamLabel()->text(); }
};

constexpr int privateRow = 0;
constexpr int sharedRow = 1;
constexpr int formerRow = 2;

// What the banner area shows depends on the template loaded before, so the rows are a sequence and
// not separate cases. Another order would need other expected texts.
TEST_F(TemplateEditorBanner, ThePrivateSharedAndUnknownRowsTellWhoSharedIt)
{
    ASSERT_NO_FATAL_FAILURE(open(bannerTemplates()));
    const std::optional<TeamMember> iris
        = stores->teamStore().getTeamMember(QStringLiteral("team-porthaven"), QString::fromUtf8(colleague));
    ASSERT_TRUE(iris);
    const QString sharedByIris = QStringLiteral("Shared by Iris Marlow to Porthaven Studio");
    const struct {
        const char *name;
        int row;
        bool bannerShown;
        const char *bannerText;
        bool shareShown;
        bool dismissShown;
        QString teamText;
        std::optional<QString> avatar;
    } rows[] = {
        { "private", privateRow, true, "This Template is private to you.", true, false, QString(), std::nullopt },
        // The banner fades out, the texts of the private one left in it.
        { "a member's", sharedRow, false, "This Template is private to you.", true, true, sharedByIris,
            iris->photoUrl },
        // A member the team does not know leaves the last line and picture.
        { "an unknown member's", formerRow, false, "This Template is private to you.", true, true, sharedByIris,
            iris->photoUrl },
        { "private again", privateRow, true, "This Template is private to you.", true, false, QString(), std::nullopt },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        clickRow(row.row);
        // The area keeps its height while the banner is faded out, because the line on who shared
        // the template shows in the same place.
        EXPECT_EQ(editor()->bannerArea()->height(), MessageTemplateViewController::bannerHeight);
        EXPECT_EQ(bannerShown(), row.bannerShown);
        EXPECT_EQ(editor()->bannerLabel()->text(), QString::fromUtf8(row.bannerText));
        // isVisibleTo() asks for the button's own state within the banner. isVisible() would be
        // false for every button of a hidden banner, whatever the editor had set.
        EXPECT_EQ(editor()->shareButton()->isVisibleTo(editor()->bannerView()), row.shareShown);
        EXPECT_EQ(editor()->shareButton()->text(), "Share with Porthaven Studio");
        EXPECT_EQ(editor()->dismissBannerButton()->isVisibleTo(editor()->bannerView()), row.dismissShown);
        EXPECT_EQ(shownTeam(), row.teamText);
        EXPECT_EQ(editor()->avatarImageView()->imageUrl(), row.avatar);
    }
    // With plain text, a name of a team or user that contains markup is shown letter by letter.
    EXPECT_EQ(editor()->teamLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(editor()->bannerLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(editor()->shareButton()->palette().color(QPalette::ButtonText), ColorPalette::blue());
}

TEST_F(TemplateEditorBanner, WithoutATeamTheBannerClosesForGoodAndATeamsAmpersandIsNoMnemonic)
{
    ASSERT_NO_FATAL_FAILURE(open(bannerTemplates()));
    TeamStore &teams = stores->teamStore();
    // Without a current team even a shared template gets the private banner, and as there is no
    // team to share with, the close button takes the place of the share button.
    teams.setCurrentTeam(std::nullopt);
    clickRow(sharedRow);
    EXPECT_TRUE(bannerShown());
    EXPECT_EQ(editor()->bannerLabel()->text(), "This Template is private to you.");
    EXPECT_FALSE(editor()->shareButton()->isVisibleTo(editor()->bannerView()));
    EXPECT_TRUE(editor()->dismissBannerButton()->isVisibleTo(editor()->bannerView()));
    EXPECT_TRUE(shownTeam().isEmpty());
    EXPECT_EQ(editor()->avatarImageView()->imageUrl(), std::nullopt);

    click(editor()->dismissBannerButton());
    // The banner fades, so its visibility is read only after the fade has had its time.
    run(400ms);
    EXPECT_TRUE(editor()->bannerDismissed());
    EXPECT_FALSE(bannerShown());
    // Closed, it stays closed, its area kept, while its contents follow.
    teams.setCurrentTeam(Team(QJsonObject { { "id", "team-porthaven" }, { "name", "R&D <Lab>" } }));
    clickRow(privateRow);
    EXPECT_FALSE(bannerShown());
    EXPECT_EQ(editor()->bannerArea()->height(), MessageTemplateViewController::bannerHeight);
    EXPECT_FALSE(editor()->dismissBannerButton()->isVisibleTo(editor()->bannerView()));
    // A single ampersand in a button's text marks a shortcut letter in Qt and is not drawn.
    // Doubled, it is shown as one, so "R&D" must be passed as "R&&D". The angle brackets need no
    // change.
    EXPECT_EQ(editor()->shareButton()->text(), "Share with R&&D <Lab>");
    EXPECT_TRUE(editor()->shareButton()->isVisibleTo(editor()->bannerView()));

    // Collapsed and shown again, it says what it said.
    editor()->toggleBannerWithShow(false);
    // Collapsing takes the area's height to 0, unlike closing with the button, which keeps it. The
    // text is left alone, so showing it again needs no new load.
    EXPECT_EQ(editor()->bannerArea()->height(), 0);
    EXPECT_EQ(editor()->bannerLabel()->text(), "This Template is private to you.");
    editor()->toggleBannerWithShow(true);
    EXPECT_EQ(editor()->bannerArea()->height(), MessageTemplateViewController::bannerHeight);
}

TEST_F(TemplateEditorBanner, ShareSendsTheUsersTeamAndTheBannerThenTellsItShared)
{
    ASSERT_NO_FATAL_FAILURE(open(bannerTemplates()));
    clickRow(privateRow);
    click(editor()->shareButton());
    // The template gets its team only from the service's answer, so this wait also covers the
    // request checked next.
    ASSERT_TRUE(runUntil([&] { return editor()->template_()->teamId.has_value(); }));
    ASSERT_EQ(shares(QStringLiteral("t-private")).size(), 1u);
    EXPECT_EQ(shares(QStringLiteral("t-private")).front().value("team").toString(), "team-porthaven");
    EXPECT_EQ(*editor()->template_()->teamId, "team-porthaven");
    EXPECT_EQ(editor()->template_()->name, "Mine");
    run(400ms);
    EXPECT_FALSE(bannerShown());
    // A share that worked shows no status; the change of the banner is the only sign.
    EXPECT_FALSE(statusShown());
}

TEST_F(TemplateEditorBanner, AFailedShareSaysSoInRedAndKeepsTheTemplatePrivate)
{
    ASSERT_NO_FATAL_FAILURE(open(bannerTemplates()));
    clickRow(privateRow);
    const QString path = QStringLiteral("/service/v1/templates/t-private/share");
    // Only the reason given with the 400 is shown to the user. The 500's own message, a dropped
    // connection and an answer that is no JSON all end in the same general message, and the markup
    // in the 500's text does not reach the label.
    const struct {
        const char *name;
        HttpReply reply;
        bool logged;
        QString shown;
    } rows[] = {
        { "refused with a reason", HttpReply::jsonText(400, R"({"description": "The team is full"})"), true,
            QStringLiteral("The team is full") },
        { "a server error", HttpReply::jsonText(500, R"({"message": "<b>down</b>"})"), true,
            APIError::serverError().displayMessage() },
        { "dropped", HttpReply::drop(), true, APIError::serverError().displayMessage() },
        { "not JSON", HttpReply::raw(200, "<html>hello</html>", "text/html"), false,
            APIError::serverError().displayMessage() },
    };
    // The handler reads the index while the test moves it on, so it is atomic.
    std::atomic<int> current { 0 };
    service.expect("POST", path).times(int(std::size(rows))).handle([&](const HttpRequest &) {
        return rows[current.load()].reply;
    });
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Made anew for each row, so each expected log entry is tied to its own request. The
        // answer that is no JSON expects none.
        std::optional<ExpectLog> failure;
        if (row.logged)
            failure.emplace(QString(), QStringLiteral("/share"));
        const int before = int(shares(QStringLiteral("t-private")).size());
        click(editor()->shareButton());
        // Several rows end in the same text. The wait cannot be met by the last row's message,
        // because the label was set to "Saving..." at the end of that row.
        ASSERT_TRUE(runUntil([&] { return statusShown() && statusText() == row.shown; })) << statusText().toStdString();
        EXPECT_EQ(int(shares(QStringLiteral("t-private")).size()), before + 1);
        EXPECT_EQ(editor()->saveStatusLabel()->palette().color(QPalette::WindowText), ColorPalette::red());
        EXPECT_EQ(editor()->template_()->teamId, std::nullopt);
        EXPECT_TRUE(bannerShown());
        EXPECT_EQ(editor()->bannerLabel()->text(), "This Template is private to you.");
        // The next status turns the label back.
        editor()->showSaveStatus(TemplateSaveStatus::saving());
        EXPECT_EQ(editor()->saveStatusLabel()->palette().color(QPalette::WindowText), ColorPalette::gray());
        // Moved on only after this row's answer was handled; earlier, the handler could serve the
        // next row's reply.
        ++current;
    }
}

TEST_F(TemplateEditorBanner, WithoutATeamOrAnIdNothingIsShared)
{
    ASSERT_NO_FATAL_FAILURE(open(bannerTemplates()));
    clickRow(privateRow);
    const std::shared_ptr<User> user = stores->userStore().currentUser();
    ASSERT_TRUE(user);
    ASSERT_TRUE(user->team());
    // The user's team comes from the accounts, so it is taken from each of them, and the assertion
    // below makes sure that none is left.
    for (const std::shared_ptr<Account> &account : user->allAccounts())
        account->setTeam(std::nullopt);
    ASSERT_FALSE(user->team());
    // Called directly, as the check for a team has to be in the method itself and not only in
    // whether the button is shown.
    editor()->shareTemplate();
    // A blank form not yet created has nothing to share either.
    click(pane->createTemplateButton());
    run(400ms);
    editor()->shareTemplate();
    run(400ms);
    EXPECT_TRUE(drain(Queue::Sync));
    EXPECT_TRUE(shares(QStringLiteral("t-private")).empty());
    // Goes through every request: a blank template has no id, so the path of a share wrongly sent
    // for it cannot be named beforehand.
    for (const HttpRequest &request : service.requests())
        EXPECT_FALSE(request.path.endsWith("/share")) << request.path.toStdString();
    EXPECT_FALSE(statusShown());
}

TEST_F(TemplateEditorBanner, ASaveDuringAShareDropsItsAnswerThoughTheServiceShared)
{
    ASSERT_NO_FATAL_FAILURE(open(bannerTemplates()));
    clickRow(privateRow);
    auto share = service.expect("POST", QStringLiteral("/service/v1/templates/t-private/share"));
    // The service's share, answered only once released.
    share.held().handle([this](const HttpRequest &request) {
        std::lock_guard lock(state->mutex);
        // The team is put into a copy of the stored record, so it is the answer that carries it.
        QJsonObject record = state->users.at(QStringLiteral("demo-user")).templates.at(QStringLiteral("t-private"));
        record.insert(QStringLiteral("team"), QJsonDocument::fromJson(request.body).object().value("team"));
        return HttpReply::json(200, record);
    });
    click(editor()->shareButton());
    // The share has reached the service before anything is typed, so the save surely falls between
    // its request and its answer.
    ASSERT_TRUE(runUntil([&] { return share.calls() == 1; }));
    typeInto(editor()->subjectField(), QStringLiteral("!"));
    ASSERT_TRUE(runUntil([&] { return !patchesOf(QStringLiteral("t-private")).empty(); }));
    // The save must be finished before the share is released, or the two answers could arrive in
    // the other order and the test would check another case.
    ASSERT_TRUE(runUntil([&] { return statusText() == "Saved!"; }));
    share.release();
    // The share was had to its end: nothing cut it off.
    EXPECT_TRUE(service.waitForRequests(service.requestCount()));
    run(500ms);
    // The request itself is not cancelled by the save; its answer arrives and is then ignored.
    EXPECT_EQ(service.abandonedCount(), 0);
    run(500ms);
    EXPECT_TRUE(drain(Queue::Sync));
    run(100ms);
    // The answer belongs to the template as it was before the save, so the editor keeps what it
    // has: no team, and the private banner still shown.
    EXPECT_EQ(editor()->template_()->teamId, std::nullopt);
    EXPECT_EQ(editor()->bannerLabel()->text(), "This Template is private to you.");
    EXPECT_TRUE(bannerShown());
}

} // namespace templateeditor
} // namespace orvanta::test
