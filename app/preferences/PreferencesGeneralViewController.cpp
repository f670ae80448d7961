/*
 * Builds the General pane, fills it each time it appears and drops an unfinished login change when
 * it goes. viewDidLoad makes the controls once, connects their actions and subscribes to the name
 * edits; configure then copies the user and the settings into the controls. Typed names pass
 * through m_userEditStream, which waits for a pause before updateUserName runs. m_loginEmail
 * remembers the address to return to, and two small helper classes turn clicks beside the controls
 * and the loss of focus into the end of editing.
 */
#include "preferences/PreferencesGeneralViewController.h"

#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/DesignableView.h"
#include "controls/HexColor.h"
#include "controls/ImageView.h"
#include "controls/IntegerNumberFormatter.h"
#include "controls/ViewFades.h"
#include "preferences/PreferencesForm.h"
#include "preferences/PreferencesHooks.h"

#include "Base/Dispatch/TimeSource.h"
#include "Observables/Scheduler.h"
#include "User/Preferences.h"
#include "User/Session/UserStore.h"
#include "User/User.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// In seconds. Long enough to join quick keystrokes, short enough that a name is saved almost as
// soon as typing stops.
constexpr double nameDebounceSeconds = 0.1;

QLabel *generalPaneHeading(const QString &text)
{
    auto *label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// Sends no clicked signal, the only one connectActions listens to on the boxes, so configure can
// set them without running their actions.
void checkFrom(QCheckBox *box, bool on)
{
    box->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// Used for the grid's label column and for the password label. The password row has a layout of
// its own, so only this shared width keeps its field in line with the others.
constexpr int generalLabelWidth = 96;

} // namespace

// A click on the pane itself ends the editing of any field, as a click beside
// a field does on the desktop; ending the days field applies its days.
class PreferencesGeneralViewController::RootView : public QWidget {
protected:
    // A press arrives here when it hits the bare pane or a child that does not take it, such as a
    // plain label.
    void mousePressEvent(QMouseEvent *event) override
    {
        QWidget::mousePressEvent(event);
        // Only a text field loses its focus; a focused combo box or checkbox keeps it. With
        // nothing focused the cast gives null and nothing happens.
        if (auto *field = qobject_cast<QLineEdit *>(window()->focusWidget()))
            field->clearFocus();
    }
};

// The days field's end of editing is its focus-out: editingFinished is not
// sent for text set by code, and turning the reminder on writes "0".
class PreferencesGeneralViewController::DaysFocusFilter : public QObject {
public:
    // The pane is the parent, so the filter is deleted with it and needs no other owner.
    explicit DaysFocusFilter(PreferencesGeneralViewController *pane)
        : QObject(pane)
        , m_pane(pane)
    {
    }

protected:
    // Sees the event before the field does. Qt also sends a focus-out when the window stops being
    // active, so switching to another window applies the days too.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusOut)
            m_pane->applyFollowUpDays();
        // The base class answers false, which lets the field handle the event as well. Answering
        // true would swallow it and the field would never learn that it lost the focus.
        return QObject::eventFilter(watched, event);
    }

private:
    PreferencesGeneralViewController *m_pane;
};

// Keeps references to the three stores, which must therefore outlive the pane. No control is made
// here; that waits for viewDidLoad.
PreferencesGeneralViewController::PreferencesGeneralViewController(
    UserStore &users, Analytics &analytics, StateStore &states)
    : m_users(users)
    , m_analytics(analytics)
    , m_states(states)
{
}

// The subscribed callbacks hold a bare this, so both groups are ended before the members go: the
// running name or login update, and the subscriptions that last as long as the pane.
PreferencesGeneralViewController::~PreferencesGeneralViewController()
{
    m_cancelable.dispose();
    m_forever.dispose();
}

// A RootView instead of a plain widget, as it is the one that ends editing on a click beside the
// fields.
QWidget *PreferencesGeneralViewController::loadView()
{
    return new RootView;
}

void PreferencesGeneralViewController::viewDidLoad()
{
    QWidget *root = view();
    QVBoxLayout *layout = preferencesPaneColumn(root, QStringLiteral("General"), 28, 20, 6);

    // Column 0 holds the avatar, 1 the labels and 2 the fields, which take the spare width.
    QGridLayout *grid = preferencesFormGrid(6, 2);
    grid->setColumnMinimumWidth(1, generalLabelWidth);
    // Passed by reference through both builders, so the Mail rows go on where the Profile rows
    // end.
    int row = 0;
    buildProfile(grid, row);
    buildMail(grid, row);
    layout->addLayout(grid);
    layout->addStretch();

    // Has to follow the builders, because it connects the control pointers they set.
    connectActions();
    subscribeUserEditStream();
}

// Uses rows 0 to 5: the heading, first name, last name, login e-mail, password and the reset
// button. row then stands at 6 for buildMail.
void PreferencesGeneralViewController::buildProfile(QGridLayout *grid, int &row)
{
    grid->addWidget(generalPaneHeading(QStringLiteral("Profile")), row++, 0, 1, 3);

    m_avatar = new ImageView;
    m_avatar->setFixedSize(56, 56);
    // Half of the 56-pixel side, which makes the picture round.
    m_avatar->setCornerRadius(28);
    // Spans the two name rows. row is not advanced here, so the first name shares the avatar's top
    // row.
    grid->addWidget(m_avatar, row, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(new QLabel(QStringLiteral("First name")), row, 1);
    m_firstName = new QLineEdit;
    grid->addWidget(m_firstName, row++, 2);
    grid->addWidget(new QLabel(QStringLiteral("Last name")), row, 1);
    m_lastName = new QLineEdit;
    grid->addWidget(m_lastName, row++, 2);

    grid->addWidget(new QLabel(QStringLiteral("Login e-mail")), row, 1);
    auto *emailRow = new QHBoxLayout;
    m_email = new QLineEdit;
    m_updateEmail = new Button(QStringLiteral("Update"));
    m_updateEmail->setTitleTextColor(colorWithRgba(u"#4a4a4a"));
    m_updateEmail->setBackgroundColor(colorWithRgba(u"#fafafa"));
    m_updateEmail->setBorderColor(colorWithRgba(u"#eeeeee"));
    m_updateEmail->setBorderWidth(1);
    m_updateEmail->setCornerRadius(3);
    emailRow->addWidget(m_email, 1);
    emailRow->addWidget(m_updateEmail);
    grid->addLayout(emailRow, row++, 2);

    // Shown only while a changed address waits for the password.
    m_passwordContainer = new QWidget;
    auto *passwordRow = new QHBoxLayout(m_passwordContainer);
    passwordRow->setContentsMargins(0, 0, 0, 0);
    m_password = new QLineEdit;
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(QStringLiteral("Your current password"));
    // The same gap as between the grid's columns; together with the fixed label width it starts
    // the password field where the other fields start.
    passwordRow->setSpacing(grid->horizontalSpacing());
    auto *passwordLabel = new QLabel(QStringLiteral("Password"));
    // Lined up with the labels of the grid's column beside it.
    passwordLabel->setFixedWidth(generalLabelWidth);
    passwordRow->addWidget(passwordLabel);
    passwordRow->addWidget(m_password, 1);
    // Stays hidden until textEdited sees typing in the e-mail field and fades it in.
    m_passwordContainer->hide();
    grid->addWidget(m_passwordContainer, row++, 1, 1, 2);

    m_resetPassword = new Button(QStringLiteral("Reset password…"));
    m_resetPassword->setFlat(true);
    grid->addWidget(m_resetPassword, row++, 2, Qt::AlignLeft);
}

// Adds its rows from row on. The sending and tracking controls only get their places and titles
// here; their values come from configure.
void PreferencesGeneralViewController::buildMail(QGridLayout *grid, int &row)
{
    grid->addWidget(generalPaneHeading(QStringLiteral("Mail")), row++, 0, 1, 3);
    const auto checkbox = [&](const QString &text) {
        auto *box = new QCheckBox(text);
        // As wide as its title: a click beside it is a click on the pane.
        grid->addWidget(box, row++, 0, 1, 3, Qt::AlignLeft);
        return box;
    };
    m_defaultMailApp = checkbox(QStringLiteral("Make Orvanta the default mail program"));
    m_categoriesFilter = checkbox(QStringLiteral("Show the Gmail category lists (Social, Promotions, Updates)"));
    m_blockTracking = checkbox(QStringLiteral("Block tracking pixels in received mail"));
    m_defaultTracking = checkbox(QStringLiteral("Track new messages by default"));
    m_markReadOnArchive = checkbox(QStringLiteral("Mark threads read when archiving them"));

    m_followUpContainer = new QWidget;
    auto *rows = new QVBoxLayout(m_followUpContainer);
    rows->setContentsMargins(20, 0, 0, 0);
    rows->setSpacing(4);
    // Sets the box, label and area members through its reference parameters, and returns the line
    // so that a caller can add more to it, as the follow-up row does with its days field.
    const auto trackingRow = [&](const QString &text, QCheckBox *&box, QLabel *&label, DesignableView *&area) {
        area = new DesignableView;
        auto *line = new QHBoxLayout(area);
        line->setContentsMargins(0, 0, 0, 0);
        box = new QCheckBox;
        label = new QLabel(text);
        line->addWidget(box);
        line->addWidget(label);
        rows->addWidget(area, 0, Qt::AlignLeft);
        return line;
    };
    trackingRow(QStringLiteral("Track attachments by default"), m_attachmentTracking, m_attachmentTrackingLabel,
        m_attachmentTrackingArea);
    trackingRow(QStringLiteral("Track links by default"), m_linkTracking, m_linkTrackingLabel, m_linkTrackingArea);
    QHBoxLayout *followUpLine
        = trackingRow(QStringLiteral("Remind me to follow up after"), m_followUp, m_followUpLabel, m_followUpArea);
    m_followUpDays = new QLineEdit;
    m_followUpDays->setValidator(new IntegerNumberFormatter(m_followUpDays));
    m_followUpDays->setFixedWidth(56);
    // The filter calls applyFollowUpDays on focus-out, so days typed without pressing Return are
    // applied too.
    m_followUpDays->installEventFilter(new DaysFocusFilter(this));
    followUpLine->addWidget(m_followUpDays);
    followUpLine->addWidget(new QLabel(QStringLiteral("days")));
    grid->addWidget(m_followUpContainer, row++, 0, 1, 3, Qt::AlignLeft);

    grid->addWidget(new QLabel(QStringLiteral("When I send")), row, 0, 1, 2);
    m_send = new QComboBox;
    // sendComboBoxValueChanged and configure go by position, 0 for Send and 1 for Send & Archive,
    // so the order must not change alone.
    m_send->addItems({ QStringLiteral("Send"), QStringLiteral("Send & Archive") });
    grid->addWidget(m_send, row++, 2, Qt::AlignLeft);
    m_sendHint = new QLabel;
    // Keeps Qt from guessing the format, so the hint is always shown exactly as written.
    m_sendHint->setTextFormat(Qt::PlainText);
    QPalette hintColors = m_sendHint->palette();
    hintColors.setColor(QPalette::WindowText, colorWithRgba(u"#8a8a8a"));
    m_sendHint->setPalette(hintColors);
    grid->addWidget(m_sendHint, row++, 2);

    grid->addWidget(new QLabel(QStringLiteral("Thread list")), row, 0, 1, 2);
    m_displayTheme = new QComboBox;
    m_displayTheme->addItems({ QStringLiteral("Expanded"), QStringLiteral("Compact") });
    grid->addWidget(m_displayTheme, row++, 2, Qt::AlignLeft);
}

// Saves names once typing pauses. With keystrokes at 0, 60 and 120 ms, each restarts the 100 ms
// wait and updateUserName runs once, at about 220 ms. The value sent is not used; it only says
// that something was edited.
void PreferencesGeneralViewController::subscribeUserEditStream()
{
    m_forever.add(m_userEditStream.asObservable()
                      .debounce(durationFromSeconds(nameDebounceSeconds), Scheduler::main())
                      .observeOn(Scheduler::main())
                      .subscribe([this](const bool &) { updateUserName(); }));
}

// Refills the pane at each appearance, so settings changed elsewhere show up. With nobody signed
// in the controls keep what they have.
void PreferencesGeneralViewController::viewWillAppear()
{
    ViewController::viewWillAppear();
    view();
    if (const std::shared_ptr<User> user = m_users.currentUser())
        configure(*user);
}

// Names the opposite of the chosen default: with Send & Archive chosen it offers to send without
// archiving.
QString PreferencesGeneralViewController::sendHint(bool sendAndArchive)
{
    return QStringLiteral("You can still ")
        + (sendAndArchive ? QStringLiteral("send without archiving") : QStringLiteral("send and archive"))
        + QStringLiteral(" using (Ctrl + Alt + ↵)");
}

// Copies the user and the settings into the controls. A name or address the user lacks leaves its
// field untouched. setText, setCheckState and setCurrentIndex do not send the signals the actions
// listen to, so nothing is written back.
void PreferencesGeneralViewController::configure(const User &user)
{
    view();
    const std::shared_ptr<Preferences> preferences = Preferences::sharedPreferences();
    // One copy for the whole method, so all controls show the same state of the settings.
    const Preferences::Settings settings = preferences->settings();
    m_avatar->setImageUrl(user.photoUrl());
    if (const std::optional<QString> first = user.firstName())
        m_firstName->setText(*first);
    if (const std::optional<QString> last = user.lastName())
        m_lastName->setText(*last);
    if (const std::optional<QString> email = user.email()) {
        m_email->setText(*email);
        // Kept equal to the field, as this is the address viewWillDisappear restores.
        m_loginEmail = *email;
    }
    m_resetPassword->setTitleTextColor(ColorPalette::blue());
    const PreferencesHooks &hooks = preferencesHooks();
    // The hook is tested before it is called; without one the box is unticked.
    checkFrom(m_defaultMailApp, hooks.isDefaultMailApp && hooks.isDefaultMailApp());
    // One box stands for three lists and is ticked only if all of them show: with Social and
    // Promotions on but Updates off it is unticked.
    checkFrom(m_categoriesFilter, settings.showPromotionsList && settings.showSocialList && settings.showUpdatesList);
    checkFrom(m_blockTracking, settings.blockTrackingPixels);
    // The setting is stored the other way round, as a flag that turns tracking off, hence the
    // negation.
    checkFrom(m_defaultTracking, !settings.disableTrackByDefault);
    m_displayTheme->setCurrentIndex(settings.displayMode == DisplayMode::Compact ? 1 : 0);
    m_send->setCurrentIndex(settings.sendAndArchive ? 1 : 0);
    m_sendHint->setText(sendHint(settings.sendAndArchive));
    checkFrom(m_markReadOnArchive, settings.markReadOn == MarkReadOnPreference::archive);
    checkFrom(m_attachmentTracking, settings.cloudAttachments);
    checkFrom(m_linkTracking, settings.defaultLinkTracking);
    m_followUpContainer->setVisible(true);
    if (settings.followUp != 0) {
        checkFrom(m_followUp, true);
        m_followUpDays->setText(QString::number(settings.followUp / secondsPerDay));
    } else {
        m_followUpDays->setEnabled(false);
    }
}

// Throws away a login change that was not sent, including the typed password. The names need no
// such reset, since they are saved shortly after typing.
void PreferencesGeneralViewController::viewWillDisappear()
{
    ViewController::viewWillDisappear();
    view();
    // setText sends no textEdited, so restoring the address does not fade the password row in
    // again.
    m_email->setText(m_loginEmail);
    m_password->setText(QString());
    fadeOut(m_passwordContainer, passwordFadeSeconds);
}

// The accessors from here on call view() first because the control pointers are set only in
// viewDidLoad. The comma operator guarantees the order: the view is there before the member is
// read.
ImageView *PreferencesGeneralViewController::avatarImageView()
{
    return view(), m_avatar;
}
QLineEdit *PreferencesGeneralViewController::firstNameTextField()
{
    return view(), m_firstName;
}
QLineEdit *PreferencesGeneralViewController::lastNameTextField()
{
    return view(), m_lastName;
}
QLineEdit *PreferencesGeneralViewController::emailTextField()
{
    return view(), m_email;
}
Button *PreferencesGeneralViewController::updateEmailButton()
{
    return view(), m_updateEmail;
}
QWidget *PreferencesGeneralViewController::passwordTextFieldContainerView()
{
    return view(), m_passwordContainer;
}
QLineEdit *PreferencesGeneralViewController::passwordTextField()
{
    return view(), m_password;
}
Button *PreferencesGeneralViewController::resetPasswordButton()
{
    return view(), m_resetPassword;
}
QCheckBox *PreferencesGeneralViewController::defaultMailAppCheckbox()
{
    return view(), m_defaultMailApp;
}
QCheckBox *PreferencesGeneralViewController::categoriesFilterCheckbox()
{
    return view(), m_categoriesFilter;
}
QCheckBox *PreferencesGeneralViewController::blockTrackingCheckbox()
{
    return view(), m_blockTracking;
}
QCheckBox *PreferencesGeneralViewController::defaultTrackingCheckbox()
{
    return view(), m_defaultTracking;
}
QCheckBox *PreferencesGeneralViewController::markReadOnArchiveCheckbox()
{
    return view(), m_markReadOnArchive;
}
// The indented block with the attachment, link and follow-up rows.
QWidget *PreferencesGeneralViewController::followUpReminderContainerView()
{
    return view(), m_followUpContainer;
}
QCheckBox *PreferencesGeneralViewController::attachmentTrackingCheckbox()
{
    return view(), m_attachmentTracking;
}
DesignableView *PreferencesGeneralViewController::attachmentTrackingArea()
{
    return view(), m_attachmentTrackingArea;
}
QCheckBox *PreferencesGeneralViewController::linkTrackingCheckbox()
{
    return view(), m_linkTracking;
}
DesignableView *PreferencesGeneralViewController::linkTrackingArea()
{
    return view(), m_linkTrackingArea;
}
QCheckBox *PreferencesGeneralViewController::followUpReminderCheckbox()
{
    return view(), m_followUp;
}
// Unlike the other two areas, this row also holds the days field and the word after it.
DesignableView *PreferencesGeneralViewController::followUpReminderArea()
{
    return view(), m_followUpArea;
}
QLineEdit *PreferencesGeneralViewController::followUpReminderTextField()
{
    return view(), m_followUpDays;
}
QComboBox *PreferencesGeneralViewController::sendComboBox()
{
    return view(), m_send;
}
// The grey line below the send choice; its text comes from sendHint.
QLabel *PreferencesGeneralViewController::sendHotkeyLabel()
{
    return view(), m_sendHint;
}
QComboBox *PreferencesGeneralViewController::displayThemeComboBox()
{
    return view(), m_displayTheme;
}

} // namespace orvanta
