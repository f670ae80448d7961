#pragma once

#include "Mail/Providers/IMAPFetcher.h"
#include "Mail/Providers/IMAPSession.h"
#include "Mail/Providers/MailProvider.h"

#include <memory>
#include <mutex>

namespace orvanta {

// The mail provider of one password-based IMAP account: it fills in the
// content of the account's threads through the session the application's
// pool gives for the account (CoreConfiguration::imapSessionManager()); the
// library itself never speaks IMAP.
//
// Without a session it asks the pool again when a pass starts and when a
// fetch or client assist is called; a pass without one ends at once (one
// "Failed to fetch session" record per provider), so no pass fails over and
// over for want of a session. The fetch limit and the telemetry are set up
// when a session first comes.
class IMAPAccountProvider final : public IMAPProvider {
public:
    // Two steps, as every provider: made, then started.
    static std::shared_ptr<IMAPAccountProvider> create(
        const QString &accountId, Dependencies dependencies = Dependencies::standard());

    // Makes the factory give every account that is neither Gmail nor
    // Office 365 a provider of this kind.
    static void installMaker();

    void start() override;
    void single() override;

    Observable<QList<Message>> fetchMessages(const Thread &thread) override;
    Observable<std::optional<Message>> fetch(const ThreadMessage &message) override;
    Observable<APIDownload> fetch(const Attachment &attachment) override;
    void clientAssist(const std::vector<Thread> &threads) override;

    // Every thread's unfetched messages at once; the batch's outcome is
    // handled on MailSync: resolved and saved, then the next pass at once, or
    // the failure handling with what is left of a second.
    void batch(const std::vector<Thread> &threads) override;
    void tryResume() override { backOff(BackOffWait::random); }
    void updateFetchLimit(bool force) override;

    // The session in use; asks the pool when there is none yet.
    std::shared_ptr<IMAPSession> session();

private:
    IMAPAccountProvider(const QString &accountId, Dependencies dependencies);
    IMAPFetcher fetcher();

    std::mutex m_mutex;
    std::shared_ptr<IMAPSession> m_session;
    bool m_startAsked = false;
    bool m_started = false;
    bool m_noSessionLogged = false;
};

} // namespace orvanta
