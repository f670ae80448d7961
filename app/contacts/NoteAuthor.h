#pragma once

#include <QString>

namespace orvanta {

class TeamStore;
class UserStore;
struct ContactNote;

// Who wrote a note, as its rows tell it. The note is the user's own when its
// author is a member of the current team who is the signed-in user or, with
// no such member stored, when it names no author or names the user. Anyone
// else is a team member: by name when stored, else unnamed. A note is never
// taken for the user's own only because its author is unknown here.
struct NoteAuthor {
    bool own = false;
    // The stored member's first and last name; empty when unknown.
    QString memberName;
    // Whether the signed-in user administers the current team.
    bool userIsAdmin = false;

    static NoteAuthor of(const ContactNote &note, const TeamStore &teams, const UserStore &users);

    // "You added a private note" / "You added a note", the member's name,
    // or "A team member"; with addedANote the last two end in " added a
    // note".
    QString line(const ContactNote &note, bool addedANote) const;
    // Own notes, and every note for an administrator.
    bool mayDelete() const { return own || userIsAdmin; }
};

} // namespace orvanta
