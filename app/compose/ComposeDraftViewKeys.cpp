// The composer's keys: the keyboard bus's composer commands, the key monitor
// that walks a template's placeholders with Tab and indents lists, the
// template chooser and the later buttons' tips.
#include "compose/ComposeDraftView.h"

#include "compose/TemplateChooserViewController.h"
#include "controls/MessageWebView.h"
#include "kit/Hotkey.h"
#include "kit/MessageBodyPage.h"
#include "popovers/GemButton.h"
#include "state/HotkeyStore.h"
#include "state/HotkeyStoreAction.h"

#include "Base/Dispatch/Dispatch.h"
#include "Drafts/Draft.h"
#include "Drafts/DraftStore.h"
#include "Observables/Scheduler.h"
#include "Templates/MessageTemplate.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWebEngineScript>

#include <algorithm>

namespace orvanta {

namespace {

constexpr double composeFocusAfterTemplateSeconds = 0.2;

// Whether the key press can be Tab at all, before it is translated.
bool mayBeTab(const QKeyEvent &event)
{
    static const quint32 tabScanCode = scanCodeOf(Key::tab);
    return event.key() == Qt::Key_Tab || event.key() == Qt::Key_Backtab
        || (event.nativeScanCode() != 0 && event.nativeScanCode() == tabScanCode);
}

// The one application event filter of every composer's key monitor: each
// filter sees every event of the application, so the composers share one,
// and a key press that cannot be Tab goes on at once.
class ComposeKeyMonitors final : public QObject {
public:
    static ComposeKeyMonitors &instance()
    {
        static ComposeKeyMonitors *monitors = new ComposeKeyMonitors;
        return *monitors;
    }
    void add(ComposeDraftView *view)
    {
        if (m_views.empty())
            QCoreApplication::instance()->installEventFilter(this);
        m_views.push_back(view);
    }
    void remove(ComposeDraftView *view)
    {
        std::erase(m_views, view);
        if (m_views.empty())
            QCoreApplication::instance()->removeEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *press = static_cast<QKeyEvent *>(event);
        if (!mayBeTab(*press))
            return false;
        // A handler may remove a monitor: the views of this moment.
        const std::vector<ComposeDraftView *> views = m_views;
        for (ComposeDraftView *view : views) {
            if (std::find(m_views.cbegin(), m_views.cend(), view) != m_views.cend()
                && view->handleKeyDown(watched, press))
                return true;
        }
        return false;
    }

private:
    std::vector<ComposeDraftView *> m_views;
};

// One composer's place in the shared monitor, for as long as it lives.
class ComposeKeyMonitor final : public QObject {
public:
    explicit ComposeKeyMonitor(ComposeDraftView *view)
        : QObject(view)
        , m_view(view)
    {
        ComposeKeyMonitors::instance().add(view);
    }
    ~ComposeKeyMonitor() override { ComposeKeyMonitors::instance().remove(m_view); }

private:
    ComposeDraftView *m_view;
};

bool composerKindHandled(HotkeyStoreAction::Kind kind)
{
    using K = HotkeyStoreAction::Kind;
    switch (kind) {
    case K::send:
    case K::alternativeSend:
    case K::sendLater:
    case K::discard:
    case K::followUpReminder:
    case K::calendarInvite:
    case K::openTemplates:
    case K::saveTemplate:
        return true;
    default:
        return false;
    }
}

} // namespace

void ComposeDraftView::setUp(ComposeDraftView *view)
{
    view->buildTree();
    view->awakeFromNib();
}

void ComposeDraftView::subscribeToHotkeys()
{
    m_forever.insert(HotkeyStore::sharedInstance()
                         .filter([](const HotkeyStoreAction &action) { return composerKindHandled(action.kind()); })
                         .observeOn(Scheduler::main())
                         .subscribe([this](const HotkeyStoreAction &action) { handleHotkey(action); }));
}

bool ComposeDraftView::editorIsFirstResponder() const
{
    MessageWebView *editor = m_bridge->editor();
    if (!editor || !editor->isFirstResponder())
        return false;
    // The page reports its blur late or, with its window in the back, not at
    // all: the window's focus has the last word.
    QWidget *focus = window()->focusWidget();
    return focus && (focus == editor || editor->isAncestorOf(focus));
}

void ComposeDraftView::handleHotkey(const HotkeyStoreAction &action)
{
    // A view in no window is its own window and has none to compare.
    if (window() != this && !window()->isActiveWindow())
        return;
    using K = HotkeyStoreAction::Kind;
    switch (action.kind()) {
    case K::send:
        if (editorIsFirstResponder())
            confirmAndSend(false);
        break;
    case K::alternativeSend:
        confirmAndSend(true);
        break;
    case K::sendLater:
        sendLaterButtonPressed();
        break;
    case K::discard:
        discardButtonPressed();
        break;
    case K::followUpReminder:
        remindButtonPressed();
        break;
    case K::calendarInvite:
        calendarButtonPressed();
        break;
    case K::openTemplates:
        if (m_draft)
            openTemplateChooser();
        break;
    case K::saveTemplate:
        saveAsTemplateButtonPressed();
        break;
    default:
        break;
    }
}

void ComposeDraftView::setUpLaterButtons()
{
    const QString separator = QStringLiteral(", ");
    if (m_sendLaterButton)
        m_sendLaterButton->setHoverTipText(
            HotkeyStoreAction(HotkeyStoreAction::Kind::sendLater).hotkeyStrings().join(separator));
    if (m_remindButton)
        m_remindButton->setHoverTipText(
            HotkeyStoreAction(HotkeyStoreAction::Kind::followUpReminder).hotkeyStrings().join(separator));
}

void ComposeDraftView::installKeyMonitor()
{
    if (m_monitor)
        return;
    m_monitor = new ComposeKeyMonitor(this);
}

void ComposeDraftView::removeTabMonitor()
{
    if (!m_monitor)
        return;
    delete m_monitor.data();
    m_monitor = nullptr;
}

bool ComposeDraftView::handleKeyDown(QObject *receiver, QKeyEvent *event)
{
    // Only this view's window, and with an editor only while it has the focus.
    // A key press goes to the active window; its receiver is not asked (it
    // may be one of the web engine's own objects, whose type cannot be read).
    Q_UNUSED(receiver);
    if (QApplication::activeWindow() != window())
        return false;
    MessageWebView *editor = m_bridge->editor();
    const bool editorFocused = editorIsFirstResponder();
    if (editor && !editorFocused)
        return false;
    const std::optional<Hotkey> hotkey = Hotkey::fromEvent(*event);
    if (!hotkey)
        return false;
    // The list state of the page's last report: the key is decided now.
    const std::optional<TextFormattingState> state = editor ? editor->lastState() : std::nullopt;
    const bool inList = state && (state->orderedList || state->unorderedList);
    const auto pageCommand = [this](const QString &name) { m_bridge->command(name); };

    if (*hotkey == Hotkey(KeyModifier::shift, Key::tab)) {
        if (editorFocused && inList)
            pageCommand(QStringLiteral("outdent"));
        else if (window() != this)
            m_recipientsView->subjectTextField()->setFocus(Qt::BacktabFocusReason);
        return true;
    }
    if (!(*hotkey == Hotkey(Key::tab)))
        return false;
    if (!editorFocused)
        return false;

    // The subject's first "{{...}}", while it has one (the line edit is its
    // own field editor; its selection counts UTF-16 units, as indexOf does).
    QLineEdit *subject = m_recipientsView->subjectTextField();
    const QString text = subject->text();
    const qsizetype open = text.indexOf(QLatin1String("{{"));
    const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1String("}}"), open + 2);
    if (open >= 0 && close >= 0 && window() != this) {
        subject->setFocus(Qt::OtherFocusReason);
        subject->setSelection(int(open), int(close + 2 - open));
        return true;
    }
    if (m_bridge->report().variables > 0)
        pageCommand(QStringLiteral("selectPlaceholder"));
    else if (inList)
        pageCommand(QStringLiteral("indent"));
    else
        pageCommand(QStringLiteral("insertTab"));
    return true;
}

void ComposeDraftView::openTemplateChooser()
{
    if (!m_draft)
        return;
    QPointer<ComposeDraftView> self(this);
    // The draft shown when the chooser opened gets the template.
    std::shared_ptr<Draft> opened = m_draft;
    TemplateChooserViewController::show(
        m_stores.templateStore(),
        [self, opened](const MessageTemplate &chosen) {
            if (self)
                self->applyTemplate(chosen, opened);
        },
        TemplateWriters { &m_stores.userStore(), &m_stores.teamStore() });
}

void ComposeDraftView::applyTemplate(const MessageTemplate &messageTemplate, const std::shared_ptr<Draft> &to)
{
    if (!to)
        return;
    // While the chooser was open the store's events may have handed the view
    // a fresh copy of the same draft: that copy, the one shown again below,
    // is the one that takes the template.
    const std::shared_ptr<Draft> target = m_draft && m_draft->id == to->id ? m_draft : to;
    DraftStore &store = m_stores.draftStore();
    MessageTemplate injected = messageTemplate;
    store.injectTemplate(*target, injected);
    store.save(*target, false);
    if (m_draft) {
        load(m_draft, m_newWindow, false);
        const bool files = std::any_of(injected.attachments.cbegin(), injected.attachments.cend(),
            [](const Attachment &attachment) { return !attachment.cloud; });
        if (files)
            store.emit(APIStoreAction<Draft, DraftStoreAction>::completed(
                DraftStoreAction::templateAttachmentsAdded(*m_draft)));
    }
    // The placeholders' click handler, in the page the template is shown in
    // (the one just loading, once its document is there).
    if (MessageWebView *editor = m_bridge->editor(); editor && !editor->isCleanedUp()) {
        QPointer<MessageWebView> page(editor);
        const QString script = MessageTemplate::placeholderJs();
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = connect(editor->bodyPage(), &QWebEnginePage::loadFinished, editor, [page, script, connection] {
            QObject::disconnect(*connection);
            if (page && !page->isCleanedUp())
                page->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld);
        });
        // A document already there gets it now; a second run only defines it again.
        editor->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld);
    }
    QPointer<ComposeDraftView> self(this);
    delay(composeFocusAfterTemplateSeconds, [self] {
        if (self)
            self->focusEditor();
    });
}

void ComposeDraftView::focusEditor()
{
    if (window() == this)
        return;
    window()->raise();
    window()->activateWindow();
    makeEditorFirstResponder();
}

} // namespace orvanta
