#pragma once

#include "localservice/LocalServiceState.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace orvanta::localservice {

class PrivateDovecot;

// The demo user and mail, expanded from the JSON of localservice/demo (built
// in as a resource, or edited copies in a folder) with a fixed seed: the
// same seed and start give the same records. Threads are dated over the 60
// days before the start.
class DemoSeed {
public:
    static constexpr unsigned defaultSeed = 20261217;

    // The key a personal contact of the user is kept under, as the client
    // computes it: the FNV-1a hashes of the user id and the address (16 hex
    // digits each), then "U".
    static QString contactKey(const QString &userId, const QString &email);
    // The key of a contact the team shares: the team's hash, the address's, "T".
    static QString teamContactKey(const QString &teamId, const QString &email);

    // demoDir empty: the built-in files. A folder without team.json gives a
    // user of no team: no team records, integrations or shared contacts, and
    // no mail account names one.
    DemoSeed(unsigned seed, QDateTime start, QString demoDir = {});

    // Fills the state with the demo user and all of its records, its team
    // (members, shared templates, integrations) and the first history
    // record of each stream, where a client starts. On failure returns the
    // reason (a file missing or not JSON) and leaves the state unchanged.
    std::optional<QString> seed(LocalServiceState &state) const;

    // Puts the IMAP-style messages of the seeded state into the started
    // server's folders at the UIDs their threads name, and points the
    // IMAP-style account at it (its TLS port, user and password, the folders'
    // UIDVALIDITY). On failure returns the reason.
    static std::optional<QString> placeImapMail(LocalServiceState &state, PrivateDovecot &dovecot);

    static QString demoEmail() { return QStringLiteral("demo@orvanta.invalid"); }

private:
    unsigned m_seed;
    QDateTime m_start;
    QString m_demoDir;
};

} // namespace orvanta::localservice
