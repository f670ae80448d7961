#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace orvanta {

// A notification for the user, carried by a "Notification" notice of the
// realtime service. Built leniently: each field takes its key only when it
// holds a value of the field's JSON kind, and keeps its default otherwise.
//
// | field   | key     | default |
// |---------|---------|---------|
// | type    | "type"  | "mail"  |
// | sound   | "sound" | false   |
// | title   | "title" | empty   |
// | message | "body"  | empty   |
// | first   | "first" | absent  |
// | thread  | "thread"| absent  |
struct RealTimeNotification {
    RealTimeNotification() = default;
    explicit RealTimeNotification(const QJsonObject &json);

    QString type = QStringLiteral("mail");
    bool sound = false;
    QString title;
    QString message;
    std::optional<bool> first;
    std::optional<QString> thread; // the thread the notification is about

    friend bool operator==(const RealTimeNotification &, const RealTimeNotification &) = default;
};

} // namespace orvanta
