#pragma once

#include "Mail/Records/ThreadIMAP.h"
#include "Mail/Records/ThreadMessageAttachment.h"
#include "Mail/Records/ThreadStatus.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QCborMap;

namespace orvanta {

class CborWriter;

struct Message;

// The summary of one message of a thread: what lists, counts and the mail
// providers need without the body. Read from and written to the "messages"
// array of the thread's JSON, which the local store and dragged threads keep
// in the same form.
struct ThreadMessage {
    QString id;
    // One the user sent.
    bool sent = false;
    bool read = false;
    QDateTime internalDate;
    qint64 tracks = 0;
    bool tracked = false;
    QString snippet;
    QString from;
    std::optional<QString> replyTo;
    QStringList to;
    QStringList cc;
    QStringList bcc;
    QList<ThreadMessageAttachment> attachments;
    QString subject = QStringLiteral("(No Subject)");
    // The thread's id in the mail provider's own interface.
    std::optional<QString> threadApiId;
    ThreadStatus status = ThreadStatus::meta;
    // Made on this device from a message being sent.
    bool optimistic = false;
    bool starred = false;
    QList<ThreadIMAP> imap;
    std::optional<QString> rfcId;
    QString accountId;
    QString threadId;

    // Never fails: each key counts only with its kind of value (an array only
    // when every element has it), else the field keeps its initial value and
    // internalDate the time of reading. The account, thread id and
    // threadApiId come from the arguments, never from the object. The
    // addresses are kept as receivedAddressText keeps them.
    ThreadMessage(const QJsonObject &json, QString accountId, QString threadId, std::optional<QString> apiId);
    // The same from the CBOR form of such an object, as the store keeps it,
    // without turning it into JSON: every key reads as it would from
    // map.toJsonObject().
    static ThreadMessage fromCbor(
        const QCborMap &map, QString accountId, QString threadId, std::optional<QString> apiId);
    // The summaries of a CBOR array of such maps, read from its bytes as they
    // stream, without the thread's apiId: equal to fromCbor of each element.
    // Nothing when the bytes hold anything but what writeCbor writes (other
    // kinds of values, repeated keys, trailing bytes, damage): the caller
    // then reads the parsed value.
    static std::optional<QList<ThreadMessage>> listFromCbor(
        const QByteArray &bytes, const QString &accountId, const QString &threadId);
    // The summary of a full message: fetched content (optimistic false) or a
    // message being sent (true). Always resolved, with no IMAP location; the
    // thread id is the message's own id, as for the summaries the service
    // lists, not the thread the message names.
    explicit ThreadMessage(const Message &message, bool optimistic = false);

    // A copy with the keys of json applied, each only with its kind of value
    // (an integer "id" as its decimal text); no key makes a field absent or
    // falls back to a default. "optimistic", "accountId" and "threadId" are
    // never read: a commit cannot move a summary to another thread. The
    // addresses are cleaned as at reading.
    ThreadMessage patch(const QJsonObject &json) const;

    // Nineteen keys always; "replyTo", "rfcId" and "threadApiId" only when
    // present, never as null.
    QJsonObject json() const;
    // The CBOR form of json(), byte for byte, written without building it:
    // the store keeps summaries in this form.
    void writeCbor(CborWriter &writer) const;

private:
    ThreadMessage(QString accountId, QString threadId, std::optional<QString> apiId);
    // Every field read from the object but the three above.
    template<class Fields> void readFields(const Fields &fields);
};

} // namespace orvanta
