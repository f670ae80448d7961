/*
 * Carries commands from the composer to its editor page and folds the state that comes back into
 * one record the composer reads. A command goes out with a guarded pointer to the editor it was
 * sent to; when the answer comes, that pointer is compared with m_editor, and a match lets
 * takePageState() copy the composer fields out of the view's last state JSON. Setting another
 * editor therefore cuts off the answers still on their way. Answers arrive through callbacks, so
 * code that needs the new state belongs in one.
 */
#include "compose/ComposeEditorBridge.h"

#include "controls/BodyFragments.h"
#include "controls/MessageWebView.h"

#include "Base/Dispatch/Dispatch.h"
#include "Calendar/CalendarAvailability.h"
#include "Drafts/DraftCalendarInvite.h"
#include "Templates/HTMLTemplate.h"

#include <QJsonArray>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <memory>

namespace orvanta {

namespace {

// How long a save waits for the page's fresh report before it takes the last.
constexpr double bridgeFreshReportSeconds = 1.0;

} // namespace

ComposeEditorBridge::ComposeEditorBridge() = default;

ComposeEditorBridge::~ComposeEditorBridge() = default;

MessageWebView *ComposeEditorBridge::editor() const
{
    return m_editor.data();
}

// The report is not cleared here: it starts afresh once a page of another generation reports, or
// through resetReport(). Forgetting m_loadedContent makes the next content reported the new
// baseline for a body shown in part.
void ComposeEditorBridge::setEditor(MessageWebView *editor, ComposeHiddenBody hidden)
{
    m_editor = editor;
    m_hidden = editor ? std::move(hidden) : ComposeHiddenBody();
    m_loadedContent.reset();
}

void ComposeEditorBridge::takePageState(MessageWebView *view)
{
    if (!view || view != m_editor)
        return;
    // A state without composer fields leaves the last report standing instead of blanking it.
    const QJsonObject composer = view->lastStateJson().value(QLatin1String("composer")).toObject();
    if (composer.isEmpty())
        return;
    // Another page's fields start afresh.
    if (view->lastStateGeneration() != m_report.generation) {
        m_report = {};
        m_report.generation = view->lastStateGeneration();
        m_loadedContent.reset();
    }
    // With the hidden part "C", a first report of "A" becomes the baseline and the content is the
    // whole body as loaded. A later "AB" gives "ABC", and going back to "A" gives the loaded body
    // again. Content that is not a string keeps the value from before.
    if (const QJsonValue content = composer.value(QLatin1String("content")); content.isString()) {
        const QString shown = content.toString();
        if (m_hidden.hidden.isEmpty()) {
            m_report.content = shown;
        } else {
            // Unchanged, the page's copy would put its parser's closing tags
            // where the body was cut.
            if (!m_loadedContent)
                m_loadedContent = shown;
            m_report.content = shown == *m_loadedContent ? m_hidden.whole : shown + m_hidden.hidden;
        }
    }
    // A missing key keeps the history from before; a key that is there without a string, such as
    // null, clears it.
    if (composer.contains(QLatin1String("history"))) {
        const QJsonValue history = composer.value(QLatin1String("history"));
        m_report.history = history.isString() ? std::optional(history.toString()) : std::nullopt;
    }
    // Unlike content and history, these fall back to zero or false when the report lacks them.
    m_report.bodyHeight = composer.value(QLatin1String("bodyHeight")).toDouble();
    m_report.variables = composer.value(QLatin1String("variables")).toInt();
    m_report.calendarInvite = composer.value(QLatin1String("calendarInvite")).toBool();
    m_report.calendarAvailability = composer.value(QLatin1String("calendarAvailability")).toBool();
}

// Read from the view's own last state rather than from m_report, so it also sees a state that
// takePageState() has not taken.
int ComposeEditorBridge::pageEdits() const
{
    MessageWebView *shown = m_editor.data();
    if (!shown)
        return 0;
    return shown->lastStateJson().value(QLatin1String("composer")).toObject().value(QLatin1String("edits")).toInt();
}

// The callback can get an empty state here, so it has to test it before use, as the one in
// stripCloseButtons() does.
void ComposeEditorBridge::command(const QString &name, const QJsonObject &arguments, Answer then)
{
    send(name, arguments, false, std::move(then));
}

void ComposeEditorBridge::ask(const QString &name, const QJsonObject &arguments, Answer then)
{
    send(name, arguments, true, std::move(then));
}

// Without an editor the callback is dropped, not called, so nothing that must happen may hang on
// it; takeFreshReport() is the road for that. Both pointers are guarded since the answer may come
// after the bridge or the view is gone.
void ComposeEditorBridge::send(const QString &name, const QJsonObject &arguments, bool needsState, Answer then)
{
    MessageWebView *shown = m_editor.data();
    if (!shown)
        return;
    QPointer<ComposeEditorBridge> self(this);
    QPointer<MessageWebView> asked(shown);
    shown->sendCommand(name, arguments,
        [self, asked, needsState, then = std::move(then)](const std::optional<TextFormattingState> &state) {
            if (!self || !asked || asked != self->m_editor || (needsState && !state))
                return;
            // The report is taken first, so the callback can already read it through report().
            self->takePageState(asked);
            if (then)
                then(asked, state);
        });
}

// In contrast to send(), the callback runs even when the editor is missing or replaced or the page
// fails. Without a usable editor it runs before this method returns. It can also run after the
// bridge is gone, so it has to guard what it captures.
void ComposeEditorBridge::takeFreshReport(std::function<void()> then)
{
    // The answer and the deadline hold copies of one closure, so the flag is shared between them;
    // it is set before the call, and whichever comes second finds it set.
    auto done = std::make_shared<bool>(false);
    auto once = [done, then = std::move(then)] {
        if (*done)
            return;
        *done = true;
        then();
    };
    MessageWebView *shown = m_editor.data();
    if (!shown || shown->isCleanedUp()) {
        once();
        return;
    }
    QPointer<ComposeEditorBridge> self(this);
    QPointer<MessageWebView> asked(shown);
    shown->sendCommand(
        QStringLiteral("composerState"), {}, [self, asked, once](const std::optional<TextFormattingState> &) {
            if (self && asked && asked == self->m_editor)
                self->takePageState(asked);
            once();
        });
    // A page that does not answer (busy, gone): the last report.
    delay(bridgeFreshReportSeconds, once);
}

QStringList ComposeEditorBridge::styleRules()
{
    return bodyStyleRules();
}

void ComposeEditorBridge::injectStyleSheet()
{
    MessageWebView *shown = m_editor.data();
    if (!shown || shown->isCleanedUp())
        return;
    shown->sendCommand(QStringLiteral("addStyleSheet"),
        QJsonObject { { QStringLiteral("rules"), QJsonArray::fromStringList(styleRules()) } });
}

void ComposeEditorBridge::applyContentEditable(bool editable)
{
    MessageWebView *shown = m_editor.data();
    if (!shown || shown->isCleanedUp())
        return;
    // The page gets the value as the string "true" or "false", not as a JSON boolean.
    command(QStringLiteral("setContentEditable"),
        QJsonObject { { QStringLiteral("value"), editable ? QStringLiteral("true") : QStringLiteral("false") } });
}

void ComposeEditorBridge::addCloseButtons()
{
    MessageWebView *shown = m_editor.data();
    if (!shown || shown->isCleanedUp())
        return;
    // The library's scripts, in the application world beside the editing
    // logic: the body's own scripts never run. Their results do not matter;
    // a block that has its bar is left alone.
    for (const QString &script : { HTMLTemplate::closeButtonsJSString(), DraftCalendarInvite::closeButtonsJSString(),
             CalendarAvailability::closeButtonsJSString() })
        shown->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld);
}

// The callback hangs on the second command: that answer's report is taken before it runs, so it
// reads the state from after the stripping. It does not run without a usable editor or when the
// answer has no state.
void ComposeEditorBridge::stripCloseButtons(std::function<void()> taken)
{
    MessageWebView *shown = m_editor.data();
    if (!shown || shown->isCleanedUp())
        return;
    command(QStringLiteral("stripCloseButtons"));
    command(QStringLiteral("composerState"), {},
        [taken = std::move(taken)](MessageWebView *, const std::optional<TextFormattingState> &state) {
            if (state && taken)
                taken();
        });
}

void ComposeEditorBridge::checkUnorderedList()
{
    if (MessageWebView *shown = m_editor.data())
        shown->sendCommand(QStringLiteral("checkUnorderedList"));
}

void ComposeEditorBridge::checkOrderedList()
{
    if (MessageWebView *shown = m_editor.data())
        shown->sendCommand(QStringLiteral("checkOrderedList"));
}

void ComposeEditorBridge::restoreBlock(const QString &id, const QString &html)
{
    MessageWebView *shown = m_editor.data();
    if (!shown || shown->isCleanedUp())
        return;
    command(
        QStringLiteral("restoreBlock"), QJsonObject { { QStringLiteral("id"), id }, { QStringLiteral("html"), html } });
}

} // namespace orvanta
