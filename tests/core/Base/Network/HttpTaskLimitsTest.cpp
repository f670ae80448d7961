// What bounds one HTTP exchange besides its idle time-out: the size of the
// answer, the deadline of the whole exchange, the minimum rate of a transfer,
// and an answer written into its file.
#include "support/Outcome.h"

#include "Base/Network/HttpTask.h"

#include "support/ServiceDouble.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <atomic>

using namespace orvanta;
using namespace orvanta::test;
using namespace std::chrono_literals;

namespace {

using Code = NetworkError::Code;

// Runs single GET exchanges against a local service double and checks when they are cut off and
// what is left of the answer. A test registers a route, starts the task, waits until the request
// has arrived, then feeds the answer piece by piece. The progress callback writes the byte count
// into a shared counter, which lets the test wait until the client holds a piece before it sends
// the next or moves the virtual clock. That counter is cumulative within one exchange, so it has
// to be reset before the next one starts.
class HttpTaskLimits : public testing::Test {
protected:
    HttpTaskRequest requestTo(const QString &path) const
    {
        HttpTaskRequest request;
        request.url = service.url(path);
        request.timeout = 10s;
        request.deadline = 30s;
        request.maxAnswerBytes = 1000;
        // The lambda holds its own shared pointer to the counter, so a late progress call never
        // writes through the fixture. The total passed as second argument is ignored, since a
        // streamed answer may not announce one.
        request.downloadProgress = [received = received](qint64 done, qint64) { received->store(done); };
        return request;
    }

    // Sends a piece of a streamed answer and waits until the client has it.
    void sendAndWait(ServiceExpectation &route, const QByteArray &piece)
    {
        // Worked out before sending, because the count may change as soon as the piece is out.
        // With 600 bytes already in, a piece of 400 waits for exactly 1000, so this only suits a
        // piece that the client will report in full.
        const qint64 expected = received->load() + piece.size();
        route.send(piece);
        ASSERT_TRUE(waitFor([&] { return received->load() == expected; }));
    }

    // Blocks until the exchange ends and demands exactly one result. It uses EXPECT because ASSERT
    // cannot be used in a function that returns a value; without a result the caller gets a
    // default one and goes on to its own checks.
    HttpTaskResult resultOf(Outcome<HttpTaskResult> &outcome)
    {
        EXPECT_TRUE(outcome.waitForEnd());
        const std::vector<HttpTaskResult> values = outcome.values();
        EXPECT_EQ(values.size(), 1u);
        return values.empty() ? HttpTaskResult {} : values.front();
    }

    // Members are initialised in the order they are declared, so the virtual clock is in place
    // before the configuration and the service are created.
    VirtualClock &clock = VirtualClock::install();
    std::shared_ptr<TestCoreConfiguration> configuration = TestCoreConfiguration::configure();
    ServiceDouble service;
    std::shared_ptr<std::atomic<qint64>> received = std::make_shared<std::atomic<qint64>>(0);
};

TEST_F(HttpTaskLimits, AnswersAreCappedByTheirAnnouncedAndTheirActualLength)
{
    const QByteArray cap(1000, 'x');
    const struct {
        const char *name;
        HttpReply reply;
        QList<QByteArray> pieces; // sent one by one while the answer streams
        std::optional<Code> failure;
        QByteArray body; // of an answer within the cap
    } cases[] = {
        // Refused on its head alone: the body never comes.
        { "announced over the cap", HttpReply::streamed(200, 5000), {}, Code::ResponseTooLarge, {} },
        { "sent whole over the cap", HttpReply::raw(200, cap + "y", "text/plain"), {}, Code::ResponseTooLarge, {} },
        { "streams past the cap without a length", HttpReply::streamed(200),
            { QByteArray(600, 'a'), QByteArray(600, 'b') }, Code::ResponseTooLarge, {} },
        { "an error answer over the cap", HttpReply::raw(500, cap + cap, "text/plain"), {}, Code::ResponseTooLarge,
            {} },
        { "exactly the cap", HttpReply::raw(200, cap, "text/plain"), {}, std::nullopt, cap },
        { "streamed up to the cap", HttpReply::streamed(200), { QByteArray(600, 'a'), QByteArray(400, 'b') },
            std::nullopt, QByteArray(600, 'a') + QByteArray(400, 'b') },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Without the reset, sendAndWait would add the new piece to the previous case's total and
        // wait for a count that never comes.
        received->store(0);
        ServiceExpectation route = service.expect("GET", "/service/v1/answer");
        route.reply(c.reply);
        // The count runs on over the cases, so the wait below is for one request more than now,
        // not for a fixed number.
        const int before = service.requestCount();

        Outcome<HttpTaskResult> outcome;
        outcome.subscribe(HttpTask::run(requestTo("/service/v1/answer"), Scheduler::main()));
        ASSERT_TRUE(service.waitForRequests(before + 1));
        for (qsizetype i = 0; i < c.pieces.size(); ++i) {
            // All pieces but the last are waited for, so they reach the client separately. The
            // last is only sent: with 600 + 600 bytes against a cap of 1000 the client may give up
            // without reporting 1200, and a wait would fail.
            if (i + 1 < c.pieces.size())
                sendAndWait(route, c.pieces[i]);
            else
                route.send(c.pieces[i]);
        }
        // The answer that only announces 5000 bytes has no pieces and stays open here, so its
        // failure has to come from the head and not from the end of the stream.
        if (!c.pieces.isEmpty())
            route.finish();

        const HttpTaskResult result = resultOf(outcome);
        if (c.failure) {
            ASSERT_TRUE(result.failure);
            EXPECT_EQ(result.failure->code, *c.failure);
            // A refused answer may keep some of its bytes, but never more than the cap.
            EXPECT_LE(result.body.size(), 1000);
        } else {
            EXPECT_FALSE(result.failure);
            EXPECT_TRUE(result.succeeded());
            EXPECT_EQ(result.body, c.body);
        }
        // Ends the answer that was held open on purpose; this must not happen before its result
        // has been taken.
        route.finish();
        EXPECT_TRUE(service.verify());
    }
}

TEST_F(HttpTaskLimits, DeadlinesAndMinimumRatesRunOnTheProcessClock)
{
    // Traced with a piece every 5 s: the trickle is cut at 30 s, after six of its eight pieces,
    // while five pieces end at 25 s. For transfers the rate is 100 bytes in 20 s: pieces of 10
    // bring only 40 bytes and fail at 20 s, pieces of 40 bring 160 and may run for 50 s, past the
    // 30 s deadline.
    const struct {
        const char *name;
        bool transfer; // paced by the minimum rate instead of the deadline
        int pieceSize; // one piece every 5 s, never idle for the 10 s time-out
        int pieces;
        std::optional<Code> failure;
        Duration failsAfter; // since the request went out
    } cases[] = {
        { "a trickle passes the idle time-out but not the deadline", false, 10, 8, Code::TimedOut, 30s },
        { "a steady answer within the deadline", false, 10, 5, std::nullopt, {} },
        { "a transfer slower than the minimum rate", true, 10, 8, Code::TimedOut, 20s },
        { "a transfer fast enough runs past the deadline", true, 40, 10, std::nullopt, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        received->store(0);
        ServiceExpectation route = service.expect("GET", "/service/v1/slow");
        route.reply(HttpReply::streamed(200));
        const int before = service.requestCount();
        HttpTaskRequest request = requestTo("/service/v1/slow");
        if (c.transfer) {
            request.asTransfer();
            request.minimumRate = MinimumRate { 100, 20s };
        }
        const Instant start = clock.now();

        Outcome<HttpTaskResult> outcome;
        outcome.subscribe(HttpTask::run(request, Scheduler::main()));
        ASSERT_TRUE(service.waitForRequests(before + 1));
        // Stops once the exchange has ended, since a further piece would never be reported and
        // sendAndWait would fail. The clock moves only after the piece has arrived, so the 10 s
        // idle time-out sees gaps of 5 s.
        for (int i = 0; i < c.pieces && !outcome.ended(); ++i) {
            sendAndWait(route, QByteArray(c.pieceSize, 'p'));
            clock.advance(5s);
        }
        // A case meant to fail is not finished here, so that the end of the answer cannot take the
        // place of the time-out.
        if (!c.failure)
            route.finish();

        const HttpTaskResult result = resultOf(outcome);
        if (c.failure) {
            ASSERT_TRUE(result.failure);
            EXPECT_EQ(result.failure->code, *c.failure);
            // An exact comparison works because time passes only through the 5 s steps above; a
            // limit that fires one step early or late is caught.
            EXPECT_EQ(clock.now() - start, c.failsAfter);
        } else {
            EXPECT_FALSE(result.failure);
            EXPECT_EQ(result.body, QByteArray(c.pieceSize * c.pieces, 'p'));
        }
        route.finish();
        EXPECT_TRUE(service.verify());
    }
}

// A download goes into its file as it arrives; only a whole one reaches the
// destination.
TEST_F(HttpTaskLimits, AnswersIntoAFileAppearOnlyWhole)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::HomeLocation) + "/downloads";
    ASSERT_TRUE(QDir().mkpath(folder));
    const struct {
        const char *name;
        HttpReply reply;
        QList<QByteArray> pieces;
        bool drop; // the connection breaks after the pieces
        std::optional<Code> failure;
        QByteArray inFile; // null: no file at all
        QByteArray body; // what stays in memory
    } cases[] = {
        { "whole", HttpReply::streamed(200, 900), { QByteArray(500, 'a'), QByteArray(400, 'b') }, false, std::nullopt,
            QByteArray(500, 'a') + QByteArray(400, 'b'), {} },
        { "empty", HttpReply::raw(200, {}, "application/octet-stream"), {}, false, std::nullopt, QByteArray(""), {} },
        { "cut short", HttpReply::streamed(200, 900), { QByteArray(500, 'a') }, true, Code::NetworkConnectionLost, {},
            {} },
        { "over the cap", HttpReply::streamed(200), { QByteArray(600, 'a'), QByteArray(600, 'b') }, false,
            Code::ResponseTooLarge, {}, {} },
        { "refused", HttpReply::raw(404, R"({"error":"gone"})", "application/json"), {}, false, std::nullopt, {},
            R"({"error":"gone"})" },
    };
    int number = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        received->store(0);
        // A new name for each case, so a file left by an earlier one cannot pass for this one's
        // answer.
        const QString target = folder + "/file-" + QString::number(++number);
        ServiceExpectation route = service.expect("GET", "/service/v1/file");
        route.reply(c.reply);
        const int before = service.requestCount();
        HttpTaskRequest request = requestTo("/service/v1/file");
        request.answerFile = target;

        Outcome<HttpTaskResult> outcome;
        outcome.subscribe(HttpTask::run(request, Scheduler::main()));
        ASSERT_TRUE(service.waitForRequests(before + 1));
        for (qsizetype i = 0; i < c.pieces.size(); ++i) {
            // A connection about to break has its last piece waited for too, so the 500 bytes are
            // known to have arrived before the cut. The cut itself is the finish below, which
            // comes 400 bytes short of the announced 900.
            if (i + 1 < c.pieces.size() || c.drop)
                sendAndWait(route, c.pieces[i]);
            else
                route.send(c.pieces[i]);
        }
        // Still on its way: nothing at the destination yet.
        if (!c.pieces.isEmpty()) {
            EXPECT_FALSE(QFile::exists(target));
        }
        route.finish();

        const HttpTaskResult result = resultOf(outcome);
        // Turns the result into an optional code, so success and failure share one comparison. The
        // 404 counts as no failure here: it is a complete answer whose body stays in memory and
        // whose file is never made.
        EXPECT_EQ(result.failure ? std::optional(result.failure->code) : std::nullopt, c.failure);
        EXPECT_EQ(result.body, c.body);
        QFile file(target);
        // Null and empty differ here: QByteArray("") is empty but not null, so the empty download
        // must still leave a file of zero bytes. The comparison operator treats both as equal,
        // hence the explicit isNull.
        if (c.inFile.isNull()) {
            EXPECT_FALSE(file.exists());
        } else {
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), c.inFile);
        }
        // No temporary file is left beside it.
        const QStringList left = QDir(folder).entryList(QDir::Files);
        // Counts all files listed in the folder, so it relies on each earlier case having removed
        // its own download, as the next lines do.
        EXPECT_EQ(left.size(), c.inFile.isNull() ? 0 : 1) << left.join(", ").toStdString();
        if (!c.inFile.isNull())
            QFile::remove(target);
        EXPECT_TRUE(service.verify());
    }
}

} // namespace
