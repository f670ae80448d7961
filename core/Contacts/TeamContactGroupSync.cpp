/*
 * Runs the shared sync only while a team is known, under a checkpoint name that differs for each
 * team.
 */
#include "Contacts/TeamContactGroupSync.h"

namespace orvanta {

void TeamContactGroupSync::sync(bool full)
{
    if (!team())
        return;
    InitialAPISync::sync(full);
}

QString TeamContactGroupSync::apiHistoryName() const
{
    return QStringLiteral("team-") + resourceName() + QLatin1Char('-') + team().value_or(QString());
}

void TeamContactGroupSync::start()
{
    followUserTeam();
}

} // namespace orvanta
