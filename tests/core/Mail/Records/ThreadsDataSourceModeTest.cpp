// What a thread list's mode decides without loading anything: the date its
// thread rows are ordered by and the paging record of its mailbox, shared with
// the thread store, in the key-value store of a real SQLite file.
#include "Mail/Records/ThreadsDataSourceMode.h"

#include "Mail/Records/Thread.h"
#include "Mail/Stores/APIQueryStore.h"
#include "Mail/Stores/ThreadStore.h"

#include "support/Fixtures.h"
#include "support/ListBoxes.h"
#include "support/QtPrinters.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"

#include <gtest/gtest.h>

using namespace orvanta;
using namespace orvanta::test;
using Kind = MailBox::Kind;
using Sort = ThreadsDataSourceItemSort;
using Filter = ThreadsDataSourceModeFilter;

// Checks the mapping in both directions, so neither a respelled raw value nor a parser that drifts
// from rawValue can pass.
TEST(ThreadsDataSourceItemSort, RawValuesAreExact)
{
    const struct {
        Sort sort;
        const char *raw;
    } cases[] = { { Sort::SortDate, "sortDate" }, { Sort::Internal, "internal" }, { Sort::LastSent, "lastSent" },
        { Sort::When, "when" } };
    // Rendering and parsing are checked against the same literal. A round trip alone would still
    // pass if both functions changed together.
    for (const auto &entry : cases) {
        EXPECT_EQ(rawValue(entry.sort), entry.raw);
        EXPECT_EQ(threadsDataSourceItemSortFromRawValue(QString::fromLatin1(entry.raw)), entry.sort);
    }
    // Parsing is an exact match: "sortdate" and " when" yield no value, so neither letter case nor
    // surrounding space is forgiven.
    for (const char *text : { "When", "SortDate", "sortdate", " when", "" })
        EXPECT_FALSE(threadsDataSourceItemSortFromRawValue(QString::fromLatin1(text))) << text;
}

TEST(ThreadsDataSourceMode, ThreadRowsOrderByTheDateOfTheModesMailbox)
{
    using Mode = ThreadsDataSourceMode;
    // The search row carries an inbox and still expects Internal, while a mail list of that inbox
    // expects SortDate. The mode's kind is therefore decided before the mailbox is looked at. The
    // unread filter changes nothing, and the rows without a mailbox fall back to Internal.
    const struct {
        Mode mode;
        Sort sort;
    } cases[] = {
        { Mode::mail(MailBox(Kind::inbox)), Sort::SortDate },
        { Mode::mail(MailBox(Kind::inbox, "acc1"), { Filter::unread }), Sort::SortDate },
        { Mode::mail(MailBox(Kind::readLater, "acc1")), Sort::When },
        { Mode::mail(MailBox(Kind::followUp)), Sort::LastSent },
        { Mode::mail(MailBox(Kind::sent, "acc1")), Sort::LastSent },
        { Mode::mail(MailBox(Kind::trash)), Sort::Internal },
        { Mode::mail(MailBox(Kind::archive)), Sort::Internal },
        { Mode::mail(MailBox(Kind::spam)), Sort::Internal },
        { Mode::mail(MailBox(Kind::starred)), Sort::Internal },
        { Mode::mail(listBox("L1", "acc1")), Sort::Internal },
        { Mode::search("invoice", MailBox(Kind::inbox)), Sort::Internal },
        { Mode::interactions(QStringLiteral("ann@example.com"), false), Sort::Internal },
        { Mode::of(Mode::Kind::drafts), Sort::Internal },
        { Mode::of(Mode::Kind::sendLater), Sort::Internal },
        { Mode::of(Mode::Kind::none), Sort::Internal },
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(int(entry.mode.kind));
        // The mailbox is optional in a mode, so the failure message tests it before asking for its
        // code.
        EXPECT_EQ(entry.mode.sort(), entry.sort)
            << (entry.mode.mailbox ? entry.mode.mailbox->compareCode().toStdString() : "");
    }
}

class ThreadsDataSourceModePaging : public ::testing::Test {
protected:
    void SetUp() override
    {
        VirtualClock::install(utc(2024, 3, 1, 12, 0, 0));
        configuration = TestCoreConfiguration::configure();
    }

    // Saves under the id ThreadStore::queryId derives, not a literal one, so the test follows the
    // thread store if its ids change. A from of nullopt writes a record that cannot page.
    static void store(const MailBox &box, std::optional<QDateTime> from, bool done = false)
    {
        APIQueryStore::instance().save(APIQuery(ThreadStore::queryId(box), {}, from, done));
    }

    // Held by the fixture so that the configuration lives as long as the test body that reads
    // through it.
    std::shared_ptr<TestCoreConfiguration> configuration;
};

TEST_F(ThreadsDataSourceModePaging, AMailListReadsTheRecordTheThreadStoreKeepsForItsMailbox)
{
    using Mode = ThreadsDataSourceMode;
    // The stored records differ in from by whole days, apart from the sent one, so reading the
    // wrong mailbox's record shows up as a wrong date and not as an accidental match.
    const QDateTime from = utc(2024, 2, 1, 9, 0, 0);
    store(MailBox(Kind::inbox), from);
    store(MailBox(Kind::inbox, "acc1"), from.addDays(-1), true);
    store(MailBox(Kind::archive), from.addDays(-2));
    store(listBox("L1"), from.addDays(-3));
    store(MailBox(Kind::spam), std::nullopt); // written, but never paged
    store(MailBox(Kind::sent), from); // no list of another mode reads it

    // The sent record exists, yet the search over the sent mailbox expects nothing: carrying a
    // mailbox is not enough, the mode must be a mail list. The acc2 inbox also expects nothing, so
    // an account without a record does not borrow the one kept for all accounts.
    const struct {
        Mode mode;
        std::optional<QDateTime> from;
        bool done;
    } cases[] = {
        { Mode::mail(MailBox(Kind::inbox)), from, false },
        { Mode::mail(MailBox(Kind::inbox), { Filter::unread }), from, false },
        // The thread store pages each account's inbox apart.
        { Mode::mail(MailBox(Kind::inbox, "acc1")), from.addDays(-1), true },
        { Mode::mail(MailBox(Kind::inbox, "acc2")), std::nullopt, false },
        // The other boxes share one record whatever the account.
        { Mode::mail(MailBox(Kind::archive, "acc1")), from.addDays(-2), false },
        { Mode::mail(listBox("L1", "acc1")), from.addDays(-3), false },
        { Mode::mail(listBox("L2")), std::nullopt, false },
        { Mode::mail(MailBox(Kind::spam)), std::nullopt, false },
        { Mode::search("x", MailBox(Kind::sent)), std::nullopt, false },
        { Mode::of(Mode::Kind::drafts), std::nullopt, false },
        { Mode::of(Mode::Kind::none), std::nullopt, false },
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.mode.mailbox ? entry.mode.mailbox->compareCode().toStdString() : "no mailbox");
        // The mode is handed the lookup as a function and calls it with an id, so it needs no
        // store of its own. Here the lookup reads the real one.
        const std::optional<APIQuery> record
            = entry.mode.apiQuery([](const QString &id) { return APIQueryStore::instance().fetch(id); });
        // Must be fatal: the comparisons below dereference both the record and the mailbox, and
        // the rows that expect a record are the ones known to have a mailbox.
        ASSERT_EQ(record.has_value(), entry.from.has_value());
        if (record) {
            EXPECT_EQ(record->from, entry.from);
            EXPECT_EQ(record->done, entry.done);
            EXPECT_EQ(record->id, ThreadStore::queryId(*entry.mode.mailbox));
        }
    }
}
