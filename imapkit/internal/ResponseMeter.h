#pragma once

#include "imapkit/SessionConfiguration.h"

#include <cstddef>
#include <string>

namespace imapkit {

// Follows the framing of what an IMAP server sends (lines, {n} literals,
// tagged completions, nested lists) and tells when it passes the limits, before the parser
// sees the bytes that would make it allocate. Once passed, it stays passed.
class ResponseMeter {
public:
    explicit ResponseMeter(ResponseLimits limits);

    // Feeds received bytes in order; false when they pass a limit.
    bool feed(const char *data, std::size_t size);
    bool exceeded() const { return !m_violation.empty(); }
    // What was passed, for the error description.
    const std::string &violation() const { return m_violation; }
    // Tagged completions seen so far: each ends the answer to one command.
    std::size_t completions() const { return m_completions; }
    // The answer since the last tagged completion carried a literal.
    bool literalInAnswer() const { return m_literalInAnswer; }

private:
    enum class State { LineStart, Line, Literal };

    bool lineByte(char c);
    bool nestingByte(char c);
    void classifyByte(char c);
    bool fail(std::string what);
    void endLogicalLine();

    ResponseLimits m_limits;
    State m_state = State::LineStart;
    bool m_tagged = false; // the logical line began with a tag
    // Whether the grammar allows a literal on the current logical line: in
    // the text of a status response (tagged, or untagged OK, NO, BAD, BYE,
    // PREAUTH) or of a continuation request a "{n}" is text, and what follows
    // its line break is a new line; untagged data may carry literals.
    enum class Kind { Undecided, Data, Text } m_kind = Kind::Undecided;
    std::string m_keyword; // of an untagged line, while still undecided
    bool m_numberSeen = false; // "* 12 FETCH": the message number before the keyword
    std::size_t m_lineLength = 0; // bytes of the current line, literals apart
    std::size_t m_responseSize = 0; // bytes since the last tagged completion
    std::size_t m_literalLeft = 0;
    std::size_t m_depth = 0; // parentheses open on the current logical line
    bool m_quoted = false; // inside a quoted string
    bool m_escaped = false; // the byte before was a backslash in a quoted string
    // A trailing "{digits}" seen so far on the current line.
    enum class Marker { None, Digits, Closed } m_marker = Marker::None;
    std::size_t m_markerValue = 0;
    std::size_t m_markerDigits = 0;
    std::string m_violation;
    std::size_t m_completions = 0;
    bool m_literalInAnswer = false;
};

} // namespace imapkit
