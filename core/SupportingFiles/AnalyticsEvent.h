#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace orvanta {

// The usage events of the application. The raw value of each is the name
// posted to the service and handed to the application's usage reporter, as
// written (note "autoBcc", "User Logged Out" and "App was quit").
enum class AnalyticsEvent {
    CalendarInviteCreated,
    DraftCreated,
    MessageSent,
    ThreadOperation,
    ThreadRead,
    ThreadUnread,
    Unsubscribed,
    DefaultMessageTracking,
    SetGmailFilters,
    SetDockCount,
    SetTabCount,
    SetUnsubscribeBehavior,
    SetDefaultFromAddress,
    SetCompactMode,
    SendAndArchivePreference,
    SetHotkeys,
    UndoSend,
    LoggedIn,
    LoggedOut,
    AliasAdded,
    ListCreated,
    ContactInteraction,
    ContactSocial,
    AccountAdded,
    ReauthenticatedAccount,
    FullSync,
    PartialSync,
    TracksViewed,
    TrackRecipientSelected,
    UpdatedSignature,
    SendingError,
    OpenedApp,
    QuitApp,
    ShareMessage,
    CreatedLinkPreview,
    CalendarAvailabilities,
    TemplateCreated,
    AutoBCC,
    TemplateShared,
    AnalyticsViewed,
    ActivityFeedViewed,
};

inline constexpr int analyticsEventCount = 41;

QString rawValue(AnalyticsEvent event);
// The case whose raw value is exactly this text (case matters); none
// otherwise.
std::optional<AnalyticsEvent> analyticsEventFromRawValue(QStringView rawValue);

} // namespace orvanta
