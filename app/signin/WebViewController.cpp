#include "signin/WebViewController.h"

#include "SupportingFiles/SystemLog.h"

#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace orvanta {

WebViewController::WebViewController() = default;

WebViewController::~WebViewController()
{
    // The page must go before the profile it was made with.
    delete m_webView.data();
}

QWebEngineView *WebViewController::webView() const
{
    return m_webView;
}

QWidget *WebViewController::loadView()
{
    auto *root = new QWidget;
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    root->setMinimumSize(480, 600);
    return root;
}

void WebViewController::setUrl(const QString &url)
{
    m_url = url;
    const QUrl address(url);
    if (!address.isValid() || (address.scheme() != u"https" && address.scheme() != u"http")) {
        qCWarning(systemLog()) << "Sign-in page not loaded: not a web address";
        return;
    }
    if (!m_webView) {
        // No storage name: the sign-in's cookies stay in memory.
        m_profile = std::make_unique<QWebEngineProfile>();
        m_webView = new QWebEngineView(view());
        m_webView->setPage(new QWebEnginePage(m_profile.get(), m_webView));
        view()->layout()->addWidget(m_webView);
    }
    m_webView->load(address);
}

} // namespace orvanta
