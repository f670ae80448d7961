#pragma once

#include "Base/Store/PredicateNode.h"

#include <QString>
#include <QVariantList>

#include <memory>

namespace orvanta {

// Parses the predicate format of Predicate into a tree, taking the values of
// the placeholders from the arguments in order.
class PredicateParser {
public:
    PredicateParser(const QString &format, const QVariantList &arguments);

    // The tree, or null with the reason in errorString().
    std::shared_ptr<const PredicateNode> parse();
    const QString &errorString() const { return m_error; }

private:
    enum class TokenType {
        End,
        Identifier,
        Number,
        Placeholder,
        OpenParen,
        CloseParen,
        Comparison, // ==, =, !=, <>, <, <=, =<, >, >=, =>
        And,
        Or,
        Not,
        In,
        Contains,
        BeginsWith,
        Null,
        True,
        False,
        Modifier, // [c], [d], [cd]
    };
    struct Token {
        TokenType type = TokenType::End;
        QString text;
        QVariant number;
        PredicateNode::Operator op = PredicateNode::Operator::Equal;
        bool caseInsensitive = false;
        bool diacriticInsensitive = false;
        qsizetype position = 0;
    };

    bool next(); // reads the next token into m_token; false on a lexical error
    std::shared_ptr<const PredicateNode> parseOr();
    std::shared_ptr<const PredicateNode> parseAnd();
    std::shared_ptr<const PredicateNode> parseNot();
    std::shared_ptr<const PredicateNode> parsePrimary();
    std::shared_ptr<const PredicateNode> parseComparison();
    bool parseValue(PredicateNode &node);
    std::shared_ptr<const PredicateNode> fail(const QString &message);

    QString m_format;
    QVariantList m_arguments;
    qsizetype m_position = 0;
    qsizetype m_nextArgument = 0;
    Token m_token;
    QString m_error;
};

} // namespace orvanta
