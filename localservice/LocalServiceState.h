#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace orvanta::localservice {

// The records of one user, each kept as the service's own JSON object, so
// that a key the client reads wrongly fails instead of agreeing with itself.
struct UserRecords {
    QString id;
    QJsonObject user; // the user resource as "v1/me" answers it, without the password
    QString password;
    QJsonObject onboarding;
    // The reads of sent drafts the client reported during the onboarding,
    // in order: "account", "draft", "recipient" and "read" (when heard).
    QJsonArray onboardingReads;
    // By id.
    std::map<QString, QJsonObject> threads;
    std::map<QString, QJsonObject> contacts;
    std::map<QString, QJsonObject> contactGroups;
    std::map<QString, QJsonObject> contactNotes;
    // The service's profile data of addresses, by lower-cased address.
    std::map<QString, QJsonObject> enrichedContacts;
    std::map<QString, QJsonObject> drafts;
    std::map<QString, QJsonObject> templates;
    std::map<QString, QJsonObject> devices;
    // The recipients' opens, clicks and downloads of tracked sent mail, by id.
    std::map<QString, QJsonObject> activities;
    // Public links to single messages, by id.
    std::map<QString, QJsonObject> shares;
    // The tracks of sent messages as the service answers them ("thread",
    // "message", "actions"), by "<thread id>/<message id>".
    std::map<QString, QJsonObject> tracks;
    // Gmail-style message bodies by Gmail message id, as the Gmail interface
    // answers "format=full" (payload, headers, parts).
    std::map<QString, QJsonObject> gmailMessages;
    // Outlook-style message resources by Outlook message id, as the Outlook
    // interface answers them ("ConversationId", "Attachments" with their
    // "ContentBytes").
    std::map<QString, QJsonObject> outlookMessages;
    // IMAP-style messages as RFC 5322 bytes, per folder in UID order from 1.
    std::map<QString, std::vector<QByteArray>> imapFolders;
    // Google Calendar event resources of a Gmail-style mailbox: by account
    // id, then by event id.
    std::map<QString, std::map<QString, QJsonObject>> calendarEvents;
    // Mail accounts marked "deleting", by id, with the instant asked: they
    // and their aliases go at the first request from 5 s later.
    std::map<QString, QDateTime> accountDeletions;

    // Whether one of the account's threads has this provider id (a Gmail
    // thread id, an Outlook conversation id).
    bool accountHasThread(const QString &accountId, const QString &apiId) const;
};

// One record of the history stream, with the user it belongs to, or, for
// a team's record, the team (and no user).
struct HistoryEntry {
    qint64 id = 0;
    QString userId;
    QString team;
    QJsonObject record; // as sent: "id" is the decimal text of id
};

// One team: the team resource as "v1/teams" lists it, and its members.
struct TeamRecords {
    QJsonObject team; // "id", "name", "admins"
    // "id", "firstName", "lastName", "email", "photoUrl", in the team's order.
    std::vector<QJsonObject> members;
};

// Everything the local service holds, under one mutex: every user's records,
// the signed-in sessions, the history log and what clients reported.
// Members are read and written with mutex held; announcements go out after
// it is released (announce()).
class LocalServiceState {
public:
    // History ids of this run start at startMs, the start time in
    // milliseconds, so a restart reuses none.
    explicit LocalServiceState(qint64 startMs);

    mutable std::mutex mutex;

    std::map<QString, UserRecords> users; // by user id
    std::map<QString, TeamRecords> teams; // by team id
    std::map<QString, QString> sessions; // session token -> user id
    std::map<QString, QString> providerTokens; // account access token -> account id
    std::vector<HistoryEntry> history; // in id order
    std::map<QString, QByteArray> uploads; // cloud file name -> bytes put
    QJsonArray logs;
    QJsonArray telemetry;
    QJsonArray analytics;
    int passwordResets = 0;
    // Browser sign-ins to a Google account started and not yet finished:
    // one-time grant -> user id.
    std::map<QString, QString> googleSignIns;
    // Microsoft sign-ins in the program's web page, which carries no
    // session: one-time grants of the sign-in page not yet used, and the
    // access tokens their callback pages gave -> the Microsoft id each was
    // given for. A token serves one account creation.
    std::map<QString, bool> microsoftGrants;
    std::map<QString, QString> microsoftTokens;
    // CRM connections started in the browser and not yet finished: one-time
    // grant -> the team and the integration's type.
    struct IntegrationGrant {
        QString team;
        QString type;
    };
    std::map<QString, IntegrationGrant> integrationGrants;
    // Each team's integrations as "v1/integrations" lists them, by type.
    std::map<QString, std::map<QString, QJsonObject>> integrations;

    qint64 firstHistoryId() const { return m_firstHistoryId; }

    // The service's time for held sends: the system's UTC time unless set
    // (a test's virtual clock). Set before serving; read locked.
    std::function<QDateTime()> clock;
    QDateTime now() const { return clock ? clock() : QDateTime::currentDateTimeUtc(); }

    // Call locked.
    UserRecords *userByEmail(const QString &email);
    UserRecords *userBySession(const QString &token);
    // The user and account that own a mail account id; null when none.
    UserRecords *ownerOfAccount(const QString &accountId, QJsonObject *account = nullptr);
    // Appends a record for the user (its "id" is set here); returns the id.
    qint64 appendHistory(const QString &userId, QJsonObject record);
    // Appends a record of the team's stream, which no user's listing shows.
    qint64 appendTeamHistory(const QString &team, QJsonObject record);
    // The team a user belongs to, as the client reads it: that of the first
    // mailbox carrying one; empty when none does.
    static QString teamOf(const UserRecords &records);
    // The users who belong to the team: where its realtime frames go.
    QStringList teamUsers(const QString &team) const;
    // A fresh random identifier: 24 hexadecimal digits.
    static QString newId();
    // The domain of the Message-ID of a draft the service sends ("<" draft id
    // "@" domain ">"), which a client names the sent message by.
    static QString mailDomain() { return QStringLiteral("demo.orvanta.invalid"); }
    // A fresh random token: 32 bytes, base64url.
    static QString newToken();

    // Where realtime frames go: a frame for every realtime client of the user.
    // Set by whoever serves the state; called on the caller's thread, unlocked.
    using FrameSink = std::function<void(const QString &userId, const QByteArray &frame)>;
    void setFrameSink(FrameSink sink);
    void announce(const QString &userId, const QByteArray &frame) const;

private:
    const qint64 m_firstHistoryId;
    qint64 m_nextHistoryId;
    mutable std::mutex m_sinkMutex;
    FrameSink m_sink;
};

// {"name": name, "data": data} as the compact JSON the realtime client reads.
QByteArray realtimeFrame(const QString &name, const QJsonObject &data = {});

} // namespace orvanta::localservice
