/*
 * Maps usage events to the texts the service receives and back, through one constant table read in
 * both directions. Analytics calls rawValue() for the events it tracks or delivers and posts the
 * text as the body's "name", so MessageSent travels as "Message Sent". Both functions read the
 * same rows, so the two directions cannot drift apart.
 */
#include "SupportingFiles/AnalyticsEvent.h"

#include "SupportingFiles/EnumTable.h"

namespace orvanta {

namespace {

// The texts are wire values, not labels: changing one changes the event name the service gets.
// Some cannot be derived from the enumerator, such as "User Logged Out" for LoggedOut, "App was
// quit" for QuitApp and "autoBcc" for AutoBCC, so take the text from here rather than from the
// name.
constexpr EnumTable<AnalyticsEvent, 41> analyticsEventTable { {
    { AnalyticsEvent::CalendarInviteCreated, u"Calendar Invite Created" },
    { AnalyticsEvent::DraftCreated, u"Draft Created" },
    { AnalyticsEvent::MessageSent, u"Message Sent" },
    { AnalyticsEvent::ThreadOperation, u"Thread Operation" },
    { AnalyticsEvent::ThreadRead, u"Thread Read" },
    { AnalyticsEvent::ThreadUnread, u"Thread Unread" },
    { AnalyticsEvent::Unsubscribed, u"Unsubscribed" },
    { AnalyticsEvent::DefaultMessageTracking, u"Default Message Tracking" },
    { AnalyticsEvent::SetGmailFilters, u"Set Gmail Filters" },
    { AnalyticsEvent::SetDockCount, u"Set Dock Count" },
    { AnalyticsEvent::SetTabCount, u"Set Tab Count" },
    { AnalyticsEvent::SetUnsubscribeBehavior, u"Set Unsubscribe Behavior" },
    { AnalyticsEvent::SetDefaultFromAddress, u"Set Default From Address" },
    { AnalyticsEvent::SetCompactMode, u"Set Compact Mode" },
    { AnalyticsEvent::SendAndArchivePreference, u"Send and Archive Preference" },
    { AnalyticsEvent::SetHotkeys, u"Set Hotkeys" },
    { AnalyticsEvent::UndoSend, u"Undo Send" },
    { AnalyticsEvent::LoggedIn, u"Logged In" },
    { AnalyticsEvent::LoggedOut, u"User Logged Out" },
    { AnalyticsEvent::AliasAdded, u"Alias Added" },
    { AnalyticsEvent::ListCreated, u"List Created" },
    { AnalyticsEvent::ContactInteraction, u"Contact Interaction" },
    { AnalyticsEvent::ContactSocial, u"Contact Social Pressed" },
    { AnalyticsEvent::AccountAdded, u"Account Added" },
    { AnalyticsEvent::ReauthenticatedAccount, u"Reauthenticated Account" },
    { AnalyticsEvent::FullSync, u"Full Sync Selected" },
    { AnalyticsEvent::PartialSync, u"Partial Sync Selected" },
    { AnalyticsEvent::TracksViewed, u"Tracks Viewed" },
    { AnalyticsEvent::TrackRecipientSelected, u"Track Recipient Selected" },
    { AnalyticsEvent::UpdatedSignature, u"Updated Signature" },
    { AnalyticsEvent::SendingError, u"Sending Error" },
    { AnalyticsEvent::OpenedApp, u"Opened App" },
    { AnalyticsEvent::QuitApp, u"App was quit" },
    { AnalyticsEvent::ShareMessage, u"Share Message" },
    { AnalyticsEvent::CreatedLinkPreview, u"Created Link Preview" },
    { AnalyticsEvent::CalendarAvailabilities, u"Calendar Availabilities" },
    { AnalyticsEvent::TemplateCreated, u"Template Created" },
    { AnalyticsEvent::AutoBCC, u"autoBcc" },
    { AnalyticsEvent::TemplateShared, u"Template Shared" },
    { AnalyticsEvent::AnalyticsViewed, u"Analytics Viewed" },
    { AnalyticsEvent::ActivityFeedViewed, u"Activity Feed Viewed" },
} };
// Checks the table against analyticsEventCount while compiling; a new event needs its row, the
// array size above and that count changed together.
static_assert(tableCoversEnumerators(analyticsEventTable, analyticsEventCount));

} // namespace

QString rawValue(AnalyticsEvent event)
{
    return tableRawValue(analyticsEventTable, event, u"Calendar Invite Created");
}

// The result is optional, so callers have to allow for text that matches no row.
std::optional<AnalyticsEvent> analyticsEventFromRawValue(QStringView rawValue)
{
    return tableFromRawValue(analyticsEventTable, rawValue);
}

} // namespace orvanta
