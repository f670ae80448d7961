#pragma once

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace orvanta {

// One node of a parsed predicate: a compound over sub-predicates, or one
// comparison of an attribute with a value. Immutable once built and shared
// between copies of a Predicate.
struct PredicateNode {
    enum class Kind { And, Or, Not, Comparison };
    enum class Operator { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual, In, Contains, BeginsWith };

    Kind kind = Kind::Comparison;
    std::vector<std::shared_ptr<const PredicateNode>> children; // compounds only

    // Comparisons only.
    QString key;
    Operator op = Operator::Equal;
    QVariant value; // invalid for NULL
    bool caseInsensitive = false; // [c]
    bool diacriticInsensitive = false; // [d]
};

} // namespace orvanta
