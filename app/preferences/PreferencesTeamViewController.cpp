/*
 * Builds the Team pane as two faces stacked in one grid cell, a creation form and a web view
 * container, and moves from the first to the second once there is a team to manage. loadView makes
 * the widgets; viewDidLoad then subscribes to the team store, makes the web view and fills the
 * account box, so the callbacks work on widgets that exist. The create button sends the form's
 * name and account to the store and ends, on success, in loadTeamManager, which the store's own
 * actions reach as well. That method swaps the faces, sets the session cookie and loads the team
 * address.
 */
#include "preferences/PreferencesTeamViewController.h"

#include "controls/Alert.h"
#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/Spinner.h"
#include "controls/ViewFades.h"
#include "preferences/TeamManagerPage.h"

#include "Base/Network/APIError.h"
#include "Base/Network/ServiceBases.h"
#include "Base/Network/StagingMode.h"
#include "Observables/Scheduler.h"
#include "Team/TeamStore.h"
#include "User/Account.h"
#include "User/Session/UserStore.h"
#include "User/User.h"

#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace orvanta {

namespace {

// QLabel guesses the format of its text by default. Plain text is fixed here so that a message put
// in later, such as the service's error text in m_errorLabel, shows any markup as characters.
QLabel *teamFormLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

PreferencesTeamViewController::PreferencesTeamViewController(UserStore &users, TeamStore &teams)
    : m_users(users)
    , m_teams(teams)
{
}

PreferencesTeamViewController::~PreferencesTeamViewController()
{
    // The callbacks behind both hold a bare this, so the subscriptions end before the web view and
    // the members they use go away.
    m_cancelable.dispose();
    m_forever.dispose();
    // The page goes before the pane it asks.
    delete m_webView.data();
}

QWidget *PreferencesTeamViewController::loadView()
{
    auto *root = new QWidget;
    auto *stack = new QGridLayout(root);
    stack->setContentsMargins(0, 0, 0, 0);

    m_scrollView = new QScrollArea(root);
    m_scrollView->setObjectName(QStringLiteral("teamFormScrollView"));
    m_scrollView->setFrameShape(QFrame::NoFrame);
    // Lets the form follow the width of the scroll area, which the word-wrapped labels and the
    // stretched column of fields need; otherwise the form would keep its own size.
    m_scrollView->setWidgetResizable(true);
    m_scrollView->setWidget(buildForm());
    stack->addWidget(m_scrollView, 0, 0);

    // Shares cell (0, 0) with the form, so each face fills the pane and the two can overlap while
    // one fades out and the other in. It starts hidden, and loadTeamManager reads that state to
    // tell whether a fade in is due.
    m_webViewContainer = new QWidget(root);
    m_webViewContainer->setObjectName(QStringLiteral("teamWebViewContainer"));
    m_webViewContainer->hide();
    stack->addWidget(m_webViewContainer, 0, 0);
    return root;
}

QWidget *PreferencesTeamViewController::buildForm()
{
    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(40, 28, 40, 20);
    column->setSpacing(8);

    auto *title = teamFormLabel(QStringLiteral("Team"), form);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(18);
    titleFont.setBold(true);
    title->setFont(titleFont);
    column->addWidget(title);
    auto *lead
        = teamFormLabel(QStringLiteral("Create a team to share templates, contacts and the team's apps with your "
                                       "colleagues. The account you choose becomes the team's admin."),
            form);
    lead->setWordWrap(true);
    QPalette leadColors = lead->palette();
    leadColors.setColor(QPalette::WindowText, ColorPalette::gray());
    lead->setPalette(leadColors);
    column->addWidget(lead);
    column->addSpacing(10);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(10);
    grid->setColumnStretch(1, 1);
    grid->addWidget(teamFormLabel(QStringLiteral("Team name"), form), 0, 0);
    m_teamName = new QLineEdit(form);
    m_teamName->setObjectName(QStringLiteral("teamNameTextField"));
    m_teamName->setPlaceholderText(QStringLiteral("Your team's name"));
    grid->addWidget(m_teamName, 0, 1);
    grid->addWidget(teamFormLabel(QStringLiteral("Admin account"), form), 1, 0);
    m_adminAccount = new QComboBox(form);
    m_adminAccount->setObjectName(QStringLiteral("teamAdminEmailPopUpButton"));
    grid->addWidget(m_adminAccount, 1, 1);
    column->addLayout(grid);

    m_errorLabel = teamFormLabel(QString(), form);
    m_errorLabel->setObjectName(QStringLiteral("teamErrorLabel"));
    m_errorLabel->setWordWrap(true);
    QPalette errorColors = m_errorLabel->palette();
    errorColors.setColor(QPalette::WindowText, ColorPalette::red());
    m_errorLabel->setPalette(errorColors);
    column->addWidget(m_errorLabel);

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    m_progress = new Spinner(form);
    // Seen only while it turns, its place kept.
    QSizePolicy keepsPlace = m_progress->sizePolicy();
    keepsPlace.setRetainSizeWhenHidden(true);
    m_progress->setSizePolicy(keepsPlace);
    m_progress->hide();
    actions->addWidget(m_progress);
    m_createTeam = new Button(QStringLiteral("Create Team"), form);
    m_createTeam->setObjectName(QStringLiteral("createTeamButton"));
    m_createTeam->setFixedSize(140, 32);
    m_createTeam->setBackgroundColor(ColorPalette::blue());
    m_createTeam->setTitleTextColor(ColorPalette::white());
    m_createTeam->setCornerRadius(3.0);
    // Passing this as the context ends the connection with the controller, so a click cannot reach
    // the lambda after it is destroyed.
    QObject::connect(m_createTeam, &QPushButton::clicked, this, [this] { createTeam(); });
    actions->addWidget(m_createTeam);
    column->addLayout(actions);
    column->addStretch(1);
    return form;
}

void PreferencesTeamViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    subscribeTeamStore();
    m_webView = new QWebEngineView(m_webViewContainer);
    m_webView->setObjectName(QStringLiteral("teamWebView"));
    // The page is a child of the web view, so deleting the view in the destructor takes the page
    // along, and with it the callback that captures this.
    m_page = new TeamManagerPage([this](const QString &message) { return confirm(message); }, m_webView);
    m_webView->setPage(m_page);
    constrainInContainer(m_webView, m_webViewContainer, 0);
    fillAccounts();
    // Comes last because loadTeamManager needs the web view and its page in place. Without a user
    // or a team the form stays up, and a later store action or a successful creation makes the
    // change.
    const std::shared_ptr<User> user = m_users.currentUser();
    if (user && user->team())
        loadTeamManager();
}

void PreferencesTeamViewController::viewWillAppear()
{
    ViewController::viewWillAppear();
    // The account box does not exist before the view has loaded; viewDidLoad does the first fill
    // itself.
    if (isViewLoaded())
        fillAccounts();
}

void PreferencesTeamViewController::fillAccounts()
{
    // Aliases cannot hold a team: the box lists the accounts only, in their
    // order, so an index is a position in User.accounts.
    const QString chosen = m_adminAccount->currentText();
    // Clearing drops the selection, so the text was taken before and is sought again after the
    // refill. With b chosen from a, b and a new list of c, a, b, index 2 is selected. If the
    // address is gone, findText gives -1 and the box stays on the first item, which QComboBox
    // selects by itself when filled from empty.
    m_adminAccount->clear();
    if (const std::shared_ptr<User> user = m_users.currentUser()) {
        for (const std::shared_ptr<Account> &account : user->accounts())
            m_adminAccount->addItem(account->email());
    }
    if (const int again = m_adminAccount->findText(chosen); again >= 0)
        m_adminAccount->setCurrentIndex(again);
}

void PreferencesTeamViewController::viewDidAppear()
{
    ViewController::viewDidAppear();
    if (m_errorLabel)
        m_errorLabel->clear();
}

void PreferencesTeamViewController::subscribeTeamStore()
{
    // Actions are moved to the main thread because the handler touches widgets. The subscription
    // stays in m_forever until the destructor, apart from m_cancelable, which createTeam empties
    // on each accepted attempt.
    m_forever.add(m_teams.observeOn(Scheduler::main()).subscribe([this](const TeamStoreAction &action) {
        switch (action.kind()) {
        case TeamStoreAction::Case::new_:
            loadTeamManager();
            break;
        case TeamStoreAction::Case::updated:
            // A page the user sees is not pulled from under them.
            if (!view()->isVisible())
                loadTeamManager();
            break;
        case TeamStoreAction::Case::salesforceAuthentication:
            break;
        }
    }));
}

void PreferencesTeamViewController::loadTeamManager()
{
    if (!m_webView)
        return;
    fadeOut(m_scrollView, fadeSeconds);
    // isHidden reads the container's own flag, while isVisible would also be false when a parent
    // is out of view. A reload with the preferences closed is therefore not taken for a first
    // showing.
    if (m_webViewContainer->isHidden())
        fadeIn(m_webViewContainer, fadeSeconds);
    // Read once for both the host and the cookie name, so a flag that changes in between cannot
    // pair the staging host with the other cookie. The cookie is set before the load, since the
    // page is to open signed in.
    const bool staging = IsStagingMode.load();
    const QString host
        = QUrl(serviceBaseUrl(staging ? ServiceBase::StagingAccountWeb : ServiceBase::AccountWeb)).host();
    SharedWebProfile::setAuthCookieForUrl(
        host, staging ? QStringLiteral("stagingAuthToken") : QStringLiteral("authToken"));
    m_webView->load(m_users.teamUrl(false));
}

void PreferencesTeamViewController::createTeam()
{
    const std::shared_ptr<User> user = m_users.currentUser();
    if (!user)
        return;
    // The list is read afresh while the index comes from the box as last filled, hence the range
    // check below: index 2 with two accounts left sends nothing, and neither does the -1 of an
    // empty box.
    const QList<std::shared_ptr<Account>> accounts = user->accounts();
    const int index = m_adminAccount->currentIndex();
    m_errorLabel->clear();
    const QString name = m_teamName->text();
    if (name.isEmpty()) {
        m_errorLabel->setText(QStringLiteral("Please enter a Team name."));
        return;
    }
    // An item that names no account sends nothing.
    if (index < 0 || index >= accounts.size() || !accounts.at(index))
        return;
    // Drops the callbacks of an earlier attempt, so that only the latest one stops the spinner or
    // writes an error. It has to come before the add, and relies on m_cancelable taking new
    // entries after a dispose.
    m_cancelable.dispose();
    m_progress->show();
    m_progress->startAnimation();
    m_cancelable.add(m_teams.create(name, accounts.at(index)->id())
                         .observeOn(Scheduler::main())
                         .subscribe(
                             [this](const Team &) {
                                 stopProgress();
                                 loadTeamManager();
                             },
                             [this](const Error &error) {
                                 // Null when the error is of another kind; the general text then
                                 // stands in for the service's message.
                                 const APIError *failure = error.as<APIError>();
                                 m_errorLabel->setText(failure
                                         ? failure->displayMessage()
                                         : QStringLiteral("Error creating Team. Please try again!"));
                                 stopProgress();
                             }));
}

void PreferencesTeamViewController::stopProgress()
{
    m_progress->stopAnimation();
    m_progress->hide();
}

bool PreferencesTeamViewController::confirm(const QString &message)
{
    // The answer is written through a reference to this local, so the method relies on show
    // returning only after the alert has closed. Cancel leaves it false.
    bool agreed = false;
    Alert::show(QStringLiteral("Orvanta"), message, QStringLiteral("Ok"), QStringLiteral("Cancel"),
        [&agreed] { agreed = true; });
    return agreed;
}

} // namespace orvanta
