#include "Team/TeamStore.h"

#include "Base/Network/API.h"
#include "Base/Network/APIError.h"
#include "KeyValue/KeyValueStore.h"
#include "Observables/ImmediateErrorObservable.h"
#include "Observables/Scheduler.h"
#include "Observables/SingleEmitObservable.h"
#include "Observables/Zip.h"

#include <QJsonObject>
#include <QSet>

#include <chrono>
#include <variant>

namespace orvanta {

namespace {

QString teamKey(const QString &teamId)
{
    return QStringLiteral("team-") + teamId;
}

QString memberPrefix(const QString &teamId)
{
    return teamKey(teamId) + QStringLiteral("-member");
}

QString memberKey(const QString &teamId, const QString &memberId)
{
    return memberPrefix(teamId) + u'-' + memberId;
}

QString teamPath(const QString &teamId, const QString &rest)
{
    return QStringLiteral("v1/teams/") + API::pathSegment(teamId) + u'/' + rest;
}

constexpr auto teamHistoryDebounce = std::chrono::seconds(2);

} // namespace

TeamStore::TeamStore(Dependencies dependencies)
    : m_dependencies(std::move(dependencies))
{
    subscribeTeamHistory();
    subscribeRealTime();
}

void TeamStore::subscribeTeamHistory()
{
    m_dependencies.teamHistory
        .filter([](const HistorySyncAction &action) { return action.kind() == HistorySyncAction::Case::teamUpdated; })
        .debounce(teamHistoryDebounce, Scheduler::serial(Queue::History))
        .subscribeNext([this](const HistorySyncAction &) { updateTeam(true); })
        .addTo(forever());
}

void TeamStore::subscribeRealTime()
{
    m_dependencies.realtime
        .subscribeNext([this](const RealTimeEvent &event) {
            if (event.kind() != RealTimeEvent::Case::teamUpdated)
                return;
            // The user's refresh then forces an update of the team.
            m_refreshed.store(false);
            if (m_dependencies.refreshUser)
                forever().add(m_dependencies.refreshUser());
        })
        .addTo(forever());
}

std::optional<Team> TeamStore::currentTeam() const
{
    std::lock_guard lock(m_mutex);
    return m_currentTeam;
}

void TeamStore::setCurrentTeam(std::optional<Team> team)
{
    std::lock_guard lock(m_mutex);
    m_currentTeam = std::move(team);
}

Observable<std::optional<Team>> TeamStore::getTeam(bool force)
{
    const std::optional<QString> teamId = m_dependencies.userTeam ? m_dependencies.userTeam() : std::nullopt;
    if (!teamId)
        return SingleEmitObservable(std::optional<Team>());
    KeyValueStore *keyValues = m_dependencies.keyValues;
    if (!force) {
        if (std::optional<Team> cached = keyValues->get<Team>(teamKey(*teamId))) {
            setCurrentTeam(cached);
            return SingleEmitObservable(cached);
        }
    }
    return m_dependencies.api
        ->requestArray<Team>(HTTPMethod::get, QStringLiteral("v1/teams"), std::nullopt, Scheduler::serial(Queue::Sync))
        .map([this, keyValues](const std::vector<Team> &teams) {
            for (const Team &team : teams)
                keyValues->save(teamKey(team.id), team);
            std::optional<Team> first = teams.empty() ? std::nullopt : std::optional<Team>(teams.front());
            setCurrentTeam(first);
            m_refreshed.store(true);
            return first;
        });
}

void TeamStore::updateTeam(bool force)
{
    cancelable().dispose();
    const std::optional<QString> teamId = m_dependencies.userTeam ? m_dependencies.userTeam() : std::nullopt;
    if (!teamId)
        return;
    const QString cachedKey = teamKey(*teamId) + QStringLiteral("-cached");
    if (!force && m_dependencies.keyValues->get(cachedKey))
        return;
    const QString id = *teamId;
    cancelable().add(members(id)
                         .flatMap([this](const std::vector<TeamMember> &) { return getTeam(true); })
                         .subscribe(
                             [this, id, cachedKey, force](const std::optional<Team> &) {
                                 m_dependencies.keyValues->save(cachedKey, QStringLiteral("true"));
                                 emit(force ? TeamStoreAction::updated(id) : TeamStoreAction::new_(id));
                             },
                             [](const Error &) {}));
}

Observable<std::vector<TeamMember>> TeamStore::members(const QString &teamId)
{
    KeyValueStore *keyValues = m_dependencies.keyValues;
    return m_dependencies.api
        ->requestArray<TeamMember>(
            HTTPMethod::get, teamPath(teamId, QStringLiteral("members")), std::nullopt, Scheduler::serial(Queue::Sync))
        .map([keyValues, teamId](const std::vector<TeamMember> &listed) {
            // A member without an id has no key, and one id keys one member:
            // the first listed.
            std::vector<TeamMember> members;
            QSet<QString> seen;
            for (const TeamMember &member : listed) {
                if (member.id.isEmpty() || seen.contains(member.id))
                    continue;
                seen.insert(member.id);
                members.push_back(member);
            }
            keyValues->removePrefix(memberPrefix(teamId));
            for (const TeamMember &member : members)
                keyValues->save(memberKey(teamId, member.id), member);
            return members;
        });
}

Observable<std::vector<TeamMember>> TeamStore::admins(const Team &team)
{
    std::vector<TeamMember> found;
    for (const QString &admin : team.admins) {
        if (std::optional<TeamMember> member = getTeamMember(team.id, admin))
            found.push_back(std::move(*member));
    }
    if (qsizetype(found.size()) == team.admins.size())
        return SingleEmitObservable(found);
    const QStringList adminIds = team.admins;
    return members(team.id).map([adminIds](const std::vector<TeamMember> &members) {
        std::vector<TeamMember> admins;
        for (const TeamMember &member : members) {
            if (adminIds.contains(member.id))
                admins.push_back(member);
        }
        return admins;
    });
}

std::optional<TeamMember> TeamStore::getTeamMember(const QString &teamId, const QString &memberId) const
{
    return m_dependencies.keyValues->get<TeamMember>(memberKey(teamId, memberId));
}

Observable<Team> TeamStore::create(const QString &name, const QString &accountId)
{
    return m_dependencies.api->requestObject<Team>(HTTPMethod::post, QStringLiteral("v1/teams"),
        QJsonObject { { QStringLiteral("name"), name }, { QStringLiteral("account"), accountId } }, Scheduler::main());
}

Observable<QStringList> TeamStore::invite(const QStringList &emails, const QString &teamId)
{
    // Each request ends in an item, so that no failure ends the others.
    using Item = std::variant<QString, Error>;
    std::vector<Observable<Item>> requests;
    for (const QString &email : emails) {
        requests.push_back(m_dependencies.api
                               ->request(HTTPMethod::post, teamPath(teamId, QStringLiteral("invites")),
                                   QJsonObject { { QStringLiteral("email"), email } }, Scheduler::main())
                               .map([email](const std::optional<QJsonValue> &) { return Item(email); })
                               .catch_([](const Error &error) { return SingleEmitObservable(Item(error)); }));
    }
    return zip(std::move(requests)).flatMap([this, teamId](const std::vector<Item> &items) {
        QStringList invited;
        std::optional<Error> firstFailure;
        for (const Item &item : items) {
            if (const QString *email = std::get_if<QString>(&item))
                invited.append(*email);
            else if (!firstFailure)
                firstFailure = std::get<Error>(item);
        }
        if (invited.isEmpty() && firstFailure)
            return ImmediateErrorObservable<QStringList>(*firstFailure);
        emit(TeamStoreAction::updated(teamId));
        return SingleEmitObservable(invited);
    });
}

Observable<std::optional<QString>> TeamStore::salesforceLoginUrl(const QString &teamId)
{
    return m_dependencies.api
        ->request(HTTPMethod::post, teamPath(teamId, QStringLiteral("crm/login")),
            QJsonObject { { QStringLiteral("type"), QStringLiteral("salesforce") } }, Scheduler::main())
        .flatMap([](const std::optional<QJsonValue> &answer) {
            const QJsonValue url
                = answer && answer->isObject() ? answer->toObject().value(QLatin1String("url")) : QJsonValue();
            if (!url.isString())
                return ImmediateErrorObservable<std::optional<QString>>(APIError::serverError());
            return SingleEmitObservable(std::optional<QString>(url.toString()));
        });
}

void TeamStore::reset()
{
    cancelable().dispose();
    setCurrentTeam(std::nullopt);
    m_refreshed.store(false);
}

} // namespace orvanta
