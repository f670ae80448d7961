// Reading threads as the service sends them: 10,000 thread objects of 3-5
// message summaries with recipients, attachments and IMAP locations, most
// with a follow-up reminder, parsed with QJsonDocument and read as Thread
// values, beside the QJsonDocument parse alone of the same bytes.
#include "../BenchSize.h"
#include "../BenchSupport.h"

#include "Mail/Thread.h"

#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>
#include <random>

namespace {

using namespace orvanta;

QString isoDate(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(1500000000 + seconds, Qt::UTC).toString(Qt::ISODateWithMs);
}

QByteArray makeThreads(long count)
{
    std::mt19937 random(20170504);
    const char *const names[]
        = { "Ann Lee", "Bob Stone", "Carla Diaz", "Dev Patel", "Eve Moreau", "Fritz M\u00fcller" };
    const auto address = [&](bool named) {
        const QString name = QString::fromUtf8(names[random() % std::size(names)]);
        const QString email = name.section(' ', 0, 0).toLower() + QString::number(random() % 50) + "@example.com";
        return named ? name + " <" + email + ">" : email;
    };
    QJsonArray threads;
    for (long t = 0; t < count; ++t) {
        const QString id = QStringLiteral("5f%1").arg(t, 22, 16, QLatin1Char('0'));
        const qint64 start = qint64(random() % 10000000);
        QJsonArray messages;
        const int messageCount = 3 + int(random() % 3);
        for (int m = 0; m < messageCount; ++m) {
            QJsonArray attachments;
            for (unsigned a = 0; a < random() % 3; ++a) {
                attachments.append(QJsonObject { { "id", id + "-a" + QString::number(a) },
                    { "filename", QStringLiteral("report-%1.pdf").arg(a) }, { "mime", "application/pdf" },
                    { "length", qint64(random() % 5000000) }, { "encoding", "base64" },
                    { "updated", isoDate(start + m * 3600) } });
            }
            messages.append(QJsonObject { { "id", id + "-m" + QString::number(m) }, { "sent", m % 2 == 1 },
                { "read", m + 1 < messageCount }, { "internal", isoDate(start + m * 3600) },
                { "tracks", qint64(random() % 4) }, { "tracked", m == 1 },
                { "snippet", "Thanks for the update on the quarterly numbers, see the attached report before" },
                { "from", address(true) }, { "to", QJsonArray { address(true), address(false) } },
                { "cc", QJsonArray { address(false) } }, { "bcc", QJsonArray() }, { "attachments", attachments },
                { "subject", "Re: Quarterly report" }, { "status", "resolved" }, { "starred", m == 0 },
                { "rfcId", "<" + id + QString::number(m) + "@mail.example.com>" },
                { "imap",
                    QJsonArray { QJsonObject { { "folder", "INBOX" }, { "uid", qint64(1000 + t * 5 + m) },
                        { "uidValidity", qint64(1700000000) } } } } });
        }
        QJsonObject thread { { "id", id }, { "apiId", "api-" + id }, { "account", "acc1" }, { "box", "inbox" },
            { "internal", isoDate(start) }, { "sort", isoDate(start + messageCount * 3600) },
            { "subject", "Quarterly report" }, { "status", "resolved" }, { "messages", messages },
            { "lastSent", isoDate(start + 3600) } };
        if (t % 4 != 0)
            thread.insert("waiting",
                QJsonObject { { "when", isoDate(start + 86400 * 3) }, { "type", "noReply" }, { "whenRelative", 3 } });
        threads.append(thread);
    }
    return QJsonDocument(threads).toJson(QJsonDocument::Compact);
}

long g_count = 0;

const QByteArray &threadBytes()
{
    static const QByteArray bytes = makeThreads(g_count);
    return bytes;
}

void BM_QJsonDocumentParse(benchmark::State &state)
{
    const QByteArray &bytes = threadBytes();
    for (auto _ : state) {
        const QJsonDocument document = QJsonDocument::fromJson(bytes);
        benchmark::DoNotOptimize(document.array().size());
    }
    state.SetItemsProcessed(state.iterations() * g_count);
}

void BM_ThreadsFromJson(benchmark::State &state)
{
    const QByteArray &bytes = threadBytes();
    for (auto _ : state) {
        const QJsonArray array = QJsonDocument::fromJson(bytes).array();
        QList<Thread> threads;
        threads.reserve(array.size());
        for (const QJsonValue &value : array)
            threads.append(Thread(value.toObject()));
        benchmark::DoNotOptimize(threads.data());
    }
    state.SetItemsProcessed(state.iterations() * g_count);
}

} // namespace

int main(int argc, char **argv)
{
    g_count = bench::benchSize(10000, 500);
    (void)threadBytes();

    bench::medianOf(benchmark::RegisterBenchmark("qjson_parse", BM_QJsonDocumentParse), benchmark::kMillisecond, 5);
    bench::medianOf(benchmark::RegisterBenchmark("thread_from_json", BM_ThreadsFromJson), benchmark::kMillisecond, 5);

    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double bare = reporter.figures["qjson_parse"].itemsPerSecond;
    const double threads = reporter.figures["thread_from_json"].itemsPerSecond;
    std::printf("\n%ld service thread objects (%.1f MB of JSON):\n", g_count, double(threadBytes().size()) / 1e6);
    std::printf("  parse + Thread(json): %9.0f threads/s, QJsonDocument parse alone %9.0f threads/s, %.2f of bare "
                "(goal >= 0.33)\n",
        threads, bare, bare > 0 ? threads / bare : 0.0);
    return 0;
}
