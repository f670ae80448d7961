#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace orvanta {

// How far the content of a thread, or of one of its messages, has been read
// from the mailbox. Mail providers read again every thread that is not
// resolved. The values are the cases' positions, which their hash is.
enum class ThreadStatus {
    meta = 0, // "meta": only the service's metadata is known
    stale = 1, // "stale": a newer copy brought messages whose content is unknown
    resolved = 2, // "resolved": the content of every message has been read
};

QString rawValue(ThreadStatus status);
// The case with exactly this raw value (case matters); none otherwise.
std::optional<ThreadStatus> threadStatusFromRawValue(QStringView rawValue);

} // namespace orvanta
