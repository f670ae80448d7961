#pragma once

#include "controls/AttachmentCollectionViewItemDelegate.h"
#include "kit/KitTableView.h"

#include "Observables/CancelableDisposable.h"
#include "Observables/CompositeDisposable.h"

#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

class QMenu;
class QWebEngineContextMenuRequest;

namespace orvanta {

class Button;
class DesignableView;
class GemButton;
class MessageParticipantsView;
class MessageTableCellViewDelegate;
class MessageWebView;
class AttachmentCollectionView;
class Spinner;
class ContactStore;
class MessageStore;
class UserStore;
struct Attachment;
struct Message;

// The expanded row of one message in the reading pane ("messageCell"): the
// participants header, the body in a locked-down MessageWebView that reports
// its content height, the button that shows the quoted history, the strip of
// attachment tiles, the reply actions shown while the pointer is over the
// message, and the indicator that tracking images were blocked.
//
// The pane configures it with a message shared with the pane, which keeps
// the measured heights on it; configure makes a new body view each time.
// The body's height is measured by its page, as laid out, each time it grows
// (fonts, images getting their sizes, a reflow at a new width), and reported
// over the view's bridge; the cell polls nothing. Heights measured in the
// body pass only while the message has no body height, or when larger than
// it; they are clamped to 0...maxContentHeight. A taller body is cut there,
// its view bounded by MessageWebView::maxViewHeight.
// Main thread.
class MessageTableCellView : public KitCellView, public AttachmentCollectionViewItemDelegate {
    Q_OBJECT
public:
    static constexpr double minCellWidth = 220;
    static constexpr double cellHeight = 50;
    static constexpr double maxContentHeight = 200000;
    static constexpr double defaultWebViewContainerHeight = 0;
    // The card's inset in the row and the header's gap to the body.
    static constexpr int cardMargin = 8;
    static constexpr int bodyGap = 8;
    static constexpr int historyButtonHeight = 26;
    // The body's and the strip's inset in the card.
    static constexpr int stripInset = 12;

    // The contact store is the participants header's.
    MessageTableCellView(
        UserStore &userStore, MessageStore &messageStore, ContactStore &contactStore, QWidget *parent = nullptr);
    ~MessageTableCellView() override;

    void configure(const std::shared_ptr<Message> &message, MessageTableCellViewDelegate *delegate,
        bool showParticipants, bool showHistory);
    // A cell that only measures rows (their fitting height needs no body)
    // makes no body view when configured. Off by default.
    bool makesBodyView() const { return m_makesBodyView; }
    void setMakesBodyView(bool makes) { m_makesBodyView = makes; }
    // Removes the body view and stops the share spinner.
    void cleanup();
    // Removes the body view: every view in the container and the last one made.
    void clearWebView();
    void configureGems();
    void prepareForReuse() override;

    const std::shared_ptr<Message> &message() const { return m_message; }
    MessageTableCellViewDelegate *delegate() const { return m_delegate; }
    MessageWebView *webView() const;
    // The actions: replies, collapse, the history and the participants go to
    // the delegate (none: nothing happens); the share link is asked of the
    // message store and copied to the clipboard.
    void replyActionsPressed(Button *sender);
    void shareButtonPressed();
    void showMessageHistoryButtonPressed();
    void disclosureButtonValueChanged(bool on);
    void clickReceived();
    void blockedTrackingButtonPressed();
    Button *trackingButton() const { return m_trackingButton; }
    // What a download's progress step shows on its tile: the fraction when it
    // is above 0, else the bytes done of fileSize; nothing when that is not a
    // positive finite value.
    static std::optional<double> tileDownloadFraction(double fraction, double totalCompleted, double fileSize);

    // The body view's document has loaded and its page reported a height.
    bool bodyLoaded() const;
    bool shouldShowParticipants() const { return m_showParticipants; }
    bool shouldShowMessageHistory() const { return m_showHistory; }
    const QStringList &toRecipients() const { return m_to; }
    const QStringList &ccRecipients() const { return m_cc; }
    const QStringList &bccRecipients() const { return m_bcc; }

    double webViewContainerHeight() const { return m_containerHeight; }
    void setWebViewContainerHeight(double height);
    double attachmentCollectionViewHeight() const { return m_stripHeight; }
    double attachmentCollectionViewBottom() const { return m_stripBottom; }
    // The row's height at width for what it shows now.
    int fittingHeight(int width) const;

    DesignableView *contentView() const { return m_contentView; }
    MessageParticipantsView *messageParticipantsView() const { return m_participants; }
    DesignableView *horizontalSeparatorView() const { return m_separator; }
    DesignableView *webViewContainer() const { return m_container; }
    Button *showMessageHistoryButton() const { return m_historyButton; }
    AttachmentCollectionView *attachmentCollectionView() const { return m_strip; }
    DesignableView *replyActionsContainerView() const { return m_actions; }
    GemButton *shareButton() const { return m_shareButton; }
    Button *replyButton() const { return m_replyButton; }
    Button *replyAllButton() const { return m_replyAllButton; }
    Button *forwardButton() const { return m_forwardButton; }
    Spinner *shareActivityIndicator() const { return m_spinner; }
    DesignableView *trackingBlockedView() const { return m_trackingBlocked; }

    bool attachmentCollectionViewItemIsEditable() const override { return m_itemsEditable; }
    void setAttachmentCollectionViewItemIsEditable(bool editable) { m_itemsEditable = editable; }
    void attachmentCollectionViewItemButtonPressed(AttachmentCollectionViewItem *item, Button *button) override;

    // A content height measured in the body, through the one filter every
    // measurement passes.
    void receiveHeight(double height);
    // The body's right-click menu: reload, navigation, source, save page and
    // inspect taken out; the image's open and download redirected here.
    void buildBodyMenu(QMenu *menu, const QWebEngineContextMenuRequest &request);
    // "Open Image": the address to the opener.
    void openImage(const QUrl &address);
    // "Download Image": the image's bytes (the view's own file, else one
    // download by the engine), then "Save File"; what is saved is TIFF.
    void downloadImage(const QUrl &address);
    // The link policies.
    void linkClicked(const QUrl &url);
    void newWindowLink(const QUrl &url);

Q_SIGNALS:
    // The image to save was read and the save dialog is open; for tests.
    void saveDialogOpened();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setMessage(const std::shared_ptr<Message> &message);
    void setRecipients(const QStringList &to, const QStringList &cc, const QStringList &bcc);
    void setShowParticipants(bool show);
    void setShowHistory(bool show);
    void makeBodyView();
    void bodyLoadFinished(bool ok);
    void bodyHeightReported(double height);
    void configureStrip();
    void layoutChildren();
    // The strip's height with the cell at that width.
    int stripHeightAt(int cellWidth) const;
    void saveImageBytes(const QByteArray &bytes, const QString &name);
    void saveAttachmentAs(const std::shared_ptr<Attachment> &attachment, AttachmentCollectionViewItem *item);
    // To destination, else to the attachment's own file; chosen: a place the
    // user picked in the save panel.
    void downloadAttachment(const std::shared_ptr<Attachment> &attachment, const std::optional<QUrl> &destination,
        AttachmentCollectionViewItem *item, bool chosen = false);
    bool eventFilter(QObject *watched, QEvent *event) override;

    std::shared_ptr<Message> m_message;
    MessageTableCellViewDelegate *m_delegate = nullptr;
    QStringList m_to;
    QStringList m_cc;
    QStringList m_bcc;
    bool m_showParticipants = false;
    bool m_showHistory = false;
    QPointer<MessageWebView> m_webView;
    bool m_loaded = false;
    bool m_measured = false;
    bool m_makesBodyView = true;
    bool m_itemsEditable = false;
    double m_containerHeight = defaultWebViewContainerHeight;
    double m_stripHeight = 0;
    double m_stripBottom = 12;

    UserStore &m_userStore;
    MessageStore &m_messageStore;
    DesignableView *m_contentView;
    MessageParticipantsView *m_participants;
    DesignableView *m_separator;
    DesignableView *m_container;
    Button *m_historyButton;
    AttachmentCollectionView *m_strip;
    DesignableView *m_actions;
    GemButton *m_shareButton;
    Button *m_replyButton;
    Button *m_replyAllButton;
    Button *m_forwardButton;
    Spinner *m_spinner;
    DesignableView *m_trackingBlocked;
    Button *m_trackingButton;
    // The share request; downloads live in m_forever so a share never ends one.
    CancelableDisposable m_cancelable;
    CompositeDisposable m_forever;
    // Files the save panel's downloads wrote, which a tile may open.
    QSet<QString> m_savedAs;
};

} // namespace orvanta
