#pragma once

#include "Observables/Error.h"

namespace orvanta {

// What the user allowed of a platform store (the address book, the
// calendars), as far as the process knows.
enum class AccessStatus { granted, denied, needAccess };

// The failure of an access check the user refused. Code 0.
struct AccessError {
    enum class Case { denied };
    Case kind = Case::denied;

    static AccessError denied() { return AccessError {}; }

    int code() const { return 0; }
    ErrorCategory category() const { return ErrorCategory::Permanent; }
    QString description() const { return QStringLiteral("access was denied"); }
    bool operator==(const AccessError &) const = default;
};

} // namespace orvanta
