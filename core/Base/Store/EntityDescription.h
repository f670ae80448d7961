#pragma once

#include "Base/Store/AttributeType.h"

#include <QAnyStringView>
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace orvanta {

struct AttributeDescription {
    QString name;
    AttributeType type;
};

// An index over one or more attributes, in order. Sorting a selection by the
// last attribute after equality on the others reads the index alone.
struct IndexDescription {
    QStringList attributes;
};

// The column list of one stored entity: its table, its typed columns and its
// indexes all come from this one description, declared next to the model.
class EntityDescription {
public:
    EntityDescription(
        QString name, std::vector<AttributeDescription> attributes, std::vector<IndexDescription> indexes = {});

    const QString &name() const { return m_name; }
    const std::vector<AttributeDescription> &attributes() const { return m_attributes; }
    const std::vector<IndexDescription> &indexes() const { return m_indexes; }

    // The position of an attribute in attributes(), or -1. The search starts
    // at hint, since callers mostly go through attributes in their order.
    int indexOf(QAnyStringView attribute, std::size_t hint = 0) const;

    // Empty when the description can become a table; otherwise what is wrong.
    QString validationError() const;

    // The name of the SQLite index built for indexes()[position].
    QString indexName(std::size_t position) const;

    // A canonical text of the whole description, for comparing descriptions
    // and for the schema hash.
    QString canonicalText() const;

    bool operator==(const EntityDescription &other) const { return canonicalText() == other.canonicalText(); }

private:
    QString m_name;
    std::vector<AttributeDescription> m_attributes;
    std::vector<IndexDescription> m_indexes;
    // Each attribute name as bytes when it is ASCII (null otherwise): models
    // look attributes up by 8-bit literals, which then compare as bytes.
    std::vector<QByteArray> m_asciiNames;
};

} // namespace orvanta
