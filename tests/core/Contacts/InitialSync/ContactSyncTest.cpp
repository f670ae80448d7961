// Contact pages replace the stored records of their kind at their addresses
// and rebuild each address's computed contact from all its records.
#include "ContactServiceFixture.h"

#include "support/QueueWait.h"
#include "support/Wait.h"

#include "Base/Store/Cache.h"
#include "Contacts/ContactStore.h"
#include "Contacts/InitialContactSync.h"

#include <QMutex>

using namespace orvanta;
using namespace orvanta::test;

namespace {

const QString contactSyncPath = QStringLiteral("/service/v2/contacts");

// The same engine storing its pages as team contacts. The history name also moves its checkpoint,
// to apiSyncHistory-team-contacts-t1-full, so it shares no progress with the personal run.
class TeamKindContactSync : public InitialContactSync {
public:
    using InitialContactSync::InitialContactSync;
    ContactType contactType() const override { return ContactType::team; }
    QString apiHistoryName() const override { return QStringLiteral("team-contacts-t1"); }
};

Contact stored(const QString &id, const QString &email, ContactType type, std::optional<QString> team = std::nullopt)
{
    Contact contact;
    contact.id = id;
    contact.email = email;
    contact.type = type;
    // The level follows from the kind, as it does for synced records: 4 for personal, 8 for team,
    // 1 for enriched and computed.
    contact.patchLevel = patchLevel(type);
    contact.team = std::move(team);
    return contact;
}

// "email kind id level [team]" of every stored contact, sorted.
QStringList syncedContacts()
{
    QStringList lines;
    for (const Contact &c : Cache::sharedInstance().fetchAll<Contact>(Query { .entity = Contact::entityName() })) {
        lines << QStringLiteral("%1 %2 %3 %4%5")
                     .arg(c.email, rawValue(c.type), c.id)
                     .arg(c.patchLevel.rawValue)
                     .arg(c.team ? " " + *c.team : QString());
    }
    lines.sort();
    return lines;
}

class ContactSyncTest : public ContactServiceFixture {
protected:
    void SetUp() override
    {
        ContactServiceFixture::SetUp();
        ContactStore::instance()
            .subscribeNext([this](const APIStoreAction<Contact, ContactStoreAction> &action) {
                // Guards the list against announcedLines, which reads it under the same lock.
                QMutexLocker lock(&m_mutex);
                const Contact contact = *action.model();
                announced << QStringLiteral("%1 %2").arg(contact.email, rawValue(contact.type));
            })
            .addTo(subscriptions);
        Cache::sharedInstance().saveBatch(std::vector<Contact> {
            stored("p-old", "a@x.io", ContactType::personal),
            stored("comp", "a@x.io", ContactType::computed),
            stored("enr", "a@x.io", ContactType::enriched),
            stored("tm-a", "a@x.io", ContactType::team, "t9"),
            stored("p-c", "c@x.io", ContactType::personal),
            stored("comp-c", "c@x.io", ContactType::computed),
        });
    }
    void TearDown() override
    {
        ContactServiceFixture::TearDown();
        // Released after the base class has drained the contact queue, so work still waiting there
        // finds the engine alive.
        engine.reset();
        subscriptions.dispose();
    }

    template<class Engine> void run()
    {
        engine = InitialAPISync<Contact>::create<Engine>(InitialAPISyncDependencies::standard());
        engine->sync(false);
        // A run ends with an empty page, so one page of records already takes two requests. The
        // check on isFullSyncing covers longer runs, such as three records in pages of two, which
        // take three.
        ASSERT_TRUE(waitFor([&] { return requests(contactSyncPath).size() >= 2 && !engine->isFullSyncing(); }));
        drain(Queue::Contact);
    }

    QStringList announcedLines() const
    {
        QMutexLocker lock(&m_mutex);
        return announced;
    }

    std::shared_ptr<InitialContactSync> engine;
    CompositeDisposable subscriptions;
    mutable QMutex m_mutex;
    QStringList announced;
};

TEST_F(ContactSyncTest, PersonalPageReplacesItsKindAndRebuildsComputedContacts)
{
    contacts.add(contactJson("p1", "a@x.io"));
    contacts.add(contactJson("p2", "a@x.io"));
    contacts.add(contactJson("p3", "b@x.io", QStringLiteral("t3")));
    run<InitialContactSync>();

    EXPECT_EQ(requests(contactSyncPath), QStringList({ "-", "p2", "p3" })) << "listed at v2/contacts";
    // Both personal records of a@x.io are kept; the old one and the computed
    // record went. Computed contacts merge weakest first, so the team record
    // gives a@x.io its id and team, and the levels unite (1 | 4 | 8).
    EXPECT_EQ(syncedContacts(),
        QStringList({
            "a@x.io computed tm-a 13 t9",
            "a@x.io enriched enr 1",
            "a@x.io personal p1 4",
            "a@x.io personal p2 4",
            "a@x.io team tm-a 8 t9",
            "b@x.io computed p3 5 t3",
            "b@x.io personal p3 4 t3",
            "c@x.io computed comp-c 1",
            "c@x.io personal p-c 4",
        }));
    QStringList lines = announcedLines();
    lines.sort();
    EXPECT_EQ(lines, QStringList({ "a@x.io computed", "b@x.io computed" }))
        << "one announcement per address of each page";
}

TEST_F(ContactSyncTest, TeamPageReplacesTeamRecordsOfAnyTeamButNoPersonalOnes)
{
    // The stored team record belongs to t9 and the new one to t1, so its removal shows that
    // records are replaced by kind, whatever their team.
    contacts.add(contactJson("tm-new", "a@x.io", QStringLiteral("t1")));
    run<TeamKindContactSync>();

    EXPECT_EQ(syncedContacts(),
        QStringList({
            "a@x.io computed tm-new 13 t1",
            "a@x.io enriched enr 1",
            "a@x.io personal p-old 4",
            "a@x.io team tm-new 8 t1",
            "c@x.io computed comp-c 1",
            "c@x.io personal p-c 4",
        }));
    // The checkpoint names the last record received and its update time; the empty page after it
    // marks the history complete.
    EXPECT_EQ(checkpoint(QStringLiteral("apiSyncHistory-team-contacts-t1-full")),
        APISyncHistory(QStringLiteral("tm-new"), minute(1), true));
}

TEST(ContactStoreCompute, ReturnsAStoredComputedRecordOrStoresAGeneratedOne)
{
    VirtualClock::install();
    TestCoreConfiguration::configure();
    ContactStore &store = ContactStore::instance();
    const Contact computed = stored("comp", "d@x.io", ContactType::computed);
    const Contact personal = stored("p", "d@x.io", ContactType::personal);
    // A computed record among those passed in is returned as it is, and nothing is written to the
    // store.
    EXPECT_EQ(store.compute("d@x.io", { personal, computed }), computed);
    EXPECT_EQ(syncedContacts(), QStringList());

    // With no records to merge, the store makes a contact for the address in lower case and saves
    // it, with an empty id and level 0.
    const Contact generated = store.compute("New@X.io", {});
    EXPECT_EQ(generated.type, ContactType::generated);
    EXPECT_EQ(generated.email, QStringLiteral("new@x.io"));
    EXPECT_EQ(syncedContacts(), QStringList({ "new@x.io generated  0" }));
}

} // namespace
