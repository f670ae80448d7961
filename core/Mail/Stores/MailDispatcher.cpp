/*
 * Turns operations on a thread into commits and emits them as mail actions, which newCommits()
 * unwraps for subscribers. Each handler starts from threadCommit(), adds the request's params and,
 * where it has them, undoParams, and ends in announce(). The thread is only read, and undo values
 * come from it, so it must still hold its state from before the operation when a handler is
 * called.
 */
#include "Mail/Stores/MailDispatcher.h"

#include "Base/Commits/Committable.h"
#include "Base/Network/Session.h"
#include "Mail/Records/Thread.h"
#include "Observables/ObservableOperators.h"
#include "Reporting/Analytics.h"
#include "SupportingFiles/WireDates.h"
#include "User/Preferences.h"
#include "User/User.h"

#include <QJsonArray>

namespace orvanta {

namespace {

const QString boxKey = QStringLiteral("box");
const QString listKey = QStringLiteral("list");
const QString messagesKey = QStringLiteral("messages");
const QString readKey = QStringLiteral("read");
const QString starredKey = QStringLiteral("starred");
const QString whenKey = QStringLiteral("when");

// A thread commit with the fields every operation shares.
Commit threadCommit(const Thread &thread, HTTPMethod method)
{
    Commit commit;
    commit.accountId = thread.accountId;
    commit.status = CommitStatus::Ready;
    commit.method = method;
    commit.url = resourcePath(ResourceType::Thread, thread.id, std::nullopt, 2);
    commit.resourceType = ResourceType::Thread;
    commit.resourceId = thread.id;
    return commit;
}

// One entry per message: its id and what flag gives it.
template<class Flag> QJsonArray messageEntries(const QList<Thread::Message> &messages, Flag flag)
{
    QJsonArray entries;
    for (const Thread::Message &message : messages) {
        QJsonObject entry = flag(message);
        // Inserted after flag has run, so the message's own id replaces any "id" that flag might
        // return.
        entry.insert(QStringLiteral("id"), message.id);
        entries.append(entry);
    }
    return entries;
}

QJsonArray readEntries(const QList<Thread::Message> &messages, bool read)
{
    return messageEntries(messages, [read](const Thread::Message &) { return QJsonObject { { readKey, read } }; });
}

// Captures the flags as they stand, for undo: messages a (read) and b (unread) give true for a and
// false for b, where readEntries() would give both the same value.
QJsonArray ownReadEntries(const QList<Thread::Message> &messages)
{
    return messageEntries(messages, [](const Thread::Message &message) {
        return QJsonObject { { readKey, message.read } };
    });
}

MarkReadOnPreference markReadOn()
{
    if (const std::shared_ptr<User> user = Session::instance().currentUser()) {
        if (const std::shared_ptr<Preferences> preferences = user->preferences())
            return preferences->settings().markReadOn;
    }
    // Reached with no signed-in user or no preferences; the setting then is whatever Preferences
    // yields for an empty object.
    return Preferences(QJsonObject()).settings().markReadOn;
}

void trackThreadOperation(const QString &box)
{
    Analytics::sharedInstance().track(AnalyticsEvent::ThreadOperation, QVariantMap { { boxKey, box } });
}

} // namespace

// The filter passes every action while newCommit is the one kind; it keeps a kind added later out
// of this stream.
Observable<Commit> MailDispatcher::newCommits() const
{
    return filter([](const MailAction &action) {
        return action.kind == MailAction::Kind::newCommit;
    }).map([](const MailAction &action) { return action.commit; });
}

Commit MailDispatcher::announce(Commit commit)
{
    // Passes a copy, because the same commit is returned to the caller afterwards; moving it here
    // would leave the return value emptied.
    emit(MailAction::newCommit(commit));
    return commit;
}

Commit MailDispatcher::handleMove(const Thread &thread, const MailBox &to)
{
    const MailBox from = thread.mailbox();
    QJsonObject params { { boxKey, to.apiLabel() } };
    QJsonObject undoParams { { boxKey, from.apiLabel() } };
    // Marking as read on archive applies to any target the archive mailbox contains, not just the
    // archive itself. Undo restores each message's own flag, so a partly read thread does not come
    // back wholly read.
    if (markReadOn() == MarkReadOnPreference::archive && MailBox(MailBox::Kind::archive).contains(to)) {
        params.insert(messagesKey, readEntries(thread.messages, true));
        undoParams.insert(messagesKey, ownReadEntries(thread.messages));
    }
    if (thread.when) {
        params.insert(whenKey, QString());
        undoParams.insert(whenKey, toISO8601String(*thread.when));
    }
    // Covers a read-later thread that has no when; for one with a date the key is already there
    // and is set to the same value again.
    if (from.kind() == MailBox::Kind::readLater)
        params.insert(whenKey, QString());
    // Must come before the target's list is set: moving from list A to list B first blanks the
    // key, then writes B over it, while undo keeps A. In the opposite order the blank would
    // replace B.
    if (from.kind() == MailBox::Kind::list) {
        params.insert(listKey, QString());
        undoParams.insert(listKey, from.listId().value_or(QString()));
    }
    if (to.kind() == MailBox::Kind::list)
        params.insert(listKey, to.listId().value_or(QString()));

    Commit commit = threadCommit(thread, HTTPMethod::patch);
    // Set by the two moving handlers, this one and handleLater(); the others leave the commit's
    // default.
    commit.canUndo = true;
    commit.params = params;
    commit.undoParams = undoParams;
    commit.identifier = QStringLiteral("move-") + from.compareCode() + QStringLiteral("-to-") + to.compareCode();
    commit.descriptionString = QStringLiteral("Moved to ") + to.displayName();
    trackThreadOperation(to.displayName());
    return announce(std::move(commit));
}

// Unlike handleMove(), this leaves the messages' read flags out of both params and undoParams.
Commit MailDispatcher::handleLater(const Thread &thread, const QDateTime &until)
{
    const MailBox from = thread.mailbox();
    const MailBox later(MailBox::Kind::readLater);
    QJsonObject params { { boxKey, later.apiLabel() }, { whenKey, toISO8601String(until) } };
    QJsonObject undoParams { { boxKey, from.apiLabel() } };
    // Rescheduling keeps the old date for undo: a thread due on 1 May and put off to 8 May sends 8
    // May and undoes to 1 May, with the same box in both.
    if (from.kind() == MailBox::Kind::readLater && thread.when)
        undoParams.insert(whenKey, toISO8601String(*thread.when));
    if (from.kind() == MailBox::Kind::list) {
        params.insert(listKey, QString());
        undoParams.insert(listKey, from.listId().value_or(QString()));
    }

    Commit commit = threadCommit(thread, HTTPMethod::patch);
    commit.canUndo = true;
    commit.params = params;
    commit.undoParams = undoParams;
    // The target is always read later, so its part of the identifier is fixed text.
    commit.identifier = QStringLiteral("move-") + from.compareCode() + QStringLiteral("-to-later");
    commit.descriptionString = QStringLiteral("Moved to ") + later.displayName();
    trackThreadOperation(later.displayName());
    return announce(std::move(commit));
}

Commit MailDispatcher::handleReadStatus(const Thread &thread, bool read)
{
    // Unread marks only the newest message: that makes the thread unread and
    // leaves the older messages as they are.
    const QList<Thread::Message> marked
        = read || thread.messages.isEmpty() ? thread.messages : QList { thread.messages.last() };
    // With messages a, b and c, marking read sends entries for all three and marking unread sends
    // only c. This counts on the list ending with the newest message, the order in which
    // managedObject() stores it. An empty list is passed on as it is, since last() needs an
    // element.
    Commit commit = threadCommit(thread, HTTPMethod::patch);
    commit.params = QJsonObject { { readKey, read }, { messagesKey, readEntries(marked, read) } };
    // Each message's own flag, so that rolling back a rejected commit leaves
    // every message as it was.
    commit.undoParams = QJsonObject { { messagesKey, ownReadEntries(thread.messages) } };
    commit.identifier = QStringLiteral("thread-") + (read ? QStringLiteral("read") : QStringLiteral("unread"));
    if (read)
        Analytics::sharedInstance().track(AnalyticsEvent::ThreadRead);
    else
        Analytics::sharedInstance().track(AnalyticsEvent::ThreadUnread);
    return announce(std::move(commit));
}

// Gives every message the same star but records each one's own for undo: if only a of a and b was
// starred, starring sends true for both and undo sends true for a and false for b.
Commit MailDispatcher::handleStar(const Thread &thread, bool star)
{
    Commit commit = threadCommit(thread, HTTPMethod::patch);
    commit.params = QJsonObject { { messagesKey, messageEntries(thread.messages, [star](const Thread::Message &) {
                                       return QJsonObject { { starredKey, star } };
                                   }) } };
    commit.undoParams = QJsonObject { { messagesKey, messageEntries(thread.messages, [](const Thread::Message &m) {
                                           return QJsonObject { { starredKey, m.starred } };
                                       }) } };
    commit.identifier = QStringLiteral("thread-") + (star ? QStringLiteral("star") : QStringLiteral("unstar"));
    return announce(std::move(commit));
}

// Sends the flags the messages already have together with "repair", so no flag changes by this
// request and no undoParams are filled in.
Commit MailDispatcher::handleAssist(const Thread &thread)
{
    Commit commit = threadCommit(thread, HTTPMethod::patch);
    commit.params = QJsonObject {
        { QStringLiteral("id"), thread.id },
        { messagesKey,
            messageEntries(thread.messages,
                [](const Thread::Message &message) {
                    return QJsonObject { { readKey, message.read }, { starredKey, message.starred } };
                }) },
        { QStringLiteral("repair"), true },
    };
    return announce(std::move(commit));
}

// The method and the thread's URL say everything, so no params are added. The underscore is there
// because delete is a C++ keyword.
Commit MailDispatcher::delete_(const Thread &thread)
{
    return announce(threadCommit(thread, HTTPMethod::delete_));
}

} // namespace orvanta
