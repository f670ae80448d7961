// The tracks of the demo's sent messages as the service answers them: the
// opens, the click and the download of the message read three times, none of
// the other, each pair of ids one record, and nothing for a pair it lacks or
// for another user.
#include "LocalServiceFixture.h"

#include "support/QtPrinters.h"

#include <QUrl>

using namespace orvanta;
using namespace orvanta::test;

namespace {

struct TrackedMessage {
    QString thread;
    QString message;
    QJsonObject last; // the thread's last message
};

// The demo's tracked messages with the opens they count, by that count.
std::map<int, TrackedMessage> trackedMessages(const localservice::UserRecords &demo)
{
    std::map<int, TrackedMessage> found;
    for (const auto &[id, thread] : demo.threads) {
        const QJsonObject last = thread.value("messages").toArray().last().toObject();
        if (last.value("tracked").toBool())
            found[last.value("tracks").toInt()] = { id, last.value("id").toString(), last };
    }
    return found;
}

QString tracksPath(const QString &thread, const QString &message)
{
    return QStringLiteral("/service/v2/tracks/") + QString::fromLatin1(QUrl::toPercentEncoding(thread)) + u'/'
        + QString::fromLatin1(QUrl::toPercentEncoding(message));
}

} // namespace

TEST_F(LocalServiceTest, TheMessageReadThreeTimesHasTwoReadersAClickAndADownloadInTheHourAfterItWent)
{
    const std::map<int, TrackedMessage> tracked = trackedMessages(demo());
    ASSERT_EQ(tracked.count(3), 1u);
    const TrackedMessage &read = tracked.at(3);

    const Answer answer = call("GET", tracksPath(read.thread, read.message));

    ASSERT_EQ(answer.status, 200);
    const QJsonObject track = answer.json.toObject();
    EXPECT_EQ(track.value("thread"), read.thread);
    EXPECT_EQ(track.value("message"), read.message);
    const QJsonObject actions = track.value("actions").toObject();
    // The recipient as the message names it, "Name <address>".
    const QString recipient = read.last.value("to").toArray().first().toString();
    EXPECT_TRUE(recipient.contains(u'<') && recipient.endsWith(u'>')) << recipient.toStdString();
    EXPECT_EQ(actions.keys(), (QStringList { recipient, "someone" }));

    const QDateTime sent = QDateTime::fromString(read.last.value("internal").toString(), Qt::ISODateWithMs);
    QStringList kinds;
    int opens = 0;
    for (const QString &reader : actions.keys()) {
        for (const QJsonValue &value : actions.value(reader).toArray()) {
            const QJsonObject action = value.toObject();
            const QDateTime date = QDateTime::fromString(action.value("date").toString(), Qt::ISODateWithMs);
            EXPECT_GT(date, sent);
            EXPECT_LE(date, sent.addSecs(3600));
            EXPECT_LE(date, demoStart);
            if (!action.contains("type")) {
                ++opens;
                continue;
            }
            kinds << reader + u' ' + action.value("type").toString() + u' '
                    + action.value(action.value("type") == "link" ? "url" : "filename").toString();
        }
    }
    EXPECT_EQ(opens, 3);
    EXPECT_EQ(kinds,
        (QStringList {
            recipient + " link http://127.0.0.1:1/service/demo/pages/harbour-walk", "someone attachment agenda.txt" }));
    // The link leads to a page the service serves.
    EXPECT_EQ(send(request("GET", "/service/demo/pages/harbour-walk")).status, 200);
}

TEST_F(LocalServiceTest, TracksAreAnsweredByTheirPairOfIdsToTheirUserAlone)
{
    const std::map<int, TrackedMessage> tracked = trackedMessages(demo());
    ASSERT_EQ(tracked.count(0), 1u);
    const TrackedMessage &unread = tracked.at(0);
    {
        // A pair whose ids hold a slash, kept as the service keeps any.
        std::lock_guard lock(state->mutex);
        state->users.at("demo-user").tracks["a/b/c"] = QJsonObject { { "thread", "a/b" }, { "message", "c" },
            { "actions", QJsonObject { { "kim@a.invalid", QJsonArray() } } } };
    }
    ASSERT_EQ(send(request("POST", "/service/v1/me",
                       QJsonObject { { "email", "eve@orvanta.invalid" }, { "password", "pw" } }))
                  .status,
        200);
    const QString eve = signIn("eve@orvanta.invalid", "pw");
    ASSERT_FALSE(eve.isEmpty());

    struct Case {
        const char *name;
        QString path;
        QString token;
        int status;
        QJsonValue actions; // for 200
    };
    const Case cases[] = {
        { "read by no one yet", tracksPath(unread.thread, unread.message), token, 200, QJsonObject() },
        { "encoded ids", "/service/v2/tracks/a%2Fb/c", token, 200, QJsonObject { { "kim@a.invalid", QJsonArray() } } },
        { "the same key split otherwise", "/service/v2/tracks/a/b%2Fc", token, 404, {} },
        { "another message of the thread", tracksPath(unread.thread, unread.thread), token, 404, {} },
        { "an unknown pair", tracksPath("nothing", "here"), token, 404, {} },
        { "another user", tracksPath(unread.thread, unread.message), eve, 404, {} },
        { "signed out", tracksPath(unread.thread, unread.message), QString(), 401, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Answer answer = send(request("GET", c.path, {}, c.token));
        ASSERT_EQ(answer.status, c.status);
        if (c.status == 200)
            EXPECT_EQ(answer.json.toObject().value("actions"), c.actions);
        else
            EXPECT_TRUE(answer.json.toObject().value("error").isString());
    }
    EXPECT_TRUE(frames().empty());
}
