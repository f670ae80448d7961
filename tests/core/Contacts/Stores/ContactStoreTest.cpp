// The contact store over a real store file and the local service's demo
// state: the queries by text and group with their level filter and orders,
// the merged contact of an address and when it is stored, the enrichment
// request, the writes with their paths, bodies and queues, and the reactions
// to the contact bus.
#include "ContactStoresFixture.h"

#include "support/LogCapture.h"
#include "support/Outcome.h"
#include "support/QtPrinters.h"
#include "support/QueueWait.h"
#include "support/Wait.h"

#include "Base/Dispatch/TimeSource.h"
#include "Base/Store/Cache.h"
#include "Contacts/ContactStore.h"
#include "localservice/DemoSeed.h"

#include <QJsonArray>

#include <atomic>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// The test that merges by level compares a stored lastSent with now().addDays(-1) for equality, so
// the time source has to give the same instant when the record is made and when it is checked.
QDateTime now()
{
    return TimeSource::instance().currentDateTime();
}

Contact record(ContactType type, const QString &email, std::optional<QString> fullName = std::nullopt,
    QStringList groups = {}, std::optional<int> sentDaysAgo = std::nullopt)
{
    Contact contact;
    contact.type = type;
    // A computed record made here carries only the generated level; the other kinds take the level
    // that belongs to their type.
    contact.patchLevel = type == ContactType::computed ? ContactPatchLevel::generated : patchLevel(type);
    contact.email = email;
    contact.fullName = std::move(fullName);
    contact.groups = std::move(groups);
    contact.id = email + QLatin1Char('-') + rawValue(type);
    if (sentDaysAgo)
        contact.lastSent = now().addDays(-*sentDaysAgo);
    return contact;
}

// A failed save is reported with its address but does not stop the test, so the checks after it
// still run.
void store(const Contact &contact)
{
    EXPECT_TRUE(Cache::sharedInstance().save(contact)) << contact.email.toStdString();
}

QStringList emails(const std::vector<Contact> &contacts)
{
    QStringList list;
    for (const Contact &contact : contacts)
        list << contact.email;
    return list;
}

// The stored kinds of one address, in kind order.
QStringList storedKinds(const QString &email)
{
    // The loop order fixes the order of the result, so expected lists are written as team,
    // personal, enriched, computed, generated. A kind is listed once however many records of it
    // the address has.
    QStringList kinds;
    for (const ContactType type : { ContactType::team, ContactType::personal, ContactType::enriched,
             ContactType::computed, ContactType::generated }) {
        if (Cache::sharedInstance().count(Query { .entity = Contact::entityName(),
                .parameters = QueryParameters { { "email", email }, { "type", rawValue(type) } } })
            > 0)
            kinds << rawValue(type);
    }
    return kinds;
}

// Reads the store file directly rather than through ContactStore, so looking at a record never
// creates or merges one. The result is empty when the address has no record of that kind.
std::optional<Contact> stored(const QString &email, ContactType type)
{
    return Cache::sharedInstance().fetchSingle<Contact>(Query { .entity = Contact::entityName(),
        .parameters = QueryParameters { { "email", email }, { "type", rawValue(type) } } });
}

// Which queue a stream's value came on.
template<class T> struct QueuedOutcome {
    Outcome<T> outcome;
    // Stays -1 when the stream ends without a value. It is atomic because the stream's queue
    // writes it while the test thread reads it.
    std::atomic<int> queue { -1 }; // 0 Contact, 1 Sync, 2 another

    // Blocks until the stream ends, so two of these in a row run their requests one after the
    // other. The mapped function keeps a pointer to this object, which must therefore stay where
    // it was built; the atomic member already rules out copying and moving.
    explicit QueuedOutcome(Observable<T> stream)
    {
        outcome.subscribe(stream.map([this](const T &value) {
            queue = Scheduler::serial(Queue::Contact).isCurrent() ? 0
                : Scheduler::serial(Queue::Sync).isCurrent()      ? 1
                                                                  : 2;
            return value;
        }));
        // An error counts as an end too: the failure tests build this type over failing streams
        // and read the error afterwards.
        EXPECT_TRUE(outcome.waitForEnd());
    }
};

class ContactStoreTest : public ContactStoresFixture {
protected:
    // The listener is attached before the test body runs, so it also records what a test's own
    // preparation publishes. Tests that compare the whole list after such steps call clearEvents
    // first.
    void SetUp() override
    {
        ContactStoresFixture::SetUp();
        contacts = ContactStore::create(ModelStoreDependencies::standard(), bus);
        contacts
            ->subscribeNext([this](const ContactStore::StoreAction &action) {
                // Store actions can arrive on the queues the writes run on while the test thread
                // reads the list, so both sides take the lock.
                std::lock_guard lock(m_mutex);
                // An invalidation is recorded by address, one entry per contact in the action, and
                // a deletion by record id. The delete test therefore compares service keys where
                // the others compare addresses. Further kinds of action are ignored.
                if (action.kind() == ContactStore::StoreAction::Case::completed) {
                    for (const Contact &contact : action.action()->contacts())
                        m_events << "invalidated " + contact.email;
                } else if (action.kind() == ContactStore::StoreAction::Case::deleted) {
                    m_events << "deleted " + action.model()->id;
                }
            })
            .addTo(contacts->forever());
    }

    QStringList events() const
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    void clearEvents()
    {
        std::lock_guard lock(m_mutex);
        m_events.clear();
    }
    // Copies the map under the service's own lock, so the result is a snapshot; call it again
    // after a write to see the change.
    std::map<QString, QJsonObject> serviceContacts() const
    {
        std::lock_guard lock(state->mutex);
        return state->users.at("demo-user").contacts;
    }

    // A personal record under the key the service keeps the demo contact by.
    void storePersonal(const QString &email, QStringList groups = {})
    {
        // record() would give an id ending in "-personal". Request paths are built from the id, so
        // the tests that expect a path with kiraKey need it replaced before the record is stored.
        Contact personal = record(ContactType::personal, email, std::nullopt, std::move(groups));
        personal.id = localservice::DemoSeed::contactKey("demo-user", email);
        store(personal);
    }

    std::shared_ptr<ContactStore> contacts;
    const QString kiraEmail = "kira.novak@tailspin.invalid";
    const QString kiraKey = localservice::DemoSeed::contactKey("demo-user", "kira.novak@tailspin.invalid");

private:
    // Mutable so that the const events() can lock it.
    mutable std::mutex m_mutex;
    QStringList m_events;
};

} // namespace

TEST_F(ContactStoreTest, QueriesMatchNamesAndAddressesAndGiveOneMergedContactPerAddress)
{
    // This address has a personal and a team record but no computed one, so every query has to
    // merge it in memory. Only the personal record has a sent date.
    store(record(ContactType::personal, "jose.nunez@acme.io", "José Núñez", { "g1" }, 1));
    store(record(ContactType::team, "jose.nunez@acme.io", "José N. Team", { "g2" }));
    store(record(ContactType::personal, "jose@other.io", "jose lower", { "g10" }, 5));
    store(record(ContactType::generated, "ann@jose.io", std::nullopt, {}));
    // Never found by "jos": its domain starts with "mail", and a match has to begin at the start
    // of the domain, not at a later label.
    store(record(ContactType::enriched, "bob@mail.jose.io", "Bob", {}));
    // Neither the address nor the full name starts with "jos"; the given name "Joseph" alone makes
    // this contact match. The group "g1x" is there to show that "g1" is not matched as a prefix.
    Contact carl = record(ContactType::personal, "carl@x.io", "Carl Personal", { "g1x" }, 9);
    carl.givenName = "Joseph";
    store(carl);
    store(record(ContactType::computed, "carl@x.io", "Carl Stored", {}, 3));
    // Gives the wildcard cases something to hit. "100%" finds it as plain text, while "_" finds
    // nothing even though the second word starts with an underscore, since a name is matched from
    // its beginning.
    store(record(ContactType::personal, "pct@x.io", "100% _under", {}, 7));
    // With an empty level set this record passes only when no level is asked for, so it shows up
    // in the unfiltered lists and drops out of the personal ones.
    Contact levelless = record(ContactType::personal, "zed@x.io", "Zed", { "g1" }, 8);
    levelless.patchLevel = ContactPatchLevel();
    store(levelless);
    // Taken after the last store() call and compared once the searches are done; merging an
    // address during a query must not leave a computed record behind.
    const qint64 before = Cache::sharedInstance().count(Query { .entity = Contact::entityName() });

    // An unset level means no filter. The expected addresses are in result order, so a case checks
    // matching, filtering and sorting at once.
    struct Case {
        const char *name;
        QString query;
        std::optional<ContactType> level;
        ContactSort sort;
        QStringList expected;
    };
    const std::vector<Case> cases {
        { "prefix of names, local parts and domains; most recently sent first", "jos", std::nullopt,
            ContactSort::lastSent, { "jose.nunez@acme.io", "carl@x.io", "jose@other.io", "ann@jose.io" } },
        { "case and accents ignored", "JOSÉ", std::nullopt, ContactSort::lastSent,
            { "jose.nunez@acme.io", "carl@x.io", "jose@other.io", "ann@jose.io" } },
        { "personal level drops generated records", "jos", ContactType::personal, ContactSort::lastSent,
            { "jose.nunez@acme.io", "carl@x.io", "jose@other.io" } },
        { "team level", "jos", ContactType::team, ContactSort::name, { "jose.nunez@acme.io" } },
        { "by name, upper case first", "jos", std::nullopt, ContactSort::name,
            { "carl@x.io", "jose.nunez@acme.io", "ann@jose.io", "jose@other.io" } },
        { "wildcards are literal", "100%", std::nullopt, ContactSort::name, { "pct@x.io" } },
        { "underscore matches only itself", "_", std::nullopt, ContactSort::name, {} },
        { "percent matches only itself", "%", std::nullopt, ContactSort::name, {} },
        { "quote", "'", std::nullopt, ContactSort::name, {} },
        { "backslash", "\\", std::nullopt, ContactSort::name, {} },
        { "only an at sign", "@", std::nullopt, ContactSort::name, {} },
        { "a lone surrogate", QString(QChar(0xd800)), std::nullopt, ContactSort::name, {} },
        { "10,000 characters", QString(10000, 'j'), std::nullopt, ContactSort::name, {} },
        { "empty: every address past the level filter", "", ContactType::personal, ContactSort::name,
            { "pct@x.io", "carl@x.io", "jose.nunez@acme.io", "jose@other.io" } },
        { "empty without level", "", std::nullopt, ContactSort::lastSent,
            { "jose.nunez@acme.io", "carl@x.io", "jose@other.io", "pct@x.io", "zed@x.io", "ann@jose.io",
                "bob@mail.jose.io" } },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        const std::vector<Contact> found = contacts->fetch(test.query, test.level, test.sort);
        // Only the last case gets here, with seven addresses. Five have a sent date (1, 3, 5, 7
        // and 8 days ago) and a fixed order; the other two are sorted before comparing. The tail
        // is written out below, so a further long case would need the same two undated addresses.
        // A list of four has a single undated address, whose place is certain.
        if (test.sort == ContactSort::lastSent && test.expected.size() > 4) {
            // Records never sent to come last, in no defined order.
            QStringList tail = emails(found).mid(5);
            tail.sort();
            EXPECT_EQ(emails(found).mid(0, 5), test.expected.mid(0, 5));
            EXPECT_EQ(tail, QStringList({ "ann@jose.io", "bob@mail.jose.io" }));
        } else {
            EXPECT_EQ(emails(found), test.expected);
        }
    }

    // The merge of each address: a stored computed record as it is, else the
    // records merged with team over personal.
    const std::vector<Contact> merged = contacts->fetch("jos", std::nullopt, ContactSort::name);
    ASSERT_EQ(merged.size(), 4u);
    EXPECT_EQ(merged[0].fullName, "Carl Stored");
    EXPECT_EQ(merged[1].fullName, "José N. Team");
    EXPECT_EQ(merged[1].type, ContactType::computed);
    // 13 is 8 from the team record, 4 from the personal one and 1 that a merged contact carries
    // besides; a contact merged from a personal record alone has 5.
    EXPECT_EQ(merged[1].patchLevel.rawValue, 13);
    EXPECT_EQ(merged[1].groups, QStringList({ "g1", "g2" }));
    EXPECT_EQ(Cache::sharedInstance().count(Query { .entity = Contact::entityName() }), before)
        << "queries write nothing";

    struct GroupCase {
        const char *name;
        QString group;
        std::optional<ContactType> level;
        QStringList expected;
    };
    const std::vector<GroupCase> groupCases {
        { "g1, not the members of g10 or g1x", "g1", std::nullopt, { "jose.nunez@acme.io", "zed@x.io" } },
        { "g1 at personal level leaves the record without a level", "g1", ContactType::personal,
            { "jose.nunez@acme.io" } },
        { "g10", "g10", std::nullopt, { "jose@other.io" } },
        { "g2, a team record's group", "g2", ContactType::team, { "jose.nunez@acme.io" } },
        { "g1 at team level: only the personal record lists it", "g1", ContactType::team, {} },
        { "G1, another id", "G1", std::nullopt, {} },
        { "no id", "", std::nullopt, {} },
    };
    for (const GroupCase &test : groupCases) {
        SCOPED_TRACE(test.name);
        // Only the id is filled in, so the lookup cannot depend on the group's name or team. Ids
        // are compared with case, and an empty id does not match records that have no groups.
        ContactGroup group;
        group.id = test.group;
        EXPECT_EQ(emails(contacts->fetch(group, test.level)), test.expected);
    }
    EXPECT_EQ(contacts->fetch(ContactType::team).size(), 1u);
    EXPECT_EQ(contacts->fetch(ContactType::computed).size(), 1u);
}

TEST_F(ContactStoreTest, QueriesOverManyRecordsOfOneAddressAndManyAddressesStayWhole)
{
    std::vector<Contact> many;
    // The numbers are padded to four digits so that name order equals numeric order. Unpadded,
    // "Bulk 999" would sort after "Bulk 1199" and the check of the last address would fail. Name
    // and domain both match the query, yet each address must come back once.
    for (int i = 0; i < 1200; ++i)
        many.push_back(record(ContactType::personal, QStringLiteral("p%1@bulk.io").arg(i, 4, 10, QChar('0')),
            QStringLiteral("Bulk %1").arg(i, 4, 10, QChar('0'))));
    ASSERT_TRUE(Cache::sharedInstance().saveBatch(many));
    const std::vector<Contact> found = contacts->fetch("bulk", std::nullopt, ContactSort::name);
    ASSERT_EQ(found.size(), 1200u) << "more addresses than one slice of the second fetch";
    EXPECT_EQ(found.front().email, "p0000@bulk.io");
    EXPECT_EQ(found.back().email, "p1199@bulk.io");
}

// Records stored highest level first: the merge takes them lowest level
// first whatever order they come back in; a search gives the addresses in
// the same order.
TEST_F(ContactStoreTest, MergingTakesRecordsByLevelWhateverTheirStoredOrder)
{
    // uno is stored before una, so the expected order, una first, can only come from sorting and
    // not from the order of saving.
    for (const QString &email : { QStringLiteral("uno@levels.io"), QStringLiteral("una@levels.io") }) {
        store(record(ContactType::team, email, "Team " + email, { "gt" }, 1));
        store(record(ContactType::generated, email, "Generated", { "gg" }));
        // The full name is set but empty here, unlike an unset one; the team record's name has to
        // come through all the same.
        store(record(ContactType::personal, email, QString(), { "gp" }, 2));
    }
    const std::vector<Contact> found = contacts->fetch("levels", std::nullopt, ContactSort::name);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(emails(found), QStringList({ "una@levels.io", "uno@levels.io" }));
    for (const Contact &merged : found) {
        SCOPED_TRACE(merged.email.toStdString());
        EXPECT_EQ(merged.fullName, "Team " + merged.email) << "the highest level's name";
        // "gg" of the generated record is absent: the groups come from the personal record first
        // and the team record after it.
        EXPECT_EQ(merged.groups, QStringList({ "gp", "gt" })) << "each higher level adds its groups";
        EXPECT_EQ(merged.id, merged.email + "-team");
        // The team record says 1 day ago and the personal one 2 days, and the team value is kept.
        EXPECT_EQ(merged.lastSent, now().addDays(-1)) << "the last record of the highest level that has one";
    }
    // The first flag forces a new merge and the second keeps the result out of the store, so this
    // compares the single-address path with the search without changing any record.
    const Contact computed = contacts->computed("uno@levels.io", true, true);
    EXPECT_EQ(computed.fullName, "Team uno@levels.io");
    EXPECT_EQ(computed.groups, QStringList({ "gp", "gt" }));
}

TEST_F(ContactStoreTest, TheComputedContactIsMergedOnceAndStoredUnlessAskedNotTo)
{
    // An unknown sender: the generated record and the computed one.
    const Contact first = contacts->computed("Ann Bee <ANN@B.IO>");
    // The address is lower-cased, and the display name in front of it is split into given and
    // family name.
    EXPECT_EQ(first.email, "ann@b.io");
    EXPECT_EQ(first.type, ContactType::computed);
    EXPECT_EQ(first.givenName, "Ann");
    EXPECT_EQ(first.familyName, "Bee");
    EXPECT_EQ(storedKinds("ann@b.io"), QStringList({ "computed", "generated" }));
    // A bare address brings no display name, so "Ann Bee" can only come from the record stored by
    // the first call. The equal id confirms that nothing was built anew.
    const Contact again = contacts->computed("ann@b.io");
    EXPECT_EQ(again.fullName, "Ann Bee") << "the bare address finds the stored record";
    EXPECT_EQ(again.id, first.id);

    // A sender that is no one address is kept as its text and looked up by
    // it: never by an address read out of its brackets, which would give it
    // the name of whoever has that address.
    store(record(ContactType::personal, "ceo@bank.test", "Bank Chief"));
    const QString unreadable = QStringLiteral("\"Bank\" <ceo@bank.test>@evil.test");
    const Contact raw = contacts->computed(unreadable);
    EXPECT_NE(raw.email, "ceo@bank.test");
    EXPECT_NE(raw.fullName, "Bank Chief");
    // Asking again with the same text has to find the record made for that text, so such senders
    // do not pile up a new record on each call.
    EXPECT_EQ(contacts->computed(unreadable).id, raw.id);
    EXPECT_EQ(storedKinds(raw.email), QStringList({ "computed", "generated" }));
    EXPECT_EQ(storedKinds("ceo@bank.test"), QStringList({ "personal" }));

    contacts->computed("Cy <cy@b.io>", false, true);
    EXPECT_EQ(storedKinds("cy@b.io"), QStringList({ "generated" })) << "ignoreSave still keeps the generated record";

    store(record(ContactType::personal, "dee@b.io", "Dee Personal"));
    EXPECT_EQ(contacts->computed("dee@b.io", false, true).fullName, "Dee Personal");
    EXPECT_EQ(storedKinds("dee@b.io"), QStringList({ "personal" })) << "ignoreSave with records writes nothing";
    // The first call for this address that may save, so it stores the computed record that the
    // next checks run into. The level is 4 for the personal record plus 1, and the upper-case
    // address still finds it.
    EXPECT_EQ(contacts->computed("DEE@b.io").patchLevel.rawValue, 5);
    // A team record added behind a stored computed one stays invisible: a plain call returns the
    // computed record, and a forced merge ranks it above team. A change to an address's records
    // shows only once its computed record is dropped, as enrichment and the bus do.
    store(record(ContactType::team, "dee@b.io", "Dee Team"));
    EXPECT_EQ(contacts->computed("dee@b.io").fullName, "Dee Personal") << "the stored computed record";
    EXPECT_EQ(contacts->computed("dee@b.io", true).fullName, "Dee Personal")
        << "force merges the records, of which the computed one wins";
    EXPECT_EQ(storedKinds("dee@b.io"), QStringList({ "team", "personal", "computed" }));

    // Precedence of the merge.
    Contact personal = record(ContactType::personal, "e@b.io", "A Person", { "g1" });
    personal.familyName = "Person";
    personal.bio = "personal bio";
    personal.organization = "Personal Org";
    Contact team = record(ContactType::team, "e@b.io", "B Team", { "g1", "g2" });
    team.familyName = "";
    team.bio = "";
    team.team = "T1";
    Contact enriched = record(ContactType::enriched, "e@b.io", "C Enriched", { "g9" });
    enriched.createdDate = QDateTime(QDate(2026, 3, 4), QTime(5, 6), Qt::UTC);
    enriched.organizationTitle = "Title";
    // The records are passed with the highest level first, so compute() has to order them itself
    // for team to win over personal.
    const Contact merged = contacts->compute("e@b.io", { team, personal, enriched });
    EXPECT_EQ(merged.fullName, "B Team");
    EXPECT_EQ(merged.familyName, "Person") << "an empty family name is not merged";
    EXPECT_EQ(merged.bio, "") << "an empty biography is";
    EXPECT_EQ(merged.organization, "Personal Org");
    EXPECT_EQ(merged.organizationTitle, "Title");
    // Groups are appended without removing repeats: g1 from the personal record, then g1 and g2
    // from the team record.
    EXPECT_EQ(merged.groups, QStringList({ "g1", "g1", "g2" })) << "enriched records bring no groups";
    EXPECT_EQ(merged.patchLevel.rawValue, 13);
    EXPECT_EQ(merged.team, "T1");
    EXPECT_EQ(merged.id, team.id);
    // The creation date of the enriched record becomes the merged contact's populated date, which
    // populate() later reads to decide whether enrichment is due.
    EXPECT_EQ(merged.populatedDate, enriched.createdDate);
    const Contact two = contacts->compute("e@b.io", { personal, enriched });
    // Without the team record 8 falls away and 5 remains. The enriched record is part of the
    // merge, but its own level, 2, is not added.
    EXPECT_EQ(two.patchLevel.rawValue, 5);
    EXPECT_EQ(two.fullName, "A Person");
}

TEST_F(ContactStoreTest, EnrichmentIsAskedWhenDueAndStoredAsTheAddressesEnrichedRecord)
{
    // This also stores a computed record for the address, which the enrichment answer must later
    // drop.
    Contact kira = contacts->computed(kiraEmail);
    kira.populatedDate = now().addDays(-3);
    contacts->populate(kira);
    EXPECT_EQ(service.requestCount(), 0) << "populated 3 days ago";

    kira.populatedDate = now().addDays(-20);
    contacts->populate(kira);
    // The answer is handled away from the test thread. The invalidation is the signal to wait for
    // before the store is read.
    ASSERT_TRUE(waitFor([&] { return events().contains("invalidated " + kiraEmail); }));
    EXPECT_EQ(requestLines(), QStringList { "GET /service/v1/enrichedContacts/kira.novak%40tailspin.invalid" });
    const std::optional<Contact> enriched = stored(kiraEmail, ContactType::enriched);
    ASSERT_TRUE(enriched);
    EXPECT_EQ(enriched->patchLevel.rawValue, 2);
    EXPECT_FALSE(enriched->organizationTitle.value_or("").isEmpty());
    EXPECT_FALSE(stored(kiraEmail, ContactType::computed)) << "the computed record was dropped";
    const Contact rebuilt = contacts->computed(kiraEmail);
    EXPECT_EQ(rebuilt.organizationTitle, enriched->organizationTitle);
    EXPECT_EQ(rebuilt.populatedDate, enriched->createdDate);

    // A stored enriched record and no date: only the computed record is rebuilt.
    clearEvents();
    // The events are read below without waiting, so the invalidation has to be published before
    // populate() returns. The request count stays at 1 because the stored enriched record makes a
    // second request needless.
    kira.populatedDate.reset();
    contacts->populate(kira);
    EXPECT_EQ(events(), QStringList { "invalidated " + kiraEmail });
    EXPECT_EQ(service.requestCount(), 1);

    struct Case {
        const char *name;
        QString email;
        QString path; // empty: nothing is asked
        int status;
        const char *body;
        const char *logged; // the warning the failure leaves, or none
    };
    const std::vector<Case> cases {
        { "not enriched", "nobody@b.io", "/service/v1/enrichedContacts/nobody%40b.io", 0, nullptr, "" },
        { "a failing service", "fail@b.io", "/service/v1/enrichedContacts/fail%40b.io", 500, "{}", "" },
        { "an answer that is not an object", "list@b.io", "/service/v1/enrichedContacts/list%40b.io", 200, "[1]",
            nullptr },
        { "an answer naming another address", "other@b.io", "/service/v1/enrichedContacts/other%40b.io", 200,
            R"({"email":"kira.novak@tailspin.invalid","organization":"Forged"})", "named another address" },
        { "a slash stays in its segment", "a/b?c@b.io", "/service/v1/enrichedContacts/a%2Fb%3Fc%40b.io", 0, nullptr,
            "" },
        { "dot-dot asks nothing", "..", "", 0, nullptr, nullptr },
        { "dot asks nothing", ".", "", 0, nullptr, nullptr },
        { "empty asks nothing", "", "", 0, nullptr, nullptr },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // Made afresh in each round and before the request, so that it covers a warning logged
        // while the answer is handled.
        std::optional<ExpectLog> logged;
        if (test.logged)
            logged.emplace("orvanta.system", test.logged);
        const int before = service.requestCount();
        if (test.status)
            service.expect("GET", test.path).reply(test.status, test.body);
        // The address is assigned directly so that "..", "." and the empty text reach populate()
        // as they stand, without passing through the parsing in withEmail.
        Contact contact = Contact::withEmail("x@b.io");
        contact.email = test.email;
        contacts->populate(contact);
        if (test.path.isEmpty()) {
            EXPECT_EQ(service.requestCount(), before);
            continue;
        }
        ASSERT_TRUE(service.waitForRequests(before + 1));
        EXPECT_EQ(service.requests().back().path, test.path);
        if (logged) {
            ASSERT_TRUE(waitFor([&] { return logged->matched() > 0; }));
        }
        // Once the request has been seen, its answer may still be waiting on the Contact queue.
        // Draining the queue first makes the check that nothing was stored cover that work too.
        ASSERT_TRUE(drain(Queue::Contact));
        EXPECT_FALSE(stored(test.email, ContactType::enriched));
    }
    EXPECT_EQ(stored(kiraEmail, ContactType::enriched)->organization, enriched->organization);
}

TEST_F(ContactStoreTest, WritesSendTheirRequestsOnTheirQueuesAndKeepTheReply)
{
    {
        SCOPED_TRACE("create");
        QueuedOutcome created(contacts->create(Contact::withEmail("New One <new@x.io>")));
        ASSERT_EQ(created.outcome.values().size(), 1u);
        const Contact reply = created.outcome.values()[0];
        EXPECT_EQ(created.queue, 0);
        EXPECT_EQ(reply.type, ContactType::computed);
        // The reply's level is kept as the service gives it, 4, and not recomputed; a local merge
        // of a personal record would give 5.
        EXPECT_EQ(reply.patchLevel.rawValue, 4);
        EXPECT_EQ(reply.id, localservice::DemoSeed::contactKey("demo-user", "new@x.io"));
        EXPECT_EQ(requestLines().last(), "POST /service/v2/contacts");
        EXPECT_EQ(service.requests().back().json.toObject(), Contact::withEmail("New One <new@x.io>").json());
        EXPECT_EQ(stored("new@x.io", ContactType::computed)->patchLevel.rawValue, 4);
        EXPECT_TRUE(events().contains("invalidated new@x.io"));
    }
    {
        SCOPED_TRACE("create for a team");
        // Naming a team moves the result to the Sync queue, gives level 8 instead of 4, and has
        // the service keep the contact under the team's key.
        QueuedOutcome created(contacts->create(Contact::withEmail("team@x.io"), "T1"));
        ASSERT_EQ(created.outcome.values().size(), 1u);
        EXPECT_EQ(created.queue, 1);
        EXPECT_EQ(created.outcome.values()[0].patchLevel.rawValue, 8);
        EXPECT_EQ(service.requests().back().json.toObject().value("team").toString(), "T1");
        EXPECT_TRUE(serviceContacts().count(localservice::DemoSeed::teamContactKey("T1", "team@x.io")));
    }
    storePersonal(kiraEmail, { "g1" });
    // Merged after the personal record is stored, so it takes over that record's id, kiraKey,
    // which the PATCH and apply paths below are built from. Later blocks share this contact,
    // including the given name changed next.
    Contact kira = contacts->computed(kiraEmail);
    ASSERT_EQ(kira.patchLevel.rawValue, 5);
    {
        SCOPED_TRACE("update and save with a personal level");
        kira.givenName = "Kirsten";
        QueuedOutcome updated(contacts->update(kira));
        EXPECT_EQ(updated.queue, 0);
        QueuedOutcome saved(contacts->save(kira));
        EXPECT_EQ(saved.outcome.values().size(), 1u);
        EXPECT_EQ(requestLines().mid(requestLines().size() - 2),
            QStringList({ "PATCH /service/v2/contacts/" + kiraKey, "PATCH /service/v2/contacts/" + kiraKey }));
        EXPECT_EQ(serviceContacts().at(kiraKey).value("givenName").toString(), "Kirsten");
    }
    {
        SCOPED_TRACE("save without a personal or team level creates");
        Contact generated = Contact::withEmail("gen@x.io");
        // Neither of these two levels is personal or team, so save() has no record at the service
        // to update and creates one.
        generated.patchLevel = ContactPatchLevel { ContactPatchLevel::generated, ContactPatchLevel::enriched };
        QueuedOutcome saved(contacts->save(generated));
        EXPECT_EQ(requestLines().last(), "POST /service/v2/contacts");
    }
    {
        SCOPED_TRACE("upsert of a level already held, and team without a current team");
        const int before = service.requestCount();
        // The contact's level of 5 already includes personal, so it comes back as passed in,
        // changed name included, and no request is sent.
        QueuedOutcome same(contacts->upsert(kira, ContactType::personal));
        ASSERT_EQ(same.outcome.values().size(), 1u);
        EXPECT_EQ(same.outcome.values()[0].givenName, "Kirsten");
        EXPECT_EQ(service.requestCount(), before);
        QueuedOutcome fallback(contacts->upsert(kira, ContactType::team));
        EXPECT_EQ(requestLines().last(), "PATCH /service/v2/contacts/" + kiraKey) << "save, which updates";
    }
    {
        SCOPED_TRACE("addGroup to a team group creates the team record first");
        // The group below belongs to T1 while the contact holds only a personal level, so a team
        // record has to be made first. The apply request then goes to that record's key and not to
        // kiraKey.
        setCurrentTeam("T1");
        const QString teamKey = localservice::DemoSeed::teamContactKey("T1", kiraEmail);
        const int before = service.requestCount();
        clearEvents();
        ContactGroup shared("Shared", QStringLiteral("T1"));
        shared.id = "gT";
        QueuedOutcome applied(contacts->addGroup(kira, shared));
        ASSERT_EQ(applied.outcome.values().size(), 1u);
        EXPECT_EQ(applied.queue, 1);
        EXPECT_EQ(requestLines().mid(before),
            QStringList({ "POST /service/v2/contacts", "POST /service/v2/contacts/" + teamKey + "/apply" }));
        EXPECT_EQ(service.requests().back().json.toObject(), QJsonObject({ { "addGroups", QJsonArray { "gT" } } }));
        // The result is the team record alone; g1 stays with the personal record and is not merged
        // in.
        EXPECT_EQ(applied.outcome.values()[0].groups, QStringList { "gT" });
        EXPECT_TRUE(events().contains("invalidated " + kiraEmail));
        // Cleared so that the next block runs without a current team.
        setCurrentTeam(std::nullopt);
    }
    {
        SCOPED_TRACE("removeGroup invalidates the contact passed in and yields the reply");
        ContactGroup g1;
        g1.id = "g1";
        clearEvents();
        // g1 has no team, so the request goes to the personal record without creating anything
        // first, and a single invalidation follows.
        QueuedOutcome removed(contacts->removeGroup(kira, g1));
        ASSERT_EQ(removed.outcome.values().size(), 1u);
        EXPECT_EQ(removed.queue, 1);
        EXPECT_EQ(requestLines().last(), "POST /service/v2/contacts/" + kiraKey + "/apply");
        EXPECT_EQ(service.requests().back().json.toObject(), QJsonObject({ { "removeGroups", QJsonArray { "g1" } } }));
        EXPECT_FALSE(removed.outcome.values()[0].groups.contains("g1"));
        EXPECT_EQ(events(), QStringList { "invalidated " + kiraEmail });
    }
}

TEST_F(ContactStoreTest, FailuresFailTheStreamAndKeepEarlierSteps)
{
    setCurrentTeam("T1");
    const Contact kira = contacts->computed(kiraEmail);
    const QString teamKey = localservice::DemoSeed::teamContactKey("T1", kiraEmail);
    ContactGroup shared("Shared", QStringLiteral("T1"));
    shared.id = "gT";
    // 409 and 500 are scripted answers; 0 stands for a dropped connection, where no answer arrives
    // at all.
    for (const int status : { 409, 500, 0 }) {
        SCOPED_TRACE(status);
        const ExpectLog logged("orvanta.system", "");
        if (status)
            service.expect("POST", "/service/v2/contacts/" + teamKey + "/apply").reply(status, "{}");
        else
            service.allow("POST", "/service/v2/contacts/" + teamKey + "/apply").reply(HttpReply::drop());
        QueuedOutcome added(contacts->addGroup(kira, shared));
        EXPECT_TRUE(added.outcome.error());
        // addGroup takes two requests and does not undo the first when the second fails. The team
        // record remains, still without groups, since apply never took effect.
        EXPECT_TRUE(serviceContacts().count(teamKey)) << "the team record made first stays";
        EXPECT_TRUE(serviceContacts().at(teamKey).value("groups").toArray().isEmpty());
    }
    service.expect("POST", "/service/v2/contacts").reply(500, "{}");
    const ExpectLog logged("orvanta.system", "");
    // Upsert has to succeed before anything else is sent or stored, so its failure leaves neither
    // a following request nor a computed record for the address.
    QueuedOutcome failed(contacts->upsert(Contact::withEmail("z@x.io")));
    EXPECT_TRUE(failed.outcome.apiError());
    EXPECT_EQ(requestLines().last(), "POST /service/v2/contacts") << "no apply after a failed upsert";
    EXPECT_FALSE(stored("z@x.io", ContactType::computed));
}

TEST_F(ContactStoreTest, DeleteRemovesThePersonalAndTeamRecordsOnly)
{
    const int before = service.requestCount();
    // An address without stored records is a success: one value, then completion, without a
    // request.
    QueuedOutcome nothing(contacts->delete_(QList<Contact> { Contact::withEmail("none@x.io") }));
    EXPECT_EQ(nothing.outcome.values().size(), 1u);
    EXPECT_TRUE(nothing.outcome.completed());
    EXPECT_EQ(service.requestCount(), before);

    setCurrentTeam("T1");
    const QString teamKey = localservice::DemoSeed::teamContactKey("T1", kiraEmail);
    Contact team = record(ContactType::team, kiraEmail, "Kira Team");
    team.team = "T1";
    // The DELETE path is built from the stored record's id, so the team record needs the key the
    // service would use.
    team.id = teamKey;
    store(team);
    Contact enriched = record(ContactType::enriched, kiraEmail);
    store(enriched);
    storePersonal(kiraEmail, { "g1" });
    // Stores a computed record whose id is that of the team record, the last one merged. Deleting
    // by that id therefore removes the computed record together with the team one.
    Contact kira = contacts->computed(kiraEmail);
    clearEvents();
    // The team record is not at the service: not found counts as deleted.
    std::optional<ExpectLog> notFound;
    notFound.emplace("orvanta.system", "");
    // The same contact is passed twice, yet only two requests go out, one per record and not one
    // per list entry.
    QueuedOutcome deleted(contacts->delete_(QList<Contact> { kira, kira }));
    EXPECT_EQ(deleted.outcome.values().size(), 1u);
    notFound.reset();
    QStringList sent = requestLines().mid(before);
    // The order of the two requests is not part of what is tested, so both lists are sorted; the
    // same goes for the published events below.
    sent.sort();
    QStringList expected { "DELETE /service/v2/contacts/" + kiraKey, "DELETE /service/v2/contacts/" + teamKey };
    expected.sort();
    EXPECT_EQ(sent, expected);
    EXPECT_FALSE(serviceContacts().count(kiraKey));
    EXPECT_EQ(storedKinds(kiraEmail), QStringList({ "enriched" }))
        << "the computed record carried the id of the last record merged";
    QStringList published = events();
    published.sort();
    expected = QStringList { "deleted " + kiraKey, "deleted " + teamKey };
    expected.sort();
    EXPECT_EQ(published, expected);

    // A failure among several fails the stream; those answered keep their effect.
    const QString maya = "maya.okafor@northwind.invalid";
    const QString clara = "clara.kowalski@fabrikam.invalid";
    storePersonal(maya);
    storePersonal(clara);
    service.expect("DELETE", "/service/v2/contacts/" + localservice::DemoSeed::contactKey("demo-user", clara))
        .reply(500, "{}");
    const ExpectLog serverError("orvanta.system", "");
    // These contacts are new objects without service keys, so delete_ has to find the stored
    // records by address. Only the request for clara is scripted to fail.
    QueuedOutcome failed(contacts->delete_(QList<Contact> { Contact::withEmail(maya), Contact::withEmail(clara) }));
    EXPECT_TRUE(failed.outcome.error());
    // Work for the answered contact may still be on the Sync queue when the stream fails, so the
    // queue is drained before the store is read.
    ASSERT_TRUE(drain(Queue::Sync));
    EXPECT_TRUE(stored(clara, ContactType::personal));
}

TEST_F(ContactStoreTest, TheBusDropsComputedRecordsAndStripsDeletedGroups)
{
    store(record(ContactType::computed, "a@x.io", "A"));
    store(record(ContactType::personal, "a@x.io", "A"));
    // Only the address counts: the contact passed in is a personal one, yet the computed record is
    // dropped and the personal record stays.
    QList<Contact> stale { record(ContactType::personal, "a@x.io") };
    bus.invalidate(stale);
    EXPECT_EQ(storedKinds("a@x.io"), QStringList({ "personal" }));
    EXPECT_EQ(events(), QStringList { "invalidated a@x.io" });

    ContactGroup g1;
    g1.id = "g1";
    g1.name = "One";
    ASSERT_TRUE(Cache::sharedInstance().save(g1));
    store(record(ContactType::personal, "b@x.io", "B", { "g1", "g10" }));
    store(record(ContactType::team, "b@x.io", "B", { "g1" }));
    // Lists g1 twice, but is not edited at all: it is dropped when its address is invalidated and
    // merged again on the next call.
    store(record(ContactType::computed, "b@x.io", "B", { "g1", "g10", "g1" }));
    store(record(ContactType::personal, "c@x.io", "C", { "g10" }));
    // Has no personal or team record, so stripping never reaches its address; it keeps g1 and no
    // event is published for it.
    store(record(ContactType::computed, "d@x.io", "D", { "g1" }));
    clearEvents();
    bus.strip("g1");
    EXPECT_FALSE(Cache::sharedInstance().fetchSingle<ContactGroup>(
        Query { .entity = ContactGroup::entityName(), .parameters = QueryParameters { { "id", "g1" } } }));
    EXPECT_EQ(stored("b@x.io", ContactType::personal)->groups, QStringList { "g10" });
    EXPECT_EQ(stored("b@x.io", ContactType::team)->groups, QStringList());
    EXPECT_EQ(stored("c@x.io", ContactType::personal)->groups, QStringList { "g10" }) << "a longer id is left alone";
    EXPECT_FALSE(stored("b@x.io", ContactType::computed));
    EXPECT_EQ(stored("d@x.io", ContactType::computed)->groups, QStringList { "g1" })
        << "a computed record is not stripped, only invalidated with its address's records";
    QStringList published = events();
    published.sort();
    EXPECT_EQ(published, QStringList({ "invalidated b@x.io", "invalidated b@x.io", "invalidated c@x.io" }));
    // With the computed record gone the merge starts from the stripped records: g10 from the
    // personal one and nothing from the team one.
    EXPECT_EQ(contacts->computed("b@x.io").groups, QStringList({ "g10" }));
}
