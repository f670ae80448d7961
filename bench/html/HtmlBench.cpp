// Text from a realistic HTML mail body and links found in it, in MB/s of the
// body's UTF-8 bytes, beside libxml2 parsing the same bytes into a tree; then
// messages built from a Gmail resource beside the body chain alone on its HTML
// part, the figure with a goal.
#include "../BenchSize.h"
#include "../BenchSupport.h"

#include "Base/Network/Session.h"
#include "Mail/Records/Message.h"
#include "Mail/Records/ThreadMessage.h"
#include "SupportingFiles/HtmlTextHelpers.h"
#include "SupportingFiles/LinkDetector.h"
#include "User/User.h"

#include <benchmark/benchmark.h>

#include <libxml/HTMLparser.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <random>

namespace {

using orvanta::bench::benchSize;

// A newsletter-style body as mail programs send it: a style sheet, layout
// tables with inline styles, paragraphs with entities and non-ASCII text,
// links and addresses, tracking images, and a quoted reply.
QByteArray makeBody(long targetBytes)
{
    // A fixed seed, restarted on every call, makes each body repeat exactly from run to run of the
    // same build, so figures can be compared. The short Gmail body opens with the same blocks as
    // the large one.
    std::mt19937 random(20170305);
    // Some words take more bytes than characters in UTF-8: "caf\xc3\xa9" is five bytes but four
    // characters. That is why rates are counted from the bytes and not from a QString's length.
    const char *const words[] = { "order", "receipt", "shipping", "caf\xc3\xa9", "M\xc3\xbcnchen",
        "\xe6\x97\xa5\xe6\x9c\xac", "account", "update", "please", "review", "the", "attached", "invoice", "today",
        "we", "your", "team", "meeting", "schedule", "\xe2\x80\x94" };
    const auto sentence = [&](int length) {
        QByteArray text;
        for (int i = 0; i < length; ++i) {
            if (i)
                text += ' ';
            text += words[random() % std::size(words)];
        }
        return text;
    };

    QByteArray body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style type=\"text/css\">"
                      "body{margin:0;padding:0}table td{font-family:Arial,sans-serif;color:#333333}"
                      ".button a{background:#0a66c2;color:#fff!important}</style></head><body>";
    int block = 0;
    // The size is tested only between blocks, so the body is never cut inside a tag. It ends past
    // the target by up to one block, one quoted reply and the closing tags.
    while (body.size() < targetBytes) {
        ++block;
        body += "<table role=\"presentation\" width=\"600\" cellpadding=\"0\" cellspacing=\"0\" border=\"0\" "
                "style=\"border-collapse:collapse\"><tr><td class=\"content\" style=\"padding:16px 24px;"
                "font-size:14px;line-height:20px\">";
        body += "<h2 style=\"margin:0 0 8px\">" + sentence(4) + "</h2>";
        for (int p = 0; p < 3; ++p) {
            // With p below 3, block * 10 + p gives every link its own number: block 3 links to
            // articles 30, 31 and 32. The ampersand in the address is written as an entity, as
            // HTML source has it.
            body += "<p>" + sentence(12 + int(random() % 20)) + " &amp; " + sentence(6)
                + "&nbsp;&mdash; <a href=\"https://news.example.com/articles/" + QByteArray::number(block * 10 + p)
                + "?utm_source=mail&amp;utm_medium=email\" style=\"color:#0a66c2\">" + sentence(3) + "</a>.<br>";
            // The mail address and the www host stand as plain text outside any anchor, so they
            // can be found only by scanning the words.
            body += "Questions? Write to support" + QByteArray::number(block)
                + "@example.com or visit "
                  "www.example.org/help.</p>";
        }
        body += "<div class=\"button\"><a href=\"https://app.example.com/r/" + QByteArray::number(block)
            + "\" target=\"_blank\">Open</a></div>";
        body += "<img src=\"https://t.example.com/open.gif?id=" + QByteArray::number(block)
            + "\" width=\"1\" height=\"1\" alt=\"\" style=\"display:block\">";
        body += "</td></tr></table>";
        // Blocks 8, 16, 24 and so on are followed by a quoted reply with an "On ... wrote:" line,
        // which gives the history split something to recognise inside the body.
        if (block % 8 == 0)
            body += "<blockquote type=\"cite\"><div>On Monday, Bob &lt;bob@example.net&gt; wrote:</div><div>"
                + sentence(30) + "</div></blockquote>";
    }
    body += "</body></html>";
    return body;
}

const QByteArray &body()
{
    // Built on the first call and shared from then on. The benchmarks ask for it before their
    // timed loops, otherwise the first iteration would also pay for generating it.
    static const QByteArray bytes = makeBody(benchSize(1024 * 1024, 64 * 1024));
    return bytes;
}

const QString &bodyText()
{
    // The UTF-8 is decoded once here, so the text benchmarks start from a ready QString and the
    // conversion stays out of their time, although their rate still counts UTF-8 bytes.
    static const QString text = QString::fromUtf8(body());
    return text;
}

void countMegabytes(benchmark::State &state)
{
    // kIsRate divides the total by the run's time. A body of 1,048,576 bytes over 100 iterations
    // is 104.9 MB, and if those took 2 seconds the counter shows 52.4. The name "MB" is what main
    // looks up.
    state.counters["MB"]
        = benchmark::Counter(double(body().size()) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

void BM_LibXml2BareParse(benchmark::State &state)
{
    // The library's one-time set-up happens before the loop, so the first parse is not charged for
    // it.
    xmlInitParser();
    const QByteArray &bytes = body();
    for (auto _ : state) {
        // The encoding is given outright, so the parser need not work it out from the meta tag.
        // Errors and warnings are silenced because printing them would be timed too.
        htmlDocPtr document = htmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, "UTF-8",
            HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_RECOVER);
        benchmark::DoNotOptimize(document);
        // Freeing belongs to the measured work: each iteration builds a tree and tears it down,
        // and without this line memory would grow with every pass.
        xmlFreeDoc(document);
    }
    countMegabytes(state);
}

void BM_StripHTML(benchmark::State &state)
{
    const QString &text = bodyText();
    for (auto _ : state) {
        QString stripped = orvanta::stripHTML(text);
        benchmark::DoNotOptimize(stripped);
    }
    countMegabytes(state);
}

void BM_LinkDetector(benchmark::State &state)
{
    const QString &text = bodyText();
    qsizetype links = 0;
    for (auto _ : state) {
        const auto matches = orvanta::LinkDetector::matches(text);
        // The text is the same in every iteration, so the last count stands for all of them and
        // can be reported once after the loop.
        links = matches.size();
        benchmark::DoNotOptimize(links);
    }
    state.counters["links"] = double(links);
    countMegabytes(state);
}

// The whole clean-up of a received body: history split, unsubscribe search,
// sanitising with the allow-list filter, tracking pixels (the user's switch
// on) and the rebuilt document.
void BM_MessageBodyChain(benchmark::State &state)
{
    // processBody takes no settings as arguments, so the tracking pixel switch is passed through
    // the session's current user. It must be set before the loop and is cleared after it, so that
    // later benchmarks do not inherit this user.
    orvanta::Session::instance().setCurrentUser(std::make_shared<orvanta::User>(
        QJsonObject { { "id", "u" }, { "preferences", QJsonObject { { "blockTrackingPixels", true } } } }));
    const QString &text = bodyText();
    for (auto _ : state) {
        // Each pass needs a new message. Processing one message again would start from its already
        // cleaned body and measure different work.
        orvanta::Message message;
        message.subject = QStringLiteral("Re: news");
        message.setBodyAndHistory(text, false);
        message.processBody();
        benchmark::DoNotOptimize(message.body);
    }
    orvanta::Session::instance().setCurrentUser(nullptr);
    countMegabytes(state);
}

// A body full of "On " with no "wrote:" anywhere: the history split stays one
// pass over the text.
void BM_HistorySplitWithoutQuotation(benchmark::State &state)
{
    // The sentence is 30 UTF-16 units long, and copies are added until the text is at least as
    // long as the shared body, which makes the two inputs alike in length.
    QString text;
    while (text.size() < bodyText().size())
        text += QStringLiteral("On Monday we met at the caf\u00e9. ");
    for (auto _ : state) {
        orvanta::Message message;
        // processBody is left out on purpose: only the split is timed here, not the sanitising
        // that follows it in the full chain.
        message.setBodyAndHistory(text, false);
        benchmark::DoNotOptimize(message.body);
    }
    // countMegabytes would use the size of the shared body, so this text's own bytes are counted
    // instead. Each sentence is 31 bytes in UTF-8, one more than its length, because of the
    // accented letter.
    state.counters["MB"] = benchmark::Counter(
        double(text.toUtf8().size()) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

// A Gmail message resource of about 50 KB as the interface sends a
// newsletter: the full header set, a multipart/alternative body (plain text
// and HTML, base64url) inside multipart/mixed, and a PDF attachment part.
struct GmailResource {
    QJsonObject resource;
    QString html; // the HTML part, decoded
    // Length of the resource as compact JSON, used for the label and the resourceKB counter and
    // not for any rate.
    qsizetype bytes = 0;
};

QString base64Url(const QByteArray &bytes)
{
    // Only the two alphabet characters that differ in the URL form change; the trailing equals
    // signs stay, so one byte still becomes four characters. The result is pure ASCII, which
    // Latin-1 converts exactly.
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding));
}

QJsonObject gmailHeader(const char *name, const QString &value)
{
    return QJsonObject { { "name", name }, { "value", value } };
}

const GmailResource &gmailResource()
{
    // Made once, on first use. Both Gmail benchmarks fetch it before their loops, so neither
    // generating the mail nor encoding it is timed.
    static const GmailResource made = [] {
        GmailResource made;
        const QByteArray html = makeBody(30 * 1024);
        // The cut is made on the QString before encoding, so it cannot split a UTF-8 sequence. The
        // part can therefore be longer than 6,144 bytes, as each accented letter adds one byte and
        // each of the Japanese characters two.
        const QByteArray plain = orvanta::stripHTML(QString::fromUtf8(html)).left(6 * 1024).toUtf8();
        // The same HTML that goes encoded into the resource is kept decoded, so both benchmarks
        // run the body chain on identical input.
        made.html = QString::fromUtf8(html);
        const QJsonArray headers {
            gmailHeader("Delivered-To", "ann@example.com"),
            gmailHeader("Received", "from mail.example.net (mail.example.net. [192.0.2.10]) by mx.google.com"),
            gmailHeader("DKIM-Signature", "v=1; a=rsa-sha256; c=relaxed/relaxed; d=example.net; s=s1; bh=abc="),
            gmailHeader("From", "\"News, Example\" <news@example.net>"),
            gmailHeader("To", "Ann <ann@example.com>, bob@example.com"),
            gmailHeader("Cc", "Carol <carol@example.com>"),
            gmailHeader("Reply-To", "replies@example.net"),
            gmailHeader("Subject", "Your weekly update \u2014 M\u00fcnchen edition"),
            gmailHeader("Date", "Tue, 5 Mar 2024 09:30:00 +0100"),
            gmailHeader("Message-ID", "<20240305093000.12345@mail.example.net>"),
            gmailHeader("List-Unsubscribe",
                "<mailto:unsubscribe@example.net?subject=stop>, <https://example.net/unsubscribe?u=123>"),
            gmailHeader("MIME-Version", "1.0"),
            gmailHeader("Content-Type", "multipart/mixed; boundary=\"outer\""),
        };
        // A container carries no data and has size 0; its content is in its parts. In the two
        // leaves, size counts the decoded bytes, not the longer base64url text next to it.
        const QJsonObject alternative {
            { "partId", "0" },
            { "mimeType", "multipart/alternative" },
            { "filename", "" },
            { "body", QJsonObject { { "size", 0 } } },
            { "parts",
                QJsonArray {
                    QJsonObject { { "partId", "0.0" }, { "mimeType", "text/plain" }, { "filename", "" },
                        { "headers", QJsonArray { gmailHeader("Content-Type", "text/plain; charset=\"UTF-8\"") } },
                        { "body", QJsonObject { { "size", plain.size() }, { "data", base64Url(plain) } } } },
                    QJsonObject { { "partId", "0.1" }, { "mimeType", "text/html" }, { "filename", "" },
                        { "headers", QJsonArray { gmailHeader("Content-Type", "text/html; charset=\"UTF-8\"") } },
                        { "body", QJsonObject { { "size", html.size() }, { "data", base64Url(html) } } } },
                } },
        };
        // The attachment is present only as an id and a size, without its data, so its 84,211
        // bytes add nothing to the resource or to the work of reading it.
        const QJsonObject pdf {
            { "partId", "1" },
            { "mimeType", "application/pdf" },
            { "filename", "statement-2024-03.pdf" },
            { "headers",
                QJsonArray { gmailHeader("Content-Type", "application/pdf; name=\"statement-2024-03.pdf\""),
                    gmailHeader("Content-Disposition", "attachment; filename=\"statement-2024-03.pdf\""),
                    gmailHeader("Content-Transfer-Encoding", "base64") } },
            { "body", QJsonObject { { "attachmentId", QString(400, u'A') }, { "size", 84211 } } },
        };
        // The date is in milliseconds: 1709627400000 is 08:30 UTC on 5 March 2024, the same moment
        // as the Date header's 09:30 +0100 and the time in gmailSummary.
        made.resource = QJsonObject {
            { "id", "18e0a1b2c3d4e5f6" },
            { "threadId", "18e0a1b2c3d4e5f0" },
            { "labelIds", QJsonArray { "UNREAD", "CATEGORY_UPDATES", "INBOX" } },
            { "snippet", "Your weekly update &mdash; order receipt shipping" },
            { "historyId", "123456" },
            { "internalDate", "1709627400000" },
            { "sizeEstimate", 152345 },
            { "payload",
                QJsonObject { { "partId", "" }, { "mimeType", "multipart/mixed" }, { "filename", "" },
                    { "headers", headers }, { "body", QJsonObject { { "size", 0 } } },
                    { "parts", QJsonArray { alternative, pdf } } } },
        };
        made.bytes = QJsonDocument(made.resource).toJson(QJsonDocument::Compact).size();
        return made;
    }();
    return made;
}

const orvanta::ThreadMessage &gmailSummary()
{
    // The message id and thread id repeat those in the resource, so the summary and the resource
    // describe one message. Keep them equal when changing either.
    static const orvanta::ThreadMessage summary(
        QJsonObject { { "id", "18e0a1b2c3d4e5f6" }, { "read", false }, { "internal", "2024-03-05T08:30:00.000Z" } },
        "box1", "t1", QString("18e0a1b2c3d4e5f0"));
    return summary;
}

void signInForChain()
{
    // Both Gmail benchmarks must run with the same user settings, or their ratio would compare
    // different amounts of cleaning. The caller clears the user afterwards.
    orvanta::Session::instance().setCurrentUser(std::make_shared<orvanta::User>(
        QJsonObject { { "id", "u" }, { "preferences", QJsonObject { { "blockTrackingPixels", true } } } }));
}

// Messages per second from the resource: JSON reading, base64url decoding,
// the MIME walk and the body chain.
void BM_GmailResourceMessage(benchmark::State &state)
{
    signInForChain();
    const GmailResource &resource = gmailResource();
    for (auto _ : state) {
        // The resource is already a QJsonObject, so its reading here means looking up values;
        // parsing JSON text is not part of the figure.
        orvanta::Message message = orvanta::Message::fromGmailResponse(resource.resource, gmailSummary());
        benchmark::DoNotOptimize(message.body);
    }
    orvanta::Session::instance().setCurrentUser(nullptr);
    state.counters["messages"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["resourceKB"] = double(resource.bytes) / 1024.0;
}

// The chain alone on the same message's HTML body, the reference for the above.
void BM_GmailResourceBodyChainAlone(benchmark::State &state)
{
    signInForChain();
    const GmailResource &resource = gmailResource();
    for (auto _ : state) {
        orvanta::Message message;
        message.subject = QStringLiteral("Your weekly update");
        // The HTML goes in directly, so no base64url decoding and no walk through the parts is
        // timed.
        message.setBodyAndHistory(resource.html, false);
        message.processBody();
        benchmark::DoNotOptimize(message.body);
    }
    orvanta::Session::instance().setCurrentUser(nullptr);
    // The counter needs the same name as in BM_GmailResourceMessage, because main reads both
    // through one lookup.
    state.counters["messages"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

// main finds the figures by these function names written as strings, so renaming a benchmark means
// changing its string there as well.
BENCHMARK(BM_LibXml2BareParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StripHTML)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinkDetector)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MessageBodyChain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistorySplitWithoutQuotation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GmailResourceMessage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GmailResourceBodyChainAlone)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    // The reporter collects the figures during the run and is read again below, so it has to live
    // until the last reportFigure.
    orvanta::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // The resource's own reading (JSON, base64url, the MIME walk) may cost
    // at most a fifth of what the body chain on its HTML part costs.
    const auto rate = [&](const char *name) { return reporter.figures[name].counters["messages"]; };
    orvanta::bench::reportFigure(
        "messages from a " + std::to_string(gmailResource().bytes / 1024) + " KB multipart Gmail resource",
        { rate("BM_GmailResourceMessage"), "messages/s" },
        { rate("BM_GmailResourceBodyChainAlone"), "messages/s (the body chain alone on its HTML part)" },
        orvanta::bench::Goal::atLeast, 0.80);
    // The whole clean-up of a received body parses it with libxml2 and then
    // does more; at least half the bare parse's rate is what it may cost.
    const auto megabytes = [&](const char *name) { return reporter.figures[name].counters["MB"]; };
    // Both rates count the same body's bytes, so their ratio is purely one of time. If the bare
    // parse reached 200 MB/s, the clean-up would need 100 MB/s to meet the goal.
    orvanta::bench::reportFigure("a received body's whole clean-up", { megabytes("BM_MessageBodyChain"), "MB/s" },
        { megabytes("BM_LibXml2BareParse"), "MB/s (libxml2's bare parse of the same HTML)" },
        orvanta::bench::Goal::atLeast, 0.50);
    return 0;
}
