/*
 * Builds a thread from the service's JSON or from one full message, writes it back as JSON, and
 * answers questions about it from its message summaries. Flags look at the whole list, tracking
 * and the last sent message are searched from the end, and sender, recipients and snippet come
 * from the last entry. These answers rely on messages running from oldest to newest, which the
 * JSON constructor ensures by sorting; code that changes the list must keep that order. Account,
 * list mailbox and participant names also depend on who is signed in.
 */
#include "Mail/Records/Thread.h"

#include "Base/Dispatch/TimeSource.h"
#include "Base/Network/Session.h"
#include "Mail/Records/Message.h"
#include "SupportingFiles/CollectionHelpers.h"
#include "SupportingFiles/EmailAddressHelpers.h"
#include "SupportingFiles/JsonValues.h"
#include "SupportingFiles/WireDates.h"
#include "User/Account.h"
#include "User/List.h"
#include "User/User.h"

#include <QJsonArray>

#include <algorithm>

namespace orvanta {

// Both dates start at the current time and are replaced only by a date that parses. Without
// "sort", sortDate therefore stays at the time of reading; it does not follow "internal".
Thread::Thread(const QJsonObject &json)
    : internalDate(TimeSource::instance().currentDateTime())
    , sortDate(TimeSource::instance().currentDateTime())
{
    if (std::optional<QString> value = jsonString(json, u"id"))
        id = *value;
    apiId = jsonString(json, u"apiId");
    if (std::optional<QDateTime> value = jsonDate(json, u"internal"))
        internalDate = *value;
    when = jsonDate(json, u"when");
    if (std::optional<QString> value = jsonString(json, u"account"))
        accountId = *value;
    // A box text that is not known files the thread under archive; a missing one leaves the
    // member's default.
    if (std::optional<QString> value = jsonString(json, u"box"))
        box = boxFromRawValue(*value).value_or(Box::archive);
    listId = jsonString(json, u"list");
    if (const std::optional<QList<QJsonObject>> objects = jsonObjectArray(json, u"messages")) {
        messages.reserve(objects->size());
        // Each summary is handed the thread's account, id and apiId, so those three must be read
        // before this loop.
        for (const QJsonObject &object : *objects)
            messages.append(Message(object, accountId, id, apiId));
        // Ascending, so that messages.last() is the newest. The sort is stable: messages with
        // equal dates keep the order in which the service sent them.
        std::stable_sort(messages.begin(), messages.end(),
            [](const Message &a, const Message &b) { return a.internalDate < b.internalDate; });
    }
    if (std::optional<QString> value = jsonString(json, u"subject"))
        subject = *value;
    if (std::optional<QString> value = jsonString(json, u"status"))
        status = threadStatusFromRawValue(*value).value_or(Status::meta);
    lastSent = jsonDate(json, u"lastSent");
    if (std::optional<QDateTime> value = jsonDate(json, u"sort"))
        sortDate = *value;
    if (std::optional<QJsonObject> value = jsonObject(json, u"waiting"))
        waiting = ThreadWaiting(*value);
}

// Starts from an empty object so that members not set below get the same defaults as a thread read
// from JSON. The thread takes the message's own id, and its date serves as internalDate, sortDate
// and lastSent alike.
Thread::Thread(const orvanta::Message &optimisticMessage)
    : Thread(QJsonObject())
{
    id = optimisticMessage.id;
    status = Status::resolved;
    box = Box::archive;
    accountId = optimisticMessage.accountId;
    internalDate = optimisticMessage.date;
    sortDate = optimisticMessage.date;
    messages = { Message(optimisticMessage, true) };
    subject = optimisticMessage.subject;
    apiId = optimisticMessage.threadApiId;
    lastSent = optimisticMessage.date;
}

// Optional members are written only when set, so an absent key means absent when read back.
// lastQuery is written too, but the JSON constructor does not read it.
QJsonObject Thread::json() const
{
    QJsonArray messageArray;
    for (const Message &message : messages)
        messageArray.append(message.json());
    QJsonObject json {
        { QStringLiteral("id"), id },
        { QStringLiteral("subject"), subject },
        { QStringLiteral("account"), accountId },
        { QStringLiteral("internal"), toISO8601String(internalDate) },
        { QStringLiteral("box"), rawValue(box) },
        { QStringLiteral("messages"), messageArray },
        { QStringLiteral("status"), rawValue(status) },
        { QStringLiteral("sort"), toISO8601String(sortDate) },
    };
    if (listId)
        json.insert(QStringLiteral("list"), *listId);
    if (when)
        json.insert(QStringLiteral("when"), toISO8601String(*when));
    if (lastSent)
        json.insert(QStringLiteral("lastSent"), toISO8601String(*lastSent));
    if (apiId)
        json.insert(QStringLiteral("apiId"), *apiId);
    if (lastQuery)
        json.insert(QStringLiteral("lastQuery"), *lastQuery);
    if (waiting)
        json.insert(QStringLiteral("waiting"), waiting->json());
    return json;
}

namespace {

template<class Predicate> bool anyMessage(const QList<Thread::Message> &messages, Predicate predicate)
{
    return std::any_of(messages.begin(), messages.end(), predicate);
}

// Walks from the newest message back and returns the first match, or null. The pointer refers into
// the list, so it must not be kept once the list can change.
template<class Predicate>
const Thread::Message *lastMessage(const QList<Thread::Message> &messages, Predicate predicate)
{
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
        if (predicate(*it))
            return &*it;
    }
    return nullptr;
}

const Thread::Message *lastTracked(const QList<Thread::Message> &messages)
{
    return lastMessage(messages, [](const Thread::Message &message) { return message.tracked; });
}

} // namespace

bool Thread::starred() const
{
    return anyMessage(messages, [](const Message &message) { return message.starred; });
}

bool Thread::sent() const
{
    return anyMessage(messages, [](const Message &message) { return message.sent; });
}

bool Thread::tracked() const
{
    return anyMessage(messages, [](const Message &message) { return message.tracked; });
}

bool Thread::hasAttachments() const
{
    return anyMessage(messages, [](const Message &message) { return !message.attachments.isEmpty(); });
}

// Asks whether no message is unread, so one unread message makes the thread unread and a thread
// without messages counts as read.
bool Thread::read() const
{
    return !anyMessage(messages, [](const Message &message) { return !message.read; });
}

// The count of the newest tracked message, not a sum: tracked messages with 3 and 5 followed by an
// untracked one give 5. lastTrackedMessageId() picks the same message, so the two belong together.
qint64 Thread::tracks() const
{
    const Message *message = lastTracked(messages);
    return message ? message->tracks : 0;
}

QString Thread::lastTrackedMessageId() const
{
    const Message *message = lastTracked(messages);
    return message ? message->id : QString();
}

// Returns a copy, which stays valid when the thread's list changes later.
std::optional<Thread::Message> Thread::lastSentMessage() const
{
    if (const Message *message = lastMessage(messages, [](const Message &candidate) { return candidate.sent; }))
        return *message;
    return std::nullopt;
}

// This and the following accessors describe the last message alone and give an empty value for a
// thread without messages, where last() must not be called.
QString Thread::from() const
{
    return messages.isEmpty() ? QString() : messages.last().from;
}

std::optional<QString> Thread::replyTo() const
{
    return messages.isEmpty() ? std::nullopt : messages.last().replyTo;
}

QStringList Thread::to() const
{
    return messages.isEmpty() ? QStringList() : messages.last().to;
}

QStringList Thread::cc() const
{
    return messages.isEmpty() ? QStringList() : messages.last().cc;
}

QStringList Thread::bcc() const
{
    return messages.isEmpty() ? QStringList() : messages.last().bcc;
}

QString Thread::snippet() const
{
    return messages.isEmpty() ? QString() : messages.last().snippet;
}

std::optional<QString> Thread::rfcId() const
{
    return messages.isEmpty() ? std::nullopt : messages.last().rfcId;
}

// The user's own addresses and repeated entries stay in; participantNamesString() is the one that
// takes out the user's accounts, and it leaves out Bcc.
QStringList Thread::participants() const
{
    if (messages.isEmpty())
        return {};
    const Message &last = messages.last();
    return QStringList { last.from } + last.to + last.cc + last.bcc;
}

QString Thread::participantNamesString() const
{
    QStringList candidates;
    if (messages.isEmpty()) {
        candidates.append(QString());
    } else {
        const Message &last = messages.last();
        candidates = QStringList { last.from } + last.to + last.cc;
    }
    // With nobody signed in this stays empty, and the user's own name is then not taken out of the
    // line.
    QStringList ownAddresses;
    if (const std::shared_ptr<User> user = Session::instance().currentUser()) {
        for (const std::shared_ptr<Account> &account : user->accounts())
            ownAddresses.append(account->email());
    }
    QStringList names;
    for (const QString &entry : difference(candidates, ownAddresses)) {
        // A message without a sender (or an entry with nothing to show)
        // leaves no gap in the line.
        const QString name = extractNameFromEmailString(entry);
        if (!name.trimmed().isEmpty())
            names.append(name);
    }
    return names.join(QStringLiteral(", "));
}

std::shared_ptr<Account> Thread::account() const
{
    const std::shared_ptr<User> user = Session::instance().currentUser();
    return user ? user->accountForId(accountId) : nullptr;
}

// Archive is the common fallback: a case that breaks out of the switch ends at the last return.
MailBox Thread::mailbox() const
{
    switch (box) {
    case Box::inbox:
        return MailBox(MailBox::Kind::inbox, accountId);
    case Box::archive:
        break;
    case Box::later:
        return MailBox(MailBox::Kind::readLater, accountId);
    case Box::trash:
        return MailBox(MailBox::Kind::trash, accountId);
    case Box::spam:
        return MailBox(MailBox::Kind::spam, accountId);
    case Box::list:
        // A list thread needs its listId, a signed-in user and a list of that id among the user's
        // lists. If one of them is missing, the thread is shown in archive.
        if (!listId)
            break;
        if (const std::shared_ptr<User> user = Session::instance().currentUser()) {
            for (const std::shared_ptr<List> &list : user->lists()) {
                if (list->id() == *listId)
                    return MailBox::list(list, accountId);
            }
        }
        break;
    }
    return MailBox(MailBox::Kind::archive, accountId);
}

} // namespace orvanta
