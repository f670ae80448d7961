/*
 * Sets up what the contact store tests share: a seeded demo state answered by the service double,
 * a signed-in demo user without a team, and the group and note stores on one bus. The state is
 * seeded and served before sign-in, and the stores are created once user and team are set. Store
 * actions become text lines in mutex-guarded recorders that also note the thread, while bus
 * actions go to a plain list. The service's records and history are copied out under the state's
 * own lock.
 */
#include "ContactStoresFixture.h"

#include "support/QueueWait.h"
#include "support/SignIn.h"

#include "Base/Dispatch/Queue.h"
#include "Observables/Scheduler.h"
#include "Team/TeamStore.h"
#include "localservice/DemoSeed.h"

#include <QJsonArray>

namespace orvanta::test {

void Published::add(const QString &line)
{
    // One lock covers both appends, so m_lines and m_onMain keep the same length and order. The
    // thread check describes the caller, so add must be called straight from the callback being
    // observed.
    std::lock_guard lock(m_mutex);
    m_lines << line;
    m_onMain << isMainThread();
}

QStringList Published::lines() const
{
    std::lock_guard lock(m_mutex);
    return m_lines;
}

bool Published::allOnMain() const
{
    // True also when nothing was recorded, so it proves something only next to a check of lines().
    std::lock_guard lock(m_mutex);
    return !m_onMain.contains(false);
}

void Published::clear()
{
    std::lock_guard lock(m_mutex);
    m_lines.clear();
    m_onMain.clear();
}

namespace {

template<class Action> QString describe(const Action &action)
{
    using Case = typename Action::Case;
    // Only the three cases about a single record read model(); completed and cleared give the bare
    // word.
    switch (action.kind()) {
    case Case::created:
        return QStringLiteral("created ") + action.model()->id;
    case Case::updated:
        return QStringLiteral("updated ") + action.model()->id;
    case Case::deleted:
        return QStringLiteral("deleted ") + action.model()->id;
    case Case::completed:
        return QStringLiteral("completed");
    case Case::cleared:
        return QStringLiteral("cleared");
    }
    return {};
}

const QString demoUser = QStringLiteral("demo-user");

} // namespace

void ContactStoresFixture::SetUp()
{
    ServiceRequestFixture::SetUp();
    const QDateTime start(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC);
    state = std::make_shared<localservice::LocalServiceState>(start.toMSecsSinceEpoch());
    ASSERT_EQ(localservice::DemoSeed(localservice::DemoSeed::defaultSeed, start).seed(*state), std::nullopt);
    {
        std::lock_guard lock(state->mutex);
        state->sessions[QStringLiteral("session-secret")] = demoUser;
        // Marks where the seeded history ends. If the last seeded id is 40, history() starts
        // reporting at 41; with no seed entries the mark is 0.
        m_historyStart = state->history.empty() ? 0 : state->history.back().id;
    }
    service.serveLocalState(state);
    signIn(R"({"id": "demo-user", "accounts": [{"id": "google", "type": "google"}]})");
    setCurrentTeam(std::nullopt);

    groups = ContactGroupStore::create(ModelStoreDependencies::standard(), bus);
    notes = ContactNoteStore::create(ModelStoreDependencies::standard(), bus);
    groups->subscribeNext([this](const ContactGroupStore::StoreAction &action) { groupEvents.add(describe(action)); })
        .addTo(groups->forever());
    notes->subscribeNext([this](const ContactNoteStore::StoreAction &action) { noteEvents.add(describe(action)); })
        .addTo(notes->forever());
    bus.subscribe([this](const ContactAction &action) {
           busActions << (action.kind() == ContactAction::Case::strip ? QStringLiteral("strip ") + action.groupId()
                                                                      : QStringLiteral("delete"));
       })
        .addTo(groups->forever());
}

void ContactStoresFixture::TearDown()
{
    // Queued work is drained while the stores and recorders still exist, and the fixture lets go
    // of the stores before team and user are cleared.
    drain(Queue::Sync);
    groups.reset();
    notes.reset();
    setCurrentTeam(std::nullopt);
    signIn(nullptr);
    ServiceRequestFixture::TearDown();
}

void ContactStoresFixture::setCurrentTeam(const std::optional<QString> &team)
{
    TeamStore::sharedInstance().setCurrentTeam(
        team ? std::optional(Team(QJsonObject { { "id", *team }, { "name", "Team " + *team } })) : std::nullopt);
}

std::map<QString, QJsonObject> ContactStoresFixture::serviceGroups() const
{
    std::lock_guard lock(state->mutex);
    return state->users.at(demoUser).contactGroups;
}

std::map<QString, QJsonObject> ContactStoresFixture::serviceNotes() const
{
    std::lock_guard lock(state->mutex);
    return state->users.at(demoUser).contactNotes;
}

QStringList ContactStoresFixture::history() const
{
    std::lock_guard lock(state->mutex);
    QStringList lines;
    for (const localservice::HistoryEntry &entry : state->history) {
        if (entry.id <= m_historyStart || entry.userId != demoUser)
            continue;
        // One entry can give several lines, in this fixed order of changes. A record with new [a]
        // and deleted [b, c] gives three lines; an absent key reads as an empty array and gives
        // none.
        for (const char *change : { "new", "updated", "deleted" }) {
            for (const QJsonValue &id : entry.record.value(QLatin1String(change)).toArray())
                lines << entry.record.value("object").toString() + ' ' + change + ' ' + id.toString();
        }
    }
    return lines;
}

QStringList ContactStoresFixture::requestLines() const
{
    QStringList lines;
    for (const HttpRequest &request : service.requests())
        lines << QString::fromLatin1(request.method) + ' ' + request.path;
    return lines;
}

} // namespace orvanta::test
