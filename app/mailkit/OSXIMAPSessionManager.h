#pragma once

#include "IMAP/IMAP.h"
#include "IMAP/IMAPSessionManager.h"
#include "Observables/Disposable.h"
#include "mailkit/OSXIMAPSession.h"

#include <QHash>
#include <QString>

#include <memory>
#include <mutex>

namespace orvanta {

class User;
class UserStore;

// The application's pool of IMAP sessions: one OSXIMAPSession per mail
// account of the signed-in user that has IMAP settings, by account id.
//
// It follows the user store: when a user is loaded, an account is added or
// authorised again, the entries follow the user's accounts. A new IMAP
// account gets a session; one whose settings changed keeps its session
// object (a provider may hold it), which takes a new kit session; one gone or
// without IMAP settings loses its entry and its kit session. Signing out
// empties the pool. Lookups never create a session or reach a server. An
// account whose port is outside 1-65535 gets no session (logged by its id).
//
// The core reaches the pool only through
// CoreConfiguration::imapSessionManager(), which the application answers
// with sharedInstance().
//
// Thread safety: every member may be called from any thread.
class OSXIMAPSessionManager : public IMAPSessionManager {
public:
    // The process-wide pool over UserStore::sharedInstance(), trusting the
    // system's certificate authorities and the PEM file ORVANTA_IMAP_CA_FILE
    // names (the local service's private server); created on first use, never
    // released.
    static std::shared_ptr<OSXIMAPSessionManager> sharedInstance();

    // A pool over store, filled from its current user at once.
    explicit OSXIMAPSessionManager(UserStore &store, OSXIMAPSession::Options options = {});
    ~OSXIMAPSessionManager() override;

    QHash<QString, std::shared_ptr<IMAPSession>> imapManagers() const override;
    // Replaces the entries; the next refresh sets up each one again (a
    // session of another kind is replaced by one of the pool's).
    void setImapManagers(QHash<QString, std::shared_ptr<IMAPSession>> managers) override;
    // Brings the entries in line with the store's current user.
    void refresh() override;
    // The session of an account (exact id), or null.
    std::shared_ptr<IMAPSession> session(const QString &accountId) const override;

private:
    void follow(const std::shared_ptr<User> &user);

    UserStore &m_store;
    const OSXIMAPSession::Options m_options;
    mutable std::mutex m_mutex;
    QHash<QString, std::shared_ptr<IMAPSession>> m_sessions;
    QHash<QString, IMAP> m_settings; // what each session was configured with
    Disposable m_subscription;
};

} // namespace orvanta
