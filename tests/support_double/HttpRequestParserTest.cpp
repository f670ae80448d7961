// The request reader of the loopback HTTP server: framing, decoding, limits.
#include "support/HttpRequestParser.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cctype>

using namespace orvanta::test;

namespace {

// The outcome of one run: rest is what follows the parsed request, and errorStatus is the HTTP
// status that goes with a refusal.
struct Parsed {
    HttpRequestParser::Status status;
    HttpRequest request;
    QByteArray rest;
    int errorStatus = 0;
};

// Feeds the input in pieces of the given size, as a socket might deliver it.
Parsed parseInPieces(const QByteArray &input, qsizetype piece, HttpRequestParser::Limits limits = {})
{
    HttpRequestParser parser(limits);
    QByteArray buffer;
    HttpRequestParser::Status status = HttpRequestParser::Status::Incomplete;
    // One buffer serves all calls: each piece is added to whatever the parser left in it. Feeding
    // stops at the first status other than Incomplete, so a refusal is kept and not followed by
    // more input.
    for (qsizetype at = 0; at < input.size() && status == HttpRequestParser::Status::Incomplete; at += piece) {
        buffer += input.mid(at, piece);
        status = parser.parse(buffer);
        // Input not yet fed goes behind the buffer, so rest does not depend on the piece size.
        // With a 10-byte request in pieces of 7, the second piece ends at 14: the parser leaves
        // bytes 10 to 13 and mid(14) adds the others.
        if (status == HttpRequestParser::Status::Complete)
            buffer += input.mid(at + piece);
    }
    return { status, parser.request(), buffer, parser.errorStatus() };
}

struct GoodCase {
    const char *name;
    QByteArray input;
    QByteArray method;
    QString path;
    QList<QPair<QString, QString>> query;
    QByteArray body;
};

// The chunked case counts in hexadecimal: sizes 4, 5 and E add up to 4 + 5 + 14 = 23 body bytes,
// with the extension and the trailer left out. In paths %7E becomes a tilde but %2F stays escaped,
// since a decoded slash would look like a separator.
const GoodCase goodCases[] = {
    { "bare get", "GET /service/v1/me HTTP/1.1\r\nHost: h\r\n\r\n", "GET", "/service/v1/me", {}, "" },
    { "length body", "POST /service/v2/batch HTTP/1.1\r\nContent-Length: 14\r\n\r\n{\"requests\":1}", "POST",
        "/service/v2/batch", {}, "{\"requests\":1}" },
    { "chunked with extension and trailer",
        "PUT /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n4;ext=1\r\nWiki\r\n5\r\npedia\r\nE\r\n "
        "in\r\n\r\nchunks.\r\n"
        "0\r\nTrailer: yes\r\n\r\n",
        "PUT", "/x", {}, "Wikipedia in\r\n\r\nchunks." },
    { "bare line feeds and leading empty lines", "\r\n\nDELETE /service/v1/drafts/d1 HTTP/1.0\nX-A: 1\n\n", "DELETE",
        "/service/v1/drafts/d1", {}, "" },
    { "query decoded, plus kept", "GET /service/v3/history?to=a%20b&x=1+2&flag&e= HTTP/1.1\r\n\r\n", "GET",
        "/service/v3/history", { { "to", "a b" }, { "x", "1+2" }, { "flag", "" }, { "e", "" } }, "" },
    { "needless escapes decoded, escaped slash kept", "GET /service/v1/drafts/%7Ea%2Fb HTTP/1.1\r\n\r\n", "GET",
        "/service/v1/drafts/~a%2Fb", {}, "" },
    { "dollar and quotes left plain", "POST /outlook/api/beta/$batch HTTP/1.1\r\nContent-Length: 0\r\n\r\n", "POST",
        "/outlook/api/beta/$batch", {}, "" },
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of GoodCase; it makes a failing case show its name instead of its raw contents.
void PrintTo(const GoodCase &c, std::ostream *os)
{
    *os << c.name;
}

class ParserGood : public testing::TestWithParam<GoodCase> { };

} // namespace

// Pieces of one byte end inside every token and line break, pieces of seven cut at varying places,
// and the last size delivers both requests in a single call.
TEST_P(ParserGood, ReadsTheSameRequestWhateverThePieces)
{
    const GoodCase &c = GetParam();
    const QByteArray next = "GET /next HTTP/1.1\r\n\r\n";
    for (qsizetype piece : { qsizetype(1), qsizetype(7), c.input.size() + next.size() }) {
        SCOPED_TRACE(piece);
        const Parsed parsed = parseInPieces(c.input + next, piece);
        ASSERT_EQ(parsed.status, HttpRequestParser::Status::Complete);
        EXPECT_EQ(parsed.request.method, c.method);
        EXPECT_EQ(parsed.request.path, c.path);
        EXPECT_EQ(parsed.request.query, c.query);
        EXPECT_EQ(parsed.request.body, c.body);
        // Exactly one request is consumed; a pipelined one stays for later.
        EXPECT_EQ(parsed.rest, next);
    }
}

INSTANTIATE_TEST_SUITE_P(Requests, ParserGood, testing::ValuesIn(goodCases), [](const auto &info) {
    // Test names may hold only letters, digits and underscores, and no two may be equal: "query
    // decoded, plus kept" becomes query_decoded__plus_kept.
    std::string name = info.param.name;
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(uchar(c)); }, '_');
    return name;
});

// Blanks around a value go and those inside it stay. Two fields whose names differ only in case
// are both kept, and header() gives the first: X-TWO finds 2, not 3.
TEST(HttpRequestParser, KeepsHeadersInOrderAndFindsThemByAnyCase)
{
    const Parsed parsed
        = parseInPieces("GET / HTTP/1.1\r\nAuthorization:   ZQ tok en  \r\nX-Two: 2\r\nx-two: 3\r\n\r\n", 1000);
    ASSERT_EQ(parsed.status, HttpRequestParser::Status::Complete);
    const QList<QPair<QByteArray, QByteArray>> expected { { "Authorization", "ZQ tok en" }, { "X-Two", "2" },
        { "x-two", "3" } };
    EXPECT_EQ(parsed.request.headers, expected);
    EXPECT_EQ(parsed.request.header("authorization"), "ZQ tok en");
    EXPECT_EQ(parsed.request.header("X-TWO"), "2");
    EXPECT_FALSE(parsed.request.hasHeader("Cookie"));
    EXPECT_TRUE(parsed.request.header("Cookie").isNull());
}

// Undefined stands for a body that is not one complete JSON value: form data, a cut-off object,
// two values with a comma, or nothing. Such a body still leaves the request Complete.
TEST(HttpRequestParser, ParsesJsonBodiesOnly)
{
    struct Case {
        QByteArray body;
        QJsonValue json;
    };
    const Case cases[] = {
        { "{\"a\":[1,2]}", QJsonObject { { "a", QJsonArray { 1, 2 } } } },
        { "[]", QJsonArray {} },
        { "\"text\"", QJsonValue("text") },
        { "42", QJsonValue(42) },
        { "a=1&b=2", QJsonValue(QJsonValue::Undefined) },
        { "{\"a\":1", QJsonValue(QJsonValue::Undefined) },
        { "1,2", QJsonValue(QJsonValue::Undefined) },
        { "", QJsonValue(QJsonValue::Undefined) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        const Parsed parsed = parseInPieces(
            "POST / HTTP/1.1\r\nContent-Length: " + QByteArray::number(c.body.size()) + "\r\n\r\n" + c.body, 1000);
        ASSERT_EQ(parsed.status, HttpRequestParser::Status::Complete);
        EXPECT_EQ(parsed.request.json, c.json);
    }
}

// HTTP/1.1 connections stay open unless close is named, HTTP/1.0 ones close unless keep-alive is.
// The field is a list matched without regard to case, so "Upgrade, Close" counts as close.
TEST(HttpRequestParser, ConnectionPersistenceFollowsVersionAndConnectionField)
{
    struct Case {
        QByteArray head;
        bool close;
    };
    const Case cases[] = {
        { "GET / HTTP/1.1\r\n\r\n", false },
        { "GET / HTTP/1.1\r\nConnection: close\r\n\r\n", true },
        { "GET / HTTP/1.1\r\nConnection: Upgrade, Close\r\n\r\n", true },
        { "GET / HTTP/1.0\r\n\r\n", true },
        { "GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", false },
    };
    for (const Case &c : cases) {
        const Parsed parsed = parseInPieces(c.head, 1000);
        ASSERT_EQ(parsed.status, HttpRequestParser::Status::Complete);
        EXPECT_EQ(parsed.request.wantsClose(), c.close) << c.head.toStdString();
    }
}

TEST(HttpRequestParser, RefusesWhatIsNotHttpOrTooLarge)
{
    struct Case {
        const char *what;
        QByteArray input;
        int status;
    };
    // The first limit bounds the head and the second the body: 300 letters in the target overrun
    // 256 and give 431, a Content-Length of 101 overruns 100 and gives 413. Chunk size 40 is
    // hexadecimal for 64 bytes, so a second such chunk would make 128 and is refused at its size
    // line, before its data.
    const HttpRequestParser::Limits limits { 256, 100 };
    const Case cases[] = {
        { "two words", "GET /\r\n\r\n", 400 },
        { "double space", "GET  / HTTP/1.1\r\n\r\n", 400 },
        { "absolute target", "GET http://h/ HTTP/1.1\r\n\r\n", 400 },
        { "space in target", "GET /a b HTTP/1.1\r\n\r\n", 400 },
        { "bad method", "G(T / HTTP/1.1\r\n\r\n", 400 },
        { "other version", "GET / HTTP/2.0\r\n\r\n", 505 },
        { "not http", "GET / SPDY/3\r\n\r\n", 400 },
        { "header without colon", "GET / HTTP/1.1\r\nHost h\r\n\r\n", 400 },
        { "space before colon", "GET / HTTP/1.1\r\nHost : h\r\n\r\n", 400 },
        { "folded header", "GET / HTTP/1.1\r\nX: a\r\n b\r\n\r\n", 400 },
        { "control character", "GET / HTTP/1.1\r\nX: a\x01\r\n\r\n", 400 },
        { "both framings", "POST / HTTP/1.1\r\nContent-Length: 1\r\nTransfer-Encoding: chunked\r\n\r\n", 400 },
        { "unknown coding", "POST / HTTP/1.1\r\nTransfer-Encoding: gzip, chunked\r\n\r\n", 501 },
        { "bad length", "POST / HTTP/1.1\r\nContent-Length: 1x\r\n\r\n", 400 },
        { "negative length", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400 },
        { "lengths differ", "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n", 400 },
        { "length over limit", "POST / HTTP/1.1\r\nContent-Length: 101\r\n\r\n", 413 },
        { "head over limit", "GET /" + QByteArray(300, 'a') + " HTTP/1.1\r\n\r\n", 431 },
        { "endless head", "GET / HTTP/1.1\r\nX: " + QByteArray(300, 'a'), 431 },
        { "bad chunk size", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 400 },
        { "chunk size with sign", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n+5\r\n", 400 },
        { "chunk without line break", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabX\r\n", 400 },
        { "chunks over limit",
            "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n40\r\n" + QByteArray(64, 'a') + "\r\n40\r\n", 413 },
        { "huge chunk", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nffffffffffffffffff\r\n", 400 },
    };
    for (const Case &c : cases) {
        // Both ways of delivery must end in the same refusal. The endless head never gets its
        // blank line, so the limit has to apply to a head that is still incomplete, or the run
        // would end as Incomplete.
        for (qsizetype piece : { qsizetype(1), c.input.size() }) {
            const Parsed parsed = parseInPieces(c.input, piece, limits);
            EXPECT_EQ(parsed.status, HttpRequestParser::Status::Failed) << c.what << ", pieces of " << piece;
            EXPECT_EQ(parsed.errorStatus, c.status) << c.what << ", pieces of " << piece;
        }
    }
}

// Three of the five announced bytes keep the parser waiting with the head already read. The next
// call gets the same buffer with the other two added, and takeRequest() then resets the parser as
// it hands the request over.
TEST(HttpRequestParser, WaitsForEveryByteOfTheBody)
{
    HttpRequestParser parser;
    QByteArray buffer = "POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nabc";
    EXPECT_EQ(parser.parse(buffer), HttpRequestParser::Status::Incomplete);
    EXPECT_TRUE(parser.headComplete());
    buffer += "de";
    ASSERT_EQ(parser.parse(buffer), HttpRequestParser::Status::Complete);
    EXPECT_EQ(parser.takeRequest().body, "abcde");
    EXPECT_FALSE(parser.headComplete()); // ready for the next request
}
