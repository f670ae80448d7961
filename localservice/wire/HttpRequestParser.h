#pragma once

#include "localservice/wire/HttpRequest.h"

#include <QByteArray>
#include <QString>

namespace orvanta::loopback {

// Reads HTTP/1.x requests from a byte stream, one at a time: request line,
// header fields, and a body framed by Content-Length or chunked transfer
// coding. Sizes are bounded so a faulty client cannot exhaust memory.
class HttpRequestParser {
public:
    struct Limits {
        qsizetype head = 64 * 1024; // request line and header fields
        qsizetype body = 64 * 1024 * 1024; // decoded body
    };
    enum class Status { Incomplete, Complete, Failed };

    explicit HttpRequestParser(Limits limits);
    HttpRequestParser()
        : HttpRequestParser(Limits {})
    {
    }

    // Consumes bytes from the front of input, at most up to the end of one
    // request. Complete: request() holds it until reset(). Failed: error()
    // and errorStatus() say why; the stream cannot be read further.
    Status parse(QByteArray &input);
    void reset();

    bool headComplete() const { return m_state != State::Head; }
    const HttpRequest &request() const { return m_request; }
    HttpRequest takeRequest();
    QString error() const { return m_error; }
    int errorStatus() const { return m_errorStatus; }

private:
    enum class State { Head, FixedBody, ChunkSize, ChunkData, ChunkDataEnd, Trailers, Done, Failed };

    Status fail(int status, QString error);
    Status parseHead(QByteArray &input);
    bool parseRequestLine(QByteArrayView line);
    bool parseHeaderLine(QByteArrayView line);
    Status startBody();
    Status finish();

    Limits m_limits;
    State m_state = State::Head;
    HttpRequest m_request;
    qsizetype m_remaining = 0; // bytes left of the fixed body or of the current chunk
    qsizetype m_trailerBytes = 0;
    QString m_error;
    int m_errorStatus = 0;
};

} // namespace orvanta::loopback
