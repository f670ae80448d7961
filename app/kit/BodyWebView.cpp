#include "kit/BodyWebView.h"

#include "kit/WebProfileSession.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QHash>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

namespace orvanta {

namespace {

const QByteArray bodyScheme = QByteArrayLiteral("orvanta-body");

// Each view's document, by the view's host.
QHash<QString, QByteArray> &documents()
{
    static QHash<QString, QByteArray> documents;
    return documents;
}

class BodySchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void requestStarted(QWebEngineUrlRequestJob *job) override
    {
        const QUrl address = job->requestUrl();
        const auto document = documents().constFind(address.host());
        // The document alone: a relative address in it names nothing here.
        if (document == documents().constEnd() || (address.path() != u"/" && !address.path().isEmpty())) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto *buffer = new QBuffer(job);
        buffer->setData(*document);
        buffer->open(QIODevice::ReadOnly);
        job->reply(QByteArrayLiteral("text/html;charset=utf-8"), buffer);
    }
};

// The bodies' profile of the signed-in session: an image's answer may set
// cookies and fills the cache, which the next user must not find.
WebProfileSession &bodySession()
{
    static auto *made = new WebProfileSession([] {
        // Off the record: nothing a body sets or caches reaches the disk. The
        // application owns it; a retired one goes once its last page has.
        auto *profile = new QWebEngineProfile(QCoreApplication::instance());
        profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        profile->installUrlSchemeHandler(bodyScheme, new BodySchemeHandler(profile));
        return profile;
    });
    return *made;
}

bool isWebAddress(const QUrl &address)
{
    return address.scheme() == u"http" || address.scheme() == u"https";
}

} // namespace

BodyRequestPolicy::BodyRequestPolicy(QString documentHost, QObject *parent)
    : QWebEngineUrlRequestInterceptor(parent)
    , m_documentHost(std::move(documentHost))
{
}

void BodyRequestPolicy::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    const QUrl address = info.requestUrl();
    const bool ownDocument = address.scheme() == QLatin1String(bodyScheme) && address.host() == m_documentHost
        && info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame;
    // CSS images are images to the engine too; style sheets, fonts and
    // imports never are.
    const bool image = isWebAddress(address) && info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeImage
        && (!m_imagePolicy || m_imagePolicy(address));
    if (ownDocument || image)
        return;
    info.block(true);
    Q_EMIT refused(address);
}

void BodyWebView::forgetSession()
{
    bodySession().retire();
}

void BodyWebView::registerScheme()
{
    QWebEngineUrlScheme scheme(bodyScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Not a secure scheme: its pages may show http images, which a secure
    // page would upgrade or refuse as mixed content.
    scheme.setFlags(QWebEngineUrlScheme::NoAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
}

BodyWebView::BodyWebView(QWidget *parent)
    : QWebEngineView(parent)
{
    static quint64 views = 0;
    m_host = QStringLiteral("view-%1").arg(++views);
    m_policy = new BodyRequestPolicy(m_host, this);
    auto *page = new QWebEnginePage(bodySession().profile(), this);
    bodySession().follow(page);
    page->setUrlRequestInterceptor(m_policy);
    QWebEngineSettings *settings = page->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    setPage(page);
}

BodyWebView::~BodyWebView()
{
    documents().remove(m_host);
    // The page goes before its interceptor.
    delete page();
}

void BodyWebView::setBody(const QString &html)
{
    documents().insert(m_host, html.toUtf8());
    QUrl address;
    address.setScheme(QString::fromLatin1(bodyScheme));
    address.setHost(m_host);
    address.setPath(QStringLiteral("/"));
    load(address);
}

} // namespace orvanta
