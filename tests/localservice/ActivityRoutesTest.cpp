// The service's activity feed: its listing by "updated", the demo's drawn
// activity and the demo's repeated open.
#include "LocalServiceFixture.h"

#include "localservice/DemoOpen.h"

#include <QSet>

namespace orvanta::test {
namespace {

// Text that is not an ISO date gives an invalid QDateTime rather than an error.
QDateTime parsed(const QJsonValue &value)
{
    return QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
}

// Writes UTC with three digits of milliseconds, the form the tests expect in "updated". The
// comparisons are made on text, so a different number of digits would fail them even for the same
// moment.
QString wire(const QDateTime &date)
{
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

class ActivityRoutesTest : public LocalServiceTest {
protected:
    // A status other than 200 is reported without stopping the test, since a function that returns
    // a value can't use ASSERT_. The caller then goes on with whatever array the answer holds.
    QJsonArray list(const QList<QPair<QString, QString>> &query = {}) const
    {
        const Answer answer = call("GET", QStringLiteral("/service/v1/activities"), {}, query);
        EXPECT_EQ(answer.status, 200);
        return answer.json.toArray();
    }
    // Every activity through the listing, page by page as a client walks it.
    std::vector<QJsonObject> walk() const
    {
        std::vector<QJsonObject> all;
        // "from" includes the moment it names, so the last activity of a page comes again on the
        // next one. Dropping known ids keeps it from being counted twice: 131 activities come as
        // pages of 100 and 32, with one repeated.
        QSet<QString> seen;
        QList<QPair<QString, QString>> query;
        for (int pages = 0; pages < 10; ++pages) {
            const QJsonArray page = list(query);
            int fresh = 0;
            for (const QJsonValue &value : page) {
                if (!seen.contains(value.toObject().value("id").toString())) {
                    seen.insert(value.toObject().value("id").toString());
                    all.push_back(value.toObject());
                    ++fresh;
                }
            }
            // A short page is the last one. The second condition ends the walk when a full page
            // brings nothing new, as when more activities than fit on a page share one "updated"
            // and the same query would repeat.
            if (page.size() < localservice::LocalServiceRoutes::recordPage || fresh == 0)
                break;
            query = { { "from", page.last().toObject().value("updated").toString() } };
        }
        return all;
    }
    // Refers directly into the service's shared state, so hold state->mutex for as long as the
    // result is used. at() throws if the demo user is not there.
    std::map<QString, QJsonObject> &activities() { return state->users.at(QStringLiteral("demo-user")).activities; }
};

TEST_F(ActivityRoutesTest, TheListingIsNewestFirstAPageAtATimeWithinItsBounds)
{
    {
        // The lock is held for the seeding alone; the block ends, and releases it, before the
        // first request is made.
        std::lock_guard lock(state->mutex);
        activities().clear();
        for (int i = 0; i < 130; ++i) {
            const QString id = QStringLiteral("a%1").arg(i, 3, 10, QLatin1Char('0'));
            // One minute apart, oldest first: a000 lies 130 minutes before demoStart and a129 one
            // minute before. The linked activity, at demoStart itself, is the newest.
            const QString when = wire(demoStart.addSecs(-60 * (130 - i)));
            activities()[id] = QJsonObject { { "id", id }, { "type", "read" }, { "date", when }, { "updated", when } };
        }
        activities()[QStringLiteral("linked")] = QJsonObject { { "id", "linked" }, { "type", "link" },
            { "url", "{{origin}}/service/demo/pages/harbour-walk" }, { "updated", wire(demoStart) } };
    }
    const QJsonArray first = list();
    ASSERT_EQ(first.size(), localservice::LocalServiceRoutes::recordPage);
    EXPECT_EQ(first.at(0).toObject().value("id").toString(), QStringLiteral("linked"));
    // The service's own page at the host the caller reached.
    EXPECT_EQ(first.at(0).toObject().value("url").toString(),
        QStringLiteral("http://127.0.0.1:1/service/demo/pages/harbour-walk"));
    EXPECT_EQ(first.at(1).toObject().value("id").toString(), QStringLiteral("a129"));
    // The page of 100 holds the linked activity and then 99 of the numbered ones, a129 down to
    // a031.
    EXPECT_EQ(first.last().toObject().value("id").toString(), QStringLiteral("a031"));

    // "from": at or before it; "to": after it.
    const QString from = first.last().toObject().value("updated").toString();
    const QJsonArray next = list({ { "from", from } });
    // a031 comes again because "from" includes its own time, and a030 down to a000 follow: 1 + 31
    // = 32.
    ASSERT_EQ(next.size(), 32);
    EXPECT_EQ(next.at(0).toObject().value("id").toString(), QStringLiteral("a031"));
    // Three minutes before demoStart is exactly the time of a127, since 130 - 127 = 3. "to" leaves
    // that one out, so linked, a129 and a128 remain.
    const QJsonArray since = list({ { "to", wire(demoStart.addSecs(-60 * 3)) } });
    ASSERT_EQ(since.size(), 3);
    EXPECT_EQ(since.last().toObject().value("id").toString(), QStringLiteral("a128"));

    // A date that can't be read is refused rather than ignored; the request after it carries no
    // token and gets 401.
    EXPECT_EQ(call("GET", QStringLiteral("/service/v1/activities"), {}, { { "from", "last week" } }).status, 400);
    EXPECT_EQ(send(request("GET", QStringLiteral("/service/v1/activities"))).status, 401);
    // Clients never write activities.
    EXPECT_FALSE(routes.handle(request("POST", QStringLiteral("/service/v1/activities"), QJsonObject {}, token)));
}

TEST_F(ActivityRoutesTest, TheDemosActivityFallsOnItsSentMail)
{
    const localservice::UserRecords user = demo();
    const std::vector<QJsonObject> all = walk();
    // walk() drops repeated ids, so equal sizes mean that paging reached the stored activities
    // without losing one at a page boundary.
    ASSERT_EQ(all.size(), user.activities.size());
    EXPECT_GE(all.size(), 120u);
    EXPECT_LE(all.size(), 140u);

    QSet<QString> firstSentPage;
    // Ids of the sent threads that one request returns. They are used below to show that some
    // activities belong to threads outside that page, which a client would have to load
    // separately.
    for (const QJsonValue &thread :
        call("GET", QStringLiteral("/service/v2/threads"), {}, { { "sent", "true" } }).json.toArray())
        firstSentPage.insert(thread.toObject().value("id").toString());
    int someone = 0, kira = 0, unknown = 0, beyondFirstPage = 0, runs = 0;
    QMap<QString, int> kinds;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const QJsonObject &activity = all[i];
        const QString threadId = activity.value("thread").toString();
        ASSERT_TRUE(user.threads.count(threadId)) << threadId.toStdString();
        const QJsonObject thread = user.threads.at(threadId);
        ASSERT_TRUE(thread.contains("lastSent"));
        const QJsonArray messages = thread.value("messages").toArray();
        // An activity must point to the last message of its thread, and not just to some message
        // in it.
        EXPECT_EQ(messages.last().toObject().value("id"), activity.value("message"));
        EXPECT_EQ(thread.value("account"), activity.value("account"));
        const QDateTime date = parsed(activity.value("date"));
        EXPECT_EQ(activity.value("date"), activity.value("updated"));
        // The date has to lie between the sending and demoStart, and no more than 30 days back.
        // Nothing may be read before it was sent or after the demo begins.
        EXPECT_GE(date, parsed(thread.value("lastSent")));
        EXPECT_LT(date, demoStart);
        EXPECT_GE(date, demoStart.addDays(-30));
        const QString recipient = activity.value("recipient").toString();
        someone += recipient == QLatin1String("someone");
        kira += recipient == QLatin1String("Kira Novak <kira.novak@tailspin.invalid>");
        // These counters add a comparison's result as 0 or 1. An activity without a type is
        // counted here, and also under the empty string in kinds.
        unknown += !activity.contains("type");
        beyondFirstPage += !firstSentPage.contains(threadId);
        const QString type = activity.value("type").toString();
        kinds[type] += 1;
        if (type == QLatin1String("link")) {
            EXPECT_TRUE(activity.value("url").toString().startsWith("http://127.0.0.1:1/service/demo/pages/"));
        }
        if (type == QLatin1String("attachment")) {
            EXPECT_FALSE(activity.value("filename").toString().isEmpty());
        }
        if (i > 0) {
            const QJsonObject &before = all[i - 1];
            // Counts neighbours in the listing with the same thread, type and recipient, so three
            // alike in a row add 2.
            runs += before.value("thread") == activity.value("thread") && before.value("type") == activity.value("type")
                && before.value("recipient") == activity.value("recipient");
        }
    }
    EXPECT_GT(someone, 5);
    EXPECT_GE(kira, 3);
    // An exact number, unlike the minimums around it: two activities without a type are part of
    // the demo data.
    EXPECT_EQ(unknown, 2);
    EXPECT_GT(beyondFirstPage, 3);
    EXPECT_GT(runs, 2);
    EXPECT_GT(kinds.value("link"), 5);
    EXPECT_GT(kinds.value("attachment"), 5);

    // The tracked message with three opens has its track's five actions, the
    // one with none has none.
    for (const auto &[id, thread] : user.threads) {
        const QJsonObject last = thread.value("messages").toArray().last().toObject();
        if (!last.value("tracked").toBool())
            continue;
        QStringList actions;
        for (const QJsonObject &activity : all) {
            // Each action is reduced to its type and whether the recipient is named, and the list
            // is sorted, so neither order nor address matters. For three opens that leaves three
            // reads, one link and one attachment.
            if (activity.value("message") == last.value("id"))
                actions << activity.value("type").toString() + ' '
                        + (activity.value("recipient").toString() == QLatin1String("someone") ? "someone" : "named");
        }
        actions.sort();
        const QStringList expected = last.value("tracks").toInt() == 3
            ? QStringList { "attachment someone", "link named", "read named", "read named", "read someone" }
            : QStringList();
        EXPECT_EQ(actions, expected);
    }
}

TEST_F(ActivityRoutesTest, ADemoOpenIsAReadTheThreadsCountAndANotice)
{
    QString threadId;
    for (const auto &[id, thread] : demo().threads) {
        const QJsonObject last = thread.value("messages").toArray().last().toObject();
        if (last.value("tracks").toInt() == 3)
            threadId = id;
    }
    ASSERT_FALSE(threadId.isEmpty());
    const size_t activitiesBefore = demo().activities.size();
    const size_t historyBefore = historySize();
    // Later than the rest of the demo's activity, which ends before demoStart. The new open must
    // therefore come first in the listing.
    const QDateTime now = demoStart.addSecs(90);

    const std::optional<QString> opened = localservice::DemoOpen::open(*state, QStringLiteral("demo-user"), now);
    ASSERT_TRUE(opened);
    // Taken again after the open, so that the activity, thread and track below are compared as
    // they stand after the change.
    const localservice::UserRecords after = demo();
    ASSERT_EQ(after.activities.size(), activitiesBefore + 1);
    const QJsonObject activity = after.activities.at(*opened);
    const QJsonObject thread = after.threads.at(threadId);
    const QJsonObject message = thread.value("messages").toArray().last().toObject();
    EXPECT_EQ(activity.value("type").toString(), QStringLiteral("read"));
    EXPECT_EQ(activity.value("thread").toString(), threadId);
    EXPECT_EQ(activity.value("message"), message.value("id"));
    // The reader is the message's first recipient, with the address written just as it is in "to".
    EXPECT_EQ(activity.value("recipient"), message.value("to").toArray().at(0));
    EXPECT_EQ(activity.value("updated").toString(), wire(now));
    // The thread was chosen for its count of 3, so one more open makes 4.
    EXPECT_EQ(message.value("tracks").toInt(), 4);
    // Its track names the read, by the reader it names.
    const QJsonObject track = after.tracks.at(threadId + '/' + message.value("id").toString());
    // A track is stored under "thread id/message id", and its actions are grouped by reader. The
    // reads listed under this reader come to four, the same as the message's count.
    const QJsonArray reads = track.value("actions").toObject().value(activity.value("recipient").toString()).toArray();
    ASSERT_FALSE(reads.isEmpty());
    // The whole object is compared, so a read holds its date and no other key.
    EXPECT_EQ(reads.last().toObject(), (QJsonObject { { "date", wire(now) } }));
    EXPECT_EQ(reads.size(), 4);
    // It is the newest of the listing.
    EXPECT_EQ(list().at(0).toObject().value("id").toString(), *opened);

    // The thread's change in the history stream, then the notice.
    ASSERT_EQ(historySize(), historyBefore + 1);
    {
        // The history is read directly here and not through a request, so the test takes the lock
        // itself.
        std::lock_guard lock(state->mutex);
        const QJsonObject record = state->history.back().record;
        EXPECT_EQ(record.value("updated").toArray(), QJsonArray { threadId });
        // The record carries the thread with its new count, not just its id, so a client can show
        // the 4 without fetching the thread again.
        EXPECT_EQ(record.value("threads")
                      .toArray()
                      .at(0)
                      .toObject()
                      .value("messages")
                      .toArray()
                      .last()
                      .toObject()
                      .value("tracks")
                      .toInt(),
            4);
    }
    // Compares the complete list, so an extra frame or the opposite order fails too.
    EXPECT_EQ(frameNames(), (QStringList { "HistoryUpdated", "ActivityUpdated" }));

    // An unknown user gives no id, and the unchanged history size shows that nothing was recorded
    // for the attempt.
    EXPECT_FALSE(localservice::DemoOpen::open(*state, QStringLiteral("nobody"), now));
    EXPECT_EQ(historySize(), historyBefore + 1);
}

} // namespace
} // namespace orvanta::test
