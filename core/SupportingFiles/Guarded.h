#pragma once

#include <mutex>
#include <type_traits>
#include <utility>

namespace orvanta {

// The fields of a record shared across threads, with the one mutex that
// guards them. Every access takes the lock for its own duration only: a
// reader gets a copy, a writer changes the fields in one step. A function
// given to read() or write() runs under the lock, so it must not call back
// into the record that holds these fields.
template<class Fields> class Guarded {
public:
    Guarded() = default;
    explicit Guarded(Fields fields)
        : m_fields(std::move(fields))
    {
    }
    Guarded(const Guarded &) = delete;
    Guarded &operator=(const Guarded &) = delete;

    // Every field, copied in one step.
    Fields snapshot() const
    {
        std::lock_guard lock(m_mutex);
        return m_fields;
    }

    template<class Value> Value get(Value Fields::*member) const
    {
        std::lock_guard lock(m_mutex);
        return m_fields.*member;
    }

    template<class Value, class Given> void set(Value Fields::*member, Given &&value)
    {
        std::lock_guard lock(m_mutex);
        m_fields.*member = std::forward<Given>(value);
    }

    // What read(fields) returns, with the fields locked.
    template<class Read> auto read(Read &&read) const -> std::invoke_result_t<Read, const Fields &>
    {
        std::lock_guard lock(m_mutex);
        return std::forward<Read>(read)(std::as_const(m_fields));
    }

    // What write(fields) returns, with the fields locked for changing.
    template<class Write> auto write(Write &&write) -> std::invoke_result_t<Write, Fields &>
    {
        std::lock_guard lock(m_mutex);
        return std::forward<Write>(write)(m_fields);
    }

    // The fields without the lock, for a constructor filling them in before
    // any other thread can see the record.
    Fields &unlocked() { return m_fields; }

private:
    mutable std::mutex m_mutex;
    Fields m_fields;
};

} // namespace orvanta
