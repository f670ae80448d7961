// What the General pane does when the user works its controls.
#include "preferences/PreferencesGeneralViewController.h"

#include "controls/Alert.h"
#include "controls/Button.h"
#include "controls/ImageView.h"
#include "controls/ViewFades.h"
#include "preferences/PreferencesHooks.h"
#include "state/StateStore.h"

#include "Base/Network/APIError.h"
#include "Observables/Scheduler.h"
#include "Reporting/Analytics.h"
#include "User/Preferences.h"
#include "User/Session/UserStore.h"
#include "User/User.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>

#include <limits>

namespace orvanta {

namespace {

// Gives the service's own error when that is what failed, else null. Callers use the result to
// decide whether there is a displayMessage to show.
const APIError *generalPaneServiceError(const Error &error)
{
    return error.as<APIError>();
}

} // namespace

// Needs every control to exist, so viewDidLoad calls it after both builders. It must run once
// only: a second call would connect each signal again and run each action twice.
void PreferencesGeneralViewController::connectActions()
{
    // textEdited is sent for typing but not for setText, so configure can fill these fields
    // without saving a name or showing the password row.
    for (QLineEdit *field : { m_firstName, m_lastName, m_email })
        QObject::connect(field, &QLineEdit::textEdited, this, [this, field] { textEdited(field); });
    QObject::connect(m_email, &QLineEdit::returnPressed, this, [this] { updateLoginEmail(); });
    QObject::connect(m_password, &QLineEdit::returnPressed, this, [this] { updateLoginEmail(); });
    // With a validator set, Qt sends returnPressed only for text the validator accepts. Leaving
    // the field has no such condition, which is why applyFollowUpDays checks the text itself.
    QObject::connect(m_followUpDays, &QLineEdit::returnPressed, this, [this] {
        applyFollowUpDays();
        // Leaving the field applies the days a second time, to the same value.
        m_followUpDays->clearFocus();
    });
    QObject::connect(m_updateEmail, &QPushButton::clicked, this, [this] { updateLoginEmail(); });
    QObject::connect(m_resetPassword, &QPushButton::clicked, this, [this] { resetPasswordButtonPressed(); });

    // Clicks and activations only: filling the controls writes nothing.
    QObject::connect(m_defaultMailApp, &QCheckBox::clicked, this, [this] { defaultMailAppCheckboxValueChanged(); });
    QObject::connect(m_categoriesFilter, &QCheckBox::clicked, this, [this] { categoriesFilterCheckboxValueChanged(); });
    // This box and the three tracking boxes after it write their setting directly, as nothing else
    // in the pane depends on them.
    QObject::connect(m_blockTracking, &QCheckBox::clicked, this,
        [this] { Preferences::setBlockTrackingPixels(m_blockTracking->isChecked()); });
    QObject::connect(m_defaultTracking, &QCheckBox::clicked, this,
        [this] { Preferences::enableTrackingByDefault(m_defaultTracking->isChecked()); });
    QObject::connect(m_attachmentTracking, &QCheckBox::clicked, this,
        [this] { Preferences::setCloudAttachments(m_attachmentTracking->isChecked()); });
    QObject::connect(m_linkTracking, &QCheckBox::clicked, this,
        [this] { Preferences::setLinkTracking(m_linkTracking->isChecked()); });
    QObject::connect(
        m_markReadOnArchive, &QCheckBox::clicked, this, [this] { markReadOnArchiveCheckboxValueChanged(); });
    QObject::connect(m_followUp, &QCheckBox::clicked, this, [this] { followUpReminderCheckboxValueChanged(); });
    // activated is sent for a user's choice even when the same item is picked again, so the
    // setting may be written with the value it already has.
    QObject::connect(m_displayTheme, &QComboBox::activated, this, [this] { displayThemeComboBoxValueChanged(); });
    QObject::connect(m_send, &QComboBox::activated, this, [this] { sendComboBoxValueChanged(); });
}

// Sorts the typing by field. A name edit only signals the stream, and updateUserName runs once the
// typing pauses; an e-mail edit stores nothing and brings up the password row, since the address
// changes only through updateLoginEmail.
void PreferencesGeneralViewController::textEdited(QLineEdit *field)
{
    if (field == m_firstName || field == m_lastName)
        m_userEditStream.onNext(true);
    else if (field == m_email)
        fadeIn(m_passwordContainer, passwordFadeSeconds);
}

// Runs when the name stream has gone quiet. Both fields are read at that point, so quick edits to
// first and last name go out in one update.
void PreferencesGeneralViewController::updateUserName()
{
    const std::shared_ptr<User> user = m_users.currentUser();
    if (!user)
        return;
    // m_cancelable is shared with updateLoginEmail: starting either update ends the subscription
    // of the one before, whose reply is then no longer handled here.
    m_cancelable.dispose();
    m_cancelable.add(m_users.update(user, m_firstName->text(), m_lastName->text())
                         .observeOn(Scheduler::main())
                         .subscribe(
                             [this](const std::shared_ptr<User> &) {
                                 // The user is asked for again because the reply comes later, when
                                 // somebody else or nobody may be signed in. The avatar is
                                 // reloaded since the update may have given the user another photo
                                 // address.
                                 if (const std::shared_ptr<User> current = m_users.currentUser())
                                     m_avatar->setImageUrl(current->photoUrl());
                                 m_states.emit(StateStoreAction::plain<StateStoreAction::Kind::userNameUpdated>());
                             },
                             [](const Error &) {}));
}

// Reached from Return in the e-mail or password field and from the Update button. The password
// goes along with the new address, and the row holding it closes only after success, so a refused
// attempt can be corrected and sent again.
void PreferencesGeneralViewController::updateLoginEmail()
{
    const std::shared_ptr<User> user = m_users.currentUser();
    if (!user)
        return;
    m_cancelable.dispose();
    m_cancelable.add(
        m_users.updateCredentials(user, m_email->text(), m_password->text())
            .observeOn(Scheduler::main())
            .subscribe(
                [this](const std::shared_ptr<User> &) {
                    Alert::show(QStringLiteral("✅ Update Successful!"),
                        QStringLiteral("Your login email has been updated to ") + m_email->text() + QStringLiteral("!"),
                        QStringLiteral("Ok"));
                    // viewWillDisappear puts m_loginEmail back into the field, so without this
                    // line leaving the pane would bring back the old address.
                    m_loginEmail = m_email->text();
                    m_password->setText(QString());
                    fadeOut(m_passwordContainer, passwordFadeSeconds);
                },
                [](const Error &error) {
                    // Only a service error carries text for the user. The fields keep what was
                    // typed in either case.
                    if (const APIError *cause = generalPaneServiceError(error))
                        Alert::show(QStringLiteral("⚠️ Error Updating Email"), cause->displayMessage(),
                            QStringLiteral("Ok"));
                }));
}

// Uses the address stored for the user, not the one being typed in the e-mail field. Without a
// user or an address the press does nothing.
void PreferencesGeneralViewController::resetPasswordButtonPressed()
{
    const std::shared_ptr<User> user = m_users.currentUser();
    if (!user || !user->email())
        return;
    // Copied once, so the question, the request and the confirmation all name the same address
    // even if the user's record changes in between.
    const QString email = *user->email();
    Alert::show(QStringLiteral("Reset your Password?"),
        QStringLiteral("A link to reset your password will be sent to ") + email, QStringLiteral("OK"),
        QStringLiteral("Cancel"), [this, email] {
            // Kept in m_forever, not m_cancelable, so that a name or login update started
            // meanwhile does not end it. It lasts until the pane is destroyed.
            m_forever.add(m_users.requestPasswordReset(email)
                              .observeOn(Scheduler::main())
                              .subscribe(
                                  [email](const std::optional<QJsonValue> &) {
                                      Alert::show(QStringLiteral("Reset Link Sent 📬"),
                                          QStringLiteral("An email to reset your password has been sent to ") + email
                                              + QStringLiteral(" The link will be valid for 1 hour."),
                                          QStringLiteral("OK"));
                                  },
                                  [](const Error &error) {
                                      const QString sentence = QStringLiteral(
                                          "We ran into an issue trying to create a reset link for your email. ");
                                      if (const APIError *cause = generalPaneServiceError(error)) {
                                          Alert::show(QStringLiteral("Error"),
                                              sentence
                                                  + QStringLiteral("Please make sure the email is correct and try "
                                                                   "again \n\nDescription: ")
                                                  + cause->displayMessage(),
                                              QStringLiteral("OK"));
                                      } else {
                                          Alert::show(QStringLiteral("Error"),
                                              sentence + QStringLiteral("Please try again!"), QStringLiteral("OK"));
                                      }
                                  }));
        });
}

// Only turning the box on is tracked; the hook hears of both directions. The box does not wait for
// an outcome: configure asks isDefaultMailApp again at the next appearance and shows the real
// state.
void PreferencesGeneralViewController::defaultMailAppCheckboxValueChanged()
{
    const bool on = m_defaultMailApp->isChecked();
    if (on) {
        m_analytics.track(QStringLiteral("Made Default Mail Application"),
            QVariantMap { { QStringLiteral("state"), QStringLiteral("enabled") } });
    }
    // The hook is optional and has to be tested before the call; without one the click changes
    // nothing but the box.
    if (const PreferencesHooks &hooks = preferencesHooks(); hooks.registerDefaultMailApp)
        hooks.registerDefaultMailApp(on);
}

// The click has already flipped the box when this runs. Turning off is sent at once; turning on
// first needs a confirmation.
void PreferencesGeneralViewController::categoriesFilterCheckboxValueChanged()
{
    // Handed by value to the alert's handler below, because that handler may run after this method
    // has returned.
    const auto send = [this](bool enabled) {
        m_forever.add(Preferences::enableGmailFilters(enabled)
                          .observeOn(Scheduler::main())
                          .subscribe([](const Empty &) {},
                              [this](const Error &error) {
                                  if (const APIError *cause = generalPaneServiceError(error))
                                      Alert::show(QStringLiteral("Error updating Gmail Categories"),
                                          cause->displayMessage(), QStringLiteral("Ok"));
                                  // Undoes the click after a failure: a refused turning on finds
                                  // the box ticked and unticks it. setChecked sends no clicked
                                  // signal, so this starts no new request.
                                  m_categoriesFilter->setChecked(!m_categoriesFilter->isChecked());
                              }));
    };
    if (!m_categoriesFilter->isChecked()) {
        send(false);
        return;
    }
    // Unticked until the user agrees, so Cancel needs no handler: the box already shows the
    // unchanged setting. Agreeing ticks it again before the request goes out.
    m_categoriesFilter->setChecked(false);
    Alert::show(QStringLiteral("Turn on Gmail Categories?"),
        QStringLiteral("Turning this on will automatically move emails from your inbox into Social/Promotions/Updates "
                       "lists and cause your emails to resync. Are you sure you want to turn this on?"),
        QStringLiteral("Ok"), QStringLiteral("Cancel"), [this, send] {
            m_categoriesFilter->setChecked(true);
            send(true);
        });
}

// Relies on the item order given in buildMail: 0 is Expanded and 1 is Compact. configure uses the
// same numbers, so the three must change together.
void PreferencesGeneralViewController::displayThemeComboBoxValueChanged()
{
    Preferences::setDisplayMode(m_displayTheme->currentIndex() == 0 ? DisplayMode::Expanded : DisplayMode::Compact);
}

void PreferencesGeneralViewController::sendComboBoxValueChanged()
{
    const bool on = m_send->currentIndex() != 0;
    Preferences::enableSendAndArchive(on);
    // configure sets the hint when the pane appears; a choice made while it is showing has to
    // renew it here.
    m_sendHint->setText(sendHint(on));
}

// The setting is a choice of values, not a flag. Unticking stores none, and configure ticks the
// box for archive alone.
void PreferencesGeneralViewController::markReadOnArchiveCheckboxValueChanged()
{
    Preferences::setMarkReadOn(
        m_markReadOnArchive->isChecked() ? MarkReadOnPreference::archive : MarkReadOnPreference::none);
}

// Ticking the box stores nothing yet: it opens the days field and waits for a number. If the user
// leaves the field at "0", the focus-out runs applyFollowUpDays, which unticks the box again.
void PreferencesGeneralViewController::followUpReminderCheckboxValueChanged()
{
    if (m_followUp->isChecked()) {
        // Typing replaces the "0"; the setting follows when the days apply.
        m_followUpDays->setEnabled(true);
        m_followUpDays->setText(QStringLiteral("0"));
        // Works only because the field was enabled before: Qt gives no focus to a disabled widget.
        // The focus is also what later produces the focus-out that applies the days.
        m_followUpDays->setFocus(Qt::OtherFocusReason);
        m_followUpDays->selectAll();
        return;
    }
    // Cleared before it is disabled. Disabling a focused field moves the focus away, and the
    // resulting focus-out must find empty text, not the old days, or it would store them.
    m_followUpDays->clear();
    m_followUpDays->setEnabled(false);
    Preferences::setFollowUp(0);
}

// Turns the field's text into the stored setting, which counts seconds with 0 for no reminder. It
// can run twice for one entry, so it has to give the same result when repeated.
void PreferencesGeneralViewController::applyFollowUpDays()
{
    const QString text = m_followUpDays->text();
    // Empty and "0" both mean no reminder, so the box and the field are switched off along with
    // the setting.
    if (text.isEmpty() || text == QLatin1String("0")) {
        Preferences::setFollowUp(0);
        m_followUp->setChecked(false);
        m_followUpDays->setEnabled(false);
        return;
    }
    bool whole = false;
    // whole turns false for text that is no whole number or does not fit 64 bits; nothing is
    // stored then.
    const qint64 days = text.toLongLong(&whole);
    if (!whole)
        return;
    // A reminder before the message leaves, or one past the setting's range,
    // is refused: the field shows the stored days again.
    if (days < 0 || days > std::numeric_limits<qint64>::max() / secondsPerDay) {
        const qint64 stored = Preferences::sharedPreferences()->settings().followUp;
        m_followUpDays->setText(QString::number(stored / secondsPerDay));
        return;
    }
    // The range check above divides the limit by secondsPerDay, so this product cannot overflow.
    // An entry of 3 is stored as 3 * secondsPerDay, and configure divides it back to 3.
    Preferences::setFollowUp(days * secondsPerDay);
}

} // namespace orvanta
