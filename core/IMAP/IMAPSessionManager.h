#pragma once

#include <QHash>
#include <QString>

#include <memory>

namespace orvanta {

// Declared with the mail records it carries (Mail/Providers/IMAPSession.h); this floor
// only passes it on.
class IMAPSession;

// The application's pool of IMAP sessions, one per IMAP account, handed to the
// library as CoreConfiguration::imapSessionManager(). The IMAP provider asks it
// for the session of its account; the library calls nothing else.
class IMAPSessionManager {
public:
    virtual ~IMAPSessionManager() = default;

    // The sessions by account id.
    virtual QHash<QString, std::shared_ptr<IMAPSession>> imapManagers() const = 0;
    virtual void setImapManagers(QHash<QString, std::shared_ptr<IMAPSession>> managers) = 0;
    // Brings the sessions in line with the signed-in user's accounts.
    virtual void refresh() = 0;
    // The session of the account with exactly this id, or null; never makes
    // one and never reaches a server.
    virtual std::shared_ptr<IMAPSession> session(const QString &accountId) const = 0;
};

} // namespace orvanta
