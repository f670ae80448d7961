/*
 * Builds the Advanced pane's controls, fills them from the preferences and connects them to the
 * handlers that store changes. The first view() call makes a scroll area in loadView, then
 * viewDidLoad creates the widgets, adds the child panes' views and ends with connectActions. Until
 * then the control pointers are null, so the accessors and the fills call view() before they touch
 * one. Each viewWillAppear runs the six fills again: four read the signed-in user's preferences,
 * and the swipe and later fills read the shared source. Fills must not look like user input, which
 * decides which signals are connected and where signals are blocked.
 */
#include "preferences/PreferencesAdvancedViewController.h"

#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/HexColor.h"
#include "kit/PopoverWindowController.h"
#include "preferences/PreferencesForm.h"

#include "User/Preferences.h"
#include "User/Session/UserStore.h"
#include "User/User.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <cmath>

namespace orvanta {

namespace {

// Both the number of entries in the later-today box and the upper bound in laterTodayHours, so an
// hour that passes the check has an entry to select.
constexpr int laterTodayItems = 20;
constexpr int laterTodayFallbackIndex = 2; // the entry 3
// The first value past the end of a day: timeOfDay accepts numbers below it and refuses 86400
// itself.
constexpr double secondsPerDay = 86400;

// Makes the label bold through a copy of its own font, which keeps the family and size. The label
// has no parent here; the layout it is added to gives it one, as with the other widgets of the
// pane.
QLabel *advancedHeading(const QString &text)
{
    auto *label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QLabel *advancedLabel(const QString &text)
{
    auto *label = new QLabel(text);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// Sets two palette roles so that the title takes the colour whether the style draws it as window
// text or as button text.
void setTitleColor(QWidget *widget, const QColor &color)
{
    QPalette colors = widget->palette();
    colors.setColor(QPalette::WindowText, color);
    colors.setColor(QPalette::ButtonText, color);
    widget->setPalette(colors);
}

// Turns on exactly one radio of an exclusive group, which would refuse to
// turn its checked button off.
void checkOnly(QButtonGroup *group, QRadioButton *on)
{
    group->setExclusive(false);
    // setChecked emits toggled but not clicked, so this loop never reaches the storing handlers. A
    // button that is not in the group would leave the whole group off.
    for (QAbstractButton *button : group->buttons())
        button->setChecked(button == on);
    // Exclusivity has to come back before the user's next click, or that click would leave two
    // radios on.
    group->setExclusive(true);
}

// The format has hour and minute sections alone, so seconds in a stored time are not visible in
// the picker.
QTimeEdit *timePicker()
{
    auto *picker = new QTimeEdit;
    picker->setDisplayFormat(QStringLiteral("HH:mm"));
    return picker;
}

} // namespace

// The order of SwipeOptions is the chooser's row order, and a selected row is looked up by its
// index, so moving an entry changes what a row stores. The source function is kept rather than its
// result, so that a later read gets the preferences in force at that moment.
PreferencesAdvancedViewController::PreferencesAdvancedViewController(
    UserStore &users, PreferencesSource sharedPreferences)
    : SwipeOptions { ThreadAction::archive, ThreadAction::delete_, ThreadAction::readLater, ThreadAction::list,
        ThreadAction::markAsUnread, ThreadAction::star, ThreadAction::none }
    , m_users(users)
    , m_sharedPreferences(std::move(sharedPreferences))
{
}

PreferencesAdvancedViewController::~PreferencesAdvancedViewController() = default;

// The call to view() loads the pane if needed, and loading is what sets the pointer; without it an
// early caller would get null. The accessors below work the same way.
QRadioButton *PreferencesAdvancedViewController::dockAllRadioButton()
{
    view();
    return m_dockAll;
}

QRadioButton *PreferencesAdvancedViewController::dockUnreadRadioButton()
{
    view();
    return m_dockUnread;
}

QRadioButton *PreferencesAdvancedViewController::dockDotRadioButton()
{
    view();
    return m_dockDot;
}

QRadioButton *PreferencesAdvancedViewController::dockNoneRadioButton()
{
    view();
    return m_dockNone;
}

QRadioButton *PreferencesAdvancedViewController::lsbAllRadioButton()
{
    view();
    return m_lsbAll;
}

QRadioButton *PreferencesAdvancedViewController::lsbUnreadRadioButton()
{
    view();
    return m_lsbUnread;
}

QComboBox *PreferencesAdvancedViewController::unsubscribeComboBox()
{
    view();
    return m_unsubscribe;
}

QComboBox *PreferencesAdvancedViewController::keyboardShortcutsComboBox()
{
    view();
    return m_shortcuts;
}

Button *PreferencesAdvancedViewController::swipeLongLeftButton()
{
    view();
    return m_swipeLongLeft;
}

Button *PreferencesAdvancedViewController::swipeShortLeftButton()
{
    view();
    return m_swipeShortLeft;
}

Button *PreferencesAdvancedViewController::swipeShortRightButton()
{
    view();
    return m_swipeShortRight;
}

Button *PreferencesAdvancedViewController::swipeLongRightButton()
{
    view();
    return m_swipeLongRight;
}

QComboBox *PreferencesAdvancedViewController::laterTodayComboBox()
{
    view();
    return m_laterToday;
}

QTimeEdit *PreferencesAdvancedViewController::morningTimePicker()
{
    view();
    return m_morning;
}

QTimeEdit *PreferencesAdvancedViewController::eveningTimePicker()
{
    view();
    return m_evening;
}

// Loads the pane like the control accessors, which is why addChildPane asks isViewLoaded before
// calling it.
QVBoxLayout *PreferencesAdvancedViewController::childPanesLayout()
{
    view();
    return m_childPanes;
}

// A null child is ignored. The list keeps plain pointers and viewDidAppear calls through them, so
// a child has to live as long as the pane. Adding one twice would also notify it twice.
void PreferencesAdvancedViewController::addChildPane(ViewController *child)
{
    if (!child)
        return;
    child->setParent(this);
    // Listed in both cases: viewDidLoad reads the list for children that came before the load, and
    // viewDidAppear reads it on each showing.
    m_children.push_back(child);
    // A child added before the view loads waits for it: the preferences make
    // a pane's view only when it is first shown.
    if (isViewLoaded())
        childPanesLayout()->addWidget(child->view());
}

QWidget *PreferencesAdvancedViewController::loadView()
{
    // The lists below may make the pane taller than the window.
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport instead of staying at its size hint, so with
    // the horizontal bar off the pane scrolls vertically alone.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroll;
}

// Runs once the scroll area exists. The controls are created first, then the waiting children are
// added, and the connections come last because they need the finished controls. No preference is
// read here; the fills do that.
void PreferencesAdvancedViewController::viewDidLoad()
{
    // The cast holds because loadView returns a QScrollArea; changing the type there means
    // changing it here.
    auto *scroll = static_cast<QScrollArea *>(view());
    auto *content = new QWidget;
    QVBoxLayout *layout = preferencesPaneColumn(content, QStringLiteral("Advanced"), 32, 32, 10);

    const QColor titleColor = colorWithRgba(u"#4a4a4a");
    QGridLayout *grid = preferencesFormGrid(10, 1);
    // A label uses the current row and the field beside it advances the counter, so the two share
    // a row. Headings span both columns and advance it themselves: "Counts" takes row 0, the badge
    // choice row 1, the sidebar choice row 2 and "Behaviour" row 3.
    int row = 0;

    grid->addWidget(advancedHeading(QStringLiteral("Counts")), row++, 0, 1, 2);
    m_dockAll = new QRadioButton(QStringLiteral("All threads"));
    m_dockUnread = new QRadioButton(QStringLiteral("Unread threads"));
    m_dockDot = new QRadioButton(QStringLiteral("A dot only"));
    m_dockNone = new QRadioButton(QStringLiteral("Nothing"));
    // The radios of both choices end up with the same parent, where Qt would make them exclude one
    // another. A group for each choice keeps the two independent, and checkOnly works on these
    // groups.
    m_dockGroup = new QButtonGroup(content);
    auto *dockRow = new QHBoxLayout;
    dockRow->setSpacing(16);
    for (QRadioButton *radio : { m_dockAll, m_dockUnread, m_dockDot, m_dockNone }) {
        setTitleColor(radio, titleColor);
        m_dockGroup->addButton(radio);
        dockRow->addWidget(radio);
    }
    dockRow->addStretch();
    grid->addWidget(advancedLabel(QStringLiteral("Launcher badge shows:")), row, 0);
    grid->addLayout(dockRow, row++, 1);

    m_lsbAll = new QRadioButton(QStringLiteral("All threads"));
    m_lsbUnread = new QRadioButton(QStringLiteral("Unread threads"));
    m_lsbGroup = new QButtonGroup(content);
    auto *lsbRow = new QHBoxLayout;
    lsbRow->setSpacing(16);
    for (QRadioButton *radio : { m_lsbAll, m_lsbUnread }) {
        setTitleColor(radio, titleColor);
        m_lsbGroup->addButton(radio);
        lsbRow->addWidget(radio);
    }
    lsbRow->addStretch();
    grid->addWidget(advancedLabel(QStringLiteral("Sidebar counts:")), row, 0);
    grid->addLayout(lsbRow, row++, 1);

    grid->addWidget(advancedHeading(QStringLiteral("Behaviour")), row++, 0, 1, 2);
    m_unsubscribe = new QComboBox;
    // The order must match the numeric values of the unsubscribeBehavior setting, because
    // setDefaultUnsubscribeBehavior casts the value straight to an index.
    m_unsubscribe->addItems(
        { QStringLiteral("Do nothing"), QStringLiteral("Archive"), QStringLiteral("Move to Trash") });
    grid->addWidget(advancedLabel(QStringLiteral("After unsubscribing:")), row, 0);
    grid->addWidget(m_unsubscribe, row++, 1, Qt::AlignLeft);
    m_shortcuts = new QComboBox;
    // setSelectedHotkeySet relies on these positions: 0 for Standard, 1 for Gmail.
    m_shortcuts->addItems({ QStringLiteral("Standard"), QStringLiteral("Gmail") });
    grid->addWidget(advancedLabel(QStringLiteral("Keyboard shortcuts:")), row, 0);
    grid->addWidget(m_shortcuts, row++, 1, Qt::AlignLeft);

    grid->addWidget(advancedHeading(QStringLiteral("Swipe actions")), row++, 0, 1, 2);
    auto *swipes = new QGridLayout;
    swipes->setHorizontalSpacing(12);
    swipes->setVerticalSpacing(4);
    const struct {
        // The address of the member rather than its value, which is still null here; the loop
        // below stores the new button through it.
        Button **button;
        const char *label;
    } gestures[] = {
        { &m_swipeLongLeft, "Long swipe left" },
        { &m_swipeShortLeft, "Short swipe left" },
        { &m_swipeShortRight, "Short swipe right" },
        { &m_swipeLongRight, "Long swipe right" },
    };
    int column = 0;
    for (const auto &gesture : gestures) {
        auto *button = new Button;
        button->setTitleTextColor(titleColor);
        button->setBorderColor(ColorPalette::paleGray());
        button->setBorderWidth(1);
        button->setCornerRadius(3);
        button->setMinimumSize(130, 26);
        *gesture.button = button;
        auto *label = new QLabel(QString::fromLatin1(gesture.label));
        label->setAlignment(Qt::AlignHCenter);
        swipes->addWidget(label, 0, column);
        // The column advances only after the label and its button have both used it, which keeps
        // the label above its own button.
        swipes->addWidget(button, 1, column++);
    }
    // The counter is now 4, one past the last button. Stretching that empty column gives it the
    // spare width and keeps the buttons together at the left.
    swipes->setColumnStretch(column, 1);
    grid->addLayout(swipes, row++, 0, 1, 2);

    grid->addWidget(advancedHeading(QStringLiteral("Later")), row++, 0, 1, 2);
    // Stays empty until setLaterPreferences adds the hours.
    m_laterToday = new QComboBox;
    auto *laterRow = new QHBoxLayout;
    laterRow->setSpacing(8);
    laterRow->addWidget(m_laterToday);
    laterRow->addWidget(new QLabel(QStringLiteral("hours from now")));
    laterRow->addStretch();
    grid->addWidget(advancedLabel(QStringLiteral("Later today:")), row, 0);
    grid->addLayout(laterRow, row++, 1);
    m_morning = timePicker();
    grid->addWidget(advancedLabel(QStringLiteral("Morning:")), row, 0);
    grid->addWidget(m_morning, row++, 1, Qt::AlignLeft);
    m_evening = timePicker();
    grid->addWidget(advancedLabel(QStringLiteral("Evening:")), row, 0);
    grid->addWidget(m_evening, row++, 1, Qt::AlignLeft);
    layout->addLayout(grid);

    layout->addSpacing(12);
    m_childPanes = new QVBoxLayout;
    m_childPanes->setObjectName(QStringLiteral("childPanes"));
    m_childPanes->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_childPanes);
    // Children added before the load get their views made here, in the order they were added.
    // Later ones are placed by addChildPane.
    for (ViewController *child : m_children)
        m_childPanes->addWidget(child->view());
    layout->addStretch();
    // QScrollArea needs the content's layout to be in place before it is given the widget, so this
    // follows all the building. The scroll area owns the content from here on.
    scroll->setWidget(content);

    connectActions();
}

// Each lambda passes its own control as the sender, which lets one handler tell several buttons
// apart. With the pane as context object, the connections end when the pane is destroyed.
void PreferencesAdvancedViewController::connectActions()
{
    // Clicks and activations, never changes of state: filling stores nothing,
    // and a press of the selected radio stores again.
    for (QRadioButton *radio : { m_dockAll, m_dockUnread, m_dockDot, m_dockNone })
        QObject::connect(
            radio, &QRadioButton::clicked, this, [this, radio] { dockIndicatorRadioButtonPressed(radio); });
    for (QRadioButton *radio : { m_lsbAll, m_lsbUnread })
        QObject::connect(radio, &QRadioButton::clicked, this, [this, radio] { leftSideBarRadioButtonPressed(radio); });
    QObject::connect(
        m_unsubscribe, &QComboBox::activated, this, [this] { unsubscribeComboBoxValueChanged(m_unsubscribe); });
    QObject::connect(
        m_shortcuts, &QComboBox::activated, this, [this] { keyboardShortcutComboBoxValueChanged(m_shortcuts); });
    QObject::connect(
        m_laterToday, &QComboBox::activated, this, [this] { laterTodayComboBoxValueChanged(m_laterToday); });
    // The fills set the pickers with their signals blocked.
    QObject::connect(m_morning, &QTimeEdit::timeChanged, this, [this] { morningTimePickerValueChanged(m_morning); });
    // timeChanged also follows setTime, unlike the activated and clicked signals above, so any new
    // code that sets a picker must block its signals or it will store the time.
    QObject::connect(m_evening, &QTimeEdit::timeChanged, this, [this] { eveningTimePickerValueChanged(m_evening); });
    for (Button *button : { m_swipeLongLeft, m_swipeShortLeft, m_swipeShortRight, m_swipeLongRight })
        QObject::connect(button, &Button::clicked, this, [this, button] { swipePreferenceButtonPressed(button); });
}

// Filling on each appearance, rather than once at load, picks up settings changed while the pane
// was hidden.
void PreferencesAdvancedViewController::viewWillAppear()
{
    ViewController::viewWillAppear();
    view();
    setDefaultDockNotificationType();
    setDefaultLeftSideBarType();
    setDefaultUnsubscribeBehavior();
    setSelectedHotkeySet();
    setSwipePreferences();
    setLaterPreferences();
}

void PreferencesAdvancedViewController::viewDidAppear()
{
    ViewController::viewDidAppear();
    for (ViewController *child : m_children)
        child->viewDidAppear();
}

void PreferencesAdvancedViewController::setDefaultDockNotificationType()
{
    view();
    const std::shared_ptr<User> user = m_users.currentUser();
    const std::shared_ptr<Preferences> preferences = user ? user->preferences() : nullptr;
    // The starting choice covers three cases: no user, a user without preferences, and the setting
    // that counts all threads.
    QRadioButton *on = m_dockAll;
    if (preferences) {
        switch (preferences->settings().dockCount) {
        case DockCount::all:
            break;
        case DockCount::unread:
            on = m_dockUnread;
            break;
        case DockCount::bool_:
            on = m_dockDot;
            break;
        case DockCount::none:
            on = m_dockNone;
            break;
        }
    }
    checkOnly(m_dockGroup, on);
}

void PreferencesAdvancedViewController::setDefaultLeftSideBarType()
{
    view();
    const std::shared_ptr<User> user = m_users.currentUser();
    const std::shared_ptr<Preferences> preferences = user ? user->preferences() : nullptr;
    // Anything but the unread setting, including no preferences at all, selects the "all" radio.
    const bool unread = preferences && preferences->settings().leftSideBarCount == LeftSideBarCount::unread;
    checkOnly(m_lsbGroup, unread ? m_lsbUnread : m_lsbAll);
}

void PreferencesAdvancedViewController::setDefaultUnsubscribeBehavior()
{
    view();
    const std::shared_ptr<User> user = m_users.currentUser();
    const std::shared_ptr<Preferences> preferences = user ? user->preferences() : nullptr;
    if (!preferences)
        return;
    // setCurrentIndex does not emit activated, so showing the stored choice does not store it
    // again.
    m_unsubscribe->setCurrentIndex(int(preferences->settings().unsubscribeBehavior));
}

void PreferencesAdvancedViewController::setSelectedHotkeySet()
{
    view();
    const std::shared_ptr<User> user = m_users.currentUser();
    const std::shared_ptr<Preferences> preferences = user ? user->preferences() : nullptr;
    if (!preferences)
        return;
    // Any scheme other than Gmail is shown as Standard.
    m_shortcuts->setCurrentIndex(preferences->settings().hotkeyPreference == HotkeyPreference::gmail ? 1 : 0);
}

void PreferencesAdvancedViewController::setSwipePreferences()
{
    view();
    // Copied, because the pointer returned by the source is gone after this statement. The source
    // must not return null, as nothing here checks for it.
    const Preferences::Settings settings = m_sharedPreferences()->settings();
    m_swipeLongLeft->setText(displayName(settings.swipeLongLeft));
    m_swipeShortLeft->setText(displayName(settings.swipeShortLeft));
    m_swipeShortRight->setText(displayName(settings.swipeShortRight));
    m_swipeLongRight->setText(displayName(settings.swipeLongRight));
}

// Turns stored seconds into an entry of the later-today box by dropping the part of an hour. 5400
// is 1.5 hours and gives 1; 3599 gives 0 and so none; 75599 still gives 20, while 75600 gives 21
// and so none.
std::optional<int> PreferencesAdvancedViewController::laterTodayHours(double seconds)
{
    // Checked before the cut: a value past int's range, or not a number,
    // has no whole hours to convert to.
    if (!std::isfinite(seconds))
        return std::nullopt;
    // The range is tested while the value is still a double, so the conversion to int below only
    // sees 1 to 20.
    const double hours = std::trunc(seconds / secondsPerHour);
    if (hours < 1 || hours > laterTodayItems)
        return std::nullopt;
    return int(hours);
}

std::optional<QTime> PreferencesAdvancedViewController::timeOfDay(double seconds)
{
    // The finite test is needed as well as the range: a value that is not a number fails both
    // comparisons and would go on to the conversion.
    if (!std::isfinite(seconds) || seconds < 0 || seconds >= secondsPerDay)
        return std::nullopt;
    // Rounding down keeps the result inside the day: 86399.9996 becomes 86399999 ms, or
    // 23:59:59.999, where rounding to the nearest would give 86400000, which is no valid time.
    // 28800 gives 08:00.
    return QTime::fromMSecsSinceStartOfDay(int(std::floor(seconds * 1000)));
}

void PreferencesAdvancedViewController::setLaterPreferences()
{
    view();
    {
        // Activation alone stores; refilling only changes the current index.
        const QSignalBlocker quiet(m_laterToday);
        // The fill runs on each appearance, so without clearing the box would gain another 20
        // entries each time.
        m_laterToday->clear();
        for (int hours = 1; hours <= laterTodayItems; ++hours)
            m_laterToday->addItem(QString::number(hours), hours);
    }
    const Preferences::Settings settings = m_sharedPreferences()->settings();
    const std::optional<int> hours = laterTodayHours(settings.laterToday);
    // Looks for the number attached to the entry rather than its text. A stored 10800 gives 3
    // hours, found at index 2.
    const int index = hours ? m_laterToday->findData(*hours) : -1;
    // A value outside 1 to 20 hours, such as 90000 (25 hours), shows the fallback entry. It is
    // shown only: the stored value stays until the user picks an entry.
    m_laterToday->setCurrentIndex(index >= 0 ? index : laterTodayFallbackIndex);

    // A time of day, the same on every day: no midnight of today is formed,
    // so a day with a clock change shows and stores what it does on others.
    if (const std::optional<QTime> morning = timeOfDay(settings.laterMorning)) {
        // Without the blocker, setTime would emit timeChanged and send the value just read to the
        // storing handler.
        const QSignalBlocker quiet(m_morning);
        m_morning->setTime(*morning);
    }
    // Checked apart from the morning, so an unusable value for one leaves that picker as it was
    // and still lets the other be filled.
    if (const std::optional<QTime> evening = timeOfDay(settings.laterEvening)) {
        const QSignalBlocker quiet(m_evening);
        m_evening->setTime(*evening);
    }
}

} // namespace orvanta
