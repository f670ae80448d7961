/*
 * Turns the places recorded in message summaries into session calls and folds their streams into
 * one result. A message is read in two stages, flag checks zipped together and then one full read;
 * a thread is a zip of such reads, while an attachment is looked for on disk and then raced over
 * its candidate places. clientAssist() uses the flag checks alone. The members are const, and
 * streams that outlive a call carry their own copy of the session or of the whole fetcher.
 */
#include "Mail/Providers/IMAPFetcher.h"

#include "Base/Network/APIError.h"
#include "Mail/Providers/IMAPLocations.h"
#include "Mail/Records/AttachmentFiles.h"
#include "Mail/Stores/ThreadStore.h"
#include "Observables/FirstOf.h"
#include "Observables/ImmediateErrorObservable.h"
#include "Observables/SingleEmitObservable.h"
#include "Observables/Zip.h"
#include "SupportingFiles/Logger.h"

#include <QJsonObject>

#include <algorithm>

namespace orvanta {

// An empty lookup is replaced here, so m_storedThread can be called without a check. The store is
// looked up inside the lambda, at the time of the call, not at construction.
IMAPFetcher::IMAPFetcher(QString accountId, std::shared_ptr<IMAPSession> session, ThreadLookup storedThread)
    : m_accountId(std::move(accountId))
    , m_session(std::move(session))
    , m_storedThread(storedThread ? std::move(storedThread) : ThreadLookup([](const QString &id) {
        return ThreadStore::instance().fetchThread(id);
    }))
{
}

void IMAPFetcher::logError(const QString &message) const
{
    Logger::instance().log(LogLevel::Error, message,
        QJsonObject { { QStringLiteral("type"), QStringLiteral("imap") }, { QStringLiteral("account"), m_accountId } },
        false);
}

Observable<std::optional<Message>> IMAPFetcher::fetch(const ThreadMessage &message) const
{
    if (!m_session) {
        logError(QStringLiteral("Failed to fetch session"));
        return ImmediateErrorObservable<std::optional<Message>>(APIError::clientError());
    }
    std::vector<Observable<std::optional<IMAPLocationRequest>>> checks;
    for (const IMAPLocationRequest &request : imapLocationRequests(message))
        checks.push_back(m_session->fetchFlags(request.folder, request.uid, request.message));
    // Answered without zip: fetchMessages() zips these streams and needs a value from each, so a
    // message with nowhere to look must still yield one, here an empty one.
    if (checks.empty()) {
        logError(QStringLiteral("Message did not have any valid requests to process"));
        return SingleEmitObservable(std::optional<Message>());
    }
    // Captured by value, because the closure runs after this call has returned, when the fetcher
    // may be gone.
    const std::shared_ptr<IMAPSession> session = m_session;
    return zip(std::move(checks)).flatMap([session](const std::vector<std::optional<IMAPLocationRequest>> &answers) {
        // The first confirmed place in the order listed, not the first to answer.
        const auto confirmed
            = std::find_if(answers.cbegin(), answers.cend(), [](const auto &answer) { return answer.has_value(); });
        // No confirmed place is an empty value, not an error, so the other messages of the thread
        // still come through. With the answers none, INBOX/42 and Archive/7, the message is read
        // from INBOX/42 and Archive/7 is not read.
        if (confirmed == answers.cend())
            return SingleEmitObservable(std::optional<Message>());
        const IMAPLocationRequest place = **confirmed;
        // A failed read fails the fetch: only the server's word that nothing
        // is there may leave the message out, and so have its thread deleted.
        return session->fetchMessage(place.folder, place.uid, place.message)
            .map([place](const std::shared_ptr<IMAPMessage> &fetched) {
                if (!fetched)
                    return std::optional<Message>();
                return std::optional<Message>(
                    Message::fromIMAPMessage(*fetched, place.message, place.folder, qint64(place.uid)));
            });
    });
}

// For a thread whose messages are resolved, meta and meta, two fetches are made. If one of them
// finds nothing the list holds one message; if one fails the whole stream fails and the other's
// message is not delivered.
Observable<QList<Message>> IMAPFetcher::fetchMessages(const Thread &thread) const
{
    std::vector<Observable<std::optional<Message>>> fetches;
    for (const ThreadMessage &message : thread.messages) {
        if (message.status == ThreadStatus::meta)
            fetches.push_back(fetch(message));
    }
    if (fetches.empty())
        return SingleEmitObservable(QList<Message>());
    // logError() is needed when a failure arrives, possibly after this object has gone, so the
    // handler holds a copy with the account id in it.
    const IMAPFetcher self = *this;
    return zip(std::move(fetches))
        .map([](const std::vector<std::optional<Message>> &answers) {
            QList<Message> found;
            for (const std::optional<Message> &message : answers) {
                if (message)
                    found.append(*message);
            }
            return found;
        })
        .catch_([self](const Error &error) {
            // Adds one record for the thread and passes the same error on, so the caller can still
            // tell its kind and code.
            self.logError(QStringLiteral("Failed to fetch thread"));
            return ImmediateErrorObservable<QList<Message>>(error);
        });
}

Observable<APIDownload> IMAPFetcher::fetch(const Attachment &attachment) const
{
    // Comes before the session check, so a file already on disk is delivered even without a
    // session.
    if (const std::optional<QByteArray> stored = readOwnAttachmentFile(attachment.expectedFilePath()))
        return SingleEmitObservable(APIDownload::result(*stored));

    // Both are required from here on, and so is the stored thread below, even for an attachment
    // that carries its own folder and UID.
    if (!m_session || !attachment.threadId)
        return ImmediateErrorObservable<APIDownload>(APIError::clientError());
    const std::optional<Thread> thread = m_storedThread(*attachment.threadId);
    if (!thread)
        return ImmediateErrorObservable<APIDownload>(APIError::clientError());

    // The last listing that matches wins, with the message that holds it.
    std::optional<std::pair<ThreadMessage, ThreadMessageAttachment>> listed;
    for (const ThreadMessage &message : thread->messages) {
        for (const ThreadMessageAttachment &candidate : message.attachments) {
            if (isSameAttachment(candidate, attachment))
                listed.emplace(message, candidate);
        }
    }
    std::vector<Observable<APIDownload>> requests;
    if (listed) {
        for (const IMAPLocationRequest &request : imapLocationRequests(listed->first))
            requests.push_back(m_session->fetchAttachment(request.folder, request.uid, listed->first, listed->second));
    }
    // Its own place was written from the server's answer: the folder is the
    // server's name already, and a UID beyond 32 bits is none.
    const std::optional<quint32> uid = imapUid(attachment.uid);
    if (attachment.folder && uid && attachment.encoding)
        requests.push_back(m_session->fetchPart(*attachment.folder, *uid, *attachment.encoding, attachment));
    if (requests.empty())
        return ImmediateErrorObservable<APIDownload>(APIError::clientError());
    // The attachment's own place runs in the same race as the listed ones; it is not a fallback
    // tried after them. A message with two locations plus a complete own place makes three
    // requests.
    return firstOf(std::move(requests));
}

void IMAPFetcher::clientAssist(const std::vector<Thread> &threads, const std::function<void(const Thread &)> &report,
    const CompositeDisposable &holder) const
{
    if (!m_session)
        return;
    // Each thread gets its own zip, so a failed check loses the answers of that thread and leaves
    // the others alone.
    for (const Thread &thread : threads) {
        std::vector<Observable<std::optional<IMAPLocationRequest>>> checks;
        for (const ThreadMessage &message : thread.messages) {
            for (const IMAPLocationRequest &request : imapLocationRequests(message))
                checks.push_back(m_session->fetchFlags(request.folder, request.uid, request.message));
        }
        if (checks.empty())
            continue;
        holder.add(zip(std::move(checks))
                       .subscribe(
                           [threads, report](const std::vector<std::optional<IMAPLocationRequest>> &answers) {
                               QList<IMAPLocationRequest> replies;
                               for (const std::optional<IMAPLocationRequest> &answer : answers) {
                                   if (answer)
                                       replies.append(*answer);
                               }
                               // The replies of one thread are compared with the whole set as it
                               // was when the call was made. A message listed in two threads
                               // therefore corrects both, and report may receive the same thread
                               // more than once.
                               for (const Thread &corrected : imapFlagCorrections(threads, replies))
                                   report(corrected);
                           },
                           [](const Error &) {}));
    }
}

} // namespace orvanta
