// The composer's page dressing: the close bars of the rich blocks (link
// previews, attachment cards, calendar boxes) and the editor's style sheet.
#include "compose/ComposeDraftView.h"

#include "controls/MessageWebView.h"

#include "Calendar/CalendarAvailability.h"
#include "Drafts/Draft.h"
#include "Drafts/DraftCalendarInvite.h"
#include "Templates/HTMLTemplate.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QWebEnginePage>
#include <QWebEngineScript>

namespace orvanta {

QStringList ComposeDraftView::editorStyleRules()
{
    const QString fade = QStringLiteral(
        "transition: opacity .25s ease-in-out; -moz-transition: opacity .25s ease-in-out; -webkit-transition: "
        "opacity .25s ease-in-out;}");
    return {
        QStringLiteral(".unselectable:hover { color: black;}"),
        QStringLiteral(":focus {outline: none !important;}"),
        QStringLiteral(".unselectable { text-decoration: none; color: grey; }"),
        QStringLiteral(".ov-calendar-invite p { margin: 0px;}"),
        QStringLiteral(".ov-preview-div p { margin: 0px;}"),
        QStringLiteral(".ov-calendar-availability:hover .ov-lp-close-buttons { opacity: 1; ") + fade,
        QStringLiteral(".ov-preview-div:hover .ov-lp-close-buttons { opacity: 1; ") + fade,
        QStringLiteral(".ov-calendar-invite:hover .ov-lp-close-buttons { opacity: 1; ") + fade,
        // The bars stay invisible until the pointer is over their block.
        QStringLiteral(".ov-lp-close-buttons { opacity: 0; ") + fade,
        QStringLiteral(".btn:hover {opacity: 1; }"),
        QStringLiteral(".btn { opacity: 0.6;}"),
    };
}

void ComposeDraftView::updateCloseButtons(bool remove)
{
    MessageWebView *editor = m_webView.data();
    if (!editor || editor->isCleanedUp())
        return;
    if (!remove) {
        // The library's scripts, in the application world beside the
        // editing logic: the body's own scripts never run. Their results do
        // not matter; a block that has its bar is left alone.
        for (const QString &script : { HTMLTemplate::closeButtonsJSString(),
                 DraftCalendarInvite::closeButtonsJSString(), CalendarAvailability::closeButtonsJSString() })
            editor->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld);
        return;
    }
    // Stripped by the page's own command, so that what is sent to the page
    // after this (a send's fresh report) finds the bars gone; the draft then
    // takes the page's content and history.
    QPointer<ComposeDraftView> self(this);
    QPointer<MessageWebView> asked(editor);
    const auto take = [self, asked](const std::optional<TextFormattingState> &) {
        if (self && asked && asked == self->m_webView)
            self->takePageState(asked);
    };
    editor->sendCommand(QStringLiteral("stripCloseButtons"), {}, take);
    editor->sendCommand(
        QStringLiteral("composerState"), {}, [self, asked, take](const std::optional<TextFormattingState> &state) {
            take(state);
            if (!self || !asked || asked != self->m_webView || !state || !self->m_draft)
                return;
            if (self->m_pageReport.content)
                self->m_draft->body = *self->m_pageReport.content;
            if (self->m_pageReport.history)
                self->m_draft->history = *self->m_pageReport.history;
        });
}

void ComposeDraftView::injectStyleSheet()
{
    MessageWebView *editor = m_webView.data();
    if (!editor || editor->isCleanedUp())
        return;
    editor->sendCommand(QStringLiteral("addStyleSheet"),
        QJsonObject { { QStringLiteral("rules"), QJsonArray::fromStringList(editorStyleRules()) } });
}

} // namespace orvanta
