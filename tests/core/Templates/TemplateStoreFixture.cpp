/*
 * Runs the personal and team engines and the store against a service whose state the test holds,
 * and turns each action they emit into a line of text. SetUp signs the user in, the test then
 * calls makeStore, and syncBoth opens the gate and runs both engines. The engines ask allowPasses
 * through a callback, so the test decides when passes may run. The remaining helpers seed or
 * inspect the service's state, the local cache and the request log.
 */
#include "TemplateStoreFixture.h"

#include "Base/Network/API.h"
#include "Base/RealTime/RealTime.h"
#include "Base/Store/Cache.h"
#include "KeyValue/KeyValueStore.h"
#include "User/LoadedUserTeams.h"
#include "User/User.h"

#include "support/QueueWait.h"
#include "support/ScriptedRandom.h"
#include "support/ScriptedReachabilityMonitor.h"
#include "support/SignIn.h"
#include "support/Wait.h"

#include <QUrl>

namespace orvanta::test {

void Lines::add(const QString &line)
{
    std::lock_guard lock(m_mutex);
    m_lines << line;
}

// Returns a copy taken under the lock, so the caller can go through it while other threads keep
// adding.
QStringList Lines::all() const
{
    std::lock_guard lock(m_mutex);
    return m_lines;
}

// Counts whole lines that match exactly: "completedFull" does not count "personal completedFull".
int Lines::count(const QString &line) const
{
    std::lock_guard lock(m_mutex);
    return int(m_lines.count(line));
}

void Lines::clear()
{
    std::lock_guard lock(m_mutex);
    m_lines.clear();
}

namespace {

QString describe(const APISyncAction<MessageTemplate> &action)
{
    using Case = APISyncAction<MessageTemplate>::Case;
    // There is no default label, so the compiler can warn when a kind is added and not described.
    switch (action.kind()) {
    case Case::full:
        return QStringLiteral("full");
    case Case::new_:
        return QStringLiteral("new ") + action.record().id;
    case Case::newBatch:
        // A batch is logged without its ids; tests that need them must look in the store.
        return QStringLiteral("batch");
    case Case::deleted:
        return QStringLiteral("deleted ") + action.id();
    case Case::incrementalSync:
        return QStringLiteral("incrementalSync");
    case Case::completedIncremental:
        return QStringLiteral("completedIncremental");
    case Case::completedFull:
        return QStringLiteral("completedFull");
    }
    return {};
}

QString describe(const APIStoreAction<MessageTemplate, MessageTemplateStoreAction> &action)
{
    using Case = APIStoreAction<MessageTemplate, MessageTemplateStoreAction>::Case;
    switch (action.kind()) {
    case Case::created:
        return QStringLiteral("created ") + action.model()->id;
    case Case::updated:
        return QStringLiteral("updated ") + action.model()->id;
    case Case::deleted:
        return QStringLiteral("deleted ") + action.model()->id;
    case Case::cleared:
        return QStringLiteral("cleared");
    case Case::completed: {
        const MessageTemplateStoreAction &own = *action.action();
        // A template not yet saved has no id, so its first line reads "saving (new)".
        const QString id = own.messageTemplate.id.isEmpty() ? QStringLiteral("(new)") : own.messageTemplate.id;
        switch (own.status.kind) {
        case TemplateSaveStatus::Case::saving:
            return QStringLiteral("saving ") + id;
        case TemplateSaveStatus::Case::saved:
            return QStringLiteral("saved ") + id;
        case TemplateSaveStatus::Case::error:
            return QStringLiteral("error ") + id + QStringLiteral(": ") + own.status.message;
        }
    }
    }
    // Each listed status returns from the inner switch, so this is reached only by a value outside
    // the enumerators.
    return {};
}

} // namespace

void TemplateStoreFixture::SetUp()
{
    ServiceRequestFixture::SetUp();
    // Random choices fall back to the lowest value, which keeps them the same from run to run.
    ScriptedRandom::install(ScriptedRandom::Fallback::Lowest);
    state = serveSignedInUser();
    realtime = RealTime::create(std::make_unique<ScriptedReachabilityMonitor>(ReachabilityStatus::unknown));
    // The user's mailbox belongs to team T1.
    signIn(R"({"id": "u1", "accounts": [{"id": "acc1", "type": "google", "team": "T1"}]})");
}

void TemplateStoreFixture::TearDown()
{
    // Passes are switched off first so that no new one starts while the queue drains. The store
    // goes before the engines it was given, and the second drain finishes work queued meanwhile.
    // The realtime client goes after the engines because their dependencies refer to it.
    allowPasses = false;
    drain(Queue::Sync);
    store.reset();
    engine.reset();
    teamEngine.reset();
    drain(Queue::Sync);
    realtime.reset();
    ServiceRequestFixture::TearDown();
}

void TemplateStoreFixture::makeStore(std::shared_ptr<APIProtocol> engineApi)
{
    // Not standard(): that would make the process-wide realtime client.
    const APISyncDependencies dependencies {
        .api = API::create(),
        .keyValues = &KeyValueStore::sharedInstance(),
        .realtime = *realtime,
        .userHistory = [this] { return std::optional(userHistory.asObservable()); },
        .teamHistory = {},
        .hasSignedInUser = [this] { return allowPasses.load(); },
        .userTeam = []() -> std::optional<QString> {
            // Looked up at each call, so a change of the signed-in user is seen; with no user
            // there is no team.
            const std::shared_ptr<User> user = Session::instance().currentUser();
            return user ? user->team() : std::nullopt;
        },
        .loadedUserTeams = loadedUserTeams(Session::instance()),
    };
    // A copy, so that a client passed in by the test reaches only the personal engine and the team
    // engine keeps the ordinary one.
    APISyncDependencies personal = dependencies;
    if (engineApi)
        personal.api = std::move(engineApi);
    engine = APISync<MessageTemplate>::create<MessageTemplateSync>(personal);
    teamEngine = APISync<MessageTemplate>::create<TeamTemplateSync>(dependencies);
    // The prefix tells the two engines apart in their shared log. The subscription lasts as long
    // as the engine and captures this fixture.
    engine->subscribeNext([this](const auto &action) { engineLog.add("personal " + describe(action)); })
        .addTo(engine->forever());
    teamEngine->subscribeNext([this](const auto &action) { engineLog.add("team " + describe(action)); })
        .addTo(teamEngine->forever());
    attachments = std::make_shared<AttachmentCommitStore>(
        AttachmentCommitStore::Dependencies { .api = API::create(), .cache = &Cache::sharedInstance() });
    store = MessageTemplateStore::make(engine,
        MessageTemplateStoreDependencies {
            .api = API::create(),
            .cache = &Cache::sharedInstance(),
            .teamSync = teamEngine,
            .attachments = attachments,
            .track = [this](AnalyticsEvent event) { tracked.add(rawValue(event)); },
        });
    // The store is subscribed to before makeStore returns, so the log covers what the test does
    // with it from then on.
    store->subscribeNext([this](const auto &action) { storeLog.add(describe(action)); }).addTo(store->forever());
}

void TemplateStoreFixture::syncBoth()
{
    // Must be set before the sync calls, because the engines' signed-in check reads it.
    allowPasses = true;
    engine->sync(true);
    teamEngine->sync(true);
    // Lines left by an earlier pass satisfy this wait at once, so clear engineLog before a second
    // call in the same test.
    ASSERT_TRUE(waitFor(
        [&] { return engineLog.count("personal completedFull") >= 1 && engineLog.count("team completedFull") >= 1; }));
    drain(Queue::Sync);
}

void TemplateStoreFixture::putOnService(const QJsonObject &json)
{
    std::lock_guard lock(state->mutex);
    // Filed under the JSON's own id, so putting the same id twice replaces the first template.
    state->users[QStringLiteral("u1")].templates[json.value("id").toString()] = json;
}

std::optional<QJsonObject> TemplateStoreFixture::onService(const QString &id) const
{
    // Held until the return, since templates is a reference into the shared state and the result
    // is copied from it.
    std::lock_guard lock(state->mutex);
    const auto &templates = state->users.at(QStringLiteral("u1")).templates;
    const auto found = templates.find(id);
    if (found == templates.end())
        return std::nullopt;
    return found->second;
}

void TemplateStoreFixture::storeLocally(const MessageTemplate &messageTemplate)
{
    // A failed assertion returns from this helper only; the test that called it goes on.
    ASSERT_TRUE(Cache::sharedInstance().save(messageTemplate));
}

QStringList TemplateStoreFixture::storedIds() const
{
    QStringList ids;
    for (const MessageTemplate &messageTemplate :
        Cache::sharedInstance().fetchAll<MessageTemplate>(Query { .entity = MessageTemplate::entityName() }))
        ids << messageTemplate.id;
    // Sorting lets a test compare against a fixed list whatever order the store returns.
    ids.sort();
    return ids;
}

std::optional<MessageTemplate> TemplateStoreFixture::stored(const QString &id) const
{
    return Cache::sharedInstance().fetchSingle<MessageTemplate>(
        Query { .entity = MessageTemplate::entityName(), .parameters = QueryParameters { { "id", id } } });
}

QStringList TemplateStoreFixture::requestLines() const
{
    QStringList lines;
    // Lines follow the order in which the service lists its requests, and repeated requests stay
    // as separate lines.
    for (const HttpRequest &request : service.requests())
        lines << QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path;
    return lines;
}

} // namespace orvanta::test
