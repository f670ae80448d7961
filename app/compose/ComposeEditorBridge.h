#pragma once

#include "controls/TextFormattingState.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace orvanta {

class MessageWebView;

// What the composer keeps of the last report of its page: the content
// block's HTML, the history block's (absent without one), the body's height,
// the count of template placeholders and the calendar blocks present. Only
// the reports of the page now shown count: an older page's generation is
// another.
struct ComposeDraftPageReport {
    quint64 generation = 0;
    std::optional<QString> content;
    std::optional<QString> history;
    double bodyHeight = 0;
    int variables = 0;
    bool calendarInvite = false;
    bool calendarAvailability = false;
};

// A body its page shows in part (ComposeDraftPage::split): the part not
// shown, and the draft's body as it was when loaded.
struct ComposeHiddenBody {
    QString hidden;
    QString whole;
};

// The composer's bridge to its editor page: the editor shown now, the last
// report of its page, the commands the composer sends it (its blocks'
// editability, the rich blocks' close bars, the style sheet and its rules,
// lists, a block put back, a fresh report) and their answers.
//
// Owns which editor is the one shown (the container holds the widget) and
// the page report. Invariant: only the editor shown now counts: a report or
// an answer of an editor replaced since changes nothing, and the report
// holds the fields of one page generation only. Of a body shown in part, the
// report's content is the whole body: what the page holds with the part not
// shown after it, or the body as loaded while the page holds what it held at
// its load. Main thread.
class ComposeEditorBridge final : public QObject {
public:
    // A command's answer, while its editor is still the one shown.
    using Answer = std::function<void(MessageWebView *editor, const std::optional<TextFormattingState> &state)>;

    ComposeEditorBridge();
    ~ComposeEditorBridge() override;

    // The editor shown now, or none.
    MessageWebView *editor() const;
    // The editor shown from now on (none: the composer has let go of it),
    // with what its page does not show of the body.
    void setEditor(MessageWebView *editor, ComposeHiddenBody hidden = {});

    // The last report of the page shown now.
    const ComposeDraftPageReport &report() const { return m_report; }
    void resetReport()
    {
        m_report = {};
        m_loadedContent.reset();
    }
    // Takes the fields of the view's last report, if it is the one shown.
    void takePageState(MessageWebView *view);
    // The page's edit count of the last report.
    int pageEdits() const;

    // Sends the command to the editor shown now (nothing without one); its
    // answer, while that editor is still shown, has its report taken, then
    // goes to `then`.
    void command(const QString &name, const QJsonObject &arguments = {}, Answer then = {});
    // The same, but only an answer the page gave (none when it failed) has
    // its report taken and goes to `then`.
    void ask(const QString &name, const QJsonObject &arguments, Answer then);
    // The page asked for its state once more; `then` runs once, with the
    // answer taken or, without one within a second, with the last report.
    void takeFreshReport(std::function<void()> then);

    // The editor's style sheet, rule by rule in the order the page takes them.
    static QStringList styleRules();
    void injectStyleSheet();
    // Writes the value into the page's content and history blocks.
    void applyContentEditable(bool editable);
    // The close bars of the rich blocks (link previews, attachment cards,
    // calendar boxes), added where a block has none.
    void addCloseButtons();
    // Every close bar stripped by the page's own command, so that what is
    // sent after it finds them gone; `taken` once the report after it is in.
    void stripCloseButtons(std::function<void()> taken);
    // Lists are made by the page as it is typed into; these ask it again.
    void checkUnorderedList();
    void checkOrderedList();
    // The element's HTML put back.
    void restoreBlock(const QString &id, const QString &html);

private:
    // command() and ask(): needsState drops an answer the page did not give.
    void send(const QString &name, const QJsonObject &arguments, bool needsState, Answer then);

    QPointer<MessageWebView> m_editor;
    ComposeDraftPageReport m_report;
    ComposeHiddenBody m_hidden;
    // The content the page reported first, at its load (a body shown in part).
    std::optional<QString> m_loadedContent;
};

} // namespace orvanta
