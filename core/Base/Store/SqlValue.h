#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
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
    static SqlValue fromString(const QString &text) { return fromText(utf8(text)); }
    static SqlValue fromBlob(QByteArray data) { return { Kind::Blob, 0, 0, std::move(data) }; }

    // The UTF-8 form of text for SQLite, used for stored values and query
    // arguments alike so that they compare byte for byte. An unpaired
    // surrogate, which UTF-8 cannot carry, becomes U+FFFD.
    static QByteArray utf8(const QString &text);
    // This value made the text fromString() makes of text, writing into the
    // bytes it already holds when they are its own and large enough: a
    // batch encodes row after row into the same values.
    void setText(QStringView text);

    // Binds without copying: the value must outlive the statement's next step.
    // Returns SQLite's result code.
    int bindTo(sqlite3_stmt *statement, int index) const;
};

} // namespace orvanta
