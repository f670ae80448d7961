/*
 * Holds the contact sync back until a team is known, and names its checkpoint after that team.
 */
#include "Contacts/TeamContactSync.h"

namespace orvanta {

void TeamContactSync::sync(bool full)
{
    if (!team())
        return;
    InitialContactSync::sync(full);
}

QString TeamContactSync::apiHistoryName() const
{
    return QStringLiteral("team-") + resourceName() + QLatin1Char('-') + team().value_or(QString());
}

void TeamContactSync::start()
{
    followUserTeam();
}

} // namespace orvanta
