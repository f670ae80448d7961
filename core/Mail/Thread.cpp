/*
 * Reads a mail thread and its messages from JSON, writes one back, and derives the starred, sent
 * and mailbox answers from the current fields on each call. Reading is lenient: a key that yields
 * no value leaves its field at the default, so a partial object still makes a thread. The
 * constructor passes the thread's own ids down to its messages, which ties the order in which keys
 * are read.
 */
#include "Mail/Thread.h"

#include "Base/Dispatch/TimeSource.h"
#include "Base/Network/Session.h"
#include "SupportingFiles/JsonValues.h"
#include "SupportingFiles/WireDates.h"
#include "User/List.h"
#include "User/User.h"

#include <QJsonArray>

#include <algorithm>

namespace orvanta {

// Both dates start at the time source's current time, so a thread without "internal" or "sort"
// counts as dated now instead of holding an invalid date.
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
    // An unknown box name becomes archive, while an absent one leaves the member's initial value.
    if (std::optional<QString> value = jsonString(json, u"box"))
        box = boxFromRawValue(*value).value_or(Box::archive);
    listId = jsonString(json, u"list");
    // Account, id and API id have to be read before this point, because each message is built with
    // them.
    if (const std::optional<QList<QJsonObject>> objects = jsonObjectArray(json, u"messages")) {
        messages.reserve(objects->size());
        for (const QJsonObject &object : *objects)
            messages.append(Message(object, accountId, id, apiId));
        // Oldest first. The sort is stable, so messages with equal dates keep their JSON order:
        // dates 3, 1, 3 become 1, 3, 3 with the same 3 still ahead.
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
    // From here on, unset optionals are left out and not written as null.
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

// One starred message is enough; a thread without messages gives false.
bool Thread::starred() const
{
    return std::any_of(messages.begin(), messages.end(), [](const Message &message) { return message.starred; });
}

bool Thread::sent() const
{
    return std::any_of(messages.begin(), messages.end(), [](const Message &message) { return message.sent; });
}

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
    // A list thread maps to its list only while the current user still has that list. With no list
    // id, no user or no matching list, it shows up in the archive instead.
    case Box::list:
        if (!listId)
            break;
        if (const std::shared_ptr<User> user = Session::instance().currentUser()) {
            for (const std::shared_ptr<List> &list : user->lists()) {
                if (list->id() == *listId)
                    return MailBox::list(*listId, accountId);
            }
        }
        break;
    }
    return MailBox(MailBox::Kind::archive, accountId);
}

} // namespace orvanta
