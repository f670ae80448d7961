// Several threads writing and reading the store at once.
#include "StoreTestSupport.h"

#include "Base/Store/Cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace orvanta;
using namespace orvanta::test;

namespace {

TEST(StoreConcurrency, BatchesFromTwoThreadsAllLandAndReadersSeeWholeBatches)
{
    clearTestTables();
    Cache &cache = Cache::sharedInstance();
    constexpr int batches = 40;
    constexpr int batchSize = 25;
    std::atomic<bool> writing = true;
    std::atomic<int> partialSeen = 0;
    std::atomic<int> reads = 0;

    const auto writer = [&](const QString &prefix) {
        for (int b = 0; b < batches; ++b) {
            // Ids such as first-0-24 differ by thread, batch and position, so no note replaces
            // another and the totals below are exact.
            std::vector<Note> batch;
            for (int i = 0; i < batchSize; ++i)
                batch.push_back(Note::make(QString("%1-%2-%3").arg(prefix).arg(b).arg(i), i, prefix));
            cache.saveBatch(batch);
        }
    };
    std::thread reader([&] {
        while (writing) {
            // Both writers add 25 notes at a time, so a count taken between batches is 0, 25, 50
            // and so on; 30 would mean that a batch was visible half written.
            if (cache.count(Query { .entity = Note::entityName() }) % batchSize != 0)
                ++partialSeen;
            ++reads;
        }
    });
    std::thread first(writer, QString("first"));
    std::thread second(writer, QString("second"));
    first.join();
    second.join();
    // Cleared only after both writers have ended, so the reader runs until their last batch is in.
    // Joining the reader before this would never return.
    writing = false;
    reader.join();

    EXPECT_EQ(partialSeen.load(), 0);
    // Without a single read the check above would pass having tested nothing.
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(cache.count(Query { .entity = Note::entityName() }), 2 * batches * batchSize);
    EXPECT_EQ(
        cache.count(Query { .entity = Note::entityName(), .parameters = QueryParameters { { "folder", "first" } } }),
        batches * batchSize);
}

TEST(StoreConcurrency, ConcurrentReplacesOfOneRecordLeaveExactlyOneRow)
{
    clearTestTables();
    Cache &cache = Cache::sharedInstance();
    constexpr int rounds = 150;
    std::atomic<int> created = 0;

    const auto writer = [&](int thread) {
        for (int i = 0; i < rounds; ++i) {
            // All 300 saves share one id while rank and title vary. Looking for the row and
            // writing it must act as one step: if both threads found no row, created would reach
            // 2.
            Note note = Note::make("shared", i);
            note.title = QString("thread %1 round %2").arg(thread).arg(i);
            if (cache.save(note))
                ++created;
            cache.save(Mark("t", "m", note.title));
        }
    };
    std::thread first(writer, 1);
    std::thread second(writer, 2);
    first.join();
    second.join();

    EXPECT_EQ(created.load(), 1); // only the very first save found no row
    EXPECT_EQ(cache.count(Query { .entity = Note::entityName() }), 1);
    EXPECT_EQ(cache.count(Query { .entity = Mark::entityName() }), 1);
}

} // namespace
