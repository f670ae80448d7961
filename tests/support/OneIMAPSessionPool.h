/*
 * Holds a single account id and its session and answers the pool interface from that pair, so code
 * that looks sessions up by account can run against one session. The id is fixed at construction,
 * while the session can be replaced.
 */
#pragma once

#include "IMAP/IMAPSessionManager.h"

#include <QHash>
#include <QString>

#include <memory>

namespace orvanta::test {

// A pool holding one session, for one account id.
class OneIMAPSessionPool final : public IMAPSessionManager {
public:
    OneIMAPSessionPool(QString accountId, std::shared_ptr<IMAPSession> session)
        : m_accountId(std::move(accountId))
        , m_session(std::move(session))
    {
    }
    QHash<QString, std::shared_ptr<IMAPSession>> imapManagers() const override
    {
        return { { m_accountId, m_session } };
    }
    void setImapManagers(QHash<QString, std::shared_ptr<IMAPSession>> managers) override
    {
        // Entries for other accounts are ignored, and a map without this account leaves the
        // session null.
        m_session = managers.value(m_accountId);
    }
    void refresh() override { }
    std::shared_ptr<IMAPSession> session(const QString &accountId) const override
    {
        return accountId == m_accountId ? m_session : nullptr;
    }

private:
    QString m_accountId;
    std::shared_ptr<IMAPSession> m_session;
};

} // namespace orvanta::test
