// The meter that keeps a hostile server from making the kit allocate without
// limit: it must follow IMAP's framing exactly, or it would either let a huge
// literal through or cut off a legitimate reply.
#include "imapkit/internal/ResponseMeter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using imapkit::ResponseLimits;
using imapkit::ResponseMeter;

namespace {

struct MeterCase {
    const char *name;
    std::vector<std::string> chunks; // fed in order
    bool passes;
    const char *violation; // part of the violation text, when it does not pass
};

const ResponseLimits limits { /*maximumLineLength*/ 40, /*maximumLiteralSize*/ 100, /*maximumResponseSize*/ 300,
    /*maximumNestingDepth*/ 4 };

std::string repeat(char c, std::size_t n)
{
    return std::string(n, c);
}

const MeterCase meterCases[] = {
    { "ordinary lines", { "* OK ready\r\n", "1 OK done\r\n" }, true, "" },
    { "a literal at the limit", { "* 1 FETCH (BODY[] {100}\r\n", repeat('x', 100), ")\r\n1 OK\r\n" }, true, "" },
    { "a literal one past the limit", { "* 1 FETCH (BODY[] {101}\r\n" }, false, "literal of more than 100" },
    { "a literal announced with endless digits", { "* 1 {99999999999999999999999999}\r\n" }, false, "literal" },
    { "a binary literal past the limit", { "* 1 FETCH (BINARY[1] ~{500}\r\n" }, false, "literal" },
    { "the announcement split over reads", { "* 1 FETCH (BODY[] {1", "01", "}\r", "\n" }, false, "literal" },
    // Literal bytes are data: braces and line breaks in them are not framing.
    { "a literal holding a brace and a line break", { "* 1 FETCH (BODY[] {20}\r\n", "ab{999}\r\ncdefghijklm", ")\r\n" },
        true, "" },
    { "a long literal does not count as a long line", { "* 1 FETCH (BODY[] {90}\r\n" + repeat('y', 90) + ")\r\n" },
        true, "" },
    // Text that only looks like a marker is no literal.
    { "braces inside a line", { "* OK [ALERT] {999} is not at the end\r\n" }, true, "" },
    { "a brace with no digits", { "* OK {}\r\n" }, true, "" },
    { "a line at the limit", { repeat('a', 38) + "\r\n" }, true, "" },
    { "a line past the limit", { repeat('a', 39) + "\r\n" }, false, "line longer than 40" },
    { "a line that never ends", { "* OK ", repeat('a', 20), repeat('a', 20) }, false, "line longer" },
    // Untagged data piles up in the parser until the tagged completion.
    { "untagged lines past the response limit", std::vector<std::string>(14, "* OK noise noise noise\r\n"), false,
        "response larger than 300" },
    { "tagged completions reset the response count",
        std::vector<std::string>(12, "* OK noise noise noise\r\n1 OK done\r\n"), true, "" },
    { "literals count towards the response",
        { "* 1 FETCH (BODY[] {100}\r\n", repeat('z', 100), ")\r\n", "* 2 FETCH (BODY[] {100}\r\n", repeat('z', 100),
            ")\r\n", "* 3 FETCH (BODY[] {100}\r\n", repeat('z', 100), ")\r\n" },
        false, "response larger" },
    // Nested lists are parsed by recursion: their depth is bounded.
    { "lists nested to the limit", { "* 1 FETCH ((((x))))\r\n" }, true, "" },
    { "lists nested past the limit", { "* 1 FETCH (((((x)))))\r\n" }, false, "nested deeper than 4" },
    { "parentheses in quoted strings", { "* 1 (\"(((((\" \"\\\"((((\")\r\n" }, true, "" },
    { "parentheses in literals", { "* 1 FETCH (BODY[] {10}\r\n", repeat('(', 10), ")\r\n" }, true, "" },
    { "depth is counted per line", { "* 1 ((((\r\n", "* 2 ((((\r\n" }, true, "" },
    { "nesting goes on after a literal", { "* 1 (((({1}\r\n", "x", "(x)))))\r\n" }, false, "nested deeper" },
    // Only untagged data may carry a literal: in the text of a status
    // response or a continuation request "{n}" is text, and the line after it
    // is read as a line, within every bound.
    { "a marker in untagged OK text", { "* OK note {5}\r\n", "((((((x\r\n" }, false, "nested deeper than 4" },
    { "a marker in untagged NO text", { "* NO note {50}\r\n", repeat('a', 45) + "\r\n" }, false, "line longer" },
    { "a marker in BAD text", { "* bad note {50}\r\n", repeat('a', 45) + "\r\n" }, false, "line longer" },
    { "a marker in BYE text", { "* BYE note {5}\r\n", "((((((x\r\n" }, false, "nested deeper" },
    { "a marker in a PREAUTH greeting", { "* PREAUTH hi {5}\r\n", "((((((x\r\n" }, false, "nested deeper" },
    { "a marker in a tagged completion", { "1 OK done {5}\r\n", "((((((x\r\n" }, false, "nested deeper" },
    { "a marker in a continuation request", { "+ go on {5}\r\n", "((((((x\r\n" }, false, "nested deeper" },
    { "a status keyword after a message number", { "* 3 OK {5}\r\n", "((((((x\r\n" }, false, "nested deeper" },
    { "a status marker never announces an oversized literal", { "* OK [ALERT] {4294967296}\r\n", "* OK\r\n" }, true,
        "" },
    { "a literal in a LIST reply", { "* LIST () \"/\" {6}\r\n", "((((((", "\r\n" }, true, "" },
    { "a literal in a FETCH reply after a message number", { "* 12 FETCH (BODY[] {6}\r\n", "((((((", ")\r\n" }, true,
        "" },
};

class ResponseMeterTest : public testing::TestWithParam<MeterCase> { };

} // namespace

TEST_P(ResponseMeterTest, FollowsFramingAndLimits)
{
    const MeterCase &c = GetParam();
    ResponseMeter meter(limits);
    bool passed = true;
    for (const std::string &chunk : c.chunks)
        passed = meter.feed(chunk.data(), chunk.size()) && passed;
    EXPECT_EQ(passed, c.passes);
    EXPECT_EQ(meter.exceeded(), !c.passes);
    if (!c.passes) {
        EXPECT_NE(meter.violation().find(c.violation), std::string::npos) << meter.violation();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ResponseMeterTest, testing::ValuesIn(meterCases), [](const auto &info) {
    std::string name;
    for (const char *c = info.param.name; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
});

TEST(ResponseMeter, StaysExceededOnceExceeded)
{
    ResponseMeter meter(limits);
    const std::string tooLong = repeat('a', 60) + "\r\n";
    EXPECT_FALSE(meter.feed(tooLong.data(), tooLong.size()));
    const std::string fine = "1 OK\r\n";
    EXPECT_FALSE(meter.feed(fine.data(), fine.size()));
    EXPECT_TRUE(meter.exceeded());
}
