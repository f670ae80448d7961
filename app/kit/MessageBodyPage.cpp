/*
 * Holds a web page to one document by judging requests and navigations separately. The request
 * rule puts each request it is given to allowsRequest(), while acceptNavigationRequest() lets a
 * single main-frame load through. That load has to come from loadDocument(), whose flag the
 * navigation check reads. Tracking hosts and kept image addresses are normalised when they are
 * set, and a requested URL is brought to the same form when it is compared. What is turned away is
 * reported by signal.
 */
#include "kit/MessageBodyPage.h"

#include "kit/MessageBodyProfile.h"

#include <QWebEngineFullScreenRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>

#include <algorithm>

namespace orvanta {

namespace {

// Addresses compared as the engine writes them: an empty path is "/".
QString comparableAddress(const QUrl &url)
{
    // Both the kept sources and the requested URLs pass through here, so a change affects both
    // sides of the lookup alike. A URL without a host keeps its empty path.
    QUrl address = url.adjusted(QUrl::NormalizePathSegments);
    if (address.path().isEmpty() && !address.host().isEmpty())
        address.setPath(QStringLiteral("/"));
    return address.toString(QUrl::FullyEncoded);
}

} // namespace

class MessageBodyRequestRule : public QWebEngineUrlRequestInterceptor {
public:
    explicit MessageBodyRequestRule(MessageBodyPage *page)
        : QWebEngineUrlRequestInterceptor(page)
        , m_page(page)
    {
    }

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        const QUrl address = info.requestUrl();
        // An expected download goes ahead of the other tests, but this rule lets it by once; a
        // second request for the same address is judged like any other.
        if (MessageBodyProfile::passesAsDownload(address, true))
            return;
        const bool mainFrame = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame;
        // No frame of any document inside a body.
        const bool subFrame = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeSubFrame;
        const bool image = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeImage;
        if (!subFrame && m_page->allowsRequest(address, mainFrame, image))
            return;
        info.block(true);
        Q_EMIT m_page->refused(address);
    }

private:
    // The page is also this rule's parent, so it is not owned here.
    MessageBodyPage *m_page;
};

MessageBodyPage::MessageBodyPage(const QString &token, bool javascriptEnabled, QObject *parent)
    : QWebEnginePage(MessageBodyProfile::instance(), parent)
    , m_token(token)
    , m_rule(new MessageBodyRequestRule(this))
{
    MessageBodyProfile::follow(this);
    setUrlRequestInterceptor(m_rule);
    QWebEngineSettings *s = settings();
    // The one attribute the caller chooses; those below are off for every page.
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, javascriptEnabled);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    s->setAttribute(QWebEngineSettings::AllowWindowActivationFromJavaScript, false);
    s->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    s->setAttribute(QWebEngineSettings::WebGLEnabled, false);
    s->setAttribute(QWebEngineSettings::Accelerated2dCanvasEnabled, false);
    s->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    s->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
    s->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
    s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    s->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    s->setAttribute(QWebEngineSettings::TouchIconsEnabled, false);
    s->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    s->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    s->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
    s->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest &request) {
        // Never opened in a view: what the user asked for is handed on.
        if (request.isUserInitiated())
            Q_EMIT newWindowLink(request.requestedUrl());
    });
    // No permission a message could ask for is ever given.
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
        [this](const QUrl &origin, Feature feature) { setFeaturePermission(origin, feature, PermissionDeniedByUser); });
    connect(this, &QWebEnginePage::fullScreenRequested, this,
        [](QWebEngineFullScreenRequest request) { request.reject(); });
}

MessageBodyPage::~MessageBodyPage()
{
    // The rule is the page's child; the engine stops asking it first.
    setUrlRequestInterceptor(nullptr);
}

void MessageBodyPage::setTrackingHost(const QString &host)
{
    setTrackingHosts({ host });
}

void MessageBodyPage::setTrackingHosts(const QStringList &hosts)
{
    // Each call replaces the earlier hosts, so an empty list, or one of empty names, ends the
    // tracking check.
    m_trackingHosts.clear();
    for (const QString &host : hosts) {
        QString bare = host.toLower();
        while (bare.endsWith(QLatin1Char('.')))
            bare.chop(1);
        // A name that was empty or only dots is dropped: kept as an empty string, it would equal
        // the host of any URL that has none.
        if (!bare.isEmpty())
            m_trackingHosts << bare;
    }
}

void MessageBodyPage::setKeptImageSources(const QStringList &sources)
{
    // Replaces the earlier set. The sources are stored in comparable form, since allowsRequest()
    // looks for an exact match.
    m_keptImages.clear();
    for (const QString &source : sources)
        m_keptImages.insert(comparableAddress(QUrl(source)));
}

bool MessageBodyPage::onTrackingHost(const QUrl &url) const
{
    if (m_trackingHosts.isEmpty())
        return false;
    QString host = url.host().toLower();
    while (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    // The added dot keeps the match on whole labels: the tracker "ads.test" covers "ads.test" and
    // "x.ads.test", but not "badads.test".
    return std::any_of(m_trackingHosts.begin(), m_trackingHosts.end(),
        [&host](const QString &tracker) { return host == tracker || host.endsWith(QLatin1Char('.') + tracker); });
}

bool MessageBodyPage::allowsRequest(const QUrl &url, bool mainFrame, bool image) const
{
    const bool ownScheme = url.scheme() == QLatin1String(MessageBodyProfile::scheme);
    // Settled before the other cases, so a main frame never gets the wider permission for files
    // below the token.
    if (mainFrame)
        return ownScheme && url.host() == m_token && (url.path().isEmpty() || url.path() == u"/");
    // Here the path is free: the document's images and other files share its token as host, while
    // another page's token is refused.
    if (ownScheme)
        return url.host() == m_token;
    // Either condition leads to the same strict test. With the flag off, an image from an ordinary
    // host goes without being kept; with the flag on, or from a tracking host, it must be in the
    // set, and a style sheet is refused even when its address is there.
    if (m_onlyKeptRemoteImages || onTrackingHost(url))
        return image && m_keptImages.contains(comparableAddress(url));
    return true;
}

void MessageBodyPage::loadDocument()
{
    if (m_documentAsked)
        return;
    // Set before load(), because the navigation check refuses the document while this is false. It
    // is never reset, so a later call does nothing, even after a failed load.
    m_documentAsked = true;
    load(MessageBodyProfile::documentUrl(m_token));
}

bool MessageBodyPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    // Tested first, so a clicked link that points at the page's own document is reported too, not
    // followed.
    if (type == NavigationTypeLinkClicked) {
        Q_EMIT linkClicked(url);
        return false;
    }
    // Only the first load of the own document: a meta refresh, a form or a
    // reload never puts another page in its place.
    if (isMainFrame && !m_documentAccepted && m_documentAsked && url == MessageBodyProfile::documentUrl(m_token)) {
        // Uses up the single acceptance: a later navigation to the very same address ends in
        // refused().
        m_documentAccepted = true;
        return true;
    }
    Q_EMIT refused(url);
    return false;
}

void MessageBodyPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int, const QString &)
{
    // A received message's console says nothing worth a log line.
}

} // namespace orvanta
