// Contact groups: the record's JSON and stored forms, the three local
// queries over a real store file, and the writes through the local service's
// demo state (scripted failures where the service would not fail by itself).
#include "ContactStoresFixture.h"

#include "support/LogCapture.h"
#include "support/Outcome.h"
#include "support/QueueWait.h"

#include "Base/Dispatch/TimeSource.h"
#include "Base/Network/API.h"
#include "Base/Store/Cache.h"

#include <QJsonDocument>

#include <algorithm>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Writes to the store file directly, past groups->save, so it sends no request and publishes no
// group event. DeleteRemovesTheGroupEverywhereAndStripsIt relies on that when it expects the
// deleted line alone.
ContactGroup storedGroup(const QString &id, const QString &name, std::optional<QString> team = std::nullopt)
{
    ContactGroup group(name, std::move(team));
    group.id = id;
    EXPECT_TRUE(Cache::sharedInstance().save(group)) << id.toStdString();
    return group;
}

// Sorted, so that expectations do not depend on the order in which a query returns its rows.
QStringList names(const std::vector<ContactGroup> &groups)
{
    QStringList list;
    for (const ContactGroup &group : groups)
        list << group.name;
    list.sort();
    return list;
}

// The caller owns the returned object; the tests put it into a unique_ptr at once. After the
// stream ends, the Sync queue is drained too, so that work still queued there is finished before
// the checks look at the store, the events and the history.
template<class T> Outcome<T> *runGroupStream(const Observable<T> &stream)
{
    auto *outcome = new Outcome<T>;
    outcome->subscribe(stream);
    EXPECT_TRUE(outcome->waitForEnd());
    drain(Queue::Sync);
    return outcome;
}

class ContactGroupStoreTest : public ContactStoresFixture { };

} // namespace

TEST_F(ContactGroupStoreTest, JsonAndStoredFormsRoundTrip)
{
    // Groups without usable dates are expected to carry exactly this time, which holds only while
    // the time source stands still between this read and the parsing below.
    const QDateTime now = TimeSource::instance().currentDateTime();
    struct Case {
        const char *name;
        const char *json;
        QString id;
        QString groupName;
        std::optional<QString> team;
        QDateTime created;
        QDateTime updated;
    };
    // The first row's updated is two hours after created: 09:00 plus 7200 seconds is 11:00.
    const QDateTime sept(QDate(2026, 9, 1), QTime(9, 0), Qt::UTC);
    // Values of the wrong JSON kind are dropped without an error: a number or array as text gives
    // an empty string, a number or null as team gives no team, and an unusable date gives the
    // current time.
    const std::vector<Case> cases {
        { "personal", R"({"id":"g1","name":"Customers","created":"2026-09-01T09:00:00.000Z",
              "updated":"2026-09-01T11:00:00.000Z"})",
            "g1", "Customers", std::nullopt, sept, sept.addSecs(7200) },
        { "team", R"({"id":"g2","name":"Sales","team":"T1"})", "g2", "Sales", "T1", now, now },
        { "created not a date", R"({"id":"g3","created":"yesterday","updated":12})", "g3", "", std::nullopt, now, now },
        { "team a number", R"({"id":"g4","name":"X","team":7})", "g4", "X", std::nullopt, now, now },
        { "values of other kinds", R"({"id":5,"name":["a"],"team":null})", "", "", std::nullopt, now, now },
        { "markup and right to left", R"({"id":"g6","name":"<b onclick=x>שלום</b>"})", "g6", "<b onclick=x>שלום</b>",
            std::nullopt, now, now },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        const ContactGroup group(QJsonDocument::fromJson(test.json).object());
        EXPECT_EQ(group.id, test.id);
        EXPECT_EQ(group.name, test.groupName);
        EXPECT_EQ(group.team, test.team);
        EXPECT_EQ(group.created, test.created);
        EXPECT_EQ(group.updatedDate, test.updated);
        EXPECT_FALSE(group.isNew);

        QStringList keys = group.json().keys();
        // The dates are left out of the JSON, and team appears as a key only when it is set.
        // QJsonObject sorts its keys, so the expected order is alphabetical.
        EXPECT_EQ(keys, test.team ? QStringList({ "id", "name", "team" }) : QStringList({ "id", "name" }));
        EXPECT_EQ(group.json().value("team").toString(), test.team.value_or(QString()));

        // The row whose id was a number ends up without an id, and nothing could be fetched back
        // by it.
        if (test.id.isEmpty())
            continue;
        ASSERT_TRUE(Cache::sharedInstance().save(group));
        EXPECT_EQ(groups->fetch(test.id), group);
        // Compares the optionals, so a missing team that came back from the store as an empty
        // string would be noticed.
        EXPECT_EQ(groups->fetch(test.id)->team, test.team) << "a personal group stays without a team";
    }
}

TEST_F(ContactGroupStoreTest, ANewGroupIsUnknownToTheServiceAndItsLevelFollowsTheTeam)
{
    const ContactGroup personal("Friends");
    // What marks a group as not yet saved is its empty id, not this flag, which is false here as
    // well as on parsed groups. SaveCreatesThenRenamesAtTheServiceAndStoresItsAnswer shows the
    // empty id leading to a POST.
    EXPECT_FALSE(personal.isNew);
    EXPECT_TRUE(personal.id.isEmpty());
    EXPECT_EQ(personal.team, std::nullopt);
    EXPECT_EQ(personal.contactLevel(), ContactType::personal);

    const ContactGroup shared("Sales", QStringLiteral("T1"));
    EXPECT_EQ(shared.team, QStringLiteral("T1"));
    EXPECT_EQ(shared.contactLevel(), ContactType::team);
    // The level depends on whether the optional is set, not on its text: a null QString inside it
    // still makes a team group.
    EXPECT_EQ(ContactGroup("Odd", QString()).contactLevel(), ContactType::team) << "any team set, even empty";
}

TEST_F(ContactGroupStoreTest, SearchMatchesPartsOfNamesWithoutCaseOrAccentsAndBindsTheText)
{
    // Several names contain a character with a meaning in SQL or in a LIKE pattern: percent,
    // underscore, quote and backslash. Others cover accents, a very long name, an empty name and
    // right-to-left text.
    storedGroup("g1", "Clients à Paris");
    storedGroup("g2", "Suppliers");
    storedGroup("g3", "100% sure");
    storedGroup("g4", "snake_case");
    storedGroup("g5", "O'Brien's");
    storedGroup("g6", "back\\slash");
    storedGroup("g7", QString(10000, QChar('n')));
    storedGroup("g8", "");
    storedGroup("g9", "קבוצה");

    struct Case {
        QString query;
        QStringList found;
    };
    // If percent or underscore acted as a wildcard, the query would return far more than the one
    // name that contains it. The query a paris has to find à Paris, so accents are ignored on the
    // stored side, and À PARIS shows the same for the query.
    const std::vector<Case> cases {
        { "CLIENTS", { "Clients à Paris" } },
        { "a paris", { "Clients à Paris" } },
        { "À PARIS", { "Clients à Paris" } },
        { "%", { "100% sure" } },
        { "_", { "snake_case" } },
        { "'", { "O'Brien's" } },
        { "\\", { "back\\slash" } },
        { "' OR '1'='1", {} },
        { "קבוצ", { "קבוצה" } },
        { QString(QChar(0xD800)), {} },
        { QString(10000, QChar('n')), { QString(10000, QChar('n')) } },
        { "nowhere", {} },
    };
    for (const Case &test : cases) {
        // Keeps the failure trace short, as one of the queries is 10000 characters long.
        SCOPED_TRACE(test.query.left(20).toStdString());
        EXPECT_EQ(names(groups->search(test.query)), test.found);
    }
    EXPECT_EQ(groups->search("").size(), 9u) << "every group, the unnamed one too";
}

TEST_F(ContactGroupStoreTest, FetchGroupsFindsTheContactsStoredGroups)
{
    storedGroup("g1", "Customers");
    storedGroup("g2", "Suppliers", QStringLiteral("T1"));
    storedGroup("g3", "Press");

    struct Case {
        const char *name;
        QStringList ids;
        QStringList found;
    };
    // Unknown and empty ids are passed over without disturbing the match for g1. In the last row
    // g_ would match all three groups if ids were treated as patterns.
    const std::vector<Case> cases {
        { "no groups", {}, {} },
        { "two of three", { "g2", "g1" }, { "Customers", "Suppliers" } },
        { "unknown ids", { "g9", "g1", "" }, { "Customers" } },
        { "ids that are not values", { "g1' OR '1'='1", "%", "g_" }, {} },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // The contact itself is not saved; the lookup works from the ids it carries.
        Contact contact = Contact::withEmail("a@x.io");
        contact.groups = test.ids;
        EXPECT_EQ(names(groups->fetchGroups(contact)), test.found);
    }
}

TEST_F(ContactGroupStoreTest, ContactsCountCountsStoredRecordsOfEveryKind)
{
    // Saves straight to the store file, so records of any type can be set up without the service.
    const auto member = [](const QString &email, ContactType type, const QStringList &groupIds) {
        Contact contact = Contact::withEmail(email);
        contact.type = type;
        contact.groups = groupIds;
        EXPECT_TRUE(Cache::sharedInstance().save(contact));
    };
    member("a@x.io", ContactType::personal, { "g1" });
    member("a@x.io", ContactType::computed, { "g1" });
    member("b@x.io", ContactType::team, { "g2", "g1" });
    member("c@x.io", ContactType::enriched, { "g2" });
    member("d@x.io", ContactType::personal, {});

    struct Case {
        QString id;
        qint64 count;
    };
    const std::vector<Case> cases { { "g1", 3 }, { "G1", 3 }, { "g2", 2 }, { "g3", 0 }, { "", 0 }, { "%", 0 } };
    for (const Case &test : cases) {
        ContactGroup group("any");
        // The name is a filler: the expected counts differ by id alone.
        group.id = test.id;
        EXPECT_EQ(groups->contactsCount(group), test.count) << test.id.toStdString();
    }
}

TEST_F(ContactGroupStoreTest, SaveCreatesThenRenamesAtTheServiceAndStoresItsAnswer)
{
    // A group without an id is created with a POST, and the value returned is the service's
    // answer, which carries the new id.
    std::unique_ptr<Outcome<ContactGroup>> created(runGroupStream(groups->save(ContactGroup("Partners"))));
    ASSERT_EQ(created->values().size(), 1u);
    ContactGroup group = created->values()[0];
    ASSERT_FALSE(group.id.isEmpty());
    EXPECT_EQ(group.name, "Partners");
    EXPECT_EQ(requestLines(), QStringList { "POST /service/v1/contactGroups" });
    EXPECT_EQ(groups->fetch(group.id), group);

    group.name = "Partners 2027";
    // The same call now renames: the id sends it to PATCH under that id instead of POST.
    std::unique_ptr<Outcome<ContactGroup>> renamed(runGroupStream(groups->save(group)));
    ASSERT_EQ(renamed->values().size(), 1u);
    EXPECT_EQ(requestLines().last(), "PATCH /service/v1/contactGroups/" + group.id);
    // The request body is the group's own JSON, so id and name travel, while the dates do not.
    EXPECT_EQ(service.requests().back().json.toObject(), group.json());
    EXPECT_EQ(groups->fetch(group.id)->name, "Partners 2027");
    EXPECT_EQ(serviceGroups().at(group.id).value("name").toString(), "Partners 2027");
    // One event per save, created first and updated second. The history below has the same pair.
    EXPECT_EQ(groupEvents.lines(), QStringList({ "created " + group.id, "updated " + group.id }));
    EXPECT_EQ(history(), QStringList({ "contactGroup new " + group.id, "contactGroup updated " + group.id }));
    EXPECT_TRUE(busActions.isEmpty()) << "a save strips nothing";
}

TEST_F(ContactGroupStoreTest, FailedOrMalformedSavesStoreNothing)
{
    struct Case {
        const char *name;
        HttpReply reply;
        const char *logged; // what the system log says, if anything
    };
    // Three ways to fail: an error status, an array where an object is due, and an object lacking
    // its id. The array row expects no log message, though it still ends the stream with an error.
    const std::vector<Case> cases {
        { "500", HttpReply::json(500, QJsonObject { { "error", "down" } }), "Status Code: 500" },
        { "not an object", HttpReply::json(200, QJsonArray { QJsonObject { { "id", "g9" } } }), nullptr },
        { "without an id", HttpReply::json(200, QJsonObject { { "name", "Ghost" } }), "without an id" },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // Filled just for rows that should log, and kept until the end of the pass so that it
        // covers the whole request.
        std::optional<ExpectLog> logged;
        if (test.logged)
            logged.emplace("orvanta.system", test.logged);
        service.expect("POST", "/service/v1/contactGroups").reply(test.reply);
        std::unique_ptr<Outcome<ContactGroup>> outcome(runGroupStream(groups->save(ContactGroup("Ghost"))));
        EXPECT_TRUE(outcome->error());
        EXPECT_TRUE(outcome->values().empty());
    }
    // Checked once after all rows, so a group stored by any of them would show.
    EXPECT_EQ(groups->count(), 0);
    EXPECT_TRUE(groupEvents.lines().isEmpty());
    EXPECT_TRUE(service.verify());
}

TEST_F(ContactGroupStoreTest, DeleteRemovesTheGroupEverywhereAndStripsIt)
{
    struct Case {
        const char *name;
        QString id;
        std::optional<int> scripted; // a status the service answers instead
        bool deleted;
        const char *logged; // what the system log says, if anything
    };
    // Every answer but a success is logged, not found included.
    const std::vector<Case> cases {
        { "a demo group", "g1", std::nullopt, true, nullptr },
        { "one the service lost", "lost", std::nullopt, true, "Status Code: 404" },
        { "the service fails", "g2", 500, false, "Status Code: 500" },
        { "an id with a slash", "a/../g3", std::nullopt, true, "Status Code: 404" },
        { "an id of dots, never sent", "..", std::nullopt, false, "dot segment" },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        busActions.clear();
        groupEvents.clear();
        // Each row needs a local copy, so that its removal or survival can be seen. It is written
        // after the lists are cleared.
        storedGroup(test.id, "Doomed");
        if (test.scripted)
            service.expect("DELETE", "/service/v1/contactGroups/" + test.id).reply(*test.scripted);
        std::optional<ExpectLog> logged;
        if (test.logged)
            logged.emplace("orvanta.system", test.logged);
        // Lets the path check further down run only for rows that sent something; otherwise the
        // last request would belong to an earlier row.
        const int before = service.requestCount();

        std::unique_ptr<Outcome<Empty>> outcome(runGroupStream(groups->delete_(test.id)));

        EXPECT_EQ(outcome->completed(), test.deleted);
        // The local copy goes exactly when the call succeeds; a failure leaves it in place.
        EXPECT_EQ(groups->fetch(test.id).has_value(), !test.deleted);
        EXPECT_EQ(groupEvents.lines(), test.deleted ? QStringList { "deleted " + test.id } : QStringList());
        EXPECT_EQ(busActions, test.deleted ? QStringList { "strip " + test.id } : QStringList());
        if (service.requestCount() > before) {
            // The slashes in a/../g3 have to arrive encoded, so that the id cannot turn into a
            // path to group g3.
            EXPECT_EQ(
                service.requests().back().target, "/service/v1/contactGroups/" + API::pathSegment(test.id).toLatin1())
                << "one segment, whatever the id";
        }
    }
    // Five rows but four requests, since the id of two dots is refused beforehand.
    EXPECT_EQ(service.requestCount(), 4);
    EXPECT_FALSE(serviceGroups().count("g1"));
    EXPECT_TRUE(serviceGroups().count("g2"));
    // Just g1 was really deleted by the service; the two 404 rows removed a local copy and left no
    // trace in its history.
    EXPECT_EQ(history(), QStringList { "contactGroup deleted g1" });
}

TEST_F(ContactGroupStoreTest, ShareNeedsATeamTheServiceKnowsForTheUser)
{
    // The local copy has the id of a group in the demo state, so the share request below reaches
    // an existing group and is refused because of the team.
    const ContactGroup group = storedGroup("g1", "Customers");

    // No current team is set yet, so the call fails with an edge case error on the stream and
    // sends nothing.
    std::unique_ptr<Outcome<ContactGroup>> alone(runGroupStream(groups->share(group)));
    ASSERT_TRUE(alone->apiError());
    EXPECT_EQ(alone->apiError()->kind(), APIError::Case::edgeCase);
    EXPECT_EQ(alone->apiError()->message(), "User does not have team");
    EXPECT_EQ(service.requestCount(), 0);

    // The demo user belongs to no team, so the service refuses any.
    setCurrentTeam("T1");
    std::unique_ptr<Outcome<ContactGroup>> refused;
    {
        // The braces end the log expectation right after the refused request, so it covers that
        // request alone.
        ExpectLog logged("orvanta.system", "Status Code: 400");
        refused.reset(runGroupStream(groups->share(group)));
    }
    ASSERT_TRUE(refused->error());
    EXPECT_EQ(requestLines(), QStringList { "POST /service/v1/contactGroups/g1/share" });
    EXPECT_EQ(service.requests().back().json.toObject(), QJsonObject({ { "team", "T1" } }));
    // The refusal leaves the service's group without a team as well, so neither side is half
    // shared.
    EXPECT_FALSE(serviceGroups().at("g1").contains("team"));
    EXPECT_EQ(groups->fetch("g1"), group) << "nothing changes locally";
    EXPECT_TRUE(groupEvents.lines().isEmpty());
}
