#pragma once

#include "Base/Network/MultipartBatchResponse.h"
#include "Mail/Providers/MailProvider.h"

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QStringList>

#include <memory>
#include <optional>

namespace orvanta {

class APIProtocol;
class TransientSubscriptions;

// The mail provider of one Gmail account: it fills in the content of the
// account's threads from the Gmail web interface, many threads and messages
// at once through one multipart batch request (GmailBatchRequest), and
// serves the message store's fetches of one message, one thread and one
// attachment.
//
// A batch spends an id budget, fetchLimit() (googleBatchFetchSize, at most
// 100, Gmail's limit per batch) less the calendar invitations downloaded on
// behalf of the previous batch: a thread whose summaries are partly fetched
// is asked for by the ids of its unfetched messages, any other one by its
// Gmail thread id. A part coded 429 or 401 fails the whole batch; the answer
// is resolved as far as it goes otherwise. After a clean batch the next pass
// follows one second after the batch began; after a part coded 5xx, or one
// that could not be read, the provider backs off five-fold (5, 25, 125, 300 s)
// and leaves the threads it asked for and got nothing for as they are.
//
// The batch, its resolution, the pacing and the counter of invitations live
// on MailSync. The single fetches keep no state; every request of the
// provider carries the access token of the provider's own account, also for
// an item of one of its aliases.
class GmailProvider final : public MailProvider {
public:
    // Gmail refuses batches of more parts.
    static constexpr int maxBatchIds = 100;

    // The ids one batch asks for: message ids and thread ids, disjoint by
    // construction, and the threads that belong to it.
    struct Selection {
        QStringList threadIds;
        QStringList messageIds;
        std::vector<Thread> threads;
        // Threads of the batch that contributed an id; the others could not
        // be asked for (no Gmail thread id and nothing partly fetched).
        QSet<QString> asked;
    };

    // What the error objects of an answer's parts say: the code that fails
    // the batch (429 before 401), and whether a part reported a server error.
    struct PartCodes {
        std::optional<int> failure;
        bool serverError = false;
    };

    // Two steps, as every provider: made, then started.
    static std::shared_ptr<GmailProvider> create(
        const QString &accountId, Dependencies dependencies = Dependencies::standard());

    // Makes the factory give every Gmail account a provider of this kind.
    static void installMaker();

    // In the given order, while thread ids and message ids together stay
    // below limit: a thread with some but not all summaries meta gives as
    // many of its meta ids as still fit, any other its Gmail thread id when
    // it has one. A thread reached before the budget is spent belongs to the
    // batch even when it gives nothing.
    static Selection select(const std::vector<Thread> &threads, int limit);
    static PartCodes inspect(const MultipartBatchResponse &answer);

    Observable<QList<Message>> fetchMessages(const Thread &thread) override;
    Observable<std::optional<Message>> fetch(const ThreadMessage &message) override;
    Observable<APIDownload> fetch(const Attachment &attachment) override;

    // Downloads the attachment into its own file at expectedFilePath()
    // through the message store (saveAttachmentFile()), unless a file is
    // there already; yields the attachment's id. A file that cannot be
    // written fails it with an edgeCase naming no path. Disposing of the
    // subscription stops nothing; cleanup() stops the download.
    Observable<QString> saveGmailAttachmentToCache(const Attachment &attachment);

    // Fetches the threads' content in one batch request and resolves it;
    // returns at once. MailSync only.
    void batch(const std::vector<Thread> &threads) override;
    // The request of one batch: the parsed answer, or the failure of the
    // token, the transfer, the status or the parser.
    Observable<MultipartBatchResponse> batch(
        const QStringList &threadIds, const QStringList &messageIds, const QString &token) const;

    using MailProvider::resolve;
    // Matches each object of the answer to a thread of the batch (a thread
    // resource by its id, a message resource by its threadId; error objects
    // are logged), resolves every matched thread, saves all in one batch, and
    // sends each unmatched thread for repair and removes it from the store,
    // except those named in keep, which stay as they are. MailSync only.
    void resolve(
        const std::vector<Thread> &threads, const QList<QJsonObject> &gmailResponses, const QSet<QString> &keep = {});
    // One thread with the message resources the answer holds for it: the
    // messages of its summaries (others are skipped), resolved; starts the
    // download of their calendar invitations. MailSync only.
    Resolution resolve(const Thread &thread, const QList<QJsonObject> &gmailMessages);

    void tryResume() override { backOff(BackOffWait::exact); }
    void updateFetchLimit(bool force) override;

    // Invitations downloaded since the last batch began. MailSync only.
    int calendarInvitesFetched() const { return m_calendarInvitesFetched; }

private:
    GmailProvider(const QString &accountId, Dependencies dependencies);
    std::shared_ptr<GmailProvider> self();
    Observable<QString> token() const;
    void handleAnswer(const Selection &selection, const MultipartBatchResponse &answer, double elapsed);

    const std::shared_ptr<APIProtocol> m_api;
    // The batches, downloads and invitation fetches under way; in forever().
    const std::shared_ptr<TransientSubscriptions> m_work;
    int m_calendarInvitesFetched = 0;
};

} // namespace orvanta
