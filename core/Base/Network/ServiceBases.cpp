/*
 * Resolves each address from three sources in turn: environment variable, stored setting, built-in
 * default. settingOf() supplies the names for a base, serviceBaseUrl() tries them and adds the
 * closing slash, and serviceDomain() follows the same order but ends with the host of the base in
 * use. Nothing is kept between calls, so a changed setting or staging mode takes effect at the
 * next call.
 */
#include "Base/Network/ServiceBases.h"

#include "Base/Network/StagingMode.h"

#include <QHostAddress>
#include <QSettings>
#include <QUrl>

namespace orvanta {

namespace {

struct BaseSetting {
    const char *variable;
    const char *key;
    const char *fallback;
};

BaseSetting settingOf(ServiceBase base)
{
    switch (base) {
    case ServiceBase::Service:
        return { "ORVANTA_SERVICE_URL", "serviceUrl", "https://api.orvanta.invalid/" };
    case ServiceBase::StagingService:
        return { "ORVANTA_STAGING_SERVICE_URL", "stagingServiceUrl", "https://api.staging.orvanta.invalid/" };
    case ServiceBase::Realtime:
        return { "ORVANTA_REALTIME_URL", "realtimeUrl", "wss://realtime.orvanta.invalid/" };
    case ServiceBase::StagingRealtime:
        return { "ORVANTA_STAGING_REALTIME_URL", "stagingRealtimeUrl", "wss://realtime.staging.orvanta.invalid/" };
    case ServiceBase::AppsWeb:
        return { "ORVANTA_APPS_WEB_URL", "appsWebUrl", "https://apps.orvanta.invalid/" };
    case ServiceBase::StagingAppsWeb:
        return { "ORVANTA_APPS_WEB_URL", "stagingAppsWebUrl", "https://apps.staging.orvanta.invalid/" };
    case ServiceBase::AccountWeb:
        return { "ORVANTA_ACCOUNT_WEB_URL", "accountWebUrl", "https://account.orvanta.invalid/" };
    case ServiceBase::StagingAccountWeb:
        return { "ORVANTA_ACCOUNT_WEB_URL", "stagingAccountWebUrl", "https://account.staging.orvanta.invalid/" };
    case ServiceBase::Gmail:
        return { "ORVANTA_GMAIL_URL", "gmailUrl", "https://www.googleapis.com/gmail/" };
    case ServiceBase::GoogleCalendar:
        return { "ORVANTA_GOOGLE_CALENDAR_URL", "googleCalendarUrl", "https://www.googleapis.com/calendar/" };
    case ServiceBase::Outlook:
        return { "ORVANTA_OUTLOOK_URL", "outlookUrl", "https://outlook.office.com/api/" };
    case ServiceBase::Share:
        return { "ORVANTA_SHARE_URL", "shareUrl", "https://share.orvanta.invalid/" };
    case ServiceBase::Geocoder:
        return { "ORVANTA_GEOCODER_URL", "geocoderUrl", "https://geocoder.orvanta.invalid/" };
    }
    // Every enumerator returns above, and getting here is undefined behaviour, so a new base needs
    // its own case.
    Q_UNREACHABLE();
}

} // namespace

QString serviceBaseUrl(ServiceBase base)
{
    const BaseSetting setting = settingOf(base);
    QString value = qEnvironmentVariable(setting.variable);
    // A variable that is set but empty counts as unset, as does an empty stored value further
    // down.
    if (value.isEmpty()) {
        const QSettings settings; // one per use: QSettings is not thread-safe
        value = settings.value(QStringLiteral("Network/") + QLatin1String(setting.key)).toString();
    }
    if (value.isEmpty())
        value = QString::fromLatin1(setting.fallback);
    if (!value.endsWith(QLatin1Char('/')))
        value.append(QLatin1Char('/'));
    return value;
}

namespace {

// " ..Orvanta.Invalid. " gives "orvanta.invalid"; a text of only dots gives an empty one.
QString bareDomain(QString domain)
{
    domain = domain.trimmed().toLower();
    while (domain.startsWith(QLatin1Char('.')))
        domain.remove(0, 1);
    while (domain.endsWith(QLatin1Char('.')))
        domain.chop(1);
    return domain;
}

} // namespace

QString serviceDomain()
{
    QString configured = qEnvironmentVariable("ORVANTA_SERVICE_DOMAIN");
    if (configured.isEmpty()) {
        const QSettings settings;
        configured = settings.value(QStringLiteral("Network/serviceDomain")).toString();
    }
    // Tested after cleaning, so a value of just blanks or dots falls through to the host.
    if (!bareDomain(configured).isEmpty())
        return bareDomain(configured);
    const QString host = bareDomain(
        QUrl(serviceBaseUrl(IsStagingMode.load() ? ServiceBase::StagingService : ServiceBase::Service)).host());
    if (QHostAddress(host).isNull()) {
        const QStringList labels = host.split(QLatin1Char('.'));
        if (labels.size() >= 3)
            return labels.mid(1).join(QLatin1Char('.'));
    }
    return host;
}

} // namespace orvanta
