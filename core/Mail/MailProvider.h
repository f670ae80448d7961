#pragma once

#include "Base/Network/APIDownload.h"
#include "Mail/Attachment.h"
#include "Mail/Message.h"
#include "Mail/Thread.h"
#include "Mail/ThreadMessage.h"
#include "Observables/Observable.h"

#include <QList>

#include <atomic>
#include <vector>

namespace orvanta {

// The per-account reader of message content, as the thread store and the
// message store drive it. The providers of each kind of account fill it in;
// the stores start and stop them, ask them for a thread's messages, one
// message or one attachment, and have fetched messages resolved and saved.
class MailProvider {
public:
    // What resolve() gives: the threads to store (the thread with the
    // messages folded in; none when the thread is to go) and the messages.
    struct Resolution {
        std::vector<Thread> threads;
        QList<Message> messages;
    };

    virtual ~MailProvider() = default;

    // True while the provider's pass runs.
    bool isRunning() const { return m_isRunning.load(); }

    // Starts or nudges the provider's pass.
    virtual void run() = 0;
    // Marks the provider running or not and says so on the thread store
    // (syncFinished).
    virtual void toggle(bool running) = 0;
    // Ends the provider's long-lived subscriptions.
    virtual void cleanup() = 0;
    // The thread's messages with their content, from the account's mailbox.
    virtual Observable<QList<Message>> fetchMessages(const Thread &thread) = 0;
    // One message of a thread with its content; none when the mailbox does
    // not have it. A message the service should look at again fails with
    // APIError::notFound or badRequest.
    virtual Observable<std::optional<Message>> fetch(const ThreadMessage &message) = 0;
    // An attachment's bytes: progress events, then the result.
    virtual Observable<APIDownload> fetch(const Attachment &attachment) = 0;
    // The thread with its fetched messages folded in, and the messages to
    // store; nothing at all for a thread whose fetch the thread store marked
    // as overtaken (ongoingFetches true).
    virtual Resolution resolve(const Thread &thread, const QList<Message> &messages) = 0;
    virtual void batchSave(const Resolution &resolution) = 0;

protected:
    void setRunning(bool running) { m_isRunning.store(running); }

private:
    std::atomic<bool> m_isRunning { false };
};

// The provider of IMAP accounts: the one that reads flags straight from the
// server for threads the service cannot see into.
class IMAPProvider : public MailProvider {
public:
    // Reads the current read and starred flags of the threads' messages from
    // the server and reports them to the service; returns at once.
    virtual void clientAssist(const std::vector<Thread> &threads) = 0;
};

} // namespace orvanta
