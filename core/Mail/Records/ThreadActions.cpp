// What can be done to a thread from a swipe, and which thread lists it
// belongs in.
#include "Mail/Records/Thread.h"

#include "Mail/Records/ThreadsDataSourceMode.h"
#include "SupportingFiles/EmailAddressHelpers.h"
#include "User/Preferences.h"

#include <algorithm>

namespace orvanta {

namespace {

ThreadAction turned(ThreadAction action, ThreadAction from, ThreadAction to)
{
    // Swaps one action and lets every other through, so a preference set to something else keeps
    // its meaning in any box.
    return action == from ? to : action;
}

} // namespace

// The array position is the gesture, so the order of each list matters: long right, short right,
// short left, long left.
std::array<ThreadAction, 4> Thread::threadActions() const
{
    const Preferences::Settings swipes = Preferences::sharedPreferences()->settings();
    switch (box) {
    case Box::inbox:
    case Box::list:
        return { swipes.swipeLongRight, swipes.swipeShortRight, swipes.swipeShortLeft, swipes.swipeLongLeft };
    // The short right swipe is fixed to inbox here. The user's short right choice moves to the
    // long right swipe, and swipeLongRight goes unused.
    case Box::later:
        return { swipes.swipeShortRight, ThreadAction::inbox, swipes.swipeShortLeft, swipes.swipeLongLeft };
    case Box::archive: {
        // In the archive, an action that would archive deletes instead.
        const auto turn
            = [](ThreadAction action) { return turned(action, ThreadAction::archive, ThreadAction::delete_); };
        // With short right set to archive and short left to delete_, the result starts delete_,
        // inbox, delete_.
        return { turn(swipes.swipeShortRight), ThreadAction::inbox, turn(swipes.swipeShortLeft),
            turn(swipes.swipeLongLeft) };
    }
    // The reverse of the archive's turn: a preference of delete_ becomes archive, as the thread is
    // already out of the way.
    case Box::trash:
    case Box::spam: {
        const auto turn
            = [](ThreadAction action) { return turned(action, ThreadAction::delete_, ThreadAction::archive); };
        return { turn(swipes.swipeShortRight), ThreadAction::inbox, turn(swipes.swipeShortLeft),
            turn(swipes.swipeLongLeft) };
    }
    }
    // Reached only by a box value outside the cases above; four times none keeps the array full.
    return { ThreadAction::none, ThreadAction::none, ThreadAction::none, ThreadAction::none };
}

bool Thread::belongs(const ThreadsDataSourceMode &mode) const
{
    if (status == Status::meta)
        return false;
    switch (mode.kind) {
    case ThreadsDataSourceMode::Kind::mail: {
        if (!mode.mailbox)
            return false;
        // Filters come before the mailbox kind, so a starred thread that is fully read stays out
        // of an unread-filtered starred list.
        if (mode.filters.contains(ThreadsDataSourceModeFilter::unread) && read())
            return false;
        switch (mode.mailbox->kind()) {
        case MailBox::Kind::starred:
            return starred();
        case MailBox::Kind::sent:
            return sent();
        case MailBox::Kind::followUp:
            return waiting.has_value();
        default:
            return mode.mailbox->contains(mailbox());
        }
    }
    case ThreadsDataSourceMode::Kind::interactions: {
        if (!mode.contactEmail)
            return false;
        if (mode.attachmentsOnly && !hasAttachments())
            return false;
        // The contact's address alone, lower-cased, as its threads are
        // fetched: a contact stored with a display name or capitals still
        // matches its own threads.
        const QString address = extractEmailString(*mode.contactEmail, true);
        // These are the last message's participants alone. A substring is enough, so an entry with
        // a display name around the address matches.
        const QStringList all = participants();
        return std::any_of(all.begin(), all.end(),
            [&](const QString &participant) { return participant.toLower().contains(address); });
    }
    case ThreadsDataSourceMode::Kind::search:
        if (box == Box::trash || box == Box::spam)
            return false;
        // A mailbox without an account id searches across accounts, and then no thread is turned
        // away here.
        if (mode.mailbox && mode.mailbox->accountId() && *mode.mailbox->accountId() != accountId)
            return false;
        // The match is exact, case included, and a thread no search has returned has no lastQuery
        // and stays out.
        return lastQuery && *lastQuery == mode.query;
    case ThreadsDataSourceMode::Kind::drafts:
    case ThreadsDataSourceMode::Kind::sendLater:
    case ThreadsDataSourceMode::Kind::none:
        return false;
    }
    return false;
}

} // namespace orvanta
