/*
 * Keeps a table of IMAP sessions by account id in step with the user store. Store actions and
 * refresh() both end in follow(), which first walks the user's accounts to reuse, reconfigure or
 * create sessions, then walks the table to drop whatever the first pass did not keep. One mutex
 * guards m_sessions and m_settings, since an entry counts as unchanged only while the settings it
 * was configured with are on record.
 */
#include "mailkit/OSXIMAPSessionManager.h"

#include "SupportingFiles/SystemLog.h"
#include "User/Account.h"
#include "User/Session/UserStore.h"
#include "User/User.h"

#include <QFile>
#include <QSet>

namespace orvanta {

namespace {

// Everything a kit session is made from: a change to any of it needs a new one.
bool sameSettings(const IMAP &a, const IMAP &b)
{
    return a == b && a.password == b.password && a.ssl == b.ssl && a.insecureSsl == b.insecureSsl;
}

} // namespace

std::shared_ptr<OSXIMAPSessionManager> OSXIMAPSessionManager::sharedInstance()
{
    // The heap-allocated pointer is never deleted, so the pool's destructor does not run during
    // static destruction at exit.
    static const auto *instance = [] {
        OSXIMAPSession::Options options;
        const QString caFile = qEnvironmentVariable("ORVANTA_IMAP_CA_FILE");
        if (!caFile.isEmpty()) {
            QFile file(caFile);
            if (file.open(QIODevice::ReadOnly))
                options.additionalTrustedCertificates = file.readAll().toStdString();
            else
                qCWarning(systemLog()).noquote() << "Error: the IMAP certificate file" << caFile << "cannot be read";
        }
        return new std::shared_ptr<OSXIMAPSessionManager>(
            std::make_shared<OSXIMAPSessionManager>(UserStore::sharedInstance(), std::move(options)));
    }();
    return *instance;
}

OSXIMAPSessionManager::OSXIMAPSessionManager(UserStore &store, OSXIMAPSession::Options options)
    : m_store(store)
    , m_options(std::move(options))
{
    // Subscribing comes before the first refresh(), so a user loaded between the two steps is not
    // missed. The callback captures this, which is why the destructor disposes the subscription.
    m_subscription = store.subscribe([this](const UserStoreAction &action) {
        switch (action.kind()) {
        case UserStoreAction::Case::user:
        case UserStoreAction::Case::accountAdded:
        case UserStoreAction::Case::accountReauthorized:
            refresh();
            break;
        case UserStoreAction::Case::logout:
            // Passes null instead of asking the store, so the pool empties whatever currentUser()
            // returns at this moment.
            follow(nullptr);
            break;
        default:
            break;
        }
    });
    refresh();
}

OSXIMAPSessionManager::~OSXIMAPSessionManager()
{
    m_subscription.dispose();
}

QHash<QString, std::shared_ptr<IMAPSession>> OSXIMAPSessionManager::imapManagers() const
{
    std::lock_guard lock(m_mutex);
    return m_sessions;
}

void OSXIMAPSessionManager::setImapManagers(QHash<QString, std::shared_ptr<IMAPSession>> managers)
{
    std::lock_guard lock(m_mutex);
    m_sessions = std::move(managers);
    // With no settings on record, follow() finds no entry unchanged and configures each one again.
    m_settings.clear();
}

std::shared_ptr<IMAPSession> OSXIMAPSessionManager::session(const QString &accountId) const
{
    std::lock_guard lock(m_mutex);
    return m_sessions.value(accountId);
}

void OSXIMAPSessionManager::refresh()
{
    follow(m_store.currentUser());
}

void OSXIMAPSessionManager::follow(const std::shared_ptr<User> &user)
{
    std::lock_guard lock(m_mutex);
    QSet<QString> kept;
    if (user) {
        for (const std::shared_ptr<Account> &account : user->accounts()) {
            const std::optional<IMAP> imap = account ? account->imap() : std::nullopt;
            if (!imap)
                continue;
            const QString id = account->id();
            const auto settings = m_settings.constFind(id);
            // Both tables must know the id. After a password change, sameSettings() is false and
            // the code below configures the existing session object again.
            if (m_sessions.contains(id) && settings != m_settings.cend() && sameSettings(*settings, *imap)) {
                kept.insert(id);
                continue;
            }
            // The cast gives null both for an id without an entry and for a session of another
            // kind; either way a new one is created.
            std::shared_ptr<OSXIMAPSession> session = std::dynamic_pointer_cast<OSXIMAPSession>(m_sessions.value(id));
            if (!session)
                session = OSXIMAPSession::create(m_options);
            if (!session->configure(*imap)) {
                qCWarning(systemLog).noquote()
                    << "IMAP: account" << id << "has port" << imap->port << "outside 1-65535; it gets no session";
                // The id stays out of kept, so an account that had a session and now has port
                // 70000 loses it in the loop below.
                continue;
            }
            m_sessions.insert(id, session);
            m_settings.insert(id, *imap);
            kept.insert(id);
        }
    }
    for (auto i = m_sessions.begin(); i != m_sessions.end();) {
        if (kept.contains(i.key())) {
            ++i;
            continue;
        }
        // A provider may still hold the session: without its kit session its
        // fetches fail, and its running operations finish on the old one.
        if (const auto session = std::dynamic_pointer_cast<OSXIMAPSession>(i.value()))
            session->setSession(nullptr);
        // The key is read before erase(), which invalidates i and returns the next entry.
        m_settings.remove(i.key());
        i = m_sessions.erase(i);
    }
}

} // namespace orvanta
