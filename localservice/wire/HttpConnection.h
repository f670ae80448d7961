#pragma once

#include "localservice/wire/HttpReply.h"
#include "localservice/wire/HttpRequest.h"
#include "localservice/wire/HttpRequestParser.h"

#include <QObject>
#include <QPointer>

class QTcpSocket;

namespace orvanta::loopback {

class HttpHandler;

// One client connection of an HttpServer. Requests are read and answered
// strictly one after another, so a held answer also holds any request the
// client pipelined behind it. Deletes itself once the socket is closed.
class HttpConnection : public QObject {
    Q_OBJECT
public:
    HttpConnection(QTcpSocket *socket, int id, int *sequence, HttpHandler *handler, HttpRequestParser::Limits limits,
        QObject *parent);
    ~HttpConnection() override;

    int id() const { return m_id; }
    // Answers the request in hand; ignored when none is waiting.
    void respond(const HttpReply &reply);
    // Closes at once, without answering what is in hand.
    void abort();
    // The body of a streamed reply: the next piece, or its end (the
    // connection closes once it is written). Ignored when none is streaming.
    void sendPiece(const QByteArray &piece);
    void endStream();

private:
    void readIncoming();
    bool checkFirstHead();
    void processBuffer();
    void failMalformed();
    void closeAfterWriting();
    void onDisconnected();

    QPointer<QTcpSocket> m_socket;
    const int m_id;
    int *m_sequence;
    HttpHandler *m_handler;
    HttpRequestParser::Limits m_limits;
    HttpRequestParser m_parser;
    QByteArray m_buffer;
    HttpRequest m_current;
    bool m_firstHeadChecked = false;
    bool m_awaitingReply = false;
    bool m_continueSent = false;
    bool m_processing = false;
    bool m_closing = false;
    bool m_streaming = false;
};

} // namespace orvanta::loopback
