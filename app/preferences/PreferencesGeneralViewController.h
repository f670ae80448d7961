#pragma once

#include "kit/ViewController.h"

#include "Observables/CancelableDisposable.h"
#include "Observables/CompositeDisposable.h"
#include "Observables/PublishSubject.h"

#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace orvanta {

class Analytics;
class Button;
class DesignableView;
class ImageView;
class StateStore;
class User;
class UserStore;

// The General pane: the signed-in user's photo, names and login e-mail
// (changed with the current password), a password reset, and the general
// mail settings. Each control writes at once: the names 0.1 s after typing
// stops, the login e-mail on its button or Return, every setting on its
// click. The controls are filled from the current user and the preferences
// each time the pane is about to appear; filling writes nothing. Only the
// login e-mail, the reset and a failed change of the Gmail category lists
// answer with an alert. Main thread only.
class PreferencesGeneralViewController : public ViewController {
public:
    PreferencesGeneralViewController(UserStore &users, Analytics &analytics, StateStore &states);
    ~PreferencesGeneralViewController() override;

    ImageView *avatarImageView();
    QLineEdit *firstNameTextField();
    QLineEdit *lastNameTextField();
    QLineEdit *emailTextField();
    Button *updateEmailButton();
    QWidget *passwordTextFieldContainerView();
    QLineEdit *passwordTextField();
    Button *resetPasswordButton();
    QCheckBox *defaultMailAppCheckbox();
    QCheckBox *categoriesFilterCheckbox();
    QCheckBox *blockTrackingCheckbox();
    QCheckBox *defaultTrackingCheckbox();
    QCheckBox *markReadOnArchiveCheckbox();
    QWidget *followUpReminderContainerView();
    QCheckBox *attachmentTrackingCheckbox();
    DesignableView *attachmentTrackingArea();
    QCheckBox *linkTrackingCheckbox();
    DesignableView *linkTrackingArea();
    QCheckBox *followUpReminderCheckbox();
    DesignableView *followUpReminderArea();
    QLineEdit *followUpReminderTextField();
    QComboBox *sendComboBox();
    QLabel *sendHotkeyLabel();
    QComboBox *displayThemeComboBox();
    // The login e-mail as last shown or confirmed by the service.
    const QString &loginEmail() const { return m_loginEmail; }

    void viewWillAppear() override;
    void viewWillDisappear() override;
    // Fills every control from the user and the shared preferences.
    void configure(const User &user);

    // Sends the two name fields as typed.
    void updateUserName();
    // Sends the e-mail and password fields as the new login e-mail.
    void updateLoginEmail();
    // Writes the follow-up setting from the days field.
    void applyFollowUpDays();
    void resetPasswordButtonPressed();

    // The send hint for that choice: it names the other way of sending.
    static QString sendHint(bool sendAndArchive);

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;

private:
    static constexpr qint64 secondsPerDay = 86400;
    static constexpr double passwordFadeSeconds = 0.25;

    class RootView;
    class DaysFocusFilter;

    void subscribeUserEditStream();
    void buildProfile(class QGridLayout *grid, int &row);
    void buildMail(QGridLayout *grid, int &row);
    void connectActions();
    void textEdited(QLineEdit *field);
    void defaultMailAppCheckboxValueChanged();
    void categoriesFilterCheckboxValueChanged();
    void displayThemeComboBoxValueChanged();
    void sendComboBoxValueChanged();
    void markReadOnArchiveCheckboxValueChanged();
    void followUpReminderCheckboxValueChanged();

    UserStore &m_users;
    Analytics &m_analytics;
    StateStore &m_states;

    ImageView *m_avatar = nullptr;
    QLineEdit *m_firstName = nullptr;
    QLineEdit *m_lastName = nullptr;
    QLineEdit *m_email = nullptr;
    Button *m_updateEmail = nullptr;
    QWidget *m_passwordContainer = nullptr;
    QLineEdit *m_password = nullptr;
    Button *m_resetPassword = nullptr;
    QCheckBox *m_defaultMailApp = nullptr;
    QCheckBox *m_categoriesFilter = nullptr;
    QCheckBox *m_blockTracking = nullptr;
    QCheckBox *m_defaultTracking = nullptr;
    QCheckBox *m_markReadOnArchive = nullptr;
    QWidget *m_followUpContainer = nullptr;
    QCheckBox *m_attachmentTracking = nullptr;
    QLabel *m_attachmentTrackingLabel = nullptr;
    DesignableView *m_attachmentTrackingArea = nullptr;
    QCheckBox *m_linkTracking = nullptr;
    QLabel *m_linkTrackingLabel = nullptr;
    DesignableView *m_linkTrackingArea = nullptr;
    QCheckBox *m_followUp = nullptr;
    QLabel *m_followUpLabel = nullptr;
    DesignableView *m_followUpArea = nullptr;
    QLineEdit *m_followUpDays = nullptr;
    QComboBox *m_send = nullptr;
    QLabel *m_sendHint = nullptr;
    QComboBox *m_displayTheme = nullptr;

    QString m_loginEmail;
    PublishSubject<bool> m_userEditStream;
    CancelableDisposable m_cancelable;
    CompositeDisposable m_forever;
};

} // namespace orvanta
