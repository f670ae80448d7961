#pragma once

#include "Mail/Providers/IMAPLocationRequest.h"
#include "Mail/Records/Attachment.h"
#include "Mail/Records/Thread.h"
#include "Mail/Records/ThreadMessage.h"
#include "Mail/Records/ThreadMessageAttachment.h"

#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace orvanta {

// How the IMAP provider finds messages and attachments on the server: the
// service records where each message lies (folder and UID); the provider asks
// the session at those places only and never searches a mailbox.

// A stored folder name as the server knows it: IMAP's modified UTF-7, or the
// stored name when it cannot be converted.
QString imapServerFolder(const QString &folder);

// The places of message to ask the session about, in the order the service
// listed them: each location with both a folder (as the server knows it) and
// a UID, carrying the whole summary.
QList<IMAPLocationRequest> imapLocationRequests(const ThreadMessage &message);

// An attachment's own UID as an IMAP UID; none when it is absent or no
// 32-bit UID (its own location is then left out).
std::optional<quint32> imapUid(std::optional<qint64> uid);

// Whether a summary's attachment is this attachment record: id, file name,
// length and MIME type all equal.
bool isSameAttachment(const ThreadMessageAttachment &listed, const Attachment &attachment);

// The read and starred flags the server holds against those the service
// indexed. replies are the confirmed places of one check, in the order asked;
// the first reply for a message decides its flags. Each thread of threads
// that differs comes back once, in the order of threads, with every
// difference found set on the first message of each id; its other messages
// and fields are as handed in.
std::vector<Thread> imapFlagCorrections(const std::vector<Thread> &threads, const QList<IMAPLocationRequest> &replies);

} // namespace orvanta
