#pragma once

#include "kit/ViewController.h"

#include "IMAP/MailProviderType.h"
#include "Observables/CompositeDisposable.h"

#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QWebEngineView;

namespace orvanta {

class Error;
struct LibraryStores;

enum class AuthRequestType { reauthorize, addAccount };

// The web sign-in page inside the program: Microsoft mailboxes are added and
// authorised again, and Salesforce connected, through the service's own
// pages. When the flow lands on the service's OAuth callback page, the values
// that page defines are read; a new mailbox is created from them (or, when
// authorising again, only the user is reloaded), the window closes and the
// shell rebuilds its windows. On the Salesforce callback page the history
// syncs are told to fetch and the integration settings may open.
//
// The page uses the shared off-the-record web profile, whose cookies are
// emptied when the view loads (its cache is not: see viewDidLoad). Main
// thread only.
class WebViewController : public ViewController {
public:
    // Which page value is being delivered.
    enum class TokenType { auth, refresh, expire, responseGoogle, responseMicrosoft };

    // The largest page value taken, in UTF-8 bytes; a longer one is dropped.
    static constexpr qsizetype maximumValueSize = 16 * 1024;

    explicit WebViewController(const LibraryStores &stores);
    ~WebViewController() override;

    // The subscriptions of the requests this page starts; disposed only with
    // the controller, which the shell keeps after the window closes.
    CompositeDisposable forever;

    AuthRequestType requestType = AuthRequestType::addAccount;
    // The kind of mailbox to create; the Microsoft opener sets outlook.
    MailProviderType providerType = MailProviderType::gmail;

    const QString &url() const { return m_url; }
    // Stores the address and loads it once the view exists (every
    // assignment, an equal one too); only http and https addresses load.
    void setUrl(const QString &url);
    const QString &title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }

    // The last values the callback page delivered; never cleared.
    const std::optional<QString> &authToken() const { return m_authToken; }
    const std::optional<QString> &refreshToken() const { return m_refreshToken; }
    const std::optional<QString> &expireToken() const { return m_expireToken; }
    // The provider's id of the signed-in account: the id of the opener's
    // kind when the page gave one, else the other.
    const std::optional<QString> &responseToken() const { return m_responseToken; }

    // The page, made when the view loads.
    QWebEngineView *webView() const { return m_webView; }

    // Loads url into the page when the view is loaded and url is set.
    void configureWithUrl();
    // Stores a delivered value; when authorising again, reloads the user and
    // closes the window.
    void setToken(const QString &value, TokenType type);

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;

private:
    // What one read of a page global gave.
    struct PageValue {
        bool failed = false; // the evaluation threw, or gave no answer
        QVariant value; // a QString or a bool; invalid for anything else
    };

    void didFinishNavigation(bool ok);
    void extractTokensFromGmailOauthRedirectPage();
    void completeSalesforceConnection();
    // Evaluates the global name on the page; done gets the answer unless
    // the controller or its page went first.
    void readPageGlobal(const QString &name, std::function<void(const PageValue &)> done);
    // After the last of the five reads of one callback load.
    void readsAnswered(quint64 load);
    void createAccount();
    void accountNotAdded(const Error &error);
    void closeWindow();

    const LibraryStores &m_stores;
    QString m_url;
    QString m_title;
    QPointer<QWebEngineView> m_webView;
    std::optional<QString> m_authToken;
    std::optional<QString> m_refreshToken;
    std::optional<QString> m_expireToken;
    std::optional<QString> m_responseToken;
    std::optional<QString> m_googleId;
    std::optional<QString> m_microsoftId;
    // Callback loads read so far, the answers of the latest, and whether it
    // has made its one creation request.
    quint64 m_callbackLoads = 0;
    // Set while the controller goes: the page answers what it still owes
    // as it is destroyed, and those answers count for nothing.
    bool m_tearingDown = false;
    int m_answers = 0;
    bool m_created = false;
};

} // namespace orvanta
