#include "Base/Network/RawHttpResponse.h"

namespace orvanta {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The token characters of RFC 9110, which alone may name a header field.
bool isTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c))
        return true;
    switch (c) {
    case '!':
    case '#':
    case '$':
    case '%':
    case '&':
    case '\'':
    case '*':
    case '+':
    case '-':
    case '.':
    case '^':
    case '_':
    case '`':
    case '|':
    case '~':
        return true;
    default:
        return false;
    }
}

// "HTTP/" digit ["." digit] SP three digits [SP reason]; the status, or -1.
// Statuses run from 100: a first digit of 0 is no status at all.
int statusOf(QByteArrayView line)
{
    if (!line.startsWith("HTTP/"))
        return -1;
    qsizetype at = 5;
    if (at >= line.size() || !isDigit(line[at]))
        return -1;
    ++at;
    if (at + 1 < line.size() && line[at] == '.' && isDigit(line[at + 1]))
        at += 2;
    if (at + 4 > line.size() || line[at] != ' ' || !isDigit(line[at + 1]) || line[at + 1] == '0'
        || !isDigit(line[at + 2]) || !isDigit(line[at + 3]))
        return -1;
    if (at + 4 < line.size() && line[at + 4] != ' ')
        return -1;
    for (const char c : line) {
        if (c == '\0' || c == '\r' || c == '\n')
            return -1;
    }
    return (line[at + 1] - '0') * 100 + (line[at + 2] - '0') * 10 + (line[at + 3] - '0');
}

} // namespace

RawHttpReading RawHttpResponse::read(QByteArrayView bytes)
{
    RawHttpReading reading;
    RawHttpResponse &response = reading.response;
    qsizetype at = 0;
    bool first = true;
    while (at < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', at);
        const qsizetype lineEnd = end < 0 ? bytes.size() : end;
        if (lineEnd > maxHeaderBytes) {
            reading.outcome = Outcome::HeaderTooLarge;
            return reading;
        }
        QByteArrayView line = bytes.sliced(at, lineEnd - at);
        if (line.endsWith('\r'))
            line.chop(1);
        if (end < 0 && !first) {
            // The header block never ends: the lines so far are kept, but
            // there is no body.
            break;
        }
        at = end < 0 ? bytes.size() : end + 1;
        if (first) {
            response.status = statusOf(line);
            if (response.status < 0)
                return reading;
            first = false;
            continue;
        }
        if (line.isEmpty()) {
            response.body = bytes.sliced(at);
            break;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return reading;
        const QByteArrayView name = line.first(colon);
        for (const char c : name) {
            if (!isTokenChar(c))
                return reading;
        }
        const QByteArrayView value = line.sliced(colon + 1).trimmed();
        if (value.contains('\0'))
            return reading;
        response.headers.append({ name.toByteArray(), value.toByteArray() });
    }
    if (first)
        return reading; // no status line at all
    reading.outcome = Outcome::Read;
    return reading;
}

} // namespace orvanta
