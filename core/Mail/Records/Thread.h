#pragma once

#include "Base/Store/ManagedObject.h"
#include "Base/Store/ManagedObjectContext.h"
#include "Base/Store/Query.h"
#include "Mail/Records/Box.h"
#include "Mail/Records/MailBox.h"
#include "Mail/Records/ThreadIMAP.h"
#include "Mail/Records/ThreadMessage.h"
#include "Mail/Records/ThreadMessageAttachment.h"
#include "Mail/Records/ThreadStatus.h"
#include "Mail/Records/ThreadWaiting.h"
#include "User/ThreadAction.h"

#include <QDateTime>
#include <QJsonObject>
#include <QLatin1StringView>
#include <QList>
#include <QString>

#include <QStringList>

#include <array>
#include <memory>
#include <optional>

namespace orvanta {

class Account;
struct Commit;
struct Message;
struct ThreadsDataSourceMode;

// One mail conversation as the service indexes it. A plain value: copies are
// independent and every field may be read and written. Two threads are the
// same thread when their ids are equal; there is no equality of values.
struct Thread {
    using Status = ThreadStatus;
    using Message = ThreadMessage;
    using IMAP = ThreadIMAP;
    using MessageAttachment = ThreadMessageAttachment;

    // The thread entity of the local store, and the name in thread query ids.
    static QString entityName();

    QString id;
    Status status = Status::meta;
    Box box = Box::archive;
    // The user's list the thread is filed under (box list).
    std::optional<QString> listId;
    QString accountId;
    QDateTime internalDate;
    // The date the service orders the thread by in its box.
    QDateTime sortDate;
    // The read-later date: when a thread put away comes back.
    std::optional<QDateTime> when;
    // Oldest first when read from JSON.
    QList<Message> messages;
    QString subject = QStringLiteral("(No Subject)");
    // The thread's id in the mail provider's own interface.
    std::optional<QString> apiId;
    // The last service search whose results held the thread.
    std::optional<QString> lastQuery;
    std::optional<ThreadWaiting> waiting;
    // The last message the user sent in it, as the service reports it.
    std::optional<QDateTime> lastSent;

    // Never fails: a key counts only with its kind of value, else the field
    // keeps its default (the dates the current time). Unknown box or status
    // texts leave archive and meta. "messages" counts only when every element
    // is an object; each summary receives the thread's id, account and apiId
    // and the list is sorted oldest first. "lastQuery" is not read. An object
    // holding only "id" is the placeholder of a deleted thread.
    explicit Thread(const QJsonObject &json);

    // A stored row; never fails. Missing attributes and values of another
    // kind take the fallbacks (sortDate the internal date, that the time of
    // loading); the derived columns are not read back. Summaries come in the
    // stored order, oldest first, without the thread's apiId.
    explicit Thread(const ManagedObject &object);
    // The attributes that constructor reads: the store leaves the derived
    // columns (participants, counts, flags) of the rows it reads undecoded.
    static QStringList attributesRead();
    // Of those, the summaries are read from their stored bytes as they stream.
    static QStringList attributesReadEncoded();
    // The thread a just-sent message of a new conversation stands in until
    // the service's copy comes: keyed by the message's id, in the archive,
    // resolved, with the message as its one optimistic summary.
    explicit Thread(const orvanta::Message &optimisticMessage);

    // "id", "subject", "account", "internal", "box", "messages", "status" and
    // "sort" always; "list", "when", "lastSent", "apiId", "lastQuery" and
    // "waiting" when present. Dates in UTC with milliseconds.
    QJsonObject json() const;

    // The stored row of this thread: "id" equal to its id.
    Query singleQuery() const;
    // A new row of all 23 attributes: the thread's fields, the values derived
    // from its messages in their array order, and the summaries sorted oldest
    // first. The caller saves.
    ManagedObject &managedObject(ManagedObjectContext &context) const;

    // A newer copy of the thread from the service merged into the stored one:
    // the box, list, dates, reminder and read-later date are the newer copy's
    // (lastSent only when it has one), the rest the stored one's. Known
    // summaries take the newer flags and tracking; new ones are added as meta
    // (the thread goes stale unless it is meta); summaries the newer copy no
    // longer lists go, unless optimistic.
    static Thread patch(const Thread &old, const Thread &newer);
    // Whether the two copies look the same in the lists: mailbox, tracking,
    // number of messages, whether there is a reminder, and each message's
    // read and starred flags by id.
    static bool isSame(const Thread &old, const Thread &newer);
    // Fetched content folded in: each message replaces the summary of its id
    // as a resolved summary, the summaries are sorted oldest first, and the
    // thread is resolved once no summary is meta. The subject is the last
    // given message's; with no messages it is kept.
    Thread patch(const QList<orvanta::Message> &fetched) const;
    // thread with a queued commit applied as the service will apply it: the
    // keys of its params that read ("box" before "list"; "messages" entries
    // patch the receiver's summaries by id or are added). Unreadable values
    // are skipped; without params the thread comes back unchanged.
    Thread patch(const Thread &thread, const Commit &commit) const;

    // The four swipe actions (long right, short right, short left, long
    // left): the signed-in user's swipe preferences, turned to the thread's
    // box. Reads the user at the time of the call.
    std::array<ThreadAction, 4> threadActions() const;
    // Whether the thread is shown in a list of the mode; never a meta thread.
    bool belongs(const ThreadsDataSourceMode &mode) const;

    // Values derived from the messages, recomputed at every read, in the
    // array order the thread has (oldest first once read or loaded): "the
    // last message" is the last element, nothing is sorted here.

    qsizetype count() const { return messages.size(); }
    // At least one message is starred.
    bool starred() const;
    // At least one message was sent by the user.
    bool sent() const;
    bool tracked() const;
    bool hasAttachments() const;
    // No message is unread; true without messages.
    bool read() const;
    // The tracking of the last tracked message, which need not be the last
    // message: 0 and "" when none is tracked.
    qint64 tracks() const;
    QString lastTrackedMessageId() const;
    std::optional<Message> lastSentMessage() const;
    // The last message's headers; empty without messages.
    QString from() const;
    std::optional<QString> replyTo() const;
    QStringList to() const;
    QStringList cc() const;
    QStringList bcc() const;
    QString snippet() const;
    std::optional<QString> rfcId() const;
    // The last message's sender, then its to, cc and bcc entries, duplicates
    // and the user's own addresses kept.
    QStringList participants() const;
    // The display names of the last message's sender, to and cc entries
    // (never bcc), joined with ", ", leaving out each entry that is exactly
    // the bare address of one of the signed-in user's accounts (aliases are
    // not own addresses here). Reads the signed-in user at the time of the
    // call; with nobody signed in nothing is left out.
    QString participantNamesString() const;
    // The signed-in user's account or alias with the thread's account id;
    // none with nobody signed in. Read at the time of the call.
    std::shared_ptr<Account> account() const;
    // The screens' mailbox of the box, with the thread's account. A list box
    // whose list the signed-in user no longer has (or nobody signed in) is
    // the archive. Reads the signed-in user at the time of the call.
    MailBox mailbox() const;
};

} // namespace orvanta
