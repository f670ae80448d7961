#include "Base/Store/EntityDescription.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace orvanta {

namespace {

// Names go into SQL text (quoted), so only plain identifiers are accepted.
bool isPlainName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*$"));
    return pattern.match(name).hasMatch();
}

bool isReservedTableName(const QString &name)
{
    return name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)
        || name.startsWith(QLatin1String("orvanta_"), Qt::CaseInsensitive);
}

// These would hide the row id that ordering and limited deletes rely on.
bool isReservedColumnName(const QString &name)
{
    const QString lower = name.toLower();
    return lower == QLatin1String("rowid") || lower == QLatin1String("oid") || lower == QLatin1String("_rowid_");
}

} // namespace

EntityDescription::EntityDescription(
    QString name, std::vector<AttributeDescription> attributes, std::vector<IndexDescription> indexes)
    : m_name(std::move(name))
    , m_attributes(std::move(attributes))
    , m_indexes(std::move(indexes))
{
    m_asciiNames.reserve(m_attributes.size());
    for (const AttributeDescription &attribute : m_attributes) {
        const bool ascii
            = std::all_of(attribute.name.cbegin(), attribute.name.cend(), [](QChar c) { return c.unicode() < 0x80; });
        // Null stands for "not ASCII", so an empty name is kept non-null.
        QByteArray bytes = ascii ? attribute.name.toLatin1() : QByteArray();
        if (ascii && bytes.isNull())
            bytes = QByteArray("");
        m_asciiNames.push_back(std::move(bytes));
    }
}

int EntityDescription::indexOf(QAnyStringView attribute, std::size_t hint) const
{
    // A few dozen short names at most: a scan beats hashing the key.
    const std::size_t count = m_attributes.size();
    const auto scan = [&](const auto &equal) {
        for (std::size_t n = 0, i = count ? hint % count : 0; n < count; ++n, i = i + 1 == count ? 0 : i + 1) {
            if (equal(i))
                return int(i);
        }
        return -1;
    };
    return attribute.visit([&](auto key) {
        if constexpr (std::is_same_v<decltype(key), QStringView>) {
            return scan([&](std::size_t i) { return key == QStringView(m_attributes[i].name); });
        } else {
            // An ASCII name equals an 8-bit key (Latin-1 or UTF-8) exactly
            // when their bytes do; Qt's comparison across encodings costs
            // ten times more.
            const auto *bytes = reinterpret_cast<const char *>(key.data());
            const qsizetype size = key.size();
            return scan([&](std::size_t i) {
                const QByteArray &ascii = m_asciiNames[i];
                if (ascii.isNull())
                    return QAnyStringView::equal(key, m_attributes[i].name);
                return ascii.size() == size
                    && (size == 0 || std::memcmp(ascii.constData(), bytes, std::size_t(size)) == 0);
            });
        }
    });
}

QString EntityDescription::validationError() const
{
    if (!isPlainName(m_name))
        return QStringLiteral("the entity name \"%1\" is not a plain identifier").arg(m_name);
    if (isReservedTableName(m_name))
        return QStringLiteral("the entity name \"%1\" is reserved").arg(m_name);
    if (m_attributes.empty())
        return QStringLiteral("the entity \"%1\" has no attributes").arg(m_name);

    // SQLite compares column names without regard to case.
    QSet<QString> seen;
    for (const AttributeDescription &attribute : m_attributes) {
        if (!isPlainName(attribute.name) || isReservedColumnName(attribute.name))
            return QStringLiteral("the attribute name \"%1\" of entity \"%2\" is not allowed")
                .arg(attribute.name, m_name);
        if (seen.contains(attribute.name.toLower()))
            return QStringLiteral("the attribute \"%1\" of entity \"%2\" is declared twice")
                .arg(attribute.name, m_name);
        seen.insert(attribute.name.toLower());
    }
    for (const IndexDescription &index : m_indexes) {
        if (index.attributes.isEmpty())
            return QStringLiteral("an index of entity \"%1\" names no attribute").arg(m_name);
        for (const QString &attribute : index.attributes) {
            if (indexOf(attribute) < 0)
                return QStringLiteral("an index of entity \"%1\" names the unknown attribute \"%2\"")
                    .arg(m_name, attribute);
        }
    }
    return {};
}

QString EntityDescription::indexName(std::size_t position) const
{
    // Quoted in SQL, so the punctuation keeps names of different indexes apart.
    return m_name + QLatin1Char('(') + m_indexes.at(position).attributes.join(QLatin1Char(',')) + QLatin1Char(')');
}

QString EntityDescription::canonicalText() const
{
    QString text = m_name + QLatin1Char('(');
    for (const AttributeDescription &attribute : m_attributes)
        text += attribute.name + QLatin1Char(':') + attributeTypeName(attribute.type) + QLatin1Char(',');
    text += QLatin1Char(')');
    for (const IndexDescription &index : m_indexes)
        text += QLatin1Char('[') + index.attributes.join(QLatin1Char(',')) + QLatin1Char(']');
    return text;
}

} // namespace orvanta
