// The drafts list's read: every stored draft read back as a value with
// Cache::fetchAll and its snippet taken as a row does, beside a bare
// prepared select of the same rows decoded into values and the markup of
// each body stripped, on the same store file in the same run.
//
// The composer's autosave: DraftStore::save() of a 200 KB body with a
// signature, inline images and link-preview cards (the parse, the three
// clean-ups, the compare and the local write) on the main thread, beside a
// parse and serialisation of the same body with HtmlDocument and a bare
// Cache::save of the draft.
#include "BenchConfiguration.h"
#include "BenchSize.h"
#include "BenchSupport.h"

#include "Base/Network/API.h"
#include "Base/Network/Session.h"
#include "Base/Store/Cache.h"
#include "Base/Store/CoreDataStackManager.h"
#include "Configuration/CoreManager.h"
#include "Drafts/Draft.h"
#include "Drafts/DraftStore.h"
#include "Drafts/DraftSync.h"
#include "KeyValue/KeyValueStore.h"
#include "Observables/PublishSubject.h"
#include "SupportingFiles/HtmlDocument.h"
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

// Fills a store in a temporary home with generated drafts, then times two pairs of benchmarks
// against it: reading the whole list beside a bare select of the same file, and saving one large
// draft through DraftStore beside a plain parse, serialise and save. main() does all the
// preparation first, because the benchmarks take the store, the file path and the typed draft as
// they find them. The list pair is registered ahead of the save pair, which writes a further draft
// to the same store. The medians collected by the reporter are then compared pair by pair.
const long draftCount = bench::benchSize(10000, 500);

// The fixed seed gives the same words, sizes and markup in every run, so figures of different runs
// rest on the same rows.
std::vector<Draft> generateDrafts(long n)
{
    std::mt19937 random(7);
    const QStringList words = QString("thanks for the notes on the plan we should meet next week about budget "
                                      "schedule invoice agenda draft review numbers team offsite")
                                  .split(' ');
    // Adds words until the text, its opening tag included, has at least `length` characters, so
    // the result runs over by part of the last word and the closing tag. About one gap in nine is
    // a bold entity, which gives the stripping both tags and an entity to deal with.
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
    // Draft i is dated i seconds after this, so no two drafts share a date.
    const QDateTime base(QDate(2024, 3, 1), QTime(9, 0), Qt::UTC);
    for (long i = 0; i < n; ++i) {
        Draft draft;
        draft.id = QStringLiteral("draft-%1").arg(i);
        draft.accountId = QStringLiteral("a1");
        draft.to = { QStringLiteral("Bo Park <bo%1@example.invalid>").arg(i % 50) };
        draft.subject = QStringLiteral("Draft number %1").arg(i);
        // The remainder runs from 0 to 18431, so sizes go from 2048 to 20479 characters.
        const int size = 2048 + int(random() % (18 * 1024));
        // The inner markup is the same as the signature main() gives account a1; change the two
        // together, or the snippets no longer have that signature to take out.
        draft.body = paragraph(size) + QStringLiteral("<div id=\"osignature\"><div>-- <br>Ada</div></div>");
        // Even drafts belong to a thread and carry a history half the size of the body. The bare
        // select strips only the body column, but it still decodes the history with the rest of
        // the row.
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

// The query names only the entity, so each iteration reads every stored draft. The items are
// counted as draftCount, which holds as long as the store has just the generated drafts.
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

// Opening the file, preparing the statement and finding the body column happen once, outside the
// timing; an iteration only steps, decodes and strips.
void BM_BareSelect(benchmark::State &state, const QString &path)
{
    bench::RawDatabase database(path, "");
    sqlite3_stmt *select = database.prepare("SELECT * FROM \"Draft\"");
    const int columns = sqlite3_column_count(select);
    // The select takes columns in the table's own order, so the body is found by name and not by a
    // fixed position.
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
        // Rewinds the one prepared statement so that the next iteration starts again at the first
        // row.
        sqlite3_reset(select);
        // Stripping waits until all rows are decoded, the same two passes as the list benchmark
        // makes with fetchAll and snippet.
        for (const std::vector<QVariant> &row : rows)
            characters += stripHTML(row[std::size_t(bodyColumn)].toString()).size();
        benchmark::DoNotOptimize(characters);
    }
    state.SetItemsProcessed(state.iterations() * draftCount);
}

// A body as the composer autosaves it: about 200 KB of paragraphs with ten
// inline images and five link-preview cards (each with its close bar) among
// them, and the signature with one of its pictures.
Draft autosavedDraft()
{
    Draft draft;
    draft.id = QStringLiteral("autosaved");
    draft.accountId = QStringLiteral("a1");
    draft.isNew = true;
    draft.subject = QStringLiteral("Plans for the offsite");
    draft.to = { QStringLiteral("Bo Park <bo@example.invalid>") };
    // A fixed seed again: both save benchmarks and every run work on the same body.
    std::mt19937 random(11);
    const QStringList words = QString("thanks for the notes on the plan we should meet next week about budget "
                                      "schedule invoice agenda draft review numbers team offsite")
                                  .split(' ');
    QString body;
    // The size is checked once a block, so the text passes 204,800 characters by up to one block
    // before the signature is added.
    for (int block = 0; body.size() < 200 * 1024; ++block) {
        body += QStringLiteral("<p>");
        // Words 0, 17, 34 and so on to 119 are bold, eight in each paragraph.
        for (int w = 0; w < 120; ++w)
            body += (w % 17 == 0 ? QStringLiteral("<b>%1</b> ") : QStringLiteral("%1 "))
                        .arg(words[int(random() % words.size())]);
        body += QStringLiteral("</p>");
        // Blocks 3, 11, 19 and so on to 75 get an image, ten in all. A paragraph has at most 1,143
        // characters, so the loop runs far beyond block 80 and none is left out. The single arg()
        // fills both places marked %1 and leaves the percent sign of the width alone.
        if (block % 8 == 3 && block < 80)
            body += QStringLiteral("<img class=\"ov-inline\" id=\"ov-inline-id-commit%1\" "
                                   "src=\"file:///home/ada/.cache/orvanta/inline%1.png\" style=\"max-width:100%\">")
                        .arg(block);
        // Blocks 7, 22, 37, 52 and 67 get a card, five in all; block 67 has an image as well,
        // placed before its card.
        if (block % 15 == 7 && block < 75)
            body += QStringLiteral("<div class=\"ov-lp\" id=\"ov-lp-id-%1\"><div class=\"ov-lp-close-buttons\">"
                                   "<a href=\"close-%1\"><img src=\"https://api.example.invalid/close.png\"></a></div>"
                                   "<a href=\"https://example.invalid/%1\"><img src=\"https://example.invalid/%1.png\">"
                                   "<div>Article %1</div></a><p>What the page says about itself.</p></div>")
                        .arg(block);
    }
    // The draft and account ids in the image's attributes repeat draft.id and draft.accountId set
    // above, and must change with them.
    body += QStringLiteral("<div id=\"osignature\"><div>-- <br>Ada Lovelace<br>Analytical Engines</div>"
                           "<img data-ov-signature-image-id=\"sig1\" data-ov-draft-id=\"autosaved\" "
                           "data-ov-account-id=\"a1\" src=\"/home/ada/.cache/orvanta/signatures/a1/sig1\"></div>");
    draft.body = body;
    return draft;
}

// A store whose engine never syncs and whose worker never starts: the save
// alone is measured.
std::shared_ptr<DraftStore> localDraftStore()
{
    // Both streams come from subjects nobody else holds, so nothing is ever published on them, and
    // hasSignedInUser always answers false.
    const std::shared_ptr<DraftSync> engine = APISync<Draft>::create<DraftSync>(APISyncDependencies {
        .api = API::create(),
        .keyValues = &KeyValueStore::sharedInstance(),
        .realtime = PublishSubject<RealTimeEvent>().asObservable(),
        .userHistory = {},
        .teamHistory = {},
        .hasSignedInUser = [] { return false; },
        .userTeam = [] { return std::optional<QString>(); },
        .loadedUserTeams = PublishSubject<std::optional<QString>>().asObservable(),
    });
    // The cache is the shared one, so this store's saves and the bare save of the reference go to
    // the same database.
    return DraftStore::make(DraftStore::Dependencies {
        .api = API::create(),
        .sync = engine,
        .cache = &Cache::sharedInstance(),
        .networkStore = nullptr,
        .storedTemplate = {},
        .resolveDeletedTemplateAttachments = {},
        .attachments = {},
        .storedThread = {},
    });
}

void BM_AutosaveSave(benchmark::State &state, DraftStore *store, const Draft *typed)
{
    for (auto _ : state) {
        // The composer's instance as the user left it, saved again.
        Draft draft = *typed;
        // save() gets a fresh copy each time, so every iteration starts from the same typed text.
        // The reference makes the same copy, so its cost falls on both sides.
        store->save(draft);
        benchmark::DoNotOptimize(draft.body.size());
    }
}

void BM_ParseSerialiseSave(benchmark::State &state, const Draft *typed)
{
    for (auto _ : state) {
        Draft draft = *typed;
        const HtmlDocument document(draft.body);
        // Overwrites the body with the serialised markup; without the new copy above, the second
        // iteration would parse this output and not the typed body.
        draft.body = document.body().innerHtml();
        Cache::sharedInstance().save(draft);
        benchmark::DoNotOptimize(draft.body.size());
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Comes before anything that opens the store, so the database is made in the temporary folder,
    // and being declared first it is destroyed last.
    const bench::TemporaryDataHome home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/config")));
    QCoreApplication application(argc, argv);
    CoreManager::configure(std::make_shared<bench::BenchConfiguration>());
    // The sending account's signature is taken out of every snippet.
    Session::instance().setCurrentUser(std::make_shared<User>(QJsonObject { { "id", "u" },
        { "accounts",
            QJsonArray { QJsonObject { { "id", "a1" }, { "type", "google" }, { "email", "ada@example.invalid" },
                { "signature", "<div>-- <br>Ada</div>" } } } } }));
    // A failed batch ends the run, since the list figures would otherwise be divided over rows
    // that are not there.
    if (!Cache::sharedInstance().saveBatch(generateDrafts(draftCount))) {
        std::fprintf(stderr, "the drafts could not be stored\n");
        return 1;
    }
    const QString path = CoreDataStackManager::sharedManager().storeURL().toLocalFile();
    const int repetitions = int(bench::benchSize(5, 2));
    bench::medianOf(benchmark::RegisterBenchmark("drafts_list", BM_DraftsList), benchmark::kMillisecond, repetitions);
    bench::medianOf(
        benchmark::RegisterBenchmark("bare_select", BM_BareSelect, path), benchmark::kMillisecond, repetitions);
    // The benchmarks registered below keep bare pointers to this store and to `typed`, so both
    // must live until RunSpecifiedBenchmarks returns.
    const std::shared_ptr<DraftStore> store = localDraftStore();
    const Draft typed = autosavedDraft();
    bench::medianOf(benchmark::RegisterBenchmark("autosave_save", BM_AutosaveSave, store.get(), &typed),
        benchmark::kMillisecond, repetitions);
    bench::medianOf(benchmark::RegisterBenchmark("parse_serialise_save", BM_ParseSerialiseSave, &typed),
        benchmark::kMillisecond, repetitions);
    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // These benchmarks are registered without arguments, so the plain name is the key. The figures
    // exist only once the run is over.
    const auto time = [&](const char *name) { return reporter.figures[name].realTime; };
    // The goal is a ratio of the two times: with a bare select of 50 ms, the list may take up to
    // 100 ms.
    bench::reportFigure("drafts list, " + std::to_string(draftCount)
            + " stored drafts (2-20 KB bodies, half with history) read back and each snippet taken",
        { time("drafts_list"), "ms" }, { time("bare_select"), "ms (bare select, same columns, bodies stripped)" },
        bench::Goal::atMost, 2.00);
    bench::reportFigure("draft autosave, DraftStore::save() of a " + std::to_string(typed.body.size() / 1024)
            + " K-character body with a signature, 10 inline images and 5 link-preview cards",
        { time("autosave_save"), "ms" },
        { time("parse_serialise_save"), "ms (HtmlDocument parse and serialise of the body, bare Cache::save)" },
        bench::Goal::atMost, 1.50);
    // Lets go of the user while the application and the temporary home still exist.
    Session::instance().setCurrentUser(nullptr);
    return 0;
}
