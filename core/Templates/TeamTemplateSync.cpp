#include "Templates/TeamTemplateSync.h"

namespace orvanta {

void TeamTemplateSync::sync(bool full)
{
    if (!team())
        return;
    APISync::sync(full);
}

QString TeamTemplateSync::apiHistoryName() const
{
    return QStringLiteral("templates-team-") + team().value_or(QString());
}

std::optional<Observable<HistorySyncAction>> TeamTemplateSync::historySyncInstance() const
{
    return dependencies().teamHistory ? dependencies().teamHistory() : std::nullopt;
}

void TeamTemplateSync::start()
{
    // The team first, so the first refresh already asks for the team's pass.
    followUserTeam();
    APISync::start();
}

} // namespace orvanta
