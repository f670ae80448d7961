#pragma once

#include "kit/ViewController.h"

#include <QDateTime>
#include <QPointer>

#include <optional>

class QLabel;

namespace orvanta {

// Which date the later chooser picks: when to send, when to follow up (each
// with the date already set, if any) or when to read.
class LaterType {
public:
    enum class Kind { send, followUp, read };

    static LaterType send(std::optional<QDateTime> date = std::nullopt) { return { Kind::send, std::move(date) }; }
    static LaterType followUp(std::optional<QDateTime> date = std::nullopt)
    {
        return { Kind::followUp, std::move(date) };
    }
    static LaterType read() { return { Kind::read, std::nullopt }; }

    Kind kind() const { return m_kind; }
    const std::optional<QDateTime> &date() const { return m_date; }

    friend bool operator==(const LaterType &, const LaterType &) = default;

private:
    LaterType(Kind kind, std::optional<QDateTime> date)
        : m_kind(kind)
        , m_date(std::move(date))
    {
    }

    Kind m_kind;
    std::optional<QDateTime> m_date;
};

// What the later chooser tells its opener; every operation is optional and
// does nothing unless overridden.
class LaterViewControllerDelegate {
public:
    virtual ~LaterViewControllerDelegate() = default;
    virtual void readLaterDateWasSelected(const QDateTime &) { }
    virtual void sendLaterDateWasSelected(const QDateTime &) { }
    virtual void followUpDateWasSelected(const QDateTime &) { }
    virtual void sendLaterDateUnscheduled() { }
    virtual void followUpDateUnscheduled() { }
    virtual void laterViewControllerWillDisappear() { }
};

class Button;
class DatePicker;
class DesignableView;

// The later chooser ("ThreadDetail"/"laterViewController"), shown in a
// popover by whoever opens it; it never closes itself. It holds its opener's
// delegate and type and reports its disappearance, so an opener that holds
// things for it lets them go. For reading later it shows the day-and-time
// panel under the header "Read Later": a day (tomorrow at first, never before
// the moment it was made) and a time of day (the user's morning), whose
// moment the schedule button reports unchecked; the button is enabled while
// that moment is later than now, as judged at each change. The options of
// the other kinds are not offered yet. Set the type before the view loads.
class LaterViewController : public ViewController {
public:
    static constexpr int width = 260;
    static constexpr int height = 120;
    static constexpr int readHeight = 150;

    explicit LaterViewController(QObject *parent = nullptr);
    ~LaterViewController() override;

    LaterViewControllerDelegate *delegate() const { return m_delegate; }
    // The delegate must outlive the chooser or be cleared first.
    void setDelegate(LaterViewControllerDelegate *delegate) { m_delegate = delegate; }
    const LaterType &laterType() const { return m_laterType; }
    void setLaterType(const LaterType &type) { m_laterType = type; }

    // The panel's moment: the creation time until the panel shows, then the
    // picked day at the picked time of day.
    QDateTime customDate() const { return m_customDate; }
    // The pickers' action: the moment from the day and the time picked.
    void datePickerSelected();
    // Reports the panel's moment by the kind's date callback.
    void scheduleButtonPressed();

    // Null unless the view shows the panel.
    DesignableView *backgroundView() const;
    QLabel *headerLabel() const;
    DatePicker *datePicker() const;
    DatePicker *timePicker() const;
    Button *scheduleButton() const;

    void viewWillDisappear() override;

protected:
    QWidget *loadView() override;

private:
    QWidget *loadReadView();
    void setCustomDate(const QDateTime &date);

    LaterViewControllerDelegate *m_delegate = nullptr;
    LaterType m_laterType = LaterType::read();
    QDateTime m_customDate;
    QPointer<DesignableView> m_backgroundView;
    QPointer<QLabel> m_headerLabel;
    QPointer<DatePicker> m_datePicker;
    QPointer<DatePicker> m_timePicker;
    QPointer<Button> m_scheduleButton;
};

} // namespace orvanta
