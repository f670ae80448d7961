/*
 * Runs contact writes, full reads, a text search and a group count as plain prepared SQL, so
 * timings of them contain little beyond SQLite and the conversion to and from Contact. One column
 * list feeds the insert and the row-reading selects, and insert and readRows both walk it by
 * position, so the three must change together. Batch writes pass through insert inside one
 * transaction, while selectAll and both steps of search decode through readRows. Statements are
 * kept between calls and reset after each run. The instance therefore carries bindings and cursor
 * state and serves one call at a time.
 */
#pragma once

// The stored contacts as a bare SQLite reference: the entity "Contact" on the
// store's schema, prepared inserts, a select decoding every column into
// Contact values, and the contact store's search as the same bare selects.

#include "BenchSupport.h"

#include "Base/Store/TextFolding.h"
#include "Contacts/Contact.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QStringList>

#include <sqlite3.h>

#include <string>
#include <vector>

namespace orvanta::bench {

// The stored entity "Contact" as the library declares it, written out by hand.
inline const char *rawContactSchema = R"sql(
CREATE TABLE "Contact" ("id" TEXT, "updatedDate" INTEGER, "email" TEXT, "team" TEXT, "type" TEXT,
  "patchLevel" INTEGER, "familyName" TEXT, "firstMet" TEXT, "fullName" TEXT, "givenName" TEXT, "bio" TEXT,
  "nickname" TEXT, "note" TEXT, "createdDate" INTEGER, "populatedDate" INTEGER, "organization" TEXT,
  "organizationTitle" TEXT, "photoUrl" TEXT, "websiteUrl" TEXT, "location" TEXT, "birthdate" INTEGER,
  "phoneNumbers" BLOB, "addresses" BLOB, "socialMedia" BLOB, "sent" INTEGER, "lastSent" INTEGER, "groups" BLOB,
  "groupsAsString" TEXT, "sortName" TEXT);
CREATE INDEX "Contact(email,type)" ON "Contact"("email", "type");
)sql";

// The order here is the contract: insert binds its parameters in this order and readRows counts
// columns in the same order. A column added or moved in only one of them shifts every value after
// it.
inline const char *rawContactColumns
    = R"sql("id", "updatedDate", "email", "team", "type", "patchLevel", "familyName", "firstMet",
  "fullName", "givenName", "bio", "nickname", "note", "createdDate", "populatedDate", "organization",
  "organizationTitle", "photoUrl", "websiteUrl", "location", "birthdate", "phoneNumbers", "addresses", "socialMedia",
  "sent", "lastSent", "groups", "groupsAsString", "sortName")sql";

// An empty list becomes an empty CBOR array, not NULL, so the column holds a blob either way.
inline QByteArray cborStrings(const QStringList &strings)
{
    QCborArray array;
    for (const QString &text : strings)
        array.append(text);
    return QCborValue(array).toCbor();
}

// T needs a json() that yields a QJsonObject; readRows rebuilds the value from the same object
// form.
template<class T> QByteArray cborObjects(const QList<T> &values)
{
    QCborArray array;
    for (const T &value : values)
        array.append(QCborMap::fromJsonObject(value.json()));
    return QCborValue(array).toCbor();
}

// The base constructor has opened the file and run the schema before the two member statements are
// prepared, which matters because SQLite resolves table and column names at prepare time.
class RawContacts : public bench::RawDatabase {
public:
    explicit RawContacts(const QString &path)
        : RawDatabase(path, rawContactSchema)
        , m_insert(prepare(std::string("INSERT INTO \"Contact\" (") + rawContactColumns
              + ") VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"))
        , m_select(prepare(std::string("SELECT ") + rawContactColumns + " FROM \"Contact\""))
    {
    }

    void insertAll(const std::vector<Contact> &contacts)
    {
        // One transaction around the loop means one commit for the whole batch; otherwise each
        // insert would commit by itself. IMMEDIATE takes the write lock here, not at the first
        // insert.
        exec("BEGIN IMMEDIATE");
        for (const Contact &c : contacts)
            insert(c);
        exec("COMMIT");
    }

    // The rows of these contacts replaced in one transaction, as the store
    // replaces a batch: each row of the contact's address and type deleted
    // (a prepared delete on the store's key), then the contact inserted.
    void replaceAll(const std::vector<Contact> &contacts)
    {
        // Prepared on the first call and kept. The schema's index on email and type serves this
        // lookup, so a delete need not scan the table.
        if (!m_delete)
            m_delete = prepare("DELETE FROM \"Contact\" WHERE \"email\" = ? AND \"type\" = ?");
        exec("BEGIN IMMEDIATE");
        for (const Contact &c : contacts) {
            const QByteArray email = c.email.toUtf8();
            const QByteArray type = rawValue(c.type).toUtf8();
            sqlite3_bind_text(m_delete, 1, email.constData(), int(email.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(m_delete, 2, type.constData(), int(type.size()), SQLITE_TRANSIENT);
            sqlite3_step(m_delete);
            // SQLite refuses new bindings on a statement that has been stepped and not reset, so
            // the next contact depends on this.
            sqlite3_reset(m_delete);
            insert(c);
        }
        exec("COMMIT");
    }

    // One contact through the prepared insert.
    void insert(const Contact &c)
    {
        // The lambdas share this counter and advance it before binding, since SQLite parameters
        // start at 1. The sequence of calls below is thus the column order: id is 1, updatedDate
        // 2, email 3, up to sortName at 29.
        int i = 0;
        const auto text = [&](const QString &s) {
            const QByteArray utf8 = s.toUtf8();
            // The bytes die when the lambda returns, long before the step, so SQLite must take its
            // own copy.
            sqlite3_bind_text(m_insert, ++i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        };
        const auto optionalText = [&](const std::optional<QString> &s) {
            if (s)
                text(*s);
            else
                sqlite3_bind_null(m_insert, ++i);
        };
        // A missing date and an invalid one are both stored as NULL; others become milliseconds
        // since the epoch.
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
        // Joined with bare commas, without spaces, because countGroupMembers looks for an id
        // enclosed by commas.
        text(c.groups.join(','));
        text(c.sortName());
        sqlite3_step(m_insert);
        sqlite3_reset(m_insert);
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
        // The parameter hides the member of the same name, so this loop reads whichever statement
        // is passed: search hands in m_first and m_second.
        while (sqlite3_step(m_select) == SQLITE_ROW) {
            // Rows are appended to what the vector already holds, which lets search gather several
            // batches in one result.
            Contact &c = rows.emplace_back();
            int column = 0;
            const auto optionalText = [&]() -> std::optional<QString> {
                // The position moves on before the type is checked, so a NULL still uses up its
                // column and later fields stay aligned.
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
                // The blob is wrapped without a copy. SQLite keeps that memory valid only until
                // the statement moves on, so it is parsed at once.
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
            // NULL turns into an invalid QDateTime, which insert writes as NULL again.
            c.updatedDate = date().value_or(QDateTime());
            c.email = text();
            c.team = optionalText();
            // A type text that is not recognised falls back to generated, so the row is kept.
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
            // Reading ends here: groupsAsString and sortName are not decoded, as insert derives
            // them from the contact.
            c.groups = strings();
        }
        sqlite3_reset(m_select);
    }

    // The contact store's search as bare selects: the folded prefix and
    // domain select, then every record of the addresses it found, decoded.
    std::vector<Contact> search(const QString &text)
    {
        // m_first also marks the whole setup as done. The folding function has to be registered
        // before the prepare, which fails on an unknown function name.
        if (!m_first) {
            TextFolding::registerSqlFunction(handle());
            const std::string fold = "orvanta_fold(%1, "
                + std::to_string(TextFolding::CaseInsensitive | TextFolding::DiacriticInsensitive) + ")";
            const auto folded
                = [&](const char *column) { return QString::fromStdString(fold).arg(column).toStdString(); };
            // The comparison is made on bytes: the first parameter is the needle's length in UTF-8
            // bytes, the second the needle as a blob. The cast is needed because SQLite never
            // finds a text equal to a blob.
            const auto prefix
                = [&](const char *column) { return "substr(CAST(" + folded(column) + " AS BLOB), 1, ?) = ?"; };
            m_first = prepare(std::string("SELECT ") + rawContactColumns + " FROM \"Contact\" WHERE instr("
                + folded("\"email\"") + ", ?) > 0 OR " + prefix("\"email\"") + " OR " + prefix("\"givenName\"") + " OR "
                + prefix("\"familyName\"") + " OR " + prefix("\"fullName\""));
            std::string marks;
            for (int i = 0; i < addressBatch; ++i)
                marks += i ? ",?" : "?";
            m_second = prepare(
                std::string("SELECT ") + rawContactColumns + " FROM \"Contact\" WHERE \"email\" IN (" + marks + ")");
        }
        const QByteArray needle
            = TextFolding::fold(text, TextFolding::CaseInsensitive | TextFolding::DiacriticInsensitive).toUtf8();
        const QByteArray domain = "@" + needle;
        sqlite3_bind_text(m_first, 1, domain.constData(), int(domain.size()), SQLITE_STATIC);
        // Parameter 1 is the domain; each of the four prefix tests then takes a length and a
        // needle: 2 and 3 for email, 4 and 5 for givenName, up to 8 and 9 for fullName.
        for (int i = 0; i < 4; ++i) {
            sqlite3_bind_int(m_first, 2 + 2 * i, int(needle.size()));
            sqlite3_bind_blob(m_first, 3 + 2 * i, needle.constData(), int(needle.size()), SQLITE_STATIC);
        }
        std::vector<Contact> matches;
        readRows(m_first, matches);
        QStringList emails;
        for (const Contact &contact : matches) {
            // Drops neighbouring repeats cheaply; removeDuplicates below catches the scattered
            // ones. Addresses a, a, b, a become a, b, a here and then a, b.
            if (emails.isEmpty() || emails.last() != contact.email)
                emails << contact.email;
        }
        emails.removeDuplicates();
        std::vector<Contact> records;
        // Owns the bytes bound as SQLITE_STATIC, so it must stay unchanged until readRows has
        // finished the batch. Growth of the vector moves the arrays, not the bytes they point to.
        std::vector<QByteArray> bound;
        for (qsizetype start = 0; start < emails.size(); start += addressBatch) {
            bound.clear();
            for (int i = 0; i < addressBatch; ++i) {
                // Every mark is bound on each pass, since a reset keeps old bindings and a short
                // batch would otherwise find earlier addresses again. With 501 addresses the
                // second pass binds one address and 499 empty texts.
                bound.push_back(start + i < emails.size() ? emails.at(start + i).toUtf8() : QByteArray());
                sqlite3_bind_text(m_second, i + 1, bound.back().constData(), int(bound.back().size()), SQLITE_STATIC);
            }
            readRows(m_second, records);
        }
        return records;
    }

    // Inserts one row in a transaction of its own, as a single write does.
    void insertOne(const Contact &contact) { insertAll({ contact }); }

    // The members of a group as one bare count: the distinct addresses among
    // the records listing exactly its id.
    long countGroupMembers(const QString &groupId)
    {
        if (!m_groupCount)
            m_groupCount = prepare("SELECT COUNT(DISTINCT \"email\") FROM \"Contact\" WHERE instr(',' || "
                                   "\"groupsAsString\" || ',', ?) > 0");
        // Commas on both sides make the match exact: for the groups "g1,g12" the column side reads
        // ",g1,g12,", where ",g1," is found but ",g2," is not.
        const QByteArray needle = QByteArray(",") + groupId.toUtf8() + ',';
        sqlite3_bind_text(m_groupCount, 1, needle.constData(), int(needle.size()), SQLITE_STATIC);
        const long count = sqlite3_step(m_groupCount) == SQLITE_ROW ? long(sqlite3_column_int64(m_groupCount, 0)) : 0;
        sqlite3_reset(m_groupCount);
        return count;
    }

private:
    // Sets both the number of marks in the second select and the step of the loop that fills them.
    static constexpr int addressBatch = 500;
    sqlite3_stmt *m_insert;
    sqlite3_stmt *m_select;
    // This and the statements below stay null until the first call that needs them; the base
    // finalises them, so nothing is released here.
    sqlite3_stmt *m_delete = nullptr;
    sqlite3_stmt *m_first = nullptr;
    sqlite3_stmt *m_second = nullptr;
    sqlite3_stmt *m_groupCount = nullptr;
};

} // namespace orvanta::bench
