#pragma once

#include "kit/KitTableView.h"
#include "kit/ViewController.h"
#include "popovers/LaterType.h"

#include <QDateTime>
#include <QPointer>

#include <vector>

class QLabel;

namespace orvanta {

// What the later pop-over tells its opener; every operation is optional and
// does nothing unless overridden, so an event the opener does not take is
// dropped and the pop-over stays.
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
class TableView;

// An option's row: its title and its date.
class LaterTableCellView : public QWidget {
public:
    explicit LaterTableCellView(QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *dateLabel() const { return m_dateLabel; }

private:
    QLabel *m_titleLabel;
    QLabel *m_dateLabel;
};

// The later pop-over ("ThreadDetail"/"laterViewController"), shown in a
// popover by whoever opens it; it never closes itself. Under a header in the
// kind's colour it lists the kind's options with their dates (built once, as
// the view loads: a choice delivers the date worked out then), a row that
// opens the day-and-time panel, and, for a draft already scheduled or
// reminded, a row that removes that. The panel's schedule button reports the
// picked day at the picked time of day unchecked; it is enabled while that
// moment is later than now, as judged at each change. Clicks and Return act
// on a row; j, k and the arrows only move the highlight. Set the delegate and
// the type before the view loads. Main thread only.
class LaterViewController : public ViewController, public TableDataSource, public TableDelegate {
public:
    static constexpr int width = 300;
    static constexpr double rowHeight = 30;
    // The list's height once the panel is open, whatever the rows.
    static constexpr int pickDateTableHeight = 255;
    static QString laterCellIdentifier() { return QStringLiteral("laterCell"); }
    static QString pickDateCellIdentifier() { return QStringLiteral("pickDateCell"); }
    static QString unscheduleCellIdentifier() { return QStringLiteral("unscheduleCell"); }

    explicit LaterViewController(QObject *parent = nullptr);
    ~LaterViewController() override;

    LaterViewControllerDelegate *delegate() const { return m_delegate; }
    // The delegate must outlive the pop-over or be cleared first.
    void setDelegate(LaterViewControllerDelegate *delegate) { m_delegate = delegate; }
    const LaterType &laterType() const { return m_laterType; }
    void setLaterType(const LaterType &type) { m_laterType = type; }
    // The option rows; empty until the view loads.
    const std::vector<LaterObject> &laterObjects() const { return m_laterObjects; }

    // The panel's moment: the creation time until the first change, then
    // the picked day at the picked time of day.
    QDateTime customDate() const { return m_customDate; }
    // The pickers' action: the moment from the day and the time picked.
    void datePickerSelected();
    // Reports the panel's moment by the kind's date callback, unchecked.
    void scheduleButtonPressed();

    // Null before the view loads.
    DesignableView *backgroundView() const;
    QLabel *headerLabel() const;
    TableView *tableView() const;
    DesignableView *datePickerView() const;
    DatePicker *datePicker() const;
    DatePicker *timePicker() const;
    Button *scheduleButton() const;
    // The list's height: every row, or pickDateTableHeight once the panel
    // opened.
    int tableViewHeight() const;

    int numberOfRows(KitTableView *table) override;
    std::optional<double> heightOfRow(KitTableView *table, int row) override;
    KitRowView *rowViewForRow(KitTableView *table, int row) override;
    QWidget *viewFor(KitTableView *table, int column, int row) override;
    // Acts on the row at once: an option's date, the panel, the unschedule
    // call; false only outside the rows.
    std::optional<bool> shouldSelectRow(KitTableView *table, int row) override;

    void viewWillDisappear() override;

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int extraRows() const;
    void setCustomDate(const QDateTime &date);
    void setTableViewHeight(int height);
    void reportDate(const QDateTime &date);
    // One key release of the view tree; whether it was the pop-over's.
    bool keyUp(const QKeyEvent &event);

    LaterViewControllerDelegate *m_delegate = nullptr;
    LaterType m_laterType = LaterType::read();
    std::vector<LaterObject> m_laterObjects;
    QDateTime m_customDate;
    QPointer<QWidget> m_root;
    QPointer<DesignableView> m_backgroundView;
    QPointer<QLabel> m_headerLabel;
    QPointer<TableView> m_tableView;
    QPointer<DesignableView> m_datePickerView;
    QPointer<DatePicker> m_datePicker;
    QPointer<DatePicker> m_timePicker;
    QPointer<Button> m_scheduleButton;
    // The views the event filter compares with, as plain widgets: a view
    // being destroyed is no longer of its class.
    QPointer<QWidget> m_tableViewport;
    // A click on the highlighted row is asked about twice in one press;
    // the row acts once.
    bool m_pressActed = false;
    bool m_inPress = false;
};

} // namespace orvanta
