// Servers that answer, but too slowly: a command has a deadline in all, and
// an answer carrying literals must keep a minimum rate, so that a trickling
// server cannot hold a login or a fetch, and its connection, for ever.
#include "imapkit/FetchMessageAttachmentOperation.h"
#include "imapkit/SelectOperation.h"
#include "imapkit/Session.h"

#include "support/imap/MainThreadExecutor.h"
#include "support/imap/Printers.h"
#include "support/imap/ScriptedServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace imapkit;
using namespace orvanta::test;

namespace {

// The kit's clock, moved on by the server as it reads: each read takes a
// second, whatever the machine's speed.
struct SlowServerClock {
    std::shared_ptr<std::atomic<std::int64_t>> seconds = std::make_shared<std::atomic<std::int64_t>>(0);

    DeadlineClock clock() const
    {
        return [seconds = seconds] { return std::chrono::steady_clock::time_point(std::chrono::seconds(*seconds)); };
    }
    std::function<void()> tick() const
    {
        return [seconds = seconds] { ++*seconds; };
    }
};

const std::vector<std::string> deadlineLoggedIn = { "S: * OK ready", "C: 1 LOGIN tester pw", "S: 1 OK Logged in" };
const std::vector<std::string> deadlineSelected = { "C: 2 SELECT INBOX", "S: * 9 EXISTS", "S: 2 OK Selected" };

std::vector<std::string> literalAnswer(std::size_t size)
{
    return { "C: 3 UID FETCH 5 (UID BODY.PEEK[1])", "S: * 4 FETCH (UID 5 BODY[1] {" + std::to_string(size) + "}",
        "S: " + std::string(size - 2, 'a'), "S: )", "S: 3 OK done" };
}

struct DeadlineCase {
    const char *name;
    std::vector<std::string> script;
    std::size_t bytesPerSecond;
    bool fetch; // a part fetch after the select; otherwise the select alone
    bool passes;
};

const DeadlineCase deadlineCases[] = {
    // 12 + 19 + 11 + 17 bytes: within the minute at a byte a second.
    { "a slow login and select within the deadline", script({ deadlineLoggedIn, deadlineSelected }), 1, false, true },
    // The greeting, login and select together take 90 s at a byte a second.
    { "a login trickled past the deadline",
        script({ { "S: * OK ready", "C: 1 LOGIN tester pw", "S: 1 OK " + std::string(70, 'x') } }), 1, false, false },
    { "a select trickled past the deadline",
        script({ deadlineLoggedIn,
            { "C: 2 SELECT INBOX", "S: * 9 EXISTS", "S: * OK " + std::string(70, 'x'), "S: 2 OK" } }),
        1, false, false },
    // A 10 KB part at 100 bytes a second takes well over a minute, but keeps
    // the minimum rate for literals.
    { "a literal at a steady rate past the total", script({ deadlineLoggedIn, deadlineSelected, literalAnswer(10000) }),
        100, true, true },
    { "a literal below the minimum rate", script({ deadlineLoggedIn, deadlineSelected, literalAnswer(10000) }), 30,
        true, false },
};

class ScriptedDeadline : public testing::TestWithParam<DeadlineCase> { };

} // namespace

TEST_P(ScriptedDeadline, BoundsTheTimeOfEachCommand)
{
    const DeadlineCase &c = GetParam();
    ScriptedServer server(c.script);
    SlowServerClock time;
    server.pace(c.bytesPerSecond, time.tick());
    SessionConfiguration configuration = scriptedConfiguration({ &server });
    configuration.clock = time.clock();
    Session session(configuration);

    std::optional<Error> error;
    if (c.fetch) {
        const auto outcome = outcomeOf<std::optional<std::string>>(
            session.fetchMessageAttachmentOperation("INBOX", 5, "1", Encoding::EightBit));
        ASSERT_TRUE(outcome.has_value()) << server.remaining();
        if (!outcome->ok())
            error = outcome->error();
    } else {
        const auto outcome = outcomeOf<FolderInfo>(session.selectOperation("INBOX"));
        ASSERT_TRUE(outcome.has_value()) << server.remaining();
        if (!outcome->ok())
            error = outcome->error();
    }
    if (c.passes) {
        EXPECT_FALSE(error) << error->description;
    } else {
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, ErrorCode::TimedOut) << error->description;
        EXPECT_EQ(error->category(), ErrorCategory::Connection);
        EXPECT_NE(error->description.find("too slow"), std::string::npos) << error->description;
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, ScriptedDeadline, testing::ValuesIn(deadlineCases), [](const auto &info) {
    std::string name;
    for (const char *c = info.param.name; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
});

namespace {

struct ReusedCase {
    const char *name;
    std::vector<std::string> answer; // to the part fetch, on the connection the select opened
    std::size_t bytesPerSecond;
};

const ReusedCase reusedCases[] = {
    { "an answer trickled past the deadline",
        { "C: 3 UID FETCH 5 (UID BODY.PEEK[1])", "S: * OK " + std::string(70, 'x'), "S: 3 OK done" }, 1 },
    { "a literal below the minimum rate", literalAnswer(10000), 30 },
};

class ScriptedDeadlineOnAReusedConnection : public testing::TestWithParam<ReusedCase> { };

} // namespace

// A passed deadline is the server's slowness, not a connection it closed
// while idle: trying again would only double the wait. The one server makes
// a second connection a fault.
TEST_P(ScriptedDeadlineOnAReusedConnection, FailsOnceWithTheDeadline)
{
    const ReusedCase &c = GetParam();
    ScriptedServer server(script({ deadlineLoggedIn, deadlineSelected, c.answer }));
    SlowServerClock time;
    server.pace(c.bytesPerSecond, time.tick());
    SessionConfiguration configuration = scriptedConfiguration({ &server });
    configuration.clock = time.clock();
    Session session(configuration);

    const auto opened = outcomeOf<FolderInfo>(session.selectOperation("INBOX"));
    ASSERT_TRUE(opened.has_value()) << server.remaining();
    ASSERT_TRUE(opened->ok()) << opened->error().description;

    const std::int64_t before = *time.seconds;
    const auto outcome = outcomeOf<std::optional<std::string>>(
        session.fetchMessageAttachmentOperation("INBOX", 5, "1", Encoding::EightBit));
    ASSERT_TRUE(outcome.has_value()) << server.remaining();
    ASSERT_FALSE(outcome->ok());
    EXPECT_EQ(outcome->error().code, ErrorCode::TimedOut) << outcome->error().description;
    EXPECT_EQ(outcome->error().category(), ErrorCategory::Connection);
    EXPECT_NE(outcome->error().description.find("too slow"), std::string::npos) << outcome->error().description;
    // One command's worth of waiting, not two.
    EXPECT_LE(*time.seconds - before, configuration.deadlines.total.count() + 5);
}

INSTANTIATE_TEST_SUITE_P(
    Servers, ScriptedDeadlineOnAReusedConnection, testing::ValuesIn(reusedCases), [](const auto &info) {
        std::string name;
        for (const char *c = info.param.name; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

// Parts queued together go out in one command; when that command passes its
// deadline, running each alone would wait that long once more for each.
TEST(ScriptedDeadlineOfAGroup, FailsEveryPartOnceWithTheDeadline)
{
    for (const bool withProgress : { false, true }) {
        SCOPED_TRACE(withProgress ? "with progress" : "without progress");
        ScriptedServer server(script({ deadlineLoggedIn, deadlineSelected,
            { "C: 3 UID FETCH 4 (UID BODY.PEEK[1])", "WAIT", "S: * 1 FETCH (UID 4 BODY[1] \"first\")", "S: 3 OK done",
                "C: 4 UID FETCH 5 (UID BODY.PEEK[1] BODY.PEEK[2])", "S: * OK " + std::string(70, 'x'),
                "S: 4 OK done" } }));
        SlowServerClock time;
        server.pace(1, time.tick());
        SessionConfiguration configuration = scriptedConfiguration({ &server });
        configuration.clock = time.clock();
        Session session(configuration);

        std::vector<std::optional<Result<std::optional<std::string>>>> outcomes(3);
        std::vector<std::shared_ptr<FetchMessageAttachmentOperation>> operations;
        const auto add = [&](std::uint32_t uid, const std::string &partID) {
            const std::size_t index = operations.size();
            operations.push_back(session.fetchMessageAttachmentOperation("INBOX", uid, partID, Encoding::SevenBit));
            if (withProgress)
                operations.back()->setProgress([](std::uint32_t, std::uint32_t) {});
            operations.back()->start([&outcomes, index](const auto &r) { outcomes[index] = r; });
        };
        // The first fetch holds the only connection while the two parts queue.
        add(4, "1");
        ASSERT_TRUE(waitFor([&] { return server.waiting(); })) << server.remaining();
        add(5, "1");
        add(5, "2");
        server.release();
        ASSERT_TRUE(waitFor([&] {
            return std::all_of(outcomes.begin(), outcomes.end(), [](const auto &o) { return o.has_value(); });
        })) << server.remaining();

        ASSERT_TRUE(outcomes[0]->ok()) << outcomes[0]->error().description;
        for (std::size_t i = 1; i < outcomes.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_FALSE(outcomes[i]->ok());
            EXPECT_EQ(outcomes[i]->error().code, ErrorCode::TimedOut) << outcomes[i]->error().description;
        }
    }
}

// Commands sent together: each answer has the whole deadlines from the end of
// the one before it, neither more nor less.
TEST(ScriptedDeadlineOfAPipeline, EachAnswerIsTimedFromTheOneBefore)
{
    const struct {
        const char *name;
        std::string secondAnswer; // after "C: 5 ..." was sent with "C: 4 ..."
        bool passes;
    } cases[] = {
        // Each about 50 s at a byte a second, both together well past the minute.
        { "each within its deadline", "* 3 FETCH (UID 6 BODY[2] \"six\")", true },
        { "the second trickled past its deadline", "* OK " + std::string(70, 'x'), false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server(script({ deadlineLoggedIn, deadlineSelected,
            { "C: 3 UID FETCH 4 (UID BODY.PEEK[1])", "WAIT", "S: * 1 FETCH (UID 4 BODY[1] \"one\")", "S: 3 OK done",
                "C: 4 UID FETCH 5 (UID BODY.PEEK[1])", "C: 5 UID FETCH 6 (UID BODY.PEEK[2])",
                "S: * 2 FETCH (UID 5 BODY[1] \"five\")", "S: 4 OK done", "S: " + c.secondAnswer, "S: 5 OK done" } }));
        SlowServerClock time;
        server.pace(1, time.tick());
        SessionConfiguration configuration = scriptedConfiguration({ &server });
        configuration.clock = time.clock();
        Session session(configuration);

        std::vector<std::optional<Result<std::optional<std::string>>>> outcomes(3);
        std::vector<std::shared_ptr<FetchMessageAttachmentOperation>> operations;
        const auto add = [&](std::uint32_t uid, const std::string &partID) {
            const std::size_t index = operations.size();
            operations.push_back(session.fetchMessageAttachmentOperation("INBOX", uid, partID, Encoding::SevenBit));
            operations.back()->start([&outcomes, index](const auto &r) { outcomes[index] = r; });
        };
        add(4, "1");
        ASSERT_TRUE(waitFor([&] { return server.waiting(); })) << server.remaining();
        add(5, "1");
        add(6, "2");
        server.release();
        ASSERT_TRUE(waitFor([&] {
            return std::all_of(outcomes.begin(), outcomes.end(), [](const auto &o) { return o.has_value(); });
        })) << server.remaining();

        ASSERT_TRUE(outcomes[0]->ok()) << outcomes[0]->error().description;
        if (c.passes) {
            ASSERT_TRUE(outcomes[1]->ok()) << outcomes[1]->error().description;
            EXPECT_EQ(outcomes[1]->value(), "five");
            ASSERT_TRUE(outcomes[2]->ok()) << outcomes[2]->error().description;
            EXPECT_EQ(outcomes[2]->value(), "six");
            EXPECT_GT(*time.seconds, configuration.deadlines.total.count() + 40);
        } else {
            // As for one command of several parts: each alone would wait as long again.
            for (std::size_t i = 1; i < outcomes.size(); ++i) {
                SCOPED_TRACE(i);
                ASSERT_FALSE(outcomes[i]->ok());
                EXPECT_EQ(outcomes[i]->error().code, ErrorCode::TimedOut) << outcomes[i]->error().description;
            }
        }
    }
}
