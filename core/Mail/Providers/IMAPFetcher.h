#pragma once

#include "Base/Network/APIDownload.h"
#include "Mail/Providers/IMAPSession.h"
#include "Mail/Records/Attachment.h"
#include "Mail/Records/Message.h"
#include "Mail/Records/Thread.h"
#include "Observables/CompositeDisposable.h"
#include "Observables/Observable.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvanta {

// The on-demand reads of one IMAP account through its session, for the IMAP
// provider: one message, the unfetched messages of a thread, one attachment's
// bytes, and the check of read and starred flags against the server. The
// service records where each message lies; only those places are asked, and
// a message is read in full from the first confirmed one.
//
// Calls return at once; results arrive on the session's thread. Failures are
// logged remotely with "type" "imap" and the account, never a folder or a
// password.
class IMAPFetcher {
public:
    // The stored thread with this id, read when an attachment is fetched.
    using ThreadLookup = std::function<std::optional<Thread>(const QString &id)>;

    // session may be null: messages then fail with APIError::clientError.
    // Without a lookup the thread store is read.
    IMAPFetcher(QString accountId, std::shared_ptr<IMAPSession> session, ThreadLookup storedThread = {});

    const std::shared_ptr<IMAPSession> &session() const { return m_session; }

    // The message from the first of its locations the session confirms, in
    // the order the service listed them, built with the summary the session
    // handed back (the server's read and starred). None when no location is
    // usable ("Message did not have any valid requests to process") or
    // confirmed, or the server has nothing to read at the confirmed one; a
    // failed check or read fails it.
    Observable<std::optional<Message>> fetch(const ThreadMessage &message) const;
    // The thread's messages that were never fetched, in thread order, the
    // ones not found left out; a failure is logged ("Failed to fetch thread")
    // and passed on.
    Observable<QList<Message>> fetchMessages(const Thread &thread) const;
    // The file already at the attachment's expected path, else a race of
    // every place that may hold it: each location of the message the stored
    // thread lists it under, then its own folder, UID and encoding (the
    // folder is the server's name already: fetch() builds attachments with
    // the place it read them from). APIError::clientError when there is
    // nowhere to ask.
    Observable<APIDownload> fetch(const Attachment &attachment) const;
    // For each thread, reads the server's flags at every location of its
    // messages and hands report each thread (of threads) whose read or
    // starred differ, corrected. The checks are held in holder, so disposing
    // it drops late replies; a check that fails ends silently.
    void clientAssist(const std::vector<Thread> &threads, const std::function<void(const Thread &)> &report,
        const CompositeDisposable &holder) const;

private:
    void logError(const QString &message) const;

    const QString m_accountId;
    const std::shared_ptr<IMAPSession> m_session;
    const ThreadLookup m_storedThread;
};

} // namespace orvanta
