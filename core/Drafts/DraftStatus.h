#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace orvanta {

// Where a draft stands on the service.
enum class DraftStatus {
    Draft, // "draft": being written; also after a scheduled send was undone
    Scheduled, // "scheduled": to be sent at its scheduled date
    Sending, // "sending"
    Failed, // "failed": the service could not send it
    Unknown, // "unknown"
};

QString rawValue(DraftStatus status);
// The case with exactly this raw value (case matters); none otherwise.
std::optional<DraftStatus> draftStatusFromRawValue(QStringView rawValue);

} // namespace orvanta
