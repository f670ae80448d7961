#pragma once

#include <QPointer>
#include <QWidget>

namespace orvanta::kit {

// A width rule on one widget that can be switched on and off: while active the
// widget is held at exactly the constant's width; switched off, it gets back
// the minimum and maximum widths it had before. Starts inactive.
class WidthConstraint {
public:
    explicit WidthConstraint(QWidget *target = nullptr);

    void setTarget(QWidget *target);
    QWidget *target() const { return m_target; }

    bool isActive() const { return m_active; }
    void setActive(bool active);
    double constant() const { return m_constant; }
    // Applies at once while active. Not-a-number and negative widths count as 0.
    void setConstant(double constant);

private:
    void apply();

    QPointer<QWidget> m_target;
    bool m_active = false;
    double m_constant = 0;
    int m_savedMinimum = 0;
    int m_savedMaximum = QWIDGETSIZE_MAX;
};

} // namespace orvanta::kit
