// Multipart batch answers taken apart: which embedded responses come out, in
// which order and with which status, which parts are skipped, and which
// answers fail as a whole; and the reader of one embedded HTTP response.
#include "Base/Network/MultipartBatchResponse.h"
#include "Base/Network/HttpTask.h"
#include "Base/Network/RawHttpResponse.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <variant>

using namespace orvanta;

namespace {

// Feeds hand-built multipart bodies to the batch parser and single embedded responses to the
// reader of raw HTTP, all in memory. Small helpers assemble the parts, and a parameterised test
// compares the ids and statuses that come out, or the one error text when the whole answer is
// refused. Plain tests then cover the pieces beneath: the boundary parameter, the status and
// header lines, and the header lookup on a task's result. The prefix is handed to the parser and
// comes back at the start of its error texts.
const QString prefix = QStringLiteral("gmailbatch: ");

// Lines joined with CRLF, as the providers send them.
QByteArray crlf(std::initializer_list<const char *> lines)
{
    QByteArray text;
    for (const char *line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

// Builds one part: the delimiter line, the part's own headers, a blank line, then the embedded
// response with its status line, one header, another blank line and the JSON. It adds no closing
// delimiter, so the caller appends "--b--" after the last part.
QByteArray part(const char *boundary, const char *statusLine, const QByteArray &json)
{
    return "--" + QByteArray(boundary) + "\r\nContent-Type: application/http\r\nContent-ID: <response-x>\r\n\r\n"
        + statusLine + "\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n" + json + "\r\n";
}

// One answer and what should become of it. An empty error means that parsing must succeed; with an
// error set, delivered and unusable are not looked at.
struct AnswerCase {
    const char *name;
    std::optional<QByteArray> contentType;
    QByteArray body;
    // The ids of the objects delivered, in order, with their statuses; or
    // the whole answer's error text.
    std::vector<std::pair<QString, int>> delivered;
    int unusable = 0;
    QString error = {};
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// AnswerCase. It prints the name in place of a dump of the struct.
void PrintTo(const AnswerCase &c, std::ostream *out)
{
    *out << c.name;
}

class MultipartBatchAnswer : public testing::TestWithParam<AnswerCase> { };

// The parser returns a variant, so the alternative is checked before it is read. An expected error
// ends the test early, as there are then no parts to compare.
TEST_P(MultipartBatchAnswer, DeliversTheUsablePartsInOrderOrFailsAsAWhole)
{
    const AnswerCase &c = GetParam();
    const auto parsed = MultipartBatchResponse::parse(prefix, c.contentType, c.body);
    if (!c.error.isEmpty()) {
        ASSERT_TRUE(std::holds_alternative<APIError>(parsed));
        const APIError &error = std::get<APIError>(parsed);
        EXPECT_EQ(error.kind(), APIError::Case::edgeCase);
        EXPECT_EQ(error.message(), c.error);
        return;
    }
    // The streamed text is evaluated only when the check fails, so std::get does not throw on a
    // parsed answer.
    ASSERT_TRUE(std::holds_alternative<MultipartBatchResponse>(parsed))
        << std::get<APIError>(parsed).description().toStdString();
    const MultipartBatchResponse &response = std::get<MultipartBatchResponse>(parsed);
    std::vector<std::pair<QString, int>> delivered;
    // Goes through QVariant because an id may be a number: {"id": 1} gives "1" this way, while
    // QJsonValue::toString would give an empty string.
    for (const MultipartBatchResponse::Part &part : response.parts)
        delivered.emplace_back(part.object.value("id").toVariant().toString(), part.status);
    EXPECT_EQ(delivered, c.delivered);
    EXPECT_EQ(response.objects().size(), qsizetype(c.delivered.size()));
    EXPECT_EQ(response.unusable, c.unusable);
}

// The ids are deliberately unsorted, so any reordering shows. The 404 part has its id beside the
// error object, and M9 sits inside T1's messages and must not come out as an object of its own.
const QByteArray threeParts = part("batch_abc", "HTTP/1.1 200 OK", R"({"id":"T2","messages":[]})")
    + part("batch_abc", "HTTP/1.1 404 Not Found", R"({"error":{"code":404,"message":"Not Found"},"id":"M1"})")
    + part("batch_abc", "HTTP/1.1 200 OK", R"({"id":"T1","messages":[{"id":"M9"}]})") + "--batch_abc--\r\n";

// Numbers the ids from 0 to count - 1, so the expected list can be built by the same count. The
// body ends right after the closing delimiter, without a line break.
QByteArray manyParts(int count)
{
    QByteArray body;
    for (int i = 0; i < count; ++i)
        body += part("b", "HTTP/1.1 200 OK", "{\"id\":\"" + QByteArray::number(i) + "\"}");
    return body + "--b--";
}

} // namespace

// The cases separate two kinds of damage. A broken part costs only itself: its neighbours are
// still delivered, even when the body stops without a closing delimiter. A missing boundary,
// invalid UTF-8 or an exceeded limit refuses the whole answer, and no parts are delivered. The
// limits are tried from both sides for the number of parts, 1000 against 1001, and from above for
// the header block, where 70000 bytes of padding exceed 64 KB, or 65536.
INSTANTIATE_TEST_SUITE_P(Answers, MultipartBatchAnswer,
    testing::Values(AnswerCase { "one part, each line ending in CRLF", "multipart/mixed; boundary=batch_X",
                        crlf({ "--batch_X", "Content-Type: application/http", "", "HTTP/1.1 200 OK",
                            "Content-Type: application/json", "", R"({"id": 1})", "--batch_X--" }),
                        { { "1", 200 } } },
        AnswerCase { "parts out of request order, an embedded error among them", "multipart/mixed; boundary=batch_abc",
            threeParts, { { "T2", 200 }, { "M1", 404 }, { "T1", 200 } } },
        AnswerCase { "a quoted boundary is unquoted", "multipart/mixed; boundary=\"batch_abc\"", threeParts,
            { { "T2", 200 }, { "M1", 404 }, { "T1", 200 } } },
        AnswerCase { "a boundary followed by another parameter", "multipart/mixed; boundary=batch_abc ; charset=UTF-8",
            threeParts, { { "T2", 200 }, { "M1", 404 }, { "T1", 200 } } },
        AnswerCase { "non-JSON and array bodies are skipped, the rest kept in order", "multipart/mixed; boundary=b",
            part("b", "HTTP/1.1 200 OK", R"({"id":"A"})") + part("b", "HTTP/1.1 200 OK", "not json")
                + part("b", "HTTP/1.1 200 OK", R"([{"id":"X"}])") + part("b", "HTTP/1.1 200 OK", R"({"id":"B"})")
                + "--b--",
            { { "A", 200 }, { "B", 200 } }, 2 },
        AnswerCase { "every part malformed: an empty list, not an error", "multipart/mixed; boundary=b",
            part("b", "HTTP/1.1 two hundred", R"({"id":"A"})") + part("b", "HTTP/1.1 200 OK", "<html>")
                + "--b\r\nContent-Type: application/http\r\n\r\nno response here\r\n--b--",
            {}, 2 },
        AnswerCase { "a part cut off inside its header block is skipped", "multipart/mixed; boundary=b",
            part("b", "HTTP/1.1 200 OK", R"({"id":"A"})")
                + "--b\r\nContent-Type: application/http\r\n\r\nHTTP/1.1 200 OK\r\nContent-Ty",
            { { "A", 200 } }, 1 },
        AnswerCase { "a header line without a colon makes its part unusable", "multipart/mixed; boundary=b",
            "--b\r\n\r\nHTTP/1.1 200 OK\r\nbroken header\r\n\r\n{\"id\":\"A\"}\r\n--b--", {}, 1 },
        AnswerCase {
            "an empty body", "multipart/mixed; boundary=b", "", {}, 0, "gmailbatch: Response did not have any data" },
        AnswerCase { "invalid UTF-8", "multipart/mixed; boundary=b", "--b\r\n\xff\xfe\r\n--b--", {}, 0,
            "gmailbatch: Response data could not be converted into string" },
        AnswerCase { "no content type", std::nullopt, threeParts, {}, 0,
            "gmailbatch: Response content-type was not provided as header" },
        AnswerCase { "no boundary in the content type", "multipart/mixed", threeParts, {}, 0,
            "gmailbatch: boundary was not contained in contentType value" },
        AnswerCase { "an empty boundary", "multipart/mixed; boundary=\"\"", threeParts, {}, 0,
            "gmailbatch: boundary was not contained in contentType value" },
        AnswerCase { "a thousand parts are taken", "multipart/mixed; boundary=b", manyParts(1000),
            [] {
                // A lambda called on the spot, as the thousand expected pairs, "0" to "999", each
                // with status 200, are too many to write out.
                std::vector<std::pair<QString, int>> all;
                for (int i = 0; i < 1000; ++i)
                    all.emplace_back(QString::number(i), 200);
                return all;
            }() },
        AnswerCase { "more than a thousand parts fail the answer", "multipart/mixed; boundary=b", manyParts(1001), {},
            0, "gmailbatch: Response had more than 1000 parts" },
        AnswerCase { "an embedded header block over 64 KB fails the answer", "multipart/mixed; boundary=b",
            "--b\r\n\r\nHTTP/1.1 200 OK\r\nX-Padding: " + QByteArray(70000, 'a') + "\r\n\r\n{\"id\":\"A\"}\r\n--b--",
            {}, 0, "gmailbatch: Response part header was too large" }));

TEST(MultipartBatchResponse, ReadsTheBoundaryAsAMimeParameter)
{
    // A semicolon inside quotes belongs to the value, and spaces around an unquoted value are
    // dropped. Of two boundaries the last one counts. An empty value gives nullopt just like a
    // missing one, so a caller has one case to handle.
    const std::pair<const char *, std::optional<QByteArray>> cases[] = {
        { "multipart/mixed; boundary=batch_X", "batch_X" },
        { "multipart/mixed; boundary=\"batch X\"", "batch X" },
        { "multipart/mixed; boundary=  batch_X  ;charset=UTF-8", "batch_X" },
        { "multipart/mixed; boundary=\"a;b\"; charset=UTF-8", "a;b" },
        { "multipart/mixed; boundary=first; boundary=second", "second" },
        { "multipart/mixed; boundary=", std::nullopt },
        { "multipart/mixed", std::nullopt },
    };
    for (const auto &[contentType, boundary] : cases)
        EXPECT_EQ(MultipartBatchResponse::boundaryOf(contentType), boundary) << contentType;
}

TEST(RawHttpResponse, ReadsStatusHeadersAndBodyAndRefusesMalformedLines)
{
    // Line ends are mixed on purpose: the status line ends in a bare LF, the next line in CRLF.
    // The value "  30 " is trimmed to "30", and a header with nothing after its colon is kept with
    // an empty value.
    const RawHttpReading read
        = RawHttpResponse::read("HTTP/1.1 429 Too Many Requests\nRetry-After:  30 \r\nX-Empty:\n\n{}");
    ASSERT_EQ(read.outcome, RawHttpResponse::Outcome::Read);
    EXPECT_EQ(read.response.status, 429);
    ASSERT_EQ(read.response.headers.size(), 2);
    EXPECT_EQ(read.response.headers[0], (std::pair<QByteArray, QByteArray>("Retry-After", "30")));
    EXPECT_EQ(read.response.headers[1].second, "");
    ASSERT_TRUE(read.response.body);
    EXPECT_EQ(read.response.body->toByteArray(), "{}");

    // Neither a minor version nor a reason phrase is required. Without the blank line after the
    // headers the response is still readable, but its body is absent, which is not the same as
    // empty.
    const RawHttpReading noBody = RawHttpResponse::read("HTTP/2 204\r\nA: b\r\n");
    ASSERT_EQ(noBody.outcome, RawHttpResponse::Outcome::Read);
    EXPECT_EQ(noBody.response.status, 204);
    EXPECT_FALSE(noBody.response.body) << "the header block never ends";

    // The status has to be exactly three digits and not start with 0, so 20, 2000, 099 and 000 are
    // refused. A space must separate it from the version, and a header needs a colon and a name
    // that is not empty and has no space in it. One bad line refuses the whole response, even if
    // the rest is well formed.
    const char *const malformed[] = {
        "HTTP/1.1 20 OK\r\n\r\n{}",
        "HTTP/1.1 2000 OK\r\n\r\n{}",
        "HTTP/1.1 099 OK\r\n\r\n{}",
        "HTTP/1.1 000\r\n\r\n{}",
        "HTTPS/1.1 200 OK\r\n\r\n{}",
        "HTTP/1.1200 OK\r\n\r\n{}",
        "HTTP/1.1 200 OK\r\nno colon\r\n\r\n{}",
        "HTTP/1.1 200 OK\r\n: empty name\r\n\r\n{}",
        "HTTP/1.1 200 OK\r\nBad Name: x\r\n\r\n{}",
        "",
    };
    for (const char *bytes : malformed)
        EXPECT_EQ(RawHttpResponse::read(bytes).outcome, RawHttpResponse::Outcome::Malformed) << bytes;
}

TEST(HttpTaskResult, FindsAnAnswersHeaderWhateverItsCase)
{
    HttpTaskResult result;
    // The same name in two spellings: the first entry wins for either spelling asked for, even
    // when the second matches it letter by letter. A header that is not there gives nullopt, not
    // an empty value.
    result.headers = { { "content-type", "multipart/mixed; boundary=b" }, { "Content-Type", "second" } };
    EXPECT_EQ(result.header("Content-Type"), "multipart/mixed; boundary=b");
    EXPECT_EQ(result.header("CONTENT-TYPE"), "multipart/mixed; boundary=b");
    EXPECT_EQ(result.header("Content-Length"), std::nullopt);
}
