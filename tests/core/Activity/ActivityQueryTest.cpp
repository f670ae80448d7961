// The activity store's queries over a real store file: the feed's pages by
// date, text and kind, a contact's activity, the latest, and the duplicate
// filter they share.
#include "Activity/ActivityStore.h"
#include "Base/Store/Cache.h"
#include "Contacts/Contact.h"

#include "support/IdleActivityStore.h"
#include "support/QtPrinters.h"
#include "support/VirtualClock.h"

#include <gtest/gtest.h>

using namespace orvanta;
using namespace orvanta::test;

namespace {

const QDateTime noon(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);

// One row in short form, with defaults so that a test names only what matters to it. A null text
// leaves the activity's field absent, which is not the same as an empty text.
struct Made {
    const char *id;
    int minute; // after noon
    ActivityType type = ActivityType::read;
    const char *recipient = nullptr;
    const char *subject = nullptr;
    const char *thread = nullptr; // none: a thread of its own
};

// Copies the texts, so the pointers in the row need to live only as long as this call. Without a
// thread of its own a row gets one from its id, which keeps neighbours from being dropped as
// duplicates.
Activity made(const Made &m)
{
    Activity activity;
    activity.id = m.id;
    activity.date = noon.addSecs(60 * m.minute);
    activity.updatedDate = activity.date;
    activity.type = m.type;
    if (m.recipient)
        activity.recipient = QString::fromUtf8(m.recipient);
    if (m.subject)
        activity.subject = QString::fromUtf8(m.subject);
    activity.threadId = m.thread ? QString(m.thread) : QStringLiteral("thread-") + m.id;
    return activity;
}

QStringList ids(const std::vector<Activity> &activities)
{
    QStringList found;
    for (const Activity &activity : activities)
        found << activity.id;
    return found;
}

class ActivityQueryTest : public testing::Test {
protected:
    // Saves to the file directly, without the engine. Rows add up over several calls within a
    // test.
    void store(const std::vector<Made> &rows)
    {
        std::vector<Activity> activities;
        for (const Made &row : rows)
            activities.push_back(made(row));
        ASSERT_TRUE(Cache::sharedInstance().saveBatch(activities));
    }
    // With no arguments it asks for the newest page: no date bound, no text and no kinds.
    std::vector<Activity> page(const std::optional<QDateTime> &from = std::nullopt,
        const std::optional<QString> &query = std::nullopt, const std::vector<ActivityDataSourceFilter> &filters = {})
    {
        return activities->fetch(from, query, filters);
    }

    VirtualClock &clock = VirtualClock::install();
    std::shared_ptr<ActivityStore> activities = idleActivityStore();
};

TEST_F(ActivityQueryTest, APageIsTheHundredNewestAndPagingIncludesItsBound)
{
    std::vector<Activity> many;
    for (int i = 0; i < 250; ++i) {
        // Held in a variable because the row keeps only a pointer to the characters; it must
        // outlive the call to made.
        const QByteArray id = QStringLiteral("a%1").arg(i, 3, 10, QLatin1Char('0')).toLatin1();
        many.push_back(made({ .id = id.constData(), .minute = i }));
    }
    ASSERT_TRUE(Cache::sharedInstance().saveBatch(many));

    const std::vector<Activity> first = page();
    // Of "a000" to "a249", a minute apart, the newest hundred run from "a249" down to "a150".
    ASSERT_EQ(first.size(), std::size_t(ActivityStore::paginationLimit));
    EXPECT_EQ(first.front().id, "a249");
    EXPECT_EQ(first.back().id, "a150");
    EXPECT_TRUE(std::is_sorted(
        first.begin(), first.end(), [](const Activity &a, const Activity &b) { return a.date > b.date; }));
    // Despite its name, fetchAll() gives the same page of a hundred and not all 250.
    EXPECT_EQ(ids(activities->fetchAll()), ids(first));

    // Dated at or before the bound: an activity of that very date is not
    // lost between two pages (the list drops what it already holds).
    const std::vector<Activity> next = page(first.back().date);
    ASSERT_EQ(next.size(), std::size_t(ActivityStore::paginationLimit));
    // The bound's own row comes again at the front, so this page brings 99 new ones and ends at
    // "a051", not "a050".
    EXPECT_EQ(next.front().id, "a150");
    EXPECT_EQ(next.back().id, "a051");
    // A minute before the oldest activity, which lies exactly at noon, there is nothing left to
    // page.
    EXPECT_EQ(ids(page(noon.addSecs(-60))), QStringList());
}

TEST_F(ActivityQueryTest, TextIsFoundInTheRecipientOrTheSubjectCaseAndAccentsIgnored)
{
    // The minutes fall from row to row, so the expected ids below stand in the order written here.
    // "neither" has no text in either field and so is found by none of the searches.
    store({
        { .id = "subject", .minute = 9, .recipient = "bob@x.org", .subject = "Offer from ACME" },
        { .id = "recipient", .minute = 8, .recipient = "Acme Sales <sales@acme.invalid>", .subject = "Offer" },
        { .id = "accented", .minute = 7, .subject = "Ácmé plans" },
        { .id = "neither", .minute = 6 },
        { .id = "other", .minute = 5, .recipient = "ann@x.org", .subject = "Plans" },
    });
    struct Case {
        QString query;
        QStringList found;
    };
    // Folding applies to both sides: plain "acme" finds the accented subject, and an accented
    // query finds the plain texts. Two accented forms have to match as well, a single letter and a
    // letter with a combining mark.
    const Case cases[] = {
        { "acme", { "subject", "recipient", "accented" } },
        { "ÁCME", { "subject", "recipient", "accented" } },
        // Decomposed: e and a combining acute accent.
        { QStringLiteral("acme\u0301"), { "subject", "recipient", "accented" } },
        { "plans", { "accented", "other" } },
        { "nobody", {} },
    };
    for (const Case &c : cases)
        EXPECT_EQ(ids(page(std::nullopt, c.query)), c.found) << c.query.toStdString();
}

TEST_F(ActivityQueryTest, SearchTextIsBoundNeverAPattern)
{
    // "plain" holds much the same words without the special signs. It would turn up as soon as %
    // or _ acted as a wildcard in the search.
    store({
        { .id = "percent", .minute = 9, .subject = "50% off" },
        { .id = "underscore", .minute = 8, .subject = "file_name" },
        { .id = "bracket", .minute = 7, .subject = "[draft] plan" },
        { .id = "quoted", .minute = 6, .recipient = "o'neil \"jr\" <o@x.org>" },
        { .id = "plain", .minute = 5, .subject = "500 of filename draft plan" },
    });
    struct Case {
        QString query;
        QStringList found;
    };
    // Each query has to match as literal text. The fifth would widen the result if its quote ended
    // the SQL text; as plain text no row holds it. In the last, NUL is a character to be matched:
    // were it taken as the end of the text, "50" would find both "50% off" and "500 of".
    const Case cases[] = {
        { "%", { "percent" } },
        { "_", { "underscore" } },
        { "[d", { "bracket" } },
        { "'neil \"", { "quoted" } },
        { "' OR 1=1 --", {} },
        { QStringLiteral("50") + QChar(0), {} },
    };
    for (const Case &c : cases)
        EXPECT_EQ(ids(page(std::nullopt, c.query)), c.found) << c.query.toStdString();
}

TEST_F(ActivityQueryTest, FiltersNarrowToTheirKinds)
{
    store({
        { .id = "read", .minute = 4, .type = ActivityType::read },
        { .id = "link", .minute = 3, .type = ActivityType::link },
        { .id = "attachment", .minute = 2, .type = ActivityType::attachment },
        { .id = "unknown", .minute = 1, .type = ActivityType::unknown },
    });
    using F = ActivityDataSourceFilter;
    struct Case {
        std::vector<F> filters;
        QStringList found;
    };
    // No filter means no narrowing, and that is the one case here that returns the unknown kind.
    // Several filters add up: a row needs to match just one of them.
    const Case cases[] = {
        { {}, { "read", "link", "attachment", "unknown" } },
        { { F::open }, { "read" } },
        { { F::open, F::link }, { "read", "link" } },
        { { F::link, F::attachment }, { "link", "attachment" } },
    };
    for (const Case &c : cases)
        EXPECT_EQ(ids(page(std::nullopt, std::nullopt, c.filters)), c.found) << c.found.join(',').toStdString();

    // The three parts together.
    store({ { .id = "late-link", .minute = 30, .type = ActivityType::link, .subject = "acme" },
        { .id = "link-acme", .minute = 20, .type = ActivityType::link, .subject = "acme" },
        { .id = "read-acme", .minute = 10, .type = ActivityType::read, .subject = "acme" } });
    // Each condition removes something: the bound at minute 25 drops "late-link" at 30, the text
    // drops the plain "link" stored earlier, and the kinds drop "read-acme". Only the row that
    // meets all three is left.
    EXPECT_EQ(ids(page(noon.addSecs(60 * 25), "ACME", { F::link, F::attachment })), QStringList { "link-acme" });
}

TEST_F(ActivityQueryTest, RunsOfAgreeingNeighboursShrinkToTheirNewest)
{
    using Rows = std::vector<Made>;
    struct Case {
        const char *name;
        Rows rows;
        QStringList kept;
    };
    // Rows agree when kind, recipient and thread are all equal, and only direct neighbours are
    // compared. In "apart", B agrees with A but stays because C lies between them. Recipients are
    // compared exactly, unlike in the text search, so a difference in case keeps both rows.
    const Case cases[] = {
        { "A and B agree",
            Rows { { "A", 3, ActivityType::read, "x@y", nullptr, "t" },
                { "B", 2, ActivityType::read, "x@y", nullptr, "t" },
                { "C", 1, ActivityType::read, "x@y", nullptr, "u" } },
            { "A", "C" } },
        { "apart",
            Rows { { "A", 3, ActivityType::read, "x@y", nullptr, "t" },
                { "C", 2, ActivityType::read, "x@y", nullptr, "u" },
                { "B", 1, ActivityType::read, "x@y", nullptr, "t" } },
            { "A", "C", "B" } },
        { "another kind",
            Rows { { "A", 3, ActivityType::read, "x@y", nullptr, "t" },
                { "B", 2, ActivityType::link, "x@y", nullptr, "t" } },
            { "A", "B" } },
        { "recipients differ in case",
            Rows { { "A", 3, ActivityType::read, "x@y", nullptr, "t" },
                { "B", 2, ActivityType::read, "X@y", nullptr, "t" } },
            { "A", "B" } },
        { "no recipient and one",
            Rows { { "A", 3, ActivityType::read, nullptr, nullptr, "t" },
                { "B", 2, ActivityType::read, "x@y", nullptr, "t" } },
            { "A", "B" } },
    };
    // The rows go to the filter directly and in the order written, newest first; the first of a
    // run is therefore its newest.
    for (const Case &c : cases) {
        std::vector<Activity> input;
        for (const Made &row : c.rows)
            input.push_back(made(row));
        EXPECT_EQ(ids(ActivityStore::filterDuplicates(input)), c.kept) << c.name;
    }
    // Neither a thread nor a recipient: two absent values agree.
    Activity bare = made({ "A", 3 });
    // made gives a thread to each row, so it has to be taken away to get the absent value.
    bare.threadId.reset();
    Activity bare2 = bare;
    bare2.id = "B";
    EXPECT_EQ(ids(ActivityStore::filterDuplicates({ bare, bare2 })), QStringList { "A" });

    // The filter runs after the limit: a page of a run holds fewer rows.
    std::vector<Activity> run;
    for (int i = 0; i < 150; ++i) {
        // All in one thread, with one recipient and one kind, so the 150 form a single run.
        Activity opened = made({ "", i, ActivityType::read, "x@y", nullptr, "t" });
        opened.id = QStringLiteral("r%1").arg(i);
        run.push_back(opened);
    }
    ASSERT_TRUE(Cache::sharedInstance().saveBatch(run));
    // The limit takes "r149" down to "r050" and the filter then leaves the newest. A page may thus
    // be far shorter than the limit while older rows still wait.
    EXPECT_EQ(ids(page()), QStringList { "r149" });
}

TEST_F(ActivityQueryTest, AContactsActivityIsTheirAddressAloneAndUnlimited)
{
    std::vector<Activity> many;
    for (int i = 0; i < 150; ++i) {
        // The empty id gives all 150 the same thread, as the real id is set only afterwards. The
        // alternating recipient, bare address and then named form, keeps neighbours from agreeing,
        // so the duplicate filter drops none.
        Activity opened = made({ "", i, ActivityType::read, i % 2 ? "ann@x.org" : "Ann <ANN@x.org>" });
        opened.id = QStringLiteral("ann%1").arg(i, 3, 10, QLatin1Char('0'));
        many.push_back(opened);
    }
    ASSERT_TRUE(Cache::sharedInstance().saveBatch(many));
    // Near misses: one address ends with the searched one and another begins with it. A search for
    // a part of the recipient would return them too.
    store({
        { .id = "joann", .minute = 500, .recipient = "joann@x.org" },
        { .id = "longer", .minute = 501, .recipient = "ann@x.org.invalid" },
        { .id = "named", .minute = 502, .recipient = "Joann <joann@x.org>" },
        { .id = "nobody", .minute = 503 },
    });
    for (const char *address : { "ann@x.org", "ANN@X.ORG" }) {
        const std::vector<Activity> found = activities->fetch(Contact::withEmail(address));
        // All 150 come back, past the hundred a feed page is held to, in both written forms and
        // whatever the case of the address asked for.
        ASSERT_EQ(found.size(), 150u) << address;
        EXPECT_EQ(found.front().id, "ann149") << address;
        EXPECT_EQ(found.back().id, "ann000") << address;
    }
    EXPECT_EQ(ids(activities->fetch(Contact::withEmail("joann@x.org"))), (QStringList { "named", "joann" }));
    // An empty address matches nothing, not even the row that has no recipient.
    EXPECT_TRUE(activities->fetch(Contact::withEmail("")).empty());
}

} // namespace
