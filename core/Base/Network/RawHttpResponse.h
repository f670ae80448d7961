#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>
#include <utility>

namespace orvanta {

// One HTTP response message as raw bytes, as a multipart batch answer embeds
// it: a status line ("HTTP/1.1 200 OK"), header lines up to the first empty
// line, and a body that is everything after that line. Lines may end in CRLF
// or LF. Received bytes are hostile: a status line or header line that is not
// well formed makes the message unreadable, and a header block longer than
// maxHeaderBytes is refused before anything of it is kept.
struct RawHttpReading;

struct RawHttpResponse {
    static constexpr qsizetype maxHeaderBytes = 64 * 1024;

    enum class Outcome {
        Read,
        Malformed, // the status line or a header line is not well formed
        HeaderTooLarge, // no end of the header block within maxHeaderBytes
    };

    int status = 0;
    QList<std::pair<QByteArray, QByteArray>> headers; // names and values as sent, trimmed
    // A view into the bytes read; none when the header block never ends.
    std::optional<QByteArrayView> body;

    static RawHttpReading read(QByteArrayView bytes);
};

// What read() made of the bytes; response means something only when the
// outcome is Read.
struct RawHttpReading {
    RawHttpResponse::Outcome outcome = RawHttpResponse::Outcome::Malformed;
    RawHttpResponse response;
};

} // namespace orvanta
