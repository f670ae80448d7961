#pragma once

#include "controls/AttachmentCollectionViewItemDelegate.h"
#include "controls/MessageWebView.h"
#include "controls/MessageWebViewEditingDelegate.h"
#include "kit/ViewController.h"

#include "Observables/CancelableDisposable.h"
#include "Observables/CompositeDisposable.h"
#include "Observables/PublishSubject.h"
#include "Templates/MessageTemplate.h"
#include "Templates/Store/TemplateSaveStatus.h"

#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QDropEvent;
class QFileDialog;
class QKeyEvent;
class QLabel;
class QLineEdit;

namespace orvanta {

class AttachmentCollectionView;
class AttachmentCommitStore;
struct Attachment;
struct AttachmentCommitAction;
class Button;
class DesignableView;
class HTMLTemplate;
class ImageView;
class MessageStore;
class MessageTemplateStore;
class ProgressIndicator;
class TeamStore;
class UserStore;

// The template editor: the sharing banner, a template's name and subject in
// fields and its body in a locked-down view (a colleague's body is hostile:
// its scripts never run). Over a store (the templates pane) it edits: every
// change of the name, the subject or the body is saved a second after the
// typing pauses, and a label says "Saving...", "Saved!" or what failed.
// Without one (the chooser's preview) it only shows. The banner says whether
// the template is private or shared and shares it with the user's team.
//
// The editor writes its own fragments into the body: inline images, link
// previews, attachment cards, the close bars of previews, cards and calendar
// blocks, and, at each load, its style sheet and the placeholders' click
// handler. Files come from the attachment button's panel and from drops on
// the body and go to the upload queue; the strip shows the template's plain
// files as tiles that remove them. The pages show files of the common
// attachment folder only, so an image from elsewhere is shown (and
// uploaded) from its copy there.
//
// In the body the editor takes some keys before the page: Tab indents a list
// item or types a tab, Shift+Tab outdents one or goes back to the subject,
// Escape offers to delete the template. An address alone on its line becomes
// a link preview at Return; a pasted address, image file or picture becomes a
// preview or an inline image. The close and link-only buttons of previews and
// cards act in the page; every other link opens outside, web and mail links
// only. Main thread only.
class MessageTemplateViewController : public ViewController,
                                      public MessageWebViewEditingDelegate,
                                      public AttachmentCollectionViewItemDelegate {
public:
    // What the editing owner hands in; each outlives the editor. Without
    // teams or users the banner knows no team; without attachments no
    // upload is followed and no file is added; without messages an image
    // from outside the attachment folder is added as a plain file.
    struct Stores {
        MessageTemplateStore *templates = nullptr;
        TeamStore *teams = nullptr;
        UserStore *users = nullptr;
        AttachmentCommitStore *attachments = nullptr;
        MessageStore *messages = nullptr;
    };

    static constexpr int bannerHeight = 38;
    static constexpr double autoSaveSeconds = 1.0;
    static constexpr double statusDebounceSeconds = 0.3;
    static constexpr double statusFadeSeconds = 0.3;
    static constexpr double savedShownSeconds = 1.5;
    static constexpr double inlineImageWaitSeconds = 3.0;
    // A page that does not answer for its content: its last report is used.
    static constexpr double contentAnswerSeconds = 1.0;
    static constexpr double deletedFadeSeconds = 0.2;
    static constexpr double bannerFadeSeconds = 0.3;
    static constexpr double uploadFadeSeconds = 0.2;
    static constexpr int maxStripRows = 3;
    static constexpr int maxFieldLength = 32767;
    // What a paste takes over at most: a longer address text, a picture of
    // more pixels or a larger image file goes to the page's own paste.
    static constexpr qsizetype maxPastedAddress = 64 * 1024;
    static constexpr qint64 maxPastedPixels = 50'000'000;
    static constexpr qint64 maxPastedFileBytes = 50 * 1024 * 1024;
    static QString contentId() { return QStringLiteral("ov-content"); }
    static QString inlinePrefix() { return QStringLiteral("ov-inline-id-"); }
    static QString previewPrefix() { return QStringLiteral("ov-lp-id-"); }
    static QString cardPrefix() { return QStringLiteral("data-ov-attachment-id-"); }

    // A preview: nothing is edited or saved.
    explicit MessageTemplateViewController(QObject *parent = nullptr);
    // An editor saving through the store, which outlives it.
    MessageTemplateViewController(MessageTemplateStore &store, QObject *parent = nullptr);
    MessageTemplateViewController(const Stores &stores, QObject *parent = nullptr);
    ~MessageTemplateViewController() override;

    // Fills the editor from the template, or makes it a blank form for none.
    // A change still waiting for its save is saved first, for the template
    // it was made in. The body's page is made again unless the template,
    // its body and the flag are the same.
    void loadTemplate(const std::optional<MessageTemplate> &messageTemplate, bool editable = true);
    // The template edited; none for a blank form not yet saved.
    const std::optional<MessageTemplate> &template_() const { return m_template; }
    bool isEditable() const { return m_editable; }
    // Attaches the formatting strip to each editing page made from now on;
    // none (the chooser's) leaves pages without one.
    void setFormatterMaker(std::function<void(MessageWebView *)> maker) { m_formatterMaker = std::move(maker); }
    // Starts saving and following the store and the body's key monitor,
    // once, by the editing owner; nothing without a store.
    void createSubscriptions();
    // Puts the editor into the application's key monitor of template
    // editors, until cleanup.
    void addTabMonitor();
    bool hasTabMonitor() const { return m_tabMonitor; }
    // A key press the monitor hands over: true when the editor took it. It
    // acts only while its window is the active one and the body has the
    // focus; a key no shortcut names, and every key before a page is there,
    // goes on.
    bool handleTabKey(QKeyEvent *event);
    // The body has the keyboard focus: the page says so, and its window's
    // focus widget is the body.
    bool bodyIsFirstResponder() const;
    // The sharing banner bannerHeight high (true) or collapsed (false), at
    // once; what it shows stays.
    void toggleBannerWithShow(bool show);
    // The banner's area, bannerHeight or 0 high; the banner inside it fades.
    QWidget *bannerArea();
    DesignableView *bannerView();
    QLabel *bannerLabel();
    Button *shareButton();
    Button *dismissBannerButton();
    ImageView *avatarImageView();
    QLabel *teamLabel();
    bool bannerDismissed() const { return m_bannerDismissed; }
    // The banner's texts, button and the "Shared by" line from the current
    // team and the template.
    void updateBanner();
    // Shares the template with the user's team; a failure says so in red.
    void shareTemplate();
    // The banner fades out and stays closed for the editor's life.
    void dismissBanner();

    AttachmentCollectionView *attachmentCollectionView();
    Button *attachmentButton();
    ProgressIndicator *progressIndicator();
    // The strip lists the template's files that are neither inline nor in
    // the cloud, as high as their rows at its width, three rows at most.
    void reloadAttachments();
    // The strip's height for count files at width (0: as high as it gets).
    static int stripHeight(int count, int width);
    void handleAttachmentCommitAction(const AttachmentCommitAction &action);

    // The file into the template's upload queue. Inline, an image goes into
    // the body too: at the caret while the body has the focus, else after
    // its last content, shown from its copy in the attachment folder (an
    // image whose copy cannot be made goes as a plain file). Nothing without
    // a template that has an id or for a file that is no regular local file.
    void addAttachment(const QUrl &url, bool inline_ = false);
    // A drop on the body: refused while not editable; otherwise every local
    // file in order, folders skipped, images inline, and taken.
    bool performDrop(QDropEvent *event);
    // The address as a plain link at the caret (replaceLine: the caret's
    // line emptied first); unless previews are off, in a block that the
    // page's preview fills once read. Filled, the block's undo record is
    // kept for the undo key and handed to completion.
    void insertLinkPreview(MessageWebView *webView, const QString &url, bool replaceLine,
        std::function<void(const QVariantMap &)> completion = {});
    // The card of a cloud attachment: at the caret with its close bar while
    // the body has the focus, else appended (its bar at the next refresh).
    void insertAttachmentCard(const Attachment &attachment);
    // The close bars of the body's previews, cards and calendar blocks,
    // added where a block has none.
    void refreshCloseButtons();
    // The editor's style sheet into the loaded page.
    void injectStyles();
    // The record's block back to its plain link.
    void undoAction(const QVariantMap &record);
    // The undo records held now.
    std::size_t undoRecordCount() const { return m_undoRecords.size(); }
    // The paste keys' and the menu's Paste in the body, the clipboard read
    // afresh at each step: an address becomes a preview and a line break,
    // an image file's address or a picture an inline "image.png". False
    // leaves the paste to the page.
    bool handlePaste();
    // A link of the body followed: a close or link-only button acts in the
    // page (an element gone falls through), any other link opens outside.
    void decidePolicyForNavigationAction(MessageWebView *view, const QUrl &url);
    // A link the user asked to open in a new window opens outside.
    void decidePolicyForNewWindowAction(MessageWebView *view, const QUrl &url);
    // The panel of the attachment button, over the editor's window; its OK
    // adds each chosen file. The open one is raised.
    void attachmentButtonPressed();
    QFileDialog *attachmentPanel() const;
    // The attachments whose removal is under way, by id.
    const QSet<QString> &pendingRemovals() const { return m_pendingRemovals; }
    // Lets go of the body view and the subscriptions; the editor saves
    // nothing more. Twice is harmless.
    void cleanup();

    QLineEdit *nameTextField();
    QLineEdit *subjectField();
    QLabel *saveStatusLabel();
    // Null while no template shows.
    MessageWebView *bodyView() const { return m_bodyView; }

    // The content division the body view shows for a template's body (none:
    // a blank form), editable or not.
    static QString contentHTML(bool editable, const std::optional<MessageTemplate> &messageTemplate);
    // The whole document around contentHTML.
    static QString document(bool editable, const std::optional<MessageTemplate> &messageTemplate);

    // Something in the form changed: a save is due.
    void templateDidChange();
    void showSaveStatus(const TemplateSaveStatus &status);

    // MessageWebViewEditingDelegate; reports of a page no longer shown are
    // ignored.
    // Each load: the style sheet, then the placeholders' click handler and
    // whether the Return rule makes previews.
    void webViewDidFinishLoad(MessageWebView *view) override;
    bool webViewShouldBeginEditing(MessageWebView *view) override;
    // Also fills the previews the page's Return rule asked for.
    void webViewDidChange(MessageWebView *view) override;
    void webViewDidChangeSelection(MessageWebView *view) override;
    void webViewDidEndEditing(MessageWebView *view) override;
    void webViewDidClickLink(MessageWebView *view, const QUrl &url) override;

    // AttachmentCollectionViewItemDelegate: an editable tile's press removes
    // its file through the queue, one removal of a file at a time; the tile
    // stays until the template comes back without it. A read-only tile's
    // press does nothing.
    void attachmentCollectionViewItemButtonPressed(AttachmentCollectionViewItem *item, Button *button) override;
    bool attachmentCollectionViewItemIsEditable() const override { return m_editable && m_store; }

protected:
    QWidget *loadView() override;

private:
    void retireBodyView(const std::function<void(std::optional<QString>)> &contentTaken = {});
    // The page's content as it answers, or its last report's after a
    // second; none when it has none to give.
    static void askContent(MessageWebView *view, std::function<void(std::optional<QString>)> taken);
    void autoSave();
    // Saves the form as it stood in the page with the body it gave.
    void saveWith(std::optional<MessageTemplate> target, const QString &name, const QString &subject,
        const std::optional<QString> &content);
    void saveTemplate(MessageTemplate messageTemplate, bool creating);
    void hideSavedStatus();
    void subscribeToTemplateStore();
    void subscribeToAttachmentCommits();
    void fieldEdited();
    // The editing page gets the drop, undo, paste and menu hooks; every page
    // its link hooks.
    void installBodyHooks(MessageWebView *view);
    void installPasteHooks(MessageWebView *view);
    void installLinkHooks(MessageWebView *view);
    void sendLinkPreviewsSetting(MessageWebView *view);
    void removeTabMonitor();
    // Escape's question, on the next turn of the main queue; one at a time.
    void askToDeleteTemplate();
    // The previews the last report's Return rule put in, each block filled
    // once its page is read.
    void takeLinkPreviewRequests(MessageWebView *view);
    bool pasteImageFile(const QUrl &url);
    // The image's bytes as "image.png" in the attachment folder, inline.
    bool addPastedImage(const QByteArray &bytes);
    void fetchLinkPreview(MessageWebView *webView, const std::shared_ptr<HTMLTemplate> &preview, const QString &url,
        std::function<void(const QVariantMap &)> completion);
    void fillLinkPreview(MessageWebView *webView, const std::shared_ptr<HTMLTemplate> &preview, const QString &url,
        std::function<void(const QVariantMap &)> completion);
    // The newest undo record, when no edit of the page followed it.
    bool undoTemplateChange();
    static int pageEdits(const MessageWebView *view);
    // The common attachment folder the pages show files of, ending in "/".
    QString attachmentFolder() const;

    MessageTemplateStore *m_store = nullptr;
    TeamStore *m_teams = nullptr;
    UserStore *m_users = nullptr;
    AttachmentCommitStore *m_attachments = nullptr;
    MessageStore *m_messages = nullptr;
    std::function<void(MessageWebView *)> m_formatterMaker;
    bool m_bannerDismissed = false;
    // Bumped by each save or share: a share's answer is handled only while
    // it is the latest request.
    quint64 m_requestGeneration = 0;
    std::optional<MessageTemplate> m_template;
    bool m_editable = false;
    bool m_subscribed = false;
    bool m_inlineImageUploading = false;
    // A change is waiting for its save.
    bool m_pending = false;
    // A create is on its way: saves wait for its answer.
    bool m_creating = false;
    bool m_saveAfterCreate = false;
    PublishSubject<bool> m_autoSaver;
    PublishSubject<TemplateSaveStatus> m_saveStatusStream;
    CompositeDisposable m_forever;
    CancelableDisposable m_cancelable;
    QPointer<QWidget> m_bannerArea;
    QPointer<DesignableView> m_banner;
    QPointer<QLabel> m_bannerLabel;
    QPointer<Button> m_shareButton;
    QPointer<Button> m_dismissBannerButton;
    QPointer<ImageView> m_avatarImageView;
    QPointer<QLabel> m_teamLabel;
    QPointer<AttachmentCollectionView> m_attachmentCollectionView;
    QPointer<Button> m_attachmentButton;
    QPointer<ProgressIndicator> m_progressIndicator;
    QPointer<QLineEdit> m_nameField;
    QPointer<QLineEdit> m_subjectField;
    QPointer<QLabel> m_saveStatusLabel;
    QPointer<QWidget> m_bodyContainer;
    QPointer<MessageWebView> m_bodyView;
    // A preview's undo record with the page's edit count and generation at
    // its registration: the undo key takes it only while they still hold.
    struct UndoRecord {
        QVariantMap record;
        int edits = 0;
        quint64 generation = 0;
    };
    std::vector<UndoRecord> m_undoRecords;
    QSet<QString> m_pendingRemovals;
    QPointer<QFileDialog> m_panel;
    bool m_tabMonitor = false;
    bool m_deletePromptPending = false;
    bool m_cleanedUp = false;
    // Ends the interest of answers still on their way once the editor goes.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace orvanta
