/*
 * Lands a demo mail straight on the service state and follows it through the user's records, the
 * history and the frames sent out; a second test has a newly made account read its onboarding
 * state and the intro page. State, request helpers and captured frames come from the fixture.
 * Records are read again after the landing, and sizes are compared with counts taken before it.
 */
#include "LocalServiceFixture.h"

#include "localservice/DemoArrival.h"

namespace orvanta::test {
namespace {

TEST_F(LocalServiceTest, AnArrivalLandsInTheInboxIsRecordedThenNotified)
{
    // The seeded state already holds threads and history, so both counts are taken first and the
    // checks below look at the growth.
    const size_t historyBefore = historySize();
    const size_t threadsBefore = demo().threads.size();
    const std::optional<QString> landed
        = localservice::DemoArrival::land(*state, QStringLiteral("demo-user"), demoStart);
    ASSERT_TRUE(landed);

    // An unread inbox thread of the Gmail-style account, whose message the
    // Gmail interface serves.
    const localservice::UserRecords after = demo();
    // Fatal, like the check on the optional before it, because the lookups by id below need the
    // thread to be there.
    ASSERT_EQ(after.threads.size(), threadsBefore + 1);
    const QJsonObject thread = after.threads.at(*landed);
    EXPECT_EQ(thread.value("box").toString(), QStringLiteral("inbox"));
    EXPECT_EQ(thread.value("subject").toString(), QString(localservice::DemoArrival::subject));
    const QJsonObject message = thread.value("messages").toArray().at(0).toObject();
    EXPECT_FALSE(message.value("read").toBool());
    ASSERT_TRUE(after.gmailMessages.count(message.value("id").toString()));
    EXPECT_EQ(after.gmailMessages.at(message.value("id").toString()).value("threadId"), thread.value("apiId"));

    // One history record with the whole thread, announced before the notification.
    ASSERT_EQ(historySize(), historyBefore + 1);
    {
        // History is read under the state's mutex. The inner braces release it before the second
        // landing further down.
        std::lock_guard lock(state->mutex);
        const QJsonObject record = state->history.back().record;
        EXPECT_EQ(record.value("new").toArray(), QJsonArray { *landed });
        EXPECT_EQ(record.value("threads").toArray().at(0).toObject().value("id").toString(), *landed);
    }
    // The whole list is compared, so an extra frame fails as well as a swapped order.
    ASSERT_EQ(frameNames(), (QStringList { QStringLiteral("HistoryUpdated"), QStringLiteral("Notification") }));
    const QJsonObject notification = frames().back().second.value("data").toObject();
    EXPECT_EQ(notification.value("type").toString(), QStringLiteral("mail"));
    EXPECT_EQ(notification.value("thread").toString(), *landed);
    EXPECT_FALSE(notification.value("title").toString().isEmpty());
    EXPECT_TRUE(notification.value("body").toString().startsWith(QString(localservice::DemoArrival::subject)));

    // Nobody to land it for: nothing changes.
    EXPECT_FALSE(localservice::DemoArrival::land(*state, QStringLiteral("nobody"), demoStart));
    // Still one more than at the start: the refused landing added no record.
    EXPECT_EQ(historySize(), historyBefore + 1);
}

TEST_F(LocalServiceTest, ANewUserHasItsFirstMessageToSendAndTheIntroPageIsOurs)
{
    ASSERT_EQ(send(request("POST", QStringLiteral("/service/v1/me"),
                       QJsonObject { { "email", "new@orvanta.invalid" }, { "password", "a-long-password" } }))
                  .status,
        200);
    const QString newToken = signIn(QStringLiteral("new@orvanta.invalid"), QStringLiteral("a-long-password"));
    ASSERT_FALSE(newToken.isEmpty());
    const Answer onboarding = send(request("GET", QStringLiteral("/service/v1/me/onboarding"), {}, newToken));
    ASSERT_EQ(onboarding.status, 200);
    // Compared with a JSON false instead of through toBool(), which would also turn an absent key
    // into false.
    EXPECT_EQ(onboarding.json.toObject().value("sendMessage"), QJsonValue(false));
    // The demo user has sent it.
    EXPECT_TRUE(call("GET", QStringLiteral("/service/v1/me/onboarding")).json.toObject().value("sendMessage").toBool());

    const Answer page = send(request("GET", QStringLiteral("/account-web/onboarding/intro")));
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.body.startsWith("<!DOCTYPE html>"));
    EXPECT_FALSE(page.body.contains("<script"));
}

} // namespace
} // namespace orvanta::test
