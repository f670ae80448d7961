#pragma once

#include <QByteArray>
#include <QtGlobal>

struct sqlite3_stmt;

namespace orvanta {

// A value in the form SQLite stores it, ready to be bound to a statement.
struct SqlValue {
    enum class Kind { Null, Integer, Real, Text, Blob };

    Kind kind = Kind::Null;
    qint64 integer = 0;
    double real = 0;
    QByteArray bytes; // UTF-8 for Text, raw for Blob

    static SqlValue null() { return {}; }
    static SqlValue fromInteger(qint64 value) { return { Kind::Integer, value, 0, {} }; }
    static SqlValue fromReal(double value) { return { Kind::Real, 0, value, {} }; }
    static SqlValue fromText(QByteArray utf8) { return { Kind::Text, 0, 0, std::move(utf8) }; }
    static SqlValue fromBlob(QByteArray data) { return { Kind::Blob, 0, 0, std::move(data) }; }

    // Binds without copying: the value must outlive the statement's next step.
    // Returns SQLite's result code.
    int bindTo(sqlite3_stmt *statement, int index) const;
};

} // namespace orvanta
