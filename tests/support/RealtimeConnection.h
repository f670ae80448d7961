#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace orvanta::test {

// One websocket client of a ServiceDouble's realtime endpoint, as recorded.
struct RealtimeConnection {
    int id = 0; // from 1, in order of connection
    QUrl url; // as requested, e.g. ws://127.0.0.1:P/realtime/v1/realtime/websocket?token=T
    bool staging = false; // came in on the staging realtime base
    bool open = true;
    QList<QByteArray> binaryMessages; // received from the client
    QStringList textMessages;

    // The percent-decoded "token" query item; null when absent.
    QString token() const;
};

} // namespace orvanta::test
