#pragma once

#include <QWidget>

class QProgressBar;

namespace orvanta {

class Spinner;

// A progress indicator of ours: the spinner while indeterminate, a bar from
// 0 to 1 while determinate. Starts determinate at 0.
class ProgressIndicator : public QWidget {
public:
    explicit ProgressIndicator(QWidget *parent = nullptr);

    bool isIndeterminate() const { return m_indeterminate; }
    void setIndeterminate(bool indeterminate);
    double doubleValue() const { return m_value; }
    // Clamped to 0...1.
    void setDoubleValue(double value);
    Spinner *spinner() const { return m_spinner; }
    QProgressBar *bar() const { return m_bar; }

    QSize sizeHint() const override { return QSize(60, 16); }

private:
    Spinner *m_spinner;
    QProgressBar *m_bar;
    bool m_indeterminate = false;
    double m_value = 0;
};

} // namespace orvanta
