// The rows and modes of the contact sidebar's list, the contact's key for
// each kind, the activity record and the local queries the list's loads make.
#include "Contacts/Resources/ResourceDataSourceItem.h"
#include "Contacts/Resources/ResourceDataSourceMode.h"

#include "Activity/ActivityStore.h"
#include "Base/Network/Session.h"
#include "Base/Store/Cache.h"
#include "Contacts/ContactDispatcher.h"
#include "Contacts/ContactNoteStore.h"
#include "SupportingFiles/StringEncodingHelpers.h"
#include "Team/TeamStore.h"
#include "User/User.h"

#include "support/Json.h"
#include "support/QtPrinters.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// The reference instant of these tests. Other times are given as an offset from it, so the
// expected order can be read off the offsets.
const QDateTime noon(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);

// Sets the sort date directly on a thread without messages, so the row's place doesn't depend on
// any message dates. The three helpers below do the same with the date of their own kind.
ResourceDataSourceItem threadAt(const QString &id, const QDateTime &when)
{
    Thread thread(QJsonObject { { "id", id } });
    thread.sortDate = when;
    return ResourceDataSourceItem::thread(thread);
}

ResourceDataSourceItem noteAt(const QString &id, const QDateTime &when)
{
    ContactNote note;
    note.id = id;
    note.created = when;
    return ResourceDataSourceItem::contactNote(note);
}

ResourceDataSourceItem activityAt(const QString &id, const QDateTime &when)
{
    Activity activity;
    activity.id = id;
    activity.date = when;
    return ResourceDataSourceItem::activity(activity);
}

// The date goes into updatedDate, the attachment's counterpart to the thread's sort date.
ResourceDataSourceItem attachmentAt(const QString &id, const QDateTime &when)
{
    Attachment attachment;
    attachment.id = id;
    attachment.updatedDate = when;
    return ResourceDataSourceItem::attachment(attachment);
}

} // namespace

TEST(ResourceItemTest, KeysOfEveryKind)
{
    // Four kinds share the id x1, so only the prefix keeps their rows apart. The placeholders have
    // no record behind them and use a fixed key. The spelling "actiivty" is part of the key, and
    // changing it would break whatever compares with it.
    const std::vector<std::pair<ResourceDataSourceItem, QString>> cases {
        { threadAt("x1", noon), "thread-x1" },
        { attachmentAt("x1", noon), "attachment-x1" },
        { noteAt("x1", noon), "contactNote-x1" },
        { activityAt("x1", noon), "actiivty-x1" },
        { ResourceDataSourceItem::loadMore(), "loadMore" },
        { ResourceDataSourceItem::inboxZero(), "inboxZero" },
    };
    for (const auto &[item, key] : cases)
        EXPECT_EQ(item.identifier(), key);
}

TEST(ResourceItemTest, RowsOfEveryKindSortNewestFirstAndPlaceholdersLast)
{
    // The times are 12:01 for the newer note, 12:00 for the thread and the other note, and 11:59
    // for the activity. "Less" means newer, so an ascending sort puts the newest row on top.
    const ResourceDataSourceItem thread = threadAt("t", noon);
    const ResourceDataSourceItem sameInstantNote = noteAt("n", noon);
    const ResourceDataSourceItem newerNote = noteAt("n2", noon.addSecs(60));
    const ResourceDataSourceItem olderActivity = activityAt("a", noon.addSecs(-60));
    const ResourceDataSourceItem loadMore = ResourceDataSourceItem::loadMore();
    const ResourceDataSourceItem inboxZero = ResourceDataSourceItem::inboxZero();

    // One instant: equal, and neither before the other.
    EXPECT_TRUE(thread == sameInstantNote);
    EXPECT_FALSE(thread < sameInstantNote);
    EXPECT_FALSE(sameInstantNote < thread);
    EXPECT_TRUE(newerNote < thread);
    EXPECT_TRUE(thread < olderActivity);
    EXPECT_TRUE(thread <= sameInstantNote);
    EXPECT_TRUE(olderActivity > thread);

    for (const ResourceDataSourceItem &placeholder : { loadMore, inboxZero }) {
        // A placeholder is unequal even to itself, much like a NaN, so a search with == can't find
        // it.
        EXPECT_FALSE(placeholder == placeholder);
        for (const ResourceDataSourceItem &row : { thread, newerNote, olderActivity }) {
            EXPECT_FALSE(placeholder < row);
            EXPECT_TRUE(row < placeholder);
            EXPECT_TRUE(placeholder >= row);
            EXPECT_FALSE(placeholder == row);
            EXPECT_FALSE(row == placeholder);
        }
    }
    // Neither placeholder comes before the other, so a sort treats them as equivalent and a stable
    // one keeps them in the order given.
    EXPECT_FALSE(loadMore < inboxZero);
    EXPECT_FALSE(inboxZero < loadMore);

    // The placeholder starts in front and the dated rows are out of order, so the sort has to move
    // every kind into place.
    std::vector<ResourceDataSourceItem> rows { loadMore, olderActivity, thread, newerNote };
    std::stable_sort(rows.begin(), rows.end());
    QStringList keys;
    for (const ResourceDataSourceItem &row : rows)
        keys << row.identifier();
    EXPECT_EQ(keys, (QStringList { "contactNote-n2", "thread-t", "actiivty-a", "loadMore" }));
}

TEST(ResourceItemTest, ModesReadOnlyTheirExactRawValues)
{
    // The raw value of attachments is "Files", which differs from the enumerator's name. The other
    // modes use their name with a capital letter.
    const std::vector<std::pair<ResourceDataSourceMode, QString>> modes {
        { ResourceDataSourceMode::none, "None" },
        { ResourceDataSourceMode::all, "All" },
        { ResourceDataSourceMode::mail, "Mail" },
        { ResourceDataSourceMode::notes, "Notes" },
        { ResourceDataSourceMode::tracking, "Tracking" },
        { ResourceDataSourceMode::attachments, "Files" },
    };
    for (const auto &[mode, raw] : modes) {
        EXPECT_EQ(rawValue(mode), raw);
        EXPECT_EQ(resourceDataSourceModeFromRawValue(raw), mode);
    }
    // Reading is exact: another case, a trailing blank or the enumerator's own name gives no mode
    // instead of a default.
    for (const QString text : { "attachments", "Attachments", "files", "all", "ALL", "None ", "" })
        EXPECT_FALSE(resourceDataSourceModeFromRawValue(text).has_value()) << text.toStdString();
}

class ContactStoresTest : public testing::Test {
protected:
    void SetUp() override { Session::instance().setCurrentUser(nullptr); }
    void TearDown() override
    {
        // User and team are shared by the whole process and enter into every contact key, so one
        // left behind would change the keys the next test computes.
        Session::instance().setCurrentUser(nullptr);
        TeamStore::sharedInstance().setCurrentTeam(std::nullopt);
    }

    static void signIn(const char *id)
    {
        Session::instance().setCurrentUser(std::make_shared<User>(QJsonObject { { "id", id } }));
    }
    static void setTeam(const char *id)
    {
        TeamStore::sharedInstance().setCurrentTeam(Team(QJsonObject { { "id", id } }));
    }

    // Initialized before the configuration, since members are set up in the order they are
    // declared. A test compares a default date with this clock.
    VirtualClock &clock = VirtualClock::install();
    std::shared_ptr<TestCoreConfiguration> configuration = TestCoreConfiguration::configure();
};

TEST_F(ContactStoresTest, TheKeyOfAContactFollowsKindTeamAndSignedInUser)
{
    // A key is the hash of its owner, the hash of the address and a letter: U when the owner is
    // the user, T when it is a team.
    const QString bob = fnv1aHex("bob@x.com");
    const QString user = fnv1aHex("u1");
    const QString current = fnv1aHex("team9");
    const QString own = fnv1aHex("T1");
    Contact personal = Contact::withEmail("bob@x.com");
    Contact shared = personal;
    shared.team = "T1";
    struct Case {
        const char *name;
        const char *userId;
        const char *teamId;
        // Held by reference, so the two contacts above must live as long as the rows do.
        const Contact &contact;
        std::optional<ContactType> kind;
        QString key;
    };
    // The contact's own team T1 is used when no kind is given, or when a personal key is wanted
    // and nobody is signed in. The team kind takes the current team, team9, and falls back to the
    // user without one. With neither user nor team the key is empty.
    const std::vector<Case> cases {
        { "nobody signed in, no team", nullptr, nullptr, personal, ContactType::personal, "" },
        { "nobody signed in, the contact's team", nullptr, nullptr, shared, ContactType::personal, own + bob + "T" },
        { "personal", "u1", "team9", shared, ContactType::personal, user + bob + "U" },
        { "team with a current team", "u1", "team9", personal, ContactType::team, current + bob + "T" },
        { "team without a current team falls back to the user", "u1", nullptr, personal, ContactType::team,
            user + bob + "U" },
        { "no kind: the contact's own team", "u1", "team9", shared, std::nullopt, own + bob + "T" },
        { "another kind: the user", "u1", "team9", personal, ContactType::computed, user + bob + "U" },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        // Every row starts signed out and without a team, because a null in the row means "leave
        // it unset" and would otherwise inherit the state of the row before.
        Session::instance().setCurrentUser(nullptr);
        TeamStore::sharedInstance().setCurrentTeam(std::nullopt);
        if (row.userId)
            signIn(row.userId);
        if (row.teamId)
            setTeam(row.teamId);
        EXPECT_EQ(row.contact.idHash(row.kind), row.key);
    }
    // The hash is FNV-1a: the empty address is the offset basis.
    signIn("u1");
    // Only the end is compared, as the user's hash stands in front of it. With no bytes to mix in,
    // the hash of the address remains at its starting value.
    EXPECT_TRUE(Contact::withEmail("").idHash(std::nullopt).endsWith("cbf29ce484222325U"));
}

TEST_F(ContactStoresTest, NotesOfAContactAreThoseUnderItsKeys)
{
    // Must come before the first idHash, since the keys of the notes below contain the user's
    // hash.
    signIn("u1");
    Contact bob = Contact::withEmail("bob@x.com");
    Contact teamBob = bob;
    teamBob.team = "T1";
    const auto note = [](const char *id, const QString &key) {
        ContactNote made;
        made.id = id;
        made.contact = key;
        return made;
    };
    // "mine" lies under the user's key and "team" under that of T1. The last note has a quote and
    // wildcard characters in its address, but its key holds only the hash of that address.
    ASSERT_TRUE(Cache::sharedInstance().saveBatch(std::vector<ContactNote> {
        note("mine", bob.idHash(ContactType::personal)), note("team", teamBob.idHash(std::nullopt)),
        note("other", Contact::withEmail("ann@x.com").idHash(std::nullopt)),
        note("quoted", Contact::withEmail("b'o%b_@x.com").idHash(std::nullopt)) }));
    const auto ids = [](const std::vector<ContactNote> &notes) {
        QStringList result;
        for (const ContactNote &found : notes)
            result << found.id;
        // Sorted because this test is about which notes are found, not in what order the store
        // returns them.
        result.sort();
        return result;
    };
    ContactNoteStore &store = ContactNoteStore::instance();
    EXPECT_EQ(ids(store.fetch(bob)), QStringList { "mine" });
    // A contact with a team is looked up under both keys, the user's and the team's. Bob without a
    // team gets only the first.
    EXPECT_EQ(ids(store.fetch(teamBob)), (QStringList { "mine", "team" }));
    EXPECT_EQ(ids(store.fetch(Contact::withEmail("b'o%b_@x.com"))), QStringList { "quoted" });
    EXPECT_TRUE(store.fetch(Contact::withEmail("carl@x.com")).empty());
}

TEST_F(ContactStoresTest, ActivityOfAContactIsNewestFirstWithoutRunsOfDuplicates)
{
    // Minutes count from noon and may be negative. A null thread leaves threadId unset, which is
    // not the same as an empty text.
    const auto activity = [&](const char *id, const char *recipient, const char *thread, int minute,
                              ActivityType type = ActivityType::read) {
        Activity made;
        made.id = id;
        made.recipient = recipient;
        if (thread)
            made.threadId = thread;
        made.type = type;
        made.date = noon.addSecs(60 * minute);
        return made;
    };
    // For Bob the lookup finds a1 to a4, ignoring letter case. a3 then falls away, because its
    // newer neighbour a2 has the same recipient, thread and type. a1 survives next to a2 since the
    // duplicate check compares the recipient's text exactly, and a4 differs in thread and type.
    ASSERT_TRUE(Cache::sharedInstance().saveBatch(std::vector<Activity> {
        activity("a1", "bob@x.com", "t1", 5),
        activity("a2", "Bob@X.com", "t1", 4), // another recipient text than a1: kept
        activity("a3", "Bob@X.com", "t1", 3), // a run with a2
        activity("a4", "bob@x.com", "t2", 2, ActivityType::link),
        activity("a5", "jimbob@x.com", nullptr, 1), // holds the address, is another's: not found
        activity("a6", "ann@x.com", "t1", 0),
        activity("a7", "b_b@x.com", "t1", -1),
    }));
    QStringList found;
    for (const Activity &row : ActivityStore::sharedInstance().fetch(Contact::withEmail("bob@x.com")))
        found << row.id;
    EXPECT_EQ(found, (QStringList { "a1", "a2", "a4" }));
    found.clear();
    for (const Activity &row : ActivityStore::sharedInstance().fetch(Contact::withEmail("b_b@x.com")))
        found << row.id;
    EXPECT_EQ(found, QStringList { "a7" }); // "_" is no wildcard
    EXPECT_TRUE(ActivityStore::sharedInstance().fetch(Contact::withEmail("")).empty());

    // Only neighbours count: A, C, B keeps all three.
    const std::vector<Activity> apart = ActivityStore::filterDuplicates(
        { activity("A", "x@y", "t", 3), activity("C", "x@y", "u", 2), activity("B", "x@y", "t", 1) });
    // A and B agree in recipient, thread and type, but C stands between them. Input must therefore
    // already be in date order for runs to be recognized.
    EXPECT_EQ(apart.size(), 3u);
    const std::vector<Activity> bare
        = ActivityStore::filterDuplicates({ activity("A", "x@y", nullptr, 3), activity("B", "x@y", nullptr, 2) });
    // Two missing thread ids count as the same thread, so these neighbours form a run and one is
    // left.
    EXPECT_EQ(bare.size(), 1u);
}

TEST_F(ContactStoresTest, ActivityRecordsReadLeniently)
{
    // There are two fallbacks: a string that is no known type, including "LINK" in capitals,
    // becomes read, while a value that is no string at all becomes unknown.
    const std::vector<std::pair<QJsonValue, ActivityType>> types {
        { "read", ActivityType::read },
        { "link", ActivityType::link },
        { "attachment", ActivityType::attachment },
        { "unknown", ActivityType::unknown },
        { "open", ActivityType::read },
        { "LINK", ActivityType::read },
        { 3, ActivityType::unknown },
        { QJsonValue::Null, ActivityType::unknown },
    };
    for (const auto &[value, type] : types)
        EXPECT_EQ(Activity(QJsonObject { { "type", value } }).type, type) << value.toVariant().toString().toStdString();

    // Several fields are deliberately off. The id is a number and reads as empty, updatedDate is
    // ignored in favour of the current time, and the thread comes from "thread", not from
    // "threadId".
    const Activity read(
        jsonObject(R"({"id": 7, "date": "2017-05-04T10:20:30.123Z", "updatedDate": "2018-01-01T00:00:00Z",
        "threadId": "x", "thread": "t1", "recipient": "bob@x.com", "subject": "Hi", "type": "link"})"));
    EXPECT_EQ(read.id, "");
    EXPECT_EQ(read.date, QDateTime(QDate(2017, 5, 4), QTime(10, 20, 30, 123), Qt::UTC));
    // An exact comparison works only because the time comes from the virtual clock.
    EXPECT_EQ(read.updatedDate, clock.currentDateTime());
    EXPECT_EQ(read.threadId, "t1");
    EXPECT_EQ(read.json(), (QJsonObject { { "", "" } }));

    Activity stored = read;
    // The parsed record has an empty id, so the copy gets one before it is stored and looked up
    // again.
    stored.id = "a1";
    ASSERT_TRUE(Cache::sharedInstance().save(stored));
    const std::optional<Activity> back = Cache::sharedInstance().fetchSingle<Activity>(stored.singleQuery());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->type, ActivityType::link);
    EXPECT_EQ(back->date, stored.date);
    EXPECT_EQ(back->threadId, "t1");
    EXPECT_EQ(back->recipient, "bob@x.com");
    EXPECT_EQ(back->subject, "Hi");
    // Neither field was in the JSON. They must come back from the cache unset and not as empty
    // texts.
    EXPECT_FALSE(back->url.has_value());
    EXPECT_FALSE(back->messageId.has_value());
}
