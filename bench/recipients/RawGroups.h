/*
 * Fills a database with the given groups, then answers name searches from one statement kept
 * prepared between calls. The constructor works in a fixed order: table, folding function, rows,
 * search statement. A search binds the folded text, steps through the matches and resets the
 * statement for the next call, so searches on one object share state and must not overlap.
 */
#pragma once

// The stored contact groups as a bare SQLite reference: the entity
// "ContactGroup" on the store's schema and the group store's name search as
// the same bare select, decoded into ContactGroup values.

#include "BenchSupport.h"

#include "Base/Store/TextFolding.h"
#include "Contacts/ContactGroup.h"

#include <sqlite3.h>

#include <string>
#include <vector>

namespace orvanta::bench {

class RawGroups : public bench::RawDatabase {
public:
    RawGroups(const QString &path, const std::vector<ContactGroup> &stored)
        : RawDatabase(path,
            R"sql(CREATE TABLE "ContactGroup" ("id" TEXT, "name" TEXT, "created" INTEGER, "updatedDate" INTEGER,
                "team" TEXT);)sql")
    {
        // SQLite resolves function names when a statement is prepared, so orvanta_fold must be
        // registered before the search is.
        TextFolding::registerSqlFunction(handle());
        sqlite3_stmt *insert = prepare(
            "INSERT INTO \"ContactGroup\" (\"id\", \"name\", \"created\", \"updatedDate\") VALUES (?, ?, ?, ?)");
        // One transaction for all rows; without it SQLite would commit after each insert.
        exec("BEGIN IMMEDIATE");
        for (const ContactGroup &group : stored) {
            const QByteArray id = group.id.toUtf8();
            const QByteArray name = group.name.toUtf8();
            sqlite3_bind_text(insert, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(insert, 3, group.created.toMSecsSinceEpoch());
            sqlite3_bind_int64(insert, 4, group.updatedDate.toMSecsSinceEpoch());
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        exec("COMMIT");
        // instr gives a 1-based position, or 0 for no match: "kir" is found at 1 in "Kirkwall 8"
        // once both are folded with the same options.
        m_search
            = prepare("SELECT \"id\", \"name\", \"created\", \"updatedDate\", \"team\" FROM \"ContactGroup\" WHERE "
                      "instr(orvanta_fold(\"name\", "
                + std::to_string(TextFolding::CaseInsensitive | TextFolding::DiacriticInsensitive) + "), ?) > 0");
    }

    std::vector<ContactGroup> search(const QString &text)
    {
        const QByteArray needle
            = TextFolding::fold(text, TextFolding::CaseInsensitive | TextFolding::DiacriticInsensitive).toUtf8();
        // Bound without a copy, so needle has to outlive the stepping below.
        sqlite3_bind_text(m_search, 1, needle.constData(), int(needle.size()), SQLITE_STATIC);
        std::vector<ContactGroup> groups;
        while (sqlite3_step(m_search) == SQLITE_ROW) {
            ContactGroup &group = groups.emplace_back();
            const auto text = [&](int column) {
                return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_search, column)),
                    sqlite3_column_bytes(m_search, column));
            };
            group.id = text(0);
            group.name = text(1);
            group.created = QDateTime::fromMSecsSinceEpoch(sqlite3_column_int64(m_search, 2), Qt::UTC);
            group.updatedDate = QDateTime::fromMSecsSinceEpoch(sqlite3_column_int64(m_search, 3), Qt::UTC);
            // NULL, as the rows inserted above have here, leaves the team as it was constructed.
            if (sqlite3_column_type(m_search, 4) == SQLITE_TEXT)
                group.team = text(4);
        }
        sqlite3_reset(m_search);
        return groups;
    }

private:
    sqlite3_stmt *m_search = nullptr;
};

} // namespace orvanta::bench
