/*
 * Looks up users by email, session, mail account and team, numbers the history records, makes
 * random ids and tokens, and passes realtime frames to whichever sink is set. The lookups and the
 * history calls take no lock themselves and rely on the caller holding mutex. The sink has its own
 * mutex, so announce can run after the main one is released.
 */
#include "localservice/LocalServiceState.h"

#include <QJsonDocument>
#include <QRandomGenerator>

namespace orvanta::localservice {

// Scans all threads, because the map is keyed by another id than apiId. Both values must match:
// the user's other accounts keep their threads in the same map.
bool UserRecords::accountHasThread(const QString &accountId, const QString &apiId) const
{
    for (const auto &[id, thread] : threads) {
        if (thread.value(QLatin1String("apiId")).toString() == apiId
            && thread.value(QLatin1String("account")).toString() == accountId)
            return true;
    }
    return false;
}

LocalServiceState::LocalServiceState(qint64 startMs)
    : m_firstHistoryId(startMs)
    , m_nextHistoryId(startMs)
{
}

UserRecords *LocalServiceState::userByEmail(const QString &email)
{
    for (auto &[id, records] : users) {
        if (records.user.value(QLatin1String("email")).toString().compare(email, Qt::CaseInsensitive) == 0)
            return &records;
    }
    return nullptr;
}

// Uses find in both maps, since operator[] would add an entry for an unknown token. A session
// whose user is gone counts as no session.
UserRecords *LocalServiceState::userBySession(const QString &token)
{
    const auto session = sessions.find(token);
    if (session == sessions.end())
        return nullptr;
    const auto user = users.find(session->second);
    return user == users.end() ? nullptr : &user->second;
}

UserRecords *LocalServiceState::ownerOfAccount(const QString &accountId, QJsonObject *account)
{
    for (auto &[id, records] : users) {
        for (const QJsonValue &value : records.user.value(QLatin1String("accounts")).toArray()) {
            if (value.toObject().value(QLatin1String("id")).toString() == accountId) {
                // Receives a copy, so changing it does not change the stored account; it stays
                // untouched when no owner is found.
                if (account)
                    *account = value.toObject();
                return &records;
            }
        }
    }
    return nullptr;
}

// Any "id" already in the record is overwritten. With a start of 1000 the first record gets 1000
// and "1000", the next 1001.
qint64 LocalServiceState::appendHistory(const QString &userId, QJsonObject record)
{
    const qint64 id = m_nextHistoryId++;
    record.insert(QStringLiteral("id"), QString::number(id));
    history.push_back({ id, userId, {}, std::move(record) });
    return id;
}

// Draws on the same counter as appendHistory, which keeps ids unique and rising across user and
// team records alike.
qint64 LocalServiceState::appendTeamHistory(const QString &team, QJsonObject record)
{
    const qint64 id = m_nextHistoryId++;
    record.insert(QStringLiteral("id"), QString::number(id));
    history.push_back({ id, {}, team, std::move(record) });
    return id;
}

QString LocalServiceState::teamOf(const UserRecords &records)
{
    for (const QJsonValue &account : records.user.value(QLatin1String("accounts")).toArray()) {
        const QString team = account.toObject().value(QLatin1String("team")).toString();
        if (!team.isEmpty())
            return team;
    }
    return {};
}

QStringList LocalServiceState::teamUsers(const QString &team) const
{
    QStringList found;
    // teamOf gives an empty text for a user without a team, so without this check an empty team
    // would match all of those users.
    if (team.isEmpty())
        return found;
    for (const auto &[id, records] : users) {
        if (teamOf(records) == team)
            found.append(id);
    }
    return found;
}

QString LocalServiceState::newId()
{
    quint32 words[3];
    QRandomGenerator::system()->fillRange(words);
    QString id;
    // Zero padding keeps each word at 8 digits (0x1a2b becomes "00001a2b"), so three words always
    // give 24.
    for (quint32 word : words)
        id += QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0'));
    return id;
}

QString LocalServiceState::newToken()
{
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray bytes(reinterpret_cast<const char *>(words), sizeof words);
    // 32 bytes give 43 characters once the padding is left off, and the URL alphabet lets the
    // token stand in a query unescaped.
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

void LocalServiceState::setFrameSink(FrameSink sink)
{
    std::lock_guard lock(m_sinkMutex);
    m_sink = std::move(sink);
}

void LocalServiceState::announce(const QString &userId, const QByteArray &frame) const
{
    // The sink is copied under its mutex and called outside it, so it may itself call
    // setFrameSink. A sink replaced at that moment can therefore still receive this frame.
    FrameSink sink;
    {
        std::lock_guard lock(m_sinkMutex);
        sink = m_sink;
    }
    // With no sink set the frame is dropped, not queued.
    if (sink)
        sink(userId, frame);
}

QByteArray realtimeFrame(const QString &name, const QJsonObject &data)
{
    QJsonObject frame { { QStringLiteral("name"), name } };
    // Empty data leaves the key out altogether: {"name":"x"}.
    if (!data.isEmpty())
        frame.insert(QStringLiteral("data"), data);
    return QJsonDocument(frame).toJson(QJsonDocument::Compact);
}

} // namespace orvanta::localservice
