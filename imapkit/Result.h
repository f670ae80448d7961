/*
 * Lets a function return either a plain value or an Error, as both convert implicitly; callers ask
 * ok() before reading either.
 */
#pragma once

#include "imapkit/Error.h"

#include <optional>
#include <utility>
#include <variant>

namespace imapkit {

// The outcome of an operation: a value or an error.
template<class T> class Result {
public:
    Result(T value)
        : m_state(std::move(value))
    {
    }
    Result(Error error)
        : m_state(std::move(error))
    {
    }

    bool ok() const { return std::holds_alternative<T>(m_state); }
    const T &value() const { return std::get<T>(m_state); }
    const Error &error() const { return std::get<Error>(m_state); }

private:
    std::variant<T, Error> m_state;
};

template<> class Result<void> {
public:
    // Default construction means success.
    Result() = default;
    Result(Error error)
        : m_error(std::move(error))
    {
    }

    bool ok() const { return !m_error.has_value(); }
    // Undefined after success, whereas the general template's std::get throws
    // std::bad_variant_access.
    const Error &error() const { return *m_error; }

private:
    std::optional<Error> m_error;
};

} // namespace imapkit
