// The composer's paste, link previews and attachment cards in the body and the
// alert of a failed upload; the files themselves are the attachment strip's.
#include "compose/ComposeDraftView.h"

#include "controls/Alert.h"
#include "controls/BodyFragments.h"
#include "controls/Button.h"
#include "controls/MessageWebView.h"

#include "Base/Network/APIError.h"
#include "Drafts/Draft.h"
#include "Mail/Records/AttachmentFiles.h"
#include "Observables/Scheduler.h"
#include "Templates/HTMLTemplate.h"
#include "User/Preferences.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QWebEngineContextMenuRequest>

#include <cmath>

namespace orvanta {

namespace {

// What a paste takes at most: a picture of more pixels, or an address text
// longer than this, is left to the page.
constexpr qint64 filesMaxPastedPixels = 50'000'000;
// The length counts UTF-16 units, and the test is a strict "greater than": a text of exactly 65536
// units still becomes a link preview, one of 65537 does not.
constexpr qsizetype filesMaxPastedAddress = 64 * 1024;
// insertLinkPreview and fillLinkPreview both build a block's id from this prefix and the
// template's id. The two must agree, or the fetched preview finds no block to fill.
const QString filesPreviewPrefix = QStringLiteral("ov-lp-id-");
const QString filesCardPrefix = QStringLiteral("data-ov-attachment-id-");

// A URL in the platform's sense, relative ones too ("word"): read strictly,
// holding no white space.
bool filesIsValidUrl(const QString &text)
{
    // "word" passes and "two words" fails, which is how handlePaste tells a picture's accompanying
    // address from ordinary prose.
    if (text.isEmpty() || std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); }))
        return false;
    return QUrl(text, QUrl::StrictMode).isValid();
}

} // namespace

void ComposeDraftView::installFileHandlers(MessageWebView *editor)
{
    // The handlers below can run after the view or the editor is gone, or after the bridge has
    // moved on to another editor, so they hold weak pointers and compare with the bridge's current
    // editor at the time of the call.
    QPointer<ComposeDraftView> self(this);
    QPointer<MessageWebView> handled(editor);
    editor->setPasteHandler(
        [self, handled] { return self && handled && handled == self->m_bridge->editor() && self->handlePaste(); });
    // The menu's Paste asks the composer first, like the keys.
    editor->setContextMenuBuilder([self, handled](QMenu *menu, const QWebEngineContextMenuRequest &) {
        if (!handled)
            return;
        // The replacement is made only where the menu really offers the page's Paste; it copies
        // that action's text, enabled state and shortcut, and belongs to the menu.
        QAction *paste = handled->pageAction(QWebEnginePage::Paste);
        if (!paste || !menu->actions().contains(paste))
            return;
        auto *ours = new QAction(paste->text(), menu);
        ours->setEnabled(paste->isEnabled());
        ours->setShortcut(paste->shortcut());
        // Insert before removing: the page's action marks the position and has to be in the menu
        // still.
        menu->insertAction(paste, ours);
        menu->removeAction(paste);
        QObject::connect(ours, &QAction::triggered, menu, [self, handled] {
            if (!handled)
                return;
            // Whatever the composer does not take goes to the page's own paste, also when the view
            // is gone or shows another editor, so the menu entry still works as long as its editor
            // lives.
            if (!self || handled != self->m_bridge->editor() || !self->handlePaste())
                handled->triggerPageAction(QWebEnginePage::Paste);
        });
    });
    // Without a preferences object link previews count as enabled; insertLinkPreview reads the
    // setting by the same rule.
    const std::shared_ptr<Preferences> preferences = Preferences::sharedPreferences();
    editor->sendCommand(QStringLiteral("setLinkPreviews"),
        QJsonObject { { QStringLiteral("enabled"), !(preferences && preferences->settings().disableLinkPreviews) } });
}

// The strip's.
void ComposeDraftView::addFile(const QUrl &url, bool inline_)
{
    m_strip->addFile(url, inline_);
}

bool ComposeDraftView::handleDrop(QDropEvent *event)
{
    return m_strip->handleDrop(event);
}

void ComposeDraftView::updateAttachments()
{
    m_strip->update();
    // The tiles are fitted after the strip's update and before the height is reported, so that the
    // report comes after both changes.
    fitStripTiles();
    reportContentHeight(false);
}

void ComposeDraftView::attachmentCollectionViewItemButtonPressed(AttachmentCollectionViewItem *item, Button *button)
{
    m_strip->attachmentCollectionViewItemButtonPressed(item, button);
}

void ComposeDraftView::insertInlineImage(const QString &id, const QString &source)
{
    MessageWebView *editor = m_bridge->editor();
    if (!editor || editor->isCleanedUp())
        return;
    m_bridge->command(QStringLiteral("insertInlineImage"),
        QJsonObject { { QStringLiteral("id"), id }, { QStringLiteral("src"), source },
            { QStringLiteral("atCaret"), editor->isFirstResponder() } });
}

// Returns true when the composer has taken the paste and false when the page should do it. Text
// starting with "http" is tried first, even if a picture lies beside it; next a picture, provided
// the text with it is empty or reads as a URL.
bool ComposeDraftView::handlePaste()
{
    MessageWebView *editor = m_bridge->editor();
    const QClipboard *clipboard = QGuiApplication::clipboard();
    if (!editor || editor->isCleanedUp() || !clipboard)
        return false;
    const QMimeData *data = clipboard->mimeData();
    const QString text = data && data->hasText() ? data->text() : QString();
    if (text.startsWith(QLatin1String("http"))) {
        if (text.size() > filesMaxPastedAddress)
            return false;
        // The line break waits for the completion, which runs once the preview is filled in; by
        // then the editor may be gone.
        QPointer<MessageWebView> pasted(editor);
        insertLinkPreview(editor, text, false, [pasted](const QVariantMap &) {
            if (pasted)
                pasted->sendCommand(QStringLiteral("insertNewline"));
        });
        // True is returned before the preview arrives: the page must not paste the address a
        // second time while the fetch runs.
        return true;
    }
    // A picture copied together with its address goes on to the picture branch, while one copied
    // together with a sentence is left to the page.
    if (!text.isEmpty() && !filesIsValidUrl(text))
        return false;
    if (!data || !data->hasImage())
        return false;
    const QImage image = qvariant_cast<QImage>(data->imageData());
    // The width is widened before multiplying, since 50000 by 50000 is 2.5 billion and overflows
    // an int. A picture of 10000 by 5000 is exactly at the limit and passes.
    if (image.isNull() || qint64(image.width()) * image.height() > filesMaxPastedPixels)
        return false;
    QByteArray png;
    {
        // The inner scope closes the writer and the buffer before the bytes are handed to the
        // strip.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        if (!writer.write(image) || png.isEmpty())
            return false;
    }
    return m_strip->addPastedPicture(png);
}

// Puts a block for the link into the page at once and, if previews are enabled, starts the fetch
// that fills it later. With previews disabled the page is still told of the link, but nothing is
// fetched and the completion does not run.
void ComposeDraftView::insertLinkPreview(
    MessageWebView *webView, const QString &url, bool replaceLine, std::function<void(const QVariantMap &)> completion)
{
    if (!webView || webView->isCleanedUp() || url.isEmpty())
        return;
    const std::shared_ptr<HTMLTemplate> preview = HTMLTemplate::make(url);
    const std::shared_ptr<Preferences> preferences = Preferences::sharedPreferences();
    const bool enabled = !(preferences && preferences->settings().disableLinkPreviews);
    QPointer<ComposeDraftView> self(this);
    QPointer<MessageWebView> asked(webView);
    // The block is requested before the fetch starts, because the fill looks it up by this id.
    webView->sendCommand(QStringLiteral("insertLinkPreview"),
        QJsonObject { { QStringLiteral("url"), url }, { QStringLiteral("id"), filesPreviewPrefix + preview->id },
            { QStringLiteral("replaceLine"), replaceLine }, { QStringLiteral("enabled"), enabled } },
        [self, asked](const std::optional<TextFormattingState> &) {
            if (self && asked && asked == self->m_bridge->editor())
                self->m_bridge->takePageState(asked);
        });
    if (enabled)
        fetchLinkPreview(webView, preview, url, std::move(completion));
}

void ComposeDraftView::takeLinkPreviewRequests(MessageWebView *view)
{
    // The null test is needed on its own: with no editor in the bridge, a null view would compare
    // equal to it.
    if (!view || view != m_bridge->editor())
        return;
    // These previews come from the page's last reported state, each with its own template, and
    // need no step after the fill.
    for (const LinkPreviewRequest &request : linkPreviewRequests(view->lastStateJson()))
        fetchLinkPreview(view, request.preview, request.url, {});
}

void ComposeDraftView::fetchLinkPreview(MessageWebView *webView, const std::shared_ptr<HTMLTemplate> &preview,
    const QString &url, std::function<void(const QVariantMap &)> completion)
{
    QPointer<ComposeDraftView> self(this);
    QPointer<MessageWebView> asked(webView);
    // The fetch holds its record weakly: the subscription keeps it.
    m_forever.insert(preview->parseUrl(url)
                         .observeOn(Scheduler::main())
                         .subscribe([self, asked, preview, url, completion](const Empty &) {
                             if (self && asked && asked == self->m_bridge->editor())
                                 self->fillLinkPreview(asked, preview, url, completion);
                         }));
}

// Replaces the block's content with the fetched HTML and, once the page confirms it, stores an
// undo record that maps the block's id to the plain link.
void ComposeDraftView::fillLinkPreview(MessageWebView *webView, const std::shared_ptr<HTMLTemplate> &preview,
    const QString &url, std::function<void(const QVariantMap &)> completion)
{
    const QString blockId = filesPreviewPrefix + preview->id;
    const QVariantMap record { { blockId, bodyPlainLink(url) + QStringLiteral("</div>") } };
    QPointer<ComposeDraftView> self(this);
    QPointer<MessageWebView> asked(webView);
    webView->sendCommand(QStringLiteral("fillLinkPreview"),
        QJsonObject { { QStringLiteral("id"), blockId }, { QStringLiteral("html"), preview->toHtml() },
            { QStringLiteral("url"), url } },
        [self, asked, record, completion](const std::optional<TextFormattingState> &state) {
            if (!self || !asked || asked != self->m_bridge->editor() || !state)
                return;
            self->m_bridge->takePageState(asked);
            // A block the user deleted meanwhile stays deleted.
            if (asked->lastStateJson().value(QLatin1String("commandResult")) != QJsonValue(true))
                return;
            self->updateCloseButtons(false);
            if (completion)
                completion(record);
            // The record counts the edits after what the completion did (a
            // line break after a pasted preview), so that the undo key finds
            // it next.
            asked->sendCommand(
                QStringLiteral("composerState"), {}, [self, asked, record](const std::optional<TextFormattingState> &) {
                    if (!self || !asked || asked != self->m_bridge->editor())
                        return;
                    // The state has to be taken first, since the edit count and the generation are
                    // read from the bridge right after.
                    self->m_bridge->takePageState(asked);
                    self->m_undoRecords.push_back(
                        { record, self->m_bridge->pageEdits(), self->m_bridge->report().generation });
                });
        });
}

void ComposeDraftView::insertAttachmentCard(const Attachment &attachment)
{
    MessageWebView *editor = m_bridge->editor();
    if (!editor || editor->isCleanedUp() || attachment.id.isEmpty())
        return;
    const std::shared_ptr<HTMLTemplate> card = HTMLTemplate::make(attachment, nullptr);
    // The focus is read once, before the request, so the page and the reply act on the same answer
    // even if the focus moves in between.
    const bool atCaret = editor->isFirstResponder();
    QPointer<ComposeDraftView> self(this);
    m_bridge->ask(QStringLiteral("insertAttachmentCard"),
        QJsonObject { { QStringLiteral("id"), filesCardPrefix + attachment.id },
            { QStringLiteral("html"), card->toAttachmentHtml() }, { QStringLiteral("atCaret"), atCaret } },
        [self, atCaret](MessageWebView *asked, const std::optional<TextFormattingState> &) {
            // Away from the caret the buttons come with the next editing.
            if (self && atCaret && asked->lastStateJson().value(QLatin1String("commandResult")) == QJsonValue(true))
                self->updateCloseButtons(false);
        });
}

void ComposeDraftView::showAttachmentError(const Error &error, const Attachment &attachment)
{
    // The cast gives null for other error types. Only a bad request shows the API's own message
    // with the file's name; every other failure gets the general text.
    const APIError *cause = error.as<APIError>();
    if (cause && cause->kind() == APIError::Case::badRequest)
        Alert::show(
            QStringLiteral("Could not attach ") + attachment.name, cause->displayMessage(), QStringLiteral("OK"));
    else
        Alert::show(QStringLiteral("Oh no"), QStringLiteral("There was an error attaching the file. Please try again!"),
            QStringLiteral("OK"));
}

} // namespace orvanta
