#include "controls/MessageWebView.h"

#include "controls/MessageWebViewEditingDelegate.h"
#include "controls/MessageWebViewFormatter.h"
#include "controls/MessageWebViewLayout.h"
#include "controls/ViewFades.h"
#include "kit/Hotkey.h"
#include "kit/LayoutConstant.h"
#include "kit/MessageBodyPage.h"
#include "kit/MessageBodyProfile.h"
#include "kit/SharedWebProfile.h"
#include "kit/WebPageBridge.h"
#include "state/HotkeyStore.h"
#include "state/HotkeyStoreAction.h"

#include <QAbstractScrollArea>
#include <QChildEvent>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include <algorithm>
#include <cmath>
#include <utility>

namespace orvanta {

namespace {

// Whether the key press may change the text of an editable page.
bool messageWebViewKeyMayEdit(const QKeyEvent &event)
{
    switch (event.key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    default:
        break;
    }
    if (event.matches(QKeySequence::Paste) || event.matches(QKeySequence::Cut) || event.matches(QKeySequence::Undo)
        || event.matches(QKeySequence::Redo))
        return true;
    // A shortcut's letter types nothing; AltGr comes as Ctrl+Alt on some systems.
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if ((modifiers & (Qt::ControlModifier | Qt::MetaModifier)) && !(modifiers & Qt::AltModifier))
        return false;
    const QString text = event.text();
    return !text.isEmpty() && text.front().isPrint();
}

// Keeps a read-only view inset in its container. A container taller than
// MessageWebView::maxViewHeight (a long body at its measured height) gets a
// view over the part of it in view of the scroll area around it, at most
// that tall, its document scrolled to the same place: the engine lays out
// and draws what a view's size covers, and a view as tall as a long body
// held hundreds of megabytes of pixels in each process.
class BodySliceKeeper final : public QObject {
public:
    BodySliceKeeper(MessageWebView *view, QWidget *container, int margin)
        : QObject(view)
        , m_view(view)
        , m_container(container)
        , m_margin(margin)
    {
        view->setParent(container);
        // A new document starts at the top: the place is set again after a load.
        connect(view, &QWebEngineView::loadFinished, this, [this] {
            if (m_scrolled > 0)
                scrollTo(std::exchange(m_scrolled, -1));
        });
        apply();
        if (container->isVisible())
            view->show();
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::Show:
        case QEvent::ParentChange:
            apply();
            break;
        default:
            break;
        }
        return false;
    }

private:
    // The viewport of the nearest scroll area around the container, watched
    // with every widget between them; none outside one.
    QWidget *watchedViewport()
    {
        QWidget *viewport = nullptr;
        for (QWidget *widget = m_container; widget; widget = widget->parentWidget()) {
            if (!m_watched.contains(widget)) {
                widget->installEventFilter(this);
                m_watched.append(widget);
            }
            auto *area = qobject_cast<QAbstractScrollArea *>(widget->parentWidget());
            if (area && area->viewport() == widget) {
                viewport = widget;
                break;
            }
        }
        m_watched.removeAll(QPointer<QWidget>());
        return viewport;
    }

    void apply()
    {
        if (!m_container || m_view->parentWidget() != m_container)
            return;
        const QRect inside = m_container->rect().adjusted(m_margin, m_margin, -m_margin, -m_margin);
        QWidget *viewport = watchedViewport();
        if (inside.height() <= MessageWebView::maxViewHeight) {
            m_view->setGeometry(inside);
            scrollTo(0);
            return;
        }
        holdStill();
        QRect shown = inside;
        if (viewport)
            shown &= QRect(-m_container->mapTo(viewport, QPoint(0, 0)), viewport->size());
        // Out of view: one line at the nearest end, ready to be scrolled to.
        const int top = shown.isEmpty() ? std::clamp(m_view->y(), inside.top(), inside.bottom()) : shown.top();
        const int height = shown.isEmpty() ? 1 : std::min(shown.height(), MessageWebView::maxViewHeight);
        m_view->setGeometry(inside.left(), top, inside.width(), height);
        scrollTo(top - inside.top());
    }

    // A document the view does not scroll itself: the wheel and the keys go
    // to the list around it, and only the slice moves the document.
    void holdStill()
    {
        if (m_still)
            return;
        m_still = true;
        const QString source = QStringLiteral("(function(){var s=document.createElement('style');"
                                              "s.textContent='html{overflow:hidden !important}';"
                                              "(document.head||document.documentElement).appendChild(s);})()");
        QWebEngineScript still;
        still.setName(QStringLiteral("ov-slice"));
        still.setInjectionPoint(QWebEngineScript::DocumentReady);
        still.setWorldId(QWebEngineScript::ApplicationWorld);
        still.setSourceCode(source);
        m_view->page()->scripts().insert(still);
        m_view->page()->runJavaScript(source, QWebEngineScript::ApplicationWorld);
    }

    void scrollTo(int offset)
    {
        if (offset == m_scrolled)
            return;
        m_scrolled = offset;
        m_view->page()->runJavaScript(
            QStringLiteral("window.scrollTo(0,%1)").arg(offset), QWebEngineScript::ApplicationWorld);
    }

    MessageWebView *m_view;
    QPointer<QWidget> m_container;
    int m_margin;
    QList<QPointer<QWidget>> m_watched;
    int m_scrolled = 0;
    bool m_still = false;
};

} // namespace

MessageWebView::MessageWebView(const Options &options)
    : QWebEngineView(options.container)
    , m_token(MessageBodyProfile::registerFolder(options.baseFolder, options.html.toUtf8(), !options.flatFolder))
    // Parented below: its arrival as a child would reach childEvent before
    // the members it reads are set.
    , m_page(new MessageBodyPage(m_token, false))
    , m_scrollingEnabled(options.scrollingEnabled)
    , m_container(options.container)
    , m_padding(options.padding)
    , m_editingDelegate(options.editingDelegate)
{
    m_page->setParent(this);
    // Cookies of the program's own pages are the service's alone.
    SharedWebProfile::applyCookieRule();
    setPage(m_page);
    QWebEngineSettings *settings = m_page->settings();
    settings->setFontSize(QWebEngineSettings::DefaultFontSize, defaultFontSize);
    const QString family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    settings->setFontFamily(QWebEngineSettings::StandardFont, family);
    settings->setFontFamily(QWebEngineSettings::SansSerifFont, family);
    settings->setFontFamily(QWebEngineSettings::SerifFont, family);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    resize(int(options.width), 0);
    if (options.textFormattingEnabled)
        makeEditingForm(options);
    else if (m_container)
        new BodySliceKeeper(this, m_container, int(options.padding));
    if (!options.textFormattingEnabled && options.reportsContentHeight) {
        // Before the load: its scripts go in at the document's creation.
        m_heightBridge = new kit::WebPageBridge(m_page, { QStringLiteral(":/app/bodylayout.js") }, this);
        connect(m_heightBridge, &kit::WebPageBridge::reported, this, [this](const kit::WebPageReport &report) {
            const QJsonValue height = report.state.value(QLatin1String("height"));
            if (!m_cleanedUp && height.isDouble() && std::isfinite(height.toDouble()) && height.toDouble() >= 0)
                Q_EMIT contentHeightReported(height.toDouble());
        });
    }
    if (m_container)
        show();
    m_page->loadDocument();
}

MessageWebView::MessageWebView(const QString &html, const QString &baseFolder, double width, bool scrollingEnabled,
    QWidget *container, double padding)
    : MessageWebView(Options { html, baseFolder, width, scrollingEnabled, container, padding })
{
}

MessageWebView::~MessageWebView()
{
    // No answer or report reaches anyone from here on.
    m_cleanedUp = true;
    if (m_bridge)
        m_bridge->detach();
    if (m_heightBridge)
        m_heightBridge->detach();
    if (m_filteredProxy)
        m_filteredProxy->removeEventFilter(this);
    MessageBodyProfile::unregisterToken(m_token);
    // The container may take another view.
    delete m_layout.data();
    // The page before the view it draws in.
    delete m_page;
}

void MessageWebView::makeEditingForm(const Options &options)
{
    QStringList scripts { QStringLiteral(":/app/editor.js") };
    if (options.noteKind)
        scripts << QStringLiteral(":/app/note.js");
    m_bridge = new kit::WebPageBridge(m_page, scripts, this);
    connect(m_bridge, &kit::WebPageBridge::reported, this, &MessageWebView::takeReport);
    if (m_container) {
        // An earlier editor's, whose view is gone or going.
        delete dynamic_cast<MessageWebViewLayout *>(m_container->layout());
        m_layout = new MessageWebViewLayout(m_container, this, options.padding);
        m_layout->setGap(options.padding);
    }
    m_topConstraint = new kit::LayoutConstant(options.padding, this);
    QPointer<MessageWebViewLayout> layout(m_layout);
    m_topConstraint->setApply([layout](double gap) {
        if (layout)
            layout->setGap(gap);
    });
    followFocusProxy();
}

QMenu *MessageWebView::buildContextMenu()
{
    QMenu *menu = createStandardContextMenu();
    if (const QWebEngineContextMenuRequest *request = lastContextMenuRequest(); request && m_menuBuilder)
        m_menuBuilder(menu, *request);
    return menu;
}

void MessageWebView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = buildContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void MessageWebView::sendCommand(const QString &name, const QJsonObject &arguments, StateAnswer answer)
{
    if (m_cleanedUp)
        return;
    if (!m_bridge) {
        if (answer)
            answer(std::nullopt);
        return;
    }
    QPointer<MessageWebView> view(this);
    m_bridge->send(name, arguments, [view, answer](const std::optional<QJsonObject> &state) {
        if (!view || view->m_cleanedUp)
            return;
        std::optional<TextFormattingState> read;
        if (state) {
            read = TextFormattingState::fromJson(*state);
            view->m_lastState = read;
            view->m_lastStateJson = *state;
            view->m_lastStateGeneration = view->m_bridge ? view->m_bridge->generation() : 0;
        }
        if (answer)
            answer(read);
    });
}

void MessageWebView::takeReport(const kit::WebPageReport &report)
{
    if (m_cleanedUp)
        return;
    // The engine may have bound another render widget since: the keys that
    // follow (the focus report comes before them) go to its proxy.
    followFocusProxy();
    m_lastState = TextFormattingState::fromJson(report.state);
    m_lastStateJson = report.state;
    m_lastStateGeneration = m_bridge ? m_bridge->generation() : 0;
    // A delegate may clean the view up, or let it go, in any of these.
    QPointer<MessageWebView> view(this);
    auto delegate = [&view]() -> MessageWebViewEditingDelegate * {
        return view && !view->m_cleanedUp ? view->m_editingDelegate : nullptr;
    };
    if (report.loaded && delegate())
        delegate()->webViewDidFinishLoad(this);
    if (report.focusIn && delegate())
        delegate()->webViewShouldBeginEditing(this);
    if (report.focusIn && delegate())
        delegate()->webViewDidBeginEditing(this);
    if (report.input && delegate())
        delegate()->webViewDidChange(this);
    if (report.selection && delegate())
        delegate()->webViewDidChangeSelection(this);
    if (report.focusOut && delegate())
        delegate()->webViewDidEndEditing(this);
    if (const QJsonValue link = report.state.value(QLatin1String("clickedLink")); link.isString() && delegate())
        delegate()->webViewDidClickLink(this, QUrl(link.toString()));
}

std::optional<QFont> MessageWebView::selectedFont() const
{
    if (!acceptsFormatting() || !m_lastState)
        return std::nullopt;
    QFont font;
    font.setBold(m_lastState->bold);
    font.setItalic(m_lastState->italic);
    font.setUnderline(m_lastState->underline);
    return font;
}

void MessageWebView::addFontTrait(FontTrait trait)
{
    setFontTrait(trait, true);
}

void MessageWebView::removeFontTrait(FontTrait trait)
{
    setFontTrait(trait, false);
}

void MessageWebView::setFontTrait(FontTrait trait, bool on)
{
    if (!acceptsFormatting() || !m_lastState)
        return;
    bool &shown = trait == FontTrait::bold ? m_lastState->bold : m_lastState->italic;
    if (shown == on)
        return;
    shown = on;
    runFormatting(trait == FontTrait::bold ? TextFormatterOption::Kind::bold : TextFormatterOption::Kind::italics);
}

void MessageWebView::underline()
{
    if (!acceptsFormatting())
        return;
    if (m_lastState)
        m_lastState->underline = !m_lastState->underline;
    runFormatting(TextFormatterOption::Kind::underline);
}

void MessageWebView::runFormatting(TextFormatterOption::Kind kind)
{
    const TextFormatterOption option = TextFormatterOption::plain(kind);
    if (m_formatter) {
        m_formatter->apply(option);
        return;
    }
    const TextFormatterOption::Command command = option.command();
    sendCommand(command.name, command.arguments);
}

bool MessageWebView::attachFormatter(
    QObject *controller, MessageWebViewFormatter *formatter, QWidget *strip, QWidget *corner)
{
    if (!m_bridge || m_cleanedUp || m_formatter || !formatter)
        return false;
    m_formatter = formatter;
    m_formatterObject = controller;
    if (controller)
        controller->setParent(this);
    if (m_layout) {
        if (strip)
            strip->setParent(m_container);
        if (corner)
            corner->setParent(m_container);
        m_layout->setStrip(strip, corner);
    }
    return true;
}

void MessageWebView::setStripHeight(double height)
{
    if (m_layout)
        m_layout->setStripHeight(height);
}

void MessageWebView::becomeFirstResponder()
{
    // The keys go where the window's focus is: the page's focus alone would
    // leave them with the widget that had it.
    if (!hasFocus() && !(focusProxy() && focusProxy()->hasFocus()))
        setFocus(Qt::OtherFocusReason);
    sendCommand(QStringLiteral("focusContent"));
}

void MessageWebView::cleanup()
{
    if (m_cleanedUp)
        return;
    m_cleanedUp = true;
    // The strip and its pop-over go; their views stay in the container.
    m_formatter = nullptr;
    if (QObject *controller = m_formatterObject.data()) {
        m_formatterObject = nullptr;
        controller->deleteLater();
    }
    m_editingDelegate = nullptr;
    m_dragOperation = {};
    m_pasteHandler = {};
    if (m_bridge)
        m_bridge->detach();
    if (m_heightBridge)
        m_heightBridge->detach();
    // The page refuses every navigation after its document: stopping is
    // the last it is asked.
    m_page->triggerAction(QWebEnginePage::Stop);
    MessageBodyProfile::unregisterToken(m_token);
}

void MessageWebView::setDragOperation(DragOperation operation)
{
    m_dragOperation = std::move(operation);
    if (m_dragOperation)
        setAcceptDrops(true);
}

bool MessageWebView::performDragOperation(QDropEvent *event)
{
    if (m_dragOperation && !m_cleanedUp) {
        const DragOperation operation = m_dragOperation;
        event->setAccepted(operation(event));
        return event->isAccepted();
    }
    QWebEngineView::dropEvent(event);
    return event->isAccepted();
}

void MessageWebView::dropEvent(QDropEvent *event)
{
    // A drop finds the first widget that accepts drops: the view or its proxy.
    performDragOperation(event);
}

void MessageWebView::childEvent(QChildEvent *event)
{
    QWebEngineView::childEvent(event);
    // The engine puts its focus proxy in when it makes its render widget,
    // and may replace it.
    if (m_bridge && (event->added() || event->removed())) {
        QPointer<MessageWebView> view(this);
        QMetaObject::invokeMethod(
            this,
            [view] {
                if (view)
                    view->followFocusProxy();
            },
            Qt::QueuedConnection);
    }
}

bool MessageWebView::event(QEvent *event)
{
    // The engine binds a render widget through the view's layout, as the
    // focus proxy, also one it made a child of the view before: once the
    // layout has taken it, the proxy is the one to follow.
    if (event->type() == QEvent::LayoutRequest && m_bridge)
        followFocusProxy();
    return QWebEngineView::event(event);
}

void MessageWebView::followFocusProxy()
{
    QWidget *proxy = focusProxy();
    if (proxy == m_filteredProxy)
        return;
    if (m_filteredProxy)
        m_filteredProxy->removeEventFilter(this);
    m_filteredProxy = proxy;
    if (proxy)
        proxy->installEventFilter(this);
}

bool MessageWebView::shortcut(const QKeyEvent &event, bool perform)
{
    if (!m_formatter || m_cleanedUp)
        return false;
    const std::optional<Hotkey> hotkey = Hotkey::fromEvent(event);
    if (!hotkey)
        return false;
    const KeyModifiers command { KeyModifier::command };
    const KeyModifiers commandShift { KeyModifier::command, KeyModifier::shift };
    std::function<void()> action;
    if (hotkey->modifiers == commandShift) {
        if (hotkey->key == Key::o)
            action = [] { HotkeyStore::sharedInstance().emit(HotkeyStoreAction::Kind::openTemplates); };
        else if (hotkey->key == Key::v)
            action = [this] { m_page->triggerAction(QWebEnginePage::PasteAndMatchStyle); };
    } else if (hotkey->modifiers == command) {
        MessageWebViewFormatter *formatter = m_formatter;
        switch (hotkey->key) {
        case Key::b:
            action = [formatter] { formatter->apply(TextFormatterOption::plain(TextFormatterOption::Kind::bold)); };
            break;
        case Key::i:
            action = [formatter] { formatter->apply(TextFormatterOption::plain(TextFormatterOption::Kind::italics)); };
            break;
        case Key::u:
            action
                = [formatter] { formatter->apply(TextFormatterOption::plain(TextFormatterOption::Kind::underline)); };
            break;
        case Key::rightBracket:
            action = [formatter] { formatter->apply(TextFormatterOption::plain(TextFormatterOption::Kind::indent)); };
            break;
        case Key::leftBracket:
            action = [formatter] { formatter->apply(TextFormatterOption::plain(TextFormatterOption::Kind::outdent)); };
            break;
        case Key::k:
            action = [formatter] { formatter->showHyperlinkPopover(); };
            break;
        case Key::equals:
            action = [formatter] { formatter->increaseFontSize(); };
            break;
        case Key::minus:
            action = [formatter] { formatter->reduceFontSize(); };
            break;
        default:
            break;
        }
    }
    if (!action)
        return false;
    if (perform)
        action();
    return true;
}

bool MessageWebView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_filteredProxy)
        return QWebEngineView::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Ours before any application shortcut of the same keys.
        if (shortcut(*static_cast<QKeyEvent *>(event), false)) {
            event->accept();
            return true;
        }
        break;
    case QEvent::KeyPress:
        if (!m_cleanedUp && messageWebViewKeyMayEdit(*static_cast<QKeyEvent *>(event)))
            ++m_editingInputs;
        // Consumed: the engine would apply bold, italics and underline a
        // second time.
        if (shortcut(*static_cast<QKeyEvent *>(event), true))
            return true;
        // The owner's undo step goes before the page's.
        if (m_undoHandler && !m_cleanedUp && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Undo)
            && m_undoHandler())
            return true;
        // The owner's paste first; a paste it leaves goes on to the page.
        if (m_pasteHandler && !m_cleanedUp && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Paste)
            && m_pasteHandler())
            return true;
        break;
    case QEvent::InputMethod: {
        const auto *input = static_cast<QInputMethodEvent *>(event);
        if (!m_cleanedUp && (!input->commitString().isEmpty() || !input->preeditString().isEmpty()))
            ++m_editingInputs;
        break;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove:
        // Files are the hook's to take, whatever the page would say.
        if (m_dragOperation && !m_cleanedUp) {
            auto *drag = static_cast<QDragMoveEvent *>(event);
            if (drag->mimeData() && drag->mimeData()->hasUrls()) {
                drag->acceptProposedAction();
                return true;
            }
        }
        break;
    case QEvent::Drop:
        if (m_dragOperation && !m_cleanedUp) {
            performDragOperation(static_cast<QDropEvent *>(event));
            return true;
        }
        break;
    case QEvent::FocusIn:
        if (!m_cleanedUp)
            becomeFirstResponder();
        break;
    default:
        break;
    }
    return QWebEngineView::eventFilter(watched, event);
}

} // namespace orvanta
