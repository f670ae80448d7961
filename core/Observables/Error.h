#pragma once

#include <QDebug>
#include <QString>

#include <concepts>
#include <memory>
#include <optional>
#include <typeinfo>

namespace orvanta {

// How a caller should react to a failure; decided once, where the failure is
// first understood, never by matching its text.
enum class ErrorCategory {
    Retryable, // try again later (a server error, a busy resource)
    Offline, // the network or the service cannot be reached, or it timed out
    Authentication, // the session or a provider token is no longer accepted
    Permanent, // the request itself is wrong; trying again will not help
};

// A type that can be the cause of an Error: copyable, and able to say its
// category and a readable description. Later layers define their own
// (service errors, provider errors) without touching this header.
template<class Cause>
concept ErrorCause = std::copy_constructible<Cause> && requires(const Cause &cause)
{
    {
        cause.category()
        } -> std::convertible_to<ErrorCategory>;
    {
        cause.description()
        } -> std::convertible_to<QString>;
};

// A failure as a value: what a stream fails with. It keeps a category, a
// readable description (never holding a secret) and, when it was made from
// one, its typed cause, which callers ask for with as<Cause>().
class Error {
public:
    using Category = ErrorCategory;

    Error(Category category, QString description);

    template<class Cause>
    requires(!std::is_same_v<std::remove_cvref_t<Cause>, Error> && ErrorCause<Cause>)
        Error(Cause cause) // NOLINT: an error converts from its cause
        : m_category(cause.category())
        , m_description(cause.description())
        , m_cause(std::make_shared<const CauseModel<Cause>>(std::move(cause)))
    {
    }

    Category category() const { return m_category; }
    QString description() const { return m_description; }

    // The cause, when this error was made from one of that type; else null.
    template<class Cause> const Cause *as() const
    {
        if (!m_cause || m_cause->type() != typeid(Cause))
            return nullptr;
        return &static_cast<const CauseModel<Cause> &>(*m_cause).value;
    }

    template<class Cause> bool is() const { return as<Cause>() != nullptr; }

    // The integer code of the cause, when it has a code() that gives one, so
    // that a layer below reads the code of a cause it does not know.
    std::optional<int> causeCode() const { return m_cause ? m_cause->code() : std::nullopt; }

private:
    struct CauseHolder {
        virtual ~CauseHolder() = default;
        virtual const std::type_info &type() const = 0;
        virtual std::optional<int> code() const = 0;
    };
    template<class Cause> struct CauseModel final : CauseHolder {
        explicit CauseModel(Cause cause)
            : value(std::move(cause))
        {
        }
        const std::type_info &type() const override { return typeid(Cause); }
        std::optional<int> code() const override
        {
            if constexpr (requires {
                              {
                                  value.code()
                                  } -> std::convertible_to<int>;
                          })
                return int(value.code());
            else
                return std::nullopt;
        }
        Cause value;
    };

    Category m_category;
    QString m_description;
    std::shared_ptr<const CauseHolder> m_cause;
};

QString categoryName(ErrorCategory category);
QDebug operator<<(QDebug debug, const Error &error);

} // namespace orvanta
