#pragma once

#include "Base/Dispatch/TimeSource.h"
#include "Mail/Providers/IMAPSession.h"
#include "Observables/Error.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>

namespace orvanta::test {

// An IMAP session for tests of its users, scripted per folder and UID. Every
// answer arrives on the MailSync queue, as the application's does, after its
// delay on the time source (none by default); a place without a script never
// answers. It records each call ("fetchFlags INBOX 7", "fetchMessage ...",
// "fetchAttachment INBOX 7 2", "fetchPart INBOX 7 base64 2") and each
// subscription disposed before its stream ended ("cancel " and the call).
class ScriptedIMAPSession final : public IMAPSession {
public:
    // The flags at a place: the summary comes back with these; absent: the
    // server has no such folder (the session's absent answer).
    void answerFlags(const QString &folder, quint32 uid, std::optional<std::pair<bool, bool>> readStarred,
        Duration delay = Duration::zero());
    // A fetch that failed (a lost connection, a time-out, a refusal): the
    // stream fails instead of giving a value.
    void failFlags(const QString &folder, quint32 uid, const Error &error, Duration delay = Duration::zero());
    // The message at a place; null: nothing to read.
    void answerMessage(
        const QString &folder, quint32 uid, std::shared_ptr<IMAPMessage> message, Duration delay = Duration::zero());
    void failMessage(const QString &folder, quint32 uid, const Error &error, Duration delay = Duration::zero());
    // A download of the part partId at a place (by fetchAttachment or
    // fetchPart): these events, each after the delay, then the error or the
    // completion.
    void answerDownload(const QString &folder, quint32 uid, const QString &partId, QList<APIDownload> events,
        std::optional<Error> error = std::nullopt, Duration delay = Duration::zero());

    QStringList calls() const;
    QStringList cancellations() const;

    QString username() const override { return m_username; }
    void setUsername(const QString &username) override { m_username = username; }
    QString password() const override { return m_password; }
    void setPassword(const QString &password) override { m_password = password; }
    std::optional<QString> hostname() const override { return m_hostname; }
    void setHostname(const std::optional<QString> &hostname) override { m_hostname = hostname; }
    quint32 port() const override { return m_port; }
    void setPort(quint32 port) override { m_port = port; }
    IMAPConnectionType connectionType() const override { return m_connectionType; }
    void setConnectionType(IMAPConnectionType type) override { m_connectionType = type; }
    quint32 maximumConnections() const override { return m_maximumConnections; }
    void setMaximumConnections(quint32 count) override { m_maximumConnections = count; }

    Observable<std::optional<IMAPLocationRequest>> fetchFlags(
        const QString &folder, quint32 uid, const ThreadMessage &message) override;
    Observable<std::shared_ptr<IMAPMessage>> fetchMessage(
        const QString &folder, quint32 uid, const ThreadMessage &message) override;
    Observable<APIDownload> fetchAttachment(const QString &folder, quint32 uid, const ThreadMessage &message,
        const ThreadMessageAttachment &attachment) override;
    Observable<APIDownload> fetchPart(
        const QString &folder, quint32 uid, const QString &encoding, const Attachment &attachment) override;
    void noOperation() override { }

private:
    // One scripted answer: the values to deliver, each after the delay, then
    // the error or the completion after it once more.
    template<class T> struct Answer {
        QList<T> values;
        std::optional<Error> error;
        Duration delay = Duration::zero();
    };
    struct Log {
        std::mutex mutex;
        QStringList calls;
        QStringList cancellations;
    };
    template<class T> Observable<T> play(const QString &call, std::optional<Answer<T>> answer) const;

    static QString place(const QString &folder, quint32 uid)
    {
        return folder + QLatin1Char('#') + QString::number(uid);
    }

    mutable std::mutex m_mutex;
    QHash<QString, Answer<std::optional<std::pair<bool, bool>>>> m_flags;
    QHash<QString, Answer<std::shared_ptr<IMAPMessage>>> m_messages;
    QHash<QString, Answer<APIDownload>> m_downloads;
    const std::shared_ptr<Log> m_log = std::make_shared<Log>();

    QString m_username;
    QString m_password;
    std::optional<QString> m_hostname;
    quint32 m_port = 0;
    IMAPConnectionType m_connectionType = IMAPConnectionType::tls;
    quint32 m_maximumConnections = 0;
};

} // namespace orvanta::test
