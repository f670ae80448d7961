#pragma once

#include "kit/PopoverContentRules.h"
#include "kit/ViewController.h"
#include "state/MainWindowContent.h"

#include <QPointer>
#include <QString>

#include <functional>

class QWebEngineProfile;
class QWebEngineView;

namespace orvanta {

class Button;
class PopoverWindowController;

// The first-run pop-over over the dimmed main window: the introduction
// video and two ways on. Continue hands a first draft to the onboarding
// mailbox on the state bus (onboardingNewDraft) and leaves the overlay up
// for the compose window; Skip removes the overlay (which marks the step
// done on the service) and finishes the onboarding. Either stops the video
// and lets the web view go.
//
// The video plays in a web view of its own off-the-record profile: script
// only there, no plug-ins, no local files, no new windows, and it stays on
// the intro page's own site. It is placed once the 2-second fade-in has
// ended, as an opacity effect over a web view renders unreliably. Escape
// and clicks outside leave the pop-over open; the Close command closes the
// main window. It stays centred as the main window is resized, never larger
// than it. Main thread only.
class OnboardingViewController : public ViewController, public PopoverContentRules, public MainWindowContent {
public:
    OnboardingViewController();
    ~OnboardingViewController() override;

    // Opens the pop-over unless the onboarding record says the first message
    // was sent (no record does not stop it) or there is no main window.
    static void show();
    // Closes the pop-over at once and stops its video, as a sign-out does;
    // the overlay and the onboarding flag are the caller's.
    static void dismiss();
    // The pop-over on display; an empty one before the first show().
    static PopoverWindowController *popover();
    // How show() finds the main window; the shell installs it.
    static void setMainWindowProvider(std::function<QWidget *()> provider);

    // "mailto:Orvanta Onboarding <address>?subject=...&body=..." with the
    // onboarding address of the moment; the body is HTML, not encoded.
    static QString onboardingDraftLink();
    static const QString &onboardingDraftSubject();
    static const QString &onboardingDraftBody();

    void configureVideo();
    void continueButtonPressed();
    void skipButtonClicked();

    QWebEngineView *webView() const { return m_webView; }
    QWidget *onboardingWebView() const { return m_onboardingWebView; }
    Button *continueButton() const { return m_continueButton; }
    Button *skipButton() const { return m_skipButton; }

    bool escapeCloses() const override { return false; }
    bool closeCommandClosesMainWindow() const override { return true; }

    static constexpr int width = 600;
    static constexpr int height = 800;
    static constexpr double fadeInSeconds = 2.0;

protected:
    QWidget *loadView() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeWebView();
    void stopVideo();

    QWebEngineProfile *m_profile = nullptr;
    QPointer<QWebEngineView> m_webView;
    QPointer<QWidget> m_onboardingWebView;
    QPointer<QWidget> m_mainWindow;
    Button *m_continueButton = nullptr;
    Button *m_skipButton = nullptr;
    bool m_faded = false;
    bool m_videoConfigured = false;
};

} // namespace orvanta
