// The two sync passes against a collection that pages like the service, with
// the engine's side (publishing, checkpoints, the wipe flag) recorded.
#include "Memo.h"

#include "Base/Sync/APISyncFullPass.h"
#include "Base/Sync/APISyncIncrementalPass.h"
#include "Observables/ImmediateErrorObservable.h"
#include "Observables/SingleEmitObservable.h"
#include "SupportingFiles/WireDates.h"

#include <gtest/gtest.h>

#include <QHash>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// The engine side of a pass. Pages are answered at once from the collection;
// everything the pass does is written to log in order:
//   "GET <from>,<to>"       a page request (minutes after at(0), "-" for none)
//   "new <id>"              "batch <id> <id>..."     "completedIncremental"  "completedFull"
//   "checkpoint <kind> <id>[ complete]"
class RecordingHost : public APISyncPassHost<Memo> {
public:
    explicit RecordingHost(const MemoCollection &collection)
        : m_collection(collection)
    {
    }

    QStringList log;
    QHash<QString, APISyncHistory> checkpoints;
    int failRequest = 0; // the request (from 1) that fails; 0: none
    int clearBeforeRequest = 0; // the wipe happens while this request is out
    bool fullSyncing = true;

    Observable<QList<Memo>> listPage(const std::optional<QDateTime> &from, const std::optional<QDateTime> &to) override
    {
        ++m_requests;
        log << QStringLiteral("GET %1,%2").arg(minuteText(from), minuteText(to));
        if (m_requests == clearBeforeRequest)
            m_cleared = true;
        if (m_requests == failRequest)
            return ImmediateErrorObservable<QList<Memo>>(Error(Error::Category::Offline, QStringLiteral("no route")));
        return SingleEmitObservable(m_collection.page(from, to));
    }

    void publish(const APISyncAction<Memo> &action) override
    {
        using Case = APISyncAction<Memo>::Case;
        switch (action.kind()) {
        case Case::new_:
            log << QStringLiteral("new ") + action.record().id;
            break;
        case Case::newBatch:
            log << QStringLiteral("batch ") + idsOf(action.records()).join(QLatin1Char(' '));
            break;
        case Case::completedIncremental:
            log << QStringLiteral("completedIncremental");
            break;
        case Case::completedFull:
            log << QStringLiteral("completedFull");
            break;
        default:
            log << QStringLiteral("unexpected action");
        }
    }

    bool takeCleared() override { return std::exchange(m_cleared, false); }

    std::optional<APISyncHistory> checkpoint(const QString &key) override
    {
        const auto found = checkpoints.find(key);
        if (found == checkpoints.end())
            return std::nullopt;
        return *found;
    }

    void saveCheckpoint(const QString &key, const APISyncHistory &checkpoint) override
    {
        const QString kind = key == APISyncHistory::fullKey(apiHistoryName()) ? QStringLiteral("full")
            : key == APISyncHistory::incrementalKey(apiHistoryName())         ? QStringLiteral("incremental")
                                                                              : key;
        log << QStringLiteral("checkpoint %1 %2%3")
                   .arg(kind, checkpoint.id, checkpoint.complete ? QStringLiteral(" complete") : QString());
        checkpoints.insert(key, checkpoint);
    }

    QString apiHistoryName() const override { return QStringLiteral("memos"); }
    void setFullSyncing(bool value) override { fullSyncing = value; }
    // The recorded store is never cleared.
    quint64 storeGeneration() override { return 1; }
    bool writeInGeneration(quint64, const std::function<void()> &write) override
    {
        write();
        return true;
    }

    bool cleared() const { return m_cleared; }

private:
    const MemoCollection &m_collection;
    int m_requests = 0;
    bool m_cleared = false;
};

std::string lines(const QStringList &log)
{
    return log.join(QLatin1Char('\n')).toStdString();
}

struct MemoAt {
    const char *id;
    int minute;
};

void fill(MemoCollection &collection, const std::vector<MemoAt> &memos)
{
    for (const MemoAt &memo : memos)
        collection.put(Memo(QString::fromLatin1(memo.id), at(memo.minute)));
}

// A service that lists a from date inclusively repeats the page boundary.
const std::vector<MemoAt> fiveRecent
    = { { "a", 14 }, { "b", 13 }, { "c", 12 }, { "d", 11 }, { "e", 10 }, { "old", 3 } };

struct IncrementalCase {
    const char *name;
    int pageSize;
    std::vector<MemoAt> memos;
    int failRequest;
    int clearBeforeRequest;
    QStringList expected;
};

void PrintTo(const IncrementalCase &c, std::ostream *os)
{
    *os << c.name;
}

class IncrementalPassTest : public ::testing::TestWithParam<IncrementalCase> { };

TEST_P(IncrementalPassTest, PagesBelowTheOldestRecordAndMovesTheCheckpointOnlyAtTheEnd)
{
    const IncrementalCase &c = GetParam();
    MemoCollection collection(c.pageSize);
    fill(collection, c.memos);
    RecordingHost host(collection);
    host.failRequest = c.failRequest;
    host.clearBeforeRequest = c.clearBeforeRequest;
    const APISyncHistory before(QStringLiteral("old"), at(5));
    host.checkpoints.insert(APISyncHistory::incrementalKey(QStringLiteral("memos")), before);

    auto pass = std::make_shared<APISyncIncrementalPass<Memo>>(host, at(5));
    const Disposable subscription = pass->start();

    EXPECT_EQ(lines(host.log), lines(c.expected));
    const APISyncHistory after = host.checkpoints.find(APISyncHistory::incrementalKey(QStringLiteral("memos"))).value();
    if (c.expected.last() == QStringLiteral("completedIncremental") && c.expected.size() > 2) {
        EXPECT_EQ(after.updatedDate, at(14));
        EXPECT_FALSE(after.complete);
    } else {
        EXPECT_EQ(after, before) << "a pass that brought nothing or did not finish keeps the checkpoint";
    }
    EXPECT_FALSE(host.cleared()) << "the pass takes the wipe flag";
    subscription.dispose();
}

INSTANTIATE_TEST_SUITE_P(Passes, IncrementalPassTest,
    ::testing::Values(
        IncrementalCase { "NothingChanged", 3, { { "old", 3 } }, 0, 0, { "GET -,5", "completedIncremental" } },
        IncrementalCase { "OnePageThenEmpty", 10, fiveRecent, 0, 0,
            { "GET -,5", "new a", "new b", "new c", "new d", "new e", "GET 10,5", "checkpoint incremental a",
                "completedIncremental" } },
        // Five changes through pages of two: each page starts at the oldest
        // record of the one before, which comes again and is dropped.
        IncrementalCase { "MoreChangesThanAPage", 2, fiveRecent, 0, 0,
            { "GET -,5", "new a", "new b", "GET 13,5", "new c", "GET 12,5", "new d", "GET 11,5", "new e", "GET 10,5",
                "checkpoint incremental a", "completedIncremental" } },
        IncrementalCase { "EqualDatesAcrossThePageBoundary", 3,
            { { "a", 14 }, { "b", 12 }, { "c", 12 }, { "d", 11 }, { "e", 11 }, { "f", 9 } }, 0, 0,
            { "GET -,5", "new a", "new b", "new c", "GET 12,5", "new d", "GET 11,5", "new e", "new f", "GET 9,5",
                "checkpoint incremental a", "completedIncremental" } },
        // b and c fill the second page at the date it was asked from: the
        // third asks from just below that date instead of the same page again.
        IncrementalCase { "EqualDatesFillingAPage", 2, { { "a", 14 }, { "b", 12 }, { "c", 12 }, { "d", 10 } }, 0, 0,
            { "GET -,5", "new a", "new b", "GET 12,5", "new c", "GET 12-1ms,5", "new d", "GET 10,5",
                "checkpoint incremental a", "completedIncremental" } },
        IncrementalCase { "FailureOnTheSecondPage", 2, fiveRecent, 2, 0, { "GET -,5", "new a", "new b", "GET 13,5" } },
        IncrementalCase { "WipedWhileThePageIsOut", 2, fiveRecent, 0, 2, { "GET -,5", "new a", "new b", "GET 13,5" } },
        IncrementalCase { "WipedBeforeTheFirstPage", 2, fiveRecent, 0, 1, { "GET -,5" } }),
    [](const auto &info) { return std::string(info.param.name); });

struct FullCase {
    const char *name;
    int pageSize;
    std::vector<MemoAt> memos;
    std::optional<int> resumeFrom;
    bool incrementalCheckpointBefore;
    int failRequest;
    int clearBeforeRequest;
    QStringList expected;
};

void PrintTo(const FullCase &c, std::ostream *os)
{
    *os << c.name;
}

class FullPassTest : public ::testing::TestWithParam<FullCase> { };

TEST_P(FullPassTest, WalksFromTheNewestToTheOldestWithCheckpoints)
{
    const FullCase &c = GetParam();
    MemoCollection collection(c.pageSize);
    fill(collection, c.memos);
    RecordingHost host(collection);
    host.failRequest = c.failRequest;
    host.clearBeforeRequest = c.clearBeforeRequest;
    const QString incrementalKey = APISyncHistory::incrementalKey(QStringLiteral("memos"));
    if (c.incrementalCheckpointBefore)
        host.checkpoints.insert(incrementalKey, APISyncHistory(QStringLiteral("kept"), at(1)));

    std::optional<QDateTime> from;
    if (c.resumeFrom)
        from = at(*c.resumeFrom);
    auto pass = std::make_shared<APISyncFullPass<Memo>>(host, from);
    const Disposable subscription = pass->start();

    EXPECT_EQ(lines(host.log), lines(c.expected));
    EXPECT_FALSE(host.fullSyncing) << "every end of a full pass clears the engine's flag";
    if (c.incrementalCheckpointBefore) {
        EXPECT_EQ(host.checkpoints.find(incrementalKey)->id, QStringLiteral("kept"));
    }
    subscription.dispose();
}

INSTANTIATE_TEST_SUITE_P(Passes, FullPassTest,
    ::testing::Values(FullCase { "EmptyCollection", 2, {}, std::nullopt, false, 0, 0, { "GET -,-", "completedFull" } },
        FullCase { "PagesOfTwo", 2, { { "a", 14 }, { "b", 13 }, { "c", 12 }, { "d", 11 } }, std::nullopt, false, 0, 0,
            { "GET -,-", "batch a b", "checkpoint incremental a", "checkpoint full b", "GET 13,-", "batch c",
                "checkpoint full c", "GET 12,-", "batch d", "checkpoint full d", "GET 11,-",
                "checkpoint full a complete", "completedFull" } },
        FullCase { "KeepsACurrentIncrementalCheckpoint", 3, { { "a", 14 }, { "b", 13 } }, std::nullopt, true, 0, 0,
            { "GET -,-", "batch a b", "checkpoint full b", "GET 13,-", "checkpoint full a complete",
                "completedFull" } },
        FullCase { "EqualDatesAcrossThePageBoundary", 2, { { "a", 14 }, { "b", 12 }, { "c", 12 }, { "d", 10 } },
            std::nullopt, false, 0, 0,
            { "GET -,-", "batch a b", "checkpoint incremental a", "checkpoint full b", "GET 12,-", "batch c",
                "checkpoint full c", "GET 12-1ms,-", "batch d", "checkpoint full d", "GET 10,-",
                "checkpoint full a complete", "completedFull" } },
        FullCase { "ResumesFromTheFullCheckpoint", 10, fiveRecent, 12, true, 0, 0,
            { "GET 12,-", "batch c d e old", "checkpoint full old", "GET 3,-", "checkpoint full c complete",
                "completedFull" } },
        FullCase { "FailureOnTheSecondPage", 2, fiveRecent, std::nullopt, false, 2, 0,
            { "GET -,-", "batch a b", "checkpoint incremental a", "checkpoint full b", "GET 13,-" } },
        FullCase { "WipedWhileThePageIsOut", 2, fiveRecent, std::nullopt, false, 0, 2,
            { "GET -,-", "batch a b", "checkpoint incremental a", "checkpoint full b", "GET 13,-" } }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SyncPassTest, ACancelledPassHandlesNoLatePage)
{
    MemoCollection collection(5);
    fill(collection, { { "a", 14 } });
    RecordingHost host(collection);
    // A page that never arrives by itself: the test delivers it after the cancel.
    PublishSubject<QList<Memo>> late;
    class LateHost final : public APISyncPassHost<Memo> {
    public:
        LateHost(RecordingHost &inner, PublishSubject<QList<Memo>> page)
            : m_inner(inner)
            , m_page(std::move(page))
        {
        }
        Observable<QList<Memo>> listPage(const std::optional<QDateTime> &, const std::optional<QDateTime> &) override
        {
            return m_page.asObservable();
        }
        void publish(const APISyncAction<Memo> &action) override { m_inner.publish(action); }
        bool takeCleared() override { return false; }
        std::optional<APISyncHistory> checkpoint(const QString &key) override { return m_inner.checkpoint(key); }
        void saveCheckpoint(const QString &key, const APISyncHistory &value) override
        {
            m_inner.saveCheckpoint(key, value);
        }
        QString apiHistoryName() const override { return m_inner.apiHistoryName(); }
        void setFullSyncing(bool value) override { m_inner.setFullSyncing(value); }
        quint64 storeGeneration() override { return m_inner.storeGeneration(); }
        bool writeInGeneration(quint64 generation, const std::function<void()> &write) override
        {
            return m_inner.writeInGeneration(generation, write);
        }

    private:
        RecordingHost &m_inner;
        PublishSubject<QList<Memo>> m_page;
    } lateHost(host, late);

    auto pass = std::make_shared<APISyncIncrementalPass<Memo>>(lateHost, at(5));
    const Disposable subscription = pass->start();
    pass->cancel();
    late.onNext(collection.page(std::nullopt, at(5)));
    late.onNext({});
    EXPECT_TRUE(host.log.isEmpty()) << host.log.join(", ").toStdString();
    subscription.dispose();
}

TEST(SyncPassTest, AHostLetGoWhenItPublishesTheEndLastsUntilThePassHasEnded)
{
    // The engine's last owner can be a subscriber, which lets go on the news
    // of the end; the pass still has the flag to clear after that.
    class LetGoHost final : public RecordingHost {
    public:
        LetGoHost(const MemoCollection &collection, std::optional<bool> &fullSyncingWhenGone)
            : RecordingHost(collection)
            , m_fullSyncingWhenGone(fullSyncingWhenGone)
        {
        }
        ~LetGoHost() override { m_fullSyncingWhenGone = fullSyncing; }
        void publish(const APISyncAction<Memo> &action) override
        {
            RecordingHost::publish(action);
            if (action.kind() == APISyncAction<Memo>::Case::completedFull)
                owner.reset();
        }
        std::shared_ptr<const void> retain() override { return owner; }

        std::shared_ptr<LetGoHost> owner;

    private:
        std::optional<bool> &m_fullSyncingWhenGone;
    };

    MemoCollection collection(5);
    fill(collection, { { "a", 14 } });
    std::optional<bool> fullSyncingWhenGone;
    auto host = std::make_shared<LetGoHost>(collection, fullSyncingWhenGone);
    host->owner = host;
    auto pass = std::make_shared<APISyncFullPass<Memo>>(*host, std::nullopt);
    host.reset();
    const Disposable subscription = pass->start();

    ASSERT_TRUE(fullSyncingWhenGone.has_value()) << "the host outlived its last owner";
    EXPECT_FALSE(*fullSyncingWhenGone) << "the host went before the pass cleared its flag";
    subscription.dispose();
}

} // namespace
