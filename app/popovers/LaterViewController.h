#pragma once

#include "kit/ViewController.h"

#include <QDateTime>

#include <optional>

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

// The later chooser ("ThreadDetail"/"laterViewController"), shown in a
// popover by whoever opens it. Its options and dates are not offered yet: it
// holds its opener's delegate and type and reports its disappearance, so an
// opener that holds things for it lets them go. It checks no date.
class LaterViewController : public ViewController {
public:
    static constexpr int width = 260;
    static constexpr int height = 120;

    explicit LaterViewController(QObject *parent = nullptr);

    LaterViewControllerDelegate *delegate() const { return m_delegate; }
    // The delegate must outlive the chooser or be cleared first.
    void setDelegate(LaterViewControllerDelegate *delegate) { m_delegate = delegate; }
    const LaterType &laterType() const { return m_laterType; }
    void setLaterType(const LaterType &type) { m_laterType = type; }

    void viewWillDisappear() override;

protected:
    QWidget *loadView() override;

private:
    LaterViewControllerDelegate *m_delegate = nullptr;
    LaterType m_laterType = LaterType::read();
};

} // namespace orvanta
