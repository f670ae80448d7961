#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QLocalServer;
class QLocalSocket;

namespace orvanta {

// One running program per data folder. The first one listens on a local
// socket named by a hash of the folder (so a demo run and a normal run stay
// apart); a later launch hands it its links, or a plain reopen, and ends.
//
// A message is a count (0 for a reopen) and that many links, each a length
// and its UTF-8 bytes, all lengths 32-bit big-endian; at most maxUrls links
// of at most maxUrlBytes bytes. Anything else is refused: logged, the
// connection closed, nothing handled. The receiver answers one byte, 1 when
// it took the message.
class SingleInstance : public QObject {
public:
    static constexpr int maxUrls = 16;
    static constexpr int maxUrlBytes = 8 * 1024;

    explicit SingleInstance(const QString &dataFolder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // The socket's full path: the runtime folder ($XDG_RUNTIME_DIR, or Qt's
    // private one) and the folder's hash.
    static QString socketPath(const QString &dataFolder);

    // Hands the links (a reopen when there are none) to a running program
    // and waits for its answer; false when none runs or it refused.
    // Links beyond maxUrls, and any over maxUrlBytes, are left out.
    bool sendToRunning(const QStringList &urls, int timeoutMs = 5000) const;

    // Starts listening, replacing a socket no program answers on.
    bool listen();

    // Called on the main thread for each message taken.
    std::function<void(const QString &url)> onUrl;
    std::function<void()> onReopen;

    // Encodes a message as sendToRunning() sends it.
    static QByteArray encode(const QStringList &urls);

private:
    void accept();
    void read(QLocalSocket *socket);

    const QString m_path;
    QLocalServer *m_server = nullptr;
};

} // namespace orvanta
