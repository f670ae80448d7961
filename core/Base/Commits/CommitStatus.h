#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace orvanta {

// Where a stored commit stands in its delivery. A commit keeps Ready while its
// batch is in flight; Processing is read back but never assigned by the commit
// pipeline. The attachment upload queue uses the same values.
//
// | case       | raw value    |
// |------------|--------------|
// | Ready      | "ready"      | waiting for delivery (new commits, undo reversals)
// | Complete   | "complete"   | delivered, or folded into an earlier commit
// | Processing | "processing" |
// | Error      | "error"      | rejected by the service; never sent again
enum class CommitStatus { Ready, Complete, Processing, Error };

QString rawValue(CommitStatus status);
// The case of that raw value, exactly (case matters); none for any other text.
std::optional<CommitStatus> commitStatusFromRawValue(QStringView rawValue);

} // namespace orvanta
