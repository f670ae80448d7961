/*
 * Shows the first-run pop-over and plays its page. A single controller pointer, shared by the
 * static functions, says which pop-over is on display, and show() replaces whatever it held. Page
 * loading and the fade-in start together, but the web view enters the layout only once both
 * m_videoConfigured and m_faded are set. Continue and Skip report to the state bus and close the
 * pop-over, while dismiss() closes it without reporting; all three then go through stopVideo(),
 * which ends the web view for good.
 */
#include "signin/OnboardingViewController.h"

#include "controls/Button.h"
#include "controls/HexColor.h"
#include "controls/ViewFades.h"
#include "kit/PopoverOwner.h"
#include "kit/PopoverWindow.h"
#include "kit/PopoverWindowController.h"
#include "state/AppGlobals.h"
#include "state/StateStore.h"

#include "Configuration/OnboardingAddress.h"
#include "Drafts/Draft.h"
#include "User/Session/UserStore.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace orvanta {

namespace {

// A function-local static is built on first use, so installing the provider does not depend on
// start-up order. It is empty until then, which show() treats as having no main window.
std::function<QWidget *()> &mainWindowProvider()
{
    static std::function<QWidget *()> provider;
    return provider;
}

// The QPointer turns null when the controller is destroyed, by its parent for example, so callers
// test it instead of meeting a dangling pointer.
QPointer<PopoverWindowController> &heldPopover()
{
    static QPointer<PopoverWindowController> popover;
    return popover;
}

// The intro page: it stays on its own site and opens no window.
class OnboardingVideoPage final : public QWebEnginePage {
public:
    OnboardingVideoPage(QWebEngineProfile *profile, const QUrl &home, QObject *parent)
        : QWebEnginePage(profile, parent)
        , m_home(home)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        // Frames inside the page may load from other sites; only the main frame is held to its
        // home. The data: scheme must pass because setHtml(), used by stopVideo(), loads its
        // content through such an address.
        if (!isMainFrame || url.scheme() == QLatin1String("data") || url.scheme() == QLatin1String("about"))
            return true;
        // Scheme, host and port must all match: from an https home, the same host over http is
        // refused, and so is a subdomain.
        return url.scheme() == m_home.scheme() && url.host() == m_home.host() && url.port() == m_home.port();
    }
    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }

private:
    QUrl m_home;
};

} // namespace

OnboardingViewController::OnboardingViewController()
{
    // No storage name: off the record, nothing written to disk.
    m_profile = new QWebEngineProfile(this);
    // Made without a parent, as its container exists only after loadView(). Until placeWebView()
    // puts it there, this class alone is responsible for deleting it.
    m_webView = new QWebEngineView;
    // The page is a child of the view, so deleting the view deletes the page with it.
    auto *page = new OnboardingVideoPage(m_profile, QUrl(app::introVideoURL()), m_webView);
    QWebEngineSettings *settings = page->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    // Lets the page start its video without a click first.
    settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    m_webView->setPage(page);
    m_webView->setContextMenuPolicy(Qt::NoContextMenu);
}

// The profile is a child of this object and is destroyed by the QObject base after this body has
// run, so the view and its page have to be deleted here. If stopVideo() ran earlier, m_webView is
// already null and the delete does nothing.
OnboardingViewController::~OnboardingViewController()
{
    if (m_mainWindow)
        m_mainWindow->removeEventFilter(this);
    // The page goes before its profile.
    delete m_webView.data();
}

// Makes an empty pop-over when none is held, so callers get an object even before show(). Don't
// keep the pointer across a show(), which deletes the held controller and makes another.
PopoverWindowController *OnboardingViewController::popover()
{
    QPointer<PopoverWindowController> &held = heldPopover();
    if (!held)
        held = new PopoverWindowController(false, false, 2.0, PopoverOwner::parentFor(qApp));
    return held;
}

void OnboardingViewController::setMainWindowProvider(std::function<QWidget *()> provider)
{
    mainWindowProvider() = std::move(provider);
}

const QString &OnboardingViewController::onboardingDraftSubject()
{
    static const QString subject = QStringLiteral("\u26A1\uFE0F Send your first message with tracking!");
    return subject;
}

const QString &OnboardingViewController::onboardingDraftBody()
{
    static const QString body = QStringLiteral("Hello! \U0001F44B\U0001F3FC<br><br>Orvanta automatically tracks your "
                                               "messages to notify you when they\u2019ve been read.<br><br>"
                                               "<strong>Try clicking send to see how it works!</strong>");
    return body;
}

// Nothing is percent-encoded here, so a "&" added to the subject would, by mailto syntax, begin a
// new field.
QString OnboardingViewController::onboardingDraftLink()
{
    return QStringLiteral("mailto:Orvanta Onboarding <") + onboardingAddress() + QStringLiteral(">?subject=")
        + onboardingDraftSubject() + QStringLiteral("&body=") + onboardingDraftBody();
}

// Both early returns come before the overlay and onboarding flag are touched, so a call that shows
// nothing leaves the state as it was.
void OnboardingViewController::show()
{
    if (const std::optional<Onboarding> onboarding = UserStore::onboarding(); onboarding && onboarding->sendMessage)
        return;
    QWidget *main = mainWindowProvider() ? mainWindowProvider()() : nullptr;
    if (!main)
        return;
    StateStore &states = StateStore::sharedInstance();
    states.emit(StateStoreAction(StateStoreAction::ToggleOverlay { true }));
    states.setInOnboarding(true);

    auto *controller = new OnboardingViewController;
    QPointer<PopoverWindowController> &held = heldPopover();
    // A repeated show() replaces the earlier pop-over instead of stacking a second one; deleting
    // null on the first call is harmless.
    delete held.data();
    held = new PopoverWindowController(controller, false, 0.0, false, PopoverOwner::parentFor(qApp));
    QWidget *content = controller->view();
    held->show(main, std::nullopt, width, height);
    // Above the tips and menus already open in the window.
    if (held->window())
        held->window()->raise();
    // Centred again whenever the main window is resized.
    main->installEventFilter(controller);
    // eventFilter() compares against this pointer, and the destructor uses it to take the filter
    // off again.
    controller->m_mainWindow = main;
    // Hidden until its fade reveals it (the panel shows its content).
    content->hide();
    // Loading begins under the fade, giving the page about two seconds' head start. The
    // placeWebView() call inside returns at once, because m_faded is still false.
    controller->configureVideo();
    held->makeKey();
    // The controller may be gone before the fade ends. If it is alive but the video was stopped,
    // placeWebView() finds no web view and does nothing.
    QPointer<OnboardingViewController> self(controller);
    fadeIn(content, fadeInSeconds, [self] {
        if (!self)
            return;
        self->m_faded = true;
        self->placeWebView();
    });
}

void OnboardingViewController::dismiss()
{
    PopoverWindowController *shown = heldPopover();
    if (!shown)
        return;
    shown->closeNow();
    // An empty pop-over made by popover() does not hold this kind of controller; the cast then
    // gives null and there is no video to stop.
    if (auto *controller = dynamic_cast<OnboardingViewController *>(shown->contentViewController()))
        controller->stopVideo();
}

QWidget *OnboardingViewController::loadView()
{
    auto *root = new QWidget;
    root->setObjectName(QStringLiteral("onboarding"));
    root->setAutoFillBackground(true);
    QPalette palette = root->palette();
    palette.setColor(QPalette::Window, colorWithRgba(u"#1f2b3d"));
    palette.setColor(QPalette::WindowText, Qt::white);
    root->setPalette(palette);

    auto *column = new QVBoxLayout(root);
    column->setContentsMargins(30, 30, 30, 24);
    column->setSpacing(18);
    auto *heading = new QLabel(QStringLiteral("Welcome to Orvanta"), root);
    QFont font = heading->font();
    font.setPointSizeF(font.pointSizeF() * 1.6);
    font.setBold(true);
    heading->setFont(font);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    auto *note = new QLabel(
        QStringLiteral("See how Orvanta tells you when your messages are read, then send your first one."), root);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignCenter);
    column->addWidget(note);

    // An empty container that takes the spare height through its stretch of 1. It keeps the layout
    // steady during the fade, and placeWebView() fills it afterwards.
    m_onboardingWebView = new QWidget(root);
    m_onboardingWebView->setObjectName(QStringLiteral("onboardingWebView"));
    m_onboardingWebView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    column->addWidget(m_onboardingWebView, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_skipButton = new Button(QStringLiteral("Skip"), root);
    m_skipButton->setTitleTextColor(Qt::white);
    m_skipButton->setMinimumSize(110, 36);
    m_continueButton = new Button(QStringLiteral("Send my first message"), root);
    m_continueButton->setBackgroundColor(colorWithRgba(u"#00aaff"));
    m_continueButton->setTitleTextColor(Qt::white);
    m_continueButton->setCornerRadius(3);
    m_continueButton->setMinimumSize(200, 36);
    buttons->addWidget(m_skipButton);
    buttons->addStretch(1);
    buttons->addWidget(m_continueButton);
    column->addLayout(buttons);

    QPointer<OnboardingViewController> self(this);
    QObject::connect(m_continueButton, &QPushButton::clicked, this, [self] {
        if (self)
            self->continueButtonPressed();
    });
    QObject::connect(m_skipButton, &QPushButton::clicked, this, [self] {
        if (self)
            self->skipButtonClicked();
    });
    return root;
}

bool OnboardingViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_mainWindow && event->type() == QEvent::Resize) {
        // Showing again is what recentres the pop-over. The checks keep a controller that has been
        // replaced, or one whose pop-over is closing, from bringing it back on a late resize.
        PopoverWindowController *shown = heldPopover();
        if (shown && shown->contentViewController() == this && shown->isShown() && !shown->isClosing())
            shown->show(m_mainWindow, std::nullopt, width, height);
    }
    return ViewController::eventFilter(watched, event);
}

void OnboardingViewController::configureVideo()
{
    // Forces the view to load, so that the container exists before anything is placed in it.
    view();
    if (!m_webView)
        return;
    m_videoConfigured = true;
    m_webView->load(QUrl(app::introVideoURL()));
    placeWebView();
}

// Called from both configureVideo() and the end of the fade; whichever comes last does the
// placing. Further calls stop at the parent check, so the view is placed once.
void OnboardingViewController::placeWebView()
{
    if (!m_faded || !m_videoConfigured || !m_webView || !m_onboardingWebView)
        return;
    if (m_webView->parentWidget() == m_onboardingWebView)
        return;
    constrainInContainer(m_webView, m_onboardingWebView, 0);
    // Qt hides a widget when its parent changes, so it has to be shown explicitly.
    m_webView->show();
}

void OnboardingViewController::continueButtonPressed()
{
    auto draft = std::make_shared<Draft>(MessageNewDraftOptions::mailTo(onboardingDraftLink()), std::nullopt, nullptr);
    // The link's body is ours and HTML; a mail link's body is read as text.
    draft->body = onboardingDraftBody();
    StateStore::sharedInstance().emit(StateStoreAction(StateStoreAction::OnboardingNewDraft { draft }));
    if (PopoverWindowController *shown = heldPopover())
        shown->close();
    // This runs on the controller after close(), here and in skipButtonClicked(), so close() must
    // not destroy the content controller synchronously.
    stopVideo();
}

void OnboardingViewController::skipButtonClicked()
{
    if (PopoverWindowController *shown = heldPopover())
        shown->close();
    StateStore &states = StateStore::sharedInstance();
    states.emit(StateStoreAction(StateStoreAction::ToggleOverlay { false }));
    states.emit(StateStoreAction::plain<StateStoreAction::Kind::finishOnboarding>());
    stopVideo();
}

void OnboardingViewController::stopVideo()
{
    if (!m_webView)
        return;
    m_webView->setHtml(QString(), QUrl());
    // Deleting clears the QPointer, so a second stop, a late fade callback and the destructor all
    // find null and do nothing.
    delete m_webView.data();
}

} // namespace orvanta
