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

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;

namespace orvanta {

class AttachmentCollectionView;
class AttachmentCommitStore;
struct AttachmentCommitAction;
class Button;
class DesignableView;
class ImageView;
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
// Main thread only.
class MessageTemplateViewController : public ViewController,
                                      public MessageWebViewEditingDelegate,
                                      public AttachmentCollectionViewItemDelegate {
public:
    // What the editing owner hands in; each outlives the editor. Without
    // teams or users the banner knows no team; without attachments no
    // upload is followed.
    struct Stores {
        MessageTemplateStore *templates = nullptr;
        TeamStore *teams = nullptr;
        UserStore *users = nullptr;
        AttachmentCommitStore *attachments = nullptr;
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
    static QString contentId() { return QStringLiteral("ov-content"); }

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
    // Starts saving and following the store, once, by the editing owner;
    // nothing without a store.
    void createSubscriptions();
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
    // The banner stays closed for the editor's life.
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
    bool webViewShouldBeginEditing(MessageWebView *view) override;
    void webViewDidChange(MessageWebView *view) override;
    void webViewDidChangeSelection(MessageWebView *view) override;
    void webViewDidEndEditing(MessageWebView *view) override;

    // AttachmentCollectionViewItemDelegate: the tiles only show here.
    void attachmentCollectionViewItemButtonPressed(AttachmentCollectionViewItem *item, Button *button) override;
    bool attachmentCollectionViewItemIsEditable() const override { return false; }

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

    MessageTemplateStore *m_store = nullptr;
    TeamStore *m_teams = nullptr;
    UserStore *m_users = nullptr;
    AttachmentCommitStore *m_attachments = nullptr;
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
    bool m_cleanedUp = false;
    // Ends the interest of answers still on their way once the editor goes.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace orvanta
