// The hand-off between the records Logger and Telemetry build and the sink
// that posts them: what waits for the sink, in which order it arrives, and
// the bound on what waits.
#include "SupportingFiles/RemoteRecordSink.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QMutex>
#include <QStringList>

#include <thread>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Hands drafts to a RemoteRecordHandOff and checks what a RecordingSink gets and in which order.
// Drafts handed over before install() wait inside the hand-off; install() delivers them to the
// sink, and later drafts go on to it. The sink writes each draft down as a short text, which
// take() returns and clears. Its mutex is needed because the last test hands over records from a
// second thread while the first installs the sink.
class RecordingSink final : public RemoteRecordSink {
public:
    void accept(RemoteRecordDraft draft) override
    {
        QMutexLocker lock(&mutex);
        const QString kind = draft.kind == RemoteRecordKind::Log ? "log" : "telemetry";
        // A sampled Log draft with the message "three" becomes "log:three (sampled)", so one
        // string shows kind, message and flag.
        received << kind + ":" + draft.fields.value("message").toString() + (draft.sampled ? " (sampled)" : "");
    }
    QStringList take()
    {
        QMutexLocker lock(&mutex);
        // Leaves the list empty, so the next take() shows only what arrived after this one.
        return std::exchange(received, {});
    }

    QMutex mutex;
    QStringList received;
};

RemoteRecordDraft draft(RemoteRecordKind kind, const QString &message, bool sampled = false)
{
    return { kind, QJsonObject { { "message", message } }, sampled };
}

} // namespace

TEST(RemoteRecordHandOff, RecordsWaitForTheSinkAndReachItFirstInTheirOrder)
{
    RemoteRecordHandOff handOff;
    RecordingSink sink;
    handOff.hand(draft(RemoteRecordKind::Log, "one"));
    handOff.hand(draft(RemoteRecordKind::Telemetry, "two"));
    handOff.hand(draft(RemoteRecordKind::Log, "three", true));
    EXPECT_EQ(handOff.waitingCount(), 3);
    EXPECT_TRUE(sink.take().isEmpty());

    ASSERT_TRUE(handOff.install(sink));
    handOff.hand(draft(RemoteRecordKind::Log, "four"));

    EXPECT_EQ(sink.take(), QStringList({ "log:one", "telemetry:two", "log:three (sampled)", "log:four" }));
    EXPECT_EQ(handOff.waitingCount(), 0);

    RecordingSink other;
    {
        // The scope ties the expected message to the refused install alone, not to the record
        // handed over after it.
        ExpectLog refused("orvanta.system", "A second remote record sink was refused");
        EXPECT_FALSE(handOff.install(other));
    }
    handOff.hand(draft(RemoteRecordKind::Log, "five"));
    EXPECT_EQ(sink.take(), QStringList({ "log:five" }));
    EXPECT_TRUE(other.take().isEmpty());
}

TEST(RemoteRecordHandOff, WithoutASinkEachKindKeepsItsNewestRecords)
{
    RemoteRecordHandOff handOff;
    RecordingSink sink;
    {
        ExpectLog dropped("orvanta.system", "A remote record was dropped");
        // Makes maxWaiting + 2 logs, numbered from 0. The two above the bound push out "0" and
        // "1", which leaves "2" as the oldest.
        for (int i = 0; i < RemoteRecordHandOff::maxWaiting + 2; ++i)
            handOff.hand(draft(RemoteRecordKind::Log, QString::number(i)));
        // The logs are already at their bound, yet this record is kept and displaces none of them,
        // because the bound counts each kind by itself.
        handOff.hand(draft(RemoteRecordKind::Telemetry, "t"));
    }
    EXPECT_EQ(handOff.waitingCount(), RemoteRecordHandOff::maxWaiting + 1);

    ASSERT_TRUE(handOff.install(sink));
    const QStringList received = sink.take();
    ASSERT_EQ(received.size(), RemoteRecordHandOff::maxWaiting + 1);
    EXPECT_EQ(received.first(), "log:2"); // the two oldest logs went
    // The last log stands second from the end, since the telemetry record was handed over after
    // it.
    EXPECT_EQ(received.at(received.size() - 2), QString("log:%1").arg(RemoteRecordHandOff::maxWaiting + 1));
    EXPECT_EQ(received.last(), "telemetry:t");
}

// A record made while the sink is being installed arrives after every record
// that waited, and nothing is lost.
TEST(RemoteRecordHandOff, InstallingWhileRecordsAreMadeKeepsEachThreadsOrder)
{
    RemoteRecordHandOff handOff;
    RecordingSink sink;
    for (int i = 0; i < 50; ++i)
        handOff.hand(draft(RemoteRecordKind::Log, QString("w%1").arg(i)));
    // If this thread finishes before install() runs, all 250 logs wait at once, so the test relies
    // on maxWaiting being at least 250.
    std::thread maker([&] {
        for (int i = 0; i < 200; ++i)
            handOff.hand(draft(RemoteRecordKind::Log, QString("m%1").arg(i)));
    });
    ASSERT_TRUE(handOff.install(sink));
    // Joined before take(), so that all 200 records have been handed over when the list is read.
    maker.join();

    const QStringList received = sink.take();
    ASSERT_EQ(received.size(), 250);
    // The waiting records were handed over before the thread started, so they fill the first 50
    // places however the two threads interleave.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(received.at(i), QString("log:w%1").arg(i));
    QStringList made;
    for (const QString &record : received) {
        if (record.startsWith("log:m"))
            made << record;
    }
    ASSERT_EQ(made.size(), 200);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(made.at(i), QString("log:m%1").arg(i));
}
