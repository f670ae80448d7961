#pragma once

#include "controls/FontHelpers.h"
#include "controls/MessageWebViewLayout.h"
#include "controls/TextFormatterOption.h"
#include "controls/TextFormattingState.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWebEngineView>

#include <functional>
#include <optional>

class QDropEvent;
class QKeyEvent;
class QMenu;
class QWebEngineContextMenuRequest;

namespace orvanta {

class MessageBodyPage;
class MessageWebViewEditingDelegate;
class MessageWebViewFormatter;

namespace kit {
class LayoutConstant;
class WebPageBridge;
struct WebPageReport;
} // namespace kit

// The one HTML view of every body: read-only in the message cells, editing
// in the composer and the other editors. Made with its document, the folder
// its relative references name and the container it places itself in (inset
// by the padding); it registers the folder and document with the bodies'
// profile under a token of its own and loads the document from the
// "ov-message" scheme on a MessageBodyPage. A read-only view that would be
// taller than maxViewHeight covers only what the scroll area around it
// shows. A body's own scripts never run, whatever the caller asks: the
// editing logic runs in the page's application world.
//
// A read-only view made with reportsContentHeight gets a WebPageBridge with
// resources/app/bodylayout.js: its page wraps words too long for the view
// and reports the height of its document as laid out whenever that grows
// (contentHeightReported), measured by the page itself after each load of an
// image or a font and each reflow.
//
// The editing form (made with textFormattingEnabled) adds, over the same
// locked-down page:
// - a WebPageBridge with resources/app/editor.js: commands by name, each
//   answered with the state after it, and the page's reports, each handed to
//   the editing delegate; the last state is kept;
// - the container's layout, with a place for the formatting strip above the
//   view (the strip, on a floor above, attaches itself), the view's top a
//   gap under it that the strip animates;
// - the formatting shortcuts, on the focus proxy, matched only once a strip
//   is attached and each consumed (the engine binds some of them itself);
// - focusing the element "ov-content" when the view takes the focus;
// - the drop hook and continuous spelling.
// Every creation also runs the cookie rule of the shared web profile.
//
// As a FontTraitEditor (the editing form only) its traits are those of the
// last state, and it sets them with the strip's bold, italic and underline
// commands, through the strip when one is attached so the strip follows.
class MessageWebView : public QWebEngineView, public FontTraitEditor {
    Q_OBJECT
public:
    static constexpr int defaultFontSize = 14;
    static constexpr double defaultPadding = 5.0;
    // The tallest a read-only view gets: in a taller container it covers
    // the part in view of the scroll area around it, its document scrolled
    // to match.
    static constexpr int maxViewHeight = 4096;

    struct Options {
        QString html;
        // May be empty: the document names no local files.
        QString baseFolder;
        double width = 0;
        // Accepted; the view scrolls its document either way.
        bool scrollingEnabled = true;
        QWidget *container = nullptr;
        double padding = 0;
        // Accepted from the callers that name it, and changes nothing: a
        // body's scripts (in a reply those of the quoted mail) stay off.
        bool javascriptEnabled = false;
        // The editing form.
        bool textFormattingEnabled = false;
        // Only files directly in baseFolder, none in a folder below it.
        bool flatFolder = false;
        // Read-only form: the page reports its laid-out height.
        bool reportsContentHeight = false;
        // The editing form's note kind (resources/app/note.js): the body is
        // the editable block, reports carry its height ("bodyHeight"), link
        // previews are off, and the commands "noteBody" (answered with the
        // body's inner HTML as commandResult), "setNoteBody" {html},
        // "clearPlaceholder" and "blur" are added.
        bool noteKind = false;
        MessageWebViewEditingDelegate *editingDelegate = nullptr;
    };

    explicit MessageWebView(const Options &options);
    // A read-only body.
    MessageWebView(const QString &html, const QString &baseFolder, double width, bool scrollingEnabled,
        QWidget *container, double padding = 0);
    ~MessageWebView() override;

    MessageBodyPage *bodyPage() const { return m_page; }
    const QString &token() const { return m_token; }
    bool scrollingEnabled() const { return m_scrollingEnabled; }
    QWidget *container() const { return m_container; }
    double padding() const { return m_padding; }
    bool isEditingForm() const { return m_bridge != nullptr; }

    // Called with the standard menu of a right click, before it is shown;
    // the owner takes out and redirects what it wants.
    using ContextMenuBuilder = std::function<void(QMenu *menu, const QWebEngineContextMenuRequest &request)>;
    void setContextMenuBuilder(ContextMenuBuilder builder) { m_menuBuilder = std::move(builder); }
    // The menu a right click shows now, built (not shown); for tests and the
    // context menu event.
    QMenu *buildContextMenu();

    // Editing form only. The answer runs on the main thread with the state
    // after the command, or none (no bridge, an error, the document gone);
    // never once the view is gone or cleaned up.
    using StateAnswer = std::function<void(const std::optional<TextFormattingState> &state)>;
    void sendCommand(const QString &name, const QJsonObject &arguments = {}, StateAnswer answer = {});
    kit::WebPageBridge *bridge() const { return m_bridge; }
    // The state the last report or answer carried.
    const std::optional<TextFormattingState> &lastState() const { return m_lastState; }
    // The same as the page wrote it, with what the owner reads beyond the
    // strip's state (the composer's fields), and the generation of the
    // document that sent it.
    const QJsonObject &lastStateJson() const { return m_lastStateJson; }
    quint64 lastStateGeneration() const { return m_lastStateGeneration; }
    MessageWebViewEditingDelegate *editingDelegate() const { return m_editingDelegate; }
    void setEditingDelegate(MessageWebViewEditingDelegate *delegate) { m_editingDelegate = delegate; }

    // Decides what a drop does, in place of the page; its answer is the drop's.
    using DragOperation = std::function<bool(QDropEvent *event)>;
    const DragOperation &dragOperation() const { return m_dragOperation; }
    void setDragOperation(DragOperation operation);
    // A drop on the view: the hook's answer when one is set, the page's
    // otherwise.
    bool performDragOperation(QDropEvent *event);

    // Asked at the undo key in the editing form, before the page's own undo;
    // true when it undid something (the page's undo then does not run).
    using UndoHandler = std::function<bool()>;
    void setUndoHandler(UndoHandler handler) { m_undoHandler = std::move(handler); }
    // Asked at the paste keys in the editing form, before the page pastes;
    // true when it took the paste (the page then does not paste). Middle-click
    // paste stays the engine's.
    using PasteHandler = std::function<bool()>;
    void setPasteHandler(PasteHandler handler) { m_pasteHandler = std::move(handler); }

    // Editing form: the key presses and input-method text handed to the page
    // so far that may have changed its text (typed text, the editing keys,
    // paste, cut, undo, redo). The page reports what they did later.
    int editingInputs() const { return m_editingInputs; }

    // Kept for the view's users; the view never reads it.
    bool isFirstResponder() const { return m_isFirstResponder; }
    void setIsFirstResponder(bool first) { m_isFirstResponder = first; }

    // The strip of an editing form: its widget goes above the view, corner
    // to the container's top-right corner, and formatter carries out the
    // shortcuts from then on; the view owns controller (the strip's) until
    // cleanup. Once, and only for the editing form; false otherwise.
    bool attachFormatter(QObject *controller, MessageWebViewFormatter *formatter, QWidget *strip, QWidget *corner);
    MessageWebViewFormatter *formatter() const { return m_formatter; }
    // The gap between the strip's bottom and the view's top (the padding at
    // first); none without the editing form.
    kit::LayoutConstant *topConstraint() const { return m_topConstraint; }
    void setStripHeight(double height);
    MessageWebViewLayout *editorLayout() const { return m_layout; }

    // Gives the view the keyboard focus and the document's "ov-content"
    // element the page's (editing form).
    void becomeFirstResponder();

    // Stops loading, loads the empty document, drops the strip, the
    // delegate and the bridge (unanswered commands are dropped) and gives up
    // the token; the page stays until the view goes. Twice is harmless.
    void cleanup();
    bool isCleanedUp() const { return m_cleanedUp; }

    // FontTraitEditor. The font is a default one with the last state's bold,
    // italic and underline; none before the first state, when no trait is
    // set either. A trait is set only when the last state says it differs
    // (the commands switch it), and the kept state takes the change at once,
    // so a second call before the answer does not switch it back; the answer
    // then corrects it. Underline switches whatever the state.
    std::optional<QFont> selectedFont() const override;
    void addFontTrait(FontTrait trait) override;
    void removeFontTrait(FontTrait trait) override;
    void underline() override;
    bool acceptsFormatting() const override { return isEditingForm() && !m_cleanedUp; }

Q_SIGNALS:
    // The height of the document as its page laid it out, in pixels, larger
    // than any it reported before (reportsContentHeight only).
    void contentHeightReported(double height);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void childEvent(QChildEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void makeEditingForm(const Options &options);
    void followFocusProxy();
    // Whether the key is a formatting shortcut; carries it out when perform.
    bool shortcut(const QKeyEvent &event, bool perform);
    void takeReport(const kit::WebPageReport &report);
    void setFontTrait(FontTrait trait, bool on);
    // Carries out a formatting step as the strip's button would.
    void runFormatting(TextFormatterOption::Kind kind);

    QString m_token;
    MessageBodyPage *m_page;
    bool m_scrollingEnabled;
    QPointer<QWidget> m_container;
    double m_padding;
    ContextMenuBuilder m_menuBuilder;
    kit::WebPageBridge *m_bridge = nullptr;
    kit::WebPageBridge *m_heightBridge = nullptr;
    QPointer<MessageWebViewLayout> m_layout;
    kit::LayoutConstant *m_topConstraint = nullptr;
    MessageWebViewEditingDelegate *m_editingDelegate = nullptr;
    MessageWebViewFormatter *m_formatter = nullptr;
    QPointer<QObject> m_formatterObject;
    QPointer<QWidget> m_filteredProxy;
    DragOperation m_dragOperation;
    UndoHandler m_undoHandler;
    PasteHandler m_pasteHandler;
    std::optional<TextFormattingState> m_lastState;
    QJsonObject m_lastStateJson;
    quint64 m_lastStateGeneration = 0;
    bool m_isFirstResponder = false;
    bool m_cleanedUp = false;
    int m_editingInputs = 0;
};

} // namespace orvanta
