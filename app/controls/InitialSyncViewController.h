#pragma once

#include "kit/ViewController.h"

#include <QPointer>

#include <memory>

class QWebEngineProfile;
class QWebEngineView;

namespace orvanta {

// The loading screen of the first synchronisation: six blue dots that drift
// apart and melt together again, drawn by a page of CSS alone. The web view
// and its private profile are made at the first appearance, so an instance a
// controller keeps without showing starts no web engine. The page runs with
// JavaScript off, an off-the-record profile and no base URL: it needs nothing
// and can reach nothing.
class InitialSyncViewController : public ViewController {
public:
    InitialSyncViewController();
    ~InitialSyncViewController() override;

    // The page, as loaded on every appearance.
    static const QString &animationPage();

    // Null until the screen first appeared.
    QWebEngineView *webView() const { return m_webView; }

    // Puts the screen into the container, as large as it and centred on it,
    // also after the container is resized.
    void inView(QWidget *container);

    void viewDidAppear() override;
    void viewDidDisappear() override;

protected:
    QWidget *loadView() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void makeWebView();
    void fill(QWidget *container);

    std::unique_ptr<QWebEngineProfile> m_profile;
    QPointer<QWebEngineView> m_webView;
    QPointer<QWidget> m_container;
};

} // namespace orvanta
