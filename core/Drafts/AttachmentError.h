#pragma once

#include "Observables/Error.h"

#include <QString>

namespace orvanta {

// A send refused because files of the draft are still on their way.
struct AttachmentError {
    enum class Case { stillAttaching };
    Case kind = Case::stillAttaching;

    static AttachmentError stillAttaching() { return AttachmentError {}; }

    ErrorCategory category() const { return ErrorCategory::Retryable; }
    QString description() const { return QStringLiteral("attachments of the draft are still uploading"); }
    bool operator==(const AttachmentError &) const = default;
};

} // namespace orvanta
