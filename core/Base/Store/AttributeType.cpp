/*
 * Maps each attribute kind to its SQLite column type and to its readable name, in two switches
 * that share no state.
 */
#include "Base/Store/AttributeType.h"

namespace orvanta {

const char *columnType(AttributeType type)
{
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when a kind is added.
    switch (type) {
    case AttributeType::String:
        return "TEXT";
    case AttributeType::Integer16:
    case AttributeType::Integer32:
    case AttributeType::Integer64:
    case AttributeType::Boolean:
    case AttributeType::Date:
        return "INTEGER";
    case AttributeType::Double:
        return "REAL";
    case AttributeType::Binary:
    case AttributeType::Transformable:
        return "BLOB";
    }
    // Reached only by a value outside the enumeration.
    return "BLOB";
}

// Respelling a name changes the schema hash even where columnType() stays the same: integer16 and
// boolean share INTEGER and differ only here.
QString attributeTypeName(AttributeType type)
{
    switch (type) {
    case AttributeType::String:
        return QStringLiteral("string");
    case AttributeType::Integer16:
        return QStringLiteral("integer16");
    case AttributeType::Integer32:
        return QStringLiteral("integer32");
    case AttributeType::Integer64:
        return QStringLiteral("integer64");
    case AttributeType::Double:
        return QStringLiteral("double");
    case AttributeType::Boolean:
        return QStringLiteral("boolean");
    case AttributeType::Date:
        return QStringLiteral("date");
    case AttributeType::Binary:
        return QStringLiteral("binary");
    case AttributeType::Transformable:
        return QStringLiteral("transformable");
    }
    return QStringLiteral("unknown");
}

} // namespace orvanta
