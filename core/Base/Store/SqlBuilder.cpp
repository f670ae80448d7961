/*
 * Turns fetch requests for one entity into SQLite statements, growing the text and the list of
 * bound values side by side so that the nth value belongs to the nth question mark. WhereWriter
 * walks the predicate tree, and the builders put WHERE, ORDER BY and LIMIT around its result in
 * the order SQL demands. A failure can leave half-written text behind, so the builders then return
 * nullopt and put the reason in the caller's error. The builders that return a bare QByteArray
 * bind nothing: their caller supplies the values in the documented order.
 */
#include "Base/Store/SqlBuilder.h"

#include "Base/Store/AttributeCodec.h"
#include "Base/Store/TextFolding.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace orvanta {

namespace {

using Op = PredicateNode::Operator;

// Holds references to the entity and the output, so both must outlive it. After write() returns
// false the output may end in the middle of a condition and must be dropped.
class WhereWriter {
public:
    WhereWriter(const EntityDescription &entity, SqlStatementText &out)
        : m_entity(entity)
        , m_out(out)
    {
    }

    // On success appends exactly one complete boolean expression, which lets a parent node join or
    // wrap its children without knowing what they are. Recursion is as deep as the predicate tree.
    bool write(const PredicateNode &node)
    {
        switch (node.kind) {
        case PredicateNode::Kind::And:
            // The last argument stands for a compound without children: an empty AND holds for
            // every row, an empty OR for none.
            return writeCompound(node, " AND ", "1");
        case PredicateNode::Kind::Or:
            return writeCompound(node, " OR ", "0");
        case PredicateNode::Kind::Not:
            // A comparison with NULL yields NULL in SQL; counting it as false
            // keeps NOT the plain negation of its operand.
            m_out.sql += "NOT IFNULL(";
            // The first child is the operand and must exist. For a row whose age is NULL, NOT (age
            // < 5) becomes NOT IFNULL(NULL, 0), which is 1, so the row is selected.
            if (!write(*node.children.front()))
                return false;
            m_out.sql += ", 0)";
            return true;
        case PredicateNode::Kind::Comparison:
            return writeComparison(node);
        }
        return fail(QStringLiteral("unknown predicate node"));
    }

    const QString &error() const { return m_error; }

private:
    // The parentheses keep the tree's grouping, because AND binds tighter than OR in SQL: a AND (b
    // OR c) would otherwise read as (a AND b) OR c.
    bool writeCompound(const PredicateNode &node, const char *joiner, const char *whenEmpty)
    {
        if (node.children.empty()) {
            m_out.sql += whenEmpty;
            return true;
        }
        m_out.sql += '(';
        for (std::size_t i = 0; i < node.children.size(); ++i) {
            if (i > 0)
                m_out.sql += joiner;
            if (!write(*node.children[i]))
                return false;
        }
        m_out.sql += ')';
        return true;
    }

    bool writeComparison(const PredicateNode &node)
    {
        // A key counts only if the description knows it, and the column text is taken from the
        // description. This is what keeps predicate text out of the SQL.
        const int position = m_entity.indexOf(node.key);
        if (position < 0)
            return fail(QStringLiteral("the entity \"%1\" has no attribute \"%2\"").arg(m_entity.name(), node.key));
        const AttributeDescription &attribute = m_entity.attributes()[std::size_t(position)];
        const QByteArray column = SqlBuilder::quoted(attribute.name);
        // Settled before the operator is looked at, since "= NULL" is never true in SQL and each
        // operator needs its own answer for a missing value.
        const bool isNull = AttributeCodec::isNull(node.value);

        switch (node.op) {
        case Op::Equal:
        case Op::NotEqual: {
            const bool equal = node.op == Op::Equal;
            if (isNull) {
                m_out.sql += column + (equal ? " IS NULL" : " IS NOT NULL");
                return true;
            }
            // Must stay below the NULL case, which is the one equality test a transformable
            // attribute supports.
            if (attribute.type == AttributeType::Transformable)
                return fail(QStringLiteral("the attribute \"%1\" can only be compared with NULL").arg(attribute.name));
            // NOT EQUAL holds for rows without a value, as a comparison with
            // a missing value does in memory.
            m_out.sql += column + (equal ? " = ?" : " IS NOT ?");
            // Adds the one value for the placeholder just written; a placeholder without its value
            // would shift every later binding.
            return bind(attribute, node.value);
        }
        case Op::Less:
        case Op::LessOrEqual:
        case Op::Greater:
        case Op::GreaterOrEqual: {
            // Unlike equality, ordering refuses a transformable attribute even when the value is
            // NULL, so this check comes first.
            if (attribute.type == AttributeType::Transformable)
                return fail(QStringLiteral("the attribute \"%1\" can only be compared with NULL").arg(attribute.name));
            if (isNull) {
                m_out.sql += '0'; // no value orders before or after a missing one
                return true;
            }
            const char *symbol = node.op == Op::Less ? " < ?"
                : node.op == Op::LessOrEqual         ? " <= ?"
                : node.op == Op::Greater             ? " > ?"
                                                     : " >= ?";
            m_out.sql += column + symbol;
            return bind(attribute, node.value);
        }
        case Op::In:
            // A value that does not convert to a list arrives as an empty one, which matches no
            // row.
            return writeIn(attribute, column, node.value.toList());
        case Op::Contains:
        case Op::BeginsWith:
            return writeStringSearch(node, attribute, column);
        }
        return fail(QStringLiteral("unknown operator"));
    }

    // The list travels as one bound JSON array, so lists of any length share
    // one statement and no value reaches the SQL text.
    bool writeIn(const AttributeDescription &attribute, const QByteArray &column, const QVariantList &values)
    {
        // JSON has no form for raw bytes, so types that cannot travel in the array are refused
        // before anything is written.
        if (attribute.type == AttributeType::Transformable || attribute.type == AttributeType::Binary)
            return fail(QStringLiteral("IN does not apply to the attribute \"%1\"").arg(attribute.name));
        // Written straight from the stored forms: a page of ids is the usual
        // list, and a JSON document of it costs more than the lookup.
        QByteArray json;
        // A guess of 24 bytes a value plus the two brackets. It only saves reallocations; longer
        // values still fit.
        json.reserve(values.size() * 24 + 2);
        json += '[';
        // Counts the values written, not the position in the list, so that skipped ones leave no
        // stray comma: NULL, 3, 4 becomes [3,4].
        qsizetype count = 0;
        for (const QVariant &value : values) {
            QString problem;
            const std::optional<SqlValue> stored = AttributeCodec::encode(attribute.type, value, &problem);
            if (!stored)
                return fail(QStringLiteral("a value for \"%1\" does not fit: %2").arg(attribute.name, problem));
            if (stored->kind == SqlValue::Kind::Null)
                continue; // nothing equals a missing value
            if (stored->kind == SqlValue::Kind::Blob)
                return fail(QStringLiteral("IN does not take binary values"));
            if (count++ > 0)
                json += ',';
            switch (stored->kind) {
            case SqlValue::Kind::Integer:
                // Plain digits come back from json_each as a 64-bit integer, without a detour
                // through a double that would round large ids.
                json += QByteArray::number(stored->integer);
                break;
            case SqlValue::Kind::Real: {
                // QJsonDocument formats the number but takes only an array or object at the top,
                // so the value goes in as a one-element array and the brackets are cut off:
                // "[1.5]" has five bytes, and the three from index 1 are 1.5.
                const QByteArray one = QJsonDocument(QJsonArray { stored->real }).toJson(QJsonDocument::Compact);
                json += QByteArrayView(one).sliced(1, one.size() - 2);
                break;
            }
            case SqlValue::Kind::Text:
                appendJsonString(json, stored->bytes);
                break;
            case SqlValue::Kind::Null:
            case SqlValue::Kind::Blob:
                break;
            }
        }
        // An empty list, or one of missing values only, matches nothing. No placeholder is
        // written, so nothing may be bound either.
        if (count == 0) {
            m_out.sql += '0';
            return true;
        }
        json += ']';
        // json_each turns the array into one row per element, so one id and five hundred ids use
        // the same text with a single parameter.
        m_out.sql += column + " IN (SELECT value FROM json_each(?))";
        m_out.bindings.push_back(SqlValue::fromText(std::move(json)));
        return true;
    }

    // UTF-8 text as a JSON string: quotes, backslashes and control
    // characters escaped, everything else as it is.
    static void appendJsonString(QByteArray &json, const QByteArray &utf8)
    {
        static const char hex[] = "0123456789abcdef";
        json += '"';
        for (const char c : utf8) {
            // Where char is signed, bytes of multi-byte UTF-8 characters are negative and would
            // pass the control character test below; unsigned they are 0x80 or more.
            const auto byte = static_cast<unsigned char>(c);
            switch (c) {
            case '"':
                json += "\\\"";
                break;
            case '\\':
                json += "\\\\";
                break;
            case '\n':
                json += "\\n";
                break;
            case '\r':
                json += "\\r";
                break;
            case '\t':
                json += "\\t";
                break;
            default:
                if (byte < 0x20) {
                    json += "\\u00";
                    json += hex[byte >> 4];
                    json += hex[byte & 0xf];
                } else {
                    json += c;
                }
            }
        }
        json += '"';
    }

    // Writes a search whose placeholders differ by operator: CONTAINS binds the text alone,
    // BEGINSWITH a length and then the bytes. Both sides are folded only when the predicate asks
    // for it.
    bool writeStringSearch(const PredicateNode &node, const AttributeDescription &attribute, const QByteArray &column)
    {
        const char *name = node.op == Op::Contains ? "CONTAINS" : "BEGINSWITH";
        if (attribute.type != AttributeType::String)
            return fail(QStringLiteral("%1 applies only to string attributes, not to \"%2\"")
                            .arg(QLatin1String(name), attribute.name));
        if (AttributeCodec::isNull(node.value)) {
            m_out.sql += '0';
            return true;
        }
        QString problem;
        const std::optional<SqlValue> stored = AttributeCodec::encode(AttributeType::String, node.value, &problem);
        if (!stored)
            return fail(QStringLiteral("a value for \"%1\" does not fit: %2").arg(attribute.name, problem));

        // Zero means an exact search on the bare column. Otherwise the flags go to the SQL
        // function as well as to the needle, since both sides must be folded alike to meet. The
        // connection that runs the statement needs that function registered.
        const int flags = (node.caseInsensitive ? TextFolding::CaseInsensitive : 0)
            | (node.diacriticInsensitive ? TextFolding::DiacriticInsensitive : 0);
        QString needle = QString::fromUtf8(stored->bytes);
        QByteArray haystack = column;
        if (flags) {
            needle = TextFolding::fold(needle, flags);
            haystack
                = QByteArray(TextFolding::sqlFunctionName()) + '(' + column + ", " + QByteArray::number(flags) + ')';
        }
        // A string search for the empty text finds nothing, as in memory.
        if (needle.isEmpty()) {
            // Tested after folding, so a needle that folding leaves empty is caught too.
            m_out.sql += '0';
            return true;
        }
        const QByteArray bytes = SqlValue::utf8(needle);
        if (node.op == Op::Contains) {
            // instr() counts positions from 1 and returns 0 when the text is absent, hence the
            // comparison with 0. A NULL argument gives NULL, which selects no row.
            m_out.sql += "instr(" + haystack + ", ?) > 0";
            m_out.bindings.push_back(SqlValue::fromText(bytes));
        } else {
            // The prefix is compared as bytes: text functions stop at an
            // embedded NUL, and a UTF-8 prefix of whole characters is a byte
            // prefix. LIKE is avoided because it folds ASCII case and treats
            // % and _ as wildcards.
            m_out.sql += "substr(CAST(" + haystack + " AS BLOB), 1, ?) = ?";
            // The length is in bytes, because substr() counts bytes on a blob: "né" binds 3, for
            // 6E C3 A9. It is bound before the prefix, as its placeholder comes first.
            m_out.bindings.push_back(SqlValue::fromInteger(bytes.size()));
            m_out.bindings.push_back(SqlValue::fromBlob(bytes));
        }
        return true;
    }

    // Encodes by the attribute's type, so that the argument is compared in the form the column
    // stores.
    bool bind(const AttributeDescription &attribute, const QVariant &value)
    {
        QString problem;
        std::optional<SqlValue> stored = AttributeCodec::encode(attribute.type, value, &problem);
        if (!stored)
            return fail(QStringLiteral("a value for \"%1\" does not fit: %2").arg(attribute.name, problem));
        m_out.bindings.push_back(std::move(*stored));
        return true;
    }

    bool fail(const QString &message)
    {
        // The first message is kept. Returning false lets callers report and leave in one
        // statement.
        if (m_error.isEmpty())
            m_error = message;
        return false;
    }

    const EntityDescription &m_entity;
    SqlStatementText &m_out;
    QString m_error;
};

// Without a predicate nothing is added and the statement covers the whole table, which is a
// success. On failure the reason is written through error, which must not be null.
bool appendWhere(const EntityDescription &entity, const FetchRequest &request, SqlStatementText &out, StoreError *error)
{
    if (!request.predicate)
        return true;
    // Checked before the root is dereferenced, so an invalid predicate is reported with its own
    // message.
    if (!request.predicate->isValid()) {
        *error = StoreError::query(request.predicate->errorString());
        return false;
    }
    out.sql += " WHERE ";
    WhereWriter writer(entity, out);
    if (!writer.write(*request.predicate->root())) {
        *error = StoreError::query(writer.error());
        return false;
    }
    return true;
}

bool appendOrder(const EntityDescription &entity, const FetchRequest &request, SqlStatementText &out, StoreError *error)
{
    out.sql += " ORDER BY ";
    // With no sort descriptors the rows come in ascending rowid order.
    bool lastAscending = true;
    for (const SortDescriptor &sort : request.sortDescriptors) {
        if (entity.indexOf(sort.key) < 0) {
            *error = StoreError::query(
                QStringLiteral("the entity \"%1\" has no attribute \"%2\" to sort by").arg(entity.name(), sort.key));
            return false;
        }
        out.sql += SqlBuilder::quoted(sort.key) + (sort.ascending ? " ASC, " : " DESC, ");
        // The tie-breaker follows the last key: sorting by date descending ends in "date" DESC,
        // rowid DESC. SQLite index entries end with the rowid, so an index on date can be read
        // backwards without a separate sort.
        lastAscending = sort.ascending;
    }
    // Ties keep the order in which rows were stored, so results are stable;
    // an index on the sort key already lists them that way.
    out.sql += lastAscending ? "rowid ASC" : "rowid DESC";
    return true;
}

// Zero or less means no limit. The value is bound last, so this must run after appendWhere().
void appendLimit(const FetchRequest &request, SqlStatementText &out)
{
    if (request.fetchLimit > 0) {
        out.sql += " LIMIT ?";
        out.bindings.push_back(SqlValue::fromInteger(request.fetchLimit));
    }
}

} // namespace

QByteArray SqlBuilder::quoted(const QString &identifier)
{
    QByteArray sql;
    appendQuoted(sql, identifier);
    return sql;
}

void SqlBuilder::appendQuoted(QByteArray &sql, const QString &identifier)
{
    // Names are plain identifiers (checked at registration), so quoting needs
    // no escapes. A select names every column on each call: ASCII names are
    // written straight into the text.
    const qsizetype start = sql.size();
    // Room for one byte per UTF-16 unit and the two quotes: id takes four bytes. The write pointer
    // is taken after resizing, which may move the buffer.
    sql.resize(start + identifier.size() + 2);
    char *out = sql.data() + start;
    *out++ = '"';
    for (const QChar c : identifier) {
        if (c.unicode() >= 0x80) {
            // UTF-8 needs more than one byte for this character, so the reserved room no longer
            // fits. What was written is rolled back and the whole name appended again.
            sql.truncate(start);
            sql += '"' + identifier.toUtf8() + '"';
            return;
        }
        *out++ = char(c.unicode());
    }
    *out = '"';
}

namespace {

// A null positions selects every attribute in description order. Otherwise the list fixes the
// result's column order, and its entries must be valid attribute positions.
std::optional<SqlStatementText> selectWith(
    const EntityDescription &entity, const FetchRequest &request, const std::vector<int> *positions, StoreError *error)
{
    SqlStatementText out;
    out.sql.reserve(256);
    out.sql += "SELECT ";
    const std::size_t columns = positions ? positions->size() : entity.attributes().size();
    for (std::size_t i = 0; i < columns; ++i) {
        if (i > 0)
            out.sql += ", ";
        const std::size_t position = positions ? std::size_t((*positions)[i]) : i;
        SqlBuilder::appendQuoted(out.sql, entity.attributes()[position].name);
    }
    out.sql += " FROM ";
    SqlBuilder::appendQuoted(out.sql, entity.name());
    // The short circuit stops at the first failure, so the error it reported is not overwritten.
    if (!appendWhere(entity, request, out, error) || !appendOrder(entity, request, out, error))
        return std::nullopt;
    appendLimit(request, out);
    return out;
}

} // namespace

std::optional<SqlStatementText> SqlBuilder::select(
    const EntityDescription &entity, const FetchRequest &request, StoreError *error)
{
    return selectWith(entity, request, nullptr, error);
}

std::optional<SqlStatementText> SqlBuilder::selectColumns(
    const EntityDescription &entity, const FetchRequest &request, const std::vector<int> &positions, StoreError *error)
{
    return selectWith(entity, request, &positions, error);
}

// LIMIT on the count itself would apply to its single result row, so a limited request counts a
// limited subselect: 50 matches with a limit of 20 give 20. The order cannot change the number and
// is left out.
std::optional<SqlStatementText> SqlBuilder::count(
    const EntityDescription &entity, const FetchRequest &request, StoreError *error)
{
    SqlStatementText out;
    if (request.fetchLimit > 0)
        out.sql += "SELECT count(*) FROM (SELECT 1 FROM " + quoted(entity.name());
    else
        out.sql += "SELECT count(*) FROM " + quoted(entity.name());
    if (!appendWhere(entity, request, out, error))
        return std::nullopt;
    if (request.fetchLimit > 0) {
        appendLimit(request, out);
        out.sql += ')';
    }
    return out;
}

std::optional<SqlStatementText> SqlBuilder::deleteRows(
    const EntityDescription &entity, const FetchRequest &request, StoreError *error)
{
    SqlStatementText out;
    const QByteArray table = quoted(entity.name());
    // Without a limit the order makes no difference, so the sort descriptors are not read. With
    // one, the rows are picked by rowid in a subselect, as SQLite accepts ORDER BY and LIMIT
    // directly on DELETE only when built with that option.
    if (request.fetchLimit <= 0) {
        out.sql += "DELETE FROM " + table;
        if (!appendWhere(entity, request, out, error))
            return std::nullopt;
        return out;
    }
    // A limit removes the first rows in the request's order.
    out.sql += "DELETE FROM " + table + " WHERE rowid IN (SELECT rowid FROM " + table;
    if (!appendWhere(entity, request, out, error) || !appendOrder(entity, request, out, error))
        return std::nullopt;
    appendLimit(request, out);
    out.sql += ')';
    return out;
}

// Brackets and spacing must stay identical to what writeCompound() and writeComparison() produce,
// as in WHERE ("a" = ? AND "b" = ?). Change them together.
QByteArray SqlBuilder::deleteWhereEqual(const EntityDescription &entity, const std::vector<int> &positions)
{
    // As deleteRows() writes the AND of the conditions: the same text shares
    // the connection's prepared statement.
    QByteArray sql = "DELETE FROM " + quoted(entity.name()) + " WHERE ";
    // The same text as an empty AND, which deletes every row.
    if (positions.empty())
        return sql + '1';
    sql += '(';
    for (std::size_t i = 0; i < positions.size(); ++i) {
        if (i > 0)
            sql += " AND ";
        sql += quoted(entity.attributes()[std::size_t(positions[i])].name) + " = ?";
    }
    return sql + ')';
}

// The text depends on count, so each count is a statement of its own: 3 gives IN (?, ?, ?). A
// count of 0 gives IN (), which SQLite accepts and which matches nothing.
QByteArray SqlBuilder::deleteWhereIn(const EntityDescription &entity, int position, int count)
{
    QByteArray sql = "DELETE FROM " + quoted(entity.name()) + " WHERE "
        + quoted(entity.attributes()[std::size_t(position)].name) + " IN (";
    for (int i = 0; i < count; ++i)
        sql += i > 0 ? ", ?" : "?";
    return sql + ')';
}

std::optional<SqlStatementText> SqlBuilder::updateAttribute(const EntityDescription &entity,
    const FetchRequest &request, const QString &attribute, const QVariant &value, StoreError *error)
{
    const int position = entity.indexOf(attribute);
    if (position < 0) {
        *error = StoreError::query(
            QStringLiteral("the attribute \"%1\" is not in the entity \"%2\"").arg(attribute, entity.name()));
        return std::nullopt;
    }
    QString problem;
    const AttributeType type = entity.attributes()[std::size_t(position)].type;
    // Encoded before any text is written, so a value that does not fit the attribute's type is
    // refused up front.
    std::optional<SqlValue> stored = AttributeCodec::encode(type, value, &problem);
    if (!stored) {
        *error = StoreError::query(QStringLiteral("a value for \"%1\" does not fit: %2").arg(attribute, problem));
        return std::nullopt;
    }
    SqlStatementText out;
    out.sql += "UPDATE " + quoted(entity.name()) + " SET " + quoted(attribute) + " = ?";
    // Bound before the condition is written, because the SET placeholder comes first: SET "state"
    // = ? WHERE "id" = ? takes the state, then the id.
    out.bindings.push_back(std::move(*stored));
    if (!appendWhere(entity, request, out, error))
        return std::nullopt;
    return out;
}

QByteArray SqlBuilder::insert(const EntityDescription &entity)
{
    QByteArray sql = "INSERT INTO " + quoted(entity.name()) + " (";
    QByteArray values;
    // Names and placeholders grow in the same loop, so their numbers agree: two attributes give
    // ("a", "b") VALUES (?, ?).
    for (std::size_t i = 0; i < entity.attributes().size(); ++i) {
        if (i > 0) {
            sql += ", ";
            values += ", ";
        }
        sql += quoted(entity.attributes()[i].name);
        values += '?';
    }
    return sql + ") VALUES (" + values + ')';
}

} // namespace orvanta
