#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace orvanta {

// The state of a mail list as the service reports it.
enum class ListStatus {
    ok, // "ok", shown "Ok"
    deleting, // "deleting", shown "Deleting"
    updating, // "updating", shown "Updating"
};

QString rawValue(ListStatus status);
// The case with exactly this raw value (case matters); none otherwise.
std::optional<ListStatus> listStatusFromRawValue(QStringView rawValue);
QString display(ListStatus status);

} // namespace orvanta
