#pragma once

#include "Base/Network/APIProtocol.h"
#include "Base/Network/MultipartBatchResponse.h"
#include "Mail/Providers/MailProvider.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>

namespace orvanta {

class TransientSubscriptions;

// The mail provider of one Office 365 account: it fills in the content of the
// account's conversations from the Outlook interface, one "$batch" request
// per pass with one part per conversation, and serves the message store's
// single fetches (a message, a conversation, an attachment).
//
// A pass's batch goes out with the account's access token and is resolved on
// MailSync. After a clean answer the next pass starts fetchDelay() seconds
// after the batch began, or right after the resolution when the answer took
// longer. An answer with a part refused for its token (401) or its rate (429)
// fails the batch with HTTPStatusError; one with a part the server failed
// (5xx) or that could not be read is resolved as far as it goes and the
// provider backs off, keeping the conversations it did not hear about. The
// batch is held in forever(), so cleanup() cancels it.
class Office365Provider final : public MailProvider {
public:
    // Two steps, as every provider: made, then started. Without an api, a
    // client of its own (API::create()).
    static std::shared_ptr<Office365Provider> create(const QString &accountId,
        Dependencies dependencies = Dependencies::standard(), std::shared_ptr<APIProtocol> api = nullptr);

    // Makes the factory give every Office 365 account a provider of this kind.
    static void installMaker();

    // The most messages asked for per conversation, at least 1 (none would
    // bring empty lists, and every thread would be repaired and deleted).
    int messageFetchLimit() const { return m_messageFetchLimit.load(); }
    // The shortest time in seconds from one batch's start to the next pass.
    int fetchDelay() const { return m_fetchDelay.load(); }
    // The largest batch the Outlook interface takes.
    static constexpr int maxFetchLimit = 20;

    void batch(const std::vector<Thread> &threads) override;
    // The "$batch" request of these conversations with the token; delivered
    // on MailSync.
    Observable<MultipartBatchResponse> batch(const QStringList &conversationIds, const QString &token) const;

    using MailProvider::resolve;
    // The answer's objects matched to the batch's threads by conversation and
    // saved in one step; error objects are logged. A thread with no usable
    // answer is sent for repair and deleted locally, unless the answer was
    // not read whole (answerWhole false) and the thread was asked for: then
    // it stays for a later pass.
    void resolve(const QList<QJsonObject> &objects, const std::vector<Thread> &threads, bool answerWhole = true);
    // One thread with the conversation list that matched it; nothing when the
    // object holds no "value" list.
    Resolution resolve(const Thread &thread, const QJsonObject &office365Response);

    void tryResume() override { backOff(BackOffWait::exact); }
    // Also reads messageFetchLimit() and fetchDelay() from the server
    // configuration; fetchLimit() is at most maxFetchLimit.
    void updateFetchLimit(bool force) override;

    // A message's content, or none: a failure is logged and yields none.
    Observable<std::optional<Message>> fetch(const ThreadMessage &message) override;
    // The conversation's messages that the thread lists, in the order they
    // came; fails with clientError at once without an apiId.
    Observable<QList<Message>> fetchMessages(const Thread &thread) override;
    // Fails with clientError at once without a message id or a mailbox of
    // the signed-in user.
    Observable<APIDownload> fetch(const Attachment &attachment) override;

private:
    Office365Provider(const QString &accountId, Dependencies dependencies, std::shared_ptr<APIProtocol> api);
    Observable<QString> token() const;
    // The account's address for "X-AnchorMailbox", looked up now; none
    // without the account or for an address that would break the header.
    static std::optional<QString> anchorMailbox(const QString &accountId);
    void batchArrived(
        const MultipartBatchResponse &answer, const std::vector<Thread> &threads, Instant begun, quint64 generation);

    const std::shared_ptr<APIProtocol> m_api;
    const std::shared_ptr<TransientSubscriptions> m_batches;
    std::atomic<int> m_messageFetchLimit { 10 };
    std::atomic<int> m_fetchDelay { 1 };
};

} // namespace orvanta
