/*
 * Builds errors without a typed cause and turns errors into text for debug output.
 */
#include "Observables/Error.h"

namespace orvanta {

// Leaves m_cause null, so as() returns null and causeCode() is empty.
Error::Error(Category category, QString description)
    : m_category(category)
    , m_description(std::move(description))
{
}

QString categoryName(ErrorCategory category)
{
    switch (category) {
    case ErrorCategory::Retryable:
        return QStringLiteral("retryable");
    case ErrorCategory::Offline:
        return QStringLiteral("offline");
    case ErrorCategory::Authentication:
        return QStringLiteral("authentication");
    case ErrorCategory::Permanent:
        return QStringLiteral("permanent");
    }
    // Reached only by a value that matches no enumerator.
    return QStringLiteral("unknown");
}

QDebug operator<<(QDebug debug, const Error &error)
{
    // Restores the caller's spacing and quoting settings on return, since nospace() and noquote()
    // change them.
    QDebugStateSaver saver(debug);
    debug.nospace().noquote() << "Error(" << categoryName(error.category()) << ": " << error.description() << ')';
    return debug;
}

} // namespace orvanta
