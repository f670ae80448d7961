#pragma once

#include "kit/ViewController.h"

#include <QDateTime>
#include <QDateTimeEdit>

namespace orvanta {

class DatePicker;

class DatePickerDelegate {
public:
    virtual ~DatePickerDelegate() = default;
    virtual void datePickerBecameFirstResponder(DatePicker *picker) = 0;
    virtual void datePickerResignedFirstResponder(DatePicker *picker) = 0;
    virtual void datePickerClicked(DatePicker *picker) = 0;
    virtual void datePickerReturnPressed(DatePicker *picker) = 0;
    virtual void datePickerEscapePressed(DatePicker *picker) = 0;
};

// A date picker that tells its delegate about focus, clicks, Return and
// Escape. Return never reaches the picker itself (with or without a
// delegate); Escape does, after the delegate. Shift or Alt with either key is
// the picker's alone.
class DatePicker : public QDateTimeEdit {
public:
    explicit DatePicker(QWidget *parent = nullptr);

    DatePickerDelegate *datePickerDelegate() const { return m_delegate; }
    void setDatePickerDelegate(DatePickerDelegate *delegate) { m_delegate = delegate; }

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    DatePickerDelegate *m_delegate = nullptr;
};

class DatePickerViewController;

class DatePickerViewControllerDelegate {
public:
    virtual ~DatePickerViewControllerDelegate() = default;
    virtual void datePickerViewController(DatePickerViewController *controller, const QDateTime &dateSelected) = 0;
};

// A view holding one date picker: shows a date on request and passes the date
// the user picks to its delegate.
class DatePickerViewController : public ViewController {
public:
    DatePickerViewController();

    DatePickerViewControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(DatePickerViewControllerDelegate *delegate) { m_delegate = delegate; }
    QDateTimeEdit *datePicker() const { return m_picker; }

    // Shows the date; not a pick of the user's.
    void setDate(const QDateTime &date);
    // The picker's action: hands its date to the delegate, if any.
    void datePickerDateSelected();

protected:
    void viewDidLoad() override;

private:
    DatePickerViewControllerDelegate *m_delegate = nullptr;
    QDateTimeEdit *m_picker = nullptr;
};

} // namespace orvanta
