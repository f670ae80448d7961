#pragma once

#include "Base/Store/AttributeType.h"
#include "Base/Store/SqlValue.h"

#include <QByteArray>
#include <QCborValue>
#include <QVariant>

#include <optional>

struct sqlite3_stmt;

namespace orvanta {

// Converts attribute values between their in-memory QVariant form and their
// stored form (see AttributeType). Writes and query arguments go through the
// same conversion, so a bound argument compares with stored values exactly.
class AttributeCodec {
public:
    // The stored form of a value for an attribute of the given kind, or
    // nothing (with the reason in error) when the value does not fit the kind.
    // An invalid QVariant, a null pointer and an invalid date store NULL.
    static std::optional<SqlValue> encode(AttributeType type, const QVariant &value, QString *error);
    // encode() into out, false (out unchanged) when the value does not fit.
    // Text is written into the bytes out already holds when it can: a batch
    // encodes row after row into the same values.
    static bool encodeInto(AttributeType type, const QVariant &value, SqlValue *out, QString *error);

    // A column of the current row as the attribute kind reads back: QString,
    // int (16 and 32 bits), qlonglong, double, bool, QDateTime in UTC,
    // QByteArray, or for a transformable its parsed CBOR value, held as
    // cbor() makes it: plain() gives its QVariant form (QVariantMap,
    // QVariantList, QDateTime, qlonglong, double, bool...). NULL reads as an
    // invalid QVariant.
    // With keptAs (the column's name), a transformable is held as its stored
    // bytes, parsed (an undecodable one logged) only when plain() or cborOf()
    // reads it.
    static QVariant decode(sqlite3_stmt *statement, int column, AttributeType type, const QString *keptAs = nullptr);
    // The stored bytes of a transformable decoded with keepEncoded, for
    // readers that parse them themselves; null for any other value.
    static const QByteArray *storedBytes(const QVariant &value);
    // Stored bytes parsed, or nothing (logged, naming the column) when they
    // cannot be decoded.
    static std::optional<QCborValue> parseStored(const QByteArray &bytes, const QString &column);

    // A transformable value held as CBOR, either parsed or as the bytes a
    // model encoded itself (which are stored as they are). Readers that want
    // CBOR or JSON skip the round trip through QVariantMap and QVariantList.
    static QVariant cbor(QCborValue value);
    static QVariant encodedCbor(QByteArray bytes);
    // The QVariant form of a value: a CBOR-held one converted, any other as
    // it is.
    static QVariant plain(const QVariant &value);
    // The CBOR form of a transformable value, whichever way it is held; an
    // undecodable or null value gives an undefined one.
    static QCborValue cborOf(const QVariant &value);

    // Whether a value stands for no value at all.
    static bool isNull(const QVariant &value);

    // A stored transformable that cannot be decoded reads back as this
    // marker (neither a value nor NULL), so that a reader for whom the value
    // matters can tell a damaged value from none; others see no dictionary,
    // list or date in it. The failure is logged when it is read.
    static bool isUndecodable(const QVariant &value);
    static QVariant undecodable();
};

} // namespace orvanta
