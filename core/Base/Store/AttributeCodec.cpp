/*
 * Converts attribute values between QVariant and the forms SQLite stores. encodeInto() checks a
 * value against the attribute's type and fills a SqlValue; decode() reads a column back by the
 * same type. Transformable values travel inside a QVariant as CborHeld, which has either a parsed
 * value or its bytes. Bytes kept with a column name came from the store and are parsed when
 * plain() or cborOf() asks for them, again on each call. Stored bytes that do not parse are
 * logged, and plain() and decode() then give a marker that isUndecodable() tells apart from null.
 */
#include "Base/Store/AttributeCodec.h"

#include "Base/Store/CborWriter.h"

#include "SupportingFiles/SystemLog.h"

#include <QCborValue>
#include <QDateTime>

#include <sqlite3.h>

#include <cmath>
#include <limits>

namespace orvanta {

namespace {

// Bool is not counted, so callers handle it themselves, and a String attribute refuses a Bool
// while it takes an Int as text.
bool isIntegerType(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isFloatType(int typeId)
{
    return typeId == QMetaType::Double || typeId == QMetaType::Float;
}

bool isTextType(int typeId)
{
    return typeId == QMetaType::QString || typeId == QMetaType::QByteArray || typeId == QMetaType::QChar;
}

// Gives the exact integer a value stands for, or nothing; it never rounds or wraps. The caller
// still has to check the range of a narrower attribute.
std::optional<qint64> integerOf(const QVariant &value)
{
    const int typeId = value.typeId();
    if (typeId == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    if (typeId == QMetaType::ULongLong || typeId == QMetaType::ULong) {
        // Read as unsigned first, because 9223372036854775808 converted straight to qint64 would
        // come out negative.
        const qulonglong unsignedValue = value.toULongLong();
        if (unsignedValue > qulonglong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(unsignedValue);
    }
    if (isIntegerType(typeId))
        return value.toLongLong();
    if (isFloatType(typeId)) {
        // 3.0 gives 3 and 3.5 is refused. The range is tested before the cast, since converting an
        // out-of-range double to an integer is undefined.
        const double real = value.toDouble();
        // 2^63 itself is out of range, and every double below it converts exactly.
        if (!std::isfinite(real) || real != std::trunc(real) || real < -9223372036854775808.0
            || real >= 9223372036854775808.0)
            return std::nullopt;
        return qint64(real);
    }
    if (typeId == QMetaType::QString || typeId == QMetaType::QByteArray) {
        bool ok = false;
        // " 42 " gives 42, but the text "4.0" is refused even though the double 4.0 is accepted.
        const qint64 parsed = value.toString().trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(parsed) : std::nullopt;
    }
    return std::nullopt;
}

// Integers beyond 2^53 may be rounded on the way: 9007199254740993 becomes 9007199254740992.
std::optional<double> realOf(const QVariant &value)
{
    const int typeId = value.typeId();
    if (typeId == QMetaType::Bool || isIntegerType(typeId) || isFloatType(typeId))
        return value.toDouble();
    if (typeId == QMetaType::QString || typeId == QMetaType::QByteArray) {
        bool ok = false;
        const double parsed = value.toString().trimmed().toDouble(&ok);
        return ok ? std::optional<double>(parsed) : std::nullopt;
    }
    return std::nullopt;
}

// Any number other than 0 counts as true, 0.5 included, while text must be one of six words in any
// letter case. So the integer 2 is true and the text "2" is refused.
std::optional<bool> booleanOf(const QVariant &value)
{
    const int typeId = value.typeId();
    if (typeId == QMetaType::Bool)
        return value.toBool();
    if (isIntegerType(typeId) || isFloatType(typeId))
        return value.toDouble() != 0;
    if (typeId == QMetaType::QString || typeId == QMetaType::QByteArray) {
        const QString text = value.toString().trimmed().toLower();
        if (text == QLatin1String("1") || text == QLatin1String("true") || text == QLatin1String("yes"))
            return true;
        if (text == QLatin1String("0") || text == QLatin1String("false") || text == QLatin1String("no"))
            return false;
    }
    return std::nullopt;
}

// Names the type for the error text; the value itself does not appear in it.
QString describe(const QVariant &value)
{
    return QString::fromUtf8(value.metaType().name() ? value.metaType().name() : "unknown");
}

// A transformable value kept as CBOR: parsed (value) or encoded (bytes).
// Bytes read from the store (column set) are unchecked until first read.
struct CborHeld {
    QCborValue value;
    QByteArray bytes;
    // Tells which of the two members above holds the content; the other stays empty.
    bool encoded = false;
    // Does two jobs: it names the column in the log, and being non-empty it marks the bytes as
    // read from the store. It is set only together with encoded.
    QString column;
    friend bool operator==(const CborHeld &a, const CborHeld &b)
    {
        // Compares the parsed content, so a parsed value equals the bytes that encode it. Encoded
        // operands are parsed for each comparison.
        return AttributeCodec::cborOf(QVariant::fromValue(a)) == AttributeCodec::cborOf(QVariant::fromValue(b));
    }
};

void logUndecodable(const QString &column, qsizetype size, const QCborParserError &parseError)
{
    // Gives the column, the size and the parser's reason, but not the bytes, so stored content
    // stays out of the log.
    qCWarning(systemLog).noquote() << QStringLiteral(
        "Error: a stored value (column %1, %2 bytes) cannot be decoded: %3")
                                          .arg(column)
                                          .arg(size)
                                          .arg(parseError.errorString());
}

const CborHeld *heldCbor(const QVariant &value)
{
    // Only this file makes CborHeld values, so its one type interface tells
    // them apart without QMetaType's comparison by id; every value read
    // passes here.
    return value.metaType().iface() == QMetaType::fromType<CborHeld>().iface()
        ? static_cast<const CborHeld *>(value.constData())
        : nullptr;
}

} // namespace

QVariant AttributeCodec::cbor(QCborValue value)
{
    return QVariant::fromValue(CborHeld { .value = std::move(value), .bytes = {}, .encoded = false, .column = {} });
}

// Takes the bytes unchecked. As no column is set, cborOf() parses them without logging a failure,
// and encodeInto() writes them as they are.
QVariant AttributeCodec::encodedCbor(QByteArray bytes)
{
    return QVariant::fromValue(CborHeld { .value = {}, .bytes = std::move(bytes), .encoded = true, .column = {} });
}

QVariant AttributeCodec::plain(const QVariant &value)
{
    const CborHeld *held = heldCbor(value);
    if (!held)
        return value;
    // Stored bytes are parsed here and not through cborOf(), which turns a failure into an
    // undefined value and would hide it from the caller.
    if (!held->column.isEmpty()) {
        const std::optional<QCborValue> parsed = parseStored(held->bytes, held->column);
        return parsed ? parsed->toVariant() : undecodable();
    }
    return cborOf(value).toVariant();
}

// Null, the marker and stored bytes that do not parse all give an undefined QCborValue. A caller
// that must tell them apart looks at what plain() returns instead.
QCborValue AttributeCodec::cborOf(const QVariant &value)
{
    if (const CborHeld *held = heldCbor(value)) {
        if (!held->column.isEmpty())
            return parseStored(held->bytes, held->column).value_or(QCborValue());
        return held->encoded ? QCborValue::fromCbor(held->bytes) : held->value;
    }
    if (isNull(value) || isUndecodable(value))
        return QCborValue();
    return QCborValue::fromVariant(value);
}

// The pointer leads into the variant's own data, so it holds only while that variant lives
// unchanged. Values made by cbor() or encodedCbor() give nullptr.
const QByteArray *AttributeCodec::storedBytes(const QVariant &value)
{
    const CborHeld *held = heldCbor(value);
    return held && !held->column.isEmpty() ? &held->bytes : nullptr;
}

std::optional<QCborValue> AttributeCodec::parseStored(const QByteArray &bytes, const QString &column)
{
    QCborParserError parseError;
    QCborValue cbor = QCborValue::fromCbor(bytes, &parseError);
    if (parseError.error != QCborError::NoError) {
        logUndecodable(column, bytes.size(), parseError);
        return std::nullopt;
    }
    return cbor;
}

// Looks at the variant and not at its content: a null QString is a valid variant, so it is not
// null here and is encoded as a string.
bool AttributeCodec::isNull(const QVariant &value)
{
    return !value.isValid() || value.typeId() == QMetaType::Nullptr;
}

// An empty result means the value was refused. A null value is not a refusal: it gives a SqlValue
// of kind Null.
std::optional<SqlValue> AttributeCodec::encode(AttributeType type, const QVariant &value, QString *error)
{
    SqlValue stored;
    if (!encodeInto(type, value, &stored, error))
        return std::nullopt;
    return stored;
}

// Returns false when the value does not fit the type, and then leaves *out as it was, because each
// refusal comes before the first write. The error text is set just on refusal, and error may be
// null. out must not be.
bool AttributeCodec::encodeInto(AttributeType type, const QVariant &value, SqlValue *out, QString *error)
{
    // Values without bytes leave the array allocated for the next text.
    const auto set = [out](SqlValue::Kind kind, qint64 integer, double real) {
        out->kind = kind;
        out->integer = integer;
        out->real = real;
        out->bytes.truncate(0);
        return true;
    };
    // Tested before the type, so null fits an attribute of any kind.
    if (isNull(value))
        return set(SqlValue::Kind::Null, 0, 0);

    const int typeId = value.typeId();
    const auto refuse = [&](const char *expected) {
        if (error)
            *error = QStringLiteral("a %1 value does not fit an attribute of kind %2 (%3 expected)")
                         .arg(describe(value), attributeTypeName(type), QLatin1String(expected));
        return false;
    };

    switch (type) {
    case AttributeType::String:
        if (typeId == QMetaType::QString) {
            // The type check above makes this cast valid, and it reads the string without copying
            // it out of the variant.
            out->setText(*static_cast<const QString *>(value.constData()));
            return true;
        }
        if (typeId == QMetaType::QByteArray) {
            *out = SqlValue::fromText(value.toByteArray());
            return true;
        }
        if (isTextType(typeId) || isIntegerType(typeId) || isFloatType(typeId)) {
            out->setText(value.toString());
            return true;
        }
        return refuse("a string");
    case AttributeType::Integer16:
    case AttributeType::Integer32:
    case AttributeType::Integer64: {
        const std::optional<qint64> integer = integerOf(value);
        if (!integer)
            return refuse("an integer");
        // A value that is too large is refused, not cut: 40000 exceeds the 32767 of Integer16 but
        // fits Integer32. For Integer64 the limits are those of qint64, so the check always
        // passes.
        const qint64 low = type == AttributeType::Integer16 ? std::numeric_limits<qint16>::min()
            : type == AttributeType::Integer32              ? std::numeric_limits<qint32>::min()
                                                            : std::numeric_limits<qint64>::min();
        const qint64 high = type == AttributeType::Integer16 ? std::numeric_limits<qint16>::max()
            : type == AttributeType::Integer32               ? std::numeric_limits<qint32>::max()
                                                             : std::numeric_limits<qint64>::max();
        if (*integer < low || *integer > high)
            return refuse("an integer in range");
        return set(SqlValue::Kind::Integer, *integer, 0);
    }
    case AttributeType::Double: {
        const std::optional<double> real = realOf(value);
        if (!real)
            return refuse("a number");
        return set(SqlValue::Kind::Real, 0, *real);
    }
    case AttributeType::Boolean: {
        const std::optional<bool> boolean = booleanOf(value);
        if (!boolean)
            return refuse("a Boolean");
        return set(SqlValue::Kind::Integer, *boolean ? 1 : 0, 0);
    }
    case AttributeType::Date:
        if (typeId == QMetaType::QDateTime) {
            const auto *date = static_cast<const QDateTime *>(value.constData());
            // Stores the instant in milliseconds, so one second after the epoch is 1000. The time
            // zone is not kept, and decode() returns the same instant in UTC. An invalid date
            // becomes null and is not refused.
            return date->isValid() ? set(SqlValue::Kind::Integer, date->toMSecsSinceEpoch(), 0)
                                   : set(SqlValue::Kind::Null, 0, 0);
        }
        return refuse("a date");
    case AttributeType::Binary:
        // Text is refused here, since a QString would first need a choice of encoding.
        if (typeId == QMetaType::QByteArray) {
            *out = SqlValue::fromBlob(value.toByteArray());
            return true;
        }
        return refuse("binary data");
    case AttributeType::Transformable:
        // Must come before the general path, which does not know the wrapper. Bytes already
        // encoded are written without parsing, so a value read from the store and saved unchanged
        // keeps its exact bytes.
        if (const CborHeld *held = heldCbor(value)) {
            *out = SqlValue::fromBlob(held->encoded ? held->bytes : held->value.toCbor());
            return true;
        }
        // Encoded straight into the bytes the last row's value left, without
        // the QCborValue that fromVariant() would build first.
        set(SqlValue::Kind::Blob, 0, 0);
        // The set() call has to come first, as it empties the bytes handed to the writer.
        CborWriter(&out->bytes).appendVariant(value);
        return true;
    }
    // Each case above returns, so this is reached just for a type that has no case.
    return refuse("a known kind");
}

namespace {

// The type of the marker of an undecodable value: nothing else uses it.
struct UndecodableValue {
    // The marker carries no data, so two of them are equal, also when QVariant compares them.
    friend bool operator==(const UndecodableValue &, const UndecodableValue &) { return true; }
};

} // namespace

// Recognises the marker alone. A value kept with its column name is not parsed here and gives
// false, even when its bytes would fail.
bool AttributeCodec::isUndecodable(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<UndecodableValue>();
}

QVariant AttributeCodec::undecodable()
{
    return QVariant::fromValue(UndecodableValue {});
}

// Reads one column of the statement's current row; SQL NULL gives an invalid QVariant. keptAs
// matters just for Transformable: when null, the bytes are parsed at once, otherwise they are kept
// unparsed under that column name.
QVariant AttributeCodec::decode(sqlite3_stmt *statement, int column, AttributeType type, const QString *keptAs)
{
    // The column's value is looked up once: each sqlite3_column_*() call
    // finds the column again, and a row has every attribute. The connection
    // belongs to this thread, so reading the value directly is safe.
    sqlite3_value *stored = sqlite3_column_value(statement, column);
    if (sqlite3_value_type(stored) == SQLITE_NULL)
        return {};

    switch (type) {
    case AttributeType::String: {
        // The text is fetched before its size, because sqlite3_value_text() may convert the value
        // and the size must be that of the converted UTF-8.
        const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(stored));
        return QString::fromUtf8(text, sqlite3_value_bytes(stored));
    }
    case AttributeType::Integer16:
    case AttributeType::Integer32:
        // Integer16 also comes back as int. Values written by encodeInto() were checked against
        // the attribute's range, so the narrowing loses nothing of them.
        return int(sqlite3_value_int64(stored));
    case AttributeType::Integer64:
        return qlonglong(sqlite3_value_int64(stored));
    case AttributeType::Double:
        return sqlite3_value_double(stored);
    case AttributeType::Boolean:
        return sqlite3_value_int64(stored) != 0;
    case AttributeType::Date:
        return QDateTime::fromMSecsSinceEpoch(sqlite3_value_int64(stored), Qt::UTC);
    case AttributeType::Binary:
    case AttributeType::Transformable: {
        const auto *data = static_cast<const char *>(sqlite3_value_blob(stored));
        const int size = sqlite3_value_bytes(stored);
        // SQLite gives a null pointer for a blob of length zero. QByteArray("") is empty but not
        // null, so an empty blob stays distinct from a null array.
        QByteArray bytes = data && size > 0 ? QByteArray(data, size) : QByteArray("");
        if (type == AttributeType::Binary)
            return bytes;
        // Puts off the cost of parsing, and any log entry, until the value is read. The name is
        // copied, so keptAs need not outlive the call.
        if (keptAs)
            return QVariant::fromValue(
                CborHeld { .value = {}, .bytes = std::move(bytes), .encoded = true, .column = *keptAs });
        QCborParserError parseError;
        const QCborValue cbor = QCborValue::fromCbor(bytes, &parseError);
        if (parseError.error != QCborError::NoError) {
            logUndecodable(QString::fromUtf8(sqlite3_column_name(statement, column)), size, parseError);
            // Returning an invalid QVariant instead would make damaged bytes look like SQL NULL.
            return undecodable();
        }
        return AttributeCodec::cbor(cbor);
    }
    }
    return {};
}

} // namespace orvanta
