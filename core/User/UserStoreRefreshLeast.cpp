// The session store's client, refresh, cache and device update, in the least
// form that the mailbox, label and preference operations need of them.
#include "User/UserStore.h"

#include "Base/API.h"
#include "KeyValue/KeyValueStore.h"
#include "User/Device.h"
#include "User/SharedRecordRequest.h"
#include "User/User.h"

#include <QJsonDocument>

namespace orvanta {

UserStore::UserStore()
    : m_api(API::create())
{
}

std::shared_ptr<APIProtocol> UserStore::api() const
{
    return m_api;
}

Observable<std::shared_ptr<User>> UserStore::refresh()
{
    const QJsonObject parameters { { QStringLiteral("deviceType"), QStringLiteral("mac") } };
    return requestShared<User>(*api(), HTTPMethod::get, QStringLiteral("v1/me"), parameters)
        .map([this](const std::shared_ptr<User> &user) {
            // Runs before the user is passed on, so whoever receives it from this observable
            // already finds it in currentUser().
            cache(user);
            return user;
        });
}

// The user must not be null, since it is dereferenced at once; clearing the session goes through
// setCurrentUser() instead.
void UserStore::cache(std::shared_ptr<User> user)
{
    // Taken before the std::move below, which leaves the pointer empty. Removing the key changes
    // this copy alone, so the user in memory keeps its password; passwords nested in the accounts'
    // JSON are not touched.
    QJsonObject copy = user->json();
    copy.remove(QStringLiteral("password"));
    setCurrentUser(std::move(user));
    KeyValueStore::sharedInstance().saveKeychain(
        QStringLiteral("currentUser"), QString::fromUtf8(QJsonDocument(copy).toJson(QJsonDocument::Compact)));
}

void UserStore::updateDevice(std::shared_ptr<Device> device)
{
    // The empty handler drops the answer, and forever() takes the subscription because nothing
    // here keeps it.
    api()
        ->request(HTTPMethod::patch, QStringLiteral("v1/me/devices/") + API::pathSegment(device->id), device->json(),
            Scheduler::serial(Queue::Sync))
        .subscribe([](const std::optional<QJsonValue> &) {})
        .addTo(forever());
}

} // namespace orvanta
