#include "kit/SharingService.h"

#include <QHash>

namespace orvanta {

namespace {

QHash<QString, std::shared_ptr<SharingService>> &installedSharingServices()
{
    static QHash<QString, std::shared_ptr<SharingService>> services;
    return services;
}

} // namespace

std::shared_ptr<SharingService> SharingService::named(const QString &name)
{
    return installedSharingServices().value(name);
}

void SharingService::install(const QString &name, std::shared_ptr<SharingService> service)
{
    if (service)
        installedSharingServices().insert(name, std::move(service));
    else
        installedSharingServices().remove(name);
}

} // namespace orvanta
