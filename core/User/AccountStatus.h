#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace orvanta {

// An account's state at the service.
enum class AccountStatus {
    ok, // "ok": works; only these accounts count as valid
    invalid, // "invalid": must be authorised again
    deleting, // "deleting"
};

QString rawValue(AccountStatus status);
// The case with exactly this raw value (case matters); none otherwise.
std::optional<AccountStatus> accountStatusFromRawValue(QStringView rawValue);

} // namespace orvanta
