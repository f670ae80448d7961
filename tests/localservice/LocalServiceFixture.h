/*
 * Calls the service's route tables directly, with no socket in between, over a state filled from a
 * fixed seed and a fixed start time, so ids and counts come out the same on each run. A test
 * builds a request, send() offers it to the general routes and then to the Gmail ones, and the
 * reply comes back as status, raw body and parsed JSON. The state pushes realtime frames into a
 * list that has a mutex of its own. SetUp() has to run first, because it installs that sink and
 * obtains the session token that call() attaches.
 */
#pragma once

// A seeded local service state and its routes, called directly with the
// requests a client would send, recording the realtime frames announced.

#include "localservice/DemoSeed.h"
#include "localservice/GmailInterfaceRoutes.h"
#include "localservice/LocalServiceRoutes.h"
#include "localservice/LocalServiceState.h"

#include "support/HttpReply.h"
#include "support/HttpRequest.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <memory>
#include <mutex>
#include <vector>

namespace orvanta::test {

inline const QDateTime demoStart(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC);

// Seeding errors are reported with EXPECT because ASSERT returns no value and cannot stand in a
// function that returns one. The state is handed back even then.
inline std::shared_ptr<localservice::LocalServiceState> seededState(unsigned seed = localservice::DemoSeed::defaultSeed)
{
    auto state = std::make_shared<localservice::LocalServiceState>(demoStart.toMSecsSinceEpoch());
    const std::optional<QString> error = localservice::DemoSeed(seed, demoStart).seed(*state);
    EXPECT_EQ(error, std::nullopt) << error.value_or(QString()).toStdString();
    return state;
}

struct Answer {
    int status = 0;
    QJsonValue json;
    QByteArray body;
};

class LocalServiceTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The frames have their own mutex, so a test may read frames() while it holds
        // state->mutex.
        state->setFrameSink([this](const QString &userId, const QByteArray &frame) {
            std::lock_guard lock(m_framesMutex);
            m_frames.emplace_back(userId, QJsonDocument::fromJson(frame).object());
        });
        token = signIn(QStringLiteral("demo@orvanta.invalid"), QStringLiteral("orvanta-demo"));
        ASSERT_FALSE(token.isEmpty());
    }

    // A request as the library sends it: a JSON body for other methods than
    // GET, the session token as "ZQ <token>".
    static HttpRequest request(const QByteArray &method, const QString &path, const QJsonValue &body = {},
        const QString &sessionToken = {}, const QList<QPair<QString, QString>> &query = {})
    {
        HttpRequest r;
        r.method = method;
        r.path = path;
        r.query = query;
        r.headers.append(qMakePair(QByteArray("Host"), QByteArray("127.0.0.1:1")));
        if (!sessionToken.isEmpty())
            r.headers.append(qMakePair(QByteArray("Authorization"), QByteArray("ZQ " + sessionToken.toLatin1())));
        if (!body.isUndefined() && !body.isNull()) {
            r.body = jsonBytes(body);
            r.json = body;
            r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        }
        return r;
    }

    Answer send(const HttpRequest &r) const
    {
        std::optional<HttpReply> reply = routes.handle(r);
        if (!reply)
            reply = gmail.handle(r);
        if (!reply) {
            ADD_FAILURE() << "not served: " << r.summary().toStdString();
            return {};
        }
        Answer answer { reply->status(), {}, reply->body() };
        const QJsonDocument document = QJsonDocument::fromJson(reply->body());
        // A body that is not JSON, such as a page or a picture, ends up as an empty array here;
        // tests of those read body instead.
        answer.json = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
        return answer;
    }
    Answer call(const QByteArray &method, const QString &path, const QJsonValue &body = {},
        const QList<QPair<QString, QString>> &query = {}) const
    {
        return send(request(method, path, body, token, query));
    }

    QString signIn(const QString &email, const QString &password) const
    {
        const Answer answer = send(request("POST", QStringLiteral("/service/v1/auth/login"),
            QJsonObject { { "email", email }, { "password", password }, { "platform", "osx" }, { "type", "trusted" } },
            {}, { { "deviceType", "mac" } }));
        // A refused sign-in has no token in its answer and gives an empty string.
        return answer.json.toObject().value("token").toString();
    }

    std::vector<std::pair<QString, QJsonObject>> frames() const
    {
        std::lock_guard lock(m_framesMutex);
        return m_frames;
    }
    QStringList frameNames() const
    {
        QStringList names;
        for (const auto &[user, frame] : frames())
            names.append(frame.value("name").toString());
        return names;
    }
    void clearFrames()
    {
        std::lock_guard lock(m_framesMutex);
        m_frames.clear();
    }
    size_t historySize() const
    {
        std::lock_guard lock(state->mutex);
        return state->history.size();
    }
    // Returns a copy, so a snapshot taken before a request stays as it was. It locks the state
    // itself, so call it before taking state->mutex.
    localservice::UserRecords demo() const
    {
        std::lock_guard lock(state->mutex);
        return state->users.at(QStringLiteral("demo-user"));
    }

    // The state comes first because both route objects are initialised from it.
    std::shared_ptr<localservice::LocalServiceState> state = seededState();
    localservice::LocalServiceRoutes routes { state };
    localservice::GmailInterfaceRoutes gmail { state };
    QString token;

private:
    mutable std::mutex m_framesMutex;
    std::vector<std::pair<QString, QJsonObject>> m_frames;
};

} // namespace orvanta::test
