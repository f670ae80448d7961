#pragma once

#include "Mail/Records/MailBox.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace orvanta {

struct Thread;

// The paging record of one thread query (a mailbox of one or all accounts, a
// user list, the threads of one contact): how far back the pages loaded so far
// reach, and whether the service has nothing older. Its id is derived from
// the query's name and parameters, so the same query always finds the same
// record; APIQueryStore keeps it in the key-value store as json().
struct APIQuery {
    QString id; // idFor() of the query
    // String values in the queries the thread store builds; dates are accepted
    // by idFor() too.
    QVariantMap parameters;
    // Where the next page starts: the date reached by the last page.
    std::optional<QDateTime> from;
    // The service has returned everything older than from.
    bool done = false;

    APIQuery() = default;
    APIQuery(QString id, QVariantMap parameters, std::optional<QDateTime> from = std::nullopt, bool done = false);
    // Never fails: "id" when a string, "parameters" when an object, "from"
    // when an ISO 8601 date, "done" when a Boolean; otherwise the empty id, no
    // parameters, no from and not done.
    explicit APIQuery(const QJsonObject &json);

    // "id", "parameters" and "done" always, "from" (UTC, milliseconds) only
    // when set. A date among the parameters is written as that same text.
    QJsonObject json() const;

    // "query.<name>.<digest>": the digest is the low 32 bits of a 64-bit
    // FNV-1a hash over the parameters' text, in upper-case hexadecimal
    // without leading zeros (at least two characters, space-padded). The text
    // is every key in ascending byte order followed by ":" and its string
    // value, or directly by the ISO 8601 text of its date value; "noparams"
    // when that gives nothing. Any other kind of value is logged and adds
    // nothing but its key, so queries differing only in such values share an
    // id.
    static QString idFor(const QString &name, const QVariantMap &parameters);
    // The id of a mailbox's thread pages: its code with the account for an
    // inbox, without for every other box.
    static QString idForThreads(const MailBox &box);

    // A copy whose from is the date of thread that orders the list the query
    // pages: the internal date when forced or for starred; the last-sent date
    // for follow-up and sent; the sort date for the other boxes given. Without
    // a box the thread's own mailbox decides: sort date for the inbox and read
    // later, last-sent date for sent, the internal date otherwise.
    APIQuery patch(
        const Thread &thread, const std::optional<MailBox> &box = std::nullopt, bool forceInternal = false) const;

    bool operator==(const APIQuery &) const = default;
};

} // namespace orvanta
