#include "User/Session/UserStore.h"

#include "Base/Network/API.h"
#include "Base/Network/ServiceBases.h"
#include "Base/Network/SessionHooks.h"
#include "Base/Network/SessionToken.h"
#include "Base/Network/SharedCookieJar.h"
#include "Base/Network/StagingMode.h"
#include "Base/Store/CacheClearType.h"
#include "Configuration/CoreManager.h"
#include "Integrations/IntegrationStore.h"
#include "KeyValue/KeyValueStore.h"
#include "Mail/Stores/ThreadStore.h"
#include "Reporting/Analytics.h"
#include "SupportingFiles/AnalyticsEvent.h"
#include "Team/TeamStore.h"
#include "User/Device.h"
#include "User/User.h"

#include <QJsonObject>
#include <QSettings>

namespace orvanta {

namespace {

// A refusal of the service's that still ends the session: the request was
// wrong for a session that is gone (400), the session is gone (401), or the
// thing is gone (404).
bool endsSessionAnyway(const Error &error)
{
    const APIError *cause = error.as<APIError>();
    if (!cause)
        return false;
    switch (cause->kind()) {
    case APIError::Case::badRequest:
    case APIError::Case::unauthorized:
    case APIError::Case::notFound:
        return true;
    default:
        return false;
    }
}

} // namespace

UserStore::UserStore(std::shared_ptr<APIProtocol> api, std::optional<Cache> cache)
    : m_api(std::move(api))
    , m_cache(cache ? *cache : Cache::sharedInstance())
{
    if (cache) {
        m_ownKeyValueStore = std::make_unique<KeyValueStore>(*cache);
        m_keyValueStore = m_ownKeyValueStore.get();
    } else {
        m_keyValueStore = &KeyValueStore::sharedInstance();
    }
    checkForInvalidAccounts();
}

std::shared_ptr<User> UserStore::currentUser() const
{
    return Session::instance().currentUser();
}

UserStore::~UserStore()
{
    m_sessionWork.dispose();
}

namespace {

std::mutex &onboardingMutex()
{
    static auto *mutex = new std::mutex; // kept for the life of the process
    return *mutex;
}

std::optional<Onboarding> &onboardingValue()
{
    static auto *value = new std::optional<Onboarding>;
    return *value;
}

} // namespace

std::optional<Onboarding> UserStore::onboarding()
{
    std::lock_guard lock(onboardingMutex());
    return onboardingValue();
}

void UserStore::setOnboarding(std::optional<Onboarding> onboarding)
{
    std::lock_guard lock(onboardingMutex());
    onboardingValue() = std::move(onboarding);
}

std::optional<QString> UserStore::getUserAuthToken()
{
    return SessionToken::read();
}

bool UserStore::isLoggedIn()
{
    return getUserAuthToken().has_value();
}

QUrl UserStore::teamUrl(bool create) const
{
    const ServiceBase host = IsStagingMode.load() ? ServiceBase::StagingAccountWeb : ServiceBase::AccountWeb;
    return QUrl(serviceBaseUrl(host)
        + (create ? QStringLiteral("?inAppTeamManagerCreate=true") : QStringLiteral("?inAppTeamManager=true")));
}

QUrl UserStore::accountUrl() const
{
    const ServiceBase host = IsStagingMode.load() ? ServiceBase::StagingAccountWeb : ServiceBase::AccountWeb;
    QUrl url(serviceBaseUrl(host));
    const std::shared_ptr<User> user = currentUser();
    const std::optional<QString> email = user ? user->email() : std::nullopt;
    // Every character but the unreserved ones encoded, so "+" and "&" in an
    // address reach the page as themselves.
    if (email && !email->isEmpty())
        url.setQuery(QStringLiteral("email=") + QString::fromLatin1(QUrl::toPercentEncoding(*email)));
    return url;
}

QUrl UserStore::analyticsUrl() const
{
    return QUrl(API::appsUrl(QStringLiteral("v1/analytics/teams")));
}

Observable<QString> UserStore::login(const QString &email, const QString &password)
{
    const QJsonObject body { { QStringLiteral("email"), email }, { QStringLiteral("password"), password },
        { QStringLiteral("platform"), rawValue(Device::currentDevice()->platform) },
        { QStringLiteral("type"), QStringLiteral("trusted") } };
    return m_api->request(HTTPMethod::post, QStringLiteral("v1/auth/login?deviceType=mac"), body)
        .flatMap([this](const std::optional<QJsonValue> &answer) {
            const QJsonValue token
                = answer && answer->isObject() ? answer->toObject().value(QLatin1String("token")) : QJsonValue();
            if (!token.isString()) {
                CoreManager::sharedConfiguration()->trackLogin(false);
                return ImmediateErrorObservable<QString>(APIError::serverError());
            }
            SessionToken::save(token.toString(), *m_keyValueStore);
            CoreManager::sharedConfiguration()->trackLogin(true);
            return SingleEmitObservable(token.toString());
        });
}

Observable<std::shared_ptr<User>> UserStore::create(
    const std::shared_ptr<User> &user, const std::optional<QString> &inviteCode)
{
    QJsonObject body = user->json();
    body.insert(QStringLiteral("platform"), rawValue(Device::currentDevice()->platform));
    if (inviteCode)
        body.insert(QStringLiteral("inviteCode"), *inviteCode);
    return requestUser(HTTPMethod::post, QStringLiteral("v1/me"), body, Scheduler::main())
        .map([](const std::shared_ptr<User> &created) {
            CoreManager::sharedConfiguration()->trackSignUp(true, std::nullopt);
            return created;
        })
        .catch_([](const Error &error) {
            const APIError *cause = error.as<APIError>();
            CoreManager::sharedConfiguration()->trackSignUp(
                false, cause ? std::optional<QString>(cause->displayMessage()) : std::nullopt);
            return ImmediateErrorObservable<std::shared_ptr<User>>(error);
        });
}

Observable<Empty> UserStore::logout()
{
    const Observable<Empty> signOut = m_api->requestEmpty(HTTPMethod::get, QStringLiteral("v1/auth/logout"));
    const auto tolerate = [](const Error &error) {
        return endsSessionAnyway(error) ? SingleEmitObservable(Empty {}) : ImmediateErrorObservable<Empty>(error);
    };
    // This computer's registration goes first; the device being gone, or the
    // service refusing it for a session that is over, still lets the sign-out
    // request end the session at the service.
    const Observable<Empty> unregister = Observable<Empty>::create([this](const Observer<Empty> &observer) {
        const std::shared_ptr<User> user = currentUser();
        const std::shared_ptr<Device> device = user ? user->currentDevice() : nullptr;
        if (!device) {
            observer.onNext(Empty {});
            observer.onCompleted();
            return Disposable();
        }
        return deleteDevice(device).subscribe(observer);
    });
    // The usage event goes while the session still lasts: after the sign-out
    // request the service refuses it.
    const Observable<Empty> sequence
        = unregister.catch_(tolerate)
              .flatMap([](const Empty &) { return Analytics::sharedInstance().deliver(AnalyticsEvent::LoggedOut); })
              .flatMap([signOut, tolerate](const Empty &) { return signOut.catch_(tolerate); })
              .map([this](const Empty &) {
                  clear();
                  Session::instance().announceSignedOut();
                  emit(UserStoreAction(UserStoreAction::Case::logout));
                  return Empty {};
              });
    return Observable<Empty>::create([this, sequence](const Observer<Empty> &observer) {
        m_signingOut.store(true);
        // Work for the session stops asking the service before it ends the
        // session: what it asked after would draw refusals.
        Session::instance().announceSigningOut();
        const auto ended = [this] { m_signingOut.store(false); };
        const Disposable running = sequence.subscribe([observer](const Empty &value) { observer.onNext(value); },
            [observer, ended](const Error &error) {
                ended();
                observer.onError(error);
            },
            [observer, ended] {
                ended();
                observer.onCompleted();
            });
        return Disposable::create([running, ended] {
            running.dispose();
            ended();
        });
    });
}

void UserStore::clear()
{
    // Work still in flight for the ending session must not write into the
    // next one: it is cancelled, and what answers anyway finds a newer
    // generation and drops its result.
    m_sessionGeneration.fetch_add(1);
    m_sessionWork.dispose();
    cancelable().dispose();
    dropDeviceRequests();
    SessionHooks::stopSessionWork();

    Session::instance().setCurrentUser(nullptr);
    removeUserDefaults();
    SessionToken::remove(*m_keyValueStore);
    m_keyValueStore->clear();
    // Only a store that exists: making it would start passes.
    if (const std::shared_ptr<ThreadStore> threads = ThreadStore::existing()) {
        threads->setRunning(false);
        threads->dropPagesInFlight();
        threads->endPassesInFlight();
    }
    SharedCookieJar::instance().deleteAllCookies();

    // The records the neighbouring stores hold in memory for this user.
    setOnboarding(std::nullopt);
    m_onboardingRefreshed.store(false);
    TeamStore::sharedInstance().reset();
    IntegrationStore::instance().reset();

    m_cache.clear(CacheClearType::nuke());
    if (m_ownKeyValueStore)
        m_ownKeyValueStore->forgetMemory();
}

void UserStore::removeUserDefaults()
{
    // The application's settings, but for the deployment's service addresses
    // ("Network") and the schema generation ("buildVersion"): without it the
    // next start would wipe the store again, taking the next user's pending
    // changes with it.
    const std::unique_ptr<QSettings> defaults = CoreManager::sharedConfiguration()->userDefaults();
    for (const QString &group : defaults->childGroups()) {
        if (group != QLatin1String("Network"))
            defaults->remove(group);
    }
    for (const QString &key : defaults->childKeys()) {
        if (key != QLatin1String("buildVersion"))
            defaults->remove(key);
    }
    defaults->sync();
}

} // namespace orvanta
