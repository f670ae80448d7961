/*
 * Follows a server's reply byte by byte, keeping little more than counters, and refuses it once a
 * line, a literal, the nesting or the whole answer passes its limit. feed takes the bytes in
 * pieces of any size, as what it must remember lives in members; it counts literal bytes in blocks
 * and hands the others to lineByte. That sorts the line into text or data, counts nesting and
 * watches for a literal announcement at its end. The bytes must come in order and without gaps, or
 * literals would be looked for in the wrong place.
 */
#include "imapkit/internal/ResponseMeter.h"

#include <algorithm>
#include <cctype>

namespace imapkit {

ResponseMeter::ResponseMeter(ResponseLimits limits)
    : m_limits(limits)
{
}

// Always gives false, so a check can record the violation and stop feed with one return.
bool ResponseMeter::fail(std::string what)
{
    m_violation = std::move(what);
    return false;
}

void ResponseMeter::endLogicalLine()
{
    // Untagged data and continuation requests belong to the command still
    // running; only its tagged completion ends what the parser holds.
    if (m_tagged) {
        m_responseSize = 0;
        ++m_completions;
        m_literalInAnswer = false;
    }
    // Reached only at a line break that no literal follows, so nesting and quoting carry on across
    // a literal inside a response.
    m_state = State::LineStart;
    m_kind = Kind::Undecided;
    m_keyword.clear();
    m_numberSeen = false;
    m_depth = 0;
    m_quoted = false;
    m_escaped = false;
}

bool ResponseMeter::nestingByte(char c)
{
    // Brackets inside quotes are not counted, and an escape covers one byte, so \" does not close
    // the string.
    if (m_quoted) {
        if (m_escaped)
            m_escaped = false;
        else if (c == '\\')
            m_escaped = true;
        else if (c == '"')
            m_quoted = false;
        return true;
    }
    if (c == '"') {
        m_quoted = true;
    } else if (c == '(') {
        if (++m_depth > m_limits.maximumNestingDepth)
            return fail("a response nested deeper than " + std::to_string(m_limits.maximumNestingDepth) + " levels");
    } else if (c == ')' && m_depth > 0) {
        --m_depth;
    }
    return true;
}

void ResponseMeter::classifyByte(char c)
{
    // Reads "* [number SP] keyword" of an untagged line: a status keyword
    // makes the whole line text, anything else is data, where the grammar
    // allows literals.
    constexpr std::size_t longestKeyword = 20;
    if (c != ' ' && c != '\r' && c != '\n') {
        // Already longer than any status keyword, so it must be data; giving up here also bounds
        // m_keyword at 20 bytes.
        if (m_keyword.size() >= longestKeyword)
            m_kind = Kind::Data;
        else
            m_keyword += char(std::toupper(static_cast<unsigned char>(c)));
        return;
    }
    if (m_keyword.empty())
        return; // the space after "*"
    const auto isDigit = [](char k) { return k >= '0' && k <= '9'; };
    // In "* 12 FETCH" the 12 is dropped and FETCH is judged next. This happens once per line; a
    // second number is taken as the keyword.
    if (!m_numberSeen && c == ' ' && std::all_of(m_keyword.begin(), m_keyword.end(), isDigit)) {
        m_numberSeen = true;
        m_keyword.clear();
        return;
    }
    static const char *const status[] = { "OK", "NO", "BAD", "BYE", "PREAUTH" };
    const bool isStatus
        = std::any_of(std::begin(status), std::end(status), [this](const char *s) { return m_keyword == s; });
    m_kind = isStatus ? Kind::Text : Kind::Data;
}

bool ResponseMeter::lineByte(char c)
{
    if (m_state == State::LineStart) {
        // The first byte tells the line's sort: "*" is untagged and still to be classified, "+" a
        // continuation request, anything else a tag. Only the first can become data and so
        // announce a literal.
        m_tagged = c != '*' && c != '+';
        m_kind = c == '*' ? Kind::Undecided : Kind::Text;
        m_state = State::Line;
    } else if (m_kind == Kind::Undecided) {
        classifyByte(c);
    }
    if (++m_lineLength > m_limits.maximumLineLength)
        return fail("a line longer than " + std::to_string(m_limits.maximumLineLength) + " bytes");

    if (c != '\n' && !nestingByte(c))
        return false;

    if (c == '\n') {
        // After "* 1 FETCH (BODY[1] {5}" five literal bytes follow and the logical line goes on;
        // in "* OK {5}" the braces are plain text and the line ends.
        const bool literal = m_marker == Marker::Closed && m_kind == Kind::Data;
        const std::size_t size = m_markerValue;
        m_marker = Marker::None;
        m_lineLength = 0;
        if (!literal) {
            endLogicalLine();
            return true;
        }
        if (size > m_limits.maximumLiteralSize)
            return fail("a literal of more than " + std::to_string(m_limits.maximumLiteralSize) + " bytes");
        m_literalInAnswer = true;
        // An empty literal has no bytes to wait for, so the next byte already continues the line.
        if (size > 0) {
            m_literalLeft = size;
            m_state = State::Literal;
        }
        return true;
    }

    if (c == '{') {
        m_marker = Marker::Digits;
        m_markerValue = 0;
        m_markerDigits = 0;
    } else if (m_marker == Marker::Digits && c >= '0' && c <= '9') {
        // Saturate: any value past the limit is refused alike.
        const std::size_t cap = m_limits.maximumLiteralSize + 1;
        // With a limit of 100 the cap is 101, and "{9999}" runs through 9, 99, 101, 101.
        m_markerValue = std::min(cap, m_markerValue * 10 + std::size_t(c - '0'));
        ++m_markerDigits;
    } else if (m_marker == Marker::Digits && c == '}' && m_markerDigits > 0) {
        m_marker = Marker::Closed;
    } else if (!(m_marker == Marker::Closed && c == '\r')) {
        // Any other byte cancels the marker, so braces count only right before the line break,
        // with or without CR.
        m_marker = Marker::None;
    }
    return true;
}

bool ResponseMeter::feed(const char *data, std::size_t size)
{
    if (exceeded())
        return false;
    std::size_t i = 0;
    while (i < size) {
        if (m_state == State::Literal) {
            // Stops at the end of the literal or of this piece, whichever comes first, so a
            // literal may span several calls.
            const std::size_t take = std::min(m_literalLeft, size - i);
            m_literalLeft -= take;
            m_responseSize += take;
            i += take;
            if (m_responseSize > m_limits.maximumResponseSize)
                return fail("a response larger than " + std::to_string(m_limits.maximumResponseSize) + " bytes");
            if (m_literalLeft == 0)
                m_state = State::Line;
            continue;
        }
        // Adds up over all untagged lines of an answer, since endLogicalLine clears it only at a
        // tagged completion.
        if (++m_responseSize > m_limits.maximumResponseSize)
            return fail("a response larger than " + std::to_string(m_limits.maximumResponseSize) + " bytes");
        if (!lineByte(data[i]))
            return false;
        ++i;
    }
    return true;
}

} // namespace imapkit
