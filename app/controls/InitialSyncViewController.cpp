#include "controls/InitialSyncViewController.h"

#include <QEvent>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace orvanta {

InitialSyncViewController::InitialSyncViewController() = default;

InitialSyncViewController::~InitialSyncViewController()
{
    if (m_container)
        m_container->removeEventFilter(this);
    // The page must go before the profile it was made with, wherever the
    // screen's view now lives.
    delete m_webView.data();
}

const QString &InitialSyncViewController::animationPage()
{
    static const QString page = QStringLiteral(
        "<head><style>"
        "body,html{width:100%;height:100%;font-size:16px}"
        "body{background:#ffffff;background:-webkit-radial-gradient(#ffffff,#ffffff);background:radial-gradient(#"
        "ffffff,#ffffff);-webkit-filter:url(#gooey);filter:url(#gooey)}"
        ".blob{width:2rem;height:2rem;background:#53a0fd;opacity:.75;border-radius:50%;position:absolute;left:calc(50% "
        "- 1rem);top:calc(50% - 1rem);box-shadow:0 0 1rem rgba(255,255,255,.15)}"
        ".blob-0{-webkit-animation:animate-to-0 1.5s infinite;animation:animate-to-0 1.5s infinite}"
        ".blob-1{-webkit-animation:animate-to-1 1.5s infinite;animation:animate-to-1 1.5s infinite}"
        ".blob-2{-webkit-animation:animate-to-2 1.5s infinite;animation:animate-to-2 1.5s infinite}"
        ".blob-3{-webkit-animation:animate-to-3 1.5s infinite;animation:animate-to-3 1.5s infinite}"
        ".blob-4{-webkit-animation:animate-to-4 1.5s infinite;animation:animate-to-4 1.5s infinite}"
        ".blob-5{-webkit-animation:animate-to-5 1.5s infinite;animation:animate-to-5 1.5s infinite}"
        "@-webkit-keyframes animate-to-0{25%{-webkit-transform:translateX(-1.5rem) "
        "scale(.75);transform:translateX(-1.5rem) scale(.75)}50%{-webkit-transform:translateX(-4.5rem) "
        "scale(.6);transform:translateX(-4.5rem) scale(.6)}75%{-webkit-transform:translateX(-7.5rem) "
        "scale(.5);transform:translateX(-7.5rem) scale(.5)}95%{-webkit-transform:translateX(0) "
        "scale(1);transform:translateX(0) scale(1)}}"
        "@keyframes animate-to-0{25%{-webkit-transform:translateX(-1.5rem) scale(.75);transform:translateX(-1.5rem) "
        "scale(.75)}50%{-webkit-transform:translateX(-4.5rem) scale(.6);transform:translateX(-4.5rem) "
        "scale(.6)}75%{-webkit-transform:translateX(-7.5rem) scale(.5);transform:translateX(-7.5rem) "
        "scale(.5)}95%{-webkit-transform:translateX(0) scale(1);transform:translateX(0) scale(1)}}"
        "@-webkit-keyframes animate-to-1{25%{-webkit-transform:translateX(-1.5rem) "
        "scale(.75);transform:translateX(-1.5rem) scale(.75)}50%,75%{-webkit-transform:translateX(-4.5rem) "
        "scale(.6);transform:translateX(-4.5rem) scale(.6)}95%{-webkit-transform:translateX(0) "
        "scale(1);transform:translateX(0) scale(1)}}"
        "@keyframes animate-to-1{25%{-webkit-transform:translateX(-1.5rem) scale(.75);transform:translateX(-1.5rem) "
        "scale(.75)}50%,75%{-webkit-transform:translateX(-4.5rem) scale(.6);transform:translateX(-4.5rem) "
        "scale(.6)}95%{-webkit-transform:translateX(0) scale(1);transform:translateX(0) scale(1)}}"
        "@-webkit-keyframes animate-to-2{25%,75%{-webkit-transform:translateX(-1.5rem) "
        "scale(.75);transform:translateX(-1.5rem) scale(.75)}95%{-webkit-transform:translateX(0) "
        "scale(1);transform:translateX(0) scale(1)}}"
        "@keyframes animate-to-2{25%,75%{-webkit-transform:translateX(-1.5rem) "
        "scale(.75);transform:translateX(-1.5rem) scale(.75)}95%{-webkit-transform:translateX(0) "
        "scale(1);transform:translateX(0) scale(1)}}"
        "@-webkit-keyframes animate-to-3{25%,75%{-webkit-transform:translateX(1.5rem) "
        "scale(.75);transform:translateX(1.5rem) scale(.75)}95%{-webkit-transform:translateX(0) "
        "scale(1);transform:translateX(0) scale(1)}}"
        "@keyframes animate-to-3{25%,75%{-webkit-transform:translateX(1.5rem) scale(.75);transform:translateX(1.5rem) "
        "scale(.75)}95%{-webkit-transform:translateX(0) scale(1);transform:translateX(0) scale(1)}}"
        "@-webkit-keyframes animate-to-4{25%{-webkit-transform:translateX(1.5rem) "
        "scale(.75);transform:translateX(1.5rem) scale(.75)}50%,75%{-webkit-transform:translateX(4.5rem) "
        "scale(.6);transform:translateX(4.5rem) scale(.6)}95%{-webkit-transform:translateX(0) "
        "scale(1);transform:translateX(0) scale(1)}}"
        "@keyframes animate-to-4{25%{-webkit-transform:translateX(1.5rem) scale(.75);transform:translateX(1.5rem) "
        "scale(.75)}50%,75%{-webkit-transform:translateX(4.5rem) scale(.6);transform:translateX(4.5rem) "
        "scale(.6)}95%{-webkit-transform:translateX(0) scale(1);transform:translateX(0) scale(1)}}"
        "@-webkit-keyframes animate-to-5{25%{-webkit-transform:translateX(1.5rem) "
        "scale(.75);transform:translateX(1.5rem) scale(.75)}50%{-webkit-transform:translateX(4.5rem) "
        "scale(.6);transform:translateX(4.5rem) scale(.6)}75%{-webkit-transform:translateX(7.5rem) "
        "scale(.5);transform:translateX(7.5rem) scale(.5)}95%{-webkit-transform:translateX(0) "
        "scale(1);transform:translateX(0) scale(1)}}"
        "@keyframes animate-to-5{25%{-webkit-transform:translateX(1.5rem) scale(.75);transform:translateX(1.5rem) "
        "scale(.75)}50%{-webkit-transform:translateX(4.5rem) scale(.6);transform:translateX(4.5rem) "
        "scale(.6)}75%{-webkit-transform:translateX(7.5rem) scale(.5);transform:translateX(7.5rem) "
        "scale(.5)}95%{-webkit-transform:translateX(0) scale(1);transform:translateX(0) scale(1)}}"
        "</style></head>"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\"><defs><filter id=\"gooey\">"
        "<feGaussianBlur in=\"SourceGraphic\" stdDeviation=\"10\" result=\"blur\"/>"
        "<feColorMatrix in=\"blur\" mode=\"matrix\" values=\"1 0 0 0 0  0 1 0 0 0  0 0 1 0 0  0 0 0 18 -7\" "
        "result=\"goo\"/>"
        "<feBlend in=\"SourceGraphic\" in2=\"goo\"/>"
        "</filter></defs></svg>"
        "<div class=\"blob blob-0\"></div><div class=\"blob blob-1\"></div><div class=\"blob blob-2\"></div><div "
        "class=\"blob blob-3\"></div><div class=\"blob blob-4\"></div><div class=\"blob blob-5\"></div>");
    return page;
}

QWidget *InitialSyncViewController::loadView()
{
    auto *root = new QWidget;
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return root;
}

void InitialSyncViewController::makeWebView()
{
    // No storage name: off the record, nothing written to disk.
    m_profile = std::make_unique<QWebEngineProfile>();
    m_webView = new QWebEngineView(view());
    auto *page = new QWebEnginePage(m_profile.get(), m_webView);
    // The animation is CSS; the page needs no script, link or plug-in.
    QWebEngineSettings *settings = page->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    // The page's full-height body with its default margin overflows a little;
    // overlay scroll bars hid that where the page comes from, here none are shown.
    settings->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    m_webView->setPage(page);
    m_webView->setContextMenuPolicy(Qt::NoContextMenu);
    view()->layout()->addWidget(m_webView);
}

void InitialSyncViewController::inView(QWidget *container)
{
    QWidget *screen = view();
    if (m_container && m_container != container)
        m_container->removeEventFilter(this);
    m_container = container;
    screen->setParent(container);
    container->installEventFilter(this);
    fill(container);
    screen->show();
}

void InitialSyncViewController::fill(QWidget *container)
{
    // Same size as the container, so also centred on it.
    view()->setGeometry(container->rect());
}

bool InitialSyncViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_container && event->type() == QEvent::Resize && view()->parentWidget() == m_container)
        fill(m_container);
    return ViewController::eventFilter(watched, event);
}

void InitialSyncViewController::viewDidAppear()
{
    ViewController::viewDidAppear();
    if (!m_webView)
        makeWebView();
    // No base URL: the page reaches nothing outside itself.
    m_webView->setHtml(animationPage(), QUrl());
}

void InitialSyncViewController::viewDidDisappear()
{
    ViewController::viewDidDisappear();
    if (m_webView)
        m_webView->stop();
}

} // namespace orvanta
