/*
 * Gives each backend its own path prefix on a shared loopback host, along with a variable name and
 * a URL scheme. One table, info(), feeds the lookups by base, so name, prefix and URL stay in
 * step; the batch path is fixed apart from it.
 */
#include "localservice/wire/LoopbackBases.h"

namespace orvanta::loopback {

namespace {

struct BaseInfo {
    const char *variable;
    const char *prefix;
    bool websocket;
};

BaseInfo info(LoopbackBase base)
{
    switch (base) {
    case LoopbackBase::Service:
        return { "ORVANTA_SERVICE_URL", "/service/", false };
    case LoopbackBase::StagingService:
        return { "ORVANTA_STAGING_SERVICE_URL", "/staging-service/", false };
    case LoopbackBase::Realtime:
        return { "ORVANTA_REALTIME_URL", "/realtime/", true };
    case LoopbackBase::StagingRealtime:
        return { "ORVANTA_STAGING_REALTIME_URL", "/staging-realtime/", true };
    case LoopbackBase::AccountWeb:
        return { "ORVANTA_ACCOUNT_WEB_URL", "/account-web/", false };
    case LoopbackBase::AppsWeb:
        return { "ORVANTA_APPS_WEB_URL", "/apps-web/", false };
    case LoopbackBase::Share:
        return { "ORVANTA_SHARE_URL", "/share/", false };
    case LoopbackBase::Gmail:
        return { "ORVANTA_GMAIL_URL", "/google/gmail/", false };
    case LoopbackBase::GoogleCalendar:
        return { "ORVANTA_GOOGLE_CALENDAR_URL", "/google/calendar/", false };
    case LoopbackBase::Outlook:
        return { "ORVANTA_OUTLOOK_URL", "/outlook/api/", false };
    case LoopbackBase::Geocoder:
        return { "ORVANTA_GEOCODER_URL", "/geocoder/", false };
    }
    // With no default case, a compiler can warn about an enumerator left out above. Reaching this
    // point is undefined behaviour.
    Q_UNREACHABLE();
}

} // namespace

QByteArray baseVariable(LoopbackBase base)
{
    return info(base).variable;
}

QString basePrefix(LoopbackBase base)
{
    return QString::fromLatin1(info(base).prefix);
}

QUrl baseUrl(LoopbackBase base, quint16 port)
{
    const BaseInfo i = info(base);
    // Prefixes start and end with a slash, so the port can run straight into them: Realtime on
    // port 8080 gets scheme "ws" and path "/realtime/".
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                    .arg(i.websocket ? QStringLiteral("ws") : QStringLiteral("http"))
                    .arg(port)
                    .arg(QString::fromLatin1(i.prefix)));
}

QString realtimeSocketPath(LoopbackBase base)
{
    // The prefix brings the slash, giving "/realtime/v1/realtime/websocket" for Realtime.
    return basePrefix(base) + QStringLiteral("v1/realtime/websocket");
}

QString gmailBatchPath()
{
    // Lies outside the Gmail prefix "/google/gmail/", so matching on that prefix does not cover
    // it.
    return QStringLiteral("/google/batch");
}

} // namespace orvanta::loopback
