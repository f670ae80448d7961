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

namespace {

// The stored entity "Contact" as the library declares it, written out by hand.
const char *rawSchema = R"sql(
CREATE TABLE "Contact" ("id" TEXT, "updatedDate" INTEGER, "email" TEXT, "team" TEXT, "type" TEXT,
  "patchLevel" INTEGER, "familyName" TEXT, "firstMet" TEXT, "fullName" TEXT, "givenName" TEXT, "bio" TEXT,
  "nickname" TEXT, "note" TEXT, "createdDate" INTEGER, "populatedDate" INTEGER, "organization" TEXT,
  "organizationTitle" TEXT, "photoUrl" TEXT, "websiteUrl" TEXT, "location" TEXT, "birthdate" INTEGER,
  "phoneNumbers" BLOB, "addresses" BLOB, "socialMedia" BLOB, "sent" INTEGER, "lastSent" INTEGER, "groups" BLOB,
  "groupsAsString" TEXT, "sortName" TEXT);
CREATE INDEX "Contact(email,type)" ON "Contact"("email", "type");
)sql";

const char *columns = R"sql("id", "updatedDate", "email", "team", "type", "patchLevel", "familyName", "firstMet",
  "fullName", "givenName", "bio", "nickname", "note", "createdDate", "populatedDate", "organization",
  "organizationTitle", "photoUrl", "websiteUrl", "location", "birthdate", "phoneNumbers", "addresses", "socialMedia",
  "sent", "lastSent", "groups", "groupsAsString", "sortName")sql";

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
        Contact contact(json);
        contact.type = ContactType::personal;
        contact.patchLevel = ContactPatchLevel::personal;
        book.push_back(std::move(contact));
    }
    return book;
}

const std::vector<Contact> &book(long n)
{
    static std::map<long, std::vector<Contact>> cache;
    auto &entry = cache[n];
    if (entry.empty())
        entry = generate(n);
    return entry;
}

QByteArray cborStrings(const QStringList &strings)
{
    QCborArray array;
    for (const QString &text : strings)
        array.append(text);
    return QCborValue(array).toCbor();
}

template<class T> QByteArray cborObjects(const QList<T> &values)
{
    QCborArray array;
    for (const T &value : values)
        array.append(QCborMap::fromJsonObject(value.json()));
    return QCborValue(array).toCbor();
}

class RawContacts : public bench::RawDatabase {
public:
    explicit RawContacts(const QString &path)
        : RawDatabase(path, rawSchema)
        , m_insert(prepare(std::string("INSERT INTO \"Contact\" (") + columns
              + ") VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"))
        , m_select(prepare(std::string("SELECT ") + columns + " FROM \"Contact\""))
    {
    }

    void insertAll(const std::vector<Contact> &contacts)
    {
        exec("BEGIN IMMEDIATE");
        for (const Contact &c : contacts) {
            int i = 0;
            const auto text = [&](const QString &s) {
                const QByteArray utf8 = s.toUtf8();
                sqlite3_bind_text(m_insert, ++i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
            };
            const auto optionalText = [&](const std::optional<QString> &s) {
                if (s)
                    text(*s);
                else
                    sqlite3_bind_null(m_insert, ++i);
            };
            const auto date = [&](const std::optional<QDateTime> &d) {
                if (d && d->isValid())
                    sqlite3_bind_int64(m_insert, ++i, d->toMSecsSinceEpoch());
                else
                    sqlite3_bind_null(m_insert, ++i);
            };
            const auto blob = [&](const QByteArray &bytes) {
                sqlite3_bind_blob(m_insert, ++i, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            };
            text(c.id);
            date(c.updatedDate);
            text(c.email);
            optionalText(c.team);
            text(rawValue(c.type));
            sqlite3_bind_int64(m_insert, ++i, c.patchLevel.rawValue);
            optionalText(c.familyName);
            optionalText(c.firstMet);
            optionalText(c.fullName);
            text(c.givenName);
            optionalText(c.bio);
            optionalText(c.nickname);
            optionalText(c.note);
            date(c.createdDate);
            date(c.populatedDate);
            optionalText(c.organization);
            optionalText(c.organizationTitle);
            optionalText(c.photoUrl);
            optionalText(c.websiteUrl);
            optionalText(c.location);
            date(c.birthdate);
            blob(cborStrings(c.phoneNumbers));
            blob(cborObjects(c.addresses));
            blob(cborObjects(c.socialMedia));
            sqlite3_bind_int(m_insert, ++i, c.sent);
            date(c.lastSent);
            blob(cborStrings(c.groups));
            text(c.groups.join(','));
            text(c.sortName());
            sqlite3_step(m_insert);
            sqlite3_reset(m_insert);
        }
        exec("COMMIT");
    }

    std::vector<Contact> selectAll()
    {
        std::vector<Contact> rows;
        readRows(m_select, rows);
        return rows;
    }

    // Steps the statement to its end, decoding each row, then resets it.
    void readRows(sqlite3_stmt *m_select, std::vector<Contact> &rows)
    {
        while (sqlite3_step(m_select) == SQLITE_ROW) {
            Contact &c = rows.emplace_back();
            int column = 0;
            const auto optionalText = [&]() -> std::optional<QString> {
                const int at = column++;
                if (sqlite3_column_type(m_select, at) != SQLITE_TEXT)
                    return std::nullopt;
                return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_select, at)),
                    sqlite3_column_bytes(m_select, at));
            };
            const auto text = [&] { return optionalText().value_or(QString()); };
            const auto date = [&]() -> std::optional<QDateTime> {
                const int at = column++;
                if (sqlite3_column_type(m_select, at) != SQLITE_INTEGER)
                    return std::nullopt;
                return QDateTime::fromMSecsSinceEpoch(sqlite3_column_int64(m_select, at), Qt::UTC);
            };
            const auto cbor = [&] {
                const int at = column++;
                return QCborValue::fromCbor(QByteArray::fromRawData(
                    static_cast<const char *>(sqlite3_column_blob(m_select, at)), sqlite3_column_bytes(m_select, at)));
            };
            const auto strings = [&] {
                QStringList list;
                for (const QCborValue &value : cbor().toArray())
                    list.append(value.toString());
                return list;
            };
            c.id = text();
            c.updatedDate = date().value_or(QDateTime());
            c.email = text();
            c.team = optionalText();
            c.type = contactTypeFromRawValue(text()).value_or(ContactType::generated);
            c.patchLevel.rawValue = sqlite3_column_int64(m_select, column++);
            c.familyName = optionalText();
            c.firstMet = optionalText();
            c.fullName = optionalText();
            c.givenName = text();
            c.bio = optionalText();
            c.nickname = optionalText();
            c.note = optionalText();
            c.createdDate = date().value_or(QDateTime());
            c.populatedDate = date();
            c.organization = optionalText();
            c.organizationTitle = optionalText();
            c.photoUrl = optionalText();
            c.websiteUrl = optionalText();
            c.location = optionalText();
            c.birthdate = date();
            c.phoneNumbers = strings();
            for (const QCborValue &value : cbor().toArray())
                c.addresses.append(Address(value.toMap().toJsonObject()));
            for (const QCborValue &value : cbor().toArray())
                c.socialMedia.append(SocialMedia(value.toMap().toJsonObject()));
            c.sent = sqlite3_column_int(m_select, column++) != 0;
            c.lastSent = date();
            c.groups = strings();
        }
        sqlite3_reset(m_select);
    }

    // Inserts one row in a transaction of its own, as a single write does.
    void insertOne(const Contact &contact) { insertAll({ contact }); }

private:
    sqlite3_stmt *m_insert;
    sqlite3_stmt *m_select;
};

QString g_folder;
long g_size = 0;

void BM_CacheSaveBatch(benchmark::State &state)
{
    const auto &rows = book(g_size);
    Cache &cache = Cache::sharedInstance();
    for (auto _ : state) {
        state.PauseTiming();
        cache.delete_(Query { .entity = Contact::entityName() });
        state.ResumeTiming();
        cache.saveBatch(rows, false);
    }
    state.SetItemsProcessed(state.iterations() * g_size);
    if (cache.count(Query { .entity = Contact::entityName() }) != g_size)
        state.SkipWithError("the batch did not store every contact");
}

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
    if (cache.count(Query { .entity = Contact::entityName() }) != g_size) {
        cache.delete_(Query { .entity = Contact::entityName() });
        cache.saveBatch(book(g_size), false);
    }
    for (auto _ : state) {
        std::vector<Contact> rows = cache.fetchAll<Contact>(Query { .entity = Contact::entityName() });
        benchmark::DoNotOptimize(rows.data());
        if (long(rows.size()) != g_size || rows.front().addresses.isEmpty())
            state.SkipWithError("the fetch did not read every contact whole");
    }
    state.SetItemsProcessed(state.iterations() * g_size);
}

void BM_RawSelect(benchmark::State &state)
{
    RawContacts raw(g_folder + "/raw-select.sqlite");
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
        for (const ContactType type : { ContactType::personal, ContactType::team, ContactType::generated }) {
            Contact record = contact;
            record.type = type;
            record.patchLevel = patchLevel(type);
            record.id = contact.email + QLatin1Char('-') + rawValue(type);
            if (type == ContactType::team)
                record.team = QStringLiteral("T1");
            records.push_back(std::move(record));
        }
    }
    return records;
}

void fillCache(const std::vector<Contact> &records)
{
    Cache &cache = Cache::sharedInstance();
    cache.delete_(Query { .entity = Contact::entityName() });
    cache.saveBatch(records, false);
}

ContactStore &lookupStore()
{
    static auto *const store = new std::shared_ptr<ContactStore>(
        ContactStore::create(ModelStoreDependencies::standard(), ContactDispatcher::instance()));
    return **store;
}

const QString searchText = QStringLiteral("ki");
const long searchAddresses = 10000;
const long computedAddresses = 2000;

void BM_StoreSearch(benchmark::State &state)
{
    fillCache(lookupBook(searchAddresses));
    ContactStore &store = lookupStore();
    for (auto _ : state) {
        std::vector<Contact> found = store.fetch(searchText, std::nullopt, ContactSort::lastSent);
        benchmark::DoNotOptimize(found.data());
        if (long(found.size()) != searchAddresses / 20)
            state.SkipWithError("the search did not find one contact per address");
    }
}

void BM_RawSearch(benchmark::State &state)
{
    RawContacts raw(g_folder + "/raw-search.sqlite");
    TextFolding::registerSqlFunction(raw.handle());
    raw.exec("DELETE FROM \"Contact\"");
    raw.insertAll(lookupBook(searchAddresses));
    const std::string fold
        = "orvanta_fold(%1, " + std::to_string(TextFolding::CaseInsensitive | TextFolding::DiacriticInsensitive) + ")";
    const auto folded = [&](const char *column) { return QString::fromStdString(fold).arg(column).toStdString(); };
    const auto prefix = [&](const char *column) { return "substr(CAST(" + folded(column) + " AS BLOB), 1, ?) = ?"; };
    sqlite3_stmt *first = raw.prepare(std::string("SELECT ") + columns + " FROM \"Contact\" WHERE instr("
        + folded("\"email\"") + ", ?) > 0 OR " + prefix("\"email\"") + " OR " + prefix("\"givenName\"") + " OR "
        + prefix("\"familyName\"") + " OR " + prefix("\"fullName\""));
    std::string marks;
    for (int i = 0; i < 500; ++i)
        marks += i ? ",?" : "?";
    sqlite3_stmt *second
        = raw.prepare(std::string("SELECT ") + columns + " FROM \"Contact\" WHERE \"email\" IN (" + marks + ")");
    const QByteArray needle
        = TextFolding::fold(searchText, TextFolding::CaseInsensitive | TextFolding::DiacriticInsensitive).toUtf8();
    const QByteArray domain = "@" + needle;
    for (auto _ : state) {
        sqlite3_bind_text(first, 1, domain.constData(), int(domain.size()), SQLITE_STATIC);
        for (int i = 0; i < 4; ++i) {
            sqlite3_bind_int(first, 2 + 2 * i, int(needle.size()));
            sqlite3_bind_blob(first, 3 + 2 * i, needle.constData(), int(needle.size()), SQLITE_STATIC);
        }
        std::vector<Contact> matches;
        raw.readRows(first, matches);
        QStringList emails;
        for (const Contact &contact : matches) {
            if (emails.isEmpty() || emails.last() != contact.email)
                emails << contact.email;
        }
        emails.removeDuplicates();
        std::vector<Contact> records;
        std::vector<QByteArray> bound;
        for (qsizetype start = 0; start < emails.size(); start += 500) {
            bound.clear();
            for (int i = 0; i < 500; ++i) {
                bound.push_back(start + i < emails.size() ? emails.at(start + i).toUtf8() : QByteArray());
                sqlite3_bind_text(second, i + 1, bound.back().constData(), int(bound.back().size()), SQLITE_STATIC);
            }
            raw.readRows(second, records);
        }
        benchmark::DoNotOptimize(records.data());
        if (long(emails.size()) != searchAddresses / 20 || long(records.size()) != 3 * searchAddresses / 20)
            state.SkipWithError("the selects did not find three records per address");
    }
}

// Even addresses have a stored computed record; odd ones are merged and
// written, and their computed records dropped again between iterations.
std::vector<Contact> computedBook()
{
    std::vector<Contact> records = lookupBook(computedAddresses);
    for (long i = 0; i < computedAddresses; i += 2) {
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
    sqlite3_stmt *single = raw.prepare(
        std::string("SELECT ") + columns + " FROM \"Contact\" WHERE \"email\" = ? AND \"type\" = 'computed' LIMIT 1");
    sqlite3_stmt *all = raw.prepare(std::string("SELECT ") + columns + " FROM \"Contact\" WHERE \"email\" = ?");
    for (auto _ : state) {
        state.PauseTiming();
        raw.exec("DELETE FROM \"Contact\" WHERE \"type\" = 'computed' AND \"id\" NOT LIKE '%-personal'");
        state.ResumeTiming();
        for (const QString &email : emails) {
            const QByteArray address = email.toUtf8();
            std::vector<Contact> found;
            sqlite3_bind_text(single, 1, address.constData(), int(address.size()), SQLITE_STATIC);
            raw.readRows(single, found);
            if (!found.empty())
                continue;
            sqlite3_bind_text(all, 1, address.constData(), int(address.size()), SQLITE_STATIC);
            raw.readRows(all, found);
            Contact merged = found.back();
            merged.type = ContactType::computed;
            raw.insertOne(merged);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    const bench::TemporaryDataHome home;
    g_folder = home.path();
    g_size = bench::benchSize(10000, 500);

    using Function = void (*)(benchmark::State &);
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
