#pragma once

#include "Observables/Error.h"

#include "imapkit/Error.h"

#include <QString>

namespace orvanta {

// A failure of the IMAP kit as the cause of a stream's Error, kept as the kit
// gave it.
struct IMAPKitError {
    imapkit::Error error;

    ErrorCategory category() const;
    QString description() const { return QString::fromStdString(error.description); }
    // The kit's stable code, which the records of a failure carry.
    int code() const { return error.numericCode(); }
};

} // namespace orvanta
