#pragma once

#include "kit/ViewController.h"

#include "IMAP/MailProviderType.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QWebEngineProfile;
class QWebEngineView;

namespace orvanta {

enum class AuthRequestType { reauthorize, addAccount };

// A web sign-in page inside the program (Microsoft accounts, Salesforce).
// Setting url loads it; the page's own sign-in steps come with the web
// sign-in screens.
class WebViewController : public ViewController {
public:
    WebViewController();
    ~WebViewController() override;

    AuthRequestType requestType = AuthRequestType::addAccount;
    std::optional<MailProviderType> providerType;

    const QString &url() const { return m_url; }
    // Loads the address in the page, made now if it was not yet; only http
    // and https addresses load.
    void setUrl(const QString &url);
    const QString &title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }

    // The page, once an address was set.
    QWebEngineView *webView() const;

protected:
    QWidget *loadView() override;

private:
    QString m_url;
    QString m_title;
    std::unique_ptr<QWebEngineProfile> m_profile;
    QPointer<QWebEngineView> m_webView;
};

} // namespace orvanta
