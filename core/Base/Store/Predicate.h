#pragma once

#include "Base/Store/PredicateNode.h"

#include <QString>
#include <QVariantList>

#include <initializer_list>
#include <memory>
#include <vector>

namespace orvanta {

// A condition on the rows of one entity, written in the predicate format the
// library uses:
//
//   key == %@    key = %@    key != %@    key < %@    key <= %@    key > %@    key >= %@
//   key == NULL  key != NULL  key == YES  key == NO  key == 1  key == %d
//   key IN %@    key CONTAINS %@    key BEGINSWITH %@   (CONTAINS and BEGINSWITH take [c], [d] or [cd])
//   AND (&&), OR (||), NOT (!) and parentheses; keywords in any case.
//
// Values come only from the arguments (%@ any value, %d an integer) or from
// the literals NULL/NIL, YES/NO/TRUE/FALSE and numbers; they are bound to the
// SQL statement, never written into it. Keys are checked against the entity
// when the store runs the query: an unknown key fails that store call.
//
// A predicate that cannot be parsed is still a value: isValid() is false,
// errorString() says why, and the store refuses to run it.
class Predicate {
public:
    static Predicate format(const QString &format, const QVariantList &arguments = {});

    // Compounds; an empty AND holds for every row, an empty OR for none.
    static Predicate andPredicate(const std::vector<Predicate> &predicates);
    static Predicate orPredicate(const std::vector<Predicate> &predicates);
    static Predicate notPredicate(const Predicate &predicate);

    // The condition key == value, with the key taken as an attribute name as it
    // is, never parsed as predicate text.
    static Predicate keyEquals(const QString &key, const QVariant &value);

    bool isValid() const { return m_root != nullptr; }
    const QString &errorString() const { return m_error; }
    const PredicateNode *root() const { return m_root.get(); }

private:
    Predicate() = default;
    static Predicate compound(PredicateNode::Kind kind, const std::vector<Predicate> &predicates);

    std::shared_ptr<const PredicateNode> m_root;
    QString m_error;
};

} // namespace orvanta
