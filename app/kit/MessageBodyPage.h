#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWebEnginePage>

namespace orvanta {

class MessageBodyRequestRule;

// The page of one message body on the bodies' profile (MessageBodyProfile):
// JavaScript and everything a received message could use to run, store,
// navigate or call home are off; the only navigation it follows is the
// first load of its own document. A clicked link is only reported
// (linkClicked), a user's request for a new window only reported
// (newWindowLink, never opened), and every other navigation refused.
//
// Its request rule, run after the profile's, passes the main frame only for
// its document, the scheme only for its own token, and refuses whatever goes
// to a tracking host (the host of the image the library took out of the
// body) and its sub-domains, but for an image whose address is exactly the
// source of an img element the document kept. A page of received mail
// (setOnlyKeptRemoteImages) lets nothing go off its own scheme but those
// images: the engine asks for CSS images as images too, and these are refused.
class MessageBodyPage : public QWebEnginePage {
    Q_OBJECT
public:
    // token: registered with MessageBodyProfile for the page's document.
    MessageBodyPage(const QString &token, bool javascriptEnabled, QObject *parent = nullptr);
    ~MessageBodyPage() override;

    const QString &token() const { return m_token; }
    // Empty: none.
    void setTrackingHost(const QString &host);
    // Several tracking hosts: a document of several messages.
    void setTrackingHosts(const QStringList &hosts);
    void setKeptImageSources(const QStringList &sources);
    // Whether a request off the page's own scheme goes only for a kept
    // image; off by default (the editors' own documents).
    void setOnlyKeptRemoteImages(bool only) { m_onlyKeptRemoteImages = only; }
    // Whether the rule lets a request go; for the request rule and tests.
    bool allowsRequest(const QUrl &url, bool mainFrame, bool image) const;
    // Loads the page's own document, once.
    void loadDocument();

Q_SIGNALS:
    void linkClicked(const QUrl &url);
    void newWindowLink(const QUrl &url);
    void refused(const QUrl &url);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    void javaScriptConsoleMessage(
        JavaScriptConsoleMessageLevel level, const QString &message, int lineNumber, const QString &sourceID) override;

private:
    bool onTrackingHost(const QUrl &url) const;

    QString m_token;
    QStringList m_trackingHosts;
    QSet<QString> m_keptImages;
    MessageBodyRequestRule *m_rule;
    bool m_onlyKeptRemoteImages = false;
    bool m_documentAsked = false;
    bool m_documentAccepted = false;
};

} // namespace orvanta
