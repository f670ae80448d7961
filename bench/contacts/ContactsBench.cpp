// Contacts with every field through the local store: saveBatch of a book and
// fetchAll of it as Contact values, beside raw prepared inserts and a bare
// select decoding the same columns (CBOR arrays included) into the same
// values, on the same schema in the same run.
#include "BenchSize.h"
#include "BenchSupport.h"

#include "Base/Store/Cache.h"
#include "Contacts/Contact.h"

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
        return rows;
    }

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

} // namespace

int main(int argc, char **argv)
{
    const bench::TemporaryDataHome home;
    if (!home.isValid()) {
        std::fprintf(stderr, "cannot create a temporary folder\n");
        return 1;
    }
    g_folder = home.path();
    g_size = bench::benchSize(10000, 500);

    using Function = void (*)(benchmark::State &);
    const std::pair<const char *, Function> benchmarks[] = { { "cache_saveBatch", BM_CacheSaveBatch },
        { "raw_insert", BM_RawInsert }, { "cache_fetchAll", BM_CacheFetchAll }, { "raw_select", BM_RawSelect } };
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
    return 0;
}
