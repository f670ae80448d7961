// The template editor's files and body fragments: files added from the
// panel and from drops, inline images, link previews and their undo,
// attachment cards, the close bars, the style sheet and the tiles' removal.
#include "controls/MessageTemplateViewController.h"

#include "controls/AttachmentCollectionViewItem.h"
#include "controls/BodyFragments.h"
#include "controls/MessageWebView.h"

#include "Calendar/CalendarAvailability.h"
#include "Drafts/AttachmentCommit.h"
#include "Drafts/AttachmentCommitStore.h"
#include "Drafts/DraftCalendarInvite.h"
#include "Mail/Records/AttachmentFiles.h"
#include "Mail/Stores/MessageStore.h"
#include "Observables/Scheduler.h"
#include "SupportingFiles/SafeFileNames.h"
#include "SupportingFiles/SystemLog.h"
#include "Templates/HTMLTemplate.h"
#include "User/Preferences.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QMimeData>
#include <QWebEnginePage>
#include <QWebEngineScript>

namespace orvanta {

QString MessageTemplateViewController::attachmentFolder() const
{
    QString folder = m_messages ? m_messages->attachmentsDirectory(std::nullopt, std::nullopt)
                                : attachmentsDirectory(std::nullopt, std::nullopt);
    // The messages folder itself comes without its slash: a name joined to
    // it would land beside it.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

int MessageTemplateViewController::pageEdits(const MessageWebView *view)
{
    if (!view)
        return 0;
    return view->lastStateJson().value(QLatin1String("composer")).toObject().value(QLatin1String("edits")).toInt();
}

void MessageTemplateViewController::installBodyHooks(MessageWebView *view)
{
    std::weak_ptr<bool> alive = m_alive;
    QPointer<MessageWebView> hooked(view);
    view->setDragOperation([this, alive, hooked](QDropEvent *event) {
        return alive.lock() && hooked && hooked == m_bodyView && performDrop(event);
    });
    view->setUndoHandler(
        [this, alive, hooked] { return alive.lock() && hooked && hooked == m_bodyView && undoTemplateChange(); });
    installPasteHooks(view);
}

void MessageTemplateViewController::addAttachment(const QUrl &url, bool inline_)
{
    // A blank form has no id to upload to until its first save.
    if (m_cleanedUp || !m_attachments || !m_template || m_template->id.isEmpty() || !url.isLocalFile())
        return;
    const QString name = url.path().section(QLatin1Char('/'), -1);
    if (name.isEmpty())
        return;
    const QFileInfo given(url.toLocalFile());
    // A pipe or a device would hold the read that follows for ever.
    if (given.exists() && !given.isFile()) {
        qCInfo(systemLog).noquote() << "Not attached, no regular file:" << name;
        return;
    }
    const AttachmentCommit commit;
    QUrl file = url;
    bool asInline = inline_;
    if (inline_) {
        // The page loads nothing but the attachment folder: the image shown
        // (and uploaded) is a copy there, named relative to the page.
        const QString folder = attachmentFolder();
        std::optional<QString> source;
        if (given.absolutePath() == QDir(folder).absolutePath()) {
            source = given.fileName();
        } else if (const QString copyName = safeFileName(name); m_messages && !copyName.isEmpty()) {
            // Named as the page's server names what it asks for, so that
            // leading dots or an overlong name still show.
            QFile original(given.filePath());
            if (original.open(QIODevice::ReadOnly)) {
                const std::optional<QUrl> copy
                    = m_messages->saveAttachment(original.readAll(), QUrl::fromLocalFile(folder + copyName), copyName);
                if (copy) {
                    file = *copy;
                    source = QFileInfo(copy->toLocalFile()).fileName();
                }
            }
        }
        if (source) {
            m_inlineImageUploading = true;
            MessageWebView *page = m_bodyView;
            if (page && !page->isCleanedUp() && page->isEditingForm())
                page->sendCommand(QStringLiteral("insertInlineImage"),
                    QJsonObject { { QStringLiteral("id"), commit.id },
                        { QStringLiteral("src"), QString::fromUtf8(QUrl::toPercentEncoding(*source)) },
                        { QStringLiteral("atCaret"), page->isFirstResponder() },
                        { QStringLiteral("attachmentId"), commit.id },
                        { QStringLiteral("templateId"), m_template->id } });
        } else {
            // Never shown, the image would leave the template at its next
            // save: it goes as a plain file.
            qCInfo(systemLog).noquote() << "An image could not be copied for the body; attached as a file:" << name;
            asInline = false;
        }
    }
    m_attachments->addAttachment(commit, *m_template, file, name, asInline, false);
}

bool MessageTemplateViewController::performDrop(QDropEvent *event)
{
    if (!m_editable || !m_store || m_cleanedUp)
        return false;
    const QMimeData *data = event ? event->mimeData() : nullptr;
    if (!data || !data->hasUrls())
        return true;
    for (const QUrl &url : droppedLocalFiles(data))
        addAttachment(url, isImageFileName(url.fileName()));
    return true;
}

void MessageTemplateViewController::insertLinkPreview(
    MessageWebView *webView, const QString &url, bool replaceLine, std::function<void(const QVariantMap &)> completion)
{
    if (m_cleanedUp || !webView || webView->isCleanedUp() || !webView->isEditingForm() || url.isEmpty())
        return;
    const std::shared_ptr<HTMLTemplate> preview = HTMLTemplate::make(url);
    const std::shared_ptr<Preferences> preferences = Preferences::sharedPreferences();
    const bool enabled = !(preferences && preferences->settings().disableLinkPreviews);
    webView->sendCommand(QStringLiteral("insertLinkPreview"),
        QJsonObject { { QStringLiteral("url"), url }, { QStringLiteral("id"), previewPrefix() + preview->id },
            { QStringLiteral("replaceLine"), replaceLine }, { QStringLiteral("enabled"), enabled } });
    if (enabled)
        fetchLinkPreview(webView, preview, url, std::move(completion));
}

void MessageTemplateViewController::fetchLinkPreview(MessageWebView *webView,
    const std::shared_ptr<HTMLTemplate> &preview, const QString &url,
    std::function<void(const QVariantMap &)> completion)
{
    std::weak_ptr<bool> alive = m_alive;
    QPointer<MessageWebView> asked(webView);
    // The fetch holds its card weakly: the subscription keeps it. A page
    // that cannot be read leaves the plain link.
    m_forever.add(preview->parseUrl(url)
                      .observeOn(Scheduler::main())
                      .subscribe(
                          [this, alive, asked, preview, url, completion](const Empty &) {
                              if (alive.lock() && !m_cleanedUp && asked && asked == m_bodyView)
                                  fillLinkPreview(asked, preview, url, completion);
                          },
                          [](const Error &error) {
                              qCInfo(systemLog).noquote() << "No preview of a link:" << error.description();
                          }));
}

void MessageTemplateViewController::fillLinkPreview(MessageWebView *webView,
    const std::shared_ptr<HTMLTemplate> &preview, const QString &url,
    std::function<void(const QVariantMap &)> completion)
{
    const QString html = preview->toHtml();
    // Only a block of ours is filled, and never with nothing.
    if (html.isEmpty() || !isBodyObjectId(preview->id))
        return;
    const QString blockId = previewPrefix() + preview->id;
    const QVariantMap record { { blockId, bodyPlainLink(url) + QStringLiteral("</div>") } };
    std::weak_ptr<bool> alive = m_alive;
    QPointer<MessageWebView> asked(webView);
    webView->sendCommand(QStringLiteral("fillLinkPreview"),
        QJsonObject {
            { QStringLiteral("id"), blockId }, { QStringLiteral("html"), html }, { QStringLiteral("url"), url } },
        [this, alive, asked, record, completion](const std::optional<TextFormattingState> &state) {
            if (!alive.lock() || m_cleanedUp || !asked || asked != m_bodyView || !state)
                return;
            // A block the user deleted meanwhile stays deleted.
            if (asked->lastStateJson().value(QLatin1String("commandResult")) != QJsonValue(true))
                return;
            refreshCloseButtons();
            if (completion)
                completion(record);
            // The record counts the edits after what the completion did (a
            // line break after a pasted preview), so that the undo key
            // finds it next.
            asked->sendCommand(QStringLiteral("composerState"), {},
                [this, alive, asked, record](const std::optional<TextFormattingState> &) {
                    if (!alive.lock() || m_cleanedUp || !asked || asked != m_bodyView)
                        return;
                    m_undoRecords.push_back({ record, pageEdits(asked), asked->lastStateGeneration() });
                });
        });
}

bool MessageTemplateViewController::undoTemplateChange()
{
    MessageWebView *page = m_bodyView;
    // A record of an older page, or one the user typed after, is the page's.
    if (!page || m_undoRecords.empty() || m_undoRecords.back().generation != page->lastStateGeneration()
        || m_undoRecords.back().edits != pageEdits(page))
        return false;
    const QVariantMap record = m_undoRecords.back().record;
    m_undoRecords.pop_back();
    undoAction(record);
    return true;
}

void MessageTemplateViewController::undoAction(const QVariantMap &record)
{
    MessageWebView *page = m_bodyView;
    if (!page || page->isCleanedUp() || !page->isEditingForm() || record.isEmpty()
        || record.constBegin().value().typeId() != QMetaType::QString)
        return;
    page->sendCommand(QStringLiteral("restoreBlock"),
        QJsonObject { { QStringLiteral("id"), record.constBegin().key() },
            { QStringLiteral("html"), record.constBegin().value().toString() } });
}

void MessageTemplateViewController::insertAttachmentCard(const Attachment &attachment)
{
    MessageWebView *page = m_bodyView;
    if (m_cleanedUp || !page || page->isCleanedUp() || !page->isEditingForm() || attachment.id.isEmpty())
        return;
    const std::shared_ptr<HTMLTemplate> card = HTMLTemplate::make(attachment, m_template ? &*m_template : nullptr);
    const bool atCaret = page->isFirstResponder();
    std::weak_ptr<bool> alive = m_alive;
    QPointer<MessageWebView> asked(page);
    page->sendCommand(QStringLiteral("insertAttachmentCard"),
        QJsonObject { { QStringLiteral("id"), cardPrefix() + attachment.id },
            { QStringLiteral("html"), card->toAttachmentHtml() }, { QStringLiteral("atCaret"), atCaret } },
        [this, alive, asked, atCaret](const std::optional<TextFormattingState> &state) {
            if (!alive.lock() || m_cleanedUp || !asked || asked != m_bodyView || !state)
                return;
            // Away from the caret the bar comes with the next refresh.
            if (atCaret && asked->lastStateJson().value(QLatin1String("commandResult")) == QJsonValue(true))
                refreshCloseButtons();
        });
}

void MessageTemplateViewController::refreshCloseButtons()
{
    MessageWebView *page = m_bodyView;
    if (!page || page->isCleanedUp() || !page->isEditingForm())
        return;
    // The library's scripts, in the application world beside the editing
    // logic: the body's own scripts never run. Their results do not matter;
    // a block that has its bar is left alone.
    for (const QString &script : { HTMLTemplate::closeButtonsJSString(), DraftCalendarInvite::closeButtonsJSString(),
             CalendarAvailability::closeButtonsJSString() })
        page->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld);
}

void MessageTemplateViewController::injectStyles()
{
    MessageWebView *page = m_bodyView;
    if (!page || page->isCleanedUp() || !page->isEditingForm())
        return;
    page->sendCommand(QStringLiteral("addStyleSheet"),
        QJsonObject { { QStringLiteral("rules"), QJsonArray::fromStringList(bodyStyleRules()) } });
}

void MessageTemplateViewController::webViewDidFinishLoad(MessageWebView *view)
{
    if (view != m_bodyView || view->isCleanedUp())
        return;
    injectStyles();
    // The page's Return rule makes previews only while they are on.
    sendLinkPreviewsSetting(view);
    // The placeholders' click rule of the page calls the selectOvVar this
    // defines, in the same world.
    view->page()->runJavaScript(MessageTemplate::placeholderJs(), QWebEngineScript::ApplicationWorld);
}

QFileDialog *MessageTemplateViewController::attachmentPanel() const
{
    return m_panel.data();
}

void MessageTemplateViewController::attachmentButtonPressed()
{
    if (m_cleanedUp)
        return;
    if (m_panel) {
        m_panel->raise();
        m_panel->activateWindow();
        return;
    }
    // Above its window, and nothing waits for it.
    auto *panel = new QFileDialog(view()->window(), QStringLiteral("Add an Attachment"));
    panel->setObjectName(QStringLiteral("attachmentPanel"));
    panel->setOption(QFileDialog::DontUseNativeDialog, true);
    panel->setFileMode(QFileDialog::ExistingFiles);
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    m_panel = panel;
    std::weak_ptr<bool> alive = m_alive;
    QObject::connect(panel, &QFileDialog::finished, this, [this, alive, panel](int result) {
        if (!alive.lock() || m_cleanedUp || result != QDialog::Accepted)
            return;
        for (const QUrl &url : panel->selectedUrls())
            addAttachment(url, false);
    });
    panel->open();
}

void MessageTemplateViewController::attachmentCollectionViewItemButtonPressed(
    AttachmentCollectionViewItem *item, Button *)
{
    // A read-only tile removes nothing.
    if (!m_editable || !m_store || m_cleanedUp || !m_attachments || !m_template || m_template->id.isEmpty() || !item
        || !item->attachment())
        return;
    const Attachment attachment = *item->attachment();
    const QString id = attachment.id;
    // One removal of a file at a time: a second press waits for nothing.
    if (m_pendingRemovals.contains(id))
        return;
    m_pendingRemovals.insert(id);
    std::weak_ptr<bool> alive = m_alive;
    const auto done = [this, alive, id] {
        if (alive.lock())
            m_pendingRemovals.remove(id);
    };
    // The store publishes the template without the file; the strip follows
    // from there.
    m_forever.add(m_attachments->removeAttachment(attachment, *m_template)
                      .observeOn(Scheduler::main())
                      .subscribe([](const MessageTemplate &) {}, [done](const Error &) { done(); }, done));
}

} // namespace orvanta
