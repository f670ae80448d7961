#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <functional>

class QWebEngineProfile;

namespace orvanta {

// What a message body's page may load: its own document, and http and https
// images the image policy allows. Everything else the page asks for (style
// sheets, @import, fonts, media, frames, navigations, any other scheme) is
// refused, wherever in the page it comes from: the sanitiser removes what it
// can see, this refuses what it missed.
class BodyRequestPolicy : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    // Whether an image address may load; unset, every http and https image may.
    using ImagePolicy = std::function<bool(const QUrl &address)>;

    // documentHost: the host of the view's own documents on the body scheme.
    BodyRequestPolicy(QString documentHost, QObject *parent);

    void setImagePolicy(ImagePolicy policy) { m_imagePolicy = std::move(policy); }
    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

Q_SIGNALS:
    void refused(const QUrl &address);

private:
    QString m_documentHost;
    ImagePolicy m_imagePolicy;
};

// The web view of a message body: JavaScript off, the bodies' off-the-record
// profile of the signed-in session (WebProfileSession), the document served from the private body scheme
// under a host of the view's own (never a file: base, never setHtml), and
// every request through a BodyRequestPolicy.
class BodyWebView : public QWebEngineView {
    Q_OBJECT
public:
    // The body scheme, registered before the application object is made.
    static void registerScheme();
    // The session ended: its cookies and cache go with the bodies' profile,
    // and views made from now on get a fresh one.
    static void forgetSession();

    explicit BodyWebView(QWidget *parent = nullptr);
    ~BodyWebView() override;

    BodyRequestPolicy *requestPolicy() const { return m_policy; }
    // Shows the HTML (a whole document, sanitised already) as the view's document.
    void setBody(const QString &html);

private:
    QString m_host;
    BodyRequestPolicy *m_policy;
};

} // namespace orvanta
