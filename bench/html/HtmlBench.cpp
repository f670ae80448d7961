// Text from a realistic HTML mail body and links found in it, in MB/s of the
// body's UTF-8 bytes, beside libxml2 parsing the same bytes into a tree.
#include "../BenchSize.h"

#include "Base/Network/Session.h"
#include "Mail/Message.h"
#include "SupportingFiles/HtmlTextHelpers.h"
#include "SupportingFiles/LinkDetector.h"
#include "User/User.h"

#include <benchmark/benchmark.h>

#include <libxml/HTMLparser.h>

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
    std::mt19937 random(20170305);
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
    while (body.size() < targetBytes) {
        ++block;
        body += "<table role=\"presentation\" width=\"600\" cellpadding=\"0\" cellspacing=\"0\" border=\"0\" "
                "style=\"border-collapse:collapse\"><tr><td class=\"content\" style=\"padding:16px 24px;"
                "font-size:14px;line-height:20px\">";
        body += "<h2 style=\"margin:0 0 8px\">" + sentence(4) + "</h2>";
        for (int p = 0; p < 3; ++p) {
            body += "<p>" + sentence(12 + int(random() % 20)) + " &amp; " + sentence(6)
                + "&nbsp;&mdash; <a href=\"https://news.example.com/articles/" + QByteArray::number(block * 10 + p)
                + "?utm_source=mail&amp;utm_medium=email\" style=\"color:#0a66c2\">" + sentence(3) + "</a>.<br>";
            body += "Questions? Write to support" + QByteArray::number(block)
                + "@example.com or visit "
                  "www.example.org/help.</p>";
        }
        body += "<div class=\"button\"><a href=\"https://app.example.com/r/" + QByteArray::number(block)
            + "\" target=\"_blank\">Open</a></div>";
        body += "<img src=\"https://t.example.com/open.gif?id=" + QByteArray::number(block)
            + "\" width=\"1\" height=\"1\" alt=\"\" style=\"display:block\">";
        body += "</td></tr></table>";
        if (block % 8 == 0)
            body += "<blockquote type=\"cite\"><div>On Monday, Bob &lt;bob@example.net&gt; wrote:</div><div>"
                + sentence(30) + "</div></blockquote>";
    }
    body += "</body></html>";
    return body;
}

const QByteArray &body()
{
    static const QByteArray bytes = makeBody(benchSize(1024 * 1024, 64 * 1024));
    return bytes;
}

const QString &bodyText()
{
    static const QString text = QString::fromUtf8(body());
    return text;
}

void countMegabytes(benchmark::State &state)
{
    state.counters["MB"]
        = benchmark::Counter(double(body().size()) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

void BM_LibXml2BareParse(benchmark::State &state)
{
    xmlInitParser();
    const QByteArray &bytes = body();
    for (auto _ : state) {
        htmlDocPtr document = htmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, "UTF-8",
            HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_RECOVER);
        benchmark::DoNotOptimize(document);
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
    orvanta::Session::instance().setCurrentUser(std::make_shared<orvanta::User>(
        QJsonObject { { "id", "u" }, { "preferences", QJsonObject { { "blockTrackingPixels", true } } } }));
    const QString &text = bodyText();
    for (auto _ : state) {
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
    QString text;
    while (text.size() < bodyText().size())
        text += QStringLiteral("On Monday we met at the caf\u00e9. ");
    for (auto _ : state) {
        orvanta::Message message;
        message.setBodyAndHistory(text, false);
        benchmark::DoNotOptimize(message.body);
    }
    state.counters["MB"] = benchmark::Counter(
        double(text.toUtf8().size()) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_LibXml2BareParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StripHTML)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinkDetector)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MessageBodyChain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistorySplitWithoutQuotation)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
