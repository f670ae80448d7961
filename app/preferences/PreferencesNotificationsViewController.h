#pragma once

#include "kit/ViewController.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QRadioButton;

namespace orvanta {

// The Notifications pane: this computer's new-mail notifications (a
// checkbox) and which tracking notifications it shows (three radio buttons
// in one exclusive group). Both live in the signed-in user's record of this
// computer: the pane reads them through the preferences each time it is
// about to appear and writes a click at once through their setters, keeping
// no copy. Only clicks write; filling the controls stores nothing. Main
// thread only.
class PreferencesNotificationsViewController : public ViewController {
public:
    PreferencesNotificationsViewController() = default;

    QCheckBox *newMailNotificationsCheckbox();
    QRadioButton *allTrackNotificationButton();
    QRadioButton *firstTrackNotificationButton();
    QRadioButton *noTrackNotificationButton();

    void viewWillAppear() override;

    // Turns on exactly the radio button of the stored tracking setting.
    void setDefaultTrackingNotification();
    // The checkbox's action: off stores None, on or partly checked New.
    void newMailNotificationButtonPressed(QCheckBox *sender);
    // The radio buttons' action: the setting of the sender, if it is one of
    // the three; any other sender stores nothing.
    void trackingNotificationsButtonPressed(QAbstractButton *sender);

protected:
    void viewDidLoad() override;

private:
    QCheckBox *m_newMail = nullptr;
    QRadioButton *m_all = nullptr;
    QRadioButton *m_first = nullptr;
    QRadioButton *m_none = nullptr;
    QButtonGroup *m_tracking = nullptr;
};

} // namespace orvanta
