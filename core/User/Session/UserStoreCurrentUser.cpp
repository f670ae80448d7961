// The current user: loading, caching, changing and following it.
#include "User/Session/UserStore.h"

#include "Base/Dispatch/TimeSource.h"
#include "Base/Network/API.h"
#include "Base/RealTime/RealTime.h"
#include "Base/Store/CacheClearType.h"
#include "Integrations/IntegrationStore.h"
#include "KeyValue/KeyValueStore.h"
#include "Team/TeamStore.h"
#include "User/Account.h"
#include "User/User.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>

namespace orvanta {

namespace {

// Keeps the signed-in user in step between the keychain copy, the session and the service. fetch
// answers from the keychain copy when there is one and otherwise goes through refresh, which asks
// the service and hands the result to adopt. adopt has cache make the record current and store it,
// then announces it and starts the follow-up loads. update and updateCredentials change the user
// object before the request is answered and take the change back on failure. refresh notes the
// session generation when subscribed, and adopt turns away a user whose generation has passed.
void ignoreSessionError(const Error &) { }

} // namespace

// Gives null when the keychain has no entry and also when the entry does not parse to a JSON
// object, so callers treat a damaged copy like a missing one.
std::shared_ptr<User> UserStore::storedUser()
{
    const std::optional<QString> text = m_keyValueStore->getKeychain(QString(currentUserKey), true);
    if (!text)
        return nullptr;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
    if (!document.isObject())
        return nullptr;
    return std::make_shared<User>(document.object());
}

Observable<std::shared_ptr<User>> UserStore::requestUser(
    HTTPMethod method, const QString &path, const QJsonObject &parameters, const Scheduler &queue)
{
    // An answer without a body, or with JSON other than an object, such as an array, becomes a
    // server error, so a User is built only from an object.
    return m_api->request(method, path, parameters, queue).flatMap([](const std::optional<QJsonValue> &answer) {
        if (!answer || !answer->isObject())
            return ImmediateErrorObservable<std::shared_ptr<User>>(APIError::serverError());
        return SingleEmitObservable(std::make_shared<User>(answer->toObject()));
    });
}

Observable<std::shared_ptr<User>> UserStore::fetch(bool force)
{
    // Even with force false the service is asked when no copy is stored. With a copy, the session,
    // team and onboarding flags are restored during the call itself, before anyone subscribes.
    const std::shared_ptr<User> user = storedUser();
    if (!user)
        return refresh();
    Session::instance().setCurrentUser(user);
    if (const std::optional<QString> teamId = user->team()) {
        if (std::optional<Team> team = m_keyValueStore->get<Team>(QStringLiteral("team-") + *teamId))
            TeamStore::sharedInstance().setCurrentTeam(std::move(team));
    }
    // Flags already in memory win; the stored ones only fill a gap.
    if (!onboarding()) {
        if (std::optional<Onboarding> flags = m_keyValueStore->get<Onboarding>(Onboarding::key()))
            setOnboarding(std::move(flags));
    }
    if (!force)
        return SingleEmitObservable(user);
    // The refresh starts on subscription and runs as session work of its own. The caller gets the
    // stored user without waiting for the network; the newer record reaches the application
    // through adopt, and a failed refresh is no error for this caller.
    return Observable<std::shared_ptr<User>>::create([this, user](const Observer<std::shared_ptr<User>> &observer) {
        m_sessionWork.add(refresh().subscribe([](const std::shared_ptr<User> &) {}, ignoreSessionError));
        observer.onNext(user);
        observer.onCompleted();
        return Disposable();
    });
}

Observable<std::shared_ptr<User>> UserStore::refresh()
{
    using UserStream = Observable<std::shared_ptr<User>>;
    return UserStream::create([this](const Observer<std::shared_ptr<User>> &observer) {
        // Read at subscription, so the number belongs to the session that sends the request. If
        // generation 4 asked and the count is 5 when the answer arrives, adopt drops the user.
        const quint64 generation = sessionGeneration();
        const UserStream fetched
            = requestUser(HTTPMethod::get, QStringLiteral("v1/me"), QJsonObject { { "deviceType", "mac" } },
                Scheduler::serial(Queue::Sync))
                  .catch_([this](const Error &error) -> UserStream {
                      const APIError *cause = error.as<APIError>();
                      // An error that is not an APIError is announced to the store's subscribers
                      // and reaches the caller as a server error, without trying the stored copy.
                      if (!cause) {
                          emit(UserStoreAction::error(error));
                          return ImmediateErrorObservable<std::shared_ptr<User>>(APIError::serverError());
                      }
                      switch (cause->kind()) {
                      // The original error is passed on so the caller can tell this case from a
                      // server error. Falling back to the stored copy here would adopt a user the
                      // service has just refused.
                      case APIError::Case::unauthorized:
                          cancelable().dispose();
                          return ImmediateErrorObservable<std::shared_ptr<User>>(error);
                      case APIError::Case::reauthenticate:
                      case APIError::Case::edgeCase:
                          return ImmediateErrorObservable<std::shared_ptr<User>>(APIError::serverError());
                      default:
                          break;
                      }
                      // The service could not answer: the local copy stands in.
                      if (std::shared_ptr<User> stored = storedUser())
                          return SingleEmitObservable(stored);
                      return ImmediateErrorObservable<std::shared_ptr<User>>(APIError::notFound());
                  });
        // A stored copy standing in for the answer passes through adopt too, so it is cached and
        // announced like a fresh one.
        return fetched
            .flatMap([this, generation](const std::shared_ptr<User> &user) { return adopt(user, generation); })
            .subscribe(observer);
    });
}

Observable<std::shared_ptr<User>> UserStore::adopt(const std::shared_ptr<User> &user, quint64 generation)
{
    // A user answered after the session ended belongs to nobody now.
    if (generation != sessionGeneration())
        return ImmediateErrorObservable<std::shared_ptr<User>>(APIError::unauthorized());

    // Comes before the announcements, so that subscribers reacting to them, and the follow-up
    // calls below that read currentUser(), find the new record.
    cache(user);
    Session::instance().announceUserLoaded(user);
    emit(UserStoreAction::user(user));
    if (!onboarding() || !m_onboardingRefreshed.load())
        m_sessionWork.add(getOnboarding(true).subscribe([](const Onboarding &) {}, ignoreSessionError));
    if (const std::optional<QString> teamId = user->team()) {
        TeamStore &teams = TeamStore::sharedInstance();
        const std::optional<Team> current = teams.currentTeam();
        // True when no team is current, when the current one is not the user's (current "t1",
        // user's "t2"), or when the teams have not been refreshed. The empty check must stay
        // first, because the id is read through the optional.
        teams.updateTeam(!current || current->id != *teamId || !teams.refreshed());
        IntegrationStore &integrations = IntegrationStore::instance();
        m_sessionWork.add(integrations.getIntegrations(!integrations.refreshed())
                              .subscribe([](const Integrations &) {}, ignoreSessionError));
    }
    updateServerConfigs();
    downloadSignatureImages();
    return SingleEmitObservable(user);
}

void UserStore::cache(const std::shared_ptr<User> &user)
{
    // The old record has to be compared before it is replaced, since both checks look for a change
    // between the two. Without a previous user neither applies.
    if (const std::shared_ptr<User> previous = currentUser()) {
        if (!previous->isSynced() && user->isSynced())
            emit(UserStoreAction(UserStoreAction::Case::userSynced));
        // Applies when a team is left for none, as from "t1" to no team; a move from "t1" to "t2"
        // does not match.
        const std::optional<QString> previousTeam = previous->team();
        if (previousTeam && !user->team())
            Cache::sharedInstance().clear(CacheClearType::team(*previousTeam));
    }
    Session::instance().setCurrentUser(user);
    // The copy carries the mailboxes' IMAP passwords, so it lives in the
    // keychain only; the user's own password is never kept.
    QJsonObject copy = user->json();
    copy.remove(QStringLiteral("password"));
    m_keyValueStore->saveKeychain(
        QString(currentUserKey), QString::fromUtf8(QJsonDocument(copy).toJson(QJsonDocument::Compact)));
}

Observable<std::shared_ptr<User>> UserStore::update(
    const std::shared_ptr<User> &user, const QString &first, const QString &last)
{
    // The setters below change the caller's object at once, so the old names must be read first;
    // the request then carries the whole changed record.
    const std::optional<QString> previousFirst = user->firstName();
    const std::optional<QString> previousLast = user->lastName();
    user->setFirstName(first);
    user->setLastName(last);
    const Observable<std::shared_ptr<User>> answered
        = requestUser(HTTPMethod::patch, QStringLiteral("v1/me"), user->json(), Scheduler::main());
    return answered.catch_([this, user, first, last, previousFirst, previousLast](const Error &error) {
        // The names are taken back only if they are still the ones this call set. If "Ann" became
        // "Anna" and then "Anne" before the first request failed, "Anne" differs from "Anna" and
        // the later edit stays.
        if (user->firstName() == first && user->lastName() == last) {
            user->setFirstName(previousFirst);
            user->setLastName(previousLast);
            takenBack(user);
        }
        return ImmediateErrorObservable<std::shared_ptr<User>>(error);
    });
}

Observable<std::shared_ptr<User>> UserStore::updateCredentials(
    const std::shared_ptr<User> &user, const QString &email, const QString &password)
{
    const std::optional<QString> previousEmail = user->email();
    user->setEmail(email);
    user->setPassword(password);
    // The password confirms this one request; left on the user, every later
    // save of the whole record would send it again.
    const auto forgetPassword = [user, password] {
        // The comparison keeps a different password, set by a later call, from being erased by
        // this call's answer.
        if (user->password() == password)
            user->setPassword(std::nullopt);
    };
    const Observable<std::shared_ptr<User>> answered
        = requestUser(HTTPMethod::patch, QStringLiteral("v1/me"), user->json(), Scheduler::main())
              .map([forgetPassword](const std::shared_ptr<User> &reply) {
                  forgetPassword();
                  return reply;
              });
    return answered.catch_([this, user, email, password, previousEmail, forgetPassword](const Error &error) {
        // Both fields must still hold this call's values before the old email returns; otherwise a
        // later change has taken over and the email is left alone.
        if (user->email() == email && user->password() == password) {
            user->setEmail(previousEmail);
            forgetPassword();
            takenBack(user);
        } else {
            forgetPassword();
        }
        return ImmediateErrorObservable<std::shared_ptr<User>>(error);
    });
}

// For the current user, cache compares the object with itself, so neither the synced announcement
// nor the team clearing can fire and the effect is the rewritten copy.
void UserStore::takenBack(const std::shared_ptr<User> &user)
{
    // The signed-in user's kept copy is rewritten, so it cannot keep a change
    // the service refused.
    if (user == currentUser())
        cache(user);
}

Observable<std::optional<QJsonValue>> UserStore::requestPasswordReset(const QString &email)
{
    return m_api->requestPostForm(
        QStringLiteral("v1/auth/reset"), StringDictionary { { QStringLiteral("email"), email } });
}

void UserStore::subscribeToEvents()
{
    // A burst of events leads to one run: with events at 0, 1 and 2.5 seconds, the work starts at
    // about 4.5.
    RealTime::sharedInstance()
        .filter([](const RealTimeEvent &event) { return event.kind() == RealTimeEvent::Case::meUpdated; })
        .debounce(std::chrono::seconds(2), Scheduler::serial(Queue::Sync))
        .subscribe([this](const RealTimeEvent &) {
            m_sessionWork.add(refresh().subscribe([](const std::shared_ptr<User> &) {}, ignoreSessionError));
            checkForInvalidAccounts();
        })
        .addTo(forever());
}

void UserStore::checkForInvalidAccounts()
{
    const std::shared_ptr<User> user = currentUser();
    if (!user)
        return;
    for (const std::shared_ptr<Account> &account : user->accounts()) {
        if (account->status() != AccountStatus::invalid)
            continue;
        // Only the first invalid mailbox counts, and it is announced at most
        // once in 5 minutes.
        const QString key = QStringLiteral("reauth-") + account->id();
        // A mailbox announced recently ends the search, so a second invalid one further down the
        // list is not announced in its place.
        if (m_keyValueStore->get(key))
            return;
        // Saved before emitting, so a subscriber that leads back here already finds the key. A
        // mailbox announced at 10:00 stays quiet until 10:05.
        m_keyValueStore->save(key, QStringLiteral("true"), TimeSource::instance().currentDateTime().addSecs(5 * 60));
        emit(UserStoreAction::needReauthentication(account));
        return;
    }
}

} // namespace orvanta
