#include "Base/Commits/CommitStatus.h"

namespace orvanta {

QString rawValue(CommitStatus status)
{
    switch (status) {
    case CommitStatus::Ready:
        return QStringLiteral("ready");
    case CommitStatus::Complete:
        return QStringLiteral("complete");
    case CommitStatus::Processing:
        return QStringLiteral("processing");
    case CommitStatus::Error:
        break;
    }
    return QStringLiteral("error");
}

std::optional<CommitStatus> commitStatusFromRawValue(QStringView rawValue)
{
    for (CommitStatus status :
        { CommitStatus::Ready, CommitStatus::Complete, CommitStatus::Processing, CommitStatus::Error }) {
        if (rawValue == orvanta::rawValue(status))
            return status;
    }
    return std::nullopt;
}

} // namespace orvanta
