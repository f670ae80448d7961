#pragma once

#include "apps/AppsWebPage.h"
#include "kit/ViewController.h"
#include "state/AppsMenuItem.h"

#include <QPointer>
#include <QUrl>

#include <functional>

class QLabel;
class QWebEnginePage;
class QWebEngineView;

namespace orvanta {

class BlockingView;
class Button;
class ImageView;
struct LibraryStores;

// The web apps panel, shown in the main window's middle pane in the apps
// section: one of the service's web apps (campaigns or team analytics) at a
// time, signed in to the apps host by the session cookie, in a web view that
// fills the app area. Its pages' confirmations and file pickers are native;
// their links never move the panel (AppsWebPage). Team analytics without a
// team shows a prompt over the app area instead, whose button opens the
// preferences' team pane. The web view, the prompt and the page that takes
// the windows a page opens are made at the first pick. Main thread only.
class AppsViewController : public ViewController {
public:
    explicit AppsViewController(const LibraryStores &stores);
    ~AppsViewController() override;

    static constexpr int marginWidth = 180;
    static constexpr int minimumWidth = 500;
    // The longest confirmation text shown; a longer one is cut there.
    static constexpr int longestConfirmation = 2000;

    // What the shell hands "orvanta" links to (the application's own link
    // handler). Unset: they are refused.
    static void setApplicationUrlHandler(std::function<void(const QUrl &)> handler);

    // Sizes the view, which the app area fills, to the width less
    // marginWidth (at least minimumWidth) by its height, then shows
    // currentItem. In the main window's pane the pane's width holds.
    void showWithWidth(double width);
    // Shows the app: its page loaded afresh, or the prompt; a campaign being
    // edited stays when Campaigns is picked again.
    void show(AppsMenuItem item);
    AppsMenuItem currentItem() const { return m_currentItem; }

    QWidget *appArea();
    // Null before the first pick.
    QWebEngineView *webView() const { return m_webView; }
    AppsWebPage *externalWebView() const { return m_externalWebView; }
    BlockingView *overlayView() const { return m_overlayView; }
    QLabel *promptHeaderLabel() const { return m_promptHeaderLabel; }
    QLabel *promptBodyLabel() const { return m_promptBodyLabel; }
    Button *createTeamButton() const { return m_createTeamButton; }
    ImageView *featurePromptImage() const { return m_featurePromptImage; }

    // The cookie and the web view's settings, each time the panel appears.
    void viewDidAppear() override;

    // The page's confirmation: "Ok" answers true.
    bool javaScriptConfirm(const QString &message);
    // The page's file picker: one existing file, or none when cancelled.
    QStringList chooseFiles();

protected:
    void viewDidLoad() override;

private:
    class Page;
    void makeWebViews();
    void configureWebView();
    void loadCampaigns();
    void loadTeamAnalytics();
    void showCreateTeamPrompt();
    void openTeamPreferences();
    // Puts the child into the app area, filling it, above what is there.
    void fill(QWidget *child);
    void takeOut(QWidget *child);
    bool keepsPage(AppsMenuItem item) const;

    const LibraryStores &m_stores;
    AppsMenuItem m_currentItem = AppsMenuItem::campaigns;
    std::function<void()> m_buttonAction = [] {};
    QWidget *m_appArea = nullptr;
    QPointer<QWebEngineView> m_webView;
    QPointer<AppsWebPage> m_externalWebView;
    QPointer<BlockingView> m_overlayView;
    QLabel *m_promptHeaderLabel = nullptr;
    QLabel *m_promptBodyLabel = nullptr;
    Button *m_createTeamButton = nullptr;
    ImageView *m_featurePromptImage = nullptr;
};

} // namespace orvanta
