// The template editor in the templates pane offscreen, over the real
// template store and its store file, the service double recording the
// requests and serving the demo state, and the virtual clock: what a load
// shows, saving by typing and its status, a new template's create, the
// store's events and a change still in its pause when another loads.
#include "TemplatesFixture.h"

#include "templates/PreferencesTemplatesViewController.h"

#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/ElidedLabel.h"
#include "controls/ImageView.h"
#include "controls/MessageTemplateViewController.h"
#include "controls/MessageWebView.h"
#include "controls/PreferencesTemplateTableCellView.h"
#include "controls/TableView.h"
#include "kit/ControllerFactory.h"
#include "state/StateStore.h"

#include "Base/RealTime/RealTime.h"
#include "Base/Store/Cache.h"
#include "Team/TeamStore.h"
#include "Templates/MessageTemplate.h"
#include "Templates/MessageTemplateSync.h"
#include "Templates/Store/MessageTemplateStore.h"
#include "Templates/TeamTemplateSync.h"
#include "User/Session/UserStore.h"

#include "support/DemoService.h"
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

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace orvanta::test {
namespace templateeditor {

class TemplateEditorTest : public TemplatesFixture { };

// The pane's rows, newest first.
constexpr int weeklyRow = 0;
constexpr int thanksRow = 2;

class TemplateEditorTyping : public TemplateEditorTest {
protected:
    MessageTemplateViewController *editor() { return pane->messageTemplateViewController(); }
    // Saves bring the service's history pushes, which no screen here
    // applies: the editor is followed through the store alone.
    void quietRealtime()
    {
        ASSERT_TRUE(waitFor([] { return !RealTime::sharedInstance().isConnecting(); }));
        RealTime::sharedInstance().disconnect();
    }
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
    std::vector<QJsonObject> posts() const { return sent("POST", QStringLiteral("/service/v1/templates")); }
    // Each character typed at the end of the field, the clock moving between.
    void typeInto(QLineEdit *field, const QString &text, std::chrono::milliseconds between = 0ms)
    {
        field->setFocus(Qt::OtherFocusReason);
        field->end(false);
        for (const QChar character : text) {
            type(field, QString(character));
            run(between);
        }
    }
    // The clock runs until the condition holds (requests answered on the
    // service's thread are waited for, not timed).
    bool runUntil(const std::function<bool()> &condition)
    {
        return waitFor([&] {
            run(16ms);
            return condition();
        });
    }
    QString statusText() { return editor()->saveStatusLabel()->text(); }
    bool statusShown() { return editor()->saveStatusLabel()->isVisible(); }
};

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
        EXPECT_EQ(MessageTemplateViewController::contentHTML(row.editable, row.messageTemplate),
            QString::fromUtf8(row.expected));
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
    QPointer<MessageWebView> first = editor()->bodyView();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isEditingForm());
    EXPECT_FALSE(editor()->nameTextField()->isReadOnly());
    EXPECT_FALSE(editor()->subjectField()->isReadOnly());
    EXPECT_EQ(editor()->nameTextField()->maxLength(), 32767);
    clickRow(weeklyRow);
    ASSERT_TRUE(editor()->bodyView());
    EXPECT_NE(editor()->bodyView(), first.data());
    EXPECT_TRUE(runUntil([&] { return !first; })) << "the first page is let go";
    EXPECT_EQ(editor()->nameTextField()->text(), "Weekly report");
    EXPECT_EQ(editor()->template_()->id, "t-weekly");
    // A load saves nothing.
    run(1500ms);
    EXPECT_TRUE(drain(Queue::Sync));
    EXPECT_TRUE(patchesOf(QStringLiteral("t-weekly")).empty());
    EXPECT_TRUE(patchesOf(QStringLiteral("t-thanks")).empty());
    editor()->cleanup();
    EXPECT_EQ(editor()->bodyView(), nullptr);
    editor()->loadTemplate(editor()->template_());
    EXPECT_EQ(editor()->bodyView(), nullptr);
}

TEST_F(TemplateEditorTyping, TypingSavesOnceASecondAfterTheLastKeyAndTheLabelFollowsTheStatus)
{
    ASSERT_NO_FATAL_FAILURE(start(fourTemplates));
    ASSERT_NO_FATAL_FAILURE(quietRealtime());
    ASSERT_NO_FATAL_FAILURE(makePane());
    clickRow(thanksRow);
    // Typed without a 0.3 s pause for a second.
    typeInto(editor()->nameTextField(), QStringLiteral(" note"), 200ms);
    EXPECT_FALSE(statusShown());
    run(400ms);
    EXPECT_TRUE(statusShown());
    EXPECT_EQ(statusText(), "Saving...");
    EXPECT_TRUE(patchesOf(QStringLiteral("t-thanks")).empty()) << "saved before the pause was a second long";
    ASSERT_TRUE(runUntil([&] { return !patchesOf(QStringLiteral("t-thanks")).empty(); }));
    const QJsonObject saved = patchesOf(QStringLiteral("t-thanks")).front();
    EXPECT_EQ(saved.value("name").toString(), "thanks note");
    EXPECT_TRUE(saved.value("body").toString().contains("Meeting notes"))
        << saved.value("body").toString().toStdString();
    ASSERT_TRUE(runUntil([&] { return statusText() == "Saved!"; }));
    EXPECT_EQ(editor()->saveStatusLabel()->palette().color(QPalette::WindowText), ColorPalette::gray());
    // A change within the 1.5 s keeps its "Saving..." shown.
    run(1000ms);
    typeInto(editor()->nameTextField(), QStringLiteral("s"));
    run(600ms);
    EXPECT_EQ(statusText(), "Saving...");
    EXPECT_TRUE(statusShown());
    ASSERT_TRUE(runUntil([&] { return patchesOf(QStringLiteral("t-thanks")).size() == 2; }));
    ASSERT_TRUE(runUntil([&] { return statusText() == "Saved!"; }));
    // Left alone, "Saved!" goes.
    run(2000ms);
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
    ASSERT_TRUE(runUntil([&] { return body->lastState().has_value(); }));
    body->becomeFirstResponder();
    ASSERT_TRUE(runUntil([&] { return body->lastState() && body->lastState()->focused; }));
    // Typed as the page's editing does it: at the caret, its input event
    // reported.
    pageValue(body->page(),
        QStringLiteral("(function(){var e=document.getElementById('ov-content');var r=document.createRange();"
                       "r.selectNodeContents(e);r.collapse(false);var s=window.getSelection();s.removeAllRanges();"
                       "s.addRange(r);document.execCommand('insertText',false,'{{first_name}}');return 1;})()"));
    ASSERT_TRUE(runUntil([&] { return !patchesOf(QStringLiteral("t-weekly")).empty(); }))
        << body->editingInputs() << " " << statusText().toStdString();
    const QString saved = patchesOf(QStringLiteral("t-weekly")).back().value("body").toString();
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
    ExpectLog failure(QStringLiteral("orvanta.system"), QStringLiteral("PATCH"));
    typeInto(editor()->subjectField(), QStringLiteral("!"));
    ASSERT_TRUE(runUntil([&] { return statusText().startsWith(QStringLiteral("⚠️")); }))
        << statusText().toStdString();
    EXPECT_EQ(editor()->saveStatusLabel()->palette().color(QPalette::WindowText), ColorPalette::red());
    EXPECT_TRUE(statusShown());
    run(2000ms);
    EXPECT_TRUE(statusShown()) << "an error stays";
}

TEST_F(TemplateEditorTyping, ANewTemplateIsCreatedOnceThenUpdatedWithWhatWasTypedMeanwhile)
{
    ASSERT_NO_FATAL_FAILURE(start(fourTemplates));
    ASSERT_NO_FATAL_FAILURE(quietRealtime());
    auto create = service.expect("POST", QStringLiteral("/service/v1/templates"));
    create.held().handle([this](const HttpRequest &request) {
        QJsonObject made = QJsonDocument::fromJson(request.body).object();
        made.insert("id", "t-fresh");
        const QString time = clock.currentDateTime().toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
        made.insert("updated", time);
        made.insert("created", time);
        // The service keeps it, as its own create would.
        std::lock_guard lock(state->mutex);
        state->users.at(QStringLiteral("demo-user")).templates[QStringLiteral("t-fresh")] = made;
        return HttpReply::json(200, made);
    });
    ASSERT_NO_FATAL_FAILURE(makePane());
    click(pane->createTemplateButton());
    run(400ms);
    typeInto(editor()->nameTextField(), QStringLiteral("Fresh"));
    ASSERT_TRUE(runUntil([&] { return posts().size() == 1; }));
    // Three more saves fall due while the create is held.
    typeInto(editor()->nameTextField(), QStringLiteral(" start"));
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
    EXPECT_TRUE(editor()->template_()->id.isEmpty());
    EXPECT_EQ(posts().size(), 1u);
    create.release();
    ASSERT_TRUE(runUntil([&] { return !patchesOf(QStringLiteral("t-fresh")).empty(); }));
    EXPECT_EQ(editor()->template_()->id, "t-fresh");
    const QJsonObject updated = patchesOf(QStringLiteral("t-fresh")).back();
    EXPECT_EQ(updated.value("name").toString(), "Fresh start");
    EXPECT_EQ(updated.value("subject").toString(), "Hello there");
    run(1500ms);
    EXPECT_TRUE(drain(Queue::Sync));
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
    clickRow(weeklyRow);
    ASSERT_TRUE(runUntil([&] { return !patchesOf(QStringLiteral("t-thanks")).empty(); }));
    const QJsonObject saved = patchesOf(QStringLiteral("t-thanks")).front();
    EXPECT_EQ(saved.value("name").toString(), "thanks x");
    EXPECT_TRUE(saved.value("body").toString().contains("Meeting notes"))
        << saved.value("body").toString().toStdString();
    run(1500ms);
    EXPECT_TRUE(drain(Queue::Sync));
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
    publish(MessageTemplateStore::StoreAction::deleted(weekly));
    run(400ms);
    ASSERT_TRUE(editor()->template_());
    EXPECT_EQ(editor()->template_()->id, "t-thanks");
    EXPECT_TRUE(editor()->view()->isVisible());

    // Our own update arriving after a name was typed keeps the name typed.
    typeInto(editor()->nameTextField(), QStringLiteral(" typed"));
    MessageTemplate fromService = *editor()->template_();
    fromService.name = QStringLiteral("thanks");
    fromService.body = QStringLiteral("<p>From the service</p>");
    publish(MessageTemplateStore::StoreAction::updated(fromService));
    run(50ms);
    EXPECT_EQ(editor()->template_()->name, "thanks typed");
    EXPECT_EQ(editor()->nameTextField()->text(), "thanks typed");
    ASSERT_TRUE(runUntil([&] { return !patchesOf(QStringLiteral("t-thanks")).empty(); }));
    EXPECT_EQ(patchesOf(QStringLiteral("t-thanks")).back().value("name").toString(), "thanks typed");
}

TEST_F(TemplateEditorTyping, AfterItsDeletionAPendingChangeIsNeverSaved)
{
    ASSERT_NO_FATAL_FAILURE(start(fourTemplates));
    ASSERT_NO_FATAL_FAILURE(quietRealtime());
    ASSERT_NO_FATAL_FAILURE(makePane());
    clickRow(thanksRow);
    const MessageTemplate thanks = *editor()->template_();
    typeInto(editor()->nameTextField(), QStringLiteral(" gone"));
    run(300ms);
    publish(MessageTemplateStore::StoreAction::deleted(thanks));
    run(2000ms);
    EXPECT_TRUE(drain(Queue::Sync));
    run(200ms);
    EXPECT_EQ(editor()->template_(), std::nullopt);
    EXPECT_TRUE(posts().empty()) << "the deleted template came back";
    EXPECT_TRUE(patchesOf(QStringLiteral("t-thanks")).empty());
}

} // namespace templateeditor
} // namespace orvanta::test
