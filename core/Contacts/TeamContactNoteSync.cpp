/*
 * Lets the note sync run only when a team is known, and puts that team into the checkpoint's name.
 */
#include "Contacts/TeamContactNoteSync.h"

namespace orvanta {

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
