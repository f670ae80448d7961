#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QWebChannel;
class QWebEnginePage;

namespace orvanta::kit {

class WebPageBridgeEndpoint;

// What a page told in one message: everything that happened in one task of
// the page, at most one message per task.
struct WebPageReport {
    // The document finished loading and its script is attached.
    bool loaded = false;
    // The focus went into an editable block, or out of every one.
    bool focusIn = false;
    bool focusOut = false;
    // The content was changed by the user (or a command).
    bool input = false;
    bool selection = false;
    // The page's state after the task, as its script describes it.
    QJsonObject state;
};

// The channel between C++ and the script of one page, in the page's
// application world only: a received message's own scripts (which stay off in
// any case) cannot see it. qwebchannel.js and the given scripts are injected
// there at document creation; each new document attaches itself and gets a
// generation of its own, and whatever an older document still sends is
// dropped.
//
// C++ sends named commands with JSON arguments, never script text; the page
// answers each with its state after the command. Commands sent before a
// document is attached wait for it; those of a document that was replaced are
// answered with none. Reports of the current document come as reported().
// Main thread.
class WebPageBridge : public QObject {
    Q_OBJECT
public:
    // scripts: resource paths (":/...") of the page's own scripts, injected
    // after qwebchannel.js in this order.
    WebPageBridge(QWebEnginePage *page, const QStringList &scripts, QObject *parent = nullptr);
    ~WebPageBridge() override;

    // The state after the command, or none: the page answered with an error,
    // or its document went first.
    using Answer = std::function<void(const std::optional<QJsonObject> &state)>;
    void send(const QString &command, const QJsonObject &arguments = {}, Answer answer = {});

    // The generation of the attached document; 0 before the first attaches.
    quint64 generation() const { return m_generation; }
    bool isAttached() const { return m_attached; }
    // Commands sent and not yet answered.
    int pendingCount() const { return int(m_pending.size() + m_waiting.size()); }
    // Drops every command that waits and stops taking messages from the page.
    void detach();

Q_SIGNALS:
    void reported(const orvanta::kit::WebPageReport &report);

private:
    friend class WebPageBridgeEndpoint;
    struct Command {
        QString name;
        QJsonObject arguments;
        Answer answer;
    };
    quint64 attachDocument();
    void takeAnswer(quint64 generation, quint64 serial, const QJsonValue &answer);
    void takeReport(quint64 generation, const QJsonValue &report);
    void dispatch(Command command);
    void dropPending();

    QPointer<QWebEnginePage> m_page;
    QWebChannel *m_channel;
    WebPageBridgeEndpoint *m_endpoint;
    quint64 m_generation = 0;
    quint64 m_serial = 0;
    bool m_attached = false;
    bool m_detached = false;
    QHash<quint64, Answer> m_pending;
    QList<Command> m_waiting;
};

} // namespace orvanta::kit
