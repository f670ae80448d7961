// The four first-sync workers of contacts and groups: their listings,
// checkpoints and queues, "team" sent by the team workers only, the team
// workers following the user's team, and the local store's clears reaching
// the shared workers.
#include "ContactServiceFixture.h"

#include "support/QueueWait.h"
#include "support/Wait.h"

#include "Base/Network/Session.h"
#include "Base/Store/Cache.h"
#include "Base/Store/CacheClearType.h"
#include "Contacts/ContactGroupSync.h"
#include "Contacts/ContactSync.h"
#include "Contacts/TeamContactGroupSync.h"
#include "Contacts/TeamContactSync.h"
#include "SupportingFiles/WireDates.h"
#include "Team/TeamStore.h"
#include "User/User.h"

#include <functional>

using namespace orvanta;
using namespace orvanta::test;

namespace {

const QString contactWorkersPath = QStringLiteral("/service/v2/contacts");
const QString groupsPath = QStringLiteral("/service/v1/contactGroups");

// Groups are dated minute 2, contacts minute 1.
QJsonObject groupJson(const QString &id, const std::optional<QString> &team = std::nullopt)
{
    QJsonObject json { { "id", id }, { "name", "Group " + id }, { "updated", toISO8601String(minute(2)) } };
    if (team)
        json.insert("team", *team);
    return json;
}

// One worker, made afresh for a test, seen through what every worker has.
struct Worker {
    QString name;
    QString path;
    Queue queue;
    // Builds a new engine and puts it where the functions below look for it, so it has to be
    // called before any of them.
    std::function<std::shared_ptr<Sync<InitialAPISyncAction>>()> make;
    std::function<void(bool)> sync;
    std::function<QString()> checkpointKey;
    std::function<std::optional<QString>()> team;
    std::function<bool()> running;
};

// The engine type is known only in here. All the functions share one slot that holds the current
// engine, so once make has filled it they act on the new engine, and so do copies of the Worker.
// The slot keeps the engine alive as well, even after the test resets its own pointer.
template<class Model, class Engine> Worker worker(QString name, QString path, Queue queue)
{
    auto engine = std::make_shared<std::shared_ptr<Engine>>();
    Worker w { std::move(name), std::move(path), queue, nullptr, nullptr, nullptr, nullptr, nullptr };
    w.make = [engine] {
        *engine = InitialAPISync<Model>::template create<Engine>(InitialAPISyncDependencies::standard());
        return std::static_pointer_cast<Sync<InitialAPISyncAction>>(*engine);
    };
    w.sync = [engine](bool full) { (*engine)->sync(full); };
    w.checkpointKey = [engine] { return (*engine)->checkpointKey(); };
    w.team = [engine] { return (*engine)->team(); };
    w.running = [engine] { return (*engine)->isFullSyncing(); };
    return w;
}

// Tests pick workers by index: 0 and 2 are the plain ones, 1 and 3 the team ones. Neighbours share
// a path, so counts of requests to a path mix two workers. NoUserNoRequestAndNoTeamNoRun also
// relies on team workers having names that start with "team".
std::vector<Worker> allWorkers()
{
    return {
        worker<Contact, ContactSync>("contacts", contactWorkersPath, Queue::Contact),
        worker<Contact, TeamContactSync>("team contacts", contactWorkersPath, Queue::Contact),
        worker<ContactGroup, ContactGroupSync>("groups", groupsPath, Queue::Sync),
        worker<ContactGroup, TeamContactGroupSync>("team groups", groupsPath, Queue::Sync),
    };
}

QStringList contactsStoredByWorkers()
{
    QStringList lines;
    for (const Contact &c : Cache::sharedInstance().fetchAll<Contact>(Query { .entity = Contact::entityName() }))
        lines << QStringLiteral("%1 %2 %3").arg(c.email, rawValue(c.type), c.id);
    lines.sort();
    return lines;
}

QStringList storedGroups()
{
    QStringList lines;
    // A group has no kind, so a group stored by both workers shows up once here, where a contact
    // would show once for each kind.
    for (const ContactGroup &g :
        Cache::sharedInstance().fetchAll<ContactGroup>(Query { .entity = ContactGroup::entityName() }))
        lines << g.id + " " + g.name + (g.team ? " " + *g.team : QString());
    lines.sort();
    return lines;
}

class ContactWorkersTest : public ContactServiceFixture {
protected:
    void SetUp() override
    {
        ContactServiceFixture::SetUp();
        // The team in the query is ignored: the plain and the team worker get the same records,
        // and only the requests tell them apart.
        service.allow("GET", "/service/v1/contactGroups").handle([this](const HttpRequest &request) {
            std::optional<QString> from;
            if (request.hasQueryItem("from"))
                from = request.queryItem("from");
            return HttpReply::json(200, groups.page(from));
        });
        // Two records fill one page exactly, so a complete run makes two requests, the first page
        // and an empty one after p2. The groups below do the same with g2.
        contacts.add(contactJson("p1", "ann@x.io"));
        contacts.add(contactJson("p2", "bob@x.io"));
        groups.add(groupJson("g1"));
        groups.add(groupJson("g2", QStringLiteral("t7")));
    }
    void TearDown() override
    {
        ContactServiceFixture::TearDown();
        // The base class drains the contact queue alone, while the group workers run on this one.
        // It has to be empty before the worker is let go.
        drain(Queue::Sync);
        made.reset();
        // The team store is shared by the whole process, so a team left here would reach the next
        // test.
        TeamStore::sharedInstance().setCurrentTeam(std::nullopt);
    }

    // The user is in place before the announcement, so whoever reacts to it finds the new team in
    // the session.
    void announceUser(const std::optional<QString> &team)
    {
        signIn(team);
        Session::instance().announceUserLoaded(Session::instance().currentUser());
    }

    // requestCount is the total for the path since the test began, not for this run: a second run
    // of two requests waits for 4. The drain lets work queued by the last page finish before a
    // test reads the store.
    bool waitForRun(const Worker &w, int requestCount)
    {
        const bool ended = waitFor([&] { return requests(w.path).size() >= requestCount && !w.running(); });
        drain(w.queue);
        return ended;
    }

    Listing groups;
    std::shared_ptr<Sync<InitialAPISyncAction>> made;
};

TEST_F(ContactWorkersTest, EachWorkerListsItsResourceUnderItsCheckpoint)
{
    struct Row {
        int worker;
        QString key;
        QStringList requests;
    };
    // The signed-in user has no team, so t7 in the keys and requests below comes from this current
    // team. It is set before the workers are made.
    TeamStore::sharedInstance().setCurrentTeam(Team(QJsonObject { { "id", "t7" } }));
    const std::vector<Worker> workers = allWorkers();
    const Row rows[] = {
        { 0, "apiSyncHistory-contacts-full", { "-", "p2" } },
        { 1, "apiSyncHistory-team-contacts-t7-full", { "-,t7", "p2,t7" } },
        { 2, "apiSyncHistory-contactGroups-full", { "-", "g2" } },
        { 3, "apiSyncHistory-team-contactGroups-t7-full", { "-,t7", "g2,t7" } },
    };
    for (const Row &row : rows) {
        const Worker &w = workers[std::size_t(row.worker)];
        SCOPED_TRACE(w.name.toStdString());
        // Workers 0 and 1 share a path, as do 2 and 3. The second of each pair starts at 2 and
        // waits for 4, and mid(before) cuts off the requests of the first.
        const qsizetype before = requests(w.path).size();
        made = w.make();
        EXPECT_EQ(w.checkpointKey(), row.key);
        w.sync(false);
        ASSERT_TRUE(waitForRun(w, int(before) + 2));
        EXPECT_EQ(requests(w.path).mid(before), row.requests);
        EXPECT_TRUE(checkpoint(row.key) && checkpoint(row.key)->complete);
    }
    // Each kind of contact worker stores its own kind, with the computed records beside them.
    EXPECT_EQ(contactsStoredByWorkers(),
        QStringList({ "ann@x.io computed p1", "ann@x.io personal p1", "ann@x.io team p1", "bob@x.io computed p2",
            "bob@x.io personal p2", "bob@x.io team p2" }));
    // Both group workers received g1 and g2, yet each group is stored once, under its id.
    EXPECT_EQ(storedGroups(), QStringList({ "g1 Group g1", "g2 Group g2 t7" }));
}

TEST_F(ContactWorkersTest, NoUserNoRequestAndNoTeamNoRun)
{
    const std::vector<Worker> workers = allWorkers();
    for (const Worker &w : workers) {
        SCOPED_TRACE(w.name.toStdString());
        made = w.make();
        // The worker is made while a user is signed in, so what stops both kinds of run is the
        // missing user at the time of the call.
        signOut();
        w.sync(true);
        w.sync(false);
        drain(w.queue);
        EXPECT_TRUE(requests(w.path).isEmpty());
        // Signed in, the team workers still have no team.
        signIn();
        // The plain workers are not run here: signed in, they would list their path, and the team
        // worker that comes next expects no requests to it.
        if (w.name.startsWith("team")) {
            w.sync(true);
            drain(w.queue);
            EXPECT_TRUE(requests(w.path).isEmpty());
        }
    }
}

TEST_F(ContactWorkersTest, TeamWorkersRunOnceAfterABurstThatBringsATeam)
{
    const std::vector<Worker> workers = allWorkers();
    for (const int index : { 1, 3 }) {
        const Worker &w = workers[std::size_t(index)];
        SCOPED_TRACE(w.name.toStdString());
        const qsizetype before = requests(w.path).size();
        made = w.make();
        // The wait starts again with each announcement. t0 comes at 0 s and t1 at 1 s, so nothing
        // has happened at 3.9 s and the run starts at 4.0 s, with t1; t0 is never requested.
        announceUser(QStringLiteral("t0"));
        clock->advance(1.0);
        announceUser(QStringLiteral("t1"));
        clock->advance(2.9);
        drain(w.queue);
        EXPECT_EQ(w.team(), std::nullopt) << "3 s after the last of the burst";
        clock->advance(0.1);
        ASSERT_TRUE(waitForRun(w, int(before) + 2));
        EXPECT_EQ(w.team(), QStringLiteral("t1"));
        EXPECT_EQ(requests(w.path).mid(before), QStringList({ "-,t1", index == 1 ? "p2,t1" : "g2,t1" }));

        // With a team already, another team only changes later requests.
        announceUser(QStringLiteral("t2"));
        // A full wait passes and the count stays the same, so the new team has started no run,
        // although team and checkpoint key already follow it.
        clock->advance(3.0);
        drain(w.queue);
        EXPECT_EQ(requests(w.path).size(), before + 2);
        EXPECT_EQ(w.team(), QStringLiteral("t2"));
        EXPECT_EQ(w.checkpointKey(),
            "apiSyncHistory-team-" + QString(index == 1 ? "contacts" : "contactGroups") + "-t2-full");
        // Leaves the session without a team, so the next worker begins as this one did.
        announceUser(std::nullopt);
        clock->advance(3.0);
        drain(w.queue);
        made.reset();
    }
}

TEST_F(ContactWorkersTest, AfterAClearTheNextRunStartsAfresh)
{
    Worker w = allWorkers()[0];
    made = w.make();
    w.sync(false);
    ASSERT_TRUE(waitForRun(w, 2));
    // The checkpoint is complete, so a call that doesn't ask for a full run has nothing to fetch.
    // The drain gives a wrong request time to show up.
    w.sync(false);
    drain(w.queue);
    EXPECT_EQ(requests(contactWorkersPath).size(), 2) << "a complete checkpoint asks for nothing";

    // Clearing the personal kind takes the computed contacts and the checkpoint with it. Without
    // the checkpoint the next run starts with no cursor, and the total grows from 2 to 4.
    Cache::sharedInstance().clear(CacheClearType::contacts(ContactType::personal));
    EXPECT_EQ(checkpoint(QStringLiteral("apiSyncHistory-contacts-full")), std::nullopt);
    EXPECT_EQ(contactsStoredByWorkers(), QStringList());
    w.sync(false);
    ASSERT_TRUE(waitForRun(w, 4));
    EXPECT_EQ(requests(contactWorkersPath), QStringList({ "-", "p2", "-", "p2" }));
}

// A page that is not an array ends the run; the checkpoint of the page before
// stays, and the next run resumes from it.
TEST_F(ContactWorkersTest, APageThatIsNotAnArrayEndsTheRunAndKeepsTheCheckpoint)
{
    // A third record puts something behind p2, so the failed second page would have carried data.
    contacts.add(contactJson("p3", "cy@x.io"));
    // Answers one request from p2 with an object in place of an array. The next request from p2
    // goes to the listing again and gets p3.
    service.expect("GET", contactWorkersPath + "?from=p2").handle([](const HttpRequest &) {
        return HttpReply::json(200, QJsonObject { { "contacts", QJsonArray {} } });
    });
    Worker w = allWorkers()[0];
    made = w.make();
    w.sync(false);
    ASSERT_TRUE(waitForRun(w, 2));
    // The cursor is the last record stored, and complete stays false, which is what lets a call
    // without the full flag go on from p2.
    EXPECT_EQ(checkpoint(QStringLiteral("apiSyncHistory-contacts-full")), APISyncHistory("p2", minute(1), false));
    // Two personal records and a computed one for each of the two addresses; p3 later brings the
    // count to 6.
    EXPECT_EQ(contactsStoredByWorkers().size(), 4) << "the first page stays stored";

    w.sync(false);
    ASSERT_TRUE(waitForRun(w, 4));
    EXPECT_EQ(requests(contactWorkersPath), QStringList({ "-", "p2", "p2", "p3" }));
    EXPECT_TRUE(checkpoint(QStringLiteral("apiSyncHistory-contacts-full"))->complete);
    EXPECT_EQ(contactsStoredByWorkers().size(), 6);
}

// The shared workers are what the local store's clearing reaches.
TEST_F(ContactWorkersTest, ClearsReachTheSharedWorkers)
{
    ContactSync &contactSync = ContactSync::instance();
    TeamContactSync &teamContactSync = TeamContactSync::instance();
    ContactGroupSync &groupSync = ContactGroupSync::instance();
    TeamContactGroupSync &teamGroupSync = TeamContactGroupSync::instance();
    // With no team set the name ends in its dash; t7 would give team-contacts-t7.
    EXPECT_EQ(teamContactSync.apiHistoryName(), QStringLiteral("team-contacts-"));

    // Clearing one kind marks the worker of that kind alone. This has to be checked before the
    // nuke below, which marks the others too.
    Cache::sharedInstance().clear(CacheClearType::contacts(ContactType::team));
    EXPECT_TRUE(teamContactSync.cleared());
    EXPECT_FALSE(contactSync.cleared());
    Cache::sharedInstance().clear(CacheClearType::nuke());
    EXPECT_TRUE(contactSync.cleared());
    EXPECT_TRUE(groupSync.cleared());
    EXPECT_TRUE(teamGroupSync.cleared());

    // Both team workers are given the team that is then cleared, so the missing team afterwards is
    // the work of the clear.
    teamContactSync.setTeam(QStringLiteral("t3"));
    teamGroupSync.setTeam(QStringLiteral("t3"));
    Cache::sharedInstance().clear(CacheClearType::team(QStringLiteral("t3")));
    EXPECT_EQ(teamContactSync.team(), std::nullopt);
    EXPECT_EQ(teamGroupSync.team(), std::nullopt);
    // The two workers have different types, so the list needs their common base. The marks are
    // taken back because these shared workers live on after the test.
    for (InitialAPISync<Contact> *engine : { static_cast<InitialAPISync<Contact> *>(&contactSync),
             static_cast<InitialAPISync<Contact> *>(&teamContactSync) })
        engine->setCleared(false);
    groupSync.setCleared(false);
    teamGroupSync.setCleared(false);
}

} // namespace
