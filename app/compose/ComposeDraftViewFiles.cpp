// The composer's files: what is dropped, pasted or attached goes to the
// draft's upload queue (an image also into the body at once), the strip of
// tiles under the editor, link previews and attachment cards in the body, the
// alert of a failed upload and the tiles' remove buttons.
#include "compose/ComposeDraftView.h"

#include "controls/Alert.h"
#include "controls/AttachmentCollectionView.h"
#include "controls/AttachmentCollectionViewItem.h"
#include "controls/Button.h"
#include "controls/MessageWebView.h"
#include "controls/ProgressIndicator.h"
#include "controls/ViewFades.h"
#include "kit/LayoutConstraint.h"

#include "Base/Network/APIError.h"
#include "Drafts/AttachmentCommitStore.h"
#include "Drafts/Draft.h"
#include "Mail/Records/AttachmentFiles.h"
#include "Mail/Stores/MessageStore.h"
#include "Observables/Scheduler.h"
#include "Templates/HTMLTemplate.h"
#include "User/Preferences.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QWebEngineContextMenuRequest>

#include <cmath>

namespace orvanta {

namespace {

constexpr double filesFadeSeconds = 0.2;
// What a paste takes at most: a picture of more pixels, or an address text
// longer than this, is left to the page.
constexpr qint64 filesMaxPastedPixels = 50'000'000;
constexpr qsizetype filesMaxPastedAddress = 64 * 1024;
const QString filesPreviewPrefix = QStringLiteral("ov-lp-id-");
const QString filesCardPrefix = QStringLiteral("data-ov-attachment-id-");
const QString filesPastedName = QStringLiteral("image.png");

bool filesIsImageName(const QString &name)
{
    static const QMimeDatabase types;
    const QMimeType type = types.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    const auto isImage = [](const QString &mime) { return mime.startsWith(QLatin1String("image/")); };
    if (isImage(type.name()))
        return true;
    const QStringList ancestors = type.allAncestors();
    return std::any_of(ancestors.begin(), ancestors.end(), isImage);
}

bool filesIsObjectId(const QString &id)
{
    static const QRegularExpression objectId(QStringLiteral("^[0-9a-f]{24}$"));
    return objectId.match(id).hasMatch();
}

// The plain link of an address as the page holds it, escaped as text and as
// attribute value.
QString filesPlainLink(const QString &url)
{
    const QString escaped = url.toHtmlEscaped();
    return QStringLiteral("<a href=\"") + escaped + QStringLiteral("\">") + escaped + QStringLiteral("</a>");
}

// A URL in the platform's sense, relative ones too ("word"): read strictly,
// holding no white space.
bool filesIsValidUrl(const QString &text)
{
    if (text.isEmpty() || std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); }))
        return false;
    return QUrl(text, QUrl::StrictMode).isValid();
}

} // namespace

void ComposeDraftView::installFileHandlers(MessageWebView *editor)
{
    QPointer<ComposeDraftView> self(this);
    QPointer<MessageWebView> handled(editor);
    editor->setPasteHandler(
        [self, handled] { return self && handled && handled == self->m_webView && self->handlePaste(); });
    // The menu's Paste asks the composer first, like the keys.
    editor->setContextMenuBuilder([self, handled](QMenu *menu, const QWebEngineContextMenuRequest &) {
        if (!handled)
            return;
        QAction *paste = handled->pageAction(QWebEnginePage::Paste);
        if (!paste || !menu->actions().contains(paste))
            return;
        auto *ours = new QAction(paste->text(), menu);
        ours->setEnabled(paste->isEnabled());
        ours->setShortcut(paste->shortcut());
        menu->insertAction(paste, ours);
        menu->removeAction(paste);
        QObject::connect(ours, &QAction::triggered, menu, [self, handled] {
            if (!handled)
                return;
            if (!self || handled != self->m_webView || !self->handlePaste())
                handled->triggerPageAction(QWebEnginePage::Paste);
        });
    });
    const std::shared_ptr<Preferences> preferences = Preferences::sharedPreferences();
    editor->sendCommand(QStringLiteral("setLinkPreviews"),
        QJsonObject { { QStringLiteral("enabled"), !(preferences && preferences->settings().disableLinkPreviews) } });
}

void ComposeDraftView::addFile(const QUrl &url, bool inline_)
{
    if (!m_draft || !url.isLocalFile())
        return;
    const QString name = url.path().section(QLatin1Char('/'), -1);
    if (name.isEmpty())
        return;
    QUrl file = url;
    std::optional<QString> source;
    if (inline_) {
        // The page loads nothing but its draft's folder: the image shown (and
        // uploaded) is a copy there, named relative to the page.
        const QString folder = attachmentsDirectory(std::nullopt, m_draft->id);
        const QFileInfo given(url.toLocalFile());
        if (given.absolutePath() == QDir(folder).absolutePath()) {
            source = given.fileName();
        } else {
            QFile original(url.toLocalFile());
            if (original.open(QIODevice::ReadOnly)) {
                const std::optional<QUrl> copy = MessageStore::instance().saveAttachment(
                    original.readAll(), QUrl::fromLocalFile(folder + name), name);
                if (copy) {
                    file = *copy;
                    source = QFileInfo(copy->toLocalFile()).fileName();
                }
            }
        }
    }
    const AttachmentCommit commit(*m_draft, file.toString(QUrl::FullyEncoded));
    if (inline_ && source) {
        if (MessageWebView *editor = m_webView.data(); editor && !editor->isCleanedUp()) {
            QPointer<ComposeDraftView> self(this);
            QPointer<MessageWebView> asked(editor);
            editor->sendCommand(QStringLiteral("insertInlineImage"),
                QJsonObject { { QStringLiteral("id"), commit.id },
                    { QStringLiteral("src"), QString::fromUtf8(QUrl::toPercentEncoding(*source)) },
                    { QStringLiteral("atCaret"), editor->isFirstResponder() } },
                [self, asked](const std::optional<TextFormattingState> &) {
                    if (self && asked && asked == self->m_webView)
                        self->takePageState(asked);
                });
        }
        // After the insertion: the fresh report holds the image.
        saveNow(false);
    }
    AttachmentCommitStore::sharedInstance().addAttachment(commit, *m_draft, file, name, inline_, false);
}

bool ComposeDraftView::handleDrop(QDropEvent *event)
{
    const QMimeData *data = event ? event->mimeData() : nullptr;
    if (!data)
        return true;
    for (const QUrl &url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        const QFileInfo info(url.toLocalFile());
        if (info.isDir())
            continue;
        addFile(url, filesIsImageName(info.fileName()));
    }
    return true;
}

void ComposeDraftView::updateAttachments()
{
    if (!m_draft)
        return;
    QList<std::shared_ptr<Attachment>> files;
    bool local = false;
    for (const std::shared_ptr<Attachment> &attachment : m_draft->attachments) {
        if (!attachment)
            continue;
        if (!attachment->cloud)
            local = true;
        if (!attachment->inline_ && !attachment->cloud)
            files.append(attachment);
    }
    // The spinner of a template's files stops at the first local file.
    if (local && m_progressIndicator->isIndeterminate() && !m_progressIndicator->isHidden()) {
        m_progressIndicator->setIndeterminate(false);
        fadeOut(m_progressIndicator, filesFadeSeconds);
        fadeIn(m_attachmentButton, filesFadeSeconds);
    }
    // Before the first layout the strip has no width: the view's counts.
    double width = m_attachmentCollectionView->width() > 0 ? m_attachmentCollectionView->width() : this->width();
    width = std::max(width, AttachmentCollectionViewItem::MinCellWidth);
    const double rows = std::ceil(files.size() * AttachmentCollectionViewItem::MinCellWidth / width);
    m_attachmentHeight->setConstant(
        std::min(rows * AttachmentCollectionViewItem::CellHeight, 3 * AttachmentCollectionViewItem::CellHeight));
    // The same count of other files is no reason to keep the old tiles.
    const QList<std::shared_ptr<Attachment>> &shown = m_attachmentCollectionView->content();
    const bool same = std::equal(files.begin(), files.end(), shown.begin(), shown.end(),
        [](const std::shared_ptr<Attachment> &a, const std::shared_ptr<Attachment> &b) { return b && a->id == b->id; });
    if (!same)
        m_attachmentCollectionView->setContent(files);
}

bool ComposeDraftView::handlePaste()
{
    MessageWebView *editor = m_webView.data();
    const QClipboard *clipboard = QGuiApplication::clipboard();
    if (!editor || editor->isCleanedUp() || !clipboard)
        return false;
    const QMimeData *data = clipboard->mimeData();
    const QString text = data && data->hasText() ? data->text() : QString();
    if (text.startsWith(QLatin1String("http"))) {
        if (text.size() > filesMaxPastedAddress)
            return false;
        QPointer<MessageWebView> pasted(editor);
        insertLinkPreview(editor, text, false, [pasted](const QVariantMap &) {
            if (pasted)
                pasted->sendCommand(QStringLiteral("insertNewline"));
        });
        return true;
    }
    if (!text.isEmpty() && !filesIsValidUrl(text))
        return false;
    if (!data || !data->hasImage())
        return false;
    const QImage image = qvariant_cast<QImage>(data->imageData());
    if (image.isNull() || qint64(image.width()) * image.height() > filesMaxPastedPixels)
        return false;
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        if (!writer.write(image) || png.isEmpty())
            return false;
    }
    if (!m_draft)
        return false;
    const QString folder = attachmentsDirectory(std::nullopt, m_draft->id);
    const std::optional<QUrl> stored
        = MessageStore::instance().saveAttachment(png, QUrl::fromLocalFile(folder + filesPastedName), filesPastedName);
    if (!stored)
        return false;
    addFile(*stored, true);
    return true;
}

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
    webView->sendCommand(QStringLiteral("insertLinkPreview"),
        QJsonObject { { QStringLiteral("url"), url }, { QStringLiteral("id"), filesPreviewPrefix + preview->id },
            { QStringLiteral("replaceLine"), replaceLine }, { QStringLiteral("enabled"), enabled } },
        [self, asked](const std::optional<TextFormattingState> &) {
            if (self && asked && asked == self->m_webView)
                self->takePageState(asked);
        });
    if (enabled)
        fetchLinkPreview(webView, preview, url, std::move(completion));
}

void ComposeDraftView::takeLinkPreviewRequests(MessageWebView *view)
{
    if (!view || view != m_webView)
        return;
    const QJsonValue requests = view->lastStateJson().value(QLatin1String("linkPreviews"));
    if (!requests.isArray())
        return;
    for (const QJsonValue &request : requests.toArray()) {
        const QString url = request.toObject().value(QLatin1String("url")).toString();
        const QString id = request.toObject().value(QLatin1String("id")).toString();
        // The page's block id, or nothing: no other element gets filled.
        if (url.isEmpty() || !filesIsObjectId(id))
            continue;
        const std::shared_ptr<HTMLTemplate> preview = HTMLTemplate::make(url);
        preview->id = id;
        fetchLinkPreview(view, preview, url, {});
    }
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
                             if (self && asked && asked == self->m_webView)
                                 self->fillLinkPreview(asked, preview, url, completion);
                         }));
}

void ComposeDraftView::fillLinkPreview(MessageWebView *webView, const std::shared_ptr<HTMLTemplate> &preview,
    const QString &url, std::function<void(const QVariantMap &)> completion)
{
    const QString blockId = filesPreviewPrefix + preview->id;
    const QVariantMap record { { blockId, filesPlainLink(url) + QStringLiteral("</div>") } };
    QPointer<ComposeDraftView> self(this);
    QPointer<MessageWebView> asked(webView);
    webView->sendCommand(QStringLiteral("fillLinkPreview"),
        QJsonObject { { QStringLiteral("id"), blockId }, { QStringLiteral("html"), preview->toHtml() } },
        [self, asked, record, completion](const std::optional<TextFormattingState> &state) {
            if (!self || !asked || asked != self->m_webView || !state)
                return;
            self->takePageState(asked);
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
                    if (!self || !asked || asked != self->m_webView)
                        return;
                    self->takePageState(asked);
                    self->m_undoRecords.push_back({ record, self->pageEdits(), self->m_pageReport.generation });
                });
        });
}

void ComposeDraftView::insertAttachmentCard(const Attachment &attachment)
{
    MessageWebView *editor = m_webView.data();
    if (!editor || editor->isCleanedUp() || attachment.id.isEmpty())
        return;
    const std::shared_ptr<HTMLTemplate> card = HTMLTemplate::make(attachment, nullptr);
    const bool atCaret = editor->isFirstResponder();
    QPointer<ComposeDraftView> self(this);
    QPointer<MessageWebView> asked(editor);
    editor->sendCommand(QStringLiteral("insertAttachmentCard"),
        QJsonObject { { QStringLiteral("id"), filesCardPrefix + attachment.id },
            { QStringLiteral("html"), card->toAttachmentHtml() }, { QStringLiteral("atCaret"), atCaret } },
        [self, asked, atCaret](const std::optional<TextFormattingState> &state) {
            if (!self || !asked || asked != self->m_webView || !state)
                return;
            self->takePageState(asked);
            // Away from the caret the buttons come with the next editing.
            if (atCaret && asked->lastStateJson().value(QLatin1String("commandResult")) == QJsonValue(true))
                self->updateCloseButtons(false);
        });
}

void ComposeDraftView::showAttachmentError(const Error &error, const Attachment &attachment)
{
    const APIError *cause = error.as<APIError>();
    if (cause && cause->kind() == APIError::Case::badRequest)
        Alert::show(
            QStringLiteral("Could not attach ") + attachment.name, cause->displayMessage(), QStringLiteral("OK"));
    else
        Alert::show(QStringLiteral("Oh no"), QStringLiteral("There was an error attaching the file. Please try again!"),
            QStringLiteral("OK"));
}

void ComposeDraftView::attachmentCollectionViewItemButtonPressed(AttachmentCollectionViewItem *item, Button *)
{
    if (!m_draft || !item || !item->attachment())
        return;
    const QString id = item->attachment()->id;
    // One removal of a file at a time: a second press waits for nothing.
    if (m_pendingRemovals.contains(id))
        return;
    m_pendingRemovals.insert(id);
    QPointer<ComposeDraftView> self(this);
    const auto done = [self, id] {
        if (self)
            self->m_pendingRemovals.remove(id);
    };
    // The store publishes the updated draft; the strip follows from there.
    m_forever.insert(AttachmentCommitStore::sharedInstance()
                         .removeAttachment(*item->attachment(), *m_draft)
                         .observeOn(Scheduler::main())
                         .subscribe([](const Draft &) {}, [done](const Error &) { done(); }, done));
}

} // namespace orvanta
