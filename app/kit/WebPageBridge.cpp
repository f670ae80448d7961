/*
 * Carries commands to a page's script and matches its answers to the callers by generation and
 * serial. send() queues until a document attaches through the endpoint; attachDocument() then
 * starts a new generation, fails what the previous document still owed and dispatches the queue
 * from the event loop. takeAnswer() and takeReport() drop messages whose generation is not the
 * current one. After detach(), which the destructor also runs, messages from the page are ignored
 * and new commands are answered with none at once.
 */
#include "kit/WebPageBridge.h"

#include "kit/WebPageBridgeEndpoint.h"

#include "SupportingFiles/SystemLog.h"

#include <QFile>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace orvanta::kit {

namespace {

// Reads a path once and caches the result, also after a failure: a missing script stays empty text
// and is warned about a single time.
QString scriptText(const QString &path)
{
    static QHash<QString, QString> texts;
    if (const auto found = texts.constFind(path); found != texts.constEnd())
        return found.value();
    QFile file(path);
    QString text;
    if (file.open(QIODevice::ReadOnly))
        text = QString::fromUtf8(file.readAll());
    else
        qCWarning(systemLog).noquote() << "Web page bridge: no script at" << path;
    texts.insert(path, text);
    return text;
}

QWebEngineScript applicationWorldScript(const QString &name, const QString &source)
{
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    // A body's frames are refused; none of them ever gets the bridge.
    script.setRunsOnSubFrames(false);
    return script;
}

// A flag that is missing or not a boolean counts as false.
bool flag(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toBool(false);
}

} // namespace

WebPageBridge::WebPageBridge(QWebEnginePage *page, const QStringList &scripts, QObject *parent)
    : QObject(parent)
    , m_page(page)
    , m_channel(new QWebChannel(this))
    , m_endpoint(new WebPageBridgeEndpoint(this))
{
    m_channel->registerObject(QStringLiteral("bridge"), m_endpoint);
    page->setWebChannel(m_channel, QWebEngineScript::ApplicationWorld);
    QWebEngineScriptCollection &collection = page->scripts();
    collection.insert(applicationWorldScript(
        QStringLiteral("ov-webchannel"), scriptText(QStringLiteral(":/qtwebchannel/qwebchannel.js"))));
    for (const QString &path : scripts)
        collection.insert(applicationWorldScript(QStringLiteral("ov-script:") + path, scriptText(path)));
}

WebPageBridge::~WebPageBridge()
{
    detach();
}

void WebPageBridge::detach()
{
    if (m_detached)
        return;
    // Set before dropPending(), which empties m_waiting only when detached, and so that an answer
    // callback that sends again is refused instead of queued.
    m_detached = true;
    m_attached = false;
    if (m_page)
        m_page->setWebChannel(nullptr, QWebEngineScript::ApplicationWorld);
    m_channel->deregisterObject(m_endpoint);
    dropPending();
}

void WebPageBridge::send(const QString &command, const QJsonObject &arguments, Answer answer)
{
    if (m_detached) {
        if (answer)
            answer(std::nullopt);
        return;
    }
    Command made { command, arguments, std::move(answer) };
    if (!m_attached) {
        m_waiting.append(std::move(made));
        return;
    }
    dispatch(std::move(made));
}

void WebPageBridge::dispatch(Command command)
{
    // Serials run on across generations, so a number is not reused for a later document.
    const quint64 serial = ++m_serial;
    // Commands without a callback are entered too, so pendingCount() includes them and
    // takeAnswer() recognises their serial.
    if (command.answer)
        m_pending.insert(serial, std::move(command.answer));
    else
        m_pending.insert(serial, Answer());
    Q_EMIT m_endpoint->command(double(m_generation), double(serial), command.name, command.arguments);
}

quint64 WebPageBridge::attachDocument()
{
    if (m_detached)
        return 0;
    // A new document: whatever the one before it was asked is not answered.
    dropPending();
    ++m_generation;
    m_attached = true;
    const QList<Command> waiting = std::exchange(m_waiting, {});
    // Sent once the page has its generation: the answer to attach() goes
    // first on the channel.
    QPointer<WebPageBridge> self(this);
    const quint64 generation = m_generation;
    QMetaObject::invokeMethod(
        this,
        [self, waiting, generation] {
            for (const Command &command : waiting) {
                // Checked for each command, because an answer callback may destroy the bridge, and
                // another document may have attached before this ran. If generation 3 queued this
                // and 4 is now current, the commands are answered with none.
                if (!self || self->m_generation != generation) {
                    if (command.answer)
                        command.answer(std::nullopt);
                    continue;
                }
                self->dispatch(command);
            }
        },
        Qt::QueuedConnection);
    return m_generation;
}

void WebPageBridge::takeAnswer(quint64 generation, quint64 serial, const QJsonValue &answer)
{
    if (m_detached || generation != m_generation)
        return;
    const auto found = m_pending.find(serial);
    if (found == m_pending.end())
        return;
    const Answer done = found.value();
    // Erased before the call, so the callback may send or detach without disturbing this lookup,
    // and a second answer with the same serial finds nothing.
    m_pending.erase(found);
    if (!done)
        return;
    const QJsonObject object = answer.toObject();
    if (!answer.isObject() || object.contains(QLatin1String("error"))) {
        qCWarning(systemLog).noquote() << "Web page bridge: a command failed:"
                                       << object.value(QLatin1String("error")).toString().left(200);
        done(std::nullopt);
        return;
    }
    // A missing state gives an empty object, which callers can tell from the none of a failure.
    done(object.value(QLatin1String("state")).toObject());
}

void WebPageBridge::takeReport(quint64 generation, const QJsonValue &report)
{
    if (m_detached || generation != m_generation || !report.isObject())
        return;
    const QJsonObject object = report.toObject();
    WebPageReport made;
    made.loaded = flag(object, "loaded");
    made.focusIn = flag(object, "focusIn");
    made.focusOut = flag(object, "focusOut");
    made.input = flag(object, "input");
    made.selection = flag(object, "selection");
    made.state = object.value(QLatin1String("state")).toObject();
    Q_EMIT reported(made);
}

void WebPageBridge::dropPending()
{
    // Both containers are moved out before any callback runs, since a callback may call send() and
    // change the members. m_waiting is taken only after detach(); on a new document its commands
    // are still to be sent to it.
    const QHash<quint64, Answer> pending = std::exchange(m_pending, {});
    const QList<Command> waiting = m_detached ? std::exchange(m_waiting, {}) : QList<Command>();
    for (const Answer &answer : pending) {
        if (answer)
            answer(std::nullopt);
    }
    for (const Command &command : waiting) {
        if (command.answer)
            command.answer(std::nullopt);
    }
}

} // namespace orvanta::kit
