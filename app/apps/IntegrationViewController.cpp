/*
 * Shows Salesforce records for a contact in a web panel that fills a container from the top edge
 * of a given view downwards. constrainWithContainerView() puts the panel in place and makes the
 * web view once; after that configure() and configureEmpty() choose between the web page and a
 * plain face that asks for a connection or a contact. An event filter on the container and the top
 * view keeps the geometry in step with them. cleanup() ends this by removing the filters, deleting
 * the web view and detaching the panel.
 */
#include "apps/IntegrationViewController.h"

#include "apps/WebPanelPage.h"
#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/DesignableView.h"
#include "controls/IntegrationConnect.h"
#include "controls/ViewFades.h"
#include "kit/SharedWebProfile.h"

#include "Base/Network/API.h"
#include "Base/Network/ServiceBases.h"
#include "Base/Network/StagingMode.h"
#include "SupportingFiles/EmailAddressHelpers.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace orvanta {

namespace {

constexpr double fadeSeconds = 0.2;

QLabel *promptLabel(QWidget *parent, int pointSize, bool bold)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setBold(bold);
    label->setFont(font);
    return label;
}

} // namespace

void IntegrationWebPreferences::apply(QWebEngineSettings *settings)
{
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
}

// The stores are kept as references, so they must outlive the controller.
IntegrationViewController::IntegrationViewController(
    IntegrationType type, IntegrationStore &integrations, TeamStore &teams, StateStore &stateStore, QObject *parent)
    : ViewController(parent)
    , m_type(type)
    , m_integrations(integrations)
    , m_teams(teams)
    , m_stateStore(stateStore)
{
}

QWidget *IntegrationViewController::loadView()
{
    auto *root = new QWidget;
    root->setObjectName(QStringLiteral("integrationPanel"));
    QPalette colors = root->palette();
    colors.setColor(QPalette::Window, ColorPalette::white());
    root->setPalette(colors);
    root->setAutoFillBackground(true);
    m_root = root;

    m_authenticationView = new DesignableView(root);
    m_authenticationView->setObjectName(QStringLiteral("authenticationView"));
    m_authenticationView->setBackgroundColor(ColorPalette::white());
    auto *layout = new QVBoxLayout(m_authenticationView);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(10);
    layout->addStretch(1);
    m_authenticationLabel = promptLabel(m_authenticationView, 13, true);
    m_authenticationDescriptionLabel = promptLabel(m_authenticationView, 11, false);
    m_authenticateButton = new Button(QStringLiteral("Connect"), m_authenticationView);
    m_authenticateButton->setObjectName(QStringLiteral("authenticateButton"));
    m_authenticateButton->setTitleTextColor(ColorPalette::white());
    m_authenticateButton->setBackgroundColor(ColorPalette::blue());
    m_authenticateButton->setCornerRadius(3);
    m_authenticateButton->setFixedSize(140, 32);
    // Connected once here; the faces only show or hide the button.
    connect(m_authenticateButton, &QAbstractButton::clicked, this, [this] { authenticateButtonPressed(); });
    layout->addWidget(m_authenticationLabel);
    layout->addWidget(m_authenticationDescriptionLabel);
    layout->addWidget(m_authenticateButton, 0, Qt::AlignHCenter);
    layout->addStretch(2);
    constrainInContainer(m_authenticationView, root, 0);
    // Nothing shows until the first face is chosen.
    m_authenticationView->hide();
    // Hidden separately from its view, because the face without a contact shows the labels but no
    // button.
    m_authenticateButton->hide();
    return root;
}

void IntegrationViewController::constrainWithContainerView(QWidget *container, QWidget *topView)
{
    m_container = container;
    m_topView = topView;
    // Qt hides a widget when its parent changes, so show() below is needed even if the panel was
    // visible before. The geometry is set in between, which spares a first paint at the wrong
    // size.
    view()->setParent(container);
    container->installEventFilter(this);
    topView->installEventFilter(this);
    place();
    view()->raise();
    view()->show();
    // A repeated call only places the panel again; the web view and its loaded page are kept.
    if (m_webView)
        return;
    auto *web = new QWebEngineView(view());
    web->setObjectName(QStringLiteral("integrationWebView"));
    web->setContextMenuPolicy(Qt::NoContextMenu);
    // The page is a child of the web view and is deleted with it, which cleanup() relies on.
    m_page = new WebPanelPage(m_stateStore, web);
    IntegrationWebPreferences::apply(m_page->settings());
    web->setPage(m_page);
    constrainInContainer(web, view(), 0);
    // Lies above the authentication view. configure() can therefore show a page without hiding the
    // face underneath.
    web->raise();
    // Blank until the first contact's page.
    web->hide();
    m_webView = web;
    // Set while the panel is put in place, before configure() can load the first records page.
    SharedWebProfile::setAuthCookieForUrl(cookieHost(), cookieName());
}

void IntegrationViewController::place()
{
    // Events can arrive when one of the two widgets is gone or the panel has been moved to another
    // parent; the coordinates would then mean nothing.
    if (!m_container || !m_topView || view()->parentWidget() != m_container)
        return;
    // With the top view 48 below the container's upper edge and a container 600 high, the panel
    // starts at 48 and is 552 high. A top view below the lower edge gives height 0 instead of a
    // negative one.
    const int top = m_topView->mapTo(m_container, QPoint(0, 0)).y();
    view()->setGeometry(0, top, m_container->width(), std::max(0, m_container->height() - top));
}

bool IntegrationViewController::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Layout requests count too, since a new layout can shift the top view. The event is only
    // observed: the base class still decides whether it goes on.
    if ((type == QEvent::Resize || type == QEvent::Move || type == QEvent::LayoutRequest)
        && (watched == m_container.data() || watched == m_topView.data()))
        place();
    return ViewController::eventFilter(watched, event);
}

bool IntegrationViewController::connected() const
{
    const std::optional<Integration> integration = firstIntegration(m_integrations, m_type);
    // No record of this type also counts as connected; only a record with a status other than ok
    // brings up the connect face.
    return !integration || integration->status == IntegrationStatus::ok;
}

QString IntegrationViewController::cookieHost()
{
    return QUrl(serviceBaseUrl(IsStagingMode ? ServiceBase::StagingAppsWeb : ServiceBase::AppsWeb)).host();
}

QString IntegrationViewController::cookieName()
{
    // Chosen by the same flag as the host in cookieHost(), so the two have to change together.
    return IsStagingMode ? QStringLiteral("stagingAuthToken") : QStringLiteral("authToken");
}

std::optional<QUrl> IntegrationViewController::recordsPageUrl(const QString &email)
{
    // One segment: an address holding "/", "?", "#" or ".." reaches no
    // other page of the host with the session.
    const QString address = extractEmailString(email);
    // A dot segment, encoded or not, is resolved away by the engine.
    if (address.isEmpty() || address == QLatin1String(".") || address == QLatin1String(".."))
        return std::nullopt;
    return webAddress(API::appsUrl(QStringLiteral("v1/salesforce/") + API::pathSegment(address)));
}

void IntegrationViewController::configure(const Contact &contact)
{
    m_contact = contact;
    // Called for its effect: the labels and the button exist only after the view has loaded.
    view();
    if (!connected()) {
        configureAuth();
        return;
    }
    // There is no web view before the panel is put in a container, nor after cleanup().
    if (!m_webView)
        return;
    fadeIn(m_webView, fadeSeconds);
    if (const std::optional<QUrl> page = recordsPageUrl(contact.email))
        m_page->load(*page);
}

void IntegrationViewController::configureAuth()
{
    view();
    if (m_webView)
        fadeOut(m_webView, fadeSeconds);
    fadeIn(m_authenticationView, fadeSeconds);
    m_authenticationLabel->setText(QStringLiteral("Connect to Salesforce"));
    m_authenticationDescriptionLabel->setText(
        QStringLiteral("Sign into your Salesforce account to view and update Salesforce records directly within "
                       "Orvanta!"));
    // Needed on its own, as loadView() and configureEmpty() hide the button apart from the view
    // around it.
    fadeIn(m_authenticateButton, fadeSeconds);
}

void IntegrationViewController::configureEmpty()
{
    m_contact.reset();
    view();
    if (m_webView)
        fadeOut(m_webView, fadeSeconds);
    // A missing connection goes before the missing contact: selecting one would lead to the
    // connect face anyway.
    if (!connected()) {
        configureAuth();
        return;
    }
    fadeIn(m_authenticationView, fadeSeconds);
    m_authenticationLabel->setText(QStringLiteral("No Contact Selected"));
    m_authenticationDescriptionLabel->setText(
        QStringLiteral("Select a contact in order to view and update Salesforce records for that contact!"));
    m_authenticateButton->hide();
    // Clears the last contact's records, so they are not what appears when the web view fades in
    // for the next contact.
    loadBlank();
}

void IntegrationViewController::loadBlank()
{
    // Without a page there is nothing to clear, so this may be called before the panel is placed
    // or after cleanup().
    if (m_page)
        m_page->load(QUrl(QStringLiteral("about:blank")));
}

void IntegrationViewController::cleanup()
{
    m_cleanedUp = true;
    if (m_container)
        m_container->removeEventFilter(this);
    if (m_topView)
        m_topView->removeEventFilter(this);
    if (m_webView) {
        loadBlank();
        m_page->triggerAction(QWebEnginePage::Stop);
        // The members are cleared before the deletion, so code that runs during it, or later,
        // finds null and not a dying web view. The page pointer goes as well, because its page is
        // deleted along with the web view.
        QWebEngineView *web = m_webView;
        m_webView = nullptr;
        m_page = nullptr;
        // Its page goes with it, before the shared profile can.
        delete web;
    }
    // The view may be gone already, with the window it was in.
    if (m_root && m_root->parentWidget())
        m_root->setParent(nullptr);
}

void IntegrationViewController::authenticateButtonPressed()
{
    connectIntegration(m_integrations, m_teams, m_type);
}

} // namespace orvanta
