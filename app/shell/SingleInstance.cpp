/*
 * Keeps one program running per data folder by means of a local socket. A later launch encodes its
 * links, sends them with sendToRunning() and waits for a one-byte answer; the running program,
 * after listen(), takes connections in accept() and gathers bytes in read() until parse() finds a
 * whole message. Partial input and the handled mark live as properties on each socket, so several
 * senders can overlap without mixing. The answer goes out before onUrl or onReopen runs.
 */
#include "shell/SingleInstance.h"

#include "SupportingFiles/SystemLog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QtEndian>

namespace orvanta {

namespace {

// A sender that stalls halfway is dropped after this long.
constexpr int stalledSenderMs = 10000;
// The largest message the format allows: a count, then for each link a length and its bytes, so 4
// + 16 * (4 + 8192) = 131140 bytes.
constexpr qsizetype maxMessageBytes = 4 + SingleInstance::maxUrls * (4 + SingleInstance::maxUrlBytes);

// The caller must have checked that four bytes are present from this offset; nothing is checked
// here.
quint32 readLength(const QByteArray &bytes, qsizetype at)
{
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

// Incomplete means wait for more bytes, while refused is final: no further bytes could make the
// message valid.
enum class Parse { incomplete, refused, done };

// The links of a complete message.
Parse parse(const QByteArray &bytes, QStringList &urls)
{
    if (bytes.size() < 4)
        return Parse::incomplete;
    const quint32 count = readLength(bytes, 0);
    // Limits are tested before the data they describe has arrived, so an excessive count or length
    // is refused at once instead of being waited for.
    if (count > quint32(SingleInstance::maxUrls))
        return Parse::refused;
    qsizetype at = 4;
    QStringList found;
    for (quint32 i = 0; i < count; ++i) {
        if (bytes.size() < at + 4)
            return Parse::incomplete;
        const quint32 length = readLength(bytes, at);
        if (length > quint32(SingleInstance::maxUrlBytes))
            return Parse::refused;
        at += 4;
        if (bytes.size() < at + qsizetype(length))
            return Parse::incomplete;
        found << QString::fromUtf8(bytes.mid(at, length));
        at += length;
    }
    // The message must end exactly here. One link "abc" takes 4 + 4 + 3 = 11 bytes, with the
    // offset going 4, 8, 11; a twelfth byte gets the whole message refused.
    if (bytes.size() != at)
        return Parse::refused;
    // The caller's list is written only on success, so a partial parse never shows through.
    urls = found;
    return Parse::done;
}

} // namespace

SingleInstance::SingleInstance(const QString &dataFolder, QObject *parent)
    : QObject(parent)
    , m_path(socketPath(dataFolder))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::socketPath(const QString &dataFolder)
{
    // Cleaning the path first gives "/a/b" and "/a/b/" the same socket. The 24 hex digits keep the
    // name short, as local socket paths have a small length limit on Unix.
    const QByteArray hash
        = QCryptographicHash::hash(QDir::cleanPath(dataFolder).toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QStringLiteral("/orvanta-") + QString::fromLatin1(hash);
}

QByteArray SingleInstance::encode(const QStringList &urls)
{
    // Room for the count, which is filled in at the end because links left out by the loop must
    // not be counted. If none remain, the message is a reopen.
    QByteArray message(4, '\0');
    quint32 count = 0;
    for (const QString &url : urls) {
        const QByteArray bytes = url.toUtf8();
        if (count == quint32(maxUrls) || bytes.size() > maxUrlBytes)
            continue;
        QByteArray length(4, '\0');
        qToBigEndian<quint32>(quint32(bytes.size()), length.data());
        message += length + bytes;
        ++count;
    }
    qToBigEndian<quint32>(count, message.data());
    return message;
}

bool SingleInstance::sendToRunning(const QStringList &urls, int timeoutMs) const
{
    if (urls.size() > maxUrls)
        qCWarning(systemLog()) << "Only the first" << maxUrls << "links are handed to the running program";
    QLocalSocket socket;
    socket.connectToServer(m_path);
    // Each wait gets the full timeout, so the whole call can last longer than timeoutMs.
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(encode(urls));
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    }
    char answer = 0;
    return socket.read(&answer, 1) == 1 && answer == 1;
}

bool SingleInstance::listen()
{
    // Qt's listen replaces a socket file in place, even one a running
    // program still serves: ask first.
    QLocalSocket probe;
    probe.connectToServer(m_path);
    if (probe.waitForConnected(1000)) {
        qCWarning(systemLog()) << "Another program already serves this data folder";
        return false;
    }
    // What is left is a socket of a program that ended without removing it.
    QLocalServer::removeServer(m_path);
    // Created only after the probe and the clean-up, and owned by this object.
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_path)) {
        qCWarning(systemLog()) << "Cannot listen for later launches:" << m_server->errorString();
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return true;
}

void SingleInstance::accept()
{
    // One newConnection signal may stand for several waiting connections, so the queue is emptied.
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        // The socket deletes itself on disconnecting, usually well before the timer fires, hence
        // the guarded pointer. The time runs from acceptance and is not extended by arriving
        // bytes.
        QPointer<QLocalSocket> guarded(socket);
        QTimer::singleShot(stalledSenderMs, this, [guarded] {
            if (guarded && guarded->state() == QLocalSocket::ConnectedState)
                guarded->abort();
        });
    }
}

void SingleInstance::read(QLocalSocket *socket)
{
    // A message may come in pieces. Each round parses again from the first byte, joining what was
    // kept with what is new.
    QByteArray buffered = socket->property("buffered").toByteArray() + socket->readAll();
    if (socket->property("handled").toBool())
        return;
    QStringList urls;
    const Parse result = buffered.size() > maxMessageBytes ? Parse::refused : parse(buffered, urls);
    if (result == Parse::incomplete) {
        socket->setProperty("buffered", buffered);
        return;
    }
    // Set before the answer, so bytes that arrive while the connection closes cannot run the
    // callbacks a second time.
    socket->setProperty("handled", true);
    socket->setProperty("buffered", QByteArray());
    if (result == Parse::refused) {
        qCWarning(systemLog()) << "Refused a malformed message from a later launch";
        socket->write(QByteArray(1, '\0'));
        socket->disconnectFromServer();
        return;
    }
    socket->write(QByteArray(1, '\1'));
    // Pushes the answer out before the callbacks below, which could otherwise hold up the waiting
    // sender.
    socket->flush();
    socket->disconnectFromServer();
    if (urls.isEmpty()) {
        if (onReopen)
            onReopen();
        return;
    }
    for (const QString &url : urls) {
        if (onUrl)
            onUrl(url);
    }
}

} // namespace orvanta
