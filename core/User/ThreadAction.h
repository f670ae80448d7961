#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace orvanta {

// What can be done to a thread from a swipe, a toolbar or a shortcut.
enum class ThreadAction {
    compose, // "compose"
    inbox, // "inbox"
    list, // "list"
    readLater, // "later"
    archive, // "archive"
    delete_, // "trash"
    unsubscribe, // "unsubscribe"
    markAsUnread, // "unread"
    markAsSpam, // "spam"
    star, // "star"
    none, // "none"
};

QString rawValue(ThreadAction action);
// The name the preferences show: "Move to List", "Mark as (Un)read"...
QString displayName(ThreadAction action);
// The case with exactly this raw value (case matters); none otherwise.
std::optional<ThreadAction> threadActionFromRawValue(QStringView rawValue);

} // namespace orvanta
