/*
 * Builds the draft editor and keeps one draft on screen in it. create() makes the widgets first
 * and wires them after; load() then cuts the draft's body, makes a page of it, hands a fresh web
 * editor to the bridge and brings the buttons, lines and files' strip into the draft's state.
 * Sending and attachments are run by two helpers that reach back through callbacks. The held
 * draft, the bridge's editor and its last report are the shared state: loading a draft replaces
 * the editor, and link or crash signals from an older one are ignored.
 */
#include "compose/ComposeDraftView.h"

#include "compose/ComposeDraftPage.h"
#include "controls/AttachmentCollectionView.h"
#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/ElidedLabel.h"
#include "controls/HexColor.h"
#include "controls/MessageWebView.h"
#include "controls/ProgressIndicator.h"
#include "controls/ViewFades.h"
#include "kit/LayoutConstraint.h"
#include "kit/MessageBodyPage.h"
#include "kit/MessageBodyProfile.h"
#include "kit/NamedImage.h"
#include "kit/ViewAlpha.h"
#include "popovers/GemButton.h"
#include "popovers/OnboardingTip.h"
#include "popovers/TextFormatterViewController.h"
#include "state/StateStore.h"

#include "Base/Dispatch/ThreadContext.h"
#include "Base/Dispatch/TimeSource.h"
#include "Base/Network/AccountType.h"
#include "Drafts/AttachmentCommitStore.h"
#include "Drafts/Draft.h"
#include "Mail/Records/AttachmentFiles.h"
#include "Mail/Records/Message.h"
#include "SupportingFiles/DisplayDates.h"
#include "SupportingFiles/HtmlDocument.h"
#include "SupportingFiles/Onboarding.h"
#include "User/Account.h"
#include "User/Session/UserStore.h"
#include "User/SignatureFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvanta {

namespace {

constexpr double composeAlphaSeconds = 0.25;
// How long the sizes must stay quiet before a resize counts as ended.
constexpr double composeLiveResizeSeconds = 0.2;
constexpr double composeSpinnerFadeSeconds = 0.2;

QIcon composeIcon(const QString &name)
{
    return QIcon(kit::namedImage(name));
}

// A narrow composer keeps every toolbar control whole and apart: the
// send-later button gives up its title first (its tip still names it), and
// takes it back once there is room.
class ComposeToolbarFit : public QObject {
public:
    // The toolbar owns this object as its parent, so nobody has to keep the pointer. The title is
    // read here, once: the button must already carry it, and a title set later is not the one
    // given back.
    ComposeToolbarFit(QWidget *toolbar, QHBoxLayout *layout, QPushButton *sendLater)
        : QObject(toolbar)
        , m_toolbar(toolbar)
        , m_layout(layout)
        , m_sendLater(sendLater)
        , m_title(sendLater->text())
    {
        toolbar->installEventFilter(this);
    }

    // Watches and never consumes: false lets the toolbar handle the event itself. A layout request
    // matters as much as a resize, since a neighbour that grows, such as Send turning into "Retry
    // Send", can take the room as well.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_toolbar && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
            fit();
        return false;
    }

private:
    void fit()
    {
        const bool titled = !m_sendLater->text().isEmpty();
        // The layout's minimum counts the button as it is now, so without its title the title's
        // width is missing from the sum.
        int needed = m_layout->minimumSize().width();
        if (!titled) {
            m_sendLater->setText(m_title);
            const int withTitle = m_sendLater->sizeHint().width();
            m_sendLater->setText(QString());
            // Adds what the title would cost, so both states are measured against the same width.
            // With hints of 110 with the title and 34 without, a minimum of 400 becomes 476, and
            // the title returns once the toolbar is at least 476 wide.
            needed += withTitle - m_sendLater->sizeHint().width();
        }
        const bool roomy = m_toolbar->width() >= needed;
        // The text is changed here just when the state flips.
        if (roomy != titled)
            m_sendLater->setText(roomy ? m_title : QString());
    }

    QWidget *m_toolbar;
    QHBoxLayout *m_layout;
    QPushButton *m_sendLater;
    QString m_title;
};

// The button is made without a parent; buildTree() puts it into the toolbar. With no focus policy,
// a click does not give it the keyboard focus, so typing can go on where it was.
GemButton *composeToolbarButton(UserStore &userStore, const QString &name, const QString &image, const QString &tip)
{
    auto *button = new GemButton(userStore);
    button->setObjectName(name);
    button->setIcon(composeIcon(image));
    button->setIconSize(QSize(20, 20));
    button->setFixedHeight(28);
    button->setFlat(true);
    button->setHoverTipText(tip);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QLabel *composeLineLabel(const QString &name, QWidget *parent)
{
    auto *label = new ElidedLabel(parent);
    label->setObjectName(name);
    // A sending error may hold markup from outside: it is text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
    // An ignored width keeps a long text, such as a server's error, from widening the row and with
    // it the composer.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

// A label's text, elided by the label when it is one of ours.
void setLineText(QLabel *label, const QString &text)
{
    // An elided label needs the whole text, as it shortens it anew for its width; setText() is for
    // other labels.
    if (auto *elided = dynamic_cast<ElidedLabel *>(label))
        elided->setFullText(text);
    else
        label->setText(text);
}

// Gives back two things: the line's view as the result and its label through the reference.
// buildTree() uses one variable for three lines, so it must store the label before the next call.
DesignableView *composeLineView(const QString &name, QLabel *&label)
{
    auto *view = new DesignableView;
    view->setObjectName(name);
    auto *layout = new QHBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    label = composeLineLabel(name + QStringLiteral("Label"), view);
    layout->addWidget(label, 1);
    return view;
}

void styleOutlined(Button *button)
{
    button->setBorderColor(colorWithRgba(u"#eceff3"));
    button->setBorderWidth(1.0);
    button->setBackgroundColor(Qt::white);
    button->setTitleTextColor(colorWithRgba(u"#7d8fa0"));
    button->setCornerRadius(2.0);
}

// A date's time stamp, "today" by the time source.
QString composeTimeStamp(const QDateTime &date)
{
    return toFullTimeStampString(date, true, false, TimeSource::instance().currentDateTime());
}

// A status line fades in shown and is hidden once faded out, so that the
// row gives its width to the lines on screen.
void fadeLine(QWidget *line, double target, bool animated = true)
{
    if (!animated) {
        // The opacity is set along with the visibility, so a later fade starts from the state on
        // screen.
        kit::setAlpha(line, target);
        line->setVisible(target > 0);
        return;
    }
    // The animation can end after the line is gone, hence the guarded pointer.
    QPointer<QWidget> faded(line);
    kit::animateAlpha(line, target, composeAlphaSeconds, [faded, target] {
        if (faded && target <= 0)
            faded->hide();
    });
    // Shown once the new fade took over: the fade-out it interrupts hides
    // the line as it ends.
    if (target > 0)
        line->show();
}

// The files' strip: its tiles scroll, laid out at its viewport's width and
// as tall as they need (the composer sizes them again after each change).
class ComposeStripArea final : public QScrollArea {
public:
    ComposeStripArea(QWidget *parent, std::function<void()> resized)
        : QScrollArea(parent)
        , m_resized(std::move(resized))
    {
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        // The base class goes first and brings its scroll bars up to date, before the callback
        // measures the viewport.
        QScrollArea::resizeEvent(event);
        m_resized();
    }

private:
    std::function<void()> m_resized;
};

QSpacerItem *composeGap(double width)
{
    // A negative width becomes 0 and a fraction is cut off, so a constraint can close a gap but
    // not pull widgets over each other.
    return new QSpacerItem(int(std::max(0.0, width)), 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
}

} // namespace

// The two steps cannot change places: awakeFromNib() connects buttons that buildTree() makes. The
// view comes back without a parent and without a page; load() brings the page.
ComposeDraftView *ComposeDraftView::create(const LibraryStores &stores)
{
    auto *view = new ComposeDraftView(stores);
    view->buildTree();
    view->awakeFromNib();
    return view;
}

ComposeDraftView::ComposeDraftView(const LibraryStores &stores)
    : m_stores(stores)
{
    setObjectName(QStringLiteral("composeDraftView"));
    m_bridge = std::make_unique<ComposeEditorBridge>();
    // The helper asks for the draft and the editor whenever it needs them, because load() replaces
    // both. Its callbacks use this view's labels and buttons, so it must not be set to work before
    // buildTree() has run.
    m_sendFlow = std::make_unique<ComposeSendFlow>(stores.draftStore(), stores.trackStore(), this,
        ComposeSendFlow::Composer {
            .draft = [this] { return heldDraft(); },
            .editor = [this] { return m_bridge->editor(); },
            .beginSending =
                [this] {
                    // Locks the buttons and tells the send flow that sending is on;
                    // updateSendState() is the way back.
                    setEnabled(false);
                    updateCloseButtons(true);
                },
            .saveNow = [this](bool sending, std::function<void()> then) { saveNow(sending, std::move(then)); },
            .hideLines =
                [this] {
                    m_statusLabel->hide();
                    m_errorView->hide();
                },
            .updateSendState = [this] { updateSendState(); },
            .updateReminder = [this](const std::optional<QDateTime> &date) { updateReminder(date); },
        });
    m_strip = std::make_unique<ComposeAttachmentStrip>(stores.messageStore(), stores.attachmentCommitStore(),
        ComposeAttachmentStrip::Composer {
            .draft = [this] { return heldDraft(); },
            .width = [this] { return width(); },
            .insertInlineImage = [this](const QString &id, const QString &source) { insertInlineImage(id, source); },
            .saveNow = [this] { saveNow(false); },
            .localFileShown =
                [this] {
                    // The strip calls this at each update that finds a local file. Without the
                    // test, every such update would fade the attachment button in again; a spinner
                    // that is hidden or shows real progress is left alone.
                    if (!m_progressIndicator->isIndeterminate() || m_progressIndicator->isHidden())
                        return;
                    m_progressIndicator->setIndeterminate(false);
                    fadeOut(m_progressIndicator, composeSpinnerFadeSeconds);
                    fadeIn(m_attachmentButton, composeSpinnerFadeSeconds);
                },
        });
}

ComposeDraftView::~ComposeDraftView()
{
    // The subscriptions end with the bag, a member.
    m_liveResize.cancel();
    removeTabMonitor();
    // The page goes with the view; nothing it still reports reaches us.
    if (m_bridge->editor())
        m_bridge->editor()->cleanup();
}

// Makes the widgets through their setters, then the layouts, then the constraints' callbacks. The
// order matters: the layouts take the widgets from the members the setters fill, and the callbacks
// lay out again what the layouts hold.
void ComposeDraftView::buildTree()
{
    setRecipientsView(DraftRecipientsView::create(
        m_stores.userStore(), m_stores.contactStore(), m_stores.contactGroupStore(), m_stores.stateStore(), this));

    auto *container = new QWidget(this);
    container->setObjectName(QStringLiteral("webViewContainer"));
    container->setMinimumHeight(80);
    setWebViewContainer(container);

    setAttachmentCollectionView(new AttachmentCollectionView(this));
    attachmentCollectionView()->setObjectName(QStringLiteral("attachmentCollectionView"));
    setAttachmentCollectionViewHeightConstraint(new kit::LayoutConstraint(0, kit::LayoutConstraint::required, this));

    QLabel *label = nullptr;
    setErrorView(composeLineView(QStringLiteral("errorView"), label));
    setErrorLabel(label);
    setSendLaterView(composeLineView(QStringLiteral("sendLaterView"), label));
    setSendLaterLabel(label);
    setReminderView(composeLineView(QStringLiteral("reminderView"), label));
    setReminderLabel(label);
    setStatusLabel(composeLineLabel(QStringLiteral("statusLabel"), this));
    setProgressIndicator(new ProgressIndicator(this));
    m_progressIndicator->setObjectName(QStringLiteral("progressIndicator"));
    // Its priority is what counts, not its constant: it works as a switch for the reminder line's
    // place in the status row, turned by updateSendState().
    setReminderViewTrailingConstraint(new kit::LayoutConstraint(0, 999, this));

    auto *send = new Button(QStringLiteral("Send"));
    send->setObjectName(QStringLiteral("sendButton"));
    send->setFixedSize(96, 30);
    send->setFocusPolicy(Qt::NoFocus);
    setSendButton(send);
    auto *sendLater = new GemButton(m_stores.userStore(), QStringLiteral("Send Later"));
    sendLater->setObjectName(QStringLiteral("sendLaterButton"));
    sendLater->setIcon(composeIcon(QStringLiteral("SendLaterIcon-Blue-20")));
    sendLater->setFlat(true);
    sendLater->setFixedHeight(30);
    // A fixed policy makes the layout's minimum follow the button's size hint, which is the figure
    // ComposeToolbarFit adds for the title.
    sendLater->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    sendLater->setFocusPolicy(Qt::NoFocus);
    setSendLaterButton(sendLater);
    setSendLaterButtonTrailingConstraint(new kit::LayoutConstraint(8, kit::LayoutConstraint::required, this));
    auto *attach = new Button;
    attach->setObjectName(QStringLiteral("attachmentButton"));
    attach->setIcon(composeIcon(QStringLiteral("AttachmentIcon-Gray-20")));
    attach->setFlat(true);
    attach->setHoverTipText(QStringLiteral("Attach files"));
    attach->setFocusPolicy(Qt::NoFocus);
    setAttachmentButton(attach);
    auto *track = new Button;
    track->setObjectName(QStringLiteral("trackButton"));
    track->setCheckable(true);
    track->setFlat(true);
    track->setHoverTipText(QStringLiteral("Track opens"));
    track->setFocusPolicy(Qt::NoFocus);
    setTrackButton(track);
    setRemindButton(composeToolbarButton(m_stores.userStore(), QStringLiteral("remindButton"),
        QStringLiteral("FollowUpIcon-Gray-18"), QStringLiteral("Remind me")));
    setRemindButtonTrailingConstraint(new kit::LayoutConstraint(8, kit::LayoutConstraint::required, this));
    setCalendarInviteButton(composeToolbarButton(m_stores.userStore(), QStringLiteral("calendarInviteButton"),
        QStringLiteral("SendInviteIcon-Gray-20"), QStringLiteral("Calendar invite")));
    setMessageTemplateButton(composeToolbarButton(m_stores.userStore(), QStringLiteral("messageTemplateButton"),
        QStringLiteral("TemplateIcon-Gray-20"), QStringLiteral("Templates")));
    setMessageTemplateButtonTrailingConstraint(new kit::LayoutConstraint(8, kit::LayoutConstraint::required, this));
    setSaveAsTemplateButton(composeToolbarButton(m_stores.userStore(), QStringLiteral("saveAsTemplateButton"),
        QStringLiteral("SaveTemplateIcon-Gray-20"), QStringLiteral("Save as template")));
    setSaveAsTemplateTrailingConstraint(new kit::LayoutConstraint(0, kit::LayoutConstraint::required, this));
    auto *discard = new Button;
    discard->setObjectName(QStringLiteral("discardButton"));
    discard->setIcon(composeIcon(QStringLiteral("DiscardIcon-Gray-20")));
    discard->setFlat(true);
    discard->setHoverTipText(QStringLiteral("Discard"));
    discard->setFocusPolicy(Qt::NoFocus);
    setDiscardButton(discard);
    auto *popOut = new Button;
    popOut->setObjectName(QStringLiteral("popOutButton"));
    popOut->setIcon(composeIcon(QStringLiteral("PopOutIcon-Gray-20")));
    popOut->setFlat(true);
    popOut->setHoverTipText(QStringLiteral("Pop out"));
    popOut->setFocusPolicy(Qt::NoFocus);
    setPopOutButton(popOut);

    // The tree. The toolbar has the composer's bottom to itself and the rest
    // gives up its height first, so that Send stays in reach however short
    // the composer is made.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(0);
    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("composeContent"));
    // An ignored height lets the outer layout press this part below its size hint, so a short
    // composer squeezes the editor and not the toolbar.
    content->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    layout->addWidget(content, 1);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_recipientsView->setParent(content);
    m_webViewContainer->setParent(content);
    column->addWidget(m_recipientsView);
    column->addWidget(m_webViewContainer, 1);
    // Many files scroll in a strip of bounded height.
    m_stripArea = new ComposeStripArea(content, [this] { fitStripTiles(); });
    m_stripArea->setObjectName(QStringLiteral("attachmentScrollArea"));
    m_stripArea->setFrameShape(QFrame::NoFrame);
    m_stripArea->setFocusPolicy(Qt::NoFocus);
    m_stripArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_stripArea->viewport()->setAutoFillBackground(false);
    // The strip takes no room until its height constraint says otherwise.
    m_stripArea->setFixedHeight(0);
    // The area takes the tiles' view over as its child. It does not resize that view by itself, as
    // its resizable option stays off; fitStripTiles() does.
    m_stripArea->setWidget(attachmentCollectionView());
    column->addWidget(m_stripArea);
    auto *lines = new QVBoxLayout;
    lines->setContentsMargins(16, 0, 16, 0);
    lines->setSpacing(2);
    lines->addWidget(m_errorView);
    auto *statusRow = new QWidget(this);
    statusRow->setObjectName(QStringLiteral("statusRow"));
    m_statusRow = new QHBoxLayout(statusRow);
    m_statusRow->setContentsMargins(0, 0, 0, 0);
    m_statusRow->addWidget(m_progressIndicator);
    m_statusRow->addWidget(m_statusLabel, 1);
    m_statusRow->addWidget(m_sendLaterView, 1);
    m_statusRow->addWidget(m_reminderView, 1);
    lines->addWidget(statusRow);
    column->addLayout(lines);
    auto *toolbar = new QWidget(this);
    toolbar->setObjectName(QStringLiteral("composeToolbar"));
    m_toolbar = new QHBoxLayout(toolbar);
    m_toolbar->setContentsMargins(16, 6, 16, 10);
    m_toolbar->setSpacing(4);
    layout->addWidget(toolbar);
    // Several of these were made without a parent. This gives them their owner; their order in the
    // row comes from layOutToolbar below.
    for (QWidget *widget : std::initializer_list<QWidget *> { m_sendButton, m_sendLaterButton, m_attachmentButton,
             m_trackButton, m_remindButton, m_calendarInviteButton, m_messageTemplateButton })
        widget->setParent(toolbar);
    for (QWidget *widget : std::initializer_list<QWidget *> { m_saveAsTemplateButton, m_discardButton, m_popOutButton })
        widget->setParent(toolbar);

    // What the constraints stand for, laid out again at each change.
    attachmentCollectionViewHeightConstraint()->setApply([this] {
        m_stripArea->setFixedHeight(int(std::max(0.0, attachmentCollectionViewHeightConstraint()->constant())));
    });
    const auto layOutToolbar = [this] {
        // Taking an item out leaves its widget where it is.
        while (QLayoutItem *item = m_toolbar->takeAt(0))
            delete item;
        // Rebuilds the whole row, since the gaps are spacer items of fixed width made from the
        // constraints' present constants. A control added to the toolbar has to be listed here
        // too, or it gets no place in the row.
        m_toolbar->addWidget(m_sendButton);
        m_toolbar->addWidget(m_sendLaterButton);
        m_toolbar->addSpacerItem(composeGap(m_sendLaterTrailing ? m_sendLaterTrailing->constant() : 8));
        m_toolbar->addWidget(m_attachmentButton);
        m_toolbar->addWidget(m_trackButton);
        m_toolbar->addWidget(m_remindButton);
        m_toolbar->addSpacerItem(composeGap(m_remindTrailing ? m_remindTrailing->constant() : 8));
        m_toolbar->addWidget(m_calendarInviteButton);
        m_toolbar->addWidget(m_messageTemplateButton);
        m_toolbar->addSpacerItem(composeGap(m_templateTrailing ? m_templateTrailing->constant() : 8));
        m_toolbar->addStretch(1);
        m_toolbar->addWidget(m_discardButton);
        m_toolbar->addWidget(m_saveAsTemplateButton);
        // The save-as-template button's right margin: the pop-out button's
        // place, which -20 gives up in the compose window.
        m_toolbar->addSpacerItem(
            composeGap(20 + (m_saveAsTemplateTrailing ? m_saveAsTemplateTrailing->constant() : 0)));
        m_toolbar->addWidget(m_popOutButton);
    };
    // Comes after the send-later button has its title, because the object remembers the title it
    // finds.
    new ComposeToolbarFit(toolbar, m_toolbar, m_sendLaterButton);
    // One callback serves all four constraints, so a change of any of them rebuilds the row with
    // the present values of the others.
    for (kit::LayoutConstraint *constraint :
        { m_sendLaterTrailing, m_remindTrailing, m_templateTrailing, m_saveAsTemplateTrailing })
        constraint->setApply(layOutToolbar);
    // The reminder line: at the row's right end (999), or left of the shown
    // send-later line (1).
    m_reminderTrailing->setApply([this] {
        m_statusRow->removeWidget(m_reminderView);
        // Looked up after the reminder is taken out, so that its own place does not shift the
        // answer. The row then holds spinner, status and send-later at 0, 1 and 2: with priority
        // 999 the reminder goes in at 3, with 1 it goes in at 2 and pushes send-later to 3.
        const int sendLaterAt = m_statusRow->indexOf(m_sendLaterView);
        if (m_reminderTrailing->priority() > 500)
            m_statusRow->insertWidget(sendLaterAt + 1, m_reminderView, 1);
        else
            m_statusRow->insertWidget(sendLaterAt, m_reminderView, 1);
    });

    m_errorView->hide();
    m_statusLabel->hide();
    m_progressIndicator->hide();
    // Not animated: both lines start transparent and hidden, ready for their first fade in.
    fadeLine(m_sendLaterView, 0, false);
    fadeLine(m_reminderView, 0, false);
}

// Needs every widget of buildTree() in place. The signal connections come before the first load,
// so a draft finds the buttons already working. The strip is lent to the tiles as their delegate
// and stays owned by this view.
void ComposeDraftView::awakeFromNib()
{
    setBackgroundColor(Qt::white);
    setCornerRadius(4);
    attachmentCollectionView()->setAttachmentCollectionViewItemDelegate(m_strip.get());
    connect(m_sendButton, &QPushButton::clicked, this, [this] { sendButtonPressed(); });
    connect(m_sendLaterButton, &QPushButton::clicked, this, [this] { sendLaterButtonPressed(); });
    connect(m_attachmentButton, &QPushButton::clicked, this, [this] { attachmentButtonPressed(); });
    connect(m_trackButton, &QPushButton::clicked, this, [this] { trackButtonPressed(); });
    connect(m_remindButton, &QPushButton::clicked, this, [this] { remindButtonPressed(); });
    connect(m_calendarInviteButton, &QPushButton::clicked, this, [this] { calendarButtonPressed(); });
    connect(m_messageTemplateButton, &QPushButton::clicked, this, [this] { templateButtonPressed(); });
    connect(m_saveAsTemplateButton, &QPushButton::clicked, this, [this] { saveAsTemplateButtonPressed(); });
    connect(m_discardButton, &QPushButton::clicked, this, [this] { discardButtonPressed(); });
    connect(m_popOutButton, &QPushButton::clicked, this, [this] { popOutButtonPressed(); });
    styleSendButton();
    subscribeToDraftStore();
    subscribeToHotkeys();
    subscribeToAutoSave();
    subscribeToSaveStatus();
    setUpLaterButtons();
    installKeyMonitor();
}

// Null before the first load() and after clearUndoHistory(), so callers have to check.
MessageWebView *ComposeDraftView::webView() const
{
    return m_bridge->editor();
}

void ComposeDraftView::setNewWindow(bool newWindow)
{
    m_newWindow = newWindow;
    if (m_popOutButton)
        m_popOutButton->setHidden(newWindow);
    // Closes the gap kept for the pop-out button: the spacer goes from 20 + 0 = 20 to 20 - 20 = 0.
    if (newWindow && m_saveAsTemplateTrailing)
        m_saveAsTemplateTrailing->setConstant(-20.0);
}

void ComposeDraftView::setRemindButton(GemButton *button)
{
    m_remindButton = button;
    if (button)
        styleOutlined(button);
}

void ComposeDraftView::setSendLaterButton(GemButton *button)
{
    m_sendLaterButton = button;
    if (button)
        button->setTitleTextColor(ColorPalette::blue());
}

void ComposeDraftView::setMessageTemplateButton(GemButton *button)
{
    m_messageTemplateButton = button;
    if (button)
        styleOutlined(button);
}

void ComposeDraftView::setSaveAsTemplateButton(GemButton *button)
{
    m_saveAsTemplateButton = button;
    if (button)
        styleOutlined(button);
}

void ComposeDraftView::resizeEvent(QResizeEvent *event)
{
    DesignableView::resizeEvent(event);
    // A live resize ends once the sizes stop coming.
    m_liveResize.cancel();
    QPointer<ComposeDraftView> self(this);
    // Each new size cancels the call set up by the one before. With sizes arriving at 0, 0.1 and
    // 0.15 seconds, the end of the resize is reported once, at 0.35. The guarded pointer covers a
    // view that is deleted in the meantime.
    m_liveResize
        = TimeSource::instance().schedule(ThreadContext::main(), durationFromSeconds(composeLiveResizeSeconds), [self] {
              if (self)
                  self->viewDidEndLiveResize();
          });
}

void ComposeDraftView::fitStripTiles()
{
    // The area can be resized before it has its tiles, while the tree is being built.
    QWidget *tiles = m_stripArea ? m_stripArea->widget() : nullptr;
    if (!tiles)
        return;
    const int width = m_stripArea->viewport()->width();
    // heightForWidth() answers -1 for a widget whose height does not depend on its width; the
    // lower bound turns that into 0.
    tiles->resize(width, std::max(0, tiles->heightForWidth(width)));
}

// How many rows the tiles fill depends on the strip's width, so its height is worked out again
// once the width has settled.
void ComposeDraftView::viewDidEndLiveResize()
{
    updateAttachments();
}

// Puts the account's signature pictures where the page's "signatures/" sources look for them;
// load() calls it before the page exists, so that they are there when it asks. File names are
// kept, as the sources name them. Nothing happens without an account, and a picture that cannot be
// read is passed over while the others are still copied.
void ComposeDraftView::copySignaturePictures(const Draft &draft, const QString &folder)
{
    const std::optional<QString> source = signaturesDirectory(draft.accountId);
    if (!source || !draft.accountId)
        return;
    // A link at the account's folder would list files from anywhere (logged).
    if (!signatureFolderReachable(*source))
        return;
    const QFileInfoList pictures = QDir(*source).entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
    // The folder must end with a slash, since the name is simply put behind it.
    const QString target = folder + QStringLiteral("signatures/");
    for (const QFileInfo &picture : pictures) {
        // Read and written without following a link at the file or at a
        // folder on the way (logged); a planted one in the draft's folder goes.
        if (const std::optional<QByteArray> bytes = readSignatureImageFile(picture.filePath()))
            replaceOwnAttachmentFile(*bytes, target + picture.fileName());
    }
}

// Puts a draft on screen, or again the one already shown. The old page is cut off first, then the
// new one is made and given to the bridge, and the controls follow last, because they act on the
// new editor. A null draft just lets go of the held one and leaves the widgets as they are.
void ComposeDraftView::load(const std::shared_ptr<Draft> &draft, bool newWindow, std::optional<bool> showHistory)
{
    if (!draft) {
        m_draft = nullptr;
        return;
    }
    m_isNew = draft->isNew;
    // The draft is shared, not copied: what the crash handler below writes into it is seen by its
    // other holders.
    m_draft = draft;
    setNewWindow(newWindow);
    // Cleared at once: nothing of the old page reaches the draft from here.
    if (MessageWebView *old = m_bridge->editor()) {
        m_bridge->setEditor(nullptr);
        old->cleanup();
    }
    // Clears whatever page widgets the container still holds, not just the editor the bridge knew,
    // so pages do not pile up in it.
    for (QWidget *child : m_webViewContainer->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        MessageBodyProfile::retire(child);
    // The last report belongs to the old page. Left in place, it could be taken for the new
    // draft's content, for instance by the crash handler.
    m_bridge->resetReport();
    m_reportedHeight.reset();
    m_recipientsView->configure(*draft, this);
    // Read after the recipients view was given the new draft, not before, or it would hold the
    // previous draft's fields.
    m_loadedHeader = headerFields();

    // A long body is cut before its clean-up for the page: only what the
    // page shows is parsed, on this thread.
    const ComposeDraftPage::Split split = ComposeDraftPage::split(draft->body);
    // A copy takes the shortened body, so the held draft keeps the whole one.
    Draft shown = *draft;
    shown.body = split.shown;
    const std::optional<QString> body = shown.toMessage().body;
    const QString folder = attachmentsDirectory(std::nullopt, draft->id);
    copySignaturePictures(*draft, folder);
    const ComposeDraftPage page
        = ComposeDraftPage::make(body, draft->history, showHistory, folder, split.hidden.size());

    MessageWebView::Options options;
    options.html = page.html;
    options.baseFolder = page.baseFolder;
    options.width = m_webViewContainer->width();
    options.container = m_webViewContainer;
    options.padding = MessageWebView::defaultPadding;
    options.javascriptEnabled = true;
    options.textFormattingEnabled = true;
    options.editingDelegate = this;
    auto *editor = new MessageWebView(options);
    editor->setObjectName(QStringLiteral("composeWebView"));
    new TextFormatterViewController(m_stores.userStore(), editor);
    // Tracking images of the quoted mail stay refused by the page as well.
    if (draft->history) {
        // The message and the parsed document serve just to find the tracking picture and are then
        // dropped. The page above was made from the history as it stands, so what has an effect
        // here is the host given to the page.
        Message quoted;
        HtmlDocument document(*draft->history);
        quoted.blockTrackingPixels(document);
        if (quoted.blockedPixel && quoted.blockedPixel->url)
            editor->bodyPage()->setTrackingHost(QUrl(*quoted.blockedPixel->url).host());
    }
    // The connections outlive a change of page: an old editor can still send a signal after the
    // next load. Comparing it with the bridge's present editor drops such late signals.
    QPointer<MessageWebView> editorPointer(editor);
    connect(editor->bodyPage(), &MessageBodyPage::linkClicked, this, [this, editorPointer](const QUrl &url) {
        if (editorPointer && editorPointer == m_bridge->editor())
            decidePolicyForNavigationAction(editorPointer, url);
    });
    connect(editor->bodyPage(), &MessageBodyPage::newWindowLink, this, [this, editorPointer](const QUrl &url) {
        if (editorPointer && editorPointer == m_bridge->editor())
            decidePolicyForNewWindowAction(editorPointer, url);
    });
    // A crashed renderer: the draft again, with what the page last told.
    connect(editor->bodyPage(), &QWebEnginePage::renderProcessTerminated, this,
        [this, editorPointer](QWebEnginePage::RenderProcessTerminationStatus status, int) {
            // Nothing to restore after a normal end, or when the page that ended is no longer the
            // one shown.
            if (status == QWebEnginePage::NormalTerminationStatus || !editorPointer
                || editorPointer != m_bridge->editor())
                return;
            QPointer<ComposeDraftView> self(this);
            // Queued, because load() clears away the very page whose signal is being handled; that
            // has to wait until the handler has returned. By then the view may be gone or hold no
            // draft, so both are checked again.
            QMetaObject::invokeMethod(
                this,
                [self] {
                    if (!self || !self->m_draft)
                        return;
                    // A part the page never reported is empty here, and the draft's own text then
                    // stands.
                    const ComposeDraftPageReport report = self->m_bridge->report();
                    if (report.content)
                        self->m_draft->body = *report.content;
                    if (report.history)
                        self->m_draft->history = *report.history;
                    // A history block that was open comes back open; otherwise the page gets the
                    // link, if the draft has a history.
                    self->load(self->m_draft, self->m_newWindow, report.history ? std::optional(true) : false);
                },
                Qt::QueuedConnection);
        });
    // For a body that was cut, the bridge also gets the hidden rest and the body as it was before
    // the cut; otherwise it gets an empty record.
    m_bridge->setEditor(
        editor, split.hidden.isEmpty() ? ComposeHiddenBody() : ComposeHiddenBody { split.hidden, draft->body });
    // The records belong to the page just replaced and could not be undone in the new one.
    m_undoRecords.clear();
    QPointer<ComposeDraftView> self(this);
    // The editor keeps these handlers, so they hold the view weakly and answer false once it is
    // gone.
    editor->setUndoHandler([self] { return self && self->undoComposerChange(); });
    editor->setDragOperation([self](QDropEvent *event) { return self && self->handleDrop(event); });
    installFileHandlers(editor);

    // Has to follow setEditor(): it passes the editable state on to the bridge's present editor.
    updateSendState();
    updateAttachments();
    updateReminder(draft->waiting ? std::optional(draft->waiting->when) : std::nullopt);
    // An account that cannot be resolved keeps the button enabled.
    const std::shared_ptr<Account> account = draft->account();
    m_calendarInviteButton->setEnabled(!account || account->type() != AccountType::icloud);
    // Setting the check mark from code does not emit clicked(), the signal awakeFromNib()
    // connects, so loading does not count as a press.
    m_trackButton->setChecked(draft->track);
    m_trackButton->setIcon(composeIcon(
        m_trackButton->isChecked() ? QStringLiteral("TracksIcon-Blue-20") : QStringLiteral("TracksIcon-Gray-20")));
    if (draft->isNew) {
        m_didChange = false;
        m_saveAsTemplateButton->hide();
    }
    // Last, because the choice of a gem looks at the draft and at which buttons the steps above
    // left enabled.
    configureGems();
}

QString ComposeDraftView::historyBlock(const Draft &draft) const
{
    return ComposeDraftPage::historyBlock(draft.history);
}

// The undo history lives in the page, so the page itself is given up. The bridge lets go of it
// before the clean-up, as in load(), and there is no editor afterwards until the next load.
void ComposeDraftView::clearUndoHistory()
{
    if (MessageWebView *old = m_bridge->editor()) {
        m_bridge->setEditor(nullptr);
        old->cleanup();
        MessageBodyProfile::retire(old);
    }
}

void ComposeDraftView::makeEditorFirstResponder()
{
    MessageWebView *editor = m_bridge->editor();
    if (!editor)
        return;
    editor->setFocus(Qt::OtherFocusReason);
    editor->becomeFirstResponder();
}

// In local time, 0 to 23.
int ComposeDraftView::currentHour()
{
    return TimeSource::instance().currentDateTime().toLocalTime().time().hour();
}

// Marks at most one button per call: the first in the chain whose tip is still outstanding and
// whose own condition holds.
void ComposeDraftView::configureGems()
{
    const std::optional<Onboarding> onboarding = UserStore::onboarding();
    const bool inOnboarding = StateStore::sharedInstance().inOnboarding();
    // Without an onboarding record, or while onboarding is still running, no tip is pending.
    const auto pending = [&](bool Onboarding::*flag) { return !inOnboarding && onboarding && !((*onboarding).*flag); };
    const auto show = [](GemButton *button, OnboardingTip::Kind tip) {
        button->setOnboardingTip(OnboardingTip(tip));
        button->toggleGem(true);
    };
    // The send-later tip is for late hours, with both limits left out: 19 and 3 qualify, 18 and 4
    // do not.
    const int hour = currentHour();
    if (pending(&Onboarding::followUpGem) && m_remindButton->isEnabled())
        show(m_remindButton, OnboardingTip::Kind::FollowUpReminder);
    else if (pending(&Onboarding::accessMessageTemplateGem))
        show(m_messageTemplateButton, OnboardingTip::Kind::MessageTemplate);
    else if (pending(&Onboarding::sendLaterGem) && (hour < 4 || hour > 18))
        show(m_sendLaterButton, OnboardingTip::Kind::SendLater);
    else if (pending(&Onboarding::saveMessageTemplateGem) && (!m_draft || !m_draft->template_))
        show(m_saveAsTemplateButton, OnboardingTip::Kind::SaveMessageTemplate);
    else if (pending(&Onboarding::calInviteGem) && m_calendarInviteButton->isEnabled())
        show(m_calendarInviteButton, OnboardingTip::Kind::CalInvite);
}

// Switches the listed controls and the send flow, not the view as a whole. It also records whether
// the text may be edited, but the page learns of that from applyContentEditable().
void ComposeDraftView::setEnabled(bool enabled)
{
    m_enabled = enabled;
    m_sendFlow->setSending(!enabled);
    // "Sending..." needs a draft that is really in that state; being disabled is not enough. The
    // labels for scheduled and failed drafts are set later, by updateSendState().
    m_sendButton->setText(!enabled && m_draft && m_draft->status == DraftStatus::Sending ? QStringLiteral("Sending...")
                                                                                         : QStringLiteral("Send"));
    for (QWidget *button :
        std::initializer_list<QWidget *> { m_attachmentButton, m_discardButton, m_sendLaterButton, m_sendButton })
        button->setEnabled(enabled);
    // The page is never editable as a whole (no design mode): its blocks
    // are, by their attributes.
    m_contentEditable = enabled;
    if (m_calendarInviteButton) {
        // The icon is blue when either the page's last report shows an availability block or the
        // draft carries an invite.
        const bool blue = m_bridge->report().calendarAvailability || (m_draft && m_draft->calendarInvite.has_value());
        m_calendarInviteButton->setIcon(
            composeIcon(blue ? QStringLiteral("SendInviteIcon-Blue-20") : QStringLiteral("SendInviteIcon-Gray-20")));
    }
    m_recipientsView->summaryButton()->setEnabled(enabled);
}

void ComposeDraftView::applyContentEditable()
{
    m_bridge->applyContentEditable(m_contentEditable);
}

// Goes back to the plain state of an editable draft first and then adds what the status calls for,
// so nothing is left over from the status before. A new status with its own look needs just its
// own case, as long as the reset covers what it changes.
void ComposeDraftView::updateSendState()
{
    if (!m_draft)
        return;
    setEnabled(true);
    // Just a spinner of unknown length is stopped; one that shows real progress keeps running.
    if (m_progressIndicator && m_progressIndicator->isIndeterminate()) {
        m_progressIndicator->setIndeterminate(false);
        m_progressIndicator->hide();
    }
    m_statusLabel->hide();
    m_errorView->hide();
    m_attachmentButton->show();
    m_trackButton->setEnabled(true);
    m_sendButton->setText(QStringLiteral("Send"));
    m_recipientsView->summaryButton()->setEnabled(true);
    m_recipientsView->subjectTextField()->setEnabled(true);
    // Hidden at once and brought back by the scheduled case alone. The reminder's priority goes
    // back to 999 with it, which puts that line at the row's right end.
    fadeLine(m_sendLaterView, 0, false);
    m_reminderTrailing->setPriority(999);
    switch (m_draft->status) {
    case DraftStatus::Scheduled:
        m_sendButton->setText(QStringLiteral("Send Now"));
        fadeLine(m_sendLaterView, 1);
        m_reminderTrailing->setPriority(1);
        if (m_draft->scheduledDate)
            setLineText(
                m_sendLaterLabel, QStringLiteral("Scheduled to send ") + composeTimeStamp(*m_draft->scheduledDate));
        m_recipientsView->showExpanded(false);
        break;
    case DraftStatus::Failed:
        // Must come after setEnabled(true), which allows editing again, and before
        // applyContentEditable(), which carries the value to the page. The text of a failed draft
        // is locked, while its recipients and subject stay open.
        m_contentEditable = false;
        m_trackButton->setEnabled(false);
        m_sendButton->setText(QStringLiteral("Retry Send"));
        m_attachmentButton->hide();
        m_errorView->show();
        {
            QPalette palette = m_errorLabel->palette();
            palette.setColor(QPalette::WindowText, ColorPalette::red());
            m_errorLabel->setPalette(palette);
            // The hosts' style sheets would draw it in their text colour.
            m_errorLabel->setStyleSheet(QStringLiteral("color: %1;").arg(hex(ColorPalette::red())));
        }
        // An error without words of its own gets a general line, so the red line is not left
        // blank.
        setLineText(m_errorLabel, m_draft->error.value_or(QStringLiteral("Error Sending. Please try again")));
        m_recipientsView->showExpanded(false);
        m_recipientsView->summaryButton()->setEnabled(true);
        m_recipientsView->subjectTextField()->setEnabled(true);
        break;
    default:
        break;
    }
    styleSendButton();
    // After the switch, so that the page gets the final value and not the one setEnabled() wrote.
    applyContentEditable();
    m_stores.attachmentCommitStore().resolveAttachmentCommits(*m_draft);
}

// Without a date the line fades out with its old text still in it; the text is replaced when a
// date is given.
void ComposeDraftView::updateReminder(const std::optional<QDateTime> &date)
{
    if (!date) {
        m_remindButton->setIcon(composeIcon(QStringLiteral("FollowUpIcon-Gray-18")));
        fadeLine(m_reminderView, 0);
        return;
    }
    m_remindButton->setIcon(composeIcon(QStringLiteral("FollowUpIcon-Pink-18")));
    fadeLine(m_reminderView, 1);
    setLineText(
        m_reminderLabel, QStringLiteral("Remind me ") + composeTimeStamp(*date) + QStringLiteral(" if no one replies"));
}

// Applied again at each change of the send state as well as at the start.
void ComposeDraftView::styleSendButton()
{
    m_sendButton->setTitleTextColor(Qt::white);
    m_sendButton->setBackgroundColor(colorWithRgba(u"#53a0fd"));
    m_sendButton->setCornerRadius(2);
}

} // namespace orvanta
