// The drafts list's read: every stored draft read back as a value with
// Cache::fetchAll and its snippet taken as a row does, beside a bare
// prepared select of the same rows decoded into values and the markup of
// each body stripped, on the same store file in the same run.
#include "BenchConfiguration.h"
#include "BenchSize.h"
#include "BenchSupport.h"

#include "Base/Network/Session.h"
#include "Base/Store/Cache.h"
#include "Base/Store/CoreDataStackManager.h"
#include "Configuration/CoreManager.h"
#include "Drafts/Draft.h"
#include "SupportingFiles/HtmlTextHelpers.h"
#include "User/User.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <random>
#include <vector>

using namespace orvanta;

namespace {

const long draftCount = bench::benchSize(10000, 500);

std::vector<Draft> generateDrafts(long n)
{
    std::mt19937 random(7);
    const QStringList words = QString("thanks for the notes on the plan we should meet next week about budget "
                                      "schedule invoice agenda draft review numbers team offsite")
                                  .split(' ');
    const auto paragraph = [&](int length) {
        QString text = QStringLiteral("<p>");
        while (text.size() < length) {
            text += words[int(random() % words.size())];
            text += random() % 9 == 0 ? QStringLiteral(" <b>&amp;</b> ") : QStringLiteral(" ");
        }
        return text + QStringLiteral("</p>");
    };
    std::vector<Draft> drafts;
    drafts.reserve(std::size_t(n));
    const QDateTime base(QDate(2024, 3, 1), QTime(9, 0), Qt::UTC);
    for (long i = 0; i < n; ++i) {
        Draft draft;
        draft.id = QStringLiteral("draft-%1").arg(i);
        draft.accountId = QStringLiteral("a1");
        draft.to = { QStringLiteral("Bo Park <bo%1@example.invalid>").arg(i % 50) };
        draft.subject = QStringLiteral("Draft number %1").arg(i);
        const int size = 2048 + int(random() % (18 * 1024));
        draft.body = paragraph(size) + QStringLiteral("<div id=\"osignature\"><div>-- <br>Ada</div></div>");
        if (i % 2 == 0) {
            draft.threadId = QStringLiteral("thread-%1").arg(i);
            draft.history
                = QStringLiteral("<div class=\"gmail_extra\">") + paragraph(size / 2) + QStringLiteral("</div>");
        }
        draft.updatedDate = base.addSecs(i);
        draft.createdDate = draft.updatedDate;
        draft.resolveDate = draft.updatedDate;
        drafts.push_back(std::move(draft));
    }
    return drafts;
}

void BM_DraftsList(benchmark::State &state)
{
    qsizetype characters = 0;
    for (auto _ : state) {
        const std::vector<Draft> drafts
            = Cache::sharedInstance().fetchAll<Draft>(Query { .entity = Draft::entityName() });
        for (const Draft &draft : drafts)
            characters += draft.snippet().size();
        benchmark::DoNotOptimize(characters);
    }
    state.SetItemsProcessed(state.iterations() * draftCount);
}

void BM_BareSelect(benchmark::State &state, const QString &path)
{
    bench::RawDatabase database(path, "");
    sqlite3_stmt *select = database.prepare("SELECT * FROM \"Draft\"");
    const int columns = sqlite3_column_count(select);
    int bodyColumn = 0;
    for (int c = 0; c < columns; ++c) {
        if (qstrcmp(sqlite3_column_name(select, c), "body") == 0)
            bodyColumn = c;
    }
    qsizetype characters = 0;
    for (auto _ : state) {
        std::vector<std::vector<QVariant>> rows;
        while (sqlite3_step(select) == SQLITE_ROW)
            rows.push_back(bench::decodeRow(select, columns));
        sqlite3_reset(select);
        for (const std::vector<QVariant> &row : rows)
            characters += stripHTML(row[std::size_t(bodyColumn)].toString()).size();
        benchmark::DoNotOptimize(characters);
    }
    state.SetItemsProcessed(state.iterations() * draftCount);
}

} // namespace

int main(int argc, char **argv)
{
    const bench::TemporaryDataHome home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/config")));
    QCoreApplication application(argc, argv);
    CoreManager::configure(std::make_shared<bench::BenchConfiguration>());
    // The sending account's signature is taken out of every snippet.
    Session::instance().setCurrentUser(std::make_shared<User>(QJsonObject { { "id", "u" },
        { "accounts",
            QJsonArray { QJsonObject { { "id", "a1" }, { "type", "google" }, { "email", "ada@example.invalid" },
                { "signature", "<div>-- <br>Ada</div>" } } } } }));
    if (!Cache::sharedInstance().saveBatch(generateDrafts(draftCount))) {
        std::fprintf(stderr, "the drafts could not be stored\n");
        return 1;
    }
    const QString path = CoreDataStackManager::sharedManager().storeURL().toLocalFile();
    const int repetitions = int(bench::benchSize(5, 2));
    bench::medianOf(benchmark::RegisterBenchmark("drafts_list", BM_DraftsList), benchmark::kMillisecond, repetitions);
    bench::medianOf(
        benchmark::RegisterBenchmark("bare_select", BM_BareSelect, path), benchmark::kMillisecond, repetitions);
    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto time = [&](const char *name) { return reporter.figures[name].realTime; };
    bench::reportFigure("drafts list, " + std::to_string(draftCount)
            + " stored drafts (2-20 KB bodies, half with history) read back and each snippet taken",
        { time("drafts_list"), "ms" }, { time("bare_select"), "ms (bare select, same columns, bodies stripped)" },
        bench::Goal::atMost, 2.00);
    Session::instance().setCurrentUser(nullptr);
    return 0;
}
