#pragma once

#include "calendar/CalendarViewController.h"
#include "calendar/SCKCalendarEvent.h"
#include "compose/ComposeAttachmentStrip.h"
#include "compose/ComposeEditorBridge.h"
#include "compose/ComposeSendFlow.h"
#include "compose/DraftRecipientsView.h"
#include "controls/DesignableView.h"
#include "controls/MessageWebViewEditingDelegate.h"
#include "kit/Popover.h"
#include "popovers/LaterViewController.h"
#include "state/LibraryStores.h"

#include "Base/Dispatch/CancelHandle.h"
#include "Base/Sync/APIStoreAction.h"
#include "Drafts/DraftSaveStatus.h"
#include "Drafts/DraftStoreAction.h"
#include "Observables/DisposeBag.h"
#include "Observables/PublishSubject.h"

#include <QDateTime>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QScrollArea;
class QHBoxLayout;
class QDropEvent;
class QKeyEvent;
class QFileDialog;

namespace orvanta {

struct Attachment;
struct Draft;
struct MessageTemplate;
class HotkeyStoreAction;
class AttachmentCollectionView;
class Button;
class Error;
class GemButton;
class HTMLTemplate;
class MessageWebView;
class ProgressIndicator;

namespace kit {
class LayoutConstraint;
}

// The composer of one draft, inline in the reading pane or in the compose
// window: the recipients header, the editor (a MessageWebView in its
// container), the attachment tiles, the error line, the status row (status,
// progress, send-later line, reminder line) and the toolbar.
//
// The editor's page is the locked-down body page: it holds received mail (the
// replied or forwarded body, the history), so its own scripts never run and
// it loads nothing but its document from the "ov-message" scheme (the draft's
// folder) and images over http and https; the editing logic runs in the
// application world. The view is its editing delegate.
//
// The view holds the shared draft it was given. Main thread.
class ComposeDraftView : public DesignableView,
                         public DraftRecipientsViewDelegate,
                         public MessageWebViewEditingDelegate,
                         public CalendarViewControllerDelegate {
    Q_OBJECT

public:
    static inline const QString HistoryId = QStringLiteral("ov-history");
    static inline const QString ContentId = QStringLiteral("ov-content");
    static inline const QString SignatureId = QStringLiteral("osignature");

    // A new view as its interface file lays it out, set up, over the stores.
    static ComposeDraftView *create(const LibraryStores &stores);
    ~ComposeDraftView() override;

    // Stored state.
    const SCKCalendarEvents &availabilities() const { return m_availabilities; }
    void setAvailabilities(SCKCalendarEvents availabilities) { m_availabilities = std::move(availabilities); }
    bool isNew() const { return m_isNew; }
    void setIsNew(bool isNew) { m_isNew = isNew; }
    // The draft the view holds, or none. Setting it only stores it: what is
    // shown stays until the next load.
    const std::shared_ptr<Draft> &draft() const { return m_draft; }
    // The draft by value, for the store's calls that take it by reference:
    // their events may hand the view a fresh copy and drop this one while
    // the call still uses it.
    std::shared_ptr<Draft> heldDraft() const { return m_draft; }
    void setDraft(std::shared_ptr<Draft> draft) { m_draft = std::move(draft); }
    bool didChange() const { return m_didChange; }
    void setDidChange(bool didChange) { m_didChange = didChange; }
    // The editor; its container holds it.
    MessageWebView *webView() const;
    bool newWindow() const { return m_newWindow; }
    // Hides the pop-out button when true (and the save-as-template button
    // takes its place); false shows it.
    void setNewWindow(bool newWindow);
    bool enabled() const { return m_enabled; }
    bool contentEditable() const { return m_contentEditable; }
    bool sending() const { return m_sendFlow->sending(); }
    bool attachmentCollectionViewItemIsEditable() const { return m_strip->attachmentCollectionViewItemIsEditable(); }
    void setAttachmentCollectionViewItemIsEditable(bool editable) { m_strip->setItemsEditable(editable); }
    // The last report of the page shown now.
    const ComposeDraftPageReport &pageReport() const { return m_bridge->report(); }

    // Outlets; each setter connects (and styles) a new control.
    DraftRecipientsView *recipientsView() const { return m_recipientsView; }
    void setRecipientsView(DraftRecipientsView *view) { m_recipientsView = view; }
    QWidget *webViewContainer() const { return m_webViewContainer; }
    void setWebViewContainer(QWidget *view) { m_webViewContainer = view; }
    AttachmentCollectionView *attachmentCollectionView() const { return m_strip->collectionView(); }
    void setAttachmentCollectionView(AttachmentCollectionView *view) { m_strip->setCollectionView(view); }
    kit::LayoutConstraint *attachmentCollectionViewHeightConstraint() const { return m_strip->heightConstraint(); }
    void setAttachmentCollectionViewHeightConstraint(kit::LayoutConstraint *c) { m_strip->setHeightConstraint(c); }
    Button *discardButton() const { return m_discardButton; }
    void setDiscardButton(Button *button) { m_discardButton = button; }
    Button *attachmentButton() const { return m_attachmentButton; }
    void setAttachmentButton(Button *button) { m_attachmentButton = button; }
    ProgressIndicator *progressIndicator() const { return m_progressIndicator; }
    void setProgressIndicator(ProgressIndicator *indicator) { m_progressIndicator = indicator; }
    QLabel *statusLabel() const { return m_statusLabel; }
    void setStatusLabel(QLabel *label) { m_statusLabel = label; }
    GemButton *remindButton() const { return m_remindButton; }
    void setRemindButton(GemButton *button);
    kit::LayoutConstraint *remindButtonTrailingConstraint() const { return m_remindTrailing; }
    void setRemindButtonTrailingConstraint(kit::LayoutConstraint *c) { m_remindTrailing = c; }
    Button *trackButton() const { return m_trackButton; }
    void setTrackButton(Button *button) { m_trackButton = button; }
    GemButton *sendLaterButton() const { return m_sendLaterButton; }
    void setSendLaterButton(GemButton *button);
    kit::LayoutConstraint *sendLaterButtonTrailingConstraint() const { return m_sendLaterTrailing; }
    void setSendLaterButtonTrailingConstraint(kit::LayoutConstraint *c) { m_sendLaterTrailing = c; }
    Button *sendButton() const { return m_sendButton; }
    void setSendButton(Button *button) { m_sendButton = button; }
    Button *popOutButton() const { return m_popOutButton; }
    void setPopOutButton(Button *button) { m_popOutButton = button; }
    DesignableView *errorView() const { return m_errorView; }
    void setErrorView(DesignableView *view) { m_errorView = view; }
    QLabel *errorLabel() const { return m_errorLabel; }
    void setErrorLabel(QLabel *label) { m_errorLabel = label; }
    DesignableView *sendLaterView() const { return m_sendLaterView; }
    void setSendLaterView(DesignableView *view) { m_sendLaterView = view; }
    QLabel *sendLaterLabel() const { return m_sendLaterLabel; }
    void setSendLaterLabel(QLabel *label) { m_sendLaterLabel = label; }
    DesignableView *reminderView() const { return m_reminderView; }
    void setReminderView(DesignableView *view) { m_reminderView = view; }
    QLabel *reminderLabel() const { return m_reminderLabel; }
    void setReminderLabel(QLabel *label) { m_reminderLabel = label; }
    kit::LayoutConstraint *reminderViewTrailingConstraint() const { return m_reminderTrailing; }
    void setReminderViewTrailingConstraint(kit::LayoutConstraint *c) { m_reminderTrailing = c; }
    GemButton *calendarInviteButton() const { return m_calendarInviteButton; }
    void setCalendarInviteButton(GemButton *button) { m_calendarInviteButton = button; }
    GemButton *messageTemplateButton() const { return m_messageTemplateButton; }
    void setMessageTemplateButton(GemButton *button);
    kit::LayoutConstraint *messageTemplateButtonTrailingConstraint() const { return m_templateTrailing; }
    void setMessageTemplateButtonTrailingConstraint(kit::LayoutConstraint *c) { m_templateTrailing = c; }
    kit::LayoutConstraint *saveAsTemplateTrailingConstraint() const { return m_saveAsTemplateTrailing; }
    void setSaveAsTemplateTrailingConstraint(kit::LayoutConstraint *c) { m_saveAsTemplateTrailing = c; }
    GemButton *saveAsTemplateButton() const { return m_saveAsTemplateButton; }
    void setSaveAsTemplateButton(GemButton *button);

    // The table of operations.
    // Puts the draft into the view: the header, a new editor with the page
    // of its body and history, the toolbar. showHistory: false shows the
    // link that reveals the history, true the history, none neither.
    virtual void load(
        const std::shared_ptr<Draft> &draft, bool newWindow = false, std::optional<bool> showHistory = false);
    // The compose window's key monitor comes with the composer's keys; none
    // is installed before then.
    virtual void removeTabMonitor();
    virtual void subscribeToDraftStore();
    virtual void subscribeToHotkeys();
    virtual void subscribeToAutoSave();
    virtual void subscribeToSaveStatus();
    // At most one toolbar button whose feature the user was not shown yet
    // gets the pulsing gem.
    virtual void configureGems();
    virtual void installKeyMonitor();
    virtual void setUpLaterButtons();
    virtual void contentChanged();
    virtual void openTemplateChooser();
    // Writes contentEditable into the page's content and history blocks.
    virtual void applyContentEditable();
    virtual void updateCloseButtons(bool remove);
    virtual void insertAttachmentCard(const Attachment &attachment);
    virtual void injectStyleSheet();
    // The enabled (true) or sending (false) state of the toolbar and page.
    virtual void setEnabled(bool enabled = true);
    virtual void saveNow(bool sending);
    virtual void gatherDraft();
    virtual void checkForUnorderedListInsertion();
    virtual void checkForOrderedListInsertion();
    virtual void refreshSignature();
    // Brings every control into the state of the draft's status.
    virtual void updateSendState();
    // Shows the reminder line for the date; none hides it.
    virtual void updateReminder(const std::optional<QDateTime> &date);
    void addFile(const QUrl &url, bool inline_);
    // The strip for the draft's files, and the height the content asks for
    // told again.
    void updateAttachments();
    // Tells the host (the reading pane's row) the height the body and the
    // strip ask for: after an edit always, after a load or new files when it
    // changed; never before the page's first report. The host caps it.
    void reportContentHeight(bool edited);
    // The send button's fixed look.
    virtual void styleSendButton();
    bool handleDrop(QDropEvent *event);
    virtual void saveAsTemplateButtonPressed();
    virtual void popOutButtonPressed();
    virtual void attachmentButtonPressed();
    virtual void discardButtonPressed();
    virtual void calendarButtonPressed();
    virtual void remindButtonPressed();
    virtual void trackButtonPressed();
    virtual void sendLaterButtonPressed();
    virtual void sendButtonPressed();
    virtual void templateButtonPressed();
    virtual void confirmAndSend(bool alternative);
    // The history block of the draft's history; empty without one.
    virtual QString historyBlock(const Draft &draft) const;
    // CalendarViewControllerDelegate: the block goes into the body (the
    // other one out), the draft is saved and shown again, the header folded
    // and the editor focused. Nothing without a draft.
    void calendarInviteCreated(const DraftCalendarInvite &invite) override;
    void availabilitiesSelected(const SCKCalendarEvents &events) override;
    // DraftRecipientsViewDelegate.
    void recipientsOrSubjectChanged() override;
    void fromEmailSelected(const QString &email) override;
    // Puts the element's HTML of the record back (one entry: element id,
    // HTML before the change); nothing for an element gone.
    virtual void undoAction(const QVariantMap &record);
    // The composer's undo step for the newest record, when no page edit came
    // after it; false leaves the key to the page.
    bool undoComposerChange();
    // MessageWebViewEditingDelegate.
    void webViewDidChange(MessageWebView *view) override;
    // Editing may always begin; the header folds.
    bool webViewShouldBeginEditing(MessageWebView *view) override;
    void webViewDidBeginEditing(MessageWebView *view) override;
    void webViewDidChangeSelection(MessageWebView *view) override;
    void webViewDidEndEditing(MessageWebView *view) override;
    void webViewDidFinishLoad(MessageWebView *view) override;
    void webViewDidClickLink(MessageWebView *view, const QUrl &url) override;
    // The policy delegate: a link the page was asked to follow, and one it
    // was asked to open in a new window. Neither navigates the page.
    virtual void decidePolicyForNavigationAction(MessageWebView *view, const QUrl &url);
    virtual void decidePolicyForNewWindowAction(MessageWebView *view, const QUrl &url);
    // The later popover's dates, as its picker gives them to the send flow.
    void sendLaterDateWasSelected(const QDateTime &date);
    void followUpDateWasSelected(const QDateTime &date);
    void sendLaterDateUnscheduled();
    void followUpDateUnscheduled();
    // A tile's remove button, as the strip takes it.
    void attachmentCollectionViewItemButtonPressed(AttachmentCollectionViewItem *item, Button *button);

    // Forgets what can be undone: the editor and its page go (the next load
    // makes a new one).
    void clearUndoHistory();
    // Gives the editor the keyboard focus, the caret in the content block;
    // nothing without an editor.
    void makeEditorFirstResponder();

    // The hour the gems are chosen by, in the user's calendar.
    static int currentHour();

    // Editing: autosave, the save status line, the page's reports and links.
    // Every change of the draft goes here, then (debounced) to the store.
    const PublishSubject<std::shared_ptr<Draft>> &autoSaveStream() const { return m_autoSaveStream; }
    // The states the status line shows (debounced); the draft store's
    // saveStatus events of this draft come in here as well.
    const PublishSubject<DraftSaveStatus> &saveStatusStream() const { return m_saveStatusStream; }
    virtual void autoSave();
    virtual void showSaveStatus(DraftSaveStatus status);
    virtual void hideSavedStatus();
    // saveNow, then `then` once the page's fresh report was taken (or, with
    // no answer within a second, with the last one) and the draft saved.
    void saveNow(bool sending, std::function<void()> then);

    // The calendar button's menu.
    // Its two titles for the draft and page shown now.
    QStringList calendarMenuItems() const;
    // What a pick in it opens: 0 the invitation, 1 the proposed times.
    void calendarMenuItemChosen(int index);

    // Keys: the keyboard bus's commands, the key monitor (Tab through a
    // template's placeholders, list indents), the template chooser and the
    // later buttons' tips.
    // Acts on a composer command only in the active window's composer (a
    // view in no window always acts).
    virtual void handleHotkey(const HotkeyStoreAction &action);
    // The key monitor's handler for a key press the receiver is about to
    // get; true consumes it.
    bool handleKeyDown(QObject *receiver, QKeyEvent *event);
    // Fills the draft from the template, saves it and shows it again; the
    // editor takes the focus 0.2 s later.
    void applyTemplate(const MessageTemplate &messageTemplate, const std::shared_ptr<Draft> &to);
    void focusEditor();
    // The application event filter of the key monitor; none before
    // installKeyMonitor and after removeTabMonitor.
    QObject *monitor() const { return m_monitor; }
    // A change waiting for autosave.
    bool hasPendingChange() const { return m_changePending; }
    // A view of a subclass, laid out and set up as create() makes one.
    template<class View> static View *createAs(const LibraryStores &stores)
    {
        auto *view = new View(stores);
        setUp(view);
        return view;
    }

    // Close bars and style sheet.
    // The editor's style sheet, rule by rule in the order the page takes them.
    static QStringList editorStyleRules();

    // Files, link previews, cards, paste and the draft store's events.
    // A web address put into the page as a link in a preview block (a plain
    // link with previews turned off); the fetched preview fills the block,
    // registers its undo record and calls completion with it. replaceLine
    // clears the caret's line first.
    virtual void insertLinkPreview(MessageWebView *webView, const QString &url, bool replaceLine,
        std::function<void(const QVariantMap &)> completion = {});
    // The one-button alert of an upload that failed for good.
    virtual void showAttachmentError(const Error &error, const Attachment &attachment);
    // A paste the composer takes (true: the page does not paste): an address
    // becomes a link preview, a picture an inline image.
    virtual bool handlePaste();
    // One element of the draft store's stream.
    virtual void handleDraftStoreAction(const APIStoreAction<Draft, DraftStoreAction> &action);
    // The attachments whose removal is under way, by id.
    const QSet<QString> &pendingRemovals() const { return m_strip->pendingRemovals(); }
    // The composer's undo records held now (a filled preview's among them).
    std::size_t undoRecordCount() const { return m_undoRecords.size(); }
    // Sending and the toolbar's actions.
    // Sends the draft now: the composer disabled and sending, the page's
    // close buttons gone, the page saved as sending, then the store's send
    // (in onboarding with the fake read first and without the service's
    // delay). alternative inverts send-and-archive for this message.
    void send(const std::shared_ptr<Draft> &draft, bool alternative);
    // The placeholder and attachment questions, read from the page fresh;
    // completion runs when sending may go ahead, never after a Cancel.
    void checkContent(const std::shared_ptr<Draft> &draft, std::function<void()> completion);
    // The most recent later popover (send later and remind share it); null
    // before the first press.
    Popover *sendLaterPopover() const;
    // The attach panel while it is open; null otherwise.
    QFileDialog *attachmentPanel() const;
    // The save-as-template pop-up's description, with the chooser's shortcut.
    static QString savedTemplateDescription();

protected:
    explicit ComposeDraftView(const LibraryStores &stores);
    // Set-up once the tree is made.
    void awakeFromNib();
    void viewDidEndLiveResize();
    void resizeEvent(QResizeEvent *event) override;

private:
    static void setUp(ComposeDraftView *view);
    // Whether the body editor has the keyboard focus.
    bool editorIsFirstResponder() const;
    QPointer<QObject> m_monitor;
    bool m_changePending = false;

    void buildTree();
    // The account's signature pictures, copied into the draft's folder
    // under "signatures/".
    static void copySignaturePictures(const Draft &draft, const QString &folder);

    const LibraryStores &m_stores;
    // The editor shown, its page's report and the commands it is sent.
    std::unique_ptr<ComposeEditorBridge> m_bridge;
    SCKCalendarEvents m_availabilities;
    bool m_isNew = false;
    std::shared_ptr<Draft> m_draft;
    bool m_didChange = false;
    DisposeBag m_forever;
    bool m_newWindow = false;
    bool m_enabled = true;
    bool m_contentEditable = true;

    DraftRecipientsView *m_recipientsView = nullptr;
    QWidget *m_webViewContainer = nullptr;
    Button *m_discardButton = nullptr;
    Button *m_attachmentButton = nullptr;
    ProgressIndicator *m_progressIndicator = nullptr;
    QLabel *m_statusLabel = nullptr;
    GemButton *m_remindButton = nullptr;
    kit::LayoutConstraint *m_remindTrailing = nullptr;
    Button *m_trackButton = nullptr;
    GemButton *m_sendLaterButton = nullptr;
    kit::LayoutConstraint *m_sendLaterTrailing = nullptr;
    Button *m_sendButton = nullptr;
    Button *m_popOutButton = nullptr;
    DesignableView *m_errorView = nullptr;
    QLabel *m_errorLabel = nullptr;
    DesignableView *m_sendLaterView = nullptr;
    QLabel *m_sendLaterLabel = nullptr;
    DesignableView *m_reminderView = nullptr;
    QLabel *m_reminderLabel = nullptr;
    kit::LayoutConstraint *m_reminderTrailing = nullptr;
    GemButton *m_calendarInviteButton = nullptr;
    GemButton *m_messageTemplateButton = nullptr;
    kit::LayoutConstraint *m_templateTrailing = nullptr;
    kit::LayoutConstraint *m_saveAsTemplateTrailing = nullptr;
    GemButton *m_saveAsTemplateButton = nullptr;

    // The content height last told for the draft shown.
    std::optional<double> m_reportedHeight;
    // The attachment tiles' scrolling strip, and its tiles laid out at its
    // width.
    QScrollArea *m_stripArea = nullptr;
    void fitStripTiles();
    QHBoxLayout *m_statusRow = nullptr;
    QHBoxLayout *m_toolbar = nullptr;
    QWidget *m_saveAsTemplateGap = nullptr;
    CancelHandle m_liveResize;

    // Editing.
    // The policy's rules after the page's own controls (history, outside).
    void followLink(MessageWebView *view, const QUrl &url, bool clicked);
    struct ComposerUndoRecord {
        QVariantMap record;
        int edits = 0;
        quint64 generation = 0;
    };
    std::vector<ComposerUndoRecord> m_undoRecords;
    PublishSubject<std::shared_ptr<Draft>> m_autoSaveStream;
    PublishSubject<DraftSaveStatus> m_saveStatusStream;

    // Files, link previews, cards, paste and store events.
    void installFileHandlers(MessageWebView *editor);
    // An image of the draft's folder into the page, at the caret while the
    // editor has the focus.
    void insertInlineImage(const QString &id, const QString &source);
    // The page's own preview requests (an address line ended with Enter).
    void takeLinkPreviewRequests(MessageWebView *view);
    void fetchLinkPreview(MessageWebView *webView, const std::shared_ptr<HTMLTemplate> &preview, const QString &url,
        std::function<void(const QVariantMap &)> completion);
    void fillLinkPreview(MessageWebView *webView, const std::shared_ptr<HTMLTemplate> &preview, const QString &url,
        std::function<void(const QVariantMap &)> completion);
    void handleDraftStoreCompletion(const DraftStoreAction &action);
    void showSendingError(const Error &error);
    void showUploadProgress(double fraction);
    void closeComposeWindow();
    // The sending road.
    std::unique_ptr<ComposeSendFlow> m_sendFlow;
    // The attachment strip and the files added to it.
    std::unique_ptr<ComposeAttachmentStrip> m_strip;
    // A pop out waiting for its save.
    bool m_poppingOut = false;

    // Discarding.
    // What the header shows, row by row: each row's recipients with the text
    // typed after them, then the subject.
    std::vector<QStringList> headerFields() const;
    // The draft holds nothing the user wrote: its account has a signature,
    // the header is as loaded, nothing was typed into the editor, and the
    // page's content now holds blank lines and the account's signature at
    // most (ComposeDraftPage::holdsOnlySignature).
    bool isUntouched() const;
    std::vector<QStringList> m_loadedHeader;
    // A discard waiting for the page's fresh report.
    bool m_discarding = false;
};

} // namespace orvanta
