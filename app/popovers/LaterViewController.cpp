#include "popovers/LaterViewController.h"

#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/DatePicker.h"
#include "controls/DesignableView.h"

#include "Base/Dispatch/TimeSource.h"
#include "SupportingFiles/CalendarDates.h"
#include "SupportingFiles/DisplayDates.h"
#include "User/Preferences.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace orvanta {

namespace {

// Tomorrow at the user's morning time: midnight a day from now plus the
// morning's seconds.
QDateTime laterTomorrowMorning(const QDateTime &now)
{
    const QDateTime tomorrow = dateByAddingDays(now, 1);
    const QDateTime midnight = dateAtTime(tomorrow, 0, 0).value_or(tomorrow);
    const std::shared_ptr<Preferences> preferences = Preferences::sharedPreferences();
    const double morning = preferences ? preferences->settings().laterMorning : 28800;
    return midnight.addSecs(qint64(morning));
}

} // namespace

LaterViewController::LaterViewController(QObject *parent)
    : ViewController(parent)
    , m_customDate(TimeSource::instance().currentDateTime())
{
}

LaterViewController::~LaterViewController() = default;

DesignableView *LaterViewController::backgroundView() const
{
    return m_backgroundView;
}

QLabel *LaterViewController::headerLabel() const
{
    return m_headerLabel;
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

QWidget *LaterViewController::loadView()
{
    if (m_laterType.kind() == LaterType::Kind::read)
        return loadReadView();
    auto *root = new QWidget;
    root->setFixedSize(width, height);
    return root;
}

QWidget *LaterViewController::loadReadView()
{
    auto *root = new QWidget;
    root->setFixedSize(width, readHeight);
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_backgroundView = new DesignableView;
    m_backgroundView->setBackgroundColor(ColorPalette::orange());
    m_backgroundView->setFixedHeight(34);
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

    // The day-and-time panel.
    auto *panel = new DesignableView;
    auto *fields = new QVBoxLayout(panel);
    fields->setContentsMargins(12, 10, 12, 12);
    fields->setSpacing(8);
    auto *pickers = new QHBoxLayout;
    pickers->setSpacing(8);
    const QDateTime now = TimeSource::instance().currentDateTime();
    m_datePicker = new DatePicker;
    m_datePicker->setTimeSpec(Qt::LocalTime);
    m_datePicker->setDisplayFormat(QStringLiteral("ddd d MMM yyyy"));
    m_datePicker->setCalendarPopup(true);
    m_datePicker->setMinimumDateTime(now.toLocalTime());
    m_datePicker->setDateTime(dateByAddingDays(now, 1).toLocalTime());
    m_timePicker = new DatePicker;
    m_timePicker->setTimeSpec(Qt::LocalTime);
    m_timePicker->setDisplayFormat(QStringLiteral("HH:mm"));
    m_timePicker->setDateTime(laterTomorrowMorning(now).toLocalTime());
    pickers->addWidget(m_datePicker, 3);
    pickers->addWidget(m_timePicker, 2);
    fields->addLayout(pickers);

    m_scheduleButton = new Button(QStringLiteral("Schedule"));
    m_scheduleButton->setTitleTextColor(ColorPalette::white());
    m_scheduleButton->setBackgroundColor(ColorPalette::orange());
    m_scheduleButton->setCornerRadius(2);
    m_scheduleButton->setFixedHeight(30);
    fields->addWidget(m_scheduleButton);
    layout->addWidget(panel, 1);

    QObject::connect(m_datePicker, &QDateTimeEdit::dateTimeChanged, this, [this] { datePickerSelected(); });
    QObject::connect(m_timePicker, &QDateTimeEdit::dateTimeChanged, this, [this] { datePickerSelected(); });
    QObject::connect(m_scheduleButton, &QPushButton::clicked, this, [this] { scheduleButtonPressed(); });
    // The panel shows from the start: its moment is what the pickers say.
    datePickerSelected();
    return root;
}

void LaterViewController::datePickerSelected()
{
    if (!m_datePicker || !m_timePicker)
        return;
    setCustomDate(dateByCombiningDayFromDate(m_datePicker->dateTime().toUTC(), m_timePicker->dateTime().toUTC()));
}

void LaterViewController::setCustomDate(const QDateTime &date)
{
    m_customDate = date;
    if (!m_scheduleButton)
        return;
    m_scheduleButton->setText(QStringLiteral("Read at ") + toFullTimeStampString(date));
    m_scheduleButton->setTitleTextColor(ColorPalette::white());
    m_scheduleButton->setEnabled(date > TimeSource::instance().currentDateTime());
}

void LaterViewController::scheduleButtonPressed()
{
    if (!m_delegate)
        return;
    switch (m_laterType.kind()) {
    case LaterType::Kind::read:
        m_delegate->readLaterDateWasSelected(m_customDate);
        break;
    case LaterType::Kind::send:
        m_delegate->sendLaterDateWasSelected(m_customDate);
        break;
    case LaterType::Kind::followUp:
        m_delegate->followUpDateWasSelected(m_customDate);
        break;
    }
}

void LaterViewController::viewWillDisappear()
{
    ViewController::viewWillDisappear();
    if (m_delegate)
        m_delegate->laterViewControllerWillDisappear();
}

} // namespace orvanta
