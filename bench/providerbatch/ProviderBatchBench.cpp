// A Gmail batch answer of 100 full message resources (about 4 MB), and an
// Outlook "$batch" answer of 20 conversation lists of 10 message resources,
// each taken apart into its JSON objects, in MB/s of the answer, beside
// parsing the same embedded bodies alone with QJsonDocument in the same run.
// Goal for both: at least half the bare parse's rate.
#include "BenchSize.h"
#include "BenchSupport.h"

#include "Base/Network/MultipartBatchResponse.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <random>
#include <variant>
#include <vector>

using namespace orvanta;

namespace {

// Builds two synthetic multipart answers from fixed random seeds, then times
// MultipartBatchResponse::parse on each whole answer against QJsonDocument on its JSON bodies
// alone. An Answer keeps both forms of the same data, so the two sides of a pair read identical
// JSON. Each answer sits in a function-local static shared by its two benchmarks and main, which
// turns the measured milliseconds into MB/s and reports the pair. The boundary named in a content
// type is written out again in the delimiters of makeAnswer and makeOutlookAnswer; the two must
// agree, or the answer can't be split.
const QByteArray contentType = "multipart/mixed; boundary=batch_Zq3kf8_AAbb";

// Draws `bytes` characters of text and encodes them as unpadded base64url, so the result is about
// a third longer than the number asked for: 300 bytes become 400 characters, 10000 become 13334.
// The alphabet has no quotes or backslashes, so JSON needs no escapes for it.
QByteArray base64Text(std::mt19937 &random, int bytes)
{
    QByteArray raw(bytes, '\0');
    // The literal holds exactly 16 characters, so the index of 0 to 15 never reaches its
    // terminator. The C++ standard fixes the output of mt19937, so a seed gives the same text with
    // any standard library.
    for (char &c : raw)
        c = char(" etaoinshrdlu\n.,"[random() % 16]);
    return raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// A message resource as Gmail returns it in full: headers, a multipart
// payload with a text and an HTML body, and an attachment stub.
QByteArray messageResource(std::mt19937 &random, int index, int bodyBytes)
{
    QJsonArray headers;
    // "Received" stands twice: the headers go into an array of name and value pairs, where a name
    // may repeat, while an object keyed by name would keep just one.
    const char *const names[] = { "Delivered-To", "Received", "Received", "DKIM-Signature", "From", "To", "Cc",
        "Subject", "Date", "Message-ID", "References", "In-Reply-To", "MIME-Version", "Content-Type" };
    for (const char *name : names) {
        // Draws 60 to 179 bytes, which makes values of 80 to 239 characters.
        headers.append(QJsonObject {
            { "name", name }, { "value", QString::fromLatin1(base64Text(random, 60 + int(random() % 120))) } });
    }
    // "size" is the length before encoding, so "data" is longer than it says. Each call moves the
    // shared generator on, so the two leaves get different text.
    const auto leaf = [&](const char *partId, const char *mime, int size) {
        return QJsonObject { { "partId", partId }, { "mimeType", mime }, { "filename", "" },
            { "headers", QJsonArray { QJsonObject { { "name", "Content-Type" }, { "value", mime } } } },
            { "body", QJsonObject { { "size", size }, { "data", QString::fromLatin1(base64Text(random, size)) } } } };
    };
    // Braced lists are evaluated left to right, which keeps the random draws in a fixed order.
    // With 30000 body bytes the text leaf gets 10000 and the HTML leaf 20000, about 40 KB together
    // once encoded. The PDF part carries an id and a size but no data.
    const QJsonObject payload { { "partId", "" }, { "mimeType", "multipart/mixed" }, { "filename", "" },
        { "headers", headers }, { "body", QJsonObject { { "size", 0 } } },
        { "parts",
            QJsonArray { leaf("0", "text/plain", bodyBytes / 3), leaf("1", "text/html", bodyBytes * 2 / 3),
                QJsonObject { { "partId", "2" }, { "mimeType", "application/pdf" }, { "filename", "report.pdf" },
                    { "body",
                        QJsonObject { { "attachmentId", QString::fromLatin1(base64Text(random, 300)) },
                            { "size", 182044 } } } } } } };
    // The index is padded to 13 hex digits: 10 gives "18c000000000000a". Message and thread share
    // the id, so each message is a thread of its own.
    const QJsonObject message { { "id", QStringLiteral("18c%1").arg(index, 13, 16, QChar('0')) },
        { "threadId", QStringLiteral("18c%1").arg(index, 13, 16, QChar('0')) },
        { "labelIds", QJsonArray { "INBOX", "CATEGORY_UPDATES", "UNREAD" } },
        { "snippet", QString::fromLatin1(base64Text(random, 120)) }, { "historyId", "4827731" },
        { "internalDate", "1702800000000" }, { "payload", payload }, { "sizeEstimate", bodyBytes * 2 } };
    // Compact output has no line breaks, so a boundary can't turn up at the start of a line inside
    // a part.
    return QJsonDocument(message).toJson(QJsonDocument::Compact);
}

// `embedded` holds, in order, the same JSON bytes that `body` wraps in its parts; the bare parse
// reads these and so skips all the multipart work.
struct Answer {
    QByteArray body;
    std::vector<QByteArray> embedded;
};

Answer makeAnswer(int parts, int bodyBytes)
{
    std::mt19937 random(20231217);
    Answer answer;
    for (int i = 0; i < parts; ++i) {
        const QByteArray json = messageResource(random, i, bodyBytes);
        answer.embedded.push_back(json);
        // Each part nests two header blocks: the part's own, a blank line, then a whole HTTP
        // response with status line, headers and another blank line before the JSON. The CRLF
        // after the JSON belongs to the next delimiter, not to the body.
        answer.body += "--batch_Zq3kf8_AAbb\r\nContent-Type: application/http\r\nContent-ID: <response-"
            + QByteArray::number(i) + ">\r\n\r\nHTTP/1.1 200 OK\r\nContent-Type: application/json; charset=UTF-8\r\n"
            + "Vary: Origin\r\nVary: X-Origin\r\nVary: Referer\r\n\r\n" + json + "\r\n";
    }
    // The two trailing dashes mark the end of the multipart body.
    answer.body += "--batch_Zq3kf8_AAbb--\r\n";
    return answer;
}

const Answer &answer()
{
    // Made on the first call and kept. The benchmarks call this before their timed loops, so
    // building the answer is not measured.
    static const Answer made = makeAnswer(100, int(bench::benchSize(30000, 2000)));
    return made;
}

const QByteArray outlookContentType = "multipart/mixed; boundary=batchresponse_5e1f0c3a-77d2-4b0e";

// One conversation list as Outlook answers the provider's embedded GET:
// "value" with the messages, their bodies and attachments' metadata.
QByteArray conversationList(std::mt19937 &random, int conversation, int messages, int bodyBytes)
{
    const QString conversationId = QStringLiteral("AAQkADAwATM0MDAAMS1iNTcwLWI2NTEtMDACLTAwCgAQA%1").arg(conversation);
    // Each call draws a new name and address, so Sender and From of one message are drawn
    // separately too.
    const auto person = [&] {
        return QJsonObject { { "EmailAddress",
            QJsonObject { { "Name", QString::fromLatin1(base64Text(random, 12)) },
                { "Address", QString::fromLatin1(base64Text(random, 9)) + "@contoso.example" } } } };
    };
    QJsonArray value;
    for (int i = 0; i < messages; ++i) {
        // The "x" keeps the numbers apart: conversation 1 with message 12 ends in "1x12",
        // conversation 11 with message 2 in "11x2".
        const QString id
            = QStringLiteral("AAMkADAwATM0MDAAMS1iNTcwLWI2NTEtMDACLTAwCgBGAAAD%1x%2").arg(conversation).arg(i);
        // QJsonObject sorts its keys, so the JSON comes out in key order and not in the order
        // written here; the order here still decides which random draw goes to which field.
        value.append(
            QJsonObject { { "@odata.id", "https://outlook.office.com/api/beta/Users('x')/Messages('" + id + "')" },
                { "@odata.etag", "W/\"CQAAABYAAAB\"" }, { "Id", id }, { "ConversationId", conversationId },
                { "CreatedDateTime", "2023-12-17T09:12:45Z" }, { "ReceivedDateTime", "2023-12-17T09:12:46Z" },
                { "Subject", QString::fromLatin1(base64Text(random, 48)) },
                { "BodyPreview", QString::fromLatin1(base64Text(random, 180)) },
                { "Body",
                    QJsonObject { { "ContentType", "HTML" },
                        { "Content", QString::fromLatin1(base64Text(random, bodyBytes)) } } },
                { "Sender", person() }, { "From", person() }, { "ToRecipients", QJsonArray { person(), person() } },
                { "CcRecipients", QJsonArray { person() } }, { "BccRecipients", QJsonArray {} },
                { "ReplyTo", QJsonArray {} }, { "HasAttachments", true },
                { "InternetMessageId", "<" + QString::fromLatin1(base64Text(random, 30)) + "@contoso.example>" },
                { "Attachments",
                    QJsonArray { QJsonObject { { "@odata.type", "#Microsoft.OutlookServices.FileAttachment" },
                        { "Id", QString::fromLatin1(base64Text(random, 90)) }, { "Name", "report.pdf" },
                        { "ContentType", "application/pdf" }, { "Size", 182044 }, { "IsInline", false },
                        { "ContentId", QJsonValue::Null } } } } });
    }
    return QJsonDocument(
        QJsonObject {
            { "@odata.context", "https://outlook.office.com/api/beta/$metadata#Me/Messages" }, { "value", value } })
        .toJson(QJsonDocument::Compact);
}

Answer makeOutlookAnswer(int parts, int messages, int bodyBytes)
{
    std::mt19937 random(20231218);
    Answer answer;
    for (int i = 0; i < parts; ++i) {
        const QByteArray json = conversationList(random, i, messages, bodyBytes);
        answer.embedded.push_back(json);
        // Unlike the parts of makeAnswer, these have no Content-ID, and the inner Content-Type has
        // several parameters after the media type.
        answer.body
            += "--batchresponse_5e1f0c3a-77d2-4b0e\r\nContent-Type: application/http\r\n"
               "Content-Transfer-Encoding: binary\r\n\r\nHTTP/1.1 200 OK\r\n"
               "Content-Type: application/json;odata.metadata=minimal;odata.streaming=true;IEEE754Compatible=false;"
               "charset=utf-8\r\nOData-Version: 4.0\r\n\r\n"
            + json + "\r\n";
    }
    answer.body += "--batchresponse_5e1f0c3a-77d2-4b0e--\r\n";
    return answer;
}

const Answer &outlookAnswer()
{
    // At 15000 body bytes, each of the 200 messages has 20000 characters of content, about 4 MB in
    // all, close to the Gmail answer.
    static const Answer made = makeOutlookAnswer(20, 10, int(bench::benchSize(15000, 1000)));
    return made;
}

void BM_OutlookBatchParse(benchmark::State &state)
{
    const Answer &a = outlookAnswer();
    for (auto _ : state) {
        const auto parsed
            = MultipartBatchResponse::parse(QStringLiteral("microsoftbatch: "), outlookContentType, a.body);
        // std::get throws if parse returned its other alternative, so a failed parse can't pass as
        // a fast one. The 20 repeats the part count given in outlookAnswer() and must change with
        // it.
        if (std::get<MultipartBatchResponse>(parsed).parts.size() != 20)
            state.SkipWithError("parts lost");
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(state.iterations() * a.body.size());
}

void BM_OutlookBareJsonParse(benchmark::State &state)
{
    const Answer &a = outlookAnswer();
    for (auto _ : state) {
        for (const QByteArray &json : a.embedded) {
            const QJsonDocument document = QJsonDocument::fromJson(json);
            benchmark::DoNotOptimize(document);
        }
    }
    // Counts the whole answer, envelope included, though only the JSON was read. With the same
    // byte count on both sides, the ratio of the rates is purely the ratio of the times.
    state.SetBytesProcessed(state.iterations() * a.body.size());
}

void BM_BatchParse(benchmark::State &state)
{
    const Answer &a = answer();
    for (auto _ : state) {
        const auto parsed = MultipartBatchResponse::parse(QStringLiteral("gmailbatch: "), contentType, a.body);
        // The 100 must match the part count given in answer().
        if (std::get<MultipartBatchResponse>(parsed).parts.size() != 100)
            state.SkipWithError("parts lost");
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(state.iterations() * a.body.size());
}

void BM_BareJsonParse(benchmark::State &state)
{
    const Answer &a = answer();
    for (auto _ : state) {
        for (const QByteArray &json : a.embedded) {
            const QJsonDocument document = QJsonDocument::fromJson(json);
            benchmark::DoNotOptimize(document);
        }
    }
    state.SetBytesProcessed(state.iterations() * a.body.size());
}

} // namespace

int main(int argc, char **argv)
{
    // main looks the results up by these names, and its rate calculation relies on the times being
    // in milliseconds.
    bench::medianOf(benchmark::RegisterBenchmark("batch_parse", BM_BatchParse), benchmark::kMillisecond, 5);
    bench::medianOf(benchmark::RegisterBenchmark("bare_json_parse", BM_BareJsonParse), benchmark::kMillisecond, 5);
    bench::medianOf(
        benchmark::RegisterBenchmark("outlook_batch_parse", BM_OutlookBatchParse), benchmark::kMillisecond, 5);
    bench::medianOf(
        benchmark::RegisterBenchmark("outlook_bare_json_parse", BM_OutlookBareJsonParse), benchmark::kMillisecond, 5);

    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double answerMB = double(answer().body.size()) / 1e6;
    // 4 MB in 20 ms gives 4 / 0.02 = 200 MB/s. A time of zero gives a rate of 0 instead of a
    // division by zero.
    const auto rate = [&](const char *name, double megabytes) {
        const double milliseconds = reporter.figures[name].realTime;
        return milliseconds > 0 ? megabytes / (milliseconds / 1e3) : 0.0;
    };
    const double parse = rate("batch_parse", answerMB);
    const double bare = rate("bare_json_parse", answerMB);
    bench::reportFigure("Gmail batch answer of 100 message resources taken apart", { parse, "MB/s" },
        { bare, "MB/s (the bare JSON parse of its bodies)" }, bench::Goal::atLeast, 0.50);

    // The same object the benchmarks parsed, so size and time belong together.
    const double outlookMB = double(outlookAnswer().body.size()) / 1e6;
    const double outlookParse = rate("outlook_batch_parse", outlookMB);
    const double outlookBare = rate("outlook_bare_json_parse", outlookMB);
    bench::reportFigure("Outlook batch answer of 20 conversations of 10 messages taken apart", { outlookParse, "MB/s" },
        { outlookBare, "MB/s (the bare JSON parse of its bodies)" }, bench::Goal::atLeast, 0.50);
    return 0;
}
