// The pure operations on a thread: a newer copy merged in, fetched content
// folded in, queued commits applied, the swipe actions and list membership.
#include "Mail/Records/Thread.h"

#include "Base/Commits/Commit.h"
#include "Base/Network/Session.h"
#include "Mail/Records/Message.h"
#include "Mail/Records/ThreadsDataSourceMode.h"

#include "support/Fixtures.h"
#include "support/ListBoxes.h"
#include "support/SignIn.h"
#include "support/VirtualClock.h"

#include <gtest/gtest.h>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Parses threads from short JSON texts, runs one operation on each and compares the outcome.
// Thread::patch has three forms here: merging a newer copy into a stored thread, replacing message
// summaries with fetched messages, and applying the params of a commit. The remaining tests ask a
// thread or mailbox questions: which swipe actions it offers, which lists it belongs in, and how
// its threads are queried and sorted. The swipe actions read the signed-in user's preferences from
// the session, which the fixture resets after each test.
const QDateTime mergingStartTime = utc(2024, 3, 1, 12, 0, 0);

// Takes a std::string so that the tables can glue a box name or a message list into the JSON
// before it is parsed.
Thread thread(const std::string &json)
{
    return Thread(jsonObject(json.c_str()));
}

// Keeps the thread's own order and repeats, so one comparison covers sorting, additions and
// removals. A message without an id shows as an empty entry.
QStringList messageIds(const Thread &thread)
{
    QStringList ids;
    for (const Thread::Message &message : thread.messages)
        ids.append(message.id);
    return ids;
}

class ThreadMergingTest : public ::testing::Test {
protected:
    void SetUp() override { VirtualClock::install(mergingStartTime); }
    void TearDown() override { Session::instance().setCurrentUser(nullptr); }
};

// Three messages in date order, of which b alone is optimistic, meaning that it survives a newer
// copy that doesn't list it. List, when and waiting are filled so that a merge can be seen to
// clear them.
const std::string storedThread = R"({
    "id": "t", "account": "acc1", "apiId": "api", "subject": "Stored", "box": "list", "list": "L1",
    "internal": "2020-01-01T00:00:00Z", "sort": "2020-01-01T00:00:00Z", "when": "2020-02-01T00:00:00Z",
    "lastSent": "2020-01-01T00:00:00Z", "waiting": {"when": "2020-03-01T00:00:00Z"},
    "messages": [
        {"id": "a", "internal": "2020-01-01T00:00:00Z", "snippet": "first", "status": "resolved", "read": false},
        {"id": "b", "internal": "2020-01-02T00:00:00Z", "snippet": "second", "status": "resolved",
         "optimistic": true},
        {"id": "c", "internal": "2020-01-03T00:00:00Z", "snippet": "third", "status": "resolved"}]})";

} // namespace

TEST_F(ThreadMergingTest, ANewerCopyTakesItsPlaceAndFlagsButKeepsStoredContent)
{
    Thread stored = thread(storedThread);
    // Set by hand because the shared JSON has no status. Starting from resolved makes the change
    // to stale visible further down.
    stored.status = ThreadStatus::resolved;
    stored.lastQuery = QStringLiteral("q");
    // The newer copy lists a again with new flags, a new message n twice and
    // drops b (optimistic, kept) and c (gone).
    const Thread newer = thread(R"({
        "id": "other", "account": "acc2", "apiId": "api2", "subject": "New", "box": "inbox", "status": "meta",
        "internal": "2021-01-01T00:00:00Z", "sort": "2021-01-02T00:00:00Z",
        "messages": [
            {"id": "n", "internal": "2019-12-31T00:00:00Z", "status": "resolved", "snippet": "new"},
            {"id": "a", "internal": "2030-01-01T00:00:00Z", "read": true, "starred": true, "tracked": true,
             "tracks": 5, "snippet": "changed"},
            {"id": "n", "internal": "2019-12-30T00:00:00Z"}]})");

    const Thread merged = Thread::patch(stored, newer);
    // Identity, account and subject stay with the stored thread even though the newer copy has
    // other values for all of them.
    EXPECT_EQ(merged.id, "t");
    EXPECT_EQ(merged.accountId, "acc1");
    EXPECT_EQ(merged.apiId, "api");
    EXPECT_EQ(merged.subject, "Stored");
    EXPECT_EQ(merged.lastQuery, "q");
    EXPECT_EQ(merged.box, Box::inbox);
    // The newer copy has no list, when or reminder, and here absence counts: a thread moved to the
    // inbox must lose what belonged to its former place.
    EXPECT_EQ(merged.listId, std::nullopt);
    EXPECT_EQ(merged.when, std::nullopt);
    EXPECT_FALSE(merged.waiting.has_value());
    EXPECT_EQ(merged.lastSent, stored.lastSent); // the newer copy has none
    EXPECT_EQ(merged.internalDate, utc(2021, 1, 1, 0, 0, 0));
    EXPECT_EQ(merged.sortDate, utc(2021, 1, 2, 0, 0, 0));
    // The added message n makes the resolved thread stale. The newer copy's own status, meta, is
    // not taken over.
    EXPECT_EQ(merged.status, ThreadStatus::stale);
    // Sorted by date once something was added; n listed twice is added twice.
    EXPECT_EQ(messageIds(merged), (QStringList { "n", "n", "a", "b" }));
    // Only the flags and the track count of a are updated. Its date stays in 2020; with the newer
    // copy's 2030 it would have been sorted behind b.
    const Thread::Message &a = merged.messages[2];
    EXPECT_TRUE(a.read && a.starred && a.tracked);
    EXPECT_EQ(a.tracks, 5);
    EXPECT_EQ(a.snippet, "first");
    EXPECT_EQ(a.internalDate, utc(2020, 1, 1, 0, 0, 0));
    EXPECT_EQ(a.status, ThreadStatus::resolved);
    // Messages that come in through a merge start as meta whatever they claim. The n dated 31
    // December, which said resolved, is the second of the two after sorting.
    EXPECT_EQ(merged.messages[0].status, ThreadStatus::meta);
    EXPECT_EQ(merged.messages[1].status, ThreadStatus::meta);
    EXPECT_TRUE(merged.messages[3].optimistic);
}

TEST_F(ThreadMergingTest, MergeStatusAndOrderFollowWhatWasAdded)
{
    // The rows vary the stored status and the newer list. Without an addition the stored order
    // stays, although the first row's newer copy lists c first. Optimistic b outlives every row,
    // even an empty list. An addition turns resolved into stale but leaves meta alone.
    const struct {
        const char *name;
        const char *storedStatus;
        const char *newerMessages;
        ThreadStatus status;
        QStringList ids;
    } cases[] = {
        { "nothing new keeps a resolved thread and its order", "resolved", R"([{"id": "c"}, {"id": "a"}, {"id": "b"}])",
            ThreadStatus::resolved, { "a", "b", "c" } },
        { "a new message makes a resolved thread stale", "resolved", R"([{"id": "a"}, {"id": "z"}])",
            ThreadStatus::stale, { "a", "b", "z" } },
        { "a meta thread stays meta", "meta", R"([{"id": "z"}])", ThreadStatus::meta, { "b", "z" } },
        { "no messages removes all but the optimistic", "stale", "[]", ThreadStatus::stale, { "b" } },
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        Thread stored = thread(storedThread);
        // An unknown status word in the table throws at value() instead of quietly testing some
        // default.
        stored.status = threadStatusFromRawValue(QString::fromUtf8(entry.storedStatus)).value();
        const Thread newer = thread(std::string(R"({"id": "t", "messages": )") + entry.newerMessages + "}");
        const Thread merged = Thread::patch(stored, newer);
        EXPECT_EQ(merged.status, entry.status);
        EXPECT_EQ(messageIds(merged), entry.ids);
    }
    // Without messages on either side nothing is added or removed, and id and subject still come
    // from the first argument.
    const Thread bothEmpty = Thread::patch(thread(R"({"id": "t", "subject": "S"})"), thread(R"({"id": "u"})"));
    EXPECT_TRUE(bothEmpty.messages.isEmpty());
    EXPECT_EQ(bothEmpty.id, "t");
    EXPECT_EQ(bothEmpty.subject, "S");
}

TEST_F(ThreadMergingTest, CopiesAreTheSameWhenTheListsWouldShowThemAlike)
{
    // Message a covers read and tracking, b covers starred. Each row below repeats this thread
    // with one kind of difference.
    const std::string base = R"({"id": "t", "account": "acc1", "box": "inbox", "messages": [
        {"id": "a", "read": true, "tracked": true, "tracks": 2}, {"id": "b", "starred": true}]})";
    // What counts is the box, the reminder, the set of message ids and each message's flags and
    // track count. Subject, dates, snippets and a message's status don't count. An empty waiting
    // record is already a reminder, and the row with z shows that equal message counts are not
    // enough.
    const struct {
        const char *name;
        std::string other;
        bool same;
    } cases[] = {
        { "subject, snippets and dates differ", R"({"id": "t", "account": "acc1", "box": "inbox", "subject": "X",
            "sort": "2001-01-01T00:00:00Z", "messages": [
            {"id": "a", "read": true, "tracked": true, "tracks": 2, "snippet": "x", "internal": "2001-01-01T00:00:00Z"},
            {"id": "b", "starred": true, "status": "resolved"}]})",
            true },
        { "another box", R"({"id": "t", "account": "acc1", "box": "archive", "messages": [
            {"id": "a", "read": true, "tracked": true, "tracks": 2}, {"id": "b", "starred": true}]})",
            false },
        { "other tracking", R"({"id": "t", "account": "acc1", "box": "inbox", "messages": [
            {"id": "a", "read": true, "tracked": true, "tracks": 3}, {"id": "b", "starred": true}]})",
            false },
        { "a reminder on one side", R"({"id": "t", "account": "acc1", "box": "inbox", "waiting": {}, "messages": [
            {"id": "a", "read": true, "tracked": true, "tracks": 2}, {"id": "b", "starred": true}]})",
            false },
        { "an unknown id with equal counts", R"({"id": "t", "account": "acc1", "box": "inbox", "messages": [
            {"id": "a", "read": true, "tracked": true, "tracks": 2}, {"id": "z", "starred": true}]})",
            false },
        { "a flag changed", R"({"id": "t", "account": "acc1", "box": "inbox", "messages": [
            {"id": "a", "read": true, "tracked": true, "tracks": 2}, {"id": "b", "starred": true, "read": true}]})",
            false },
        { "one message more", R"({"id": "t", "account": "acc1", "box": "inbox", "messages": [
            {"id": "a", "read": true, "tracked": true, "tracks": 2}, {"id": "b", "starred": true}, {"id": "c"}]})",
            false },
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(Thread::isSame(thread(base), thread(entry.other)), entry.same);
    }
}

TEST_F(ThreadMergingTest, FetchedMessagesReplaceTheirSummariesAndSettleTheStatus)
{
    // The messages are deliberately out of date order, and b is already resolved, so the thread's
    // status depends on a and c alone.
    Thread stored = thread(R"({"id": "t", "account": "acc1", "subject": "Stored", "status": "stale", "messages": [
        {"id": "a", "internal": "2020-01-03T00:00:00Z", "status": "meta"},
        {"id": "b", "internal": "2020-01-01T00:00:00Z", "status": "resolved"},
        {"id": "c", "internal": "2020-01-02T00:00:00Z", "status": "meta"}]})");
    // Leaves the thread id unset, which matters for the threadId check below.
    const auto fetched = [](const char *id, const QDateTime &date, const char *subject) {
        Message message;
        message.id = QString::fromUtf8(id);
        message.date = date;
        message.subject = QString::fromUtf8(subject);
        message.accountId = QStringLiteral("acc1");
        return message;
    };
    // a is fetched, c is not: one summary stays meta, so the status stays.
    const Thread partly = stored.patch(QList<Message> {
        fetched("a", utc(2020, 1, 4, 0, 0, 0), "A"), fetched("unknown", utc(2020, 1, 5, 0, 0, 0), "Unknown") });
    EXPECT_EQ(partly.status, ThreadStatus::stale);
    EXPECT_EQ(messageIds(partly), (QStringList { "b", "c", "a" }));
    EXPECT_EQ(partly.messages[2].status, ThreadStatus::resolved);
    // The fetched message names no thread, and its new summary then carries the message's own id
    // rather than the thread's id t.
    EXPECT_EQ(partly.messages[2].threadId, "a");
    EXPECT_EQ(partly.subject, "Unknown"); // the last given, matched or not

    // Given in another order than their dates: the subject is the last given.
    const Thread all = stored.patch(
        QList<Message> { fetched("c", utc(2020, 1, 9, 0, 0, 0), "C"), fetched("a", utc(2020, 1, 8, 0, 0, 0), "A") });
    EXPECT_EQ(all.status, ThreadStatus::resolved);
    EXPECT_EQ(messageIds(all), (QStringList { "b", "a", "c" }));
    EXPECT_EQ(all.subject, "A");

    // No messages: sorted, the subject kept, resolved when nothing is meta.
    Thread resolvedOnly = thread(R"({"id": "t", "subject": "Keep", "status": "stale", "messages": [
        {"id": "x", "internal": "2020-01-02T00:00:00Z", "status": "resolved"},
        {"id": "y", "internal": "2020-01-01T00:00:00Z", "status": "resolved"}]})");
    std::swap(resolvedOnly.messages[0], resolvedOnly.messages[1]);
    std::swap(resolvedOnly.messages[0], resolvedOnly.messages[1]);
    const Thread none = resolvedOnly.patch(QList<Message> {});
    EXPECT_EQ(none.subject, "Keep");
    EXPECT_EQ(none.status, ThreadStatus::resolved);
    // Sorting happens even when nothing was fetched: y is dated a day before x and moves to the
    // front.
    EXPECT_EQ(messageIds(none), (QStringList { "y", "x" }));
    EXPECT_EQ(stored.patch(QList<Message> {}).subject, "Stored");
}

namespace {

// A null pointer leaves the params as a new Commit has them, which is the case of a commit that
// carries nothing. Any other text replaces them with the parsed object.
Commit commitWith(const char *params)
{
    Commit commit;
    if (params)
        commit.params = jsonObject(params);
    return commit;
}

} // namespace

TEST_F(ThreadMergingTest, CommitsApplyTheKeysTheyCarry)
{
    const Thread stored = thread(storedThread);
    // Each row pairs a commit with a function that makes the expected change on a copy of the
    // stored thread, so whatever the function leaves alone is checked to be unchanged.
    const struct {
        const char *name;
        const char *params;
        std::function<void(Thread &)> expected;
    } cases[] = {
        { "no params", nullptr, [](Thread &) {} },
        { "read later with a date", R"({"box": "later", "when": "2024-05-01T08:00:00Z"})",
            [](Thread &t) {
                // The commit names no list, so moving the thread to another box also drops its
                // list id L1.
                t.box = Box::later;
                t.listId.reset();
                t.when = utc(2024, 5, 1, 8, 0, 0);
            } },
        { "box before list", R"({"list": "L9", "box": "list"})",
            [](Thread &t) {
                // The box has to be applied before the list. As the row above shows, a change of
                // box can reset the list id, and L9 must still be there at the end.
                t.box = Box::list;
                t.listId = QStringLiteral("L9");
            } },
        { "an empty when clears it, an empty list too", R"({"when": "", "list": ""})",
            [](Thread &t) {
                // For when and list an empty text is an instruction to clear, unlike a key that is
                // absent.
                t.when.reset();
                t.listId.reset();
            } },
        { "texts that hold no date leave the dates", R"({"internal": "soon", "lastSent": "", "when": "soon"})",
            [](Thread &t) { t.when.reset(); } },
        { "dates", R"({"internal": "2024-01-01T00:00:00Z", "lastSent": "2024-01-02T00:00:00.500Z"})",
            [](Thread &t) {
                // Text dates are read with their fraction of a second, so .500Z arrives as 500
                // milliseconds.
                t.internalDate = utc(2024, 1, 1, 0, 0, 0);
                t.lastSent = utc(2024, 1, 2, 0, 0, 0, 500);
            } },
        { "an unknown box changes nothing", R"({"box": "Inbox"})", [](Thread &) {} },
        { "values of the wrong kind are skipped", R"({"box": 1, "messages": "x", "status": 2, "account": "acc9"})",
            [](Thread &t) { t.accountId = QStringLiteral("acc9"); } },
        { "a known status", R"({"status": "resolved", "id": "t2"})",
            [](Thread &t) {
                t.status = ThreadStatus::resolved;
                t.id = QStringLiteral("t2");
            } },
        { "another status word changes nothing", R"({"status": "done"})", [](Thread &) {} },
        { "known messages are patched by id",
            R"({"messages": [{"id": "c", "read": true}, {"id": "a", "starred": true}]})",
            [](Thread &t) {
                // Messages are matched by id, not by position: the commit names c before a, yet c
                // stays third and a first. Flags that the commit doesn't mention keep their
                // values.
                t.messages[2].read = true;
                t.messages[0].starred = true;
            } },
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        // The expectation starts as a copy, so the row with no params demands a thread identical
        // to the stored one.
        Thread expected = stored;
        entry.expected(expected);
        const Thread patched = stored.patch(stored, commitWith(entry.params));
        // Comparing the JSON form covers the fields in one step. Sort date and subject are checked
        // separately, since no commit in the table may move them.
        EXPECT_EQ(patched.json(), expected.json());
        EXPECT_EQ(patched.sortDate, stored.sortDate);
        EXPECT_EQ(patched.subject, stored.subject);
    }
}

TEST_F(ThreadMergingTest, CommitMessagesWithUnknownIdsAreAddedAtTheEnd)
{
    const Thread stored = thread(storedThread);
    // Known b is patched in place while the others are appended in the order given. A missing id
    // and a numeric id both end up empty. The second new is not matched with the first, which was
    // added by the same commit, so it appears twice.
    const Thread patched
        = stored.patch(stored, commitWith(R"({"messages": [{"id": "new", "read": true}, {"read": true}, {"id": 5},
            {"id": "new", "starred": true}, {"id": "b", "read": true}]})"));
    EXPECT_EQ(messageIds(patched), (QStringList { "a", "b", "c", "new", "", "", "new" }));
    // Index 3 is the first added message, after a, b and c. The commit gives none of these three
    // values, so they are filled in from the thread.
    for (qsizetype i = 3; i < patched.messages.size(); ++i) {
        EXPECT_EQ(patched.messages[i].accountId, "acc1");
        EXPECT_EQ(patched.messages[i].threadId, "t");
        EXPECT_EQ(patched.messages[i].threadApiId, "api");
    }
    EXPECT_TRUE(patched.messages[1].read);
    EXPECT_EQ(patched.status, stored.status);
}

TEST_F(ThreadMergingTest, SwipeActionsFollowThePreferencesTurnedToTheBox)
{
    using A = ThreadAction;
    // The four actions stand in the order long right, short right, short left, long left. In the
    // inbox and in a list they are the preferences as set. Elsewhere some are turned: archive
    // becomes inbox in the other four boxes, and in trash and spam the delete action becomes
    // archive. Star is the same everywhere.
    const struct {
        const char *box;
        std::array<A, 4> expected;
    } signedIn[] = {
        { "inbox", { A::readLater, A::archive, A::delete_, A::star } },
        { "list", { A::readLater, A::archive, A::delete_, A::star } },
        { "archive", { A::delete_, A::inbox, A::delete_, A::star } },
        { "later", { A::archive, A::inbox, A::delete_, A::star } },
        { "trash", { A::archive, A::inbox, A::archive, A::star } },
        { "spam", { A::archive, A::inbox, A::archive, A::star } },
    };
    // The preferences are stored as words, where later stands for readLater and trash for delete_.
    signIn(R"({"id": "u", "preferences": {"swipeLongRight": "later", "swipeShortRight": "archive",
        "swipeShortLeft": "trash", "swipeLongLeft": "star"}})");
    for (const auto &entry : signedIn) {
        SCOPED_TRACE(entry.box);
        EXPECT_EQ(thread(std::string(R"({"box": ")") + entry.box + R"("})").threadActions(), entry.expected);
    }

    // The same boxes again with nobody signed in, so there are no preferences to turn.
    signIn(nullptr);
    for (const auto &entry : signedIn) {
        SCOPED_TRACE(entry.box);
        const bool inboxOrList = std::string(entry.box) == "inbox" || std::string(entry.box) == "list";
        // Without a user the short right swipe still moves a thread back to the inbox, except
        // where it is already in the inbox or in a list. The other three directions offer nothing.
        const std::array<A, 4> none { A::none, inboxOrList ? A::none : A::inbox, A::none, A::none };
        EXPECT_EQ(thread(std::string(R"({"box": ")") + entry.box + R"("})").threadActions(), none);
    }
}

TEST_F(ThreadMergingTest, ActionsReadAndShowTheirNames)
{
    // Stored words and enumerator names differ for these two actions, so the enumerator's own name
    // must not be accepted. Letter case matters as well.
    EXPECT_EQ(threadActionFromRawValue(u"later"), ThreadAction::readLater);
    EXPECT_EQ(threadActionFromRawValue(u"trash"), ThreadAction::delete_);
    EXPECT_EQ(threadActionFromRawValue(u"readLater"), std::nullopt);
    EXPECT_EQ(threadActionFromRawValue(u"delete"), std::nullopt);
    EXPECT_EQ(threadActionFromRawValue(u"Inbox"), std::nullopt);
    // The names shown to the user are a third set, separate from both the stored words and the
    // enumerators: delete_ reads as Trash.
    EXPECT_EQ(displayName(ThreadAction::list), "Move to List");
    EXPECT_EQ(displayName(ThreadAction::markAsUnread), "Mark as (Un)read");
    EXPECT_EQ(displayName(ThreadAction::delete_), "Trash");
    EXPECT_EQ(displayName(ThreadAction::none), "None");
}

TEST_F(ThreadMergingTest, ThreadsBelongInTheListsOfTheirModes)
{
    using Mode = ThreadsDataSourceMode;
    // A mailbox without an account stands for all accounts, while the second one accepts threads
    // of acc2 alone.
    const MailBox allInboxes(MailBox::Kind::inbox);
    const MailBox inbox2(MailBox::Kind::inbox, QStringLiteral("acc2"));
    // Shared by many rows: read, resolved, in acc1's inbox, with a sender in mixed case. Its empty
    // attachment record is enough to count as having files.
    const std::string readInbox = R"({"id": "t", "account": "acc1", "box": "inbox", "status": "resolved",
        "messages": [{"id": "a", "read": true, "from": "Ann <Ann.Lee@Example.com>", "to": ["bob@example.com"],
        "attachments": [{}]}]})";
    // Starred and sent views look at message flags and not at the account or box: a starred acc1
    // thread belongs in acc2's starred view, and a sent message counts even in spam. Contacts
    // match without regard to case, by a part such as ann.lee@ or by a full name and address. The
    // second argument of interactions demands attachments. A meta thread is refused although its
    // box fits.
    const struct {
        const char *name;
        std::string thread;
        Mode mode;
        bool belongs;
    } cases[] = {
        { "in its own inbox", readInbox, Mode::mail(allInboxes), true },
        { "not in another account's inbox", readInbox, Mode::mail(inbox2), false },
        { "a read thread is not unread", readInbox, Mode::mail(allInboxes, { ThreadsDataSourceModeFilter::unread }),
            false },
        { "a meta thread belongs nowhere",
            R"({"account": "acc1", "box": "inbox", "messages": [{"id": "a", "starred": true}]})",
            Mode::mail(allInboxes), false },
        { "starred in a starred view of another account",
            R"({"account": "acc1", "box": "archive", "status": "stale", "messages": [{"starred": true}]})",
            Mode::mail(MailBox(MailBox::Kind::starred, QStringLiteral("acc2"))), true },
        { "sent", R"({"box": "spam", "status": "stale", "messages": [{"sent": true}]})",
            Mode::mail(MailBox(MailBox::Kind::sent)), true },
        { "follow-up needs a reminder", readInbox, Mode::mail(MailBox(MailBox::Kind::followUp)), false },
        { "interactions by the contact's address", readInbox, Mode::interactions(QStringLiteral("ann.lee@"), false),
            true },
        { "a contact stored with capitals and a name", readInbox,
            Mode::interactions(QStringLiteral("Ann Lee <Ann.Lee@Example.com>"), true), true },
        { "another contact", readInbox, Mode::interactions(QStringLiteral("carl@example.com"), false), false },
        { "no contact", readInbox, Mode::interactions(std::nullopt, false), false },
        { "files only without files", R"({"status": "resolved", "messages": [{"from": "ann.lee@example.com"}]})",
            Mode::interactions(QStringLiteral("ann.lee@example.com"), true), false },
        { "search by the last query",
            R"({"account": "acc1", "box": "archive", "status": "resolved", "messages": [{}]})", Mode::search("q"),
            true },
        { "search limited to another account",
            R"({"account": "acc1", "box": "archive", "status": "resolved", "messages": [{}]})",
            Mode::search("q", inbox2), false },
        { "search never in spam", R"({"account": "acc1", "box": "spam", "status": "resolved"})", Mode::search("q"),
            false },
        { "drafts", readInbox, Mode::of(Mode::Kind::drafts), false },
        { "send later", readInbox, Mode::of(Mode::Kind::sendLater), false },
        { "none", readInbox, Mode::of(Mode::Kind::none), false },
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        Thread subject = thread(entry.thread);
        // Given to every row because the search modes compare their text with the thread's last
        // query. The rows about another account and about spam therefore fail for that reason
        // alone, not for lack of a matching query.
        subject.lastQuery = QStringLiteral("q");
        EXPECT_EQ(subject.belongs(entry.mode), entry.belongs);
    }
}

TEST_F(ThreadMergingTest, MailboxesContainAndPageTheirThreads)
{
    const MailBox allInboxes(MailBox::Kind::inbox);
    const MailBox inbox1(MailBox::Kind::inbox, QStringLiteral("acc1"));
    // Containment runs one way: a box for all accounts contains the box of one account, but not
    // the reverse. A box contains itself, and another kind or another list id is never contained.
    EXPECT_TRUE(allInboxes.contains(inbox1));
    EXPECT_FALSE(inbox1.contains(allInboxes));
    EXPECT_TRUE(inbox1.contains(inbox1));
    EXPECT_FALSE(MailBox(MailBox::Kind::starred).contains(inbox1));
    EXPECT_TRUE(listBox("L1").contains(listBox("L1", QStringLiteral("acc1"))));
    EXPECT_FALSE(listBox("L1").contains(listBox("L2", QStringLiteral("acc1"))));

    // The account is sent for the inbox and the list but left out for starred and follow-up even
    // though those boxes have one. Read later is the one ascending box and compares with <= where
    // the rest use >=. Sent and follow-up go by lastSent instead of sortDate.
    const struct {
        MailBox box;
        QueryParameters parameters;
        QString sortKey;
        bool ascending;
        QString sortField;
    } cases[] = {
        { inbox1, { { "box", "inbox" }, { "account", "acc1" } }, "sortDate >= %@", false, "sortDate" },
        { MailBox(MailBox::Kind::readLater), { { "box", "later" } }, "sortDate <= %@", true, "sortDate" },
        { listBox("L-1", QStringLiteral("acc1")), { { "box", "list" }, { "account", "acc1" }, { "list", "L-1" } },
            "sortDate >= %@", false, "sortDate" },
        { MailBox(MailBox::Kind::starred, QStringLiteral("acc1")), { { "starred", "true" } }, "sortDate >= %@", false,
            "sortDate" },
        { MailBox(MailBox::Kind::followUp, QStringLiteral("acc1")),
            { { "sent", "true" }, { "waiting[type]", "noReply" } }, "lastSent >= %@", false, "lastSent" },
        { MailBox(MailBox::Kind::sent), { { "sent", "true" } }, "lastSent >= %@", false, "lastSent" },
        { MailBox(MailBox::Kind::trash), { { "box", "trash" } }, "sortDate >= %@", false, "sortDate" },
    };
    for (const auto &entry : cases) {
        // The rows have no name of their own, so the box's compare code tells which one failed.
        SCOPED_TRACE(entry.box.compareCode().toStdString());
        EXPECT_EQ(entry.box.listThreadsParams(), entry.parameters);
        EXPECT_EQ(entry.box.sortKey(), entry.sortKey);
        // The field name in the sort key text and the one in the query sort have to agree, or
        // paging would compare one date while the list is ordered by another.
        EXPECT_EQ(entry.box.querySort().key(), entry.sortField);
        EXPECT_EQ(entry.box.querySort().direction() == QuerySort::Direction::ascending, entry.ascending);
    }
}
