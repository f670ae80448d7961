// The contact sidebar's list over a real store file, a real thread store (its
// contact pages from the service double), the note store and the activity
// store, watched by the recording delegate on the main loop.
#include "Contacts/Resources/ResourceDataSource.h"

#include "Activity/ActivityStore.h"
#include "Base/Commits/CommitStore.h"
#include "Base/Store/Cache.h"
#include "Contacts/ContactDispatcher.h"
#include "Contacts/ContactNoteStore.h"
#include "History/HistorySync.h"
#include "Mail/Stores/APIQueryStore.h"
#include "Mail/Stores/MessageStore.h"
#include "Mail/Stores/ThreadStore.h"
#include "Team/TeamStore.h"
#include "User/Team.h"

#include "support/IdleActivityStore.h"
#include "support/QtPrinters.h"
#include "support/RecordingDataSourceDelegate.h"
#include "support/ServiceRequestFixture.h"
#include "support/SignIn.h"
#include "support/Wait.h"

#include <QJsonArray>
#include <QMutex>
#include <QMutexLocker>

using namespace orvanta;
using namespace orvanta::test;

namespace {

using Mode = ResourceDataSourceMode;
using Recorder = RecordingDataSourceDelegate<ResourceDataSource>;
using StoreEvent = ThreadStore::StoreAction;
using NoteAction = ContactNoteStore::StoreAction;

// Builds a thread with one message, both dated 1 March 2024 at the given full hour in UTC. The
// hour fills the sort date too, so it decides where the row stands in the list, and it must lie
// between 0 and 23 to give a valid time.
QJsonObject threadJson(const QString &id, const QString &from, int hour, const char *status = "resolved",
    const QJsonArray &attachments = {})
{
    const QString date = QDateTime(QDate(2024, 3, 1), QTime(hour, 0), Qt::UTC).toString(Qt::ISODate);
    const QJsonObject message { { "id", id + "-m" }, { "internal", date }, { "from", from },
        { "to", QJsonArray { "Me <me@example.com>" } }, { "attachments", attachments } };
    return QJsonObject { { "id", id }, { "account", "acc1" }, { "box", "inbox" }, { "status", status },
        { "internal", date }, { "sort", date }, { "lastSent", date }, { "messages", QJsonArray { message } } };
}

Thread thread(const QString &id, const QString &from, int hour = 10, const char *status = "resolved")
{
    return Thread(threadJson(id, from, hour, status));
}

class ResourceDataSourceTest : public ServiceRequestFixture {
protected:
    // The user is signed in before any note is made, because a personal note's key is derived from
    // the signed-in user. The records are saved before the list exists, so its first load already
    // finds them.
    void SetUp() override
    {
        ServiceRequestFixture::SetUp();
        signIn(R"({"id": "u1", "accounts": [{"id": "acc1", "type": "imap", "email": "me@example.com"}]})");
        TeamStore::sharedInstance().setCurrentTeam(Team(QJsonObject { { "id", "team9" } }));
        service.allow("POST", "/service/*").reply(200, "[]");
        // Only requests that carry an email take a page from the queue. Other thread requests get
        // an empty array and so can't use up a page meant for the contact.
        service.allow("GET", "/service/v2/threads").handle([this](const HttpRequest &request) {
            if (!request.hasQueryItem("email"))
                return HttpReply::json(200, QJsonArray());
            // This handler and servePage both change pages, so both hold the mutex. An empty queue
            // answers with an empty array, which is how the tests serve an empty page.
            QMutexLocker lock(&pagesMutex);
            return HttpReply::json(200, pages.isEmpty() ? QJsonArray() : pages.takeFirst());
        });
        // The four stored queries are dated at the start of 2020, earlier than all threads built
        // by threadJson.
        for (const QString code : { "later", "inbox", "starred", "followUp" }) {
            APIQueryStore::instance().save(APIQuery(APIQuery::idFor(Thread::entityName(), { { "box", code } }),
                { { "box", code } }, QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC)));
        }
        threads = ThreadStore::create(ThreadStore::Dependencies {
            .api = API::create(),
            .cache = &Cache::sharedInstance(),
            .messageStore = &MessageStore::instance(),
            .queries = &APIQueryStore::instance(),
            .resolve
            = [](ThreadStore &store,
                  const std::vector<Thread> &list) { HistorySync::resolve(list, store, CommitStore::instance()); },
        });
        notes = ContactNoteStore::create(ModelStoreDependencies::standard(), ContactDispatcher::instance());
        activities = idleActivityStore();

        // Only t1 gets an attachment. It is dated 09:00, between the thread at 10:00 and the
        // activity at 08:00, so the mixed list has one definite order.
        const QJsonArray report { QJsonObject { { "id", "f1" }, { "filename", "report.pdf" },
            { "mime", "application/pdf" }, { "length", 10 }, { "updated", "2024-03-01T09:00:00Z" } } };
        ASSERT_TRUE(Cache::sharedInstance().saveBatch(
            std::vector<Thread> { Thread(threadJson("t1", "Bob Smith <Bob@X.com>", 10, "resolved", report)),
                thread("t2", "Jim <jimbob@x.com>", 12), thread("t3", "Bob Smith", 13) }));
        // The second note is a copy of the first with another id and Ann's key. It shares the time
        // of n1, so only the key can keep it out of Bob's list.
        ContactNote mine;
        mine.id = "n1";
        mine.contact = bob.idHash(ContactType::personal);
        mine.created = QDateTime(QDate(2024, 3, 1), QTime(11, 0), Qt::UTC);
        ContactNote others = mine;
        others.id = "n9";
        others.contact = Contact::withEmail("ann@x.com").idHash(ContactType::personal);
        ASSERT_TRUE(Cache::sharedInstance().saveBatch(std::vector<ContactNote> { mine, others }));
        Activity opened;
        opened.id = "a1";
        opened.recipient = "bob@x.com";
        opened.type = ActivityType::read;
        opened.date = QDateTime(QDate(2024, 3, 1), QTime(8, 0), Qt::UTC);
        ASSERT_TRUE(Cache::sharedInstance().save(opened));

        // The list gets raw pointers to the stores, which the fixture owns and must keep alive. It
        // starts in mode none, and each test picks its contact and mode.
        list
            = ResourceDataSource::create(Mode::none, delegate, false, { threads.get(), notes.get(), activities.get() });
        delegate->watch(list);
    }

    void TearDown() override
    {
        // The list lets go of the stores before the thread store is disposed. One test has already
        // called cleanup by this point, so cleanup must bear a second call.
        list->cleanup();
        threads->dispose();
        // Team and user live in shared instances that outlast the fixture, so both are reset for
        // the next test.
        TeamStore::sharedInstance().setCurrentTeam(std::nullopt);
        signIn(nullptr);
        ServiceRequestFixture::TearDown();
    }

    static QStringList keys(const ResourceDataSource &shown)
    {
        QStringList result;
        for (const ResourceDataSourceItem &row : shown)
            result << row.identifier();
        return result;
    }
    // Polls until the complete ordered list matches. A missing, extra or misplaced row therefore
    // ends in a timeout and false.
    bool waitForKeys(const QStringList &expected)
    {
        return waitFor([&] { return keys(*list) == expected; });
    }
    // Counts the requests for the contact's pages only. Thread requests without an email go to the
    // same path and are left out.
    int emailRequests() const
    {
        int count = 0;
        for (const HttpRequest &request : service.requests())
            count += request.path == "/service/v2/threads" && request.hasQueryItem("email") ? 1 : 0;
        return count;
    }
    // The service's next page of the contact's threads. The thread store
    // answers a page with the copies it already holds, so they are stored
    // first, as another device's sync would have.
    void servePage(const QJsonArray &page)
    {
        std::vector<Thread> stored;
        for (const QJsonValue &thread : page)
            stored.emplace_back(thread.toObject());
        // A failed ASSERT leaves only this helper, before the page is queued. The test itself runs
        // on and then meets an empty page.
        ASSERT_TRUE(Cache::sharedInstance().saveBatch(stored));
        QMutexLocker lock(&pagesMutex);
        pages.append(page);
    }
    // The caller passes the finished contact key, so the same helper makes personal notes, team
    // notes and notes of other contacts.
    static ContactNote note(const char *id, const QString &key, int hour)
    {
        ContactNote made;
        made.id = id;
        made.contact = key;
        made.created = QDateTime(QDate(2024, 3, 1), QTime(hour, 0), Qt::UTC);
        return made;
    }

    // Created with the fixture, before SetUp signs in. That is fine for the address, but idHash
    // depends on user and team and is called only after the sign-in.
    Contact bob = Contact::withEmail("bob@x.com");
    std::shared_ptr<ThreadStore> threads;
    std::shared_ptr<ContactNoteStore> notes;
    std::shared_ptr<ActivityStore> activities;
    std::shared_ptr<Recorder> delegate = std::make_shared<Recorder>();
    // Declared after the stores, so it is destroyed before them, as members go in reverse order.
    std::shared_ptr<ResourceDataSource> list;
    QMutex pagesMutex;
    QList<QJsonArray> pages;
};

} // namespace

TEST(ResourceAddressTest, AThreadInvolvesAnAddressOnlyThroughAWholeParticipantAddress)
{
    // Makes a thread with a single message, so sender and recipients are the only participants a
    // case can match.
    const auto withRecipients = [](const QString &from, const QJsonArray &to) {
        QJsonObject json { { "id", "t" }, { "account", "acc1" },
            { "messages", QJsonArray { QJsonObject { { "id", "m" }, { "from", from }, { "to", to } } } } };
        return Thread(json);
    };
    struct Case {
        const char *name;
        Thread thread;
        QString address;
        bool involved;
    };
    const std::vector<Case> cases {
        { "name and address among the recipients, another case", withRecipients("a@y.com", { "Bob Smith <Bob@X.com>" }),
            "bob@x.com", true },
        { "a bare address with blanks", withRecipients(" bob@x.com ", {}), "bob@x.com", true },
        { "a name only", withRecipients("Bob Smith", { "bob" }), "bob@x.com", false },
        { "a longer address holding it", withRecipients("jimbob@x.com", { "Jim <jimbob@x.com>" }), "bob@x.com", false },
        { "the last of several angle brackets", withRecipients("A <a@y.com> <bob@x.com>", {}), "bob@x.com", true },
        { "an empty address", withRecipients("", { "" }), "", false },
        { "an empty participant", withRecipients("", {}), "bob@x.com", false },
        { "no messages", Thread(QJsonObject { { "id", "t" } }), "bob@x.com", false },
        { "wildcard and quote characters match literally", withRecipients("o'b+1%_@x.com", {}), "o'b+1%_@x.com", true },
        { "and only themselves", withRecipients("oxb+1ab@x.com", {}), "o'b+1%_@x.com", false },
    };
    for (const Case &row : cases)
        EXPECT_EQ(ResourceDataSource::involves(row.thread, row.address), row.involved) << row.name;
}

TEST_F(ResourceDataSourceTest, EachModeLoadsItsRowsForTheConfiguredContact)
{
    // The expected key uses the id the store returns, so the cases don't assume that it equals the
    // id in the JSON.
    const std::vector<Attachment> files = threads->fetchAttachments(bob);
    ASSERT_EQ(files.size(), 1u);
    const QString file = "attachment-" + files.front().id;
    // In mode all the rows run from new to old across kinds: note 11:00, thread 10:00, file 09:00,
    // activity 08:00, then the placeholder. Only the two modes that show mail end with loadMore.
    // The prefix "actiivty" is spelled exactly as the rows produce it.
    const std::vector<std::pair<Mode, QStringList>> cases {
        { Mode::all, { "contactNote-n1", "thread-t1", file, "actiivty-a1", "loadMore" } },
        { Mode::mail, { "thread-t1", "loadMore" } },
        { Mode::notes, { "contactNote-n1" } },
        { Mode::tracking, { "actiivty-a1" } },
        { Mode::attachments, { file } },
    };
    // One list goes through all the modes in turn, so a row left over from the mode before would
    // fail the next comparison.
    for (const auto &[mode, expected] : cases) {
        SCOPED_TRACE(rawValue(mode).toStdString());
        list->configure(bob, mode);
        EXPECT_TRUE(waitForKeys(expected)) << keys(*list).join(' ').toStdString();
    }
    // Configured again the same way, the list clears and loads anew.
    delegate->takeReports();
    list->configure(bob, Mode::attachments);
    ASSERT_TRUE(waitForKeys({ file }));
    ASSERT_FALSE(delegate->reports().empty());
    // The keys are the same before and after, so they can't tell a reload from doing nothing. A
    // removal as the first report can.
    EXPECT_EQ(delegate->reports().front().kind, ReportKind::Removed);

    // Before a contact is shown no thread, note or activity is its.
    list->configure(Contact::withEmail(""), Mode::all);
    // The wait is for loadMore alone, because the files shown for an empty address are left open.
    // The loop below then rules out the other kinds.
    ASSERT_TRUE(waitFor([&] { return list->position("loadMore").has_value(); }));
    for (const QString &key : keys(*list))
        EXPECT_TRUE(key == "loadMore" || key.startsWith("attachment-")) << key.toStdString();
}

TEST_F(ResourceDataSourceTest, LoadsDroppedByClearFetchesDeliverNothing)
{
    list->configure(bob, Mode::tracking);
    // Called straight after configure, with no turn of the event loop in between for the load to
    // deliver its row.
    list->clearFetches();
    // A second list started after it has delivered by the time we look.
    const auto witness
        = ResourceDataSource::create(Mode::none, {}, false, { threads.get(), notes.get(), activities.get() });
    witness->configure(bob, Mode::tracking);
    // The witness runs the same load later. Once it shows its one activity, a load that had not
    // been dropped would have had its chance too.
    ASSERT_TRUE(waitFor([&] { return witness->count() == 1; }));
    // Runs whatever is still queued on the main loop, so that a late delivery would show in the
    // check below.
    QCoreApplication::processEvents();
    EXPECT_TRUE(list->isEmpty());
    // TearDown knows only the fixture's own list, so this one is detached here while the stores
    // still exist.
    witness->cleanup();
}

TEST_F(ResourceDataSourceTest, ThreadAndNoteEventsChangeOnlyTheirModes)
{
    list->configure(bob, Mode::mail);
    ASSERT_TRUE(waitForKeys({ "thread-t1", "loadMore" }));

    // Each event is placed before the next one is emitted (all on the main thread).
    threads->emit(StoreEvent::single(thread("t5", "bob@x.com", 14, "stale")));
    threads->emit(StoreEvent::single(thread("t6", "bob@x.com", 15, "meta")));
    threads->emit(StoreEvent::single(thread("t7", "bob@x.com", 16)));
    threads->emit(StoreEvent::single(thread("t8", "ann@x.com", 17)));
    // The batch names t5 a second time, which must not add a second row, and t2, whose address
    // only contains Bob's.
    threads->emit(StoreEvent::batch({ thread("t5", "bob@x.com", 14, "stale"), thread("t2", "jimbob@x.com", 12) }));
    // t6 stays in its place at 15:00 and does not move to the 10:00 of the first argument, nor
    // does it vanish because that one is from Ann.
    threads->emit(StoreEvent::updated(thread("t6", "ann@x.com"), thread("t6", "Bob <bob@x.com>", 15, "meta")));
    threads->emit(StoreEvent::deleted(thread("t1", "bob@x.com")));
    // No row has this key, so the deletion must change nothing.
    threads->emit(StoreEvent::deleted(thread("t42", "bob@x.com")));
    // Newest first: t7 at 16:00, t6 at 15:00, t5 at 14:00. t1 was deleted and t8 is Ann's.
    EXPECT_TRUE(waitForKeys({ "thread-t7", "thread-t6", "thread-t5", "loadMore" }));

    // Notes change nothing in mail mode; in notes mode the contact's own and
    // team notes come and go, another contact's never.
    notes->emit(NoteAction::created(note("n2", bob.idHash(ContactType::personal), 9)));
    list->set(Mode::notes);
    // n2 was only emitted, not saved, so the load from the cache finds just n1.
    ASSERT_TRUE(waitForKeys({ "contactNote-n1" }));
    notes->emit(NoteAction::created(note("n3", bob.idHash(ContactType::team), 12)));
    notes->emit(NoteAction::created(note("n4", Contact::withEmail("ann@x.com").idHash(ContactType::team), 13)));
    notes->emit(NoteAction::updated(note("n1", bob.idHash(ContactType::personal), 11)));
    notes->emit(NoteAction::deleted(note("n1", bob.idHash(ContactType::personal), 11)));
    threads->emit(StoreEvent::single(thread("t9", "bob@x.com", 18)));
    // A restart here would bring n1 back from the cache and lose n3, which was never saved. The
    // expected n3 alone proves that notes mode ignores cleared.
    threads->emit(StoreEvent::completed(ThreadStoreAction::cleared));
    EXPECT_TRUE(waitForKeys({ "contactNote-n3" }));

    // cleared restarts the loads of a mail mode.
    list->set(Mode::all);
    // The five rows are n1, t1, the file, a1 and loadMore. The deletions above were events only
    // and left the cache as it was, so t1 and n1 return with the new load.
    ASSERT_TRUE(waitFor([&] { return list->count() == 5; }));
    threads->emit(StoreEvent::single(thread("t9", "bob@x.com", 18)));
    // t9 exists only as an event and serves as a marker: five rows stood here before, so the count
    // alone couldn't show that cleared loaded the list again.
    ASSERT_TRUE(waitFor([&] { return list->position("thread-t9").has_value(); }));
    threads->emit(StoreEvent::completed(ThreadStoreAction::cleared));
    EXPECT_TRUE(waitFor([&] { return list->count() == 5 && !list->position("thread-t9"); }));

    // After cleanup the stores reach the list no more.
    list->cleanup();
    threads->emit(StoreEvent::single(thread("t10", "bob@x.com", 19)));
    notes->emit(NoteAction::created(note("n5", bob.idHash(ContactType::personal), 20)));
    // The five rows stay visible after cleanup; only the link to the stores is cut.
    EXPECT_EQ(list->count(), 5);
}

TEST_F(ResourceDataSourceTest, PagesAddTheContactsThreadsUntilAnEmptyPage)
{
    // No paging outside the mail modes.
    for (const Mode mode : { Mode::none, Mode::notes, Mode::tracking, Mode::attachments }) {
        // Nothing is checked in the loop. A page requested here would show up later as a request
        // too many.
        list->set(mode);
        list->nextPage();
    }
    list->configure(bob, Mode::mail);
    ASSERT_TRUE(waitForKeys({ "thread-t1", "loadMore" }));

    // The page must be queued before nextPage asks for it. p2 is from Ann and is left out,
    // although the service returned it for this contact.
    servePage({ threadJson("p1", "Bob <bob@x.com>", 7), threadJson("p2", "Ann <ann@x.com>", 6) });
    list->nextPage();
    ASSERT_TRUE(waitForKeys({ "thread-t1", "thread-p1", "loadMore" }));
    EXPECT_EQ(emailRequests(), 1); // the other modes asked for no page
    // A page is applied in whatever mode the list is in when it comes.
    servePage({ threadJson("p3", "bob@x.com", 5) });
    // The mode changes right after the request, before the answer is awaited. p3 then joins the
    // note, while p1 is missing because notes mode loads no threads.
    list->nextPage();
    list->set(Mode::notes);
    EXPECT_TRUE(waitForKeys({ "contactNote-n1", "thread-p3" }));

    list->set(Mode::mail);
    // p1 and p3 come back from the cache, where servePage stored them, and loadMore is there again
    // because no empty page has come yet.
    ASSERT_TRUE(waitForKeys({ "thread-t1", "thread-p1", "thread-p3", "loadMore" }));
    list->nextPage(); // an empty page
    ASSERT_TRUE(waitForKeys({ "thread-t1", "thread-p1", "thread-p3" }));
    // Asked again, an empty page changes nothing; the page after it is placed.
    delegate->takeReports();
    list->nextPage();
    // An empty page leaves no visible change to wait for, so the request count is used: p1 with
    // p2, p3, and two empty pages make four.
    ASSERT_TRUE(waitFor([&] { return emailRequests() == 4; }));
    servePage({ threadJson("p4", "bob@x.com", 4) });
    list->nextPage();
    ASSERT_TRUE(waitForKeys({ "thread-t1", "thread-p1", "thread-p3", "thread-p4" }));
    // One report since takeReports, the insertion of p4, means that the second empty page caused
    // none. loadMore stays away even after a page with content.
    ASSERT_EQ(delegate->reports().size(), 1u);
    EXPECT_EQ(delegate->reports().front().kind, ReportKind::Inserted);
}
