// The fields of a shared record and the lock that guards them.
#include "SupportingFiles/Guarded.h"

#include <gtest/gtest.h>

#include <QString>

#include <atomic>
#include <thread>
#include <vector>

using namespace orvanta;

namespace {

// Exercises a lock-guarded record both as a whole and one field at a time. Each write changes
// count and checksum in one call, so a snapshot in which checksum is not twice count shows that a
// reader got in between the two steps.
struct Counters {
    int count = 0;
    int checksum = 0; // always count * 2 when seen under the lock
    QString label;
};

} // namespace

TEST(Guarded, WritesFromManyThreadsAreNeitherLostNorSeenHalfDone)
{
    Guarded<Counters> fields;
    constexpr int threads = 8;
    constexpr int rounds = 2000;
    // Atomic because several workers may set it at once; it is judged only after they are joined.
    std::atomic<bool> torn = false;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (int i = 0; i < rounds; ++i) {
                fields.write([](Counters &c) {
                    ++c.count;
                    c.checksum += 2;
                });
                const Counters seen = fields.snapshot();
                if (seen.checksum != seen.count * 2)
                    torn = true;
            }
        });
    }
    for (std::thread &worker : workers)
        worker.join();

    EXPECT_FALSE(torn.load());
    // 8 threads of 2000 rounds give 16000, and 32000 for checksum; one lost increment would leave
    // less.
    EXPECT_EQ(fields.get(&Counters::count), threads * rounds);
    EXPECT_EQ(fields.read([](const Counters &c) { return c.checksum; }), threads * rounds * 2);
}

TEST(Guarded, SetAndGetReachOneField)
{
    Guarded<Counters> fields(Counters { .count = 3, .checksum = 6, .label = "a" });
    fields.set(&Counters::label, QStringLiteral("b"));
    EXPECT_EQ(fields.get(&Counters::label), "b");
    EXPECT_EQ(fields.get(&Counters::count), 3);
}
