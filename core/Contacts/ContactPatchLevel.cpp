/*
 * Ranks a contact kind for merging; enriched records rank 1 like generated ones, although the set
 * has a separate enriched flag of 2.
 */
#include "Contacts/ContactPatchLevel.h"

namespace orvanta {

ContactPatchLevel patchLevel(ContactType type)
{
    switch (type) {
    case ContactType::team:
        return ContactPatchLevel::team;
    case ContactType::personal:
        return ContactPatchLevel::personal;
    case ContactType::enriched:
    case ContactType::computed:
    case ContactType::generated:
        break;
    }
    return ContactPatchLevel::generated;
}

} // namespace orvanta
