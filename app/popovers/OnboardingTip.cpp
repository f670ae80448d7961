/*
 * Answers questions about a hint from one constant table that has a row for each kind. A tip
 * carries only its Kind: the getters reach the row by position through rowOf(), while
 * fromRawValue() searches by key. action() turns the row into a closure that emits a hotkey
 * command, closes the tooltip, or both. isShown() and markShown() meet at the user-defaults key
 * built by defaultsKey(), and markShown() may also hand a changed onboarding record to the user
 * store.
 */
#include "popovers/OnboardingTip.h"

#include "popovers/TooltipViewController.h"
#include "state/HotkeyStore.h"
#include "state/UserDefaults.h"

#include "User/Session/UserStore.h"

#include <array>

namespace orvanta {

namespace {

using Kind = OnboardingTip::Kind;
using Flag = bool Onboarding::*;

// One hint as plain data. The text pointers refer to string literals, so nothing here is owned or
// freed. In a row without a button, command is empty and closesTooltip is false.
struct Row {
    Kind kind;
    // Part of the stored defaults key, so changing it makes an already shown hint count as new. It
    // need not equal the enumerator's name: BlockTracking has "Block Tracking", with a space.
    const char *rawValue;
    const char *title;
    const char *message;
    bool onDemand;
    const char *buttonTitle; // null: no button
    // Empty in a row with a button means that the button only closes the tooltip, as for
    // ActivityFeed.
    std::optional<HotkeyStoreAction::Kind> command;
    bool closesTooltip;
    Popover::Edge edge;
    Flag flag; // null: the service does not track the kind
};

// The edges are the anchor's sides in window terms: above it, below it, left.
constexpr auto above = Popover::Edge::top;
constexpr auto below = Popover::Edge::bottom;
constexpr auto leftOf = Popover::Edge::left;
using Command = HotkeyStoreAction::Kind;

// Rows must stand in the order of Kind, because rowOf() uses the enumerator's value as the index.
// A new kind needs its enumerator, kindCount and its row changed together. Too many rows do not
// compile, but too few do: the rest are zeroed and claim to be FollowUpReminder, the kind with
// value 0.
const std::array<Row, OnboardingTip::kindCount> &rows()
{
    // Built on the first call and kept until the program ends, so references to its rows stay
    // valid.
    static const std::array<Row, OnboardingTip::kindCount> table { {
        { Kind::FollowUpReminder, "FollowUpReminder", "Follow Up Reminders",
            "Schedule this message to return to your inbox if no one replies!", true, "Try it!",
            Command::followUpReminder, true, above, &Onboarding::followUpGem },
        { Kind::Unsubscribe, "Unsubscribe", "Want less of these? \U0001F6AB",
            "Click here any time you'd like to instantly unsubscribe from mailing lists like this one!", true, nullptr,
            std::nullopt, false, above, &Onboarding::unsubscribeGem },
        { Kind::ViewTracks, "ViewTracks", "View Tracks",
            "Hover to see who's read your last message and when it was read!", false, nullptr, std::nullopt, false,
            above, nullptr },
        { Kind::SendLater, "SendLater", "It's getting late... \U0001F319",
            "Did you know emails can be 75% more likely to be read in the morning? Try using Send Later to increase "
            "your open rate!",
            true, "Try it!", Command::sendLater, true, above, &Onboarding::sendLaterGem },
        { Kind::ShareLink, "ShareLink", "Need this email elsewhere? \U0001F517",
            "Create a direct link to this email to share it anywhere!", true, nullptr, std::nullopt, false, above,
            &Onboarding::shareLinkGem },
        { Kind::CalInvite, "CalInvite", "Calendar Invites! \U0001F4C6", "Send a calendar invite with this email!", true,
            "Try it!", Command::calendarInvite, true, above, &Onboarding::calInviteGem },
        { Kind::TextFormatting, "TextFormatting", "Text Formatting! \u270D\U0001F3FD",
            "Use this button any time you'd like to adjust the text formatting on your messages!", true, nullptr,
            std::nullopt, false, above, &Onboarding::textFormattingGem },
        { Kind::MessageTemplate, "MessageTemplate", "Message Templates \U0001F4DD",
            "Save time by creating reusable Message Templates!", true, "Try it!", Command::openTemplates, false, above,
            &Onboarding::accessMessageTemplateGem },
        { Kind::SaveMessageTemplate, "SaveMessageTemplate", "Save this draft as a Template \U0001F4DD",
            "Save your draft as a Message Template to quickly reuse it again later.", true, "Try it!",
            Command::saveTemplate, true, above, &Onboarding::saveMessageTemplateGem },
        { Kind::MessageTemplatePreference, "MessageTemplatePreference", "Message Templates!",
            "Create templates to easily reuse commonly sent messages!", false, nullptr, std::nullopt, false, above,
            nullptr },
        { Kind::ActivityFeed, "ActivityFeed", "Success! \U0001F680",
            "Your Activity Feed shows when messages have been read, clicked, or downloaded.", true, "Got it!",
            std::nullopt, true, leftOf, &Onboarding::activityFeed },
        { Kind::AutoBcc, "AutoBcc", "Auto-BCC!", "Automatically copy outgoing messages to your CRM!", false, nullptr,
            std::nullopt, false, above, nullptr },
        { Kind::BlockTracking, "Block Tracking", "Email Tracking Blocked",
            "Orvanta has blocked this message's attempt to track when it's been read.", false, nullptr, std::nullopt,
            false, above, nullptr },
        { Kind::ContactProfile, "Contact Profile", "Contact Profiles",
            "View a contact's social links, profile information, and their previous interactions with you!", false,
            nullptr, std::nullopt, false, above, nullptr },
        { Kind::Vuradadu, "Vuradadu", "New! Orvanta Vuradadu!",
            "Send Campaigns and view Analytics from the Vuradadu tab", false, nullptr, std::nullopt, false, above,
            nullptr },
        { Kind::Contacts, "Contacts", "New! Contacts \U0001F4C7 ", "Manage your contacts and create Contact Groups!",
            false, nullptr, std::nullopt, false, above, nullptr },
        { Kind::OnboardingSend, "OnboardingSend", "Send your first message!",
            "Click to send your first message. You'll get notified when your email has been read!", true, nullptr,
            std::nullopt, false, below, nullptr },
        { Kind::ContactNotes, "Contact Notes", "Contact Notes! \U0001F4DD",
            "Leave notes and reminders on a contact for you or a team member!", true, nullptr, std::nullopt, false,
            above, &Onboarding::composeNoteGem },
    } };
    return table;
}

const Row &rowOf(Kind kind)
{
    // ShareLink, for example, is the fifth enumerator with value 4, and so reads the fifth row.
    const Row &row = rows()[static_cast<size_t>(kind)];
    // Catches a table out of step with the enum, but only in builds with assertions on; elsewhere
    // a misplaced row would give another hint's texts.
    Q_ASSERT(row.kind == kind);
    return row;
}

} // namespace

std::optional<OnboardingTip> OnboardingTip::fromRawValue(const QString &rawValue)
{
    for (const Row &row : rows()) {
        if (rawValue == QString::fromUtf8(row.rawValue))
            return OnboardingTip(row.kind);
    }
    return std::nullopt;
}

QString OnboardingTip::rawValue() const
{
    return QString::fromUtf8(rowOf(m_kind).rawValue);
}

QString OnboardingTip::title() const
{
    // The literals hold emoji, so they must be decoded as UTF-8.
    return QString::fromUtf8(rowOf(m_kind).title);
}

QString OnboardingTip::message() const
{
    return QString::fromUtf8(rowOf(m_kind).message);
}

std::optional<QString> OnboardingTip::buttonTitle() const
{
    const Row &row = rowOf(m_kind);
    // The same null test decides in action(), so a title and an action are present or absent
    // together.
    if (!row.buttonTitle)
        return std::nullopt;
    return QString::fromUtf8(row.buttonTitle);
}

std::function<void()> OnboardingTip::action() const
{
    const Row &row = rowOf(m_kind);
    // An empty function: callers must test it first, since calling it throws
    // std::bad_function_call.
    if (!row.buttonTitle)
        return {};
    // Captures copies of two values instead of this, so the closure may outlive the tip it came
    // from.
    return [command = row.command, closes = row.closesTooltip] {
        // The command goes out before the popover closes. SendLater does both, MessageTemplate
        // only emits, and ActivityFeed only closes.
        if (command)
            HotkeyStore::sharedInstance().emit(HotkeyStoreAction(*command));
        if (closes)
            TooltipViewController::popover().close();
    };
}

Popover::Edge OnboardingTip::preferredEdge() const
{
    return rowOf(m_kind).edge;
}

bool OnboardingTip::isOnDemand() const
{
    return rowOf(m_kind).onDemand;
}

QString OnboardingTip::defaultsKey() const
{
    return QStringLiteral("OnboardingTip-") + rawValue();
}

bool OnboardingTip::isShown() const
{
    // A key that was never written reads as false, so a hint starts out as not shown.
    return app::userDefaults()->value(defaultsKey(), false).toBool();
}

void OnboardingTip::markShown(UserStore &userStore) const
{
    if (m_kind == Kind::BlockTracking)
        return;
    // Written before the record is looked at, so the hint counts as shown on this computer even
    // when no onboarding record is known.
    app::userDefaults()->setValue(defaultsKey(), true);
    std::optional<Onboarding> onboarding = UserStore::onboarding();
    const Flag flag = rowOf(m_kind).flag;
    // A kind with a null flag stops here as well: ViewTracks is recorded only locally.
    if (!onboarding || !flag)
        return;
    (*onboarding).*flag = true;
    // The flag was set in a local copy, so it reaches the store only through this call. The whole
    // record is passed, with the other flags as they were when read.
    userStore.updateOnboarding(*onboarding);
}

} // namespace orvanta
