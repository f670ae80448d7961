#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>

namespace orvanta::kit {

class WebPageBridge;

// The one object a WebPageBridge shows its page's script, under the name
// "bridge": what the page may call, and the signal that carries commands.
// Numbers come from the page as doubles and are checked before use.
class WebPageBridgeEndpoint : public QObject {
    Q_OBJECT
public:
    explicit WebPageBridgeEndpoint(WebPageBridge *bridge);

    // The page's script calls these.
    Q_INVOKABLE double attach();
    Q_INVOKABLE void answer(double generation, double serial, const QJsonValue &answer);
    Q_INVOKABLE void report(double generation, const QJsonValue &report);

Q_SIGNALS:
    void command(double generation, double serial, const QString &name, const QJsonObject &arguments);

private:
    WebPageBridge *m_bridge;
};

} // namespace orvanta::kit
