/*
 * Swaps two widgets, a web view and a team prompt, in one grid cell of the panel's area, and loads
 * the picked web app into the first. show() makes both at the first pick, then runs a loader; the
 * one for team analytics puts the prompt in the web view's place when there is no team. The widget
 * that is out has no parent, and show(), keepsPage() and the destructor go by that. A page's
 * confirmations and file requests come back to the panel through the nested Page class.
 */
#include "apps/AppsViewController.h"

#include "apps/AppsWebPage.h"
#include "controls/Alert.h"
#include "controls/BlockingView.h"
#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/ImageView.h"
#include "kit/MessageBodyProfile.h"
#include "kit/NamedImage.h"
#include "kit/SharedWebProfile.h"
#include "state/LibraryStores.h"
#include "state/PreferenceCategory.h"
#include "state/StateStore.h"

#include "Base/Network/API.h"
#include "Base/Network/StagingMode.h"
#include "Reporting/Analytics.h"
#include "SupportingFiles/AnalyticsEvent.h"
#include "Team/TeamStore.h"
#include "User/Session/UserStore.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

std::function<void(const QUrl &)> &applicationUrlHandler()
{
    static std::function<void(const QUrl &)> handler;
    return handler;
}

constexpr int promptTextWidth = 420;

QString appsHost()
{
    // The host alone, without scheme, port or path: the pages compare their own host with it, and
    // the session cookie is set for it.
    return QUrl(API::appsUrl(QString())).host();
}

} // namespace

// The panel's own page: its confirmations and file pickers are the panel's.
class AppsViewController::Page : public AppsWebPage {
public:
    Page(AppsViewController *owner, StateStore &stateStore, Diversion diversion, QObject *parent)
        : AppsWebPage(Role::panel, stateStore, std::move(diversion), parent)
        , m_owner(owner)
    {
    }

protected:
    bool javaScriptConfirm(const QUrl &, const QString &message) override
    {
        return m_owner && m_owner->javaScriptConfirm(message);
    }
    QStringList chooseFiles(FileSelectionMode, const QStringList &, const QStringList &) override
    {
        // One file whatever the page asks for: several, or a folder.
        return m_owner ? m_owner->chooseFiles() : QStringList();
    }

private:
    // Turns null when the panel is destroyed; a page still alive then answers false to a
    // confirmation and gives no files.
    QPointer<AppsViewController> m_owner;
};

void AppsViewController::setApplicationUrlHandler(std::function<void(const QUrl &)> handler)
{
    applicationUrlHandler() = std::move(handler);
}

AppsViewController::AppsViewController(const LibraryStores &stores)
    : m_stores(stores)
{
}

// takeOut() cuts a widget off from its parent, so no parent would delete it. While in the area it
// is the area's child and must be left to it.
AppsViewController::~AppsViewController()
{
    // Out of the app area they have no parent to go with.
    if (m_webView && !m_webView->parent())
        delete m_webView.data();
    if (m_overlayView && !m_overlayView->parent())
        delete m_overlayView.data();
}

QWidget *AppsViewController::appArea()
{
    // Loads the view if need be: viewDidLoad() is what sets m_appArea, so reading the member first
    // could give null.
    view();
    return m_appArea;
}

void AppsViewController::viewDidLoad()
{
    QWidget *root = view();
    QPalette colors = root->palette();
    colors.setColor(QPalette::Window, ColorPalette::white());
    root->setPalette(colors);
    root->setAutoFillBackground(true);
    root->setMinimumWidth(minimumWidth);
    m_appArea = new QWidget(root);
    m_appArea->setMinimumWidth(minimumWidth);
    // The area fills the view, so the app takes the whole pane the main
    // window gives it, whatever width it was first sized to.
    auto *rootLayout = new QVBoxLayout(root);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    rootLayout->addWidget(m_appArea);
    auto *layout = new QGridLayout(m_appArea);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void AppsViewController::showWithWidth(double width)
{
    QWidget *root = view();
    // resize() keeps the view at its minimum width; a pane it sits in sizes
    // it again.
    const double shown = std::isfinite(width) ? std::clamp(width - marginWidth, 0.0, 1e6) : 0.0;
    // A width of 900 gives 720; 600 gives 420, which the minimum raises to 500. NaN and infinity
    // count as 0 and end at 500 too, and the upper bound keeps the rounded value within an int.
    root->resize(int(std::lround(shown)), root->height());
    root->layout()->activate();
    show(m_currentItem);
}

// Runs once, as a live web view ends it early. The closures given to both pages look up the
// handler, the window page and the host when a link or a window turns up, so a handler set later
// still counts.
void AppsViewController::makeWebViews()
{
    if (m_webView)
        return;
    QWidget *area = appArea();
    const auto windows = [this]() -> QWebEnginePage * { return m_externalWebView; };
    StateStore &states = m_stores.stateStore();
    const AppsWebPage::Diversion diversion { [](const QUrl &url) {
                                                if (applicationUrlHandler())
                                                    applicationUrlHandler()(url);
                                            },
        windows, appsHost };
    m_externalWebView = new AppsWebPage(AppsWebPage::Role::windows, states, diversion, this);
    m_webView = new QWebEngineView(area);
    m_webView->setPage(new Page(this, states, diversion, m_webView));
    m_webView->setContextMenuPolicy(Qt::NoContextMenu);
    fill(m_webView);

    m_overlayView = new BlockingView;
    m_overlayView->setBackgroundColor(ColorPalette::white());
    auto *column = new QVBoxLayout(m_overlayView);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(14);
    column->addStretch(1);
    m_featurePromptImage = new ImageView(m_overlayView);
    m_featurePromptImage->setImage(kit::namedImage(QStringLiteral("TeamPromptImage")));
    m_featurePromptImage->setFixedSize(240, 160);
    column->addWidget(m_featurePromptImage, 0, Qt::AlignHCenter);
    // The texts wrap at a width of their own; each is as tall as its lines
    // (showCreateTeamPrompt).
    m_promptHeaderLabel = new QLabel(m_overlayView);
    m_promptBodyLabel = new QLabel(m_overlayView);
    for (QLabel *label : { m_promptHeaderLabel, m_promptBodyLabel }) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignHCenter);
        label->setWordWrap(true);
        label->setFixedWidth(promptTextWidth);
        column->addWidget(label, 0, Qt::AlignHCenter);
    }
    QFont header = m_promptHeaderLabel->font();
    header.setPixelSize(22);
    header.setBold(true);
    m_promptHeaderLabel->setFont(header);
    QFont body = m_promptBodyLabel->font();
    body.setPixelSize(14);
    m_promptBodyLabel->setFont(body);
    QPalette bodyColors = m_promptBodyLabel->palette();
    bodyColors.setColor(QPalette::WindowText, ColorPalette::gray());
    m_promptBodyLabel->setPalette(bodyColors);
    m_createTeamButton = new Button(m_overlayView);
    m_createTeamButton->setTitleTextColor(Qt::white);
    m_createTeamButton->setBackgroundColor(ColorPalette::blue());
    m_createTeamButton->setCornerRadius(3);
    m_createTeamButton->setMinimumSize(160, 36);
    QObject::connect(m_createTeamButton, &QPushButton::clicked, this, [this] { m_buttonAction(); });
    column->addWidget(m_createTeamButton, 0, Qt::AlignHCenter);
    // With 1 above and 2 below, 300 spare pixels split into 100 over the content and 200 under it.
    column->addStretch(2);
    m_overlayView->hide();
    // The panel may have appeared before there was a web view to set up, so the settings are
    // applied here as well.
    configureWebView();
}

void AppsViewController::viewDidAppear()
{
    ViewController::viewDidAppear();
    configureWebView();
}

// The cookie is set even while there is no web view, ahead of the first load. Its name follows the
// staging flag as read at this moment, so a changed flag counts from the next call.
void AppsViewController::configureWebView()
{
    SharedWebProfile::setAuthCookieForUrl(
        appsHost(), IsStagingMode.load() ? QStringLiteral("stagingAuthToken") : QStringLiteral("authToken"));
    if (!m_webView)
        return;
    m_webView->page()->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    enableSpelling(m_webView->page()->profile());
}

// True only for Campaigns picked again while the web view is in the area and shows an edit
// address. Whole path segments are compared, case included: v1/campaigns/7/edit keeps the page,
// v1/campaigns/editor does not.
bool AppsViewController::keepsPage(AppsMenuItem item) const
{
    if (item != m_currentItem || item != AppsMenuItem::campaigns || !m_webView || !m_webView->parentWidget())
        return false;
    const QUrl shown = m_webView->url();
    if (!shown.isValid() || shown.isEmpty())
        return false;
    const QStringList segments = shown.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return segments.contains(QStringLiteral("edit"));
}

void AppsViewController::show(AppsMenuItem item)
{
    makeWebViews();
    // Asked before m_currentItem changes, as it compares the pick with the app shown until now.
    if (keepsPage(item))
        return;
    m_currentItem = item;
    takeOut(m_overlayView);
    if (!m_webView->parentWidget())
        fill(m_webView);
    if (item == AppsMenuItem::campaigns)
        loadCampaigns();
    else
        loadTeamAnalytics();
}

void AppsViewController::loadCampaigns()
{
    m_webView->load(QUrl(API::appsUrl(QStringLiteral("v1/campaigns"))));
    m_stores.analytics().track(AnalyticsEvent::AnalyticsViewed);
}

void AppsViewController::loadTeamAnalytics()
{
    // The team is looked up at the pick, so one made while the prompt is up is noticed at the next
    // show(). The prompt records no analytics event.
    if (!m_stores.teamStore().currentTeam()) {
        showCreateTeamPrompt();
        return;
    }
    m_webView->load(m_stores.userStore().analyticsUrl());
    m_stores.analytics().track(AnalyticsEvent::AnalyticsViewed);
}

void AppsViewController::showCreateTeamPrompt()
{
    m_buttonAction = [this] { openTeamPreferences(); };
    takeOut(m_webView);
    const AppsPromptTexts texts = promptTexts(m_currentItem);
    m_promptHeaderLabel->setText(texts.header);
    m_promptBodyLabel->setText(texts.body);
    for (QLabel *label : { m_promptHeaderLabel, m_promptBodyLabel })
        label->setFixedHeight(label->heightForWidth(promptTextWidth));
    m_createTeamButton->setText(texts.button);
    m_createTeamButton->setTitleTextColor(Qt::white);
    takeOut(m_overlayView);
    fill(m_overlayView);
}

void AppsViewController::openTeamPreferences()
{
    StateStore &states = m_stores.stateStore();
    states.emit(StateStoreAction::plain<StateStoreAction::Kind::preferencesToggled>());
    states.emit(StateStoreAction::PreferencesSelected { PreferenceCategory::Team });
}

void AppsViewController::fill(QWidget *child)
{
    QWidget *area = appArea();
    child->setParent(area);
    static_cast<QGridLayout *>(area->layout())->addWidget(child, 0, 0);
    // Qt leaves a reparented widget hidden, and takeOut() hides it as well, so it has to be shown
    // again.
    child->show();
    child->raise();
}

// Does nothing for null or for a widget already out, so callers need not check. Afterwards the
// widget is the panel's to keep: fill() gives it a parent again, or the destructor deletes it.
void AppsViewController::takeOut(QWidget *child)
{
    if (!child || !child->parentWidget())
        return;
    appArea()->layout()->removeWidget(child);
    child->hide();
    child->setParent(nullptr);
}

bool AppsViewController::javaScriptConfirm(const QString &message)
{
    QString shown = message;
    // A text of 2000 units is shown whole; one of 2001 keeps its first 2000 and gains an ellipsis.
    if (shown.size() > longestConfirmation)
        shown = shown.left(longestConfirmation) + QChar(0x2026);
    bool confirmed = false;
    // The callback writes to a local by reference and the answer is read right after, so this
    // relies on the alert having finished when show() returns. Unless the first button's callback
    // runs, the answer stays false.
    Alert::show(QStringLiteral("Orvanta"), shown, QStringLiteral("Ok"), QStringLiteral("Cancel"),
        [&confirmed] { confirmed = true; });
    return confirmed;
}

QStringList AppsViewController::chooseFiles()
{
    QFileDialog dialog(m_webView ? m_webView->window() : nullptr);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setWindowModality(Qt::WindowModal);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    // The accepted choice is checked again, so a folder or a file that has since vanished yields
    // an empty list.
    if (chosen.isEmpty() || !QFileInfo(chosen.first()).isFile())
        return {};
    return { chosen.first() };
}

} // namespace orvanta
