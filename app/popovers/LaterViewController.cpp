/*
 * Builds a pop-over that offers moments for reading later, sending later or following up, and
 * hands the chosen one to a delegate. loadView creates the widgets and connects the pickers;
 * viewDidLoad then fills the option rows and sizes the table to them. A click comes in as the
 * table's shouldSelectRow question, while keys pass through the root's event filter to keyUp,
 * which calls the same method for Return. Picker changes run through datePickerSelected into
 * setCustomDate, whose stored moment the schedule button reports. The kind must be set before
 * loading, because the button colour, the header and the rows are taken from it then.
 */
#include "popovers/LaterViewController.h"

#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/DatePicker.h"
#include "controls/DesignableView.h"
#include "controls/TableRowView.h"
#include "controls/TableView.h"
#include "controls/ViewFades.h"
#include "kit/Hotkey.h"

#include "Base/Dispatch/TimeSource.h"
#include "SupportingFiles/CalendarDates.h"
#include "SupportingFiles/DisplayDates.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace orvanta {

namespace {

constexpr int laterHeaderHeight = 34;

QLabel *laterRowLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Plain text keeps characters such as < and & literal instead of letting Qt read them as
    // markup.
    label->setTextFormat(Qt::PlainText);
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, QColor(0x4a, 0x4a, 0x4a));
    label->setPalette(colors);
    return label;
}

// A row of one text: "Pick a Date & Time" and the unschedule row.
QWidget *laterTextCell(const QString &identifier, const QString &text)
{
    auto *cell = new QWidget;
    auto *layout = new QHBoxLayout(cell);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->addWidget(laterRowLabel(text, cell));
    // The identifier is what viewFor later passes to makeView to get this cell back for reuse.
    KitTableView::setIdentifier(cell, identifier);
    return cell;
}

QLabel *laterTextCellLabel(QWidget *cell)
{
    // The search goes by type, so it relies on laterTextCell putting a single label in the cell.
    return cell ? cell->findChild<QLabel *>() : nullptr;
}

} // namespace

LaterTableCellView::LaterTableCellView(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->setSpacing(8);
    m_titleLabel = laterRowLabel(QString(), this);
    m_dateLabel = laterRowLabel(QString(), this);
    // laterRowLabel gave both labels the same dark grey; the date is then set apart with a lighter
    // one and a smaller font, so 13 points become 11.7.
    QPalette dateColors = m_dateLabel->palette();
    dateColors.setColor(QPalette::WindowText, QColor(0x9b, 0x9b, 0x9b));
    m_dateLabel->setPalette(dateColors);
    m_dateLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont dateFont = m_dateLabel->font();
    dateFont.setPointSizeF(dateFont.pointSizeF() * 0.9);
    m_dateLabel->setFont(dateFont);
    layout->addWidget(m_titleLabel);
    // The stretch takes the spare width, which keeps the title at the left edge and the date at
    // the right.
    layout->addStretch(1);
    layout->addWidget(m_dateLabel);
}

LaterViewController::LaterViewController(QObject *parent)
    : ViewController(parent)
    , m_customDate(TimeSource::instance().currentDateTime())
{
}

LaterViewController::~LaterViewController()
{
    // The table was given this object as data source and delegate, so both are cleared before it
    // goes, in case the table outlives it. The pointer is null when the view never loaded or is
    // already destroyed.
    if (m_tableView) {
        m_tableView->setDataSource(nullptr);
        m_tableView->setDelegate(nullptr);
    }
}

DesignableView *LaterViewController::backgroundView() const
{
    return m_backgroundView;
}

QLabel *LaterViewController::headerLabel() const
{
    return m_headerLabel;
}

TableView *LaterViewController::tableView() const
{
    return m_tableView;
}

DesignableView *LaterViewController::datePickerView() const
{
    return m_datePickerView;
}

DatePicker *LaterViewController::datePicker() const
{
    return m_datePicker;
}

DatePicker *LaterViewController::timePicker() const
{
    return m_timePicker;
}

Button *LaterViewController::scheduleButton() const
{
    return m_scheduleButton;
}

int LaterViewController::tableViewHeight() const
{
    // setFixedHeight sets the maximum height at once, so this is right even before a layout pass
    // has resized the table.
    return m_tableView ? m_tableView->maximumHeight() : 0;
}

QWidget *LaterViewController::loadView()
{
    auto *root = new DesignableView;
    root->setBackgroundColor(ColorPalette::white());
    root->setFixedWidth(width);
    // The root can hold the focus itself, so keys have somewhere to arrive while no picker is
    // focused.
    root->setFocusPolicy(Qt::StrongFocus);
    m_root = root;
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The root takes its size from its contents, so the pop-over grows or shrinks by itself when
    // the panel is shown or the table's height changes.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_backgroundView = new DesignableView;
    // The laid-out colour, which reading keeps.
    m_backgroundView->setBackgroundColor(ColorPalette::orange());
    m_backgroundView->setFixedSize(width, laterHeaderHeight);
    auto *header = new QHBoxLayout(m_backgroundView);
    header->setContentsMargins(12, 0, 12, 0);
    m_headerLabel = new QLabel(QStringLiteral("Read Later"));
    m_headerLabel->setTextFormat(Qt::PlainText);
    QPalette headerColors = m_headerLabel->palette();
    headerColors.setColor(QPalette::WindowText, ColorPalette::white());
    m_headerLabel->setPalette(headerColors);
    QFont headerFont = m_headerLabel->font();
    headerFont.setBold(true);
    m_headerLabel->setFont(headerFont);
    header->addWidget(m_headerLabel);
    layout->addWidget(m_backgroundView);

    m_tableView = new TableView;
    // The keys are the pop-over's: the table would act on a row as the
    // arrows select it.
    m_tableView->setFocusPolicy(Qt::NoFocus);
    m_tableView->setFrameShape(QFrame::NoFrame);
    m_tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tableView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tableView->setRowHeight(rowHeight);
    m_tableView->setFixedWidth(width);
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    m_tableViewport = m_tableView->viewport();
    // Qt delivers mouse events in a scroll area to its viewport, so a filter on the table itself
    // would miss the presses that eventFilter tracks.
    m_tableViewport->installEventFilter(this);
    layout->addWidget(m_tableView);

    // The day-and-time panel, hidden until its row is chosen.
    m_datePickerView = new DesignableView;
    m_datePickerView->setBackgroundColor(ColorPalette::white());
    m_datePickerView->setFixedWidth(width);
    auto *fields = new QVBoxLayout(m_datePickerView);
    fields->setContentsMargins(12, 10, 12, 12);
    fields->setSpacing(8);
    auto *pickers = new QHBoxLayout;
    pickers->setSpacing(8);
    m_datePicker = new DatePicker;
    m_datePicker->setTimeSpec(Qt::LocalTime);
    m_datePicker->setDisplayFormat(QStringLiteral("ddd d MMM yyyy"));
    m_datePicker->setCalendarPopup(true);
    m_timePicker = new DatePicker;
    m_timePicker->setTimeSpec(Qt::LocalTime);
    m_timePicker->setDisplayFormat(QStringLiteral("HH:mm"));
    // The stretch factors split the row 3 to 2. Of 300, the margins take 24 and the spacing 8,
    // which leaves 268: about 161 for the day and 107 for the time.
    pickers->addWidget(m_datePicker, 3);
    pickers->addWidget(m_timePicker, 2);
    fields->addLayout(pickers);
    m_scheduleButton = new Button(QStringLiteral("Schedule"));
    m_scheduleButton->setFixedHeight(30);
    fields->addWidget(m_scheduleButton);
    m_datePickerView->hide();
    layout->addWidget(m_datePickerView);

    // The pickers and the button dressed as they are connected: the button
    // takes the kind's colour now, so the kind is set before the view loads.
    const QDateTime now = TimeSource::instance().currentDateTime();
    // The lower bound applies to the day picker only. With the view loaded at 15:00, today
    // combined with 09:00 is still a past moment, which is why setCustomDate compares the result
    // with the clock.
    m_datePicker->setMinimumDateTime(now.toLocalTime());
    m_datePicker->setDateTime(dateByAddingDays(now, 1).toLocalTime());
    // Without a morning date the time picker starts at the present time of day. Only its hours and
    // minutes are displayed; the day comes from the other picker.
    const std::optional<QDateTime> morning = laterDate(LaterOptions::tomorrowMorning);
    m_timePicker->setDateTime((morning ? *morning : dateByAddingDays(now, 1)).toLocalTime());
    m_scheduleButton->setTitleTextColor(ColorPalette::white());
    m_scheduleButton->setBackgroundColor(color(m_laterType));
    m_scheduleButton->setCornerRadius(2);

    // Connected after the starting values are set, so those do not count as changes: the custom
    // date keeps the creation time and the button its plain title until a picker changes or the
    // panel opens.
    QObject::connect(m_datePicker, &QDateTimeEdit::dateTimeChanged, this, [this] { datePickerSelected(); });
    QObject::connect(m_timePicker, &QDateTimeEdit::dateTimeChanged, this, [this] { datePickerSelected(); });
    QObject::connect(m_scheduleButton, &QPushButton::clicked, this, [this] { scheduleButtonPressed(); });

    // The pop-over's keys reach the root from wherever the focus is.
    root->installEventFilter(this);
    return root;
}

void LaterViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    // The options must be in place before reloadData and the row count below, since numberOfRows
    // and viewFor both read them. Five options and one extra row give 6 * 30 = 180 for the height.
    m_laterObjects = laterObjectsFor(m_laterType);
    m_headerLabel->setText(headerText(m_laterType));
    if (m_laterType.kind() != LaterType::Kind::read)
        m_backgroundView->setBackgroundColor(color(m_laterType));
    m_tableView->reloadData();
    const int rows = int(m_laterObjects.size()) + extraRows();
    // No intercell spacing: every row shows without scrolling.
    setTableViewHeight(int(rows * heightOfRow(m_tableView, 0).value_or(rowHeight)));
}

int LaterViewController::extraRows() const
{
    // The row that opens the panel is always there. The unschedule row needs a date already set
    // and a kind other than read, for which the delegate has no unschedule call.
    return m_laterType.kind() != LaterType::Kind::read && m_laterType.date() ? 2 : 1;
}

void LaterViewController::setTableViewHeight(int height)
{
    m_tableView->setFixedHeight(height);
}

int LaterViewController::numberOfRows(KitTableView *)
{
    return int(m_laterObjects.size()) + extraRows();
}

std::optional<double> LaterViewController::heightOfRow(KitTableView *, int)
{
    return rowHeight;
}

KitRowView *LaterViewController::rowViewForRow(KitTableView *table, int row)
{
    QColor selected = ColorPalette::translucentMist();
    // This replaces the alpha the palette colour came with rather than scaling it.
    selected.setAlphaF(0.5);
    return new TableRowView(row, table, selected, ColorPalette::translucentMist());
}

QWidget *LaterViewController::viewFor(KitTableView *table, int, int row)
{
    // Options come first, then the row for the panel, then the unschedule row. With five options
    // these are rows 0 to 4, row 5 and, when extraRows gives two, row 6. shouldSelectRow relies on
    // the same order, so the two must change together.
    const int n = int(m_laterObjects.size());
    if (row >= 0 && row < n) {
        // The cast is unchecked: it holds because cells under this identifier are created just
        // below as LaterTableCellView. Giving the identifier to another kind of cell would break
        // it.
        auto *cell = static_cast<LaterTableCellView *>(table->makeView(laterCellIdentifier()));
        if (!cell) {
            cell = new LaterTableCellView;
            KitTableView::setIdentifier(cell, laterCellIdentifier());
        }
        // A reused cell still shows its former row, so both texts are written each time.
        cell->titleLabel()->setText(m_laterObjects[size_t(row)].name);
        cell->dateLabel()->setText(toFullTimeStampString(m_laterObjects[size_t(row)].date));
        return cell;
    }
    if (row == n) {
        QWidget *cell = table->makeView(pickDateCellIdentifier());
        return cell ? cell : laterTextCell(pickDateCellIdentifier(), QStringLiteral("Pick a Date & Time"));
    }
    if (row == n + 1 && extraRows() == 2) {
        QWidget *cell = table->makeView(unscheduleCellIdentifier());
        if (!cell)
            cell = laterTextCell(unscheduleCellIdentifier(), QString());
        // The text depends on the kind, so it is set here for new and reused cells alike; the cell
        // above is created with an empty one.
        if (QLabel *label = laterTextCellLabel(cell))
            label->setText(unscheduleText(m_laterType));
        return cell;
    }
    return nullptr;
}

// Acts as a side effect of being asked whether a row may be selected, so any call to it counts as
// a choice and not as a query. Row numbers follow the order laid down in viewFor.
std::optional<bool> LaterViewController::shouldSelectRow(KitTableView *, int row)
{
    const int n = int(m_laterObjects.size());
    if (row < 0 || row >= n + extraRows())
        return false;
    // Within one mouse press the first question acts and later ones only agree. Outside a press,
    // as when keyUp calls for Return, each call acts.
    if (m_inPress) {
        if (m_pressActed)
            return true;
        m_pressActed = true;
    }
    if (row < n) {
        reportDate(m_laterObjects[size_t(row)].date);
    } else if (row == n) {
        // Opening the panel reports nothing yet. datePickerSelected is called although no picker
        // changed, so that the button's title and enabled state match the pickers as the panel
        // appears.
        m_headerLabel->setText(QStringLiteral("Pick a Date & Time"));
        fadeIn(m_datePickerView, 0.5);
        datePickerSelected();
        // 255 holds eight and a half rows of 30. A longer list no longer fits and has no scroll
        // bar, so keyUp scrolls to the highlighted row.
        setTableViewHeight(pickDateTableHeight);
    } else if (m_delegate) {
        if (m_laterType.kind() == LaterType::Kind::followUp)
            m_delegate->followUpDateUnscheduled();
        else if (m_laterType.kind() == LaterType::Kind::send)
            m_delegate->sendLaterDateUnscheduled();
    }
    return true;
}

void LaterViewController::datePickerSelected()
{
    if (!m_datePicker || !m_timePicker)
        return;
    // The day comes from the first argument and the time of day from the second, so their order
    // matters. The pickers work in local time and both values are converted to UTC before they are
    // combined.
    setCustomDate(dateByCombiningDayFromDate(m_datePicker->dateTime().toUTC(), m_timePicker->dateTime().toUTC()));
}

void LaterViewController::setCustomDate(const QDateTime &date)
{
    // The moment is stored before the check for the button, so customDate is right even without a
    // view.
    m_customDate = date;
    if (!m_scheduleButton)
        return;
    m_scheduleButton->setText(schedulePrefix(m_laterType) + toFullTimeStampString(date));
    m_scheduleButton->setTitleTextColor(ColorPalette::white());
    // The comparison is strict: at 15:00 a pick of 15:00 disables the button and 15:01 enables it.
    // Nothing here runs as time passes, so the state stands until the next call.
    m_scheduleButton->setEnabled(date > TimeSource::instance().currentDateTime());
}

void LaterViewController::scheduleButtonPressed()
{
    reportDate(m_customDate);
}

// The single way out for dates, shared by the option rows and the schedule button. Without a
// delegate the choice is dropped.
void LaterViewController::reportDate(const QDateTime &date)
{
    if (!m_delegate)
        return;
    // There is no default case, so a compiler that checks enum switches can point out a kind added
    // later without a callback.
    switch (m_laterType.kind()) {
    case LaterType::Kind::read:
        m_delegate->readLaterDateWasSelected(date);
        break;
    case LaterType::Kind::send:
        m_delegate->sendLaterDateWasSelected(date);
        break;
    case LaterType::Kind::followUp:
        m_delegate->followUpDateWasSelected(date);
        break;
    }
}

void LaterViewController::viewWillDisappear()
{
    ViewController::viewWillDisappear();
    // Told after the base class has done its part, and whether or not a date was chosen.
    if (m_delegate)
        m_delegate->laterViewControllerWillDisappear();
}

namespace {

enum class LaterKey { down, up, choose };

// An empty result means the key is not the pop-over's, and both keyUp and eventFilter then leave
// it to others.
std::optional<LaterKey> laterKey(const QKeyEvent &event)
{
    const std::optional<Hotkey> hotkey = Hotkey::fromEvent(event);
    if (!hotkey)
        return std::nullopt;
    // Only the keys alone: with Command, Shift or Option held nothing
    // matches.
    if (*hotkey == Hotkey(Key::j) || *hotkey == Hotkey(Key::down))
        return LaterKey::down;
    if (*hotkey == Hotkey(Key::k) || *hotkey == Hotkey(Key::up))
        return LaterKey::up;
    if (*hotkey == Hotkey(Key::return_))
        return LaterKey::choose;
    return std::nullopt;
}

} // namespace

bool LaterViewController::keyUp(const QKeyEvent &event)
{
    const std::optional<LaterKey> key = laterKey(event);
    if (!key || !m_tableView)
        return false;
    // The pickers step with the arrows themselves; only Return goes on.
    QWidget *focus = QApplication::focusWidget();
    // The focus may sit on a child of a picker, such as its text field, so descendants count as
    // well as the picker itself.
    const bool inPicker = focus
        && ((m_datePicker && (focus == m_datePicker || m_datePicker->isAncestorOf(focus)))
            || (m_timePicker && (focus == m_timePicker || m_timePicker->isAncestorOf(focus))));
    if (inPicker && *key != LaterKey::choose)
        return false;
    const int rows = m_tableView->numberOfRows();
    // A negative value means that no row is highlighted.
    const int selected = m_tableView->selectedRow();
    switch (*key) {
    case LaterKey::down:
        // Moves down and stops at the end. With six rows, no highlight (-1) goes to 0, 2 goes to
        // 3, and 5 stays at 5.
        if (rows > 0)
            m_tableView->selectRowIndexes({ selected + 1 < rows ? selected + 1 : rows - 1 }, false);
        break;
    case LaterKey::up:
        // Moves up and stops at the top: 3 goes to 2, while 1, 0 and no highlight all give 0.
        if (rows > 0)
            m_tableView->selectRowIndexes({ selected - 1 > 0 ? selected - 1 : 0 }, false);
        break;
    case LaterKey::choose:
        // Return without a highlighted row does nothing, even with the panel open, yet it still
        // counts as handled.
        if (selected < 0)
            break;
        // Once the panel is open, Return schedules its moment instead of acting on the highlighted
        // row again. isHidden tells whether the panel itself was hidden; isVisible would also be
        // false while a parent is not on screen.
        if (m_datePickerView && !m_datePickerView->isHidden())
            scheduleButtonPressed();
        else
            shouldSelectRow(m_tableView, selected);
        break;
    }
    // Scrolls only after a real move, so a key at either end of the list leaves the view where it
    // is.
    if (selected != m_tableView->selectedRow())
        m_tableView->scrollRowToVisible(m_tableView->selectedRow());
    return true;
}

bool LaterViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tableViewport.data()) {
        // The press opens a span in which shouldSelectRow acts once, and the release closes it.
        // These events are only observed here; they go on to the base class below and are not
        // swallowed.
        if (event->type() == QEvent::MouseButtonPress) {
            m_inPress = true;
            m_pressActed = false;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            m_inPress = false;
        }
    } else if (watched == m_root.data()) {
        // Holding j gives a first press and marked repeats, all swallowed, then one final release
        // that keyUp turns into a move of one row. Keys that laterKey does not know return false
        // and travel on.
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            auto *key = static_cast<QKeyEvent *>(event);
            // One move per press: repeats are let go.
            if (key->isAutoRepeat())
                return laterKey(*key).has_value();
            if (event->type() == QEvent::KeyPress) {
                // The pop-over's keys stop here, so the window behind never
                // acts on them; they act as they are let go.
                return laterKey(*key).has_value();
            }
            return keyUp(*key);
        }
    }
    return ViewController::eventFilter(watched, event);
}

} // namespace orvanta
