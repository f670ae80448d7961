#pragma once

#include "Base/Store/ContactType.h"

#include <QString>

#include <optional>
#include <variant>

namespace orvanta {

// What Cache::clear() throws away, from one team's shared templates up to the
// whole store:
//   team(id)        the templates and key-value records of one team
//   contacts(type)  the contacts of one kind, with every computed contact
//   apiQuery()      the paging records of thread queries
//   history()       the synchronised records of the user and their checkpoints
//   nuke()          the whole store, by deleting its files
class CacheClearType {
public:
    enum class Kind { team, contacts, apiQuery, history, nuke };

    static CacheClearType team(QString teamId) { return CacheClearType(Team { std::move(teamId) }); }
    static CacheClearType contacts(ContactType type) { return CacheClearType(Contacts { type }); }
    static CacheClearType apiQuery() { return CacheClearType(ApiQuery {}); }
    static CacheClearType history() { return CacheClearType(History {}); }
    static CacheClearType nuke() { return CacheClearType(Nuke {}); }

    Kind kind() const { return Kind(m_value.index()); }
    // The payloads; none for the other cases.
    std::optional<QString> teamId() const;
    std::optional<ContactType> contactType() const;

    friend bool operator==(const CacheClearType &, const CacheClearType &) = default;

private:
    struct Team {
        QString teamId;
        friend bool operator==(const Team &, const Team &) = default;
    };
    struct Contacts {
        ContactType type;
        friend bool operator==(const Contacts &, const Contacts &) = default;
    };
    struct ApiQuery {
        friend bool operator==(const ApiQuery &, const ApiQuery &) = default;
    };
    struct History {
        friend bool operator==(const History &, const History &) = default;
    };
    struct Nuke {
        friend bool operator==(const Nuke &, const Nuke &) = default;
    };
    // In the order of Kind.
    using Value = std::variant<Team, Contacts, ApiQuery, History, Nuke>;

    explicit CacheClearType(Value value)
        : m_value(std::move(value))
    {
    }

    Value m_value;
};

} // namespace orvanta
