// Thread list rows: keys, the order the list keeps and the equality that
// decides whether a row is updated in place.
#include "ThreadList/ThreadsDataSourceItem.h"

#include "Contacts/Contact.h"
#include "Drafts/Draft.h"
#include "Mail/Records/Attachment.h"

#include "support/Fixtures.h"
#include "support/QtPrinters.h"
#include "support/VirtualClock.h"

#include <gtest/gtest.h>

using namespace orvanta;
using namespace orvanta::test;
using Item = ThreadsDataSourceItem;
using Sort = ThreadsDataSourceItemSort;

namespace {

// Rows are built straight from hand-made threads, drafts, contacts and attachments, with no list,
// store or service behind them. One test pins the text key of each kind of row; the other runs a
// table of row pairs through the comparison operators and then reads two sort dates. The three
// times here lie an hour apart on one day, so every expected order can be worked out by hand.
const QDateTime t8 = utc(2024, 5, 1, 8, 0, 0);
const QDateTime t9 = utc(2024, 5, 1, 9, 0, 0);
const QDateTime t10 = utc(2024, 5, 1, 10, 0, 0);

// The dates are set on the fields after construction, so each can differ from the others. Without
// a last argument lastSent stays empty, which is the case where the LastSent sort falls back to
// the internal date.
Thread itemThread(const QString &id, const QDateTime &sort, const QDateTime &internal,
    std::optional<QDateTime> lastSent = std::nullopt)
{
    Thread thread(QJsonObject { { "id", id }, { "account", "acc1" } });
    thread.sortDate = sort;
    thread.internalDate = internal;
    thread.lastSent = lastSent;
    return thread;
}

std::shared_ptr<Draft> draft(const QString &id, const QDateTime &created)
{
    auto draft = std::make_shared<Draft>();
    draft->id = id;
    draft->createdDate = created;
    return draft;
}

} // namespace

TEST(ThreadsDataSourceItem, KeysNameTheRowWhateverItsSort)
{
    auto contact = std::make_shared<Contact>();
    contact->id = QStringLiteral("c1");
    auto attachment = std::make_shared<Attachment>();
    attachment->id = QStringLiteral("f1");
    // The list is searched by this key, so a thread must keep the same one under each sort.
    for (Sort sort : { Sort::SortDate, Sort::Internal, Sort::LastSent, Sort::When })
        EXPECT_EQ(Item::thread(itemThread("t1", t8, t9), sort).identifier(), "thread-t1");
    EXPECT_EQ(Item::draft(draft("d1", t8)).identifier(), "draft-d1");
    EXPECT_EQ(Item::contact(contact).identifier(), "contact-c1");
    EXPECT_EQ(Item::attachment(attachment).identifier(), "attachment-f1");
    EXPECT_EQ(Item::loadMore().identifier(), "loadMore");
    EXPECT_EQ(Item::inboxZero().identifier(), "inboxZero");
}

TEST(ThreadsDataSourceItem, RowsOrderByTheDateOfTheirSortNewestFirstButReadLaterOldestFirst)
{
    // A load-more row takes its date from the clock, so the clock is pinned for the exact
    // comparison at the end.
    VirtualClock::install(utc(2024, 6, 1, 0, 0, 0));
    const Thread a = itemThread("a", t10, t8, t9); // sort 10, internal 8, last sent 9
    // The two dates rank a and b in opposite ways: b is older by sort date (9 against 10) but
    // newer by internal date (10 against 8). Reading the wrong date therefore flips a result. The
    // When cases expect b first, which only the sort date, oldest first, gives.
    const Thread b = itemThread("b", t9, t10); // no last sent: internal 10
    const struct {
        const char *name;
        Item left;
        Item right;
        // True when left stands above right in the list, which outside read later means the later
        // date.
        bool less;
        // Equality is not identity: a and c differ in id, and a draft even in kind, yet they are
        // equal at ten o'clock.
        bool equal;
    } cases[] = {
        { "sort date", Item::thread(a, Sort::SortDate), Item::thread(b, Sort::SortDate), true, false },
        { "internal", Item::thread(a, Sort::Internal), Item::thread(b, Sort::Internal), false, false },
        { "internal, reversed", Item::thread(b, Sort::Internal), Item::thread(a, Sort::Internal), true, false },
        { "last sent falls back to internal", Item::thread(b, Sort::LastSent), Item::thread(a, Sort::LastSent), true,
            false },
        { "read later: earlier first", Item::thread(b, Sort::When), Item::thread(a, Sort::When), true, false },
        { "read later, reversed", Item::thread(a, Sort::When), Item::thread(b, Sort::When), false, false },
        { "same date: a tie, and equal", Item::thread(a, Sort::SortDate),
            Item::thread(itemThread("c", t10, t8), Sort::SortDate), false, true },
        { "a draft by its creation", Item::draft(draft("d", t9)), Item::thread(a, Sort::Internal), true, false },
        { "a thread against a draft", Item::thread(a, Sort::SortDate), Item::draft(draft("d", t9)), true, false },
        { "a draft and a thread of one date", Item::draft(draft("d", t10)), Item::thread(a, Sort::SortDate), false,
            true },
        { "any row before load more", Item::thread(a, Sort::When), Item::loadMore(), true, false },
        { "load more after everything", Item::loadMore(), Item::thread(a, Sort::SortDate), false, false },
        { "placeholders: no order", Item::loadMore(), Item::inboxZero(), false, false },
        { "placeholders: no order, reversed", Item::inboxZero(), Item::loadMore(), false, false },
        { "a placeholder equals nothing", Item::loadMore(), Item::loadMore(), false, false },
        { "the empty inbox neither", Item::inboxZero(), Item::inboxZero(), false, false },
    };
    for (const auto &entry : cases) {
        // The cases share the same assertions, so the name tells which one failed.
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(entry.left < entry.right, entry.less);
        EXPECT_EQ(entry.left == entry.right, entry.equal);
        EXPECT_EQ(entry.left > entry.right, entry.right < entry.left);
        // Defined through less-than alone, so two placeholders are both <= and >= each other while
        // == stays false.
        EXPECT_EQ(entry.left <= entry.right, !(entry.right < entry.left));
        EXPECT_EQ(entry.left >= entry.right, !entry.less);
    }
    // Nine is the last sent time of a, distinct from its sort date of ten and internal date of
    // eight.
    EXPECT_EQ(Item::thread(a, Sort::LastSent).sortDate(), t9);
    EXPECT_EQ(Item::loadMore().sortDate(), utc(2024, 6, 1, 0, 0, 0)); // the time of reading
}
