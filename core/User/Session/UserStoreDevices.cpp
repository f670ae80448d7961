// This computer's device registration, the server configuration and the
// onboarding flags.
#include "User/Session/UserStore.h"

#include "Base/Network/API.h"
#include "Base/Network/SessionToken.h"
#include "SupportingFiles/ServerConfig.h"
#include "SupportingFiles/SystemLog.h"
#include "User/Device.h"
#include "User/User.h"

namespace orvanta {

namespace {

// Registers this computer with the service and keeps its server configuration and onboarding
// flags. Device records go through a queue: sendDevice appends and starts it when idle, and
// sendNextDevice sends one request, refreshes the user and then calls itself for the next. The
// queue and its in-flight flag are guarded by m_deviceMutex; deleteDevice goes to the service
// directly. Configuration and onboarding answers are stored only while the session generation is
// still the one that asked.
void ignoreDeviceError(const Error &) { }

// Uses id, which is empty before registration, and not the separate deviceId field.
QString devicePath(const Device &device)
{
    return QStringLiteral("v1/me/devices/") + API::pathSegment(device.id);
}

} // namespace

void UserStore::updateCurrentDevice(const std::optional<QString> &deviceToken, std::optional<int> /*badgeCount*/)
{
    const std::shared_ptr<User> user = currentUser();
    if (!user)
        return;
    if (!SessionToken::read())
        return;
    // A device already in the user's list is patched; otherwise the local one is posted as new.
    // The token is set before either call because sendDevice takes the JSON at once, and a missing
    // token leaves the device's own in place.
    const std::shared_ptr<Device> registered = user->currentDevice();
    const std::shared_ptr<Device> device = registered ? registered : Device::currentDevice();
    if (deviceToken)
        device->deviceToken = deviceToken;
    if (registered)
        updateDevice(device);
    else
        addDevice(device);
}

void UserStore::sendDevice(HTTPMethod method, const QString &path, const std::shared_ptr<Device> &device)
{
    {
        std::lock_guard lock(m_deviceMutex);
        // The record as it is now: a later change sends a record of its own.
        m_deviceRequests.push_back({ method, path, device->json() });
        // With a request under way the record just waits: of two quick calls the first starts the
        // chain, and the second is sent after the first one's refresh has ended.
        if (m_deviceRequestInFlight)
            return;
        m_deviceRequestInFlight = true;
    }
    // Called after the block has released the lock, because sendNextDevice takes it again.
    sendNextDevice(sessionGeneration());
}

void UserStore::sendNextDevice(quint64 generation)
{
    DeviceRequest request;
    {
        std::lock_guard lock(m_deviceMutex);
        if (generation != sessionGeneration())
            return; // the session ended; clear() dropped what waited
        // Emptiness is tested and the flag cleared under one lock. A concurrent sendDevice
        // therefore either adds its record in time to be picked up here, or finds the flag down
        // and starts the chain itself.
        if (m_deviceRequests.empty()) {
            m_deviceRequestInFlight = false;
            return;
        }
        request = std::move(m_deviceRequests.front());
        m_deviceRequests.pop_front();
    }
    // Runs on completion and on failure alike, so one failed request or refresh does not hold up
    // the records behind it. The failed one is not put back.
    const auto next = [this, generation] { sendNextDevice(generation); };
    // The answered record is not used: the refresh brings the user's device
    // list up to date.
    m_sessionWork.add(
        m_api->requestObject<Device>(request.method, request.path, request.body, Scheduler::serial(Queue::Sync))
            .flatMap([this](const Device &) { return refresh(); })
            .subscribe([](const std::shared_ptr<User> &) {}, [next](const Error &) { next(); }, next));
}

void UserStore::dropDeviceRequests()
{
    std::lock_guard lock(m_deviceMutex);
    m_deviceRequests.clear();
    // Must be reset along with the queue: a request of an ended session stops at the generation
    // check without clearing the flag, and later records would wait behind it.
    m_deviceRequestInFlight = false;
}

void UserStore::addDevice(const std::shared_ptr<Device> &device)
{
    sendDevice(HTTPMethod::post, QStringLiteral("v1/me/devices"), device);
}

void UserStore::updateDevice(const std::shared_ptr<Device> &device)
{
    sendDevice(HTTPMethod::patch, devicePath(*device), device);
}

Observable<Empty> UserStore::deleteDevice(const std::shared_ptr<Device> &device)
{
    const QString deviceId = device->deviceId;
    return m_api->requestEmpty(HTTPMethod::delete_, devicePath(*device))
        .catch_([](const Error &error) {
            const APIError *cause = error.as<APIError>();
            // A device the service does not know counts as deleted, so the caller sees success and
            // the message below is logged for it too.
            if (cause && cause->kind() == APIError::Case::notFound)
                return SingleEmitObservable(Empty {}); // gone already
            if (cause)
                qCWarning(systemLog).noquote() << cause->displayMessage();
            return ImmediateErrorObservable<Empty>(error);
        })
        .map([deviceId](const Empty &) {
            qCInfo(systemLog).noquote() << "Device with deviceId " + deviceId + " successfully deleted!";
            return Empty {};
        });
}

void UserStore::updateServerConfigs()
{
    const std::shared_ptr<User> user = currentUser();
    const std::shared_ptr<Device> registered = user ? user->currentDevice() : nullptr;
    const std::shared_ptr<Device> device = registered ? registered : Device::currentDevice();
    // The configuration belongs to a registered device; before registration
    // there is nothing to ask for.
    if (device->id.isEmpty())
        return;
    // An answer that arrives after the session has ended is dropped instead of being saved.
    const quint64 generation = sessionGeneration();
    m_sessionWork.add(
        m_api
            ->requestObject<ServerConfig>(HTTPMethod::get, devicePath(*device) + QStringLiteral("/config"),
                std::nullopt, Scheduler::serial(Queue::Sync))
            .subscribe(
                [this, generation](const ServerConfig &config) {
                    if (generation == sessionGeneration())
                        m_keyValueStore->save(config.id, config);
                },
                ignoreDeviceError));
}

Observable<Onboarding> UserStore::getOnboarding(bool force)
{
    // The stored flags answer without a request, however old they are; with force, or with nothing
    // stored, the service is asked on subscription.
    if (!force) {
        if (std::optional<Onboarding> stored = m_keyValueStore->get<Onboarding>(Onboarding::key())) {
            setOnboarding(stored);
            return SingleEmitObservable(*stored);
        }
    }
    return Observable<Onboarding>::create([this](const Observer<Onboarding> &observer) {
        const quint64 generation = sessionGeneration();
        return m_api
            ->requestObject<Onboarding>(
                HTTPMethod::get, QStringLiteral("v1/me/onboarding"), std::nullopt, Scheduler::serial(Queue::Sync))
            .flatMap([this, generation](const Onboarding &flags) {
                // Flags of an ended session must not be saved or set for the next one, so the
                // subscriber gets an unauthorized error instead.
                if (generation != sessionGeneration())
                    return ImmediateErrorObservable<Onboarding>(APIError::unauthorized());
                m_keyValueStore->save(Onboarding::key(), flags);
                setOnboarding(flags);
                return SingleEmitObservable(flags);
            })
            .subscribe(observer);
    });
}

void UserStore::updateOnboarding(const Onboarding &onboarding)
{
    // The change shows in memory at once. The key-value store is written only from the service's
    // answer, which then also replaces the flags in memory.
    setOnboarding(onboarding);
    const quint64 generation = sessionGeneration();
    m_sessionWork.add(m_api
                          ->requestObject<Onboarding>(HTTPMethod::patch, QStringLiteral("v1/me/onboarding"),
                              onboarding.json(), Scheduler::serial(Queue::Sync))
                          .subscribe(
                              [this, generation](const Onboarding &answered) {
                                  if (generation != sessionGeneration())
                                      return;
                                  m_keyValueStore->save(Onboarding::key(), answered);
                                  setOnboarding(answered);
                              },
                              ignoreDeviceError));
}

} // namespace orvanta
