/*
 * Builds condition trees, either by parsing text or directly from nodes, and joins them without
 * copying: a compound's node shares its operands' roots.
 */
#include "Base/Store/Predicate.h"

#include "Base/Store/PredicateParser.h"

namespace orvanta {

Predicate Predicate::format(const QString &format, const QVariantList &arguments)
{
    PredicateParser parser(format, arguments);
    Predicate predicate;
    // Parsing comes first because the error text is then read from the same parser; isValid()
    // looks only at the root.
    predicate.m_root = parser.parse();
    predicate.m_error = parser.errorString();
    return predicate;
}

Predicate Predicate::compound(PredicateNode::Kind kind, const std::vector<Predicate> &predicates)
{
    Predicate result;
    auto node = std::make_shared<PredicateNode>();
    node->kind = kind;
    for (const Predicate &predicate : predicates) {
        // An invalid operand has a null root, which must not become a child. The first one found
        // gives the result its error and leaves its root null, so the failure carries up through
        // nested compounds.
        if (!predicate.isValid()) {
            result.m_error = predicate.m_error;
            return result;
        }
        node->children.push_back(predicate.m_root);
    }
    // Set even when the list was empty, so a compound without children is valid.
    result.m_root = std::move(node);
    return result;
}

Predicate Predicate::andPredicate(const std::vector<Predicate> &predicates)
{
    return compound(PredicateNode::Kind::And, predicates);
}

Predicate Predicate::orPredicate(const std::vector<Predicate> &predicates)
{
    return compound(PredicateNode::Kind::Or, predicates);
}

Predicate Predicate::notPredicate(const Predicate &predicate)
{
    return compound(PredicateNode::Kind::Not, { predicate });
}

Predicate Predicate::keyEquals(const QString &key, const QVariant &value)
{
    auto node = std::make_shared<PredicateNode>();
    node->kind = PredicateNode::Kind::Comparison;
    node->key = key;
    node->op = PredicateNode::Operator::Equal;
    node->value = value;
    Predicate predicate;
    // The root is set whatever the key, so isValid() holds even for an unknown attribute.
    predicate.m_root = std::move(node);
    return predicate;
}

} // namespace orvanta
