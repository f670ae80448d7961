// The template editor's body keys, paste and links: the key monitor of Tab,
// Shift+Tab and Escape, the deletion prompt, the previews of the Return
// rule, pasted addresses, image files and pictures, and the link policy.
#include "controls/MessageTemplateViewController.h"

#include "controls/Alert.h"
#include "controls/BodyFragments.h"
#include "controls/MessageWebView.h"
#include "kit/Hotkey.h"
#include "kit/MessageBodyPage.h"
#include "kit/OpenURL.h"

#include "Mail/Stores/MessageStore.h"
#include "SupportingFiles/SystemLog.h"
#include "Templates/HTMLTemplate.h"
#include "Templates/Store/MessageTemplateStore.h"
#include "User/Preferences.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QWebEngineContextMenuRequest>

#include <algorithm>
#include <vector>

namespace orvanta {

namespace {

const QString pastedImageName = QStringLiteral("image.png");

// Whether the key press can be Tab or Escape at all, before it is translated.
bool mayBeTabOrEscape(const QKeyEvent &event)
{
    static const quint32 tabScanCode = scanCodeOf(Key::tab);
    static const quint32 escapeScanCode = scanCodeOf(Key::escape);
    const int key = event.key();
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Escape)
        return true;
    const quint32 scanCode = event.nativeScanCode();
    return scanCode != 0 && (scanCode == tabScanCode || scanCode == escapeScanCode);
}

// The one application event filter of every template editor's key monitor:
// it sees every event of the application, so the editors share one, and a
// key press that cannot be Tab or Escape goes on at once.
class TemplateKeyMonitors final : public QObject {
public:
    void add(MessageTemplateViewController *editor)
    {
        if (m_editors.empty())
            QCoreApplication::instance()->installEventFilter(this);
        m_editors.push_back(editor);
    }
    void remove(MessageTemplateViewController *editor)
    {
        const auto before = m_editors.size();
        std::erase(m_editors, editor);
        if (before != m_editors.size() && m_editors.empty())
            QCoreApplication::instance()->removeEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *press = static_cast<QKeyEvent *>(event);
        if (!mayBeTabOrEscape(*press))
            return false;
        // A handler may remove a monitor: the editors of this moment.
        const std::vector<MessageTemplateViewController *> editors = m_editors;
        for (MessageTemplateViewController *editor : editors) {
            if (std::find(m_editors.cbegin(), m_editors.cend(), editor) != m_editors.cend()
                && editor->handleTabKey(press))
                return true;
        }
        return false;
    }

private:
    std::vector<MessageTemplateViewController *> m_editors;
};

// The application's one filter, made at the first editor's monitor and kept.
TemplateKeyMonitors &templateKeyMonitors()
{
    static TemplateKeyMonitors *monitors = new TemplateKeyMonitors;
    return *monitors;
}

// The clipboard's plain text as it is now; empty when it holds none.
QString clipboardText()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    const QMimeData *data = clipboard ? clipboard->mimeData() : nullptr;
    return data && data->hasText() ? data->text() : QString();
}

// The image formats a pasted file may be in; the engine shows the first
// four as they are.
bool shownAsItIs(const QByteArray &format)
{
    return format == "png" || format == "jpeg" || format == "gif" || format == "webp";
}

bool pastableFormat(const QByteArray &format)
{
    return shownAsItIs(format) || format == "tiff" || format == "bmp";
}

std::optional<QByteArray> pngOf(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image) || png.isEmpty())
        return std::nullopt;
    return png;
}

} // namespace

void MessageTemplateViewController::addTabMonitor()
{
    if (m_tabMonitor || m_cleanedUp)
        return;
    m_tabMonitor = true;
    templateKeyMonitors().add(this);
}

bool MessageTemplateViewController::bodyIsFirstResponder() const
{
    MessageWebView *page = m_bodyView;
    if (!page || !page->isFirstResponder())
        return false;
    // The page reports its blur late or, with its window in the back, not at
    // all: the window's focus has the last word.
    const QWidget *focus = page->window()->focusWidget();
    return focus && (focus == page || page->isAncestorOf(focus));
}

bool MessageTemplateViewController::handleTabKey(QKeyEvent *event)
{
    MessageWebView *page = m_bodyView;
    // No page yet: the keys are the window's (every Tab of the main window
    // passes here).
    if (m_cleanedUp || !event || !page || page->isCleanedUp() || !page->isEditingForm())
        return false;
    if (QApplication::activeWindow() != page->window() || !bodyIsFirstResponder())
        return false;
    const std::optional<Hotkey> hotkey = Hotkey::fromEvent(*event);
    if (!hotkey)
        return false;
    if (*hotkey == Hotkey(Key::escape)) {
        if (!m_editable || !m_store || !m_template || m_template->id.isEmpty())
            return false;
        askToDeleteTemplate();
        return true;
    }
    const bool backtab = *hotkey == Hotkey(KeyModifier::shift, Key::tab);
    if (!backtab && !(*hotkey == Hotkey(Key::tab)))
        return false;
    // The list state of the page's last report: the key is decided now.
    const std::optional<TextFormattingState> &state = page->lastState();
    const bool inList = state && (state->orderedList || state->unorderedList);
    if (backtab) {
        if (inList)
            page->sendCommand(QStringLiteral("outdent"));
        else if (m_subjectField)
            m_subjectField->setFocus(Qt::BacktabFocusReason);
        return true;
    }
    page->sendCommand(inList ? QStringLiteral("indent") : QStringLiteral("insertTab"));
    return true;
}

void MessageTemplateViewController::askToDeleteTemplate()
{
    if (m_deletePromptPending || !m_template)
        return;
    m_deletePromptPending = true;
    const MessageTemplate asked = *m_template;
    std::weak_ptr<bool> alive = m_alive;
    // Not inside the key's delivery: the alert's own loop would run under it.
    QMetaObject::invokeMethod(
        this,
        [this, alive, asked] {
            if (!alive.lock())
                return;
            if (m_cleanedUp || !m_store || !m_template || m_template->id != asked.id) {
                m_deletePromptPending = false;
                return;
            }
            const QString informativeText = asked.teamId
                ? QStringLiteral("This template will be permeanently deleted for you and your team. This cannot be "
                                 "undone. Would you like to continue?")
                : QStringLiteral("Would you like to permanently delete this template? This cannot be undone.");
            Alert::show(QStringLiteral("Delete this template?"), informativeText, QStringLiteral("Ok"),
                QStringLiteral("Cancel"), [this, alive, asked] {
                    // The template asked about, whatever shows now.
                    if (alive.lock() && !m_cleanedUp && m_store)
                        m_store->delete_(asked);
                });
            if (alive.lock())
                m_deletePromptPending = false;
        },
        Qt::QueuedConnection);
}

void MessageTemplateViewController::installLinkHooks(MessageWebView *view)
{
    std::weak_ptr<bool> alive = m_alive;
    QPointer<MessageWebView> hooked(view);
    QObject::connect(view->bodyPage(), &MessageBodyPage::linkClicked, this, [this, alive, hooked](const QUrl &url) {
        if (alive.lock() && hooked)
            decidePolicyForNavigationAction(hooked, url);
    });
    QObject::connect(view->bodyPage(), &MessageBodyPage::newWindowLink, this, [this, alive, hooked](const QUrl &url) {
        if (alive.lock() && hooked)
            decidePolicyForNewWindowAction(hooked, url);
    });
}

void MessageTemplateViewController::webViewDidClickLink(MessageWebView *view, const QUrl &url)
{
    decidePolicyForNavigationAction(view, url);
}

void MessageTemplateViewController::decidePolicyForNavigationAction(MessageWebView *view, const QUrl &url)
{
    if (m_cleanedUp || !view || view != m_bodyView || view->isCleanedUp() || !url.isValid())
        return;
    const QString component = url.path().section(QLatin1Char('/'), -1);
    const bool close = component.startsWith(QLatin1String("close"));
    const bool linkOnly = !close && component.startsWith(QLatin1String("linkonly"));
    if (!close && !linkOnly) {
        openURLWithBackgroundOption(url);
        return;
    }
    // A page that cannot be edited leaves its buttons alone.
    if (!view->isEditingForm())
        return;
    std::weak_ptr<bool> alive = m_alive;
    QPointer<MessageWebView> asked(view);
    view->sendCommand(QStringLiteral("controlLink"),
        QJsonObject { { QStringLiteral("kind"), close ? QStringLiteral("close") : QStringLiteral("linkonly") },
            { QStringLiteral("id"), component.section(QLatin1Char('-'), -1) } },
        [this, alive, asked, url](const std::optional<TextFormattingState> &state) {
            if (!alive.lock() || m_cleanedUp || !asked || asked != m_bodyView || !state)
                return;
            // No such element: an ordinary link.
            if (asked->lastStateJson().value(QLatin1String("commandResult")) == QJsonValue(false))
                openURLWithBackgroundOption(url);
        });
}

void MessageTemplateViewController::decidePolicyForNewWindowAction(MessageWebView *view, const QUrl &url)
{
    if (!m_cleanedUp && view && view == m_bodyView && url.isValid())
        openURLWithBackgroundOption(url);
}

void MessageTemplateViewController::takeLinkPreviewRequests(MessageWebView *view)
{
    for (const LinkPreviewRequest &request : linkPreviewRequests(view->lastStateJson()))
        fetchLinkPreview(view, request.preview, request.url, {});
}

bool MessageTemplateViewController::handlePaste()
{
    MessageWebView *page = m_bodyView;
    if (m_cleanedUp || !m_editable || !m_store || !page || page->isCleanedUp() || !page->isEditingForm())
        return false;
    const QString address = clipboardText();
    if (address.startsWith(QLatin1String("http"))) {
        if (address.size() > maxPastedAddress)
            return false;
        QPointer<MessageWebView> pasted(page);
        insertLinkPreview(page, address, false, [pasted](const QVariantMap &) {
            if (pasted)
                pasted->sendCommand(QStringLiteral("insertNewline"));
        });
        return true;
    }
    const QString fileAddress = clipboardText();
    if (fileAddress.startsWith(QLatin1String("file://")))
        return fileAddress.size() <= maxPastedAddress && pasteImageFile(QUrl(fileAddress));
    // A picture only when there is no text at all.
    if (!clipboardText().isEmpty())
        return false;
    const QClipboard *clipboard = QGuiApplication::clipboard();
    const QMimeData *data = clipboard ? clipboard->mimeData() : nullptr;
    if (!data || !data->hasImage())
        return false;
    const QImage image = qvariant_cast<QImage>(data->imageData());
    if (image.isNull() || qint64(image.width()) * image.height() > maxPastedPixels)
        return false;
    const std::optional<QByteArray> png = pngOf(image);
    return png && addPastedImage(*png);
}

bool MessageTemplateViewController::pasteImageFile(const QUrl &url)
{
    if (!url.isValid() || !url.isLocalFile())
        return false;
    // Only a regular file of a bounded size is read: a pipe or a device
    // would hold the read for ever.
    const QFileInfo info(url.toLocalFile());
    if (!info.isFile() || info.size() > maxPastedFileBytes)
        return false;
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.read(maxPastedFileBytes + 1);
    if (bytes.isEmpty() || bytes.size() > maxPastedFileBytes)
        return false;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    if (!pastableFormat(format))
        return false;
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > maxPastedPixels)
        return false;
    const QImage image = reader.read();
    if (image.isNull())
        return false;
    if (shownAsItIs(format))
        return addPastedImage(bytes);
    // A format the page cannot show goes in as the picture it holds.
    const std::optional<QByteArray> png = pngOf(image);
    return png && addPastedImage(*png);
}

bool MessageTemplateViewController::addPastedImage(const QByteArray &bytes)
{
    // Nowhere to upload to (a blank form before its first save): the page's
    // own paste, nothing lost.
    if (!m_messages || !m_attachments || !m_template || m_template->id.isEmpty())
        return false;
    const std::optional<QUrl> stored
        = m_messages->saveAttachment(bytes, QUrl::fromLocalFile(attachmentFolder() + pastedImageName), pastedImageName);
    if (!stored) {
        qCInfo(systemLog) << "A pasted image could not be stored; pasted as the page would";
        return false;
    }
    addAttachment(*stored, true);
    return true;
}

void MessageTemplateViewController::installPasteHooks(MessageWebView *view)
{
    std::weak_ptr<bool> alive = m_alive;
    QPointer<MessageWebView> hooked(view);
    view->setPasteHandler(
        [this, alive, hooked] { return alive.lock() && hooked && hooked == m_bodyView && handlePaste(); });
    // The menu's Paste asks the editor first, like the keys.
    view->setContextMenuBuilder([this, alive, hooked](QMenu *menu, const QWebEngineContextMenuRequest &) {
        if (!hooked)
            return;
        QAction *paste = hooked->pageAction(QWebEnginePage::Paste);
        if (!paste || !menu->actions().contains(paste))
            return;
        auto *ours = new QAction(paste->text(), menu);
        ours->setEnabled(paste->isEnabled());
        ours->setShortcut(paste->shortcut());
        menu->insertAction(paste, ours);
        menu->removeAction(paste);
        QObject::connect(ours, &QAction::triggered, menu, [this, alive, hooked] {
            if (!hooked)
                return;
            if (!alive.lock() || hooked != m_bodyView || !handlePaste())
                hooked->triggerPageAction(QWebEnginePage::Paste);
        });
    });
}

void MessageTemplateViewController::sendLinkPreviewsSetting(MessageWebView *view)
{
    const std::shared_ptr<Preferences> preferences = Preferences::sharedPreferences();
    view->sendCommand(QStringLiteral("setLinkPreviews"),
        QJsonObject { { QStringLiteral("enabled"), !(preferences && preferences->settings().disableLinkPreviews) } });
}

void MessageTemplateViewController::removeTabMonitor()
{
    if (!m_tabMonitor)
        return;
    m_tabMonitor = false;
    templateKeyMonitors().remove(this);
}

} // namespace orvanta
