/*
 * Turns predicate text into a tree of PredicateNode by recursive descent with one token of
 * look-ahead. next() cuts a token from the text into m_token; parse() then goes down from
 * parseOr() through parseAnd() and parseNot() to single comparisons, so OR binds loosest and NOT
 * tightest. Each parse step starts with m_token on its own first token and leaves it on the first
 * token after its part. Placeholders take the arguments from left to right through m_nextArgument.
 * A failure leaves its message in m_error and travels up as null or false. The position is not
 * rewound, so an object parses once.
 */
#include "Base/Store/PredicateParser.h"

namespace orvanta {

namespace {

bool isIdentifierStart(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        || c == QLatin1Char('_');
}

// The dot makes a path such as thread.id a single token, and so a single key.
bool isIdentifierPart(QChar c)
{
    return isIdentifierStart(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.');
}

// ASCII digits only, whereas QChar::isDigit() also accepts the digits of other scripts.
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

PredicateParser::PredicateParser(const QString &format, const QVariantList &arguments)
    : m_format(format)
    , m_arguments(arguments)
{
}

// Returns null so that a parse step can end with "return fail(...)"; the functions that return
// bool call it for the message and return false themselves.
std::shared_ptr<const PredicateNode> PredicateParser::fail(const QString &message)
{
    // The first message stays, since it is the one nearest the cause. The two-argument arg() fills
    // both places in one pass, so a "%1" inside the format text is not taken for a place to fill.
    if (m_error.isEmpty())
        m_error = QStringLiteral("cannot parse the predicate \"%1\": %2").arg(m_format, message);
    return nullptr;
}

// Loads the first token, parses one whole condition, then requires that both the text and the
// arguments are used up.
std::shared_ptr<const PredicateNode> PredicateParser::parse()
{
    if (!next())
        return nullptr;
    auto root = parseOr();
    if (!root)
        return nullptr;
    // The grammar stops at the first token it cannot continue with, so "a == 1 b == 2" gets here
    // with b as the current token and is refused.
    if (m_token.type != TokenType::End)
        return fail(QStringLiteral("unexpected text at position %1").arg(m_token.position));
    // Only surplus arguments are left to catch here, e.g. two given for "a == %@"; a shortage has
    // already failed in parseValue().
    if (m_nextArgument != m_arguments.size())
        return fail(
            QStringLiteral("%1 arguments given for %2 placeholders").arg(m_arguments.size()).arg(m_nextArgument));
    return root;
}

// Returns true at the end of the text as well, with an End token; false comes only after fail().
// Two-character operators are tried before their one-character beginnings, so "<=" is not read as
// "<" followed by a stray "=".
bool PredicateParser::next()
{
    const QString &f = m_format;
    while (m_position < f.size() && f.at(m_position).isSpace())
        ++m_position;

    // A fresh token, so that text, flags or a number of the previous one cannot leak into this
    // one. Its default type is End, which the return below relies on.
    m_token = Token {};
    m_token.position = m_position;
    if (m_position >= f.size())
        return true;

    const QChar c = f.at(m_position);
    // A null character past the end matches none of the tests below, so they need no bounds check
    // of their own.
    const QChar after = m_position + 1 < f.size() ? f.at(m_position + 1) : QChar();
    // Records a comparison operator and steps over its characters; it returns true so that a
    // branch can return the call itself.
    const auto comparison = [&](PredicateNode::Operator op, int length) {
        m_token.type = TokenType::Comparison;
        m_token.op = op;
        m_position += length;
        return true;
    };
    using Op = PredicateNode::Operator;

    if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
        m_token.type = c == QLatin1Char('(') ? TokenType::OpenParen : TokenType::CloseParen;
        ++m_position;
        return true;
    }
    if (c == QLatin1Char('%')) {
        if (after == QLatin1Char('@') || after == QLatin1Char('d')) {
            m_token.type = TokenType::Placeholder;
            m_token.text = QString(after);
            m_position += 2;
            return true;
        }
        fail(QStringLiteral("unsupported placeholder at position %1 (use %@ or %d)").arg(m_position));
        return false;
    }
    // One "=" means the same as "==", and "=<" and "=>" are accepted as other spellings of "<="
    // and ">=".
    if (c == QLatin1Char('=')) {
        if (after == QLatin1Char('='))
            return comparison(Op::Equal, 2);
        if (after == QLatin1Char('<'))
            return comparison(Op::LessOrEqual, 2);
        if (after == QLatin1Char('>'))
            return comparison(Op::GreaterOrEqual, 2);
        return comparison(Op::Equal, 1);
    }
    if (c == QLatin1Char('!')) {
        if (after == QLatin1Char('='))
            return comparison(Op::NotEqual, 2);
        m_token.type = TokenType::Not;
        ++m_position;
        return true;
    }
    if (c == QLatin1Char('<')) {
        if (after == QLatin1Char('='))
            return comparison(Op::LessOrEqual, 2);
        if (after == QLatin1Char('>'))
            return comparison(Op::NotEqual, 2);
        return comparison(Op::Less, 1);
    }
    if (c == QLatin1Char('>')) {
        if (after == QLatin1Char('='))
            return comparison(Op::GreaterOrEqual, 2);
        return comparison(Op::Greater, 1);
    }
    // A single "&" or "|" matches nothing here and ends as an unexpected character at the bottom.
    if ((c == QLatin1Char('&') && after == QLatin1Char('&')) || (c == QLatin1Char('|') && after == QLatin1Char('|'))) {
        m_token.type = c == QLatin1Char('&') ? TokenType::And : TokenType::Or;
        m_position += 2;
        return true;
    }
    // The counts of c and d must add up to the length: "[cd]" gives 1 + 1 = 2 and passes, "[cx]"
    // gives 1 against 2 and fails. A missing "]" leaves the flags empty, which fails too. Upper
    // case is accepted.
    if (c == QLatin1Char('[')) {
        const qsizetype close = f.indexOf(QLatin1Char(']'), m_position);
        const QString flags = close < 0 ? QString() : f.mid(m_position + 1, close - m_position - 1).toLower();
        if (flags.isEmpty() || flags.size() > 2 || flags.count(QLatin1Char('c')) > 1
            || flags.count(QLatin1Char('d')) > 1
            || flags.count(QLatin1Char('c')) + flags.count(QLatin1Char('d')) != flags.size()) {
            fail(QStringLiteral("unsupported option at position %1 (use [c], [d] or [cd])").arg(m_position));
            return false;
        }
        m_token.type = TokenType::Modifier;
        m_token.caseInsensitive = flags.contains(QLatin1Char('c'));
        m_token.diacriticInsensitive = flags.contains(QLatin1Char('d'));
        m_position = close + 1;
        return true;
    }
    // A minus belongs to the number only when a digit follows directly; there is no arithmetic in
    // the grammar.
    if (isDigit(c) || (c == QLatin1Char('-') && isDigit(after))) {
        qsizetype end = m_position + 1;
        while (end < f.size() && isDigit(f.at(end)))
            ++end;
        bool fraction = false;
        // The dot counts only with a digit behind it. In "1.5" end stands at 1, moves to 3 and the
        // text is a double; in "1." the number is the integer 1 and the dot is left for the next
        // call, which rejects it.
        if (end + 1 < f.size() && f.at(end) == QLatin1Char('.') && isDigit(f.at(end + 1))) {
            fraction = true;
            end += 2;
            while (end < f.size() && isDigit(f.at(end)))
                ++end;
        }
        const QString text = f.mid(m_position, end - m_position);
        bool ok = false;
        m_token.type = TokenType::Number;
        // An integer beyond 64 bits clears ok and is refused rather than rounded to a double.
        m_token.number = fraction ? QVariant(text.toDouble(&ok)) : QVariant(text.toLongLong(&ok));
        if (!ok) {
            fail(QStringLiteral("the number %1 is out of range").arg(text));
            return false;
        }
        m_position = end;
        return true;
    }
    if (isIdentifierStart(c)) {
        qsizetype end = m_position + 1;
        while (end < f.size() && isIdentifierPart(f.at(end)))
            ++end;
        // The word is kept as written, because an attribute key keeps its case; only the copy
        // compared with the keywords is upper-cased. Keywords therefore match in any case, and an
        // attribute named like one, such as "in", cannot be written as a key.
        m_token.text = f.mid(m_position, end - m_position);
        m_position = end;
        const QString word = m_token.text.toUpper();
        if (word == QLatin1String("AND"))
            m_token.type = TokenType::And;
        else if (word == QLatin1String("OR"))
            m_token.type = TokenType::Or;
        else if (word == QLatin1String("NOT"))
            m_token.type = TokenType::Not;
        else if (word == QLatin1String("IN"))
            m_token.type = TokenType::In;
        else if (word == QLatin1String("CONTAINS"))
            m_token.type = TokenType::Contains;
        else if (word == QLatin1String("BEGINSWITH"))
            m_token.type = TokenType::BeginsWith;
        else if (word == QLatin1String("NULL") || word == QLatin1String("NIL"))
            m_token.type = TokenType::Null;
        else if (word == QLatin1String("YES") || word == QLatin1String("TRUE"))
            m_token.type = TokenType::True;
        else if (word == QLatin1String("NO") || word == QLatin1String("FALSE"))
            m_token.type = TokenType::False;
        else
            m_token.type = TokenType::Identifier;
        return true;
    }
    if (c == QLatin1Char('"') || c == QLatin1Char('\''))
        fail(QStringLiteral("quoted values are not supported; pass the value as a %@ argument"));
    else
        fail(QStringLiteral("unexpected character '%1' at position %2").arg(c).arg(m_position));
    return false;
}

// Gathers a whole chain into one node: "a == 1 OR b == 2 OR c == 3" becomes one Or with three
// children. A single operand is returned as it is, so no Or node has fewer than two children.
std::shared_ptr<const PredicateNode> PredicateParser::parseOr()
{
    auto first = parseAnd();
    if (!first)
        return nullptr;
    if (m_token.type != TokenType::Or)
        return first;
    auto node = std::make_shared<PredicateNode>();
    node->kind = PredicateNode::Kind::Or;
    node->children.push_back(std::move(first));
    while (m_token.type == TokenType::Or) {
        if (!next())
            return nullptr;
        auto operand = parseAnd();
        if (!operand)
            return nullptr;
        node->children.push_back(std::move(operand));
    }
    return node;
}

// Works as parseOr() does, one level tighter: in "a == 1 OR b == 2 AND c == 3" the And node holds
// b and c and becomes the second child of the Or.
std::shared_ptr<const PredicateNode> PredicateParser::parseAnd()
{
    auto first = parseNot();
    if (!first)
        return nullptr;
    if (m_token.type != TokenType::And)
        return first;
    auto node = std::make_shared<PredicateNode>();
    node->kind = PredicateNode::Kind::And;
    node->children.push_back(std::move(first));
    while (m_token.type == TokenType::And) {
        if (!next())
            return nullptr;
        auto operand = parseNot();
        if (!operand)
            return nullptr;
        node->children.push_back(std::move(operand));
    }
    return node;
}

// Calls itself for the operand, so "NOT NOT a == 1" nests two nodes. It never reads an AND itself:
// "NOT a == 1 AND b == 2" negates only the first comparison.
std::shared_ptr<const PredicateNode> PredicateParser::parseNot()
{
    if (m_token.type != TokenType::Not)
        return parsePrimary();
    if (!next())
        return nullptr;
    auto operand = parseNot();
    if (!operand)
        return nullptr;
    auto node = std::make_shared<PredicateNode>();
    node->kind = PredicateNode::Kind::Not;
    node->children.push_back(std::move(operand));
    return node;
}

// Parentheses only steer the grouping and leave no node of their own: the inner tree is returned
// directly.
std::shared_ptr<const PredicateNode> PredicateParser::parsePrimary()
{
    if (m_token.type == TokenType::OpenParen) {
        if (!next())
            return nullptr;
        auto inner = parseOr();
        if (!inner)
            return nullptr;
        if (m_token.type != TokenType::CloseParen)
            return fail(QStringLiteral("missing ')' at position %1").arg(m_token.position));
        if (!next())
            return nullptr;
        return inner;
    }
    // A comparison has to begin with its attribute, so "1 == a" is refused below.
    if (m_token.type == TokenType::Identifier)
        return parseComparison();
    if (m_token.type == TokenType::End)
        return fail(QStringLiteral("a condition is missing at the end"));
    return fail(QStringLiteral("expected an attribute name at position %1").arg(m_token.position));
}

// Reads attribute, operator, optional modifier and value, in that order. The key has to be copied
// before next() overwrites m_token.
std::shared_ptr<const PredicateNode> PredicateParser::parseComparison()
{
    auto node = std::make_shared<PredicateNode>();
    node->kind = PredicateNode::Kind::Comparison;
    node->key = m_token.text;
    if (!next())
        return nullptr;

    switch (m_token.type) {
    case TokenType::Comparison:
        node->op = m_token.op;
        break;
    case TokenType::In:
        node->op = PredicateNode::Operator::In;
        break;
    case TokenType::Contains:
        node->op = PredicateNode::Operator::Contains;
        break;
    case TokenType::BeginsWith:
        node->op = PredicateNode::Operator::BeginsWith;
        break;
    default:
        return fail(QStringLiteral("expected an operator after \"%1\"").arg(node->key));
    }
    if (!next())
        return nullptr;

    // The modifier stands between operator and value, as in "name CONTAINS[cd] %@".
    if (m_token.type == TokenType::Modifier) {
        if (node->op != PredicateNode::Operator::Contains && node->op != PredicateNode::Operator::BeginsWith)
            return fail(QStringLiteral("[c] and [d] apply only to CONTAINS and BEGINSWITH"));
        node->caseInsensitive = m_token.caseInsensitive;
        node->diacriticInsensitive = m_token.diacriticInsensitive;
        if (!next())
            return nullptr;
    }
    if (!parseValue(*node))
        return nullptr;
    return node;
}

// Needs node.op and node.key already set: the operator decides what an argument may be, and the
// key goes into the messages. On success it also steps past the value.
bool PredicateParser::parseValue(PredicateNode &node)
{
    const bool in = node.op == PredicateNode::Operator::In;
    switch (m_token.type) {
    case TokenType::Placeholder: {
        if (m_nextArgument >= m_arguments.size()) {
            fail(QStringLiteral("more placeholders than the %1 arguments given").arg(m_arguments.size()));
            return false;
        }
        const QVariant argument = m_arguments.at(m_nextArgument++);
        if (m_token.text == QLatin1String("d")) {
            bool ok = false;
            const qlonglong integer = argument.toLongLong(&ok);
            const int typeId = argument.typeId();
            // toLongLong() would also convert the string "12" or the double 2.7, so the argument's
            // own type is checked as well. A bool passes and becomes 0 or 1; an invalid variant
            // fails through ok.
            if (!ok || typeId == QMetaType::QString || typeId == QMetaType::Double || typeId == QMetaType::Float) {
                fail(QStringLiteral("%d takes an integer argument"));
                return false;
            }
            node.value = integer;
        } else if (in) {
            // Text and bytes are refused by type, whatever canConvert() reports for them; a
            // QStringList passes and is stored as a QVariantList.
            if (!argument.canConvert<QVariantList>() || argument.typeId() == QMetaType::QString
                || argument.typeId() == QMetaType::QByteArray) {
                fail(QStringLiteral("IN takes a list argument for \"%1\"").arg(node.key));
                return false;
            }
            node.value = argument.value<QVariantList>();
        } else {
            // Stored with the type it came with; an invalid variant thus stands for NULL, just
            // like the literal.
            node.value = argument;
        }
        break;
    }
    case TokenType::Number:
        node.value = m_token.number;
        break;
    case TokenType::True:
        node.value = true;
        break;
    case TokenType::False:
        node.value = false;
        break;
    case TokenType::Null:
        node.value = QVariant();
        break;
    default:
        fail(QStringLiteral("expected a value after the operator on \"%1\"").arg(node.key));
        return false;
    }
    // Refuses literals such as "IN 5" or "IN NULL". This has to come before next(), while m_token
    // is still the value's token.
    if (in && m_token.type != TokenType::Placeholder) {
        fail(QStringLiteral("IN takes a list argument for \"%1\"").arg(node.key));
        return false;
    }
    return next();
}

} // namespace orvanta
