#pragma once

#include <QtGlobal>

#include <thread>

namespace orvanta {

// What a list model checks at its entry points: that it is called on the
// thread that made it (it takes no lock), and that a delegate does not change
// it from inside a change report (the report would then describe a state that
// no longer holds). Both are programming errors and stop the program with a
// message naming the list.
class ListOwnership {
public:
    explicit ListOwnership(const char *listName);

    void checkThread() const
    {
        if (std::this_thread::get_id() != m_thread)
            wrongThread();
    }
    void checkChange() const
    {
        checkThread();
        if (m_reporting)
            changedDuringReport();
    }
    void checkPosition(qint64 position, qint64 count) const
    {
        if (position < 0 || position >= count)
            outOfRange(position, count);
    }

    // Marks a report to the delegate for as long as it lives.
    class Report {
    public:
        explicit Report(ListOwnership &owner)
            : m_owner(owner)
            , m_was(owner.m_reporting)
        {
            owner.m_reporting = true;
        }
        ~Report() { m_owner.m_reporting = m_was; }
        Report(const Report &) = delete;
        Report &operator=(const Report &) = delete;

    private:
        ListOwnership &m_owner;
        bool m_was;
    };

private:
    [[noreturn]] void wrongThread() const;
    [[noreturn]] void changedDuringReport() const;
    [[noreturn]] void outOfRange(qint64 position, qint64 count) const;

    const char *m_listName;
    std::thread::id m_thread;
    bool m_reporting = false;
};

} // namespace orvanta
