#pragma once

#include "Mail/Records/ThreadMessage.h"

#include <QString>

namespace orvanta {

// Where one message is looked for on an IMAP server: the folder (in IMAP's
// modified UTF-7), the UID in it and the service's summary of the message.
// A session confirming the place hands it back with the server's read and
// starred state in the summary.
struct IMAPLocationRequest {
    QString folder;
    quint32 uid = 0;
    ThreadMessage message;
};

} // namespace orvanta
