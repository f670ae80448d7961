#include "SupportingFiles/AnalyticsEvent.h"

#include <iterator>

namespace orvanta {

namespace {

// In declaration order of the enumeration.
constexpr QStringView rawValues[] = {
    u"Calendar Invite Created",
    u"Draft Created",
    u"Message Sent",
    u"Thread Operation",
    u"Thread Read",
    u"Thread Unread",
    u"Unsubscribed",
    u"Default Message Tracking",
    u"Set Gmail Filters",
    u"Set Dock Count",
    u"Set Tab Count",
    u"Set Unsubscribe Behavior",
    u"Set Default From Address",
    u"Set Compact Mode",
    u"Send and Archive Preference",
    u"Set Hotkeys",
    u"Undo Send",
    u"Logged In",
    u"User Logged Out",
    u"Alias Added",
    u"List Created",
    u"Contact Interaction",
    u"Contact Social Pressed",
    u"Account Added",
    u"Reauthenticated Account",
    u"Full Sync Selected",
    u"Partial Sync Selected",
    u"Tracks Viewed",
    u"Track Recipient Selected",
    u"Updated Signature",
    u"Sending Error",
    u"Opened App",
    u"App was quit",
    u"Share Message",
    u"Created Link Preview",
    u"Calendar Availabilities",
    u"Template Created",
    u"autoBcc",
    u"Template Shared",
    u"Analytics Viewed",
    u"Activity Feed Viewed",
};
static_assert(std::size(rawValues) == analyticsEventCount);

} // namespace

QString rawValue(AnalyticsEvent event)
{
    return rawValues[int(event)].toString();
}

std::optional<AnalyticsEvent> analyticsEventFromRawValue(QStringView rawValue)
{
    for (int i = 0; i < analyticsEventCount; ++i) {
        if (rawValues[i] == rawValue)
            return AnalyticsEvent(i);
    }
    return std::nullopt;
}

} // namespace orvanta
