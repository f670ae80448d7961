#pragma once

#include <QObject>

#include <functional>

namespace orvanta::kit {

// One constraint of a screen's layout as its owner reads it: a constant (a
// margin, an offset) and a priority that decides where its item stands when
// two placements compete. The owner's callback lays the item out again at
// each change.
class LayoutConstraint : public QObject {
public:
    static constexpr float required = 1000;

    explicit LayoutConstraint(double constant = 0, float priority = required, QObject *parent = nullptr)
        : QObject(parent)
        , m_constant(constant)
        , m_priority(priority)
    {
    }

    // The callback runs at once.
    void setApply(std::function<void()> apply)
    {
        m_apply = std::move(apply);
        if (m_apply)
            m_apply();
    }

    double constant() const { return m_constant; }
    void setConstant(double constant)
    {
        m_constant = constant;
        if (m_apply)
            m_apply();
    }
    float priority() const { return m_priority; }
    void setPriority(float priority)
    {
        m_priority = priority;
        if (m_apply)
            m_apply();
    }

private:
    double m_constant;
    float m_priority;
    std::function<void()> m_apply;
};

} // namespace orvanta::kit
