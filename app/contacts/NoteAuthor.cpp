/*
 * Works out who wrote a note from the current team and the signed-in user, then words it for a
 * row. The result is a snapshot of both stores, to be made again when either changes. It does not
 * keep the note, so line needs the same note passed in again.
 */
#include "contacts/NoteAuthor.h"

#include "Contacts/ContactNote.h"
#include "Team/TeamMember.h"
#include "Team/TeamStore.h"
#include "User/Session/UserStore.h"
#include "User/Team.h"
#include "User/User.h"

namespace orvanta {

NoteAuthor NoteAuthor::of(const ContactNote &note, const TeamStore &teams, const UserStore &users)
{
    NoteAuthor author;
    const std::shared_ptr<User> user = users.currentUser();
    const QString userId = user ? user->id() : QString();
    const std::optional<Team> team = teams.currentTeam();
    std::optional<TeamMember> member;
    if (team && !note.user.isEmpty())
        member = teams.getTeamMember(team->id, note.user);
    if (member) {
        // An absent user id differs from every member's.
        author.own = !userId.isEmpty() && member->id == userId;
        if (!author.own)
            author.memberName = member->firstName + QLatin1Char(' ') + member->lastName;
    } else {
        // With no stored member the ids are compared directly: note user "u7" is own for signed-in
        // "u7", but not when nobody is signed in.
        author.own = note.user.isEmpty() || (!userId.isEmpty() && note.user == userId);
    }
    author.userIsAdmin = team && user && user->isAdmin(*team);
    return author;
}

QString NoteAuthor::line(const ContactNote &note, bool addedANote) const
{
    if (own) {
        const bool isPrivate = !note.team || note.team->isEmpty();
        return QStringLiteral("You added a ") + (isPrivate ? QStringLiteral("private note") : QStringLiteral("note"));
    }
    const QString who = memberName.isEmpty() ? QStringLiteral("A team member") : memberName;
    return addedANote ? who + QStringLiteral(" added a note") : who;
}

} // namespace orvanta
