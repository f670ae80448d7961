// The Google Calendar interface of the local service over the demo's
// events: the lookup by iCalendar UID and the self attendee's reply, for
// the access tokens the service gave; and the demo's invitation threads,
// whose calendar files name those events.
#include "LocalServiceFixture.h"

#include "localservice/GoogleCalendarRoutes.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QRegularExpression>

namespace orvanta::test {
namespace {

// Both UIDs serve two tests: the lookup asks for them, and the calendar files of the invitation
// threads must carry them as their UID line. A UID changed in the demo's data has to change here
// too.
const QString quarterlyUid = QStringLiteral("demo-invitation-quarterly-review@orvanta.invalid");
const QString budgetUid = QStringLiteral("demo-invitation-budget-check-in@orvanta.invalid");

// Drives the calendar routes straight through handle(), while the tokens come from the fixture's
// own call(). Both work over the same state, which is why a token given by one is known to the
// other.
class GoogleCalendarInterfaceTest : public LocalServiceTest {
protected:
    // An empty bearer sends no Authorization header at all, rather than an empty one; the "no
    // token" case rests on that.
    Answer calendar(const QByteArray &method, const QString &path, const QString &bearer, const QJsonValue &body = {},
        const QList<QPair<QString, QString>> &query = {}) const
    {
        HttpRequest r = request(method, "/google/calendar/" + path, body, {}, query);
        if (!bearer.isEmpty())
            r.headers.append(qMakePair(QByteArray("Authorization"), QByteArray("Bearer " + bearer.toLatin1())));
        const std::optional<HttpReply> reply = googleCalendar.handle(r);
        // No reply means the routes did not take the path as theirs. ASSERT macros cannot be used
        // in a function that returns a value, so the failure is recorded and an empty Answer lets
        // the caller run on without touching an empty optional.
        if (!reply) {
            ADD_FAILURE() << "not served: " << r.summary().toStdString();
            return {};
        }
        return { reply->status(), QJsonDocument::fromJson(reply->body()).object(), reply->body() };
    }
    // A reply without a token gives an empty string, which calendar() would turn into a request
    // with no header. Tests that need a real token should check it first.
    QString accountToken(const char *account) const
    {
        return call("POST", QStringLiteral("/service/v1/me/accounts/%1/token").arg(account))
            .json.toObject()
            .value("token")
            .toString();
    }
    // The first attendee marked self, or an empty object when there is none, so that a comparison
    // on its fields fails instead of crashing.
    static QJsonObject selfAttendee(const QJsonObject &event)
    {
        for (const QJsonValue &attendee : event.value("attendees").toArray()) {
            if (attendee.toObject().value("self").toBool())
                return attendee.toObject();
        }
        return {};
    }
    // The body of a PATCH: one attendee entry, always marked self. With another person's email it
    // claims to be the self attendee and is not, which the service must refuse by the address.
    static QJsonObject reply(const char *status, const QString &email = "dana.demo@gmail.invalid")
    {
        return QJsonObject { { "attendees",
            QJsonArray { QJsonObject { { "responseStatus", status }, { "self", true }, { "email", email } } } } };
    }

    // Initialised when the fixture is constructed, before SetUp() runs, from the state the base
    // class already holds.
    localservice::GoogleCalendarRoutes googleCalendar { state };
};

} // namespace

// A known token that finds nothing is a success with an empty list; only an unknown or absent
// token is a 401. The IMAP account's token belongs to the first kind: it is valid, but Google's
// events are not its to see.
TEST_F(GoogleCalendarInterfaceTest, EventsByUidForTheTokensTheServiceGave)
{
    const QString google = accountToken("google");
    const QString imap = accountToken("imap");
    ASSERT_FALSE(google.isEmpty());
    const struct {
        const char *what;
        QString bearer;
        QString uid;
        int status;
        // Compared only when the status is 200; the zeros in the 401 rows are never read.
        int items;
    } cases[] = {
        { "an event of the demo calendar folder", google, quarterlyUid, 200, 1 },
        { "an event only Google holds", google, budgetUid, 200, 1 },
        { "no such UID", google, "nobody@orvanta.invalid", 200, 0 },
        { "no UID", google, "", 200, 0 },
        { "another mailbox's token", imap, budgetUid, 200, 0 },
        { "a token the service never gave", "not-a-token", budgetUid, 401, 0 },
        { "no token", "", budgetUid, 401, 0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Answer answer = calendar("GET", "v3/calendars/primary/events", c.bearer, {}, { { "iCalUID", c.uid } });
        EXPECT_EQ(answer.status, c.status);
        if (c.status != 200)
            continue;
        const QJsonArray items = answer.json.toObject().value("items").toArray();
        // Has to stop the test on a mismatch, as first() below must not be called on an empty
        // array.
        ASSERT_EQ(items.size(), c.items);
        if (c.items == 0)
            continue;
        const QJsonObject event = items.first().toObject();
        EXPECT_EQ(event.value("iCalUID").toString(), c.uid);
        EXPECT_FALSE(event.value("id").toString().isEmpty());
        // A timed event has dateTime; an all-day one would have date in its place.
        EXPECT_TRUE(event.value("start").toObject().value("dateTime").isString());
        EXPECT_EQ(selfAttendee(event).value("email"), "dana.demo@gmail.invalid");
        // The reply as seeded, so this holds only while nothing in the same state has answered the
        // invitation.
        EXPECT_EQ(selfAttendee(event).value("responseStatus"), "needsAction");
    }
}

TEST_F(GoogleCalendarInterfaceTest, AReplyChangesTheSelfAttendeeAlone)
{
    const QString google = accountToken("google");
    // The event's id is taken from a lookup by UID, so the test does not depend on how the demo's
    // ids are made.
    const QJsonObject event = calendar("GET", "v3/calendars/primary/events", google, {}, { { "iCalUID", budgetUid } })
                                  .json.toObject()
                                  .value("items")
                                  .toArray()
                                  .first()
                                  .toObject();
    const QString path = "v3/calendars/primary/events/" + event.value("id").toString();
    // These run before the accepted reply, and the final list of statuses also covers them: had
    // "declined" or "maybe-later" been kept in spite of the 400, it would show there.
    const struct {
        const char *what;
        QString path;
        QString bearer;
        QJsonObject body;
        int status;
    } refused[] = {
        { "a token the service never gave", path, "not-a-token", reply("accepted"), 401 },
        { "an unknown event", "v3/calendars/primary/events/nothing", google, reply("accepted"), 404 },
        { "an encoded slash in the id", path + "%2Fx", google, reply("accepted"), 404 },
        { "another attendee's entry", path, google, reply("declined", "tomas.ferreira@orvanta.invalid"), 400 },
        { "a reply that is none", path, google, reply("maybe-later"), 400 },
        { "no attendees", path, google, QJsonObject {}, 400 },
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(calendar("PATCH", c.path, c.bearer, c.body).status, c.status);
    }

    // The PATCH answers with the whole event as changed, so the reply can be checked before a new
    // lookup shows that it was also stored.
    const Answer accepted = calendar("PATCH", path, google, reply("accepted"));
    ASSERT_EQ(accepted.status, 200);
    EXPECT_EQ(accepted.json.toObject().value("iCalUID").toString(), budgetUid);
    EXPECT_EQ(selfAttendee(accepted.json.toObject()).value("responseStatus"), "accepted");
    // Kept: the lookup sees the reply, the others' entries as they were.
    const QJsonObject again = calendar("GET", "v3/calendars/primary/events", google, {}, { { "iCalUID", budgetUid } })
                                  .json.toObject()
                                  .value("items")
                                  .toArray()
                                  .first()
                                  .toObject();
    QStringList statuses;
    for (const QJsonValue &attendee : again.value("attendees").toArray())
        statuses << attendee.toObject().value("responseStatus").toString();
    // Compares count and order as well as values: three attendees, one of the accepted ones being
    // the self attendee, which stood at needsAction before.
    EXPECT_EQ(statuses, (QStringList { "accepted", "accepted", "tentative" }));
}

TEST_F(GoogleCalendarInterfaceTest, TheInvitationThreadsCarryTheirCalendarFiles)
{
    // Held as a local value, so the requests sent inside the loops below do not work on the map
    // being walked.
    const localservice::UserRecords records = demo();
    const struct {
        const char *thread;
        const char *method;
        QString uid;
    } threads[] = {
        { "invitethread000000000001", "REQUEST", quarterlyUid },
        { "invitethread000000000002", "REQUEST", budgetUid },
        { "invitethread000000000003", "REPLY", "demo-design-review@orvanta.invalid" },
    };
    for (const auto &t : threads) {
        SCOPED_TRACE(t.thread);
        const QJsonObject thread = records.threads.at(t.thread);
        EXPECT_EQ(thread.value("account"), "google");
        EXPECT_EQ(thread.value("box"), "inbox");
        // Gmail messages name their thread by this id, not by the key the service keeps the thread
        // under.
        const QString apiId = thread.value("apiId").toString();
        QByteArray calendarFile;
        for (const auto &[messageId, message] : records.gmailMessages) {
            // A lambda cannot capture a structured binding here (clang).
            const QString id = messageId;
            if (message.value("threadId").toString() != apiId)
                continue;
            for (const QJsonValue &part : message.value("payload").toObject().value("parts").toArray()) {
                if (part.toObject().value("mimeType") == "text/calendar") {
                    // The part holds only an id for the file; its bytes come from a second
                    // request, as a Gmail client would make it.
                    const QString attachmentId
                        = part.toObject().value("body").toObject().value("attachmentId").toString();
                    const Answer file = [&] {
                        HttpRequest r = request(
                            "GET", "/google/gmail/v1/users/me/messages/" + id + "/attachments/" + attachmentId);
                        r.headers.append(qMakePair(
                            QByteArray("Authorization"), QByteArray("Bearer " + accountToken("google").toLatin1())));
                        return send(r);
                    }();
                    // Gmail's data uses the URL-safe alphabet, with - and _ for + and /. The
                    // default decoding would skip those characters and garble the file.
                    calendarFile = QByteArray::fromBase64(
                        file.json.toObject().value("data").toString().toLatin1(), QByteArray::Base64UrlEncoding);
                }
            }
        }
        // A thread without a calendar part leaves calendarFile empty and fails here. The closing
        // line break makes the value match to its end: METHOD:REPLY does not pass for a longer
        // word that starts the same.
        EXPECT_TRUE(calendarFile.contains("METHOD:" + QByteArray(t.method) + "\r\n")) << calendarFile.constData();
        EXPECT_TRUE(calendarFile.contains("UID:" + t.uid.toUtf8() + "\r\n"));
    }
}

} // namespace orvanta::test
