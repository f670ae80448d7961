/*
 * Shows one message as a full card: a participants header, the HTML body in a web view, attachment
 * tiles, and actions that fade in under the pointer. configure() stores the message and the two
 * display choices, builds the body view from them, picks a starting height and lays the card out.
 * Heights the page reports later are filtered and handed to the delegate, which also receives
 * reply, collapse, history and disclosure presses. Attachment presses lead to opening, fetching or
 * saving a file. Share and download answers return on the main scheduler, and their callbacks hold
 * the cell or tile by weak pointer, because either may be gone by then.
 */
#include "reading/MessageTableCellView.h"

#include "reading/MessageBodyDocument.h"
#include "reading/MessageLinkPolicy.h"
#include "reading/MessageParticipantsView.h"
#include "reading/MessageTableCellViewDelegate.h"

#include "controls/AttachmentCollectionView.h"
#include "controls/AttachmentCollectionViewItem.h"
#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/DesignableView.h"
#include "controls/MessageWebView.h"
#include "controls/PopUpController.h"
#include "controls/Spinner.h"
#include "controls/ViewFades.h"
#include "kit/ClickModifiers.h"
#include "kit/MessageBodyPage.h"
#include "kit/MessageBodyProfile.h"
#include "kit/NamedImage.h"
#include "kit/OpenLocalFile.h"
#include "kit/OpenURL.h"
#include "kit/ViewAlpha.h"
#include "popovers/GemButton.h"
#include "popovers/OnboardingTip.h"
#include "popovers/TooltipViewController.h"
#include "state/HotkeyStoreAction.h"
#include "state/StateStore.h"
#include "state/StateStoreAction.h"

#include "Base/Dispatch/Dispatch.h"
#include "Base/Network/APIDownload.h"
#include "Configuration/CoreManager.h"
#include "Drafts/Draft.h"
#include "Drafts/MessageNewDraftOptions.h"
#include "Mail/Records/Attachment.h"
#include "Mail/Records/AttachmentFiles.h"
#include "Mail/Records/Message.h"
#include "Mail/Stores/MessageStore.h"
#include "Observables/Scheduler.h"
#include "SupportingFiles/OwnFolderFiles.h"
#include "SupportingFiles/SafeFileNames.h"
#include "User/Account.h"
#include "User/Session/UserStore.h"
#include "User/User.h"

#include <QBuffer>
#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QImageWriter>
#include <QLoggingCategory>
#include <QMenu>
#include <QMouseEvent>
#include <QSaveFile>
#include <QToolButton>
#include <QWebEngineContextMenuRequest>

#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

Q_LOGGING_CATEGORY(messageCellLog, "orvanta.messagecell")

// Larger images are not decoded for saving.
constexpr qint64 savedImagePixelLimit = qint64(64) * 1024 * 1024;

// The signed-in user's account of the attachment; none stops a press.
std::shared_ptr<Account> messageCellAccountOf(UserStore &userStore, const Attachment &attachment)
{
    // An attachment without an account id, a signed-out user and an unknown id all end as null, so
    // callers need one check.
    if (!attachment.accountId)
        return nullptr;
    const std::shared_ptr<User> user = userStore.currentUser();
    return user ? user->accountForId(*attachment.accountId) : nullptr;
}

// A file on disk is opened only when it is a regular file (no link) inside
// one of the folders this cell writes to, or one the user chose in its save
// panel.
bool messageCellOpensFile(const QString &path, const QSet<QString> &chosen)
{
    // The link test covers the last part of the path only; links in the folders above it are
    // resolved by the canonical path further down.
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile())
        return false;
    // Paths in the set were stored with absoluteFilePath(), so the lookup must use the same form
    // to match. These files may lie in any folder, which is why this comes before the folder test.
    if (chosen.contains(info.absoluteFilePath()))
        return true;
    const QString real = info.canonicalFilePath();
    const std::shared_ptr<CoreConfiguration> config = CoreManager::sharedConfiguration();
    for (const QString &folder : { config->downloadsDirectory(), config->messagesDirectory() }) {
        // canonicalPath() is empty for a folder that does not exist. Without the isEmpty() test
        // the prefix would become "/" and match every absolute Unix path. The slash added to the
        // root keeps sibling folders out: with root "/a/files", "/a/files/x.pdf" matches and
        // "/a/files2/x.pdf" does not.
        const QString root = QDir(folder).canonicalPath();
        if (!root.isEmpty() && real.startsWith(root + QLatin1Char('/')))
            return true;
    }
    return false;
}

Button *actionButton(const QString &title, QWidget *parent)
{
    auto *button = new Button(title, parent);
    button->setFlat(true);
    button->setTitleTextColor(ColorPalette::blue());
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// Several children are built on other members: the card holds most of them, m_actions the action
// buttons and spinner, m_trackingBlocked its button. C++ initialises members in the order the
// class declares them, so each parent must be declared before its children.
MessageTableCellView::MessageTableCellView(
    UserStore &userStore, MessageStore &messageStore, ContactStore &contactStore, QWidget *parent)
    : KitCellView(parent)
    , m_userStore(userStore)
    , m_messageStore(messageStore)
    , m_contentView(new DesignableView(this))
    , m_participants(new MessageParticipantsView(userStore, contactStore, m_contentView))
    , m_separator(new DesignableView(m_contentView))
    , m_container(new DesignableView(m_contentView))
    , m_historyButton(new Button(QStringLiteral("Show history"), m_contentView))
    , m_strip(new AttachmentCollectionView(m_contentView))
    , m_actions(new DesignableView(m_contentView))
    , m_shareButton(new GemButton(userStore, QStringLiteral("Share"), m_actions))
    , m_replyButton(actionButton(QStringLiteral("Reply"), m_actions))
    , m_replyAllButton(actionButton(QStringLiteral("Reply All"), m_actions))
    , m_forwardButton(actionButton(QStringLiteral("Forward"), m_actions))
    , m_spinner(new Spinner(m_actions))
    , m_trackingBlocked(new DesignableView(m_contentView))
    , m_trackingButton(new Button(QStringLiteral("Trackers blocked"), m_trackingBlocked))
{
    setObjectName(QStringLiteral("messageCell"));
    m_contentView->setBackgroundColor(ColorPalette::messageWhite());
    m_contentView->setCornerRadius(4);
    m_separator->setBackgroundColor(ColorPalette::whiteSmoke());
    m_historyButton->setFlat(true);
    m_historyButton->setTitleTextColor(ColorPalette::blue());
    m_historyButton->hide();
    m_strip->setAttachmentCollectionViewItemDelegate(this);

    m_actions->setBackgroundColor(ColorPalette::messageWhite());
    m_shareButton->setFlat(true);
    m_shareButton->setTitleTextColor(ColorPalette::blue());
    auto *actionsRow = new QHBoxLayout(m_actions);
    actionsRow->setContentsMargins(4, 0, 4, 0);
    actionsRow->setSpacing(2);
    // The spinner comes just before the share button in the row, so it takes about the same place
    // when shareButtonPressed() hides one and shows the other.
    actionsRow->addWidget(m_spinner);
    for (Button *button : { static_cast<Button *>(m_shareButton), m_replyButton, m_replyAllButton, m_forwardButton })
        actionsRow->addWidget(button);
    m_spinner->hide();
    // Stays hidden until the pointer enters the cell; enterEvent() and leaveEvent() fade it in and
    // out.
    m_actions->hide();
    m_replyButton->setHoverTipText(HotkeyStoreAction(HotkeyStoreAction::Kind::reply).hoverText());
    m_replyAllButton->setHoverTipText(HotkeyStoreAction(HotkeyStoreAction::Kind::replyAll).hoverText());
    m_forwardButton->setHoverTipText(HotkeyStoreAction(HotkeyStoreAction::Kind::forward).hoverText());

    m_trackingButton->setFlat(true);
    m_trackingButton->setTitleTextColor(ColorPalette::steelBlue());
    auto *trackingRow = new QHBoxLayout(m_trackingBlocked);
    trackingRow->setContentsMargins(0, 0, 0, 0);
    trackingRow->addWidget(m_trackingButton);
    m_trackingBlocked->hide();

    // The three buttons share one handler, which tells them apart by pointer.
    for (Button *button : { m_replyButton, m_replyAllButton, m_forwardButton })
        connect(button, &QPushButton::clicked, this, [this, button] { replyActionsPressed(button); });
    connect(m_shareButton, &QPushButton::clicked, this, &MessageTableCellView::shareButtonPressed);
    connect(m_historyButton, &QPushButton::clicked, this, &MessageTableCellView::showMessageHistoryButtonPressed);
    // The header's button shows the state it was given: a click asks for the other.
    connect(m_participants, &MessageParticipantsView::disclosureClicked, this,
        [this] { disclosureButtonValueChanged(!m_participants->disclosureButton()->isChecked()); });
    connect(m_trackingButton, &QPushButton::clicked, this, &MessageTableCellView::blockedTrackingButtonPressed);
    // Presses on the header that its buttons and fields leave.
    m_participants->installEventFilter(this);
}

MessageTableCellView::~MessageTableCellView()
{
    // The share request sits in m_cancelable and the attachment downloads in m_forever. Both are
    // let go before the body view is taken down.
    m_cancelable.dispose();
    m_forever.dispose();
    // The container and spinner used here are child widgets. They still exist at this point, since
    // QWidget's own destructor deletes children after this body has run.
    cleanup();
    // Never inside a callback of a body view: what waits can go now.
    MessageBodyProfile::deleteRetired();
}

MessageWebView *MessageTableCellView::webView() const
{
    return m_webView;
}

bool MessageTableCellView::bodyLoaded() const
{
    // Loading and measuring are reported by separate signals, so each has its own flag and they
    // may arrive in either order. makeBodyView() clears both for a new view.
    return m_webView && m_loaded && m_measured;
}

void MessageTableCellView::setMessage(const std::shared_ptr<Message> &message)
{
    // A null message is stored too, and the methods that read m_message test for it.
    m_message = message;
    if (!message)
        return;
    setRecipients(message->to, message->cc, message->bcc);
    // This may show the button again for a message with history, so setShowHistory(true) has to
    // run after setMessage(), as it does in configure().
    m_historyButton->setHidden(!message->history);
}

void MessageTableCellView::setRecipients(const QStringList &to, const QStringList &cc, const QStringList &bcc)
{
    m_to = to;
    m_cc = cc;
    m_bcc = bcc;
    m_participants->setRecipientTokens(m_to, m_cc, m_bcc);
}

void MessageTableCellView::setShowParticipants(bool show)
{
    m_showParticipants = show;
    m_participants->showParticipants(show);
}

void MessageTableCellView::setShowHistory(bool show)
{
    // Passing false does not bring the button back; whether there is a history to offer is decided
    // in setMessage().
    m_showHistory = show;
    if (show)
        m_historyButton->hide();
}

void MessageTableCellView::configure(const std::shared_ptr<Message> &message, MessageTableCellViewDelegate *delegate,
    bool showParticipants, bool showHistory)
{
    // The order matters: makeBodyView() reads m_message and m_showHistory, so the message and both
    // display choices are set before it runs.
    setMessage(message);
    m_delegate = delegate;
    if (message)
        m_participants->configure(*message);
    setShowParticipants(showParticipants);
    setShowHistory(showHistory);
    makeBodyView();

    // The starting height is the one remembered for what is shown. With a full height of 900 and a
    // body height of 300, the history view starts at 900 and the plain view at 300 (both within
    // maxContentHeight). If the history is shown but its height is not known yet, the body height
    // serves until the page reports; with neither, the default is used.
    if (message && message->fullContentHeight && m_showHistory)
        m_containerHeight = std::clamp(*message->fullContentHeight, 0.0, maxContentHeight);
    else if (message && message->bodyContentHeight)
        m_containerHeight = std::clamp(*message->bodyContentHeight, 0.0, maxContentHeight);
    else
        m_containerHeight = defaultWebViewContainerHeight;

    if (message && message->blockedPixel)
        fadeIn(m_trackingBlocked, 0.5);
    else
        fadeOut(m_trackingBlocked, 0.1);
    // Fills the strip before the layout below, which derives the strip's height from the number of
    // tiles.
    configureStrip();
    configureGems();
    layoutChildren();
}

void MessageTableCellView::makeBodyView()
{
    // A body left by an earlier configure of this cell goes first.
    clearWebView();
    // By now the earlier view is gone and m_webView is null, so returning here leaves a cell
    // without a body; the methods that use the view check for that.
    if (!m_message || !m_makesBodyView)
        return;
    const MessageBodyDocument body = MessageBodyDocument::make(*m_message, m_showHistory);
    // Brings the container to the cell's present width, because that width is given to the new
    // view a few lines below. The height set here is still the earlier one; configure() lays out
    // again once it has picked the new height.
    layoutChildren();
    MessageWebView::Options options;
    options.html = body.document;
    options.baseFolder = body.folder;
    options.width = m_container->width();
    // Without a remembered height the container has only a default size and the content may be
    // taller, so the body may scroll. Once a height is known the container is sized to it instead.
    options.scrollingEnabled = !m_message->bodyContentHeight;
    options.container = m_container;
    options.reportsContentHeight = true;
    auto *view = new MessageWebView(options);
    MessageBodyPage *page = view->bodyPage();
    if (m_message->blockedPixel && m_message->blockedPixel->url)
        page->setTrackingHost(QUrl(*m_message->blockedPixel->url).host());
    page->setKeptImageSources(body.keptImageSources);
    page->setOnlyKeptRemoteImages(true);
    view->setContextMenuBuilder(
        [this](QMenu *menu, const QWebEngineContextMenuRequest &request) { buildBodyMenu(menu, request); });
    connect(page, &MessageBodyPage::linkClicked, this, &MessageTableCellView::linkClicked);
    connect(page, &MessageBodyPage::newWindowLink, this, &MessageTableCellView::newWindowLink);
    connect(view, &QWebEngineView::loadFinished, this, &MessageTableCellView::bodyLoadFinished);
    // Queued: the delegate may configure the cell again, and so let this
    // view go, while its bridge is still delivering.
    const QPointer<MessageWebView> reporting(view);
    connect(
        view, &MessageWebView::contentHeightReported, this,
        [this, reporting](double height) {
            // A queued report can arrive after its view was replaced. Comparing with the current
            // view drops it, so one message's height is not applied to another. The null test is
            // needed as well: two null pointers would compare equal.
            if (reporting && reporting == m_webView)
                bodyHeightReported(height);
        },
        Qt::QueuedConnection);
    // Reset with each new view, so that bodyLoaded() does not answer for the previous one.
    m_loaded = false;
    m_measured = false;
    m_webView = view;
}

void MessageTableCellView::bodyLoadFinished(bool ok)
{
    // A refused navigation ends as a failed load; the document stays.
    if (ok && m_webView)
        m_loaded = true;
}

void MessageTableCellView::bodyHeightReported(double height)
{
    // The page reports each growth of its layout, the first at its height
    // then; what passes the container's height goes through the filter.
    m_measured = true;
    // With no remembered body height every report goes on. Otherwise just growth past the
    // container does: at a container height of 300, a report of 280 stops here and one of 340 is
    // passed on.
    if (!m_message || !m_message->bodyContentHeight || height > m_containerHeight)
        receiveHeight(height);
}

void MessageTableCellView::receiveHeight(double height)
{
    // NaN would pass through std::clamp unchanged, because all its comparisons are false, so it is
    // dropped before the clamp.
    if (!std::isfinite(height))
        return;
    const double h = std::clamp(height, 0.0, maxContentHeight);
    // A known body height can only grow. With 300 remembered, a report of 300 or less ends here
    // and 340 continues. The comparison uses the clamped value, so once the remembered height
    // equals maxContentHeight, no later report gets through.
    if (m_message && m_message->bodyContentHeight && !(h > *m_message->bodyContentHeight && h > 0))
        return;
    // From here up to two calls are made, the last argument telling which height is meant: true
    // for the full one with history, false for the body's. With history shown, a body height of
    // 300 and a full height of 500, a report of 400 makes just the second call. A report of 600
    // makes the first, and then the second if the body height is still below 600.
    if (!m_delegate)
        return;
    // The delegate may configure the cell again: the message is read afresh.
    if (m_message && h > m_message->fullContentHeight.value_or(0) && m_showHistory)
        m_delegate->messageTableCellViewDidGetMessageContentHeight(this, h, true);
    if (m_delegate && (!m_message || m_message->bodyContentHeight.value_or(0) < h))
        m_delegate->messageTableCellViewDidGetMessageContentHeight(this, h, false);
}

void MessageTableCellView::setWebViewContainerHeight(double height)
{
    // The height comes from outside, so it is limited to the same range as in configure(), and a
    // value that is not finite becomes 0. This arranges the children only; the cell's own size is
    // untouched.
    m_containerHeight = std::isfinite(height) ? std::clamp(height, 0.0, maxContentHeight) : 0.0;
    layoutChildren();
}

// Takes the width of the whole cell, not of the card, so that fittingHeight() can ask about a
// width the cell does not have yet. The lower bound of 1 keeps the strip's width positive in a
// very narrow cell.
int MessageTableCellView::stripHeightAt(int cellWidth) const
{
    // Every row of tiles, at the width layoutChildren() gives the strip: the
    // card scrolls with the pane, so no tile is left out of reach.
    const int strip = std::max(1, cellWidth - 2 * cardMargin - 2 * stripInset);
    return AttachmentCollectionView::heightForItems(int(m_strip->content().size()), strip);
}

void MessageTableCellView::configureStrip()
{
    QList<std::shared_ptr<Attachment>> visible;
    if (m_message) {
        for (const std::shared_ptr<Attachment> &attachment : m_message->attachments) {
            // Inline and cloud attachments get no tile, nor do images with a content id. So
            // "image/png" with a content id is left out, the same type without one gets a tile,
            // and "application/pdf" gets one either way.
            if (attachment && !attachment->inline_ && !attachment->cloud
                && (!attachment->contentId || !attachment->fileType.startsWith(QLatin1String("im"))))
                visible.append(attachment);
        }
    }
    // Space below the strip, counted in fittingHeight(): 32 under tiles, 12 when there are none.
    m_stripBottom = visible.isEmpty() ? 12 : 32;
    // Must come before stripHeightAt(), which counts the strip's current content.
    m_strip->setContent(visible);
    m_stripHeight = stripHeightAt(width());
}

void MessageTableCellView::configureGems()
{
    // The gem is turned on only outside onboarding, when an onboarding record exists and its
    // shareLinkGem is not set.
    if (StateStore::sharedInstance().inOnboarding())
        return;
    const std::optional<Onboarding> onboarding = UserStore::onboarding();
    if (!onboarding || onboarding->shareLinkGem)
        return;
    m_shareButton->setOnboardingTip(OnboardingTip(OnboardingTip::Kind::ShareLink));
    m_shareButton->toggleGem(true);
}

void MessageTableCellView::clearWebView()
{
    // Goes through all direct children of the container, not just the current view, so nothing
    // from an earlier configure stays behind. The list is a snapshot, so it does not change while
    // views are being retired.
    const QList<QWidget *> inside = m_container->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *view : inside) {
        if (auto *body = qobject_cast<MessageWebView *>(view))
            body->cleanup();
        // Retired rather than deleted, since this can run while the view is still inside one of
        // its own callbacks. The destructor calls deleteRetired() for those that wait.
        MessageBodyProfile::retire(view);
    }
    // Reaches the current view through its pointer too, in case it is not a direct child of the
    // container.
    if (MessageWebView *view = m_webView) {
        view->cleanup();
        MessageBodyProfile::retire(view);
    }
    m_webView = nullptr;
}

void MessageTableCellView::cleanup()
{
    clearWebView();
    m_spinner->stopAnimation();
}

void MessageTableCellView::prepareForReuse()
{
    cleanup();
    KitCellView::prepareForReuse();
}

bool MessageTableCellView::eventFilter(QObject *watched, QEvent *event)
{
    // The press is observed but not consumed: the base class still decides the result below, and
    // the header handles the event as usual.
    if (watched == m_participants && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        clickReceived();
    return KitCellView::eventFilter(watched, event);
}

void MessageTableCellView::replyActionsPressed(Button *sender)
{
    if (!m_delegate || !sender)
        return;
    if (sender == m_replyButton)
        m_delegate->messageTableCellViewReplyButtonPressed(this, sender);
    else if (sender == m_replyAllButton)
        m_delegate->messageTableCellViewReplyAllButtonPressed(this, sender);
    else if (sender == m_forwardButton)
        m_delegate->messageTableCellViewForwardButtonPressed(this, sender);
}

void MessageTableCellView::showMessageHistoryButtonPressed()
{
    // Only ever asks to show the history; the delegate configures the row again.
    if (m_delegate)
        m_delegate->messageTableCellViewDidUpdateHeight(this, m_showParticipants, true);
}

void MessageTableCellView::disclosureButtonValueChanged(bool on)
{
    // The new state is not stored here. It takes effect when the delegate calls back with it,
    // through configure() or setShowParticipants().
    if (m_delegate)
        m_delegate->messageTableCellViewDidUpdateHeight(this, on, m_showHistory);
}

void MessageTableCellView::clickReceived()
{
    if (m_delegate)
        m_delegate->messageTableCellViewCollapseCellClicked(this);
}

void MessageTableCellView::blockedTrackingButtonPressed()
{
    TooltipViewController::show(m_userStore, OnboardingTip(OnboardingTip::Kind::BlockTracking), m_trackingButton);
}

void MessageTableCellView::shareButtonPressed()
{
    if (!m_message)
        return;
    // Lets go of an earlier share request, so that its answer does not reach the clipboard after
    // this one's.
    m_cancelable.dispose();
    m_spinner->show();
    m_spinner->startAnimation();
    // With the button hidden a second press cannot start another request while this one runs;
    // idle() brings it back on success and on failure.
    m_shareButton->hide();
    const QPointer<MessageTableCellView> cell(this);
    const auto idle = [cell] {
        if (!cell)
            return;
        cell->m_spinner->stopAnimation();
        cell->m_spinner->hide();
        cell->m_shareButton->show();
        kit::setAlpha(cell->m_shareButton, 1.0);
    };
    // The answer touches widgets and the clipboard, so it is moved to the main scheduler first.
    m_cancelable.add(m_messageStore.shareLink(*m_message)
                         .observeOn(Scheduler::main())
                         .subscribe(
                             [cell, idle](const QString &link) {
                                 idle();
                                 // When the cell is gone by now, nothing is copied and no message
                                 // is shown.
                                 if (!cell)
                                     return;
                                 QGuiApplication::clipboard()->setText(link);
                                 // The clipboard gets the link as received; the parsed form serves
                                 // only the button of the pop-up. It is captured by value because
                                 // the button may be pressed long after this callback has
                                 // returned.
                                 const QUrl url(link, QUrl::StrictMode);
                                 PopUpController::sharedInstance().show(QStringLiteral("Share Link Copied!"),
                                     QStringLiteral("The Share Link for this message has been copied to your "
                                                    "clipboard and is ready to share!"),
                                     kit::namedImage(QStringLiteral("ShareEmailIcon-Background")).toImage(),
                                     QStringLiteral("View in Browser"), [url] {
                                         // Only http, https and mailto are handed on.
                                         if (url.isValid())
                                             openURLWithBackgroundOption(url);
                                     });
                             },
                             // The request logs its own failure; the user sees the button back.
                             [idle](const Error &) { idle(); }));
}

std::optional<double> MessageTableCellView::tileDownloadFraction(
    double fraction, double totalCompleted, double fileSize)
{
    // The reported fraction is preferred when it is positive and finite, otherwise it is worked
    // out from the bytes. With fraction 0, 512 of 2048 bytes gives 0.25. An unknown size of 0
    // gives infinity, or NaN for 0 of 0, and both end as no value. 3000 of 2048 bytes is cut to
    // 1.0. Writing !(value > 0) rejects NaN too, which value <= 0 would let through.
    const double value = fraction > 0 && std::isfinite(fraction) ? fraction : totalCompleted / fileSize;
    if (!(value > 0) || !std::isfinite(value))
        return std::nullopt;
    return std::min(value, 1.0);
}

void MessageTableCellView::attachmentCollectionViewItemButtonPressed(AttachmentCollectionViewItem *item, Button *)
{
    if (!m_message || !item || !item->attachment())
        return;
    // Works on the message's own record equal to the tile's, not on the tile's copy of the
    // pointer. A tile whose attachment is not in the current message finds no match and the press
    // ends.
    std::shared_ptr<Attachment> attachment;
    for (const std::shared_ptr<Attachment> &candidate : m_message->attachments) {
        if (candidate && *candidate == *item->attachment()) {
            attachment = candidate;
            break;
        }
    }
    if (!attachment || !messageCellAccountOf(m_userStore, *attachment))
        return;
    // A finished download leaves its url on the tile, so the next press opens the file. If the
    // file has been deleted since, the press falls through and fetches it again.
    if (item->url() && item->url()->isLocalFile() && QFileInfo::exists(item->url()->toLocalFile())) {
        const QString path = item->url()->toLocalFile();
        if (messageCellOpensFile(path, m_savedAs))
            kit::openLocalFile(path);
        else
            qCWarning(messageCellLog) << "not opened: not a file this program wrote" << attachment->id;
        // Returns after a refusal as well: a file that may not be opened is not fetched anew.
        return;
    }
    // Reached only when there is no file to open yet, so Alt chooses where to save and does not
    // affect a tile already downloaded.
    if (kit::clickModifiers().contains(KeyModifier::alt)) {
        saveAttachmentAs(attachment, item);
        return;
    }
    QString destination;
    if (attachment->name.endsWith(QLatin1String(".ics"))) {
        // The attachment's own file: written there, or used as it is.
        downloadAttachment(attachment, std::nullopt, item);
        return;
    } else {
        // One harmless component: a name from mail never picks the folder.
        const std::optional<QString> inside
            = pathInside(CoreManager::sharedConfiguration()->downloadsDirectory(), safeFileName(attachment->name));
        if (!inside)
            return;
        destination = *inside;
    }
    // Not marked as chosen by the user: the target lies in the downloads folder, which
    // messageCellOpensFile() accepts by itself.
    downloadAttachment(attachment, QUrl::fromLocalFile(destination), item);
}

void MessageTableCellView::saveAttachmentAs(
    const std::shared_ptr<Attachment> &attachment, AttachmentCollectionViewItem *item)
{
    const std::shared_ptr<Account> account = messageCellAccountOf(m_userStore, *attachment);
    if (!account)
        return;
    // exec() below runs its own event loop, in which the tile may be deleted, so it is held weakly
    // and tested after the panel closes.
    QPointer<AttachmentCollectionViewItem> tile(item);
    QFileDialog panel(window(), QStringLiteral("Save File"));
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setFileMode(QFileDialog::AnyFile);
    panel.setWindowModality(Qt::ApplicationModal);
    panel.setLabelText(QFileDialog::FileName, QStringLiteral("File Name"));
    panel.setDirectory(CoreManager::sharedConfiguration()->downloadsDirectory());
    panel.selectFile(safeFileName(attachment->name));
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return;
    const QString chosen = panel.selectedFiles().constFirst();
    if (chosen.isEmpty() || !tile)
        return;
    // For a Google account the file is fetched straight to the chosen path, and the last argument
    // has that path remembered for later opening. For the other types the attachment's file on
    // disk is copied.
    if (account->type() == AccountType::google) {
        downloadAttachment(attachment, QUrl::fromLocalFile(chosen), tile, true);
        return;
    }
    const QString source = attachment->expectedFilePath();
    // A link there, or at a folder on the way, is not this attachment's file.
    if (!ownAttachmentFileExists(source))
        return;
    // Captures just the two paths, by value, so the copy does not depend on the cell and can
    // finish after it is gone.
    background([source, chosen] {
        const std::optional<QByteArray> bytes = readOwnAttachmentFile(source);
        if (!bytes)
            return; // logged
        // QSaveFile writes to a temporary file and replaces the target on commit. The chain stops
        // at the first failure, so a short write is never committed and a file already at the
        // chosen path stays as it was.
        QSaveFile copy(chosen);
        if (!(copy.open(QIODevice::WriteOnly) && copy.write(*bytes) == bytes->size() && copy.commit()))
            qCWarning(messageCellLog) << "attachment not saved:" << chosen << copy.errorString();
    });
}

void MessageTableCellView::downloadAttachment(const std::shared_ptr<Attachment> &attachment,
    const std::optional<QUrl> &destination, AttachmentCollectionViewItem *item, bool chosen)
{
    QPointer<AttachmentCollectionViewItem> tile(item);
    const QPointer<MessageTableCellView> cell(this);
    const double size = double(attachment->fileSize);
    const std::optional<QUrl> target = destination;
    // Used when the finished event carries no url: the destination if there is one, otherwise the
    // attachment's expected path, as for ".ics" files.
    const QUrl fallback = destination.value_or(QUrl::fromLocalFile(attachment->expectedFilePath()));
    // Kept in m_forever and not in m_cancelable, because shareButtonPressed() disposes the latter
    // and would end running downloads with it.
    m_forever.add(m_messageStore.fetchWithProgress(attachment, target)
                      .observeOn(Scheduler::main())
                      .subscribe(
                          [tile, cell, size, fallback, chosen](const APIDownload &event) {
                              if (!tile)
                                  return;
                              // Progress without a usable fraction leaves the tile as it is.
                              if (event.kind() == APIDownload::Kind::progress) {
                                  if (const std::optional<double> value
                                      = tileDownloadFraction(event.fraction(), event.totalCompleted(), size))
                                      tile->showDownloadProgress(*value);
                                  return;
                              }
                              const QUrl written = event.url().value_or(fallback);
                              // Where the user saved it, wherever that is, the next press opens it.
                              if (chosen && cell)
                                  cell->m_savedAs.insert(QFileInfo(written.toLocalFile()).absoluteFilePath());
                              tile->showDownloadProgress(1.0);
                              // With this url the tile's next press opens the file instead of
                              // fetching it.
                              tile->setUrl(written);
                          },
                          [tile, id = attachment->id](const Error &error) {
                              // No url is set on failure, so another press can try the download
                              // again.
                              qCWarning(messageCellLog) << "attachment download failed:" << id << error.description();
                              if (tile)
                                  tile->showDownloadProgress(std::nullopt);
                          }));
}

int MessageTableCellView::fittingHeight(int width) const
{
    int height = cardMargin + m_participants->sizeHint().height() + 1 + bodyGap + int(std::ceil(m_containerHeight));
    // isHidden() and not !isVisible(): a button in a cell that is not on screen yet is not
    // visible, though it will need its space.
    if (!m_historyButton->isHidden())
        height += historyButtonHeight;
    height += stripHeightAt(width) + int(m_stripBottom) + cardMargin;
    return height;
}

void MessageTableCellView::layoutChildren()
{
    const int cardWidth = std::max(0, width() - 2 * cardMargin);
    m_contentView->setGeometry(cardMargin, cardMargin, cardWidth, std::max(0, height() - 2 * cardMargin));
    const int headerHeight = m_participants->sizeHint().height();
    m_participants->setGeometry(0, 0, cardWidth, headerHeight);
    m_separator->setGeometry(0, headerHeight, cardWidth, 1);
    int y = headerHeight + 1 + bodyGap;
    const int inset = stripInset;
    m_container->setGeometry(inset, y, std::max(0, cardWidth - 2 * inset), int(std::ceil(m_containerHeight)));
    y += m_container->height();
    if (!m_historyButton->isHidden()) {
        m_historyButton->setGeometry(inset, y, m_historyButton->sizeHint().width(), historyButtonHeight);
        y += historyButtonHeight;
    }
    // Worked out again at each layout, since a new width can change how many rows the tiles need.
    m_stripHeight = stripHeightAt(width());
    m_strip->setGeometry(inset, y, std::max(0, cardWidth - 2 * inset), int(m_stripHeight));
    m_strip->setVisible(m_stripHeight > 0);
    // Lies over the header, 8 px from the card's top and right edges: in a card 600 wide, a row of
    // 250 starts at 342. It is raised so that the header does not cover it.
    const QSize actions = m_actions->sizeHint();
    m_actions->setGeometry(cardWidth - actions.width() - 8, 8, actions.width(), actions.height());
    m_actions->raise();
    // Ends 30 px from the card's right edge and 4 px above the header's bottom. With a card 600
    // wide, a header 60 high and a button of 110 by 20, it is placed at 460, 36.
    const QSize tracking = m_trackingBlocked->sizeHint();
    // Left of the disclosure button, on the header's second line.
    m_trackingBlocked->setGeometry(
        cardWidth - tracking.width() - 30, headerHeight - tracking.height() - 4, tracking.width(), tracking.height());
}

void MessageTableCellView::resizeEvent(QResizeEvent *event)
{
    KitCellView::resizeEvent(event);
    layoutChildren();
}

void MessageTableCellView::enterEvent(QEnterEvent *event)
{
    KitCellView::enterEvent(event);
    // Each change of size moves this row too, but its visibility is changed only by the pointer.
    fadeIn(m_actions, 0.3);
}

void MessageTableCellView::leaveEvent(QEvent *event)
{
    KitCellView::leaveEvent(event);
    // Leaving the row for a part of the card that lies over it keeps them.
    const QPoint inCard = m_contentView->mapFromGlobal(QCursor::pos());
    if (!m_contentView->rect().contains(inCard))
        fadeOut(m_actions, 0.3);
}

void MessageTableCellView::linkClicked(const QUrl &url)
{
    // The current view's token goes into the decision along with the kind of request. Any outcome
    // other than a new draft or an open does nothing.
    const QString token = m_webView ? m_webView->token() : QString();
    const MessageLinkDecision decision = decideMessageLink(url, MessageLinkRequest::clicked, token);
    // A mail address becomes a draft inside the program, announced through the state store,
    // instead of being handed to the system.
    if (decision.kind == MessageLinkDecision::Kind::newDraft)
        StateStore::sharedInstance().emit(StateStoreAction::DraftSelected {
            std::make_shared<Draft>(MessageNewDraftOptions::mailTo(decision.mailTo), std::nullopt, nullptr) });
    else if (decision.kind == MessageLinkDecision::Kind::open)
        openURLWithBackgroundOption(decision.url);
}

void MessageTableCellView::newWindowLink(const QUrl &url)
{
    // The same handling as linkClicked(), but the decision is told that the page asked for a new
    // window and may judge the same address differently.
    const QString token = m_webView ? m_webView->token() : QString();
    const MessageLinkDecision decision = decideMessageLink(url, MessageLinkRequest::newWindow, token);
    if (decision.kind == MessageLinkDecision::Kind::newDraft)
        StateStore::sharedInstance().emit(StateStoreAction::DraftSelected {
            std::make_shared<Draft>(MessageNewDraftOptions::mailTo(decision.mailTo), std::nullopt, nullptr) });
    else if (decision.kind == MessageLinkDecision::Kind::open)
        openURLWithBackgroundOption(decision.url);
}

void MessageTableCellView::buildBodyMenu(QMenu *menu, const QWebEngineContextMenuRequest &request)
{
    if (!m_webView)
        return;
    QWebEnginePage *page = m_webView->page();
    // Removing an action the menu does not contain has no effect in Qt, so the list need not match
    // what the engine offers for this click.
    for (QWebEnginePage::WebAction gone : { QWebEnginePage::Back, QWebEnginePage::Forward, QWebEnginePage::Stop,
             QWebEnginePage::Reload, QWebEnginePage::ReloadAndBypassCache, QWebEnginePage::ViewSource,
             QWebEnginePage::SavePage, QWebEnginePage::InspectElement, QWebEnginePage::OpenLinkInThisWindow,
             QWebEnginePage::DownloadLinkToDisk, QWebEnginePage::DownloadMediaToDisk })
        menu->removeAction(page->action(gone));
    const bool image = request.mediaType() == QWebEngineContextMenuRequest::MediaTypeImage;
    const QUrl address = request.mediaUrl();
    QAction *downloadStandard = page->action(QWebEnginePage::DownloadImageToDisk);
    // The address is captured by value in both actions, since the request does not outlive the
    // menu's construction. If the engine's download action is absent, the null anchor makes
    // insertAction() append.
    if (image && address.isValid()) {
        // The engine has no open of its own: both go before its download.
        QAction *before = menu->actions().contains(downloadStandard) ? downloadStandard : nullptr;
        // Owned by the menu, so the action goes away with it.
        auto *open = new QAction(QStringLiteral("Open Image"), menu);
        connect(open, &QAction::triggered, this, [this, address] { openImage(address); });
        menu->insertAction(before, open);
        auto *download = new QAction(QStringLiteral("Download Image"), menu);
        connect(download, &QAction::triggered, this, [this, address] { downloadImage(address); });
        menu->insertAction(before, download);
    }
    // Removed last because it marks the place for the two actions above, and removed for every
    // request, image or not.
    menu->removeAction(downloadStandard);
}

void MessageTableCellView::openImage(const QUrl &address)
{
    openURLWithBackgroundOption(address);
}

void MessageTableCellView::downloadImage(const QUrl &address)
{
    if (!m_webView)
        return;
    // The last part of the path, decoded: "a%20b.png" becomes "a b.png". It is empty when the path
    // ends in a slash, and saveImageBytes() then suggests "image".
    const QString name = address.fileName(QUrl::FullyDecoded);
    if (address.scheme() == QLatin1String(MessageBodyProfile::scheme)) {
        // The view's own file; another token's is none of this view's.
        if (address.host() != m_webView->token())
            return;
        // Read without following a link at the file or a folder on the way
        // (logged): whatever it points at is not this message's picture.
        const std::optional<QByteArray> bytes = MessageBodyProfile::readFile(address.host(), address.path());
        if (bytes)
            saveImageBytes(*bytes, name);
        return;
    }
    // Other schemes, such as "data", are not saved.
    if (address.scheme() != QLatin1String("http") && address.scheme() != QLatin1String("https"))
        return;
    QPointer<MessageTableCellView> cell(this);
    // Registered before the download starts, so that its result finds the callback waiting. The
    // answer may come after the cell has gone, hence the weak pointer.
    MessageBodyProfile::expectDownload(address, [cell, name](std::optional<QString> path) {
        if (!path)
            return;
        // The engine's file in the profile's private folder, read the same way.
        const QByteArray bytes = readOwnFile(QFileInfo(*path).absolutePath(), *path).value_or(QByteArray());
        // The engine's copy is temporary and is removed whether or not it could be read or the
        // cell still exists.
        QFile::remove(*path);
        if (cell && !bytes.isEmpty())
            cell->saveImageBytes(bytes, name);
    });
    m_webView->page()->download(address);
}

void MessageTableCellView::saveImageBytes(const QByteArray &bytes, const QString &name)
{
    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    QImageReader reader(&source);
    // The size is asked for before decoding, so a small file that claims huge dimensions is
    // refused before memory is spent on its pixels. An image whose size the reader cannot tell is
    // refused too. The product is taken in 64 bits: 50000 by 50000 would overflow an int. An image
    // of 8192 by 8192 is exactly at the limit and passes.
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > savedImagePixelLimit) {
        qCWarning(messageCellLog) << "image not saved: no size or too large" << size;
        return;
    }
    const QImage image = reader.read();
    if (image.isNull()) {
        qCWarning(messageCellLog) << "image not saved:" << reader.errorString();
        return;
    }
    // Whatever format came in, the saved bytes are TIFF, encoded in full before the dialog opens,
    // so a failure here never asks the user for a name.
    QByteArray tiff;
    QBuffer target(&tiff);
    target.open(QIODevice::WriteOnly);
    QImageWriter writer(&target, "tiff");
    if (!writer.write(image)) {
        qCWarning(messageCellLog) << "image not saved:" << writer.errorString();
        return;
    }
    // Lives on the heap because open() returns at once; WA_DeleteOnClose frees it when the user is
    // done.
    auto *dialog = new QFileDialog(window(), QStringLiteral("Save File"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setLabelText(QFileDialog::FileName, QStringLiteral("File Name"));
    dialog->selectFile(name.isEmpty() ? QStringLiteral("image") : name);
    // Holds its own reference to the bytes, as this method has returned by the time a file is
    // chosen. The cell is the connection's context, so nothing is written if it is destroyed
    // first.
    connect(dialog, &QFileDialog::fileSelected, this, [tiff](const QString &chosen) {
        if (chosen.isEmpty())
            return;
        const QFileInfo target(chosen);
        writeAttachmentFile(tiff, QUrl::fromLocalFile(chosen), target.fileName());
    });
    dialog->open();
    // Emitted while the dialog is still open, before the user has chosen anything.
    Q_EMIT saveDialogOpened();
}

} // namespace orvanta
