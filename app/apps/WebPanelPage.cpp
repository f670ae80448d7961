/*
 * Keeps a web panel on its own page by sorting each navigation and window request into "load
 * here", "divert" or "refuse". An event filter on the view's input widget stamps the time of
 * clicks and activating keys, and acceptNavigationRequest() spends that stamp to tell a user's
 * click from a script's navigation. Diverted addresses then split: mail links go to the state bus
 * as drafts, script links stop, and the rest pass through open(), where the kit's opener rule has
 * the last word. The filter follows the input widget at the start and end of each load, because
 * that widget can change under the page.
 */
#include "apps/WebPanelPage.h"

#include "kit/OpenURL.h"
#include "state/StateStore.h"
#include "state/StateStoreAction.h"

#include "Base/Dispatch/TimeSource.h"
#include "Drafts/Draft.h"
#include "Drafts/MessageNewDraftOptions.h"
#include "SupportingFiles/SystemLog.h"

#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineView>

namespace orvanta {

namespace {

const QLatin1String mailLink("mailto:");
// A case-sensitive prefix test is enough, since QUrl lower-cases the scheme when it parses an
// address.
const QLatin1String scriptLink("javascript:");

// The last component of the decoded path, trailing separators left off.
QString lastPathComponent(const QUrl &url)
{
    QString path = url.path(QUrl::FullyDecoded);
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

bool isWebAddress(const QUrl &url)
{
    return url.isValid() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

} // namespace

WebPanelPage::WebPanelPage(StateStore &stateStore, QObject *parent)
    : SharedWebPage(parent)
    , m_stateStore(stateStore)
{
    connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest &request) {
        // Not opened in a page of ours either way: createWindow() makes none.
        if (request.isUserInitiated())
            divertNewWindow(request.requestedUrl());
        else
            windowOpenedByScript(request);
    });
    // Every load precedes the clicks on its document.
    connect(this, &QWebEnginePage::loadStarted, this, &WebPanelPage::followInput);
    // Looked at again at the end, as the input widget may have been replaced while the document
    // loaded.
    connect(this, &QWebEnginePage::loadFinished, this, &WebPanelPage::followInput);
}

void WebPanelPage::followInput()
{
    QWebEngineView *view = QWebEngineView::forPage(this);
    QWidget *input = view ? view->focusProxy() : nullptr;
    if (input == m_inputWidget.data())
        return;
    // The QPointer is null when the old widget has been destroyed, and its filter went with it.
    if (m_inputWidget)
        m_inputWidget->removeEventFilter(this);
    m_inputWidget = input;
    if (input)
        input->installEventFilter(this);
}

bool WebPanelPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_inputWidget.data()) {
        const QEvent::Type type = event->type();
        // Press and release both stamp the time, so a button held longer than the span still
        // counts when it is let go.
        bool activates = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease;
        if (type == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            activates = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
        }
        if (activates)
            m_lastInput = TimeSource::instance().currentDateTime();
    }
    return SharedWebPage::eventFilter(watched, event);
}

// Spends the stamp: input at 0 ms makes a link at 1200 ms the user's, but a second link without
// new input is not. At 6000 ms the stamp is too old, and a negative span, from a clock set back,
// is refused too.
bool WebPanelPage::takeUserActivation()
{
    if (!m_lastInput.isValid())
        return false;
    const qint64 since = m_lastInput.msecsTo(TimeSource::instance().currentDateTime());
    m_lastInput = QDateTime();
    return since >= 0 && since <= userActivationMilliseconds;
}

void WebPanelPage::windowOpenedByScript(QWebEngineNewWindowRequest &)
{
    qCInfo(systemLog) << "Web panel: a window the page opened by itself was refused";
}

QWebEnginePage *WebPanelPage::createWindow(WebWindowType)
{
    return nullptr;
}

bool WebPanelPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    // The type is tested first so that loads, forms and reloads do not spend the stamp. The frame
    // is not asked about: a clicked link inside a subframe is diverted as well.
    if (type == NavigationTypeLinkClicked && takeUserActivation()) {
        divertLink(url);
        return false;
    }
    // The panel clears its page with a blank one.
    if (url.toString() == QLatin1String("about:blank"))
        return true;
    return SharedWebPage::acceptNavigationRequest(url, type, isMainFrame);
}

void WebPanelPage::divertLink(const QUrl &url)
{
    if (url.isEmpty())
        return;
    const QString address = url.toString(QUrl::FullyEncoded);
    if (address.contains(mailLink)) {
        newDraft(address);
        return;
    }
    if (address.startsWith(scriptLink))
        return;
    open(outsideLinkTarget(url));
}

void WebPanelPage::divertNewWindow(const QUrl &url)
{
    if (url.isEmpty())
        return;
    const QString address = url.toString(QUrl::FullyEncoded);
    if (address.contains(mailLink)) {
        newDraft(address);
        return;
    }
    if (address.startsWith(scriptLink))
        return;
    // A missing file with host h, path /a and query b=1 becomes the https address of the same
    // three parts. Without a host the result is no web address, and the link goes on to open()
    // unchanged. Strict mode takes the parts as already encoded, so they are not encoded twice.
    if (url.scheme() == QLatin1String("file") && !QFileInfo::exists(url.toLocalFile())) {
        QUrl web;
        web.setScheme(QStringLiteral("https"));
        web.setHost(url.host());
        web.setPath(url.path(QUrl::FullyEncoded), QUrl::StrictMode);
        if (url.hasQuery())
            web.setQuery(url.query(QUrl::FullyEncoded), QUrl::StrictMode);
        if (isWebAddress(web)) {
            open(web);
            return;
        }
    }
    open(url);
}

QUrl WebPanelPage::outsideLinkTarget(const QUrl &url)
{
    const QString last = lastPathComponent(url);
    if (!last.startsWith(QLatin1String("www.")) || url.toString(QUrl::FullyEncoded).startsWith(QLatin1String("http")))
        return url;
    const QUrl candidate(QStringLiteral("http://") + last, QUrl::StrictMode);
    return isWebAddress(candidate) ? candidate : url;
}

void WebPanelPage::newDraft(const QString &address)
{
    m_stateStore.emit(StateStoreAction::DraftSelected {
        std::make_shared<Draft>(MessageNewDraftOptions::mailTo(address), std::nullopt, nullptr) });
}

void WebPanelPage::open(const QUrl &url)
{
    if (!opensURL(url)) {
        // Only the scheme is logged, never the address, which may carry a contact's data.
        const QString scheme = url.scheme().isEmpty() ? QStringLiteral("schemeless") : url.scheme();
        qCInfo(systemLog).noquote() << "Web panel: refused a link of scheme" << scheme;
        return;
    }
    if (!openURLWithBackgroundOption(url))
        qCWarning(systemLog).noquote() << "Web panel: no handler opened a" << url.scheme() << "link";
}

} // namespace orvanta
