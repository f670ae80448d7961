/*
 * Shows the stored notification settings as a checkbox and three radio buttons, and stores the
 * user's clicks. viewDidLoad() builds the controls and connects their clicked signals;
 * viewWillAppear() then fills them from the shared Preferences. Clicks go the other way, through
 * the two button-pressed methods to the static setters of Preferences. The widget pointers are
 * null until the view is loaded, which is why the accessors and the filling methods call view()
 * first.
 */
#include "preferences/PreferencesNotificationsViewController.h"

#include "controls/HexColor.h"

#include "User/MailNotifications.h"
#include "User/Preferences.h"
#include "User/TrackingNotifications.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFont>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// The label has no parent yet; adding it to the layout gives it one, which then owns it.
QLabel *notificationsHeading(const QString &text)
{
    auto *label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

QCheckBox *PreferencesNotificationsViewController::newMailNotificationsCheckbox()
{
    view();
    return m_newMail;
}

QRadioButton *PreferencesNotificationsViewController::allTrackNotificationButton()
{
    view();
    return m_all;
}

QRadioButton *PreferencesNotificationsViewController::firstTrackNotificationButton()
{
    view();
    return m_first;
}

QRadioButton *PreferencesNotificationsViewController::noTrackNotificationButton()
{
    view();
    return m_none;
}

void PreferencesNotificationsViewController::viewDidLoad()
{
    QWidget *root = view();
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(40, 32, 40, 32);
    layout->setSpacing(10);
    auto *title = new QLabel(QStringLiteral("Notifications"));
    QFont titleFont = title->font();
    titleFont.setPointSizeF(18);
    titleFont.setBold(true);
    title->setFont(titleFont);
    layout->addWidget(title);
    layout->addSpacing(12);

    layout->addWidget(notificationsHeading(QStringLiteral("New mail")));
    m_newMail = new QCheckBox(QStringLiteral("Show a notification when new mail arrives"));
    // As wide as their titles: a click beside one is no click on it.
    layout->addWidget(m_newMail, 0, Qt::AlignLeft);
    layout->addSpacing(12);

    layout->addWidget(notificationsHeading(QStringLiteral("Tracking")));
    m_all = new QRadioButton(QStringLiteral("All tracking notifications"));
    m_first = new QRadioButton(QStringLiteral("First open only"));
    m_none = new QRadioButton(QStringLiteral("No tracking notifications"));
    // A button group is not a widget and the layout does not own it, so root is its parent and
    // deletes it.
    m_tracking = new QButtonGroup(root);
    m_tracking->setExclusive(true);
    const QColor titleColor = colorWithRgba(u"#4a4a4a");
    for (QRadioButton *radio : { m_all, m_first, m_none }) {
        QPalette colors = radio->palette();
        // Styles differ in which of these two roles they draw a radio button's text with, so both
        // are set.
        colors.setColor(QPalette::WindowText, titleColor);
        colors.setColor(QPalette::ButtonText, titleColor);
        radio->setPalette(colors);
        m_tracking->addButton(radio);
        layout->addWidget(radio, 0, Qt::AlignLeft);
        // A click, never a change of state: filling the buttons stores nothing.
        QObject::connect(
            radio, &QRadioButton::clicked, this, [this, radio] { trackingNotificationsButtonPressed(radio); });
    }
    QObject::connect(m_newMail, &QCheckBox::clicked, this, [this] { newMailNotificationButtonPressed(m_newMail); });
    layout->addStretch();
}

void PreferencesNotificationsViewController::viewWillAppear()
{
    ViewController::viewWillAppear();
    view();
    const std::shared_ptr<Preferences> preferences = Preferences::sharedPreferences();
    // Leaves a click only on and off to move between.
    m_newMail->setTristate(false);
    // Setting the state from code does not emit clicked, so this does not write the setting back.
    // Any stored value other than New shows as unchecked.
    m_newMail->setCheckState(preferences->mailNotifications() == MailNotifications::New ? Qt::Checked : Qt::Unchecked);
    setDefaultTrackingNotification();
}

void PreferencesNotificationsViewController::setDefaultTrackingNotification()
{
    view();
    // Exclusive, the group would refuse to turn its checked button off.
    m_tracking->setExclusive(false);
    // Clears all three while the group allows it. If All was on and First is now stored, All goes
    // off here and the switch below turns First on.
    for (QRadioButton *radio : { m_all, m_first, m_none })
        radio->setChecked(false);
    m_tracking->setExclusive(true);
    // The setting is read afresh on each call, so changes made outside this pane show up the next
    // time it appears.
    switch (Preferences::sharedPreferences()->trackingNotifications()) {
    case TrackingNotifications::First:
        m_first->setChecked(true);
        break;
    case TrackingNotifications::None:
        m_none->setChecked(true);
        break;
    case TrackingNotifications::All:
        m_all->setChecked(true);
        break;
    }
}

void PreferencesNotificationsViewController::newMailNotificationButtonPressed(QCheckBox *sender)
{
    if (!sender)
        return;
    // clicked arrives after the box has toggled, so this reads the new state: clicking a checked
    // box finds Unchecked and stores None.
    Preferences::setMailNotifications(
        sender->checkState() == Qt::Unchecked ? MailNotifications::None : MailNotifications::New);
}

void PreferencesNotificationsViewController::trackingNotificationsButtonPressed(QAbstractButton *sender)
{
    // The null check matters before the view is loaded: m_all is null then too, so a null sender
    // would match it and store All. The three buttons are distinct, so at most one of these tests
    // passes.
    if (sender && sender == m_all)
        Preferences::setTrackingNotifications(TrackingNotifications::All);
    if (sender && sender == m_first)
        Preferences::setTrackingNotifications(TrackingNotifications::First);
    if (sender && sender == m_none)
        Preferences::setTrackingNotifications(TrackingNotifications::None);
}

} // namespace orvanta
