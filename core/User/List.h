#pragma once

#include "SupportingFiles/Guarded.h"
#include "User/ListStatus.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace orvanta {

// One of the user's mail lists: a folder of threads the service keeps, its
// name a path of components separated by "/". Shared by reference
// (std::shared_ptr) between the user record, the stores and the screens;
// every field may be read and written from any thread.
class List {
public:
    // An empty id (not yet created at the service) and an empty name.
    List();
    explicit List(const QString &name, const std::optional<QString> &color = std::nullopt);
    // "id", "name" and "color" when strings, "hide" when a Boolean, "created"
    // and "updated" when ISO 8601 dates, "status" when one of its raw values;
    // the values of a new list otherwise.
    explicit List(const QJsonObject &json);
    List(const List &) = delete;
    List &operator=(const List &) = delete;

    QString id() const;
    void setId(const QString &id);
    QString name() const;
    void setName(const QString &name);
    QDateTime createdDate() const;
    void setCreatedDate(const QDateTime &date);
    QDateTime updatedDate() const;
    void setUpdatedDate(const QDateTime &date);
    std::optional<QString> color() const;
    void setColor(const std::optional<QString> &color);
    bool hide() const;
    void setHide(bool hide);
    ListStatus status() const;
    void setStatus(ListStatus status);

    // "id", "name", "hide", "created", "updated" (with milliseconds, UTC) and
    // "status"; "color" when there is one.
    QJsonObject json() const;

    // Same id, name, dates to the millisecond, colour and status; hide takes
    // no part.
    friend bool operator==(const List &a, const List &b);

private:
    struct Fields {
        QString id;
        QString name;
        QDateTime createdDate;
        QDateTime updatedDate;
        std::optional<QString> color;
        bool hide = false;
        ListStatus status = ListStatus::ok;
    };

    Guarded<Fields> m_fields;
};

} // namespace orvanta
