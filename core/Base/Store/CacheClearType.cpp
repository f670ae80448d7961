/*
 * Reads a payload through std::get_if, which gives null unless that alternative is held, so any
 * other kind of clear yields nullopt.
 */
#include "Base/Store/CacheClearType.h"

namespace orvanta {

std::optional<QString> CacheClearType::teamId() const
{
    const auto *team = std::get_if<Team>(&m_value);
    if (!team)
        return std::nullopt;
    return team->teamId;
}

std::optional<ContactType> CacheClearType::contactType() const
{
    const auto *contacts = std::get_if<Contacts>(&m_value);
    if (!contacts)
        return std::nullopt;
    return contacts->type;
}

} // namespace orvanta
