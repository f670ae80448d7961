// The contacts list over a real store file and contact store: the loads of a
// group or a search in the store's order, pause and the mode it keeps, stale
// loads, and the list following invalidations from the bus, with the reports
// a table would replay.
#include "ContactStoresFixture.h"

#include "support/QtPrinters.h"
#include "support/RecordingDataSourceDelegate.h"
#include "support/Wait.h"

#include "Base/Store/Cache.h"
#include "Contacts/ContactStore.h"
#include "Contacts/ContactsDataSource.h"

#include <QCoreApplication>

using namespace orvanta;
using namespace orvanta::test;

namespace {

using Mode = ContactsDataSourceMode;
using Item = ContactsDataSourceItem;
using Recorder = RecordingDataSourceDelegate<ContactsDataSource>;

Contact personal(const QString &email, std::optional<QString> fullName, QStringList groups = {},
    ContactType type = ContactType::personal)
{
    // The id joins address and type, so one address under two types makes two distinct records.
    // The given name is the part before the first space and has to be taken before fullName is
    // moved from. The family name stays unset.
    Contact contact;
    contact.type = type;
    contact.patchLevel = patchLevel(type);
    contact.email = email;
    contact.givenName = fullName.value_or(QString()).section(' ', 0, 0);
    contact.fullName = std::move(fullName);
    contact.groups = std::move(groups);
    contact.id = email + QLatin1Char('-') + rawValue(type);
    return contact;
}

ContactGroup group(const QString &id, const QString &name)
{
    ContactGroup made(name);
    made.id = id;
    return made;
}

// Starts each test with five stored contacts and a list in mode none. Group g1 holds zed, amy, bo
// and the generated gen; g2 holds amy and al. The expected rows and indexes in the tests follow
// from this set.
class ContactsListTest : public ContactStoresFixture {
protected:
    void SetUp() override
    {
        ContactStoresFixture::SetUp();
        contacts = ContactStore::create(ModelStoreDependencies::standard(), bus);
        for (const Contact &contact : {
                 personal("zed@x.io", "Zed Ash", { "g1" }),
                 personal("amy@x.io", "Amy Bell", { "g1", "g2" }),
                 personal("bo@x.io", std::nullopt, { "g1" }),
                 personal("al@y.io", "Amy Bell", { "g2" }),
                 personal("gen@x.io", "Gen Erated", { "g1" }, ContactType::generated),
             })
            ASSERT_TRUE(Cache::sharedInstance().save(contact));
        recorder = std::make_shared<Recorder>();
        // The list gets a raw pointer to the contact store, so contacts must outlive it.
        list = ContactsDataSource::create(Mode::none(), recorder, { .contacts = contacts.get() });
        recorder->watch(list);
    }
    void TearDown() override
    {
        // The list goes first, while the stores and the signed-in user it was built over are still
        // in place.
        list.reset();
        ContactStoresFixture::TearDown();
    }

    QStringList rows() const
    {
        QStringList emails;
        for (const Item &item : *list)
            emails << item.contact.email;
        return emails;
    }
    // Shows mode and waits for its rows.
    void show(const Mode &mode, qsizetype count)
    {
        list->set(mode);
        // Waits on the number of rows alone, so count should differ from what is already shown,
        // and callers compare the contents themselves. A failed ASSERT leaves only this helper;
        // the calling test runs on.
        ASSERT_TRUE(waitFor([&] { return rows().size() == count; })) << rows().join(", ").toStdString();
    }
    // Changes a stored record and tells the bus, as a write does.
    void change(const Contact &record)
    {
        // The record is written before the bus hears of it, so a listener that reads the store on
        // the invalidation finds the new values.
        ASSERT_NE(Cache::sharedInstance().write(record), Cache::SaveResult::failed);
        QList<Contact> changed { record };
        bus.invalidate(changed);
    }
    // Handles the events pending on this thread and returns; it does not wait for work still
    // running elsewhere.
    void settle() { QCoreApplication::processEvents(); }

    std::shared_ptr<ContactStore> contacts;
    std::shared_ptr<Recorder> recorder;
    std::shared_ptr<ContactsDataSource> list;
};

} // namespace

TEST_F(ContactsListTest, ModeNoneHoldsNothingAndIgnoresTheStore)
{
    // The new contact is a member of g1 and would show up in that group's list; in mode none it
    // must cause neither a row nor a report.
    change(personal("new@x.io", "New One", { "g1" }));
    ASSERT_TRUE(waitFor([] { return true; }));
    settle();
    EXPECT_EQ(list->count(), 0);
    EXPECT_TRUE(recorder->reports().empty());
    EXPECT_TRUE(list->lastActiveMode().isNone());
}

TEST_F(ContactsListTest, GroupsAndSearchesLoadInNameOrderAndPauseKeepsTheMode)
{
    show(Mode::group(group("g1", "Customers")), 3);
    EXPECT_EQ(rows(), QStringList({ "amy@x.io", "zed@x.io", "bo@x.io" }))
        << "members of level personal and above, by full name (the address when none), case first";
    EXPECT_EQ(recorder->takeReports(),
        (std::vector<ListReport> { { ReportKind::Inserted, { 0, 1, 2 } }, { ReportKind::Updated, {} } }))
        << "one batch";

    // Pausing empties the list and reports the three removals, while the mode stays available
    // through lastActiveMode.
    list->pause();
    EXPECT_EQ(recorder->takeReports(), (std::vector<ListReport> { { ReportKind::Removed, { 0, 1, 2 } } }));
    EXPECT_EQ(list->lastActiveMode(), Mode::group(group("g1", "Customers")));

    // An empty search takes the four personal contacts whatever their groups.
    show(Mode::search(QString()), 4);
    EXPECT_EQ(rows(), QStringList({ "al@y.io", "amy@x.io", "zed@x.io", "bo@x.io" }))
        << "equal full names ordered by address";
    // Amy matches by address and name, al by the name "Amy Bell" alone.
    show(Mode::search("amy"), 2);
    EXPECT_EQ(list->lastActiveMode(), Mode::search("amy"));
}

TEST_F(ContactsListTest, AStaleLoadNeverFillsTheListOfAnotherGroupOfTheSameName)
{
    // Modes of two groups differ by id even when the names agree; otherwise the second set could
    // pass for no change.
    EXPECT_NE(Mode::group(group("g1", "Same")), Mode::group(group("g2", "Same")));
    // Group g1 is overtaken before its load is waited for. Its three rows, if they arrived late,
    // would show in the final comparison, and the twenty rounds of events give them the chance to
    // arrive.
    list->set(Mode::group(group("g1", "Same")));
    show(Mode::group(group("g2", "Same")), 2);
    for (int i = 0; i < 20; ++i)
        settle();
    EXPECT_EQ(rows(), QStringList({ "al@y.io", "amy@x.io" }));
}

TEST_F(ContactsListTest, ALoadThatFindsNobodyStillReportsAndAStaleOneDoesNot)
{
    list->set(Mode::search("nobody"));
    // The row count is zero before and after this load, so show() could not tell when it ended;
    // the reports are awaited instead.
    ASSERT_TRUE(waitFor([&] {
        settle();
        return !recorder->reports().empty();
    }));
    EXPECT_EQ(recorder->takeReports(),
        (std::vector<ListReport> { { ReportKind::Inserted, {} }, { ReportKind::Updated, {} } }))
        << "the empty load of the mode shown";

    // Overtaken at once: only the later mode's load reports.
    list->set(Mode::search("nobody either"));
    show(Mode::group(group("g2", "Suppliers")), 2);
    for (int i = 0; i < 20; ++i)
        settle();
    // Had the overtaken search reported, an extra pair with an empty insertion would stand in this
    // list.
    EXPECT_EQ(recorder->takeReports(),
        (std::vector<ListReport> { { ReportKind::Inserted, { 0, 1 } }, { ReportKind::Updated, {} } }));
}

TEST_F(ContactsListTest, InvalidatedContactsLeaveJoinMoveOrStayInPlace)
{
    show(Mode::group(group("g1", "Customers")), 3);
    // Drops the reports of the first load, so that each row below is compared with its own change
    // only.
    recorder->takeReports();
    struct Row {
        const char *name;
        Contact changed;
        QStringList rows;
        std::vector<ListReport> reports;
    };
    const std::vector<Row> table {
        { "left the group", personal("zed@x.io", "Zed Ash", { "g2" }), { "amy@x.io", "bo@x.io" },
            { { ReportKind::Removed, { 1 } } } },
        { "joined at its place", personal("al@y.io", "Amy Bell", { "g1", "g2" }), { "al@y.io", "amy@x.io", "bo@x.io" },
            { { ReportKind::Inserted, { 0 } } } },
        { "renamed elsewhere: moved", personal("al@y.io", "cy dunn", { "g1" }), { "amy@x.io", "bo@x.io", "al@y.io" },
            { { ReportKind::Removed, { 0 } }, { ReportKind::Inserted, { 2 } } } },
        { "same key: updated in place", personal("al@y.io", "cy dunn", { "g1", "g3" }),
            { "amy@x.io", "bo@x.io", "al@y.io" }, { { ReportKind::Updated, { 2 } } } },
        { "below personal: removed", personal("bo@x.io", std::nullopt, { "g1" }, ContactType::generated),
            { "amy@x.io", "al@y.io" }, { { ReportKind::Removed, { 1 } } } },
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.name);
        // The type is part of the id, so writing the generated record does not replace the
        // personal one; that one is deleted here, or bo would still have a record that belongs.
        if (QString(row.name).startsWith("below")) {
            // The address keeps only a generated record.
            ASSERT_TRUE(Cache::sharedInstance().delete_(Query { .entity = Contact::entityName(),
                .parameters = QueryParameters { { "email", "bo@x.io" }, { "type", "personal" } } }));
        }
        change(row.changed);
        ASSERT_TRUE(waitFor([&] { return rows() == row.rows; })) << rows().join(", ").toStdString();
        settle();
        EXPECT_EQ(recorder->takeReports(), row.reports);
        // The mirror kept by the recorder must end with as many entries as the list, or reports
        // and rows have drifted apart.
        EXPECT_EQ(recorder->mirror().size(), size_t(row.rows.size()));
    }
}

TEST(ContactsListItemTest, OrderEqualityAndMembership)
{
    const auto item = [](const QString &email, std::optional<QString> name, Item::Sort sort = Item::Sort::name) {
        return Item { personal(email, std::move(name)), sort };
    };
    EXPECT_LT(item("b@x.io", "Ann"), item("a@x.io", "Bob"));
    EXPECT_LT(item("a@x.io", "Ann"), item("b@x.io", "Ann")) << "equal names by address";
    EXPECT_LT(item("z@x.io", "Zed"), item("a@x.io", "amy")) << "case-sensitive: Z before a";
    EXPECT_LT(item("b@x.io", std::nullopt), item("c@x.io", "bz")) << "no name: the address is the key";
    EXPECT_FALSE(item("a@x.io", "Ann") == item("b@x.io", "Ann"));
    // Groups take no part in equality: the same address and name are equal even though one item is
    // in g9.
    EXPECT_TRUE((item("a@x.io", "Ann") == Item { personal("a@x.io", "Ann", { "g9" }), Item::Sort::name }));

    // Under the lastSent order a contact without a date comes before any dated one, and a later
    // date comes after an earlier one.
    Item never = item("n@x.io", "N", Item::Sort::lastSent);
    Item old = item("o@x.io", "O", Item::Sort::lastSent);
    old.contact.lastSent = QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
    Item recent = old;
    recent.contact.lastSent = old.contact.lastSent->addDays(3);
    EXPECT_LT(never, old);
    EXPECT_LT(old, recent);
    EXPECT_FALSE(recent < old);
    // Name and address differ here, yet the items are equal, since neither has a lastSent date and
    // this order compares nothing else.
    EXPECT_TRUE(never == item("m@x.io", "M", Item::Sort::lastSent));
    EXPECT_FALSE(never == old);
    EXPECT_EQ(Item::sortFromRawValue("lastSent"), Item::Sort::lastSent);
    // Raw values must match exactly; a capital letter is enough to get no sort at all.
    EXPECT_EQ(Item::sortFromRawValue("Name"), std::nullopt);

    struct Row {
        const char *name;
        Contact contact;
        Mode mode;
        bool belongs;
    };
    Contact enriched = personal("e@x.io", "Eve", { "g1" }, ContactType::enriched);
    // Searches ignore case, as "CORP" finds "Corp.io". Group membership compares whole ids: "g10"
    // begins with "g1" but does not count as it. The enriched contact would match the empty search
    // and is kept out by its level alone.
    const std::vector<Row> rows {
        { "empty search takes all", personal("q@x.io", std::nullopt), Mode::search(QString()), true },
        { "search in the address", personal("Kim@Corp.io", "Kim"), Mode::search("CORP"), true },
        { "search in the family name", personal("k@x.io", "Kim Lee"), Mode::search("lee"), true },
        { "search misses", personal("k@x.io", "Kim Lee"), Mode::search("zz"), false },
        { "group member", personal("g@x.io", "G", { "g10", "g1" }), Mode::group(group("g1", "A")), true },
        { "group by exact id", personal("g@x.io", "G", { "g10" }), Mode::group(group("g1", "A")), false },
        { "below personal", enriched, Mode::search(QString()), false },
        { "none", personal("g@x.io", "G"), Mode::none(), false },
    };
    for (const Row &row : rows) {
        Contact contact = row.contact;
        // With the full name gone, "lee" can be found only in the family name, so this row tests
        // that field by itself.
        if (QString(row.name) == "search in the family name")
            contact.familyName = "Lee", contact.fullName.reset();
        EXPECT_EQ((Item { contact, Item::Sort::name }.belongs(row.mode)), row.belongs) << row.name;
    }
}
