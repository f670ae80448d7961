// Contacts with every field through the local store: saveBatch of a book and
// fetchAll of it as Contact values, beside raw prepared inserts and a bare
// select decoding the same columns (CBOR arrays included) into the same
// values, on the same schema in the same run. Then the contact store's two
// lookups: a search of two letters (per keystroke) over addresses with three
// records each, beside the same folded prefix selects and the second select
// by address; and computed() of addresses half stored, half merged and
// written, beside the same selects and single inserts.
#include "BenchSize.h"
#include "BenchSupport.h"
#include "RawContacts.h"

#include "Base/Store/Cache.h"
#include "Base/Store/TextFolding.h"
#include "Contacts/Contact.h"
#include "Contacts/ContactDispatcher.h"
#include "Contacts/ContactStore.h"

#include <benchmark/benchmark.h>

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QJsonArray>
#include <QTimeZone>

#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <string>

using namespace orvanta;
using bench::RawContacts;

namespace {

// Each contact is derived from its index, so two calls with the same n give the same field values,
// and both sides of a comparison store equal data. Index 7, for example, gets the id contact-7,
// "Organisation 7", a lastSent seven seconds after the base and the groups g1 and g3 (2 + 7 % 3).
std::vector<Contact> generate(long n)
{
    const QDateTime base(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    std::vector<Contact> book;
    book.reserve(std::size_t(n));
    for (long i = 0; i < n; ++i) {
        const QString number = QString::number(i);
        QJsonObject json {
            { "id", "contact-" + number },
            { "givenName", "Given" + number },
            { "familyName", "Family" + number },
            { "fullName", "Given" + number + " Family" + number },
            { "nickname", "Nick" },
            { "bio", "A short biography of the person, a sentence or two long." },
            { "organization", "Organisation " + QString::number(i % 50) },
            { "organizationTitle", "Title" },
            { "created", "2026-01-02T03:04:05.678Z" },
            { "updated", "2026-02-03T04:05:06.789Z" },
            { "populated", "2026-03-04T05:06:07.000Z" },
            { "birthdate", "1990-05-06T00:00:00.000Z" },
            { "firstMet", "At the fair" },
            { "note", "Prefers calls before 10." },
            { "socialMedia",
                QJsonArray { QJsonObject { { "id", "s" + number }, { "network", "linkedin" }, { "username", "u" },
                    { "url", "https://linkedin.invalid/in/u" + number } } } },
            { "email", "person" + number + "@example.invalid" },
            { "phoneNumbers", QJsonArray { "+47 100 00 " + number, "+47 900 00 " + number } },
            { "photoUrl", "https://pictures.invalid/" + number + ".png" },
            { "website", "https://example.invalid/" + number },
            { "location", "Oslo" },
            { "addresses",
                QJsonArray { QJsonObject { { "type", "work" }, { "lineOne", number + " Harbour Street" },
                    { "city", "Oslo" }, { "zip", "0150" }, { "country", "Norway" } } } },
            { "sent", true },
            { "lastSent", base.addSecs(i).toString(Qt::ISODateWithMs) },
            { "groups", QJsonArray { "g1", "g" + QString::number(2 + i % 3) } },
        };
        // The JSON above has no key for the type or the patch level, so both are set by hand after
        // the parse.
        Contact contact(json);
        contact.type = ContactType::personal;
        contact.patchLevel = ContactPatchLevel::personal;
        book.push_back(std::move(contact));
    }
    return book;
}

// Keeps one book per size for the whole run, so repeated benchmark calls share it instead of
// generating it again. std::map does not move its values when others are added, so a returned
// reference stays valid while books of other sizes are made. An n of 0 leaves the entry empty, and
// it is then generated again on each call.
const std::vector<Contact> &book(long n)
{
    static std::map<long, std::vector<Contact>> cache;
    auto &entry = cache[n];
    if (entry.empty())
        entry = generate(n);
    return entry;
}

// main sets both before the benchmarks run. The raw benchmarks append a file name of their own to
// g_folder, so none of them reads the rows of another.
QString g_folder;
long g_size = 0;

void BM_CacheSaveBatch(benchmark::State &state)
{
    // Taken before the loop, so that generating the book stays out of the measured time.
    const auto &rows = book(g_size);
    Cache &cache = Cache::sharedInstance();
    for (auto _ : state) {
        state.PauseTiming();
        // Emptied outside the timed part, so that each iteration inserts into a table without
        // contacts. Otherwise the second iteration would meet the ids the first one stored.
        cache.delete_(Query { .entity = Contact::entityName() });
        state.ResumeTiming();
        cache.saveBatch(rows, false);
    }
    state.SetItemsProcessed(state.iterations() * g_size);
    // Counts what the last iteration left behind; a batch that stored too few rows would otherwise
    // show up as a good time.
    if (cache.count(Query { .entity = Contact::entityName() }) != g_size)
        state.SkipWithError("the batch did not store every contact");
}

// The counterpart of BM_CacheSaveBatch: the same book and the same untimed delete before each
// insert, so the two times differ by what the store adds.
void BM_RawInsert(benchmark::State &state)
{
    const auto &rows = book(g_size);
    RawContacts raw(g_folder + "/raw.sqlite");
    for (auto _ : state) {
        state.PauseTiming();
        raw.exec("DELETE FROM \"Contact\"");
        state.ResumeTiming();
        raw.insertAll(rows);
    }
    state.SetItemsProcessed(state.iterations() * g_size);
}

void BM_CacheFetchAll(benchmark::State &state)
{
    Cache &cache = Cache::sharedInstance();
    // The rows are usually left here by BM_CacheSaveBatch. They are stored anew when the count
    // differs, as when a benchmark filter runs this one alone.
    if (cache.count(Query { .entity = Contact::entityName() }) != g_size) {
        cache.delete_(Query { .entity = Contact::entityName() });
        cache.saveBatch(book(g_size), false);
    }
    for (auto _ : state) {
        // The vector is created and destroyed inside the loop body, so freeing the contacts counts
        // as well, here and in BM_RawSelect.
        std::vector<Contact> rows = cache.fetchAll<Contact>(Query { .entity = Contact::entityName() });
        benchmark::DoNotOptimize(rows.data());
        // The size is compared first, so front() is not reached on an empty result as long as
        // g_size is above 0. The addresses come from a nested array, so an empty list there shows
        // that the columns were not fully decoded.
        if (long(rows.size()) != g_size || rows.front().addresses.isEmpty())
            state.SkipWithError("the fetch did not read every contact whole");
    }
    state.SetItemsProcessed(state.iterations() * g_size);
}

void BM_RawSelect(benchmark::State &state)
{
    RawContacts raw(g_folder + "/raw-select.sqlite");
    // Google Benchmark calls this function more than once, to settle the iteration count and for
    // repetitions, and the file can still hold the rows of an earlier call. Without the delete the
    // size check below would see too many.
    raw.exec("DELETE FROM \"Contact\"");
    raw.insertAll(book(g_size));
    for (auto _ : state) {
        std::vector<Contact> rows = raw.selectAll();
        benchmark::DoNotOptimize(rows.data());
        if (long(rows.size()) != g_size || rows.front().addresses.isEmpty())
            state.SkipWithError("the select did not read every contact whole");
    }
    state.SetItemsProcessed(state.iterations() * g_size);
}

// Addresses with three records each (personal, team, generated); the given
// names cycle through twenty, so two letters find one address in twenty.
std::vector<Contact> lookupBook(long addresses)
{
    // Of these names Kira alone starts with the two letters of searchText, and it stands at index
    // 10. Changing the list or its length of twenty also changes the counts the two search
    // benchmarks expect.
    static const char *givens[] = { "Ada", "Ben", "Cem", "Dora", "Elena", "Farid", "Grace", "Hugo", "Ines", "Jonas",
        "Kira", "Liam", "Maya", "Nils", "Olga", "Pablo", "Quinn", "Rosa", "Sami", "Tara" };
    std::vector<Contact> records;
    records.reserve(std::size_t(addresses) * 3);
    for (long i = 0; i < addresses; ++i) {
        const QString given = QString::fromLatin1(givens[i % 20]);
        const QString family = QStringLiteral("Family%1").arg(i);
        Contact contact;
        contact.givenName = given;
        contact.familyName = family;
        contact.fullName = given + QLatin1Char(' ') + family;
        contact.email = given.toLower() + QLatin1Char('.') + QString::number(i) + QStringLiteral("@example.invalid");
        contact.groups = { QStringLiteral("g%1").arg(i % 7) };
        contact.lastSent = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC).addSecs(i);
        // The three records of an address lie next to each other, the personal one first: address
        // i owns the indexes 3 * i to 3 * i + 2. computedBook and computedEmails compute their
        // indexes from this order.
        for (const ContactType type : { ContactType::personal, ContactType::team, ContactType::generated }) {
            Contact record = contact;
            record.type = type;
            record.patchLevel = patchLevel(type);
            // The type is part of the id because the three records share one address and would
            // otherwise share one id too.
            record.id = contact.email + QLatin1Char('-') + rawValue(type);
            if (type == ContactType::team)
                record.team = QStringLiteral("T1");
            records.push_back(std::move(record));
        }
    }
    return records;
}

// Replaces the stored contacts, so a benchmark starts from its own records whatever ran before it.
void fillCache(const std::vector<Contact> &records)
{
    Cache &cache = Cache::sharedInstance();
    cache.delete_(Query { .entity = Contact::entityName() });
    cache.saveBatch(records, false);
}

ContactStore &lookupStore()
{
    // Made on the first call and shared by the store benchmarks. The shared_ptr itself sits on the
    // heap and is not deleted, so the store is not torn down among the static destructors at exit.
    static auto *const store = new std::shared_ptr<ContactStore>(
        ContactStore::create(ModelStoreDependencies::standard(), ContactDispatcher::instance()));
    return **store;
}

const QString searchText = QStringLiteral("ki");
const long searchAddresses = 10000;
const long computedAddresses = 2000;

void BM_StoreSearch(benchmark::State &state)
{
    // Stores 30,000 records, three for each of 10,000 addresses.
    fillCache(lookupBook(searchAddresses));
    ContactStore &store = lookupStore();
    for (auto _ : state) {
        std::vector<Contact> found = store.fetch(searchText, std::nullopt, ContactSort::lastSent);
        benchmark::DoNotOptimize(found.data());
        // Each matching address has three records that fit, but the store answers with one contact
        // for it: 10,000 / 20 = 500. BM_RawSearch does no such merging and expects 3 * 10,000 / 20
        // = 1,500 records.
        if (long(found.size()) != searchAddresses / 20)
            state.SkipWithError("the search did not find one contact per address");
    }
}

void BM_RawSearch(benchmark::State &state)
{
    RawContacts raw(g_folder + "/raw-search.sqlite");
    raw.exec("DELETE FROM \"Contact\"");
    raw.insertAll(lookupBook(searchAddresses));
    for (auto _ : state) {
        std::vector<Contact> records = raw.search(searchText);
        benchmark::DoNotOptimize(records.data());
        if (long(records.size()) != 3 * searchAddresses / 20)
            state.SkipWithError("the selects did not find three records per address");
    }
}

// Even addresses have a stored computed record; odd ones are merged and
// written, and their computed records dropped again between iterations.
std::vector<Contact> computedBook()
{
    std::vector<Contact> records = lookupBook(computedAddresses);
    for (long i = 0; i < computedAddresses; i += 2) {
        // Copied from the personal record of address i. The copy is complete before push_back,
        // which may move the vector's storage, and appending at the end leaves the indexes 3 * i
        // of later rounds intact. The id is copied too and keeps its personal ending, which
        // BM_RawComputed uses to tell these records from the ones it writes. With 2,000 addresses
        // this adds 1,000 records to 6,000.
        Contact computed = records[std::size_t(3 * i)];
        computed.type = ContactType::computed;
        records.push_back(std::move(computed));
    }
    return records;
}

QStringList computedEmails()
{
    QStringList emails;
    const std::vector<Contact> records = lookupBook(computedAddresses);
    // Steps over three records at a time to list each address once. It reads lookupBook rather
    // than computedBook, whose appended records would break that step and repeat the even
    // addresses.
    for (std::size_t i = 0; i < records.size(); i += 3)
        emails << records[i].email;
    return emails;
}

void BM_StoreComputed(benchmark::State &state)
{
    fillCache(computedBook());
    const QStringList emails = computedEmails();
    ContactStore &store = lookupStore();
    Cache &cache = Cache::sharedInstance();
    std::vector<Contact> built;
    for (qsizetype i = 1; i < emails.size(); i += 2) {
        Contact contact;
        contact.email = emails.at(i);
        contact.type = ContactType::computed;
        built.push_back(contact);
    }
    for (auto _ : state) {
        state.PauseTiming();
        cache.deleteBatch(built);
        state.ResumeTiming();
        for (const QString &email : emails)
            benchmark::DoNotOptimize(store.computed(email));
    }
    // The last iteration leaves 1,000 computed records from computedBook and 1,000 that computed()
    // wrote, one for each of the 2,000 addresses.
    if (cache.count(Query { .entity = Contact::entityName(),
            .parameters = QueryParameters { { QStringLiteral("type"), QStringLiteral("computed") } } })
        != computedAddresses)
        state.SkipWithError("not every address has its computed record");
}

void BM_RawComputed(benchmark::State &state)
{
    RawContacts raw(g_folder + "/raw-computed.sqlite");
    raw.exec("DELETE FROM \"Contact\"");
    raw.insertAll(computedBook());
    const QStringList emails = computedEmails();
    // Prepared once outside the loop, so that parsing the SQL is not part of the time.
    sqlite3_stmt *single = raw.prepare(std::string("SELECT ") + bench::rawContactColumns
        + " FROM \"Contact\" WHERE \"email\" = ? AND \"type\" = 'computed' LIMIT 1");
    sqlite3_stmt *all
        = raw.prepare(std::string("SELECT ") + bench::rawContactColumns + " FROM \"Contact\" WHERE \"email\" = ?");
    for (auto _ : state) {
        state.PauseTiming();
        // Drops the computed records written by the previous iteration. The stored ones of the
        // even addresses carry an id copied from a personal record and are spared by the LIKE
        // pattern.
        raw.exec("DELETE FROM \"Contact\" WHERE \"type\" = 'computed' AND \"id\" NOT LIKE '%-personal'");
        state.ResumeTiming();
        for (const QString &email : emails) {
            const QByteArray address = email.toUtf8();
            std::vector<Contact> found;
            // SQLITE_STATIC makes SQLite keep the pointer instead of copying the text, so address
            // has to live until both selects have been read. Binding also fails on a statement
            // that was stepped and not reset, so the loop depends on readRows leaving it reset.
            sqlite3_bind_text(single, 1, address.constData(), int(address.size()), SQLITE_STATIC);
            raw.readRows(single, found);
            if (!found.empty())
                continue;
            sqlite3_bind_text(all, 1, address.constData(), int(address.size()), SQLITE_STATIC);
            raw.readRows(all, found);
            // An odd address has three records, so found is not empty here. The bare side combines
            // no fields: it takes the last row and changes its type, which leaves the selects and
            // the insert as the work being timed.
            Contact merged = found.back();
            merged.type = ContactType::computed;
            raw.insertOne(merged);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Declared first, so that it outlives the benchmarks: the raw files lie in its folder.
    const bench::TemporaryDataHome home;
    g_folder = home.path();
    g_size = bench::benchSize(10000, 500);

    using Function = void (*)(benchmark::State &);
    // The names double as keys: time() below looks up the figures under the same strings, so a
    // renamed benchmark has to be renamed there as well.
    const std::pair<const char *, Function> benchmarks[] = { { "cache_saveBatch", BM_CacheSaveBatch },
        { "raw_insert", BM_RawInsert }, { "cache_fetchAll", BM_CacheFetchAll }, { "raw_select", BM_RawSelect },
        { "store_search", BM_StoreSearch }, { "raw_search", BM_RawSearch }, { "store_computed", BM_StoreComputed },
        { "raw_computed", BM_RawComputed } };
    for (const auto &[name, function] : benchmarks)
        bench::medianOf(benchmark::RegisterBenchmark(name, function), benchmark::kMillisecond, 5);

    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto time = [&](const char *name) { return reporter.figures[name].realTime; };
    using bench::Goal;
    const std::string rows = std::to_string(g_size) + " contacts with every field";
    bench::reportFigure("saveBatch of " + rows, { time("cache_saveBatch"), "ms" },
        { time("raw_insert"), "ms (raw prepared inserts)" }, Goal::atMost, 2.0);
    bench::reportFigure("fetchAll of " + rows, { time("cache_fetchAll"), "ms" },
        { time("raw_select"), "ms (a bare select decoding the same columns)" }, Goal::atMost, 2.0);
    bench::reportFigure("fetch(searchQuery) of two letters over " + std::to_string(searchAddresses)
            + " addresses with three records each",
        { time("store_search"), "ms" },
        { time("raw_search"), "ms (the same folded prefix selects and the select by address)" }, Goal::atMost, 3.0);
    bench::reportFigure("computed() of " + std::to_string(computedAddresses) + " addresses, half stored, half built",
        { time("store_computed"), "ms" }, { time("raw_computed"), "ms (the same selects and single inserts)" },
        Goal::atMost, 2.0);
    return 0;
}
