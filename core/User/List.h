#pragma once

#include "Base/Store/Predicate.h"
#include "SupportingFiles/Guarded.h"
#include "User/ListStatus.h"
#include "User/Sublists.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace orvanta {

// One of the user's mail lists: a folder of threads the service keeps, its
// name a path of components separated by "/". Shared by reference
// (std::shared_ptr) between the user record, the stores and the screens;
// every field may be read and written from any thread.
//
// Lists nest by name: a list is below another when its name begins with the
// other's name and "/". Nesting is never stored: the nesting queries read the
// signed-in user's lists at each call (none with nobody signed in), so a
// rename or removal shows at the next call. A path component that names no
// list is no level of its own: with A and A/B/C but no A/B, A/B/C sits
// directly below A and shows as "B/C".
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

    // How many proper prefixes of the name (whole components) name one of
    // the user's lists; 0 for a top-level list.
    int level() const;
    bool isSublist() const { return level() > 0; }
    // The list bearing the longest proper prefix that names a list (the last
    // of the user's lists with that name); null when there is none.
    std::shared_ptr<List> parentList() const;
    // The name below the nearest list that bears a prefix of it; the whole
    // name when there is none.
    QString displayName() const;
    // The user's lists below this one, in the user's order: one level below
    // (children) or at any depth (descendents), whatever their status.
    std::vector<std::shared_ptr<List>> sublists(Sublists which) const;
    // Whether a child is not being deleted.
    bool hasSubLists() const;
    // The threads of this list and every list below it (entity "Thread"):
    // one OR of "listId == %@" over the descendents and, with includeSelf,
    // this list last; with read, ANDed after "read == %@". Ids are bound.
    Predicate predicate(bool includeSelf = true, std::optional<bool> read = std::nullopt) const;

    // Same id, name, dates to the millisecond, colour and status; hide takes
    // no part.
    friend bool operator==(const List &a, const List &b);
    // The sidebar's tree order of names: compared lower-cased character by
    // character with "/" before every other character, so a list comes right
    // before its sublists; a tie is broken by the names as they are.
    friend bool operator<(const List &a, const List &b);
    friend bool operator>(const List &a, const List &b) { return b < a; }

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
