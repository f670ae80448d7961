#pragma once

#include "localservice/GmailInterfaceRoutes.h"
#include "localservice/GoogleCalendarRoutes.h"
#include "localservice/LocalServiceRoutes.h"
#include "localservice/OutlookInterfaceRoutes.h"
#include "localservice/wire/HttpHandler.h"

#include <QObject>

#include <functional>
#include <map>
#include <memory>

namespace orvanta::loopback {
class HttpServer;
class WebSocketHub;
} // namespace orvanta::loopback

namespace orvanta::localservice {

// The local service on one loopback port: the service's routes under
// "/service/", the Gmail interface under "/google/", the Outlook interface
// under "/outlook/api/", the realtime websocket under "/realtime/", every
// other base's prefix unserved. Anything not
// served is answered 501 with {"error": "not served by the local service"}.
// One log line per request: method, path (never the query, which may hold a
// token) and status. Lives on the thread that made it.
class LocalServiceHost : public QObject, public loopback::HttpHandler {
public:
    explicit LocalServiceHost(std::shared_ptr<LocalServiceState> state, QObject *parent = nullptr);
    ~LocalServiceHost() override;

    // Listens on 127.0.0.1; 0 lets the system choose the port.
    bool listen(quint16 port);
    quint16 port() const { return m_port; }

    // A new mail for the demo user that many seconds after its first
    // realtime connection (DemoArrival); 0, as by default, is none.
    void setDemoArrival(int seconds) { m_arrivalSeconds = seconds; }
    // A tracked message read again that many seconds after the demo user's
    // first realtime connection (DemoOpen); 0, as by default, is none.
    void setDemoOpen(int seconds) { m_openSeconds = seconds; }

    // Where the log lines go; stderr unless replaced.
    std::function<void(const QString &line)> log;

    void handleRequest(loopback::HttpConnection *connection, const loopback::HttpRequest &request) override;
    std::optional<loopback::HttpReply> checkUpgrade(const loopback::HttpRequest &request) override;
    void takeUpgrade(QTcpSocket *socket) override;
    void reportMalformed(int connection, const QString &error) override;
    void reportAbandoned(const loopback::HttpRequest &request) override;

    // Largest request body taken (uploads included).
    static constexpr qsizetype bodyLimit = 32 * 1024 * 1024;

private:
    void deliver(const QString &userId, const QByteArray &frame);

    std::shared_ptr<LocalServiceState> m_state;
    LocalServiceRoutes m_routes;
    GmailInterfaceRoutes m_gmail;
    OutlookInterfaceRoutes m_outlook;
    GoogleCalendarRoutes m_googleCalendar;
    loopback::HttpServer *m_http = nullptr;
    loopback::WebSocketHub *m_webSockets = nullptr;
    std::map<int, QString> m_clients; // websocket id -> user id
    quint16 m_port = 0;
    int m_arrivalSeconds = 0;
    bool m_arrivalScheduled = false;
    int m_openSeconds = 0;
    bool m_openScheduled = false;
};

// The ready file's text: NAME=value for every ORVANTA_*_URL on that port,
// ORVANTA_IMAP_CA_FILE (empty without IMAP mail) and ORVANTA_MAIL_DOMAIN, the
// domain of the sent drafts' Message-IDs, and ORVANTA_TEAMS_HELP_URL, this
// service's page about teams.
QByteArray readyFileText(quint16 port, const QString &imapCaFile);

} // namespace orvanta::localservice
