/*
 * Turns a growing byte buffer into one HttpRequest at a time, with a state machine that keeps its
 * place between calls. parse() loops over the states, which remove what they consume from the
 * front of the input, until it needs more bytes, completes or fails. The head stays in the buffer
 * until it is whole, whereas body bytes are taken as they come. startBody() picks the framing from
 * the header fields, and finish() ends each successful path. After Complete, takeRequest() or
 * reset() has to run before the next request can be read.
 */
#include "localservice/wire/HttpRequestParser.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <cctype>

namespace orvanta::loopback {

namespace {

// Applies while the end of the size line, extensions included, has not arrived yet.
constexpr qsizetype maxChunkSizeLine = 1024;

bool isTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool isToken(QByteArrayView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

// Lines are cut at '\n', so this makes "\r\n" and a bare '\n' equivalent. The result is a view
// into the same bytes and lives no longer than they do.
QByteArrayView withoutCarriageReturn(QByteArrayView line)
{
    return line.endsWith('\r') ? line.chopped(1) : line;
}

// Parses a non-negative decimal number; -1 when it is not one or too large.
qsizetype parseLength(QByteArrayView text)
{
    // Eighteen digits fit in a 64-bit value, whose maximum has nineteen, so the loop needs no
    // overflow test. Leading zeros count towards the eighteen.
    if (text.isEmpty() || text.size() > 18)
        return -1;
    qsizetype value = 0;
    for (char c : text) {
        // Signs and inner spaces are refused as well: "+5" gives -1.
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

QJsonValue parseJson(const QByteArray &body)
{
    if (body.trimmed().isEmpty())
        return QJsonValue(QJsonValue::Undefined);
    QJsonParseError error;
    // Wrapped, so that a scalar body parses as well as an object or array.
    const QJsonDocument document = QJsonDocument::fromJson("[" + body + "]", &error);
    // The wrapping would let "1,2" through as an array of two, though it is not one JSON value;
    // the size test turns it away.
    if (error.error != QJsonParseError::NoError || document.array().size() != 1)
        return QJsonValue(QJsonValue::Undefined);
    return document.array().first();
}

} // namespace

HttpRequestParser::HttpRequestParser(Limits limits)
    : m_limits(limits)
{
}

void HttpRequestParser::reset()
{
    m_state = State::Head;
    m_request = {};
    m_remaining = 0;
    m_trailerBytes = 0;
    m_error.clear();
    m_errorStatus = 0;
}

HttpRequest HttpRequestParser::takeRequest()
{
    // Moved out first, because reset() overwrites m_request and puts the parser back to reading a
    // head.
    HttpRequest request = std::move(m_request);
    reset();
    return request;
}

HttpRequestParser::Status HttpRequestParser::fail(int status, QString error)
{
    // Failed is a resting state: later parse() calls return it again without touching the input,
    // until reset().
    m_state = State::Failed;
    m_errorStatus = status;
    m_error = std::move(error);
    return Status::Failed;
}

HttpRequestParser::Status HttpRequestParser::parse(QByteArray &input)
{
    for (;;) {
        switch (m_state) {
        case State::Head: {
            const Status status = parseHead(input);
            // Complete here means the head only. startBody() has already set the state to go on
            // with; for a request without a body that is Done, and the next round returns
            // Complete.
            if (status != Status::Complete)
                return status;
            break; // the head is read; go on with the body
        }
        case State::FixedBody:
        case State::ChunkData: {
            // Takes no more than this body or chunk holds, so a following request stays in the
            // input: with 5 bytes remaining and 8 buffered, 5 move and 3 stay.
            const qsizetype take = std::min(m_remaining, input.size());
            m_request.body.append(input.constData(), take);
            input.remove(0, take);
            m_remaining -= take;
            if (m_remaining > 0)
                return Status::Incomplete;
            if (m_state == State::FixedBody)
                return finish();
            m_state = State::ChunkDataEnd;
            break;
        }
        case State::ChunkDataEnd:
            if (input.startsWith("\r\n")) {
                input.remove(0, 2);
            } else if (input.startsWith('\n')) {
                input.remove(0, 1);
            } else if (input.isEmpty() || input == "\r") {
                // A lone '\r' may be the first half of a line break split between two reads, so it
                // is not yet an error.
                return Status::Incomplete;
            } else {
                return fail(400, QStringLiteral("chunk data not followed by a line break"));
            }
            m_state = State::ChunkSize;
            break;
        case State::ChunkSize: {
            const qsizetype end = input.indexOf('\n');
            if (end < 0) {
                if (input.size() > maxChunkSizeLine)
                    return fail(400, QStringLiteral("chunk size line too long"));
                return Status::Incomplete;
            }
            QByteArrayView line = withoutCarriageReturn(QByteArrayView(input).first(end));
            if (const qsizetype semicolon = line.indexOf(';'); semicolon >= 0)
                line = line.first(semicolon); // chunk extensions carry nothing we need
            line = line.trimmed();
            bool ok = false;
            // Fifteen hex digits stay below 2^60 and cannot overflow. A longer line skips the
            // conversion and leaves ok false.
            const qlonglong size = line.size() <= 15 ? line.toByteArray().toLongLong(&ok, 16) : -1;
            // toLongLong() would also accept a sign or a "0x" prefix, so every character is tested
            // too: "+5" and "0x5" are refused.
            if (!ok || size < 0
                || !std::all_of(line.begin(), line.end(), [](char c) { return std::isxdigit(uchar(c)); }))
                return fail(400, QStringLiteral("bad chunk size \"%1\"").arg(QString::fromLatin1(line)));
            // Compares with the room left rather than adding to the body size, which keeps a huge
            // size from overflowing. With a limit of 100 and 60 bytes read, a chunk of 41 is
            // refused before any of its data is taken.
            if (size > m_limits.body - m_request.body.size())
                return fail(413, QStringLiteral("chunked body larger than %1 bytes").arg(m_limits.body));
            // line is a view into input, so it must not be used after this removal.
            input.remove(0, end + 1);
            m_remaining = size;
            // The zero-size chunk has no data and no line break of its own; trailer lines follow
            // it directly.
            m_state = size == 0 ? State::Trailers : State::ChunkData;
            break;
        }
        case State::Trailers: {
            const qsizetype end = input.indexOf('\n');
            if (end < 0) {
                if (m_trailerBytes + input.size() > m_limits.head)
                    return fail(431, QStringLiteral("trailer fields too large"));
                return Status::Incomplete;
            }
            const QByteArrayView line = withoutCarriageReturn(QByteArrayView(input).first(end));
            // Summed over lines and calls, because each line leaves the input once read and the
            // buffer size alone would not show the total.
            m_trailerBytes += end + 1;
            if (m_trailerBytes > m_limits.head)
                return fail(431, QStringLiteral("trailer fields too large"));
            // Noted before the removal below shifts the bytes that line points at. Trailer fields
            // are read past and not added to the request.
            const bool last = line.isEmpty();
            input.remove(0, end + 1);
            if (last)
                return finish();
            break;
        }
        // Bytes of a following request stay untouched in the input while the finished one has not
        // been taken.
        case State::Done:
            return Status::Complete;
        case State::Failed:
            return Status::Failed;
        }
    }
}

HttpRequestParser::Status HttpRequestParser::parseHead(QByteArray &input)
{
    // Find the empty line that ends the head; empty lines before the
    // request line are skipped, as clients may send them between requests.
    qsizetype position = 0;
    // On Incomplete the input is left as it was, and the next call scans from its beginning again;
    // these positions therefore need not survive between calls.
    qsizetype headStart = 0;
    qsizetype headEnd = -1;
    bool seenRequestLine = false;
    while (position < input.size()) {
        const qsizetype end = input.indexOf('\n', position);
        if (end < 0)
            break;
        const bool empty = withoutCarriageReturn(QByteArrayView(input).sliced(position, end - position)).isEmpty();
        if (empty && !seenRequestLine) {
            // Moves the start past the blank line, so skipped lines do not count towards the head
            // limit.
            headStart = end + 1;
        } else if (empty) {
            headEnd = end + 1;
            break;
        } else {
            seenRequestLine = true;
        }
        position = end + 1;
        if (position - headStart > m_limits.head)
            return fail(431, QStringLiteral("request head larger than %1 bytes").arg(m_limits.head));
    }
    // The loop measures finished lines only; the size test here covers a long last line whose '\n'
    // has not come.
    if (headEnd < 0) {
        if (input.size() - headStart > m_limits.head)
            return fail(431, QStringLiteral("request head larger than %1 bytes").arg(m_limits.head));
        return Status::Incomplete;
    }

    const QList<QByteArray> lines = input.sliced(headStart, headEnd - headStart).split('\n');
    // The split made copies, so lines stays valid after the head is removed.
    input.remove(0, headEnd);
    if (!parseRequestLine(withoutCarriageReturn(lines.first())))
        return Status::Failed;
    // The split also yields the closing blank line and an empty piece after it; the break stops at
    // the first of them.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArrayView line = withoutCarriageReturn(lines[i]);
        if (line.isEmpty())
            break;
        if (!parseHeaderLine(line))
            return Status::Failed;
    }
    const Status status = startBody();
    // Incomplete from startBody() means a body is still to come, but the head is done, so parse()
    // is told Complete and carries on.
    return status == Status::Failed ? status : Status::Complete;
}

bool HttpRequestParser::parseRequestLine(QByteArrayView line)
{
    // Exactly one space must stand between the parts: "GET  / HTTP/1.1" with two spaces splits
    // into four and is refused.
    const QList<QByteArray> parts = line.toByteArray().split(' ');
    if (parts.size() != 3) {
        fail(400, QStringLiteral("malformed request line \"%1\"").arg(QString::fromLatin1(line)));
        return false;
    }
    const QByteArray &method = parts[0];
    const QByteArray &target = parts[1];
    const QByteArray &version = parts[2];
    if (!isToken(method)) {
        fail(400, QStringLiteral("malformed method \"%1\"").arg(QString::fromLatin1(method)));
        return false;
    }
    // The target has to begin with a slash, so "*" and absolute URLs are refused. The range leaves
    // out spaces, control characters, DEL and bytes from 0x80 up.
    const bool targetOk = target.startsWith('/')
        && std::all_of(target.begin(), target.end(), [](char c) { return uchar(c) > 0x20 && uchar(c) < 0x7f; });
    if (!targetOk) {
        fail(400, QStringLiteral("malformed request target \"%1\"").arg(QString::fromLatin1(target)));
        return false;
    }
    if (version != "HTTP/1.1" && version != "HTTP/1.0") {
        // "HTTP/2.0" is a known protocol in an unsupported version and gets 505; "FTP/1.0" gets
        // 400.
        const bool http = version.startsWith("HTTP/");
        fail(http ? 505 : 400, QStringLiteral("unsupported version \"%1\"").arg(QString::fromLatin1(version)));
        return false;
    }
    m_request.method = method;
    m_request.target = target;
    m_request.version = version;
    // The first '?' ends the path and later ones belong to the query: "/a?b=1?c" has path "/a" and
    // b set to "1?c".
    const qsizetype question = target.indexOf('?');
    m_request.path = normalisedPath(question < 0 ? QByteArrayView(target) : QByteArrayView(target).first(question));
    if (question >= 0)
        m_request.query = decodeQuery(QByteArrayView(target).sliced(question + 1));
    return true;
}

bool HttpRequestParser::parseHeaderLine(QByteArrayView line)
{
    const qsizetype colon = line.indexOf(':');
    const QByteArrayView name = colon < 0 ? QByteArrayView() : line.first(colon);
    // A missing colon leaves the name empty, which fails here too, as does a space before the
    // colon in "Host : x". Below this test colon is therefore at least 1.
    if (!isToken(name)) {
        // Also refuses folded continuation lines, which start with white space.
        fail(400, QStringLiteral("malformed header line \"%1\"").arg(QString::fromLatin1(line)));
        return false;
    }
    const QByteArrayView value = line.sliced(colon + 1).trimmed();
    // Tab is the one control character allowed; bytes from 0x80 up pass unchanged.
    const bool valueOk = std::all_of(value.begin(), value.end(), [](char c) { return c == '\t' || uchar(c) >= 0x20; })
        && !value.contains('\x7f');
    if (!valueOk) {
        fail(400, QStringLiteral("control character in header \"%1\"").arg(QString::fromLatin1(name)));
        return false;
    }
    m_request.headers.append({ name.toByteArray(), value.toByteArray() });
    return true;
}

HttpRequestParser::Status HttpRequestParser::startBody()
{
    // Repeated fields and comma lists end up in the same list, so two Content-Length fields are
    // judged like one field with two values.
    QByteArrayList codings;
    QByteArrayList lengths;
    for (const auto &[name, value] : std::as_const(m_request.headers)) {
        const QByteArrayView field(name);
        if (field.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
            for (const QByteArray &coding : value.split(','))
                codings.append(coding.trimmed().toLower());
        } else if (field.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            for (const QByteArray &length : value.split(','))
                lengths.append(length.trimmed());
        }
    }

    if (!codings.isEmpty()) {
        // Both framings at once is how requests get smuggled; a real server refuses it.
        if (!lengths.isEmpty())
            return fail(400, QStringLiteral("both Transfer-Encoding and Content-Length"));
        // Chunked has to be the sole coding: "gzip, chunked" gets 501.
        if (codings != QByteArrayList { "chunked" })
            return fail(
                501, QStringLiteral("unsupported transfer coding \"%1\"").arg(QString::fromLatin1(codings.join(", "))));
        m_state = State::ChunkSize;
        return Status::Incomplete;
    }
    if (!lengths.isEmpty()) {
        const qsizetype length = parseLength(lengths.first());
        // Compared as text, not as numbers: "5, 5" is accepted, "5, 05" is not.
        const bool consistent
            = std::all_of(lengths.begin(), lengths.end(), [&](const QByteArray &l) { return l == lengths.first(); });
        if (length < 0 || !consistent)
            return fail(400, QStringLiteral("bad Content-Length \"%1\"").arg(QString::fromLatin1(lengths.join(", "))));
        if (length > m_limits.body)
            return fail(413, QStringLiteral("body of %1 bytes is larger than %2").arg(length).arg(m_limits.body));
        if (length > 0) {
            // Reserves 1 MiB at most, so a large announced length does not claim its memory before
            // the bytes arrive.
            m_request.body.reserve(std::min<qsizetype>(length, 1024 * 1024));
            m_remaining = length;
            m_state = State::FixedBody;
            return Status::Incomplete;
        }
    }
    // Reached with no framing field or with a length of 0: the request ends with its head.
    return finish();
}

HttpRequestParser::Status HttpRequestParser::finish()
{
    // Tried whatever the Content-Type says; a body that does not parse leaves json undefined and
    // is no error.
    m_request.json = parseJson(m_request.body);
    m_state = State::Done;
    return Status::Complete;
}

} // namespace orvanta::loopback
