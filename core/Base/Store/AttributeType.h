#pragma once

#include <QString>

namespace orvanta {

// The kinds of stored attribute and their exact form on disk. Every kind is
// one typed SQLite column; the form is fixed because queries compare stored
// values with bound arguments converted the same way.
enum class AttributeType {
    String, // TEXT, UTF-8 (an unpaired surrogate as U+FFFD, see SqlValue::utf8)
    Integer16, // INTEGER, range-checked when written
    Integer32, // INTEGER, range-checked when written
    Integer64, // INTEGER
    Double, // REAL
    Boolean, // INTEGER, 0 or 1
    Date, // INTEGER, whole milliseconds since 1970-01-01T00:00:00Z
    Binary, // BLOB, the bytes as given
    Transformable, // BLOB, the CBOR encoding (QCborValue) of the value
};

// The declared SQLite column type of an attribute kind.
const char *columnType(AttributeType type);

// A readable name of the kind, for error messages and the schema hash.
QString attributeTypeName(AttributeType type);

} // namespace orvanta
