// One keystroke in the thread list's search field, offscreen: the screen's
// reaction to the typed text (title, the search stream, the contact lookup
// over 5,000 stored addresses of which 50 match, named ones first, and the
// drop-down filled, shown, laid out and painted), beside the bare SQLite
// selects of the same predicates on the same store file plus a QListWidget
// filled with the same texts and painted, in the same run. The debounced
// switch of the list is bench/threadlist's.
#include "BenchConfiguration.h"
#include "BenchSize.h"
#include "BenchSupport.h"

#include "Base/Store/Cache.h"
#include "Base/Store/CoreDataStackManager.h"
#include "Base/Store/TextFolding.h"
#include "Configuration/CoreConfiguration.h"
#include "Configuration/CoreManager.h"
#include "Contacts/Contact.h"
#include "Contacts/ContactPatchLevel.h"
#include "kit/PopoverWindow.h"
#include "kit/PopoverWindowController.h"
#include "popovers/SearchViewController.h"
#include "shell/ShellStores.h"
#include "state/StateStore.h"
#include "threads/ThreadsViewController.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QSettings>
#include <QVBoxLayout>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

using namespace orvanta;

namespace {

// Zero until main sets it, before the store is filled and the benchmarks run; both benchmarks
// derive the number of matches they expect from it.
long g_addresses = 0;
// Matches sit at indexes 0, 100, 200 and so on, so 5,000 addresses hold 50. The expected count is
// a plain division, exact only for multiples of 100: 250 addresses would hold 3 matches but give
// 2.
constexpr long everyMatch = 100; // one address in a hundred matches
// Both texts are prefixes of the folded "Kira" and of no other stored name or address, so either
// one finds the same records while the text still changes with every keystroke.
const QString typed[2] = { QStringLiteral("ki"), QStringLiteral("kir") };

// One personal record an address; one in a hundred is a "Kira", half of
// those without a full name, so the named-first order has work to do.
std::vector<Contact> book(long addresses)
{
    std::vector<Contact> records;
    records.reserve(std::size_t(addresses));
    for (long i = 0; i < addresses; ++i) {
        Contact contact;
        const bool match = i % everyMatch == 0;
        contact.givenName = match ? QStringLiteral("Kira") : QStringLiteral("Person");
        contact.familyName = QStringLiteral("Family%1").arg(i);
        // Record 0 is "Kira Family0", record 100 has no full name, record 200 has one again: of 50
        // matches, 25 are named.
        if (!match || i % (2 * everyMatch) == 0)
            contact.fullName = contact.givenName + QLatin1Char(' ') + *contact.familyName;
        contact.email
            = contact.givenName.toLower() + QLatin1Char('.') + QString::number(i) + QStringLiteral("@example.invalid");
        // One second apart, so no two records tie and a higher index is always the newer one.
        contact.lastSent = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC).addSecs(i);
        contact.type = ContactType::personal;
        contact.patchLevel = patchLevel(ContactType::personal);
        contact.id = QStringLiteral("c-%1").arg(i);
        records.push_back(std::move(contact));
    }
    return records;
}

void render(QWidget *view, QImage &canvas)
{
    // Delivers events already posted, such as layout requests, so the picture shows the finished
    // layout and its cost is counted. No event loop runs here, so pending timeouts are not waited
    // for.
    QCoreApplication::sendPostedEvents();
    QPainter painter(&canvas);
    view->render(&painter);
}

void BM_ScreenKeystroke(benchmark::State &state)
{
    QWidget host;
    auto *screen = new ThreadsViewController(shellStores());
    screen->setParent(&host);
    auto *layout = new QVBoxLayout(&host);
    layout->addWidget(screen->view());
    host.resize(460, 800);
    host.show();
    // The popover is set up and the queued start-up events are handled before the loop, which
    // keeps them out of the timing.
    screen->configurePopover();
    QCoreApplication::processEvents();
    auto *suggestions = dynamic_cast<SearchViewController *>(screen->popover()->contentViewController());
    if (!suggestions) {
        state.SkipWithError("no drop-down");
        return;
    }
    QImage canvas(QSize(460, 520), QImage::Format_ARGB32_Premultiplied);
    int keystroke = 0;
    for (auto _ : state) {
        // Flips between 1 and 0, so the first keystroke types "kir", the next "ki".
        keystroke ^= 1;
        StateStore::sharedInstance().emit(StateStoreAction(StateStoreAction::SearchTextChanged { typed[keystroke] }));
        render(suggestions->view(), canvas);
        // A run whose drop-down is hidden or short of rows is marked as failed, so it can't pass
        // for a fast one.
        if (long(suggestions->contacts().size()) != g_addresses / everyMatch || !screen->popover()->isShown())
            state.SkipWithError("the drop-down did not show every match");
    }
    state.SetItemsProcessed(state.iterations());
}

// The same folded prefix select the store makes, then the select by address,
// decoding what a suggestion shows; named first, newest sent first.
void BM_RawKeystroke(benchmark::State &state)
{
    bench::RawDatabase raw(CoreDataStackManager::sharedManager().storeURL().toLocalFile(), "");
    // SQLite functions belong to one connection, and preparing a statement that names an unknown
    // one fails, so this comes before both prepares.
    TextFolding::registerSqlFunction(raw.handle());
    const std::string fold
        = "orvanta_fold(%1, " + std::to_string(TextFolding::CaseInsensitive | TextFolding::DiacriticInsensitive) + ")";
    const auto folded = [&](const char *column) { return QString::fromStdString(fold).arg(column).toStdString(); };
    // The cast makes substr count bytes, not characters, to agree with the byte length bound
    // below. It also leaves a blob on both sides, since SQLite never holds a text equal to a blob.
    const auto prefix = [&](const char *column) { return "substr(CAST(" + folded(column) + " AS BLOB), 1, ?) = ?"; };
    // The column numbers read below follow this order: 0 is the address, 3 the full name, 5 the
    // sent time.
    const char *shown = R"sql("email", "givenName", "familyName", "fullName", "photoUrl", "lastSent")sql";
    sqlite3_stmt *first = raw.prepare(std::string("SELECT \"email\" FROM \"Contact\" WHERE instr(")
        + folded("\"email\"") + ", ?) > 0 OR " + prefix("\"email\"") + " OR " + prefix("\"givenName\"") + " OR "
        + prefix("\"familyName\"") + " OR " + prefix("\"fullName\""));
    sqlite3_stmt *second = raw.prepare(std::string("SELECT ") + shown + " FROM \"Contact\" WHERE \"email\" = ?");
    // A NULL column yields a null pointer and zero bytes, hence an empty string; the named-first
    // split relies on that for a missing full name.
    const auto text = [](sqlite3_stmt *statement, int column) {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, column)),
            sqlite3_column_bytes(statement, column));
    };
    QListWidget list;
    list.resize(460, 520);
    list.show();
    QImage canvas(QSize(460, 520), QImage::Format_ARGB32_Premultiplied);
    int keystroke = 0;
    for (auto _ : state) {
        keystroke ^= 1;
        // Folded with the same options as the columns, or the two sides would not compare.
        const QByteArray needle
            = TextFolding::fold(typed[keystroke], TextFolding::CaseInsensitive | TextFolding::DiacriticInsensitive)
                  .toUtf8();
        // Finds addresses whose domain starts with the text, "@ki" for "ki".
        const QByteArray domain = "@" + needle;
        // SQLITE_STATIC makes SQLite keep the pointer without copying, so domain and needle must
        // live until the stepping is done.
        sqlite3_bind_text(first, 1, domain.constData(), int(domain.size()), SQLITE_STATIC);
        // Each prefix test takes a length and a value: parameters 2 and 3 for the address, up to 8
        // and 9 for the full name.
        for (int i = 0; i < 4; ++i) {
            sqlite3_bind_int(first, 2 + 2 * i, int(needle.size()));
            sqlite3_bind_blob(first, 3 + 2 * i, needle.constData(), int(needle.size()), SQLITE_STATIC);
        }
        QStringList emails;
        while (sqlite3_step(first) == SQLITE_ROW)
            emails << text(first, 0);
        // A stepped statement must be reset before the next keystroke can bind to it again.
        sqlite3_reset(first);
        // The second select returns every record of an address, so a repeated address would list
        // its records twice.
        emails.removeDuplicates();
        struct Row {
            QString email, fullName, line;
            qint64 lastSent;
        };
        std::vector<Row> rows;
        for (const QString &email : emails) {
            const QByteArray bound = email.toUtf8();
            sqlite3_bind_text(second, 1, bound.constData(), int(bound.size()), SQLITE_STATIC);
            while (sqlite3_step(second) == SQLITE_ROW) {
                Row row { text(second, 0), text(second, 3), text(second, 1) + ' ' + text(second, 2),
                    sqlite3_column_int64(second, 5) };
                rows.push_back(std::move(row));
            }
            sqlite3_reset(second);
        }
        // The order of these two steps matters: the stable partition moves named rows to the front
        // and keeps newest first within both groups. With 5,000 addresses that is 4800, 4600 down
        // to 0, then 4900, 4700 down to 100.
        std::sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.lastSent > b.lastSent; });
        std::stable_partition(rows.begin(), rows.end(), [](const Row &row) { return !row.fullName.isEmpty(); });
        // Two rows precede the matches, so 50 matches make a list of 52.
        QStringList texts { SearchViewController::queryRowText(typed[keystroke]), QStringLiteral("Contacts") };
        for (const Row &row : rows)
            texts << (row.fullName.isEmpty() ? row.email : row.fullName + QLatin1Char('\n') + row.email);
        list.clear();
        list.addItems(texts);
        render(&list, canvas);
        if (long(rows.size()) != g_addresses / everyMatch)
            state.SkipWithError("the selects did not find every match");
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin when QApplication is constructed, so this must be set earlier.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Nothing leaves loopback: the screen's first page asks a closed port.
    qputenv("ORVANTA_SERVICE_URL", "http://127.0.0.1:9/service/");
    // Declared first so that it outlives the application object and everything that uses its path.
    const bench::TemporaryDataHome home;
    QApplication app(argc, argv);
    CoreManager::configure(std::make_shared<orvanta::bench::BenchConfiguration>(home.path()));
    registerThreadsControllers(shellStores);
    g_addresses = bench::benchSize(5000, 500);
    // Saved once, before either benchmark, so both search the same records.
    Cache::sharedInstance().saveBatch(book(g_addresses));

    const int repetitions = int(bench::benchSize(5, 2));
    bench::medianOf(
        benchmark::RegisterBenchmark("screen_keystroke", BM_ScreenKeystroke), benchmark::kMicrosecond, repetitions);
    bench::medianOf(
        benchmark::RegisterBenchmark("raw_keystroke", BM_RawKeystroke), benchmark::kMicrosecond, repetitions);
    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // The keys are the names given at registration and must change together with them.
    const double ours = reporter.figures["screen_keystroke"].realTime;
    const double reference = reporter.figures["raw_keystroke"].realTime;
    bench::reportFigure("thread list search, one keystroke (" + std::to_string(g_addresses) + " stored addresses, "
            + std::to_string(g_addresses / everyMatch) + " matching, drop-down filled and painted)",
        { ours, "us" }, { reference, "us (the bare selects, a QListWidget of the texts)" }, bench::Goal::atMost, 3.00);
    return 0;
}
