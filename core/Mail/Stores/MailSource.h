#pragma once

#include "Base/Network/APIDownload.h"
#include "Base/Runtime/WorkerQueueProtocol.h"
#include "Mail/Records/Attachment.h"
#include "Mail/Records/Message.h"
#include "Mail/Records/Thread.h"
#include "Mail/Records/ThreadMessage.h"
#include "Observables/Observable.h"

#include <QList>

#include <optional>
#include <vector>

namespace orvanta {

// What the stores ask of an account's reader of message content, the mail
// provider (Mail/Providers/MailProvider.h says how it does it): passes as a
// worker, the fetches, the step that folds fetched content into its thread
// and the write of what that gives. The message store keeps one per account,
// made by the factory Composition installs at load; the thread store starts,
// stops and asks them.
class MailSource : public WorkerQueueProtocol {
public:
    // What resolve() gives: the threads to store (the thread with the
    // messages folded in; none when the thread is to go) and the messages.
    struct Resolution {
        std::vector<Thread> threads;
        QList<Message> messages;
    };

    // Marks the source running or not and says so on the thread store.
    virtual void toggle(bool running) = 0;
    // Ends the source's long-lived subscriptions.
    virtual void cleanup() = 0;

    // The thread's messages with their content, from the account's mailbox.
    virtual Observable<QList<Message>> fetchMessages(const Thread &thread) = 0;
    // One message of a thread with its content; none when the mailbox does
    // not have it.
    virtual Observable<std::optional<Message>> fetch(const ThreadMessage &message) = 0;
    // An attachment's bytes: progress events, then the result.
    virtual Observable<APIDownload> fetch(const Attachment &attachment) = 0;
    // Fetched content joined to its thread, on the caller's thread; the
    // caller saves what it gives with batchSave(), in the same hold of the
    // thread store's write lock.
    virtual Resolution resolve(const Thread &thread, const QList<Message> &messages) = 0;
    // Writes a resolution's threads and messages.
    virtual void batchSave(const Resolution &resolution) = 0;
    // The step after a fetch: resolve() and batchSave() in one hold of the
    // thread store's write lock, so that nothing written to the thread
    // between the two is lost. Gives what was written. Here, for a source
    // that writes to no thread store, the two in turn.
    virtual Resolution resolveAndSave(const Thread &thread, const QList<Message> &messages)
    {
        Resolution resolution = resolve(thread, messages);
        batchSave(resolution);
        return resolution;
    }
    // Reads the current flags of the threads' messages from the server and
    // reports them to the service, for mailboxes the service cannot see
    // into; returns at once. Only the IMAP kind does anything.
    virtual void clientAssist(const std::vector<Thread> & /*threads*/) { }
};

} // namespace orvanta
