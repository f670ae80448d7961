#include "Contacts/TeamContactNoteSync.h"

namespace orvanta {

TeamContactNoteSync &TeamContactNoteSync::instance()
{
    static auto *const engine
        = new std::shared_ptr<TeamContactNoteSync>(create<TeamContactNoteSync>()); // never released
    return **engine;
}

void TeamContactNoteSync::sync(bool full)
{
    if (!team())
        return;
    InitialContactNoteSync::sync(full);
}

QString TeamContactNoteSync::apiHistoryName() const
{
    return QStringLiteral("team-") + resourceName() + QLatin1Char('-') + team().value_or(QString());
}

void TeamContactNoteSync::start()
{
    followUserTeam();
}

} // namespace orvanta
