#pragma once

#include <QString>

namespace orvanta {

// The base addresses requests are built on. Each is a deployment setting:
// the environment variable named below when it is set, else the QSettings
// value under "Network/<key>", else the default. A base always ends in "/",
// so the paths appended to it carry no leading slash.
//
// | base           | variable                     | key               | default                                |
// |----------------|------------------------------|-------------------|----------------------------------------|
// | Service        | ORVANTA_SERVICE_URL          | serviceUrl        | https://api.orvanta.invalid/           |
// | StagingService | ORVANTA_STAGING_SERVICE_URL  | stagingServiceUrl | https://api.staging.orvanta.invalid/   |
// | Realtime       | ORVANTA_REALTIME_URL         | realtimeUrl       | wss://realtime.orvanta.invalid/        |
// | StagingRealtime | ORVANTA_STAGING_REALTIME_URL | stagingRealtimeUrl | wss://realtime.staging.orvanta.invalid/ |
// | AppsWeb        | ORVANTA_APPS_WEB_URL         | appsWebUrl        | https://apps.orvanta.invalid/          |
// | StagingAppsWeb | ORVANTA_APPS_WEB_URL         | stagingAppsWebUrl | https://apps.staging.orvanta.invalid/  |
// | AccountWeb     | ORVANTA_ACCOUNT_WEB_URL      | accountWebUrl     | https://account.orvanta.invalid/       |
// | StagingAcc...  | ORVANTA_ACCOUNT_WEB_URL      | stagingAccountWebUrl | https://account.staging.orvanta.invalid/ |
// | Gmail          | ORVANTA_GMAIL_URL            | gmailUrl          | https://www.googleapis.com/gmail/      |
// | GoogleCalendar | ORVANTA_GOOGLE_CALENDAR_URL  | googleCalendarUrl | https://www.googleapis.com/calendar/   |
// | Outlook        | ORVANTA_OUTLOOK_URL          | outlookUrl        | https://outlook.office.com/api/        |
// | Share          | ORVANTA_SHARE_URL            | shareUrl          | https://share.orvanta.invalid/         |
// | Geocoder       | ORVANTA_GEOCODER_URL         | geocoderUrl       | https://geocoder.orvanta.invalid/      |
//
// The apps and account pages have one variable each for both modes: pointing it elsewhere moves
// them whichever service is in use.
enum class ServiceBase {
    Service,
    StagingService,
    Realtime,
    StagingRealtime,
    AppsWeb,
    StagingAppsWeb,
    AccountWeb,
    StagingAccountWeb,
    Gmail,
    GoogleCalendar,
    Outlook,
    // Public links to shared messages.
    Share,
    // The place search of event locations.
    Geocoder
};

// The base as configured now (read at every call, never cached).
QString serviceBaseUrl(ServiceBase base);

// The domain the service's hosts share, whose cookies the web views keep:
// ORVANTA_SERVICE_DOMAIN when set, else the QSettings value
// "Network/serviceDomain", else the host of the service base in use
// (staging or not), less its first label when it has three or more labels
// and is no IP address ("api.orvanta.invalid" gives "orvanta.invalid").
// Lower case, without a leading or trailing ".".
QString serviceDomain();

} // namespace orvanta
