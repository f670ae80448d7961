// Pages of the team's history applied to a real store file, the contact bus,
// the group and note stores and an integration store over the service double.
#include "TeamHistoryFixture.h"

#include "support/Json.h"
#include "support/QueueWait.h"
#include "support/Wait.h"

#include "Base/Store/Cache.h"
#include "Contacts/ContactDispatcher.h"
#include "Contacts/ContactGroupStore.h"
#include "Contacts/ContactNoteStore.h"
#include "History/TeamHistoryPage.h"
#include "KeyValue/KeyValueStore.h"
#include "Mail/Records/Thread.h"
#include "Mail/Stores/ThreadStore.h"

#include <QJsonArray>
#include <QMutexLocker>

#include <functional>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Keeps the order of the records, which matters because a wipe treats contacts from earlier and
// later records differently.
QList<History> teamPage(const QJsonArray &records)
{
    QList<History> result;
    for (const QJsonValue &record : records)
        result.append(History(record.toObject()));
    return result;
}

class TeamHistoryPageTest : public TeamHistoryFixture {
protected:
    void SetUp() override
    {
        TeamHistoryFixture::SetUp();
        // Taken only after the base SetUp, which creates the integration store; before that,
        // integrations.get() would be null here.
        pageDependencies = dependencies().page;
        recordContactStores([](const Contact &contact) { return contact.email; });
        // Only the number of integrations goes into the event, so one fetched integration reads
        // "integrations updated 1".
        subscriptions.push_back(integrations->subscribe([this](const IntegrationStoreAction &action) {
            record(QStringLiteral("integrations updated %1").arg(action.integrations().integrations.size()));
        }));
    }
    void TearDown() override
    {
        // Both the recording callbacks and the page's own subscriptions are let go before the base
        // fixture drains the queues and takes the stores down.
        disposeSubscriptions();
        held.dispose();
        TeamHistoryFixture::TearDown();
    }

    // The page is a temporary that is gone when the statement ends. Subscriptions that have to
    // last longer go into held, which lives as long as the test. Actions are recorded in the order
    // they are published, in the same list as the bus and store events, so a case can check the
    // order across all of them.
    void apply(const QJsonArray &records)
    {
        TeamHistoryPage(
            pageDependencies,
            [this](const HistorySyncAction &action) {
                if (action.kind() == HistorySyncAction::Case::deleted)
                    record("deleted " + rawValue(action.object()) + " [" + action.ids().join(',') + "]");
                else
                    record("teamUpdated");
            },
            held)
            .apply(teamPage(records));
    }

    // Sorted, so a case need not know the order in which the cache returns rows. A contact without
    // an address still shows up, as in "k3=:team".
    static QStringList storedContacts()
    {
        QStringList result;
        for (const Contact &contact : Cache::sharedInstance().fetchAll<Contact>(Query { .entity = "Contact" }))
            result << contact.id + '=' + contact.email + ':' + rawValue(contact.type);
        result.sort();
        return result;
    }

    TeamHistoryPage::Dependencies pageDependencies;
    // Must outlive each apply() call, since an integration fetch is answered only after the page
    // object has gone.
    CompositeDisposable held;
};

// One row of the table test. Fields left out default to empty and are still checked: a row that
// names no groups asserts that none are stored afterwards.
struct PageCase {
    const char *name;
    // Stored before the page: {"contacts": [...] (team unless "type"), "contactGroups": [...], "contactNotes": [...]}
    QJsonObject stored = {};
    QJsonArray records = {};
    QStringList events = {};
    QStringList contacts = {}; // id=email:type
    QStringList groups = {};
    QStringList notes = {};
    std::function<void()> after = {};
};

// Runs the rows one after another in a single fixture, so each round first resets what the one
// before it left behind.
TEST_F(TeamHistoryPageTest, RecordsChangeTheStoresAndAnnounceEachChange)
{
    const std::vector<PageCase> cases {
        { .name = "threads and drafts are passed over whole, their wipes too",
            .stored = { { "contacts", jsonArray(R"([{"id": "c1", "email": "a@x.com"}])") } },
            .records = { QJsonObject { { "object", "thread" }, { "clear", "all" }, { "deleted", QJsonArray { "t1" } } },
                QJsonObject { { "object", "draft" }, { "deleted", QJsonArray { "d1" } },
                    { "teamMembers", jsonArray(R"([{"id": "m1"}])") },
                    { "contacts", jsonArray(R"([{"id": "c9", "email": "z@x.com"}])") } },
                QJsonObject { { "object", "thread" }, { "clear", "queries" } } },
            .events = { "bus delete []" },
            .contacts = { "c1=a@x.com:team" },
            .after = [this] { EXPECT_EQ(syncRequests.load(), 0); } },
        { .name = "stored contacts deleted by id are removed and invalidated",
            .stored
            = { { "contacts", jsonArray(R"([{"id": "c1", "email": "a@x.com"}, {"id": "c2", "email": "b@x.com"}])") } },
            .records = { QJsonObject { { "object", "contact" }, { "deleted", QJsonArray { "c2", "never" } } } },
            .events = { "deleted contact [c2,never]", "bus delete [b@x.com]", "bus delete []" },
            .contacts = { "c1=a@x.com:team" } },
        { .name = "stored notes deleted by id, new ones saved",
            .stored = { { "contactNotes", jsonArray(R"([{"id": "n1", "body": "a"}, {"id": "n2", "body": "b"}])") } },
            .records = { QJsonObject { { "object", "contactNote" }, { "deleted", QJsonArray { "n1", "n9" } },
                { "contactNotes", jsonArray(R"([{"id": "n3", "body": "c"}])") } } },
            .events = { "deleted contactNote [n1,n9]", "note deleted n1", "note created n3", "bus delete []" },
            .notes = { "n2", "n3" } },
        { .name = "a deleted group leaves the store, stripped and announced",
            .stored
            = { { "contactGroups", jsonArray(R"([{"id": "g1", "name": "One"}, {"id": "g2", "name": "Two"}])") } },
            .records = { QJsonObject { { "object", "contactGroup" }, { "deleted", QJsonArray { "g1", "never" } },
                { "contactGroups", jsonArray(R"([{"id": "g3", "name": "Three"}])") } } },
            .events = { "deleted contactGroup [g1,never]", "bus strip g1", "group deleted g1", "bus strip never",
                "group deleted never", "group created g3", "bus delete []" },
            .groups = { "g2", "g3" } },
        { .name = "template deletions are published, also empty ones",
            .records = { QJsonObject { { "object", "template" }, { "deleted", QJsonArray { "m1", "m2" } } },
                QJsonObject { { "object", "template" } } },
            .events = { "deleted template [m1,m2]", "deleted template []", "bus delete []" } },
        { .name = "team and member records: teamUpdated, twice with members",
            .records = { QJsonObject { { "object", "team" } },
                QJsonObject { { "object", "teamMember" }, { "teamMembers", jsonArray(R"([{"id": "m1"}])") } },
                QJsonObject { { "object", "unknown" }, { "teamMembers", jsonArray(R"([{"id": "m2"}])") } } },
            .events = { "teamUpdated", "teamUpdated", "teamUpdated", "teamUpdated", "bus delete []" } },
        { .name = "contacts are team contacts, the first of an address wins, unknown kinds included",
            .stored = { { "contacts", jsonArray(R"([{"id": "p1", "email": "p@x.com", "type": "personal"}])") } },
            .records
            = { QJsonObject { { "object", "unknown" },
                    { "contacts", jsonArray(R"([{"id": "k1", "email": "a@x.com"}, {"id": "k2", "email": "a@x.com"},
                                    {"id": "k3"}, {"id": "k4"}])") } },
                QJsonObject { { "object", "surprise" }, { "deleted", QJsonArray { "p1" } },
                    { "contacts",
                        jsonArray(R"([{"id": "k5", "email": "b@x.com"}, {"id": "k6", "email": "a@x.com"}])") } } },
            .events = { "bus delete [a@x.com,,b@x.com]" },
            .contacts = { "k1=a@x.com:team", "k3=:team", "k5=b@x.com:team", "p1=p@x.com:personal" } },
        { .name = "a wipe of the contacts keeps the clearing record's own and takes no later ones",
            .stored = { { "contacts",
                jsonArray(
                    R"([{"id": "c1", "email": "old@x.com"}, {"id": "p1", "email": "p@x.com", "type": "personal"}])") } },
            .records = { QJsonObject { { "object", "unknown" },
                             { "contacts", jsonArray(R"([{"id": "n1", "email": "first@x.com"}])") } },
                QJsonObject { { "object", "contact" }, { "clear", "all" },
                    { "contacts", jsonArray(R"([{"id": "n2", "email": "own@x.com"}])") } },
                QJsonObject {
                    { "object", "unknown" }, { "contacts", jsonArray(R"([{"id": "n3", "email": "late@x.com"}])") } } },
            .events = { "deleted contact []", "bus delete []", "bus delete [first@x.com,own@x.com]" },
            .contacts = { "n1=first@x.com:team", "n2=own@x.com:team", "p1=p@x.com:personal" } },
        { .name = "a wipe of the paged ranges drops the thread queries and asks for a sync",
            .records = { QJsonObject { { "object", "template" }, { "clear", "queries" } } },
            .events = { "deleted template []", "bus delete []" },
            .after =
                [this] {
                    EXPECT_EQ(syncRequests.load(), 1);
                    // Two probes show how far the wipe reaches: the key under query.Thread goes,
                    // while its neighbour under query.Other has to survive.
                    EXPECT_FALSE(KeyValueStore::sharedInstance().get(QStringLiteral("query.Thread.probe")));
                    EXPECT_TRUE(KeyValueStore::sharedInstance().get(QStringLiteral("query.Other.probe")));
                    EXPECT_FALSE(ThreadStore::existing()) << "a thread store not made is not made by the wipe";
                } },
    };

    for (const PageCase &row : cases) {
        SCOPED_TRACE(row.name);
        Cache &cache = Cache::sharedInstance();
        // Without this, contacts of the previous row would appear in storedContacts() and fail the
        // exact comparison.
        for (const char *entity : { "Contact", "ContactGroup", "ContactNote" })
            cache.delete_(Query { .entity = entity });
        for (const QJsonValue &value : row.stored.value("contacts").toArray()) {
            Contact contact(value.toObject());
            // Only the presence of "type" counts, not its value: any value makes the contact
            // personal, and leaving the key out makes it a team contact.
            contact.type = value.toObject().contains("type") ? ContactType::personal : ContactType::team;
            ASSERT_TRUE(cache.saveBatch(std::vector<Contact> { contact }));
        }
        for (const QJsonValue &group : row.stored.value("contactGroups").toArray())
            ASSERT_TRUE(cache.saveBatch(std::vector<ContactGroup> { ContactGroup(group.toObject()) }));
        for (const QJsonValue &note : row.stored.value("contactNotes").toArray())
            ASSERT_TRUE(cache.saveBatch(std::vector<ContactNote> { ContactNote(note.toObject()) }));
        // Saved again for each row, because the row that wipes the paged ranges removes the first
        // of them.
        KeyValueStore::sharedInstance().save(QStringLiteral("query.Thread.probe"), QStringLiteral("paged"));
        KeyValueStore::sharedInstance().save(QStringLiteral("query.Other.probe"), QStringLiteral("paged"));
        syncRequests = 0;
        // Comes after the seeding, so that only what the page itself causes is compared.
        clearEvents();

        apply(row.records);

        // Compares the order as well as the content. For a deleted group, for example, the strip
        // on the bus has to come before the group store's own notice.
        EXPECT_EQ(events(), row.events);
        EXPECT_EQ(storedContacts(), row.contacts);
        EXPECT_EQ(storedIds<ContactGroup>(), row.groups);
        EXPECT_EQ(storedIds<ContactNote>(), row.notes);
        // Most rows have no extra check, and calling an empty std::function would throw.
        if (row.after)
            row.after();
    }
}

// An integration record carries no data to apply. Its deleted id "x" is not announced either; the
// record only causes the whole list to be fetched from the service.
TEST_F(TeamHistoryPageTest, AnIntegrationRecordFetchesTheIntegrationsOnce)
{
    service.expect("GET", "/service/v1/integrations").reply(200, R"([{"type": "salesforce", "status": "ok"}])");
    apply(QJsonArray { QJsonObject { { "object", "integration" }, { "deleted", QJsonArray { "x" } } } });
    // The answer arrives asynchronously, so the test first waits for the store to report a refresh
    // and then drains the Sync queue, giving the notice time to be recorded before the events are
    // read.
    ASSERT_TRUE(waitFor([&] { return integrations->refreshed(); }));
    ASSERT_TRUE(drain(Queue::Sync));
    // The page's closing bus event comes first, since the page finishes without waiting for the
    // fetch.
    EXPECT_EQ(events(), QStringList({ "bus delete []", "integrations updated 1" }));
    EXPECT_TRUE(service.verify());
}

// Checks that dropping repeated addresses still gives the right result on a large page, where all
// contacts arrive in one record.
TEST_F(TeamHistoryPageTest, TenThousandContactsInOnePage)
{
    QJsonArray contacts;
    for (int i = 0; i < 10000; ++i) {
        // Every fifth repeats the address before it.
        const int address = i % 5 == 4 ? i - 1 : i;
        contacts.append(QJsonObject {
            { "id", QStringLiteral("c%1").arg(i) }, { "email", QStringLiteral("person%1@x.com").arg(address) } });
    }
    apply(QJsonArray { QJsonObject { { "object", "contact" }, { "contacts", contacts } } });
    const auto stored = Cache::sharedInstance().fetchAll<Contact>(Query { .entity = "Contact" });
    // One contact in five repeats an address, so 2000 of the 10000 are dropped and 8000 remain.
    EXPECT_EQ(stored.size(), 8000u);
    // The input names no type, so the team type must have been set while the page was applied.
    EXPECT_TRUE(std::all_of(
        stored.begin(), stored.end(), [](const Contact &contact) { return contact.type == ContactType::team; }));
}

} // namespace
