#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace orvanta::loopback {

// The bases the library reads from its settings, each served under a path
// prefix of one loopback port, so one server stands in for every host.
enum class LoopbackBase {
    Service, // http://127.0.0.1:P/service/
    StagingService, // .../staging-service/
    Realtime, // ws://127.0.0.1:P/realtime/
    StagingRealtime, // ws://127.0.0.1:P/staging-realtime/
    AccountWeb, // .../account-web/
    AppsWeb, // .../apps-web/
    Share, // .../share/
    Gmail, // .../google/gmail/ (the multipart batch is .../google/batch)
    GoogleCalendar, // .../google/calendar/
    Outlook, // .../outlook/api/
    Geocoder, // .../geocoder/
};

inline constexpr LoopbackBase allLoopbackBases[]
    = { LoopbackBase::Service, LoopbackBase::StagingService, LoopbackBase::Realtime, LoopbackBase::StagingRealtime,
          LoopbackBase::AccountWeb, LoopbackBase::AppsWeb, LoopbackBase::Share, LoopbackBase::Gmail,
          LoopbackBase::GoogleCalendar, LoopbackBase::Outlook, LoopbackBase::Geocoder };

// The environment variable that overrides the base, e.g. "ORVANTA_SERVICE_URL".
QByteArray baseVariable(LoopbackBase base);
// The path prefix, starting and ending in a slash: "/service/".
QString basePrefix(LoopbackBase base);
// The base URL on that port, ending in a slash; ws:// for the realtime bases.
QUrl baseUrl(LoopbackBase base, quint16 port);
// Where a realtime base accepts websockets: "/realtime/v1/realtime/websocket".
QString realtimeSocketPath(LoopbackBase base);
// The path of the Gmail interface's multipart batch: "/google/batch".
QString gmailBatchPath();

} // namespace orvanta::loopback
