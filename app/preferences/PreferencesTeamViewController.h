#pragma once

#include "kit/ViewController.h"

#include "Observables/CancelableDisposable.h"
#include "Observables/CompositeDisposable.h"

#include <QPointer>

class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QWebEngineView;

namespace orvanta {

class Button;
class Spinner;
class TeamManagerPage;
class TeamStore;
class UserStore;

// The Team pane. Two faces in one stack, their hidden state the pane's state:
// for a user in no team the form (scrollView) that creates one from a name
// and one of the user's mail accounts as its admin; for a member, and from
// a successful creation on, the service's team manager page in a web view
// (webViewContainerView), signed in by the session cookie of the account web
// host. The form never comes back once the page showed.
//
// The web view is made when the view loads, which the container does at the
// first choice of Team; whether the user has a team is looked at then only.
// Afterwards the team store decides: new_ always (re)loads the page, updated
// only while the pane is not visible, so a page being used is not reloaded.
// The page's confirmations become an "Orvanta" alert with "Ok" and
// "Cancel". Main thread only.
class PreferencesTeamViewController : public ViewController {
public:
    PreferencesTeamViewController(UserStore &users, TeamStore &teams);
    ~PreferencesTeamViewController() override;

    QScrollArea *scrollView() const { return m_scrollView; }
    QWidget *webViewContainerView() const { return m_webViewContainer; }
    QWebEngineView *webView() const { return m_webView; }
    QLineEdit *teamNameTextField() const { return m_teamName; }
    QComboBox *teamAdminEmailPopUpButton() const { return m_adminAccount; }
    QLabel *errorLabel() const { return m_errorLabel; }
    Spinner *progressIndicator() const { return m_progress; }
    Button *createTeamButton() const { return m_createTeam; }

    // Refills the account box from the user's accounts.
    void viewWillAppear() override;
    // Clears an earlier creation error.
    void viewDidAppear() override;

    // Shows the web face and loads the team manager page afresh.
    void loadTeamManager();
    // The create button's action.
    void createTeam();

    static constexpr double fadeSeconds = 0.3;

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;

private:
    void subscribeTeamStore();
    void fillAccounts();
    void stopProgress();
    QWidget *buildForm();
    bool confirm(const QString &message);

    UserStore &m_users;
    TeamStore &m_teams;
    CompositeDisposable m_forever;
    CancelableDisposable m_cancelable;

    QScrollArea *m_scrollView = nullptr;
    QWidget *m_webViewContainer = nullptr;
    QPointer<QWebEngineView> m_webView;
    QPointer<TeamManagerPage> m_page;
    QLineEdit *m_teamName = nullptr;
    QComboBox *m_adminAccount = nullptr;
    QLabel *m_errorLabel = nullptr;
    Spinner *m_progress = nullptr;
    Button *m_createTeam = nullptr;
};

} // namespace orvanta
