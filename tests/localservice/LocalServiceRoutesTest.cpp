// The service's answers over the demo state: what each accepted change does
// to the state, the history and the realtime frames, how history pages, and
// what bad input gets.
#include "LocalServiceFixture.h"

#include "support/QtPrinters.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Returns the first match in the container's own order, which is stable for the seeded state, or
// an empty string when nothing matches. An empty account stands for any mailbox.
QString firstThread(const localservice::UserRecords &demo, const QString &box, const QString &account = {})
{
    for (const auto &[id, thread] : demo.threads)
        if (thread.value("box") == box && (account.isEmpty() || thread.value("account") == account))
            return id;
    return {};
}

// An element of a batch carries its body as base64 text of the JSON and not as a nested object.
QString base64Json(const QJsonObject &body)
{
    return QString::fromLatin1(QJsonDocument(body).toJson().toBase64());
}

// A new login address needs the current password, which confirms it and never
// becomes a new one; the whole record sent again with its own address needs none.
TEST_F(LocalServiceTest, ANewLoginAddressIsTakenOnlyWithTheCurrentPassword)
{
    const QString demoAddress = QStringLiteral("demo@orvanta.invalid");
    // The rows run in order against one state. Only the last one changes the address, so it must
    // stay last: the rows before it expect the demo address both before and after.
    const struct {
        const char *name;
        QJsonObject patch;
        int status;
        QString email; // the address afterwards
    } cases[] = {
        { "no password", { { "email", "dana@orvanta.invalid" } }, 400, demoAddress },
        { "wrong password", { { "email", "dana@orvanta.invalid" }, { "password", "guess" } }, 400, demoAddress },
        { "empty password", { { "email", "dana@orvanta.invalid" }, { "password", "" } }, 400, demoAddress },
        { "own address, names", { { "email", demoAddress }, { "firstName", "Dina" } }, 200, demoAddress },
        { "own address, any password", { { "email", demoAddress }, { "password", "new-secret" } }, 200, demoAddress },
        { "right password", { { "email", "dana@orvanta.invalid" }, { "password", "orvanta-demo" } }, 200,
            QStringLiteral("dana@orvanta.invalid") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Answer answer = call("PATCH", "/service/v1/me", c.patch);
        EXPECT_EQ(answer.status, c.status) << answer.body.toStdString();
        if (c.status == 400) {
            // All three refusals give the same sentence under the password field, whether the
            // password was missing, wrong or empty.
            EXPECT_EQ(answer.json.toObject().value("errors").toObject().value("password"),
                "The password you entered is incorrect.");
        }
        EXPECT_EQ(demo().user.value("email").toString(), c.email);
        // Checked after each row, so the one that sends a different password along with the user's
        // own address shows that the password is ignored there and not stored.
        EXPECT_EQ(demo().password, QStringLiteral("orvanta-demo"));
    }
    // The moved address works for signing in with the unchanged password.
    EXPECT_FALSE(signIn(QStringLiteral("dana@orvanta.invalid"), QStringLiteral("orvanta-demo")).isEmpty());
}
} // namespace

TEST_F(LocalServiceTest, AcceptedChangesReachStateHistoryAndRealtime)
{
    // A snapshot of the seeded user. Rows below compare with it, for instance to count how many
    // templates have been added since.
    const localservice::UserRecords before = demo();
    const QString thread = firstThread(before, "inbox");
    const QString contact = before.contacts.begin()->first;
    const QString draft = before.drafts.begin()->first;
    const QString note = before.contactNotes.begin()->first;
    // One accepted change: the request, the frames it must announce in order, the kind of history
    // record it must append, and a predicate on the user's records afterwards.
    struct Case {
        const char *name;
        QByteArray method;
        QString path;
        QJsonValue body;
        QStringList frames;
        const char *historyObject; // null: no history record
        std::function<bool(const localservice::UserRecords &)> applied;
    };
    // The rows build on one another. The same thread goes to the archive, to the trash and at last
    // into a list; a template with two files is added in one row and loses a file in the next; the
    // template counts are one and then two above the seeded number. Moving or removing a row
    // breaks those after it.
    const Case cases[] = {
        { "archive a thread", "PATCH", "/service/v2/threads/" + thread, QJsonObject { { "box", "archive" } },
            { "HistoryUpdated" }, "thread",
            [&](const auto &d) { return d.threads.at(thread).value("box") == "archive"; } },
        { "archive through the batch", "POST", "/service/v2/batch",
            QJsonObject { { "requests",
                QJsonArray { QJsonObject { { "method", "PATCH" }, { "url", "/v2/threads/" + thread },
                    { "body", base64Json(QJsonObject { { "box", "trash" } }) } } } } },
            { "HistoryUpdated" }, "thread",
            [&](const auto &d) { return d.threads.at(thread).value("box") == "trash"; } },
        { "register a device", "POST", "/service/v1/me/devices",
            QJsonObject { { "deviceId", "d-1" }, { "type", "desktop" }, { "platform", "osx" } }, { "MeUpdated" },
            nullptr, [](const auto &d) { return d.devices.size() == 1; } },
        { "rename the user", "PATCH", "/service/v1/me", QJsonObject { { "firstName", "Dina" } }, { "MeUpdated" },
            nullptr, [](const auto &d) { return d.user.value("firstName") == "Dina"; } },
        { "edit a draft", "PATCH", "/service/v1/drafts/" + draft, QJsonObject { { "subject", "Changed" } },
            { "HistoryUpdated", "DraftUpdated" }, "draft",
            [&](const auto &d) { return d.drafts.at(draft).value("subject") == "Changed"; } },
        { "add a template", "POST", "/service/v1/templates", QJsonObject { { "name", "New" }, { "body", "<p>x</p>" } },
            { "HistoryUpdated", "TemplateUpdated" }, "template",
            [&](const auto &d) { return d.templates.size() == before.templates.size() + 1; } },
        { "add a template with files", "POST", "/service/v1/templates",
            QJsonObject { { "id", "tpl-files" }, { "name", "Files" }, { "body", "<p>x</p>" },
                { "attachments",
                    QJsonArray { QJsonObject { { "id", "att-1" } }, QJsonObject { { "id", "att-2" } } } } },
            { "HistoryUpdated", "TemplateUpdated" }, "template",
            [&](const auto &d) { return d.templates.size() == before.templates.size() + 2; } },
        { "remove a template's file", "DELETE", "/service/v1/templates/tpl-files/attachments/att-1", {},
            { "HistoryUpdated", "TemplateUpdated" }, "template",
            [](const auto &d) {
                // Only the named file goes, and the other stays in the array unchanged.
                return d.templates.at("tpl-files").value("attachments")
                    == QJsonArray { QJsonObject { { "id", "att-2" } } };
            } },
        { "share a template", "POST", "/service/v1/templates/tpl-thanks/share", QJsonObject { { "team", "T1" } },
            { "HistoryUpdated", "TemplateUpdated" }, "template",
            [](const auto &d) { return d.templates.at("tpl-thanks").value("team") == "T1"; } },
        { "edit a contact", "PATCH", "/service/v2/contacts/" + contact, QJsonObject { { "name", "Renamed" } },
            { "HistoryUpdated", "ContactUpdated" }, "contact",
            [&](const auto &d) { return d.contacts.at(contact).value("name") == "Renamed"; } },
        { "share a message", "POST", "/service/v1/shares",
            QJsonObject { { "type", "message" }, { "thread", thread }, { "message", "m-1" }, { "account", "acc" },
                { "rfcId", "<m-1@x>" } },
            {}, nullptr,
            [&](const auto &d) {
                // The link ends with the key the share is stored under, so a share can be found
                // from its link.
                return d.shares.size() == 1 && d.shares.begin()->second.value("rfcId") == "<m-1@x>"
                    && d.shares.begin()->second.value("link").toString().endsWith(d.shares.begin()->first);
            } },
        { "delete a note", "DELETE", "/service/v1/contactNotes/" + note, {}, { "HistoryUpdated", "ContactUpdated" },
            "contactNote", [&](const auto &d) { return !d.contactNotes.count(note); } },
        { "add a list", "POST", "/service/v1/me/lists", QJsonObject { { "name", "Work/Clients" }, { "color", "#fff" } },
            { "MeUpdated" }, nullptr,
            [](const auto &d) {
                // The demo starts with four lists, so the new one is the fifth and stands last.
                // The request gave only a name and a colour; the status and the id were filled in
                // by the service.
                const QJsonObject added = d.user.value("lists").toArray().last().toObject();
                return d.user.value("lists").toArray().size() == 5 && added.value("name") == "Work/Clients"
                    && added.value("color") == "#fff" && added.value("status") == "ok"
                    && !added.value("id").isUndefined();
            } },
        { "rename a list", "PATCH", "/service/v1/me/lists/projects", QJsonObject { { "name", "Jobs" } },
            { "MeUpdated" }, nullptr,
            [](const auto &d) {
                // The renamed list is still first, as the list added in the row before went to the
                // end. Its colour is the seeded one: a key the change leaves out is kept.
                const QJsonObject list = d.user.value("lists").toArray().first().toObject();
                return list.value("name") == "Jobs" && list.value("color") == "#3478f6";
            } },
        { "file a thread in a list through the batch", "POST", "/service/v2/batch",
            QJsonObject { { "requests",
                QJsonArray { QJsonObject { { "method", "PATCH" }, { "url", "/v2/threads/" + thread },
                    { "body", base64Json(QJsonObject { { "box", "list" }, { "list", "projects" } }) } } } } },
            { "HistoryUpdated" }, "thread",
            [&](const auto &d) {
                // Filing sets the box and the list together, since a thread in the list box has to
                // say which list it is in.
                return d.threads.at(thread).value("box") == "list" && d.threads.at(thread).value("list") == "projects";
            } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the frames of the row before, so the comparison below sees this change alone.
        clearFrames();
        const size_t historyBefore = historySize();
        const Answer answer = call(c.method, c.path, c.body);
        ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
        // A batch answers 200 as a whole even when an element fails, so the element's own code has
        // to be looked at too.
        if (c.method == "POST" && c.path.endsWith("batch")) {
            EXPECT_EQ(answer.json.toArray().first().toObject().value("code"), 200);
        }
        EXPECT_TRUE(c.applied(demo()));
        EXPECT_EQ(frameNames(), c.frames);
        for (const auto &[user, frame] : frames())
            EXPECT_EQ(user, "demo-user");
        // Changes to the user record, the devices and the shares leave the history as it was; a
        // client hears of the first two through a frame that tells it to read the user again.
        if (!c.historyObject) {
            EXPECT_EQ(historySize(), historyBefore);
            continue;
        }
        // ASSERT, because back() below would otherwise be the record of an earlier row.
        ASSERT_EQ(historySize(), historyBefore + 1);
        std::lock_guard lock(state->mutex);
        // The reference points into the history, so the lock is held for the rest of the row.
        const localservice::HistoryEntry &entry = state->history.back();
        EXPECT_EQ(entry.record.value("object"), c.historyObject);
        // The frame names the new record, which the client then reads.
        EXPECT_EQ(frames().front().second.value("data").toObject().value("id"), QString::number(entry.id));
    }
}

TEST_F(LocalServiceTest, BadInputChangesNothing)
{
    const localservice::UserRecords before = demo();
    const size_t historyBefore = historySize();
    const QString thread = firstThread(before, "inbox");
    // Built without a body and then given raw bytes, because the helper can only write valid JSON.
    // The parsed json field stays unset, as it would for a body that cannot be read.
    HttpRequest notJson = request("PATCH", "/service/v2/threads/" + thread, {}, token);
    notJson.body = "{box: archive";
    notJson.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    // A well-formed header with a token the service never handed out, as opposed to the row that
    // sends no header at all.
    HttpRequest badToken = request("GET", "/service/v1/me", {}, "not-a-token");
    // The id "a/b" sent encoded is one segment, looked up as it decodes, once.
    HttpRequest slashId
        = request("PATCH", "/service/v2/threads/" + thread + "%2Fx", QJsonObject { { "box", "archive" } }, token);
    // The id ends in the text %2F, which encoding turns into %252F. Decoded once it becomes %2F
    // again and matches no thread; decoding twice would yield a slash and look up something else.
    HttpRequest doubleEncoded
        = request("GET", "/service/v2/threads/" + QUrl::toPercentEncoding(thread + "%2F"), {}, token);
    struct Case {
        const char *name;
        HttpRequest request;
        int status;
    };
    // Several rows sit right at a limit: a list name of one space counts as empty, 201 characters
    // is one above the permitted 200, and a sign-up in capitals meets the existing address because
    // case is ignored there.
    const Case cases[] = {
        { "body not JSON", notJson, 400 },
        { "body not an object", request("PATCH", "/service/v2/threads/" + thread, QJsonArray { 1 }, token), 400 },
        { "no such box", request("PATCH", "/service/v2/threads/" + thread, QJsonObject { { "box", "nowhere" } }, token),
            400 },
        { "date not a date",
            request("PATCH", "/service/v2/threads/" + thread, QJsonObject { { "box", "later" }, { "when", "soon" } },
                token),
            400 },
        { "unknown thread", request("PATCH", "/service/v2/threads/nope", QJsonObject { { "box", "archive" } }, token),
            404 },
        { "id with an encoded slash", slashId, 404 },
        { "id encoded twice", doubleEncoded, 404 },
        { "unknown device", request("DELETE", "/service/v1/me/devices/nope", {}, token), 404 },
        { "sign-in without password",
            request("POST", "/service/v1/auth/login", QJsonObject { { "email", "demo@orvanta.invalid" } }), 400 },
        { "wrong password",
            request("POST", "/service/v1/auth/login",
                QJsonObject { { "email", "demo@orvanta.invalid" }, { "password", "guess" } }),
            401 },
        { "no session", request("GET", "/service/v1/me"), 401 },
        { "unknown session", badToken, 401 },
        { "batch without requests", request("POST", "/service/v2/batch", QJsonObject { { "req", 1 } }, token), 400 },
        { "history position not a number", request("GET", "/service/v3/history", {}, token, { { "to", "x" } }), 400 },
        { "draft without body", request("POST", "/service/v1/drafts", {}, token), 400 },
        { "share without team",
            request("POST", "/service/v1/templates/tpl-thanks/share", QJsonObject { { "team", 7 } }, token), 400 },
        { "share of an unknown template",
            request("POST", "/service/v1/templates/nope/share", QJsonObject { { "team", "T1" } }, token), 404 },
        { "template file unknown", request("DELETE", "/service/v1/templates/tpl-thanks/attachments/nope", {}, token),
            404 },
        { "share without thread",
            request("POST", "/service/v1/shares", QJsonObject { { "type", "message" }, { "message", "m" } }, token),
            400 },
        { "share links of no thread", request("GET", "/service/v1/shares", {}, token, { { "type", "message" } }), 400 },
        { "list without a name", request("POST", "/service/v1/me/lists", QJsonObject { { "color", "#fff" } }, token),
            400 },
        { "list with an empty name", request("POST", "/service/v1/me/lists", QJsonObject { { "name", " " } }, token),
            400 },
        { "list name too long",
            request("POST", "/service/v1/me/lists", QJsonObject { { "name", QString(201, QChar(u'x')) } }, token),
            400 },
        { "list renamed too long",
            request(
                "PATCH", "/service/v1/me/lists/projects", QJsonObject { { "name", QString(201, QChar(u'x')) } }, token),
            400 },
        { "list body not an object", request("PATCH", "/service/v1/me/lists/projects", QJsonArray { 1 }, token), 400 },
        { "unknown list renamed", request("PATCH", "/service/v1/me/lists/nope", QJsonObject { { "name", "X" } }, token),
            404 },
        { "unknown list deleted", request("DELETE", "/service/v1/me/lists/nope", {}, token), 404 },
        { "sign-up of a taken address",
            request("POST", "/service/v1/me", QJsonObject { { "email", "DEMO@orvanta.invalid" }, { "password", "x" } }),
            400 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Answer answer = send(c.request);
        EXPECT_EQ(answer.status, c.status) << answer.body.toStdString();
        // Each refusal carries a text under error, whatever its status, so a client can rely on
        // finding it.
        EXPECT_TRUE(answer.json.toObject().value("error").isString()) << answer.body.toStdString();
    }
    // Compared once after all rows: had any refused request stored something before it failed, one
    // of these snapshots would differ.
    const localservice::UserRecords after = demo();
    EXPECT_EQ(after.threads, before.threads);
    EXPECT_EQ(after.devices, before.devices);
    EXPECT_EQ(after.drafts, before.drafts);
    EXPECT_EQ(after.templates, before.templates);
    EXPECT_EQ(after.shares, before.shares);
    EXPECT_EQ(after.user, before.user);
    EXPECT_EQ(historySize(), historyBefore);
    // No frames either. An announcement without a change would make clients fetch for nothing.
    EXPECT_TRUE(frames().empty());
}

TEST_F(LocalServiceTest, CardButtonsAreServedWithoutASession)
{
    for (const char *path :
        { "link-preview/close@3x.png", "link-preview/link@3x.png", "calendar-invite/close@3x.png" }) {
        // Sent without a session token, as a mail client that shows the card would ask for the
        // picture.
        const Answer answer = send(request("GET", QStringLiteral("/service/v1/img/") + path));
        EXPECT_EQ(answer.status, 200) << path;
        EXPECT_TRUE(answer.body.startsWith("\x89PNG")) << path;
    }
    for (const char *path : { "link-preview/other.png", "calendar-invite/link@3x.png" })
        EXPECT_EQ(send(request("GET", QStringLiteral("/service/v1/img/") + path)).status, 404) << path;
}

TEST_F(LocalServiceTest, TemplatesAreListedByTeam)
{
    // Sharing moves the template: it leaves the caller's own listing and turns up under the team.
    ASSERT_EQ(call("POST", "/service/v1/templates/tpl-thanks/share", QJsonObject { { "team", "T1" } }).status, 200);
    // Sorts the ids, so the checks depend on which templates are listed and not on their order.
    const auto ids = [&](const QList<QPair<QString, QString>> &query) {
        QStringList found;
        for (const QJsonValue &value : call("GET", "/service/v1/templates", {}, query).json.toArray())
            found << value.toObject().value("id").toString();
        found.sort();
        return found;
    };
    // The listing without a team holds personal templates only; the ones that belong to the demo's
    // team are left out, and so is the one just shared.
    EXPECT_EQ(ids({}),
        (QStringList { "tpl-followup", "tpl-intro", "tpl-meeting", "tpl-report", "tpl-research", "tpl-update" }));
    EXPECT_EQ(ids({ { "team", "T1" } }), QStringList { "tpl-thanks" });
    EXPECT_EQ(ids({ { "team", "T2" } }), QStringList());
}

TEST_F(LocalServiceTest, ABatchAnswersEveryElementAndAppliesOnlyTheGoodOnes)
{
    const QString thread = firstThread(demo(), "inbox");
    // Four elements with four different fates: a valid move, an unknown thread, a body that is
    // refused and an address the service does not know. The third aims at the same thread as the
    // first, so a refused element must not undo or alter an accepted one.
    const QJsonArray elements {
        QJsonObject { { "method", "PATCH" }, { "url", "/v2/threads/" + thread },
            { "body", base64Json(QJsonObject { { "box", "later" }, { "when", "2026-12-03T08:00:00.000Z" } }) } },
        QJsonObject { { "method", "PATCH" }, { "url", "/v2/threads/missing" },
            { "body", base64Json(QJsonObject { { "box", "archive" } }) } },
        QJsonObject { { "method", "PATCH" }, { "url", "/v2/threads/" + thread }, { "body", "bm90IGpzb24=" } },
        QJsonObject { { "method", "GET" }, { "url", "/v9/unknown" } },
    };
    const Answer answer = call("POST", "/service/v2/batch", QJsonObject { { "requests", elements } });
    ASSERT_EQ(answer.status, 200);
    QList<int> codes;
    for (const QJsonValue &element : answer.json.toArray())
        codes.append(element.toObject().value("code").toInt());
    // The codes come back in the order of the elements, which is how a client matches an answer to
    // its request; a failure does not stop the elements after it.
    EXPECT_EQ(codes, (QList<int> { 200, 404, 400, 501 }));
    const QJsonObject stored = demo().threads.at(thread);
    EXPECT_EQ(stored.value("box"), "later");
    EXPECT_EQ(stored.value("when"), "2026-12-03T08:00:00.000Z");
    // One accepted change, one frame: the three failures announce nothing.
    EXPECT_EQ(frameNames(), QStringList { "HistoryUpdated" });
}

// A move out of Read Later or out of a list sends the date and the list as
// empty texts, which clear them; a key the move leaves out keeps its value.
TEST_F(LocalServiceTest, EmptyTextsInAThreadChangeClearTheDateAndTheList)
{
    const QString later = firstThread(demo(), "later");
    const QString listed = firstThread(demo(), "list");
    // These two assertions guard the test itself: if the seeded threads had neither key, their
    // absence at the end would prove nothing.
    ASSERT_TRUE(demo().threads.at(later).contains("when"));
    ASSERT_TRUE(demo().threads.at(listed).contains("list"));
    const QJsonArray elements {
        QJsonObject { { "method", "PATCH" }, { "url", "/v2/threads/" + later },
            { "body", base64Json(QJsonObject { { "box", "inbox" }, { "when", "" } }) } },
        QJsonObject { { "method", "PATCH" }, { "url", "/v2/threads/" + listed },
            { "body", base64Json(QJsonObject { { "box", "archive" }, { "list", "" } }) } },
    };
    const Answer answer = call("POST", "/service/v2/batch", QJsonObject { { "requests", elements } });
    ASSERT_EQ(answer.status, 200);
    QList<int> codes;
    for (const QJsonValue &element : answer.json.toArray())
        codes.append(element.toObject().value("code").toInt());
    EXPECT_EQ(codes, (QList<int> { 200, 200 }));

    const QJsonObject unsnoozed = demo().threads.at(later);
    EXPECT_EQ(unsnoozed.value("box"), "inbox");
    // The key has to be gone and not merely hold an empty text, as a reader that tests for the key
    // would take the thread for a snoozed one.
    EXPECT_FALSE(unsnoozed.contains("when")) << unsnoozed.value("when").toString().toStdString();
    const QJsonObject unlisted = demo().threads.at(listed);
    EXPECT_EQ(unlisted.value("box"), "archive");
    EXPECT_FALSE(unlisted.contains("list"));

    // Without the key the date stays.
    const QString other = firstThread(demo(), "later");
    // The first snoozed thread has left that box by now, so this is a second one, and the seed has
    // to provide it.
    ASSERT_FALSE(other.isEmpty());
    const QJsonValue when = demo().threads.at(other).value("when");
    // Only the read flag is sent, so the stored date must come through the merge untouched.
    ASSERT_EQ(call("PATCH", "/service/v2/threads/" + other, QJsonObject { { "read", true } }).status, 200);
    EXPECT_EQ(demo().threads.at(other).value("when"), when);
}

TEST_F(LocalServiceTest, HistoryPagesEndEmptyWithNoRecordLostOrRepeated)
{
    // 250 changes after the starting record.
    const QString thread = firstThread(demo(), "inbox");
    // The box alternates between archive and inbox, so each of the 250 requests is a real change
    // and appends a record.
    for (int i = 0; i < 250; ++i)
        ASSERT_EQ(call("PATCH", "/service/v2/threads/" + thread, QJsonObject { { "box", i % 2 ? "inbox" : "archive" } })
                      .status,
            200);

    // The user's first record, then the team's, then the changes.
    const qint64 firstChange = demoStart.toMSecsSinceEpoch() + 2;
    // Without a position the answer is the newest record alone, from which a client starts to
    // follow the stream.
    const QJsonArray start = call("GET", "/service/v3/history").json.toArray();
    ASSERT_EQ(start.size(), 1);
    const qint64 newest = start.first().toObject().value("id").toString().toLongLong();
    // Ids here go up by one with each record, so the last of 250 changes is 249 above the first.
    EXPECT_EQ(newest, firstChange + 249);

    // The client reads from the first record, taking each page's first id as the next "to".
    QString to = QString::number(demoStart.toMSecsSinceEpoch());
    QList<qint64> seen;
    QList<qsizetype> pageSizes;
    // Four requests are enough; the limit of ten only keeps a paging error from looping without
    // end. Counted from the start time, the pages hold the ids +2 to +101, +102 to +201 and +202
    // to +251, and the fourth is empty.
    for (int page = 0; page < 10; ++page) {
        const QJsonArray records = call("GET", "/service/v3/history", {}, { { "to", to } }).json.toArray();
        pageSizes.append(records.size());
        if (records.isEmpty())
            break;
        // Starts at the largest value so that the first record of a page passes the comparison.
        qint64 previous = std::numeric_limits<qint64>::max();
        for (const QJsonValue &record : records) {
            const qint64 id = record.toObject().value("id").toString().toLongLong();
            EXPECT_LT(id, previous); // newest first
            previous = id;
            seen.append(id);
        }
        // A page is newest first, so its first id is the highest one read so far. Taking the last
        // id instead would fetch most of the page again.
        to = records.first().toObject().value("id").toString();
    }
    // The empty page is what tells the client that it has caught up; a short page alone does not
    // end the loop.
    EXPECT_EQ(pageSizes, (QList<qsizetype> { 100, 100, 50, 0 }));
    std::sort(seen.begin(), seen.end());
    QList<qint64> expected;
    for (int i = 0; i < 250; ++i)
        expected.append(firstChange + i);
    // After sorting, a lost record would leave a gap and a repeated one a duplicate, and either
    // makes the lists differ.
    EXPECT_EQ(seen, expected);

    // A position from before this run: the client must start over.
    EXPECT_EQ(
        call("GET", "/service/v3/history", {}, { { "to", QString::number(demoStart.toMSecsSinceEpoch() - 1) } }).status,
        400);
}

TEST_F(LocalServiceTest, AnotherUsersRecordsAndFramesStayApart)
{
    // Signing up needs no session. The second user exists only for this test and owns nothing.
    ASSERT_EQ(send(request("POST", "/service/v1/me",
                       QJsonObject { { "email", "eve@orvanta.invalid" }, { "password", "pw" } }))
                  .status,
        200);
    const QString eve = signIn("eve@orvanta.invalid", "pw");
    ASSERT_FALSE(eve.isEmpty());
    const QString thread = firstThread(demo(), "inbox");
    // A signed-up user has no accounts and no mail.
    const QJsonObject user = send(request("GET", "/service/v1/me", {}, eve)).json.toObject();
    // Read as JSON, so an absent accounts key would pass as well as an empty array.
    EXPECT_TRUE(user.value("accounts").toArray().isEmpty());
    EXPECT_EQ(send(request("GET", "/service/v2/threads", {}, eve, { { "box", "inbox" } })).json.toArray().size(), 0);
    // The answer is 404, the same as for an id that does not exist, so the second user cannot
    // learn that the thread is there.
    EXPECT_EQ(send(request("GET", "/service/v2/threads/" + thread, {}, eve)).status, 404);
    EXPECT_EQ(
        send(request("PATCH", "/service/v2/threads/" + thread, QJsonObject { { "box", "spam" } }, eve)).status, 404);
    // The history is kept in one place for all users, so the reads have to filter it by owner.
    EXPECT_EQ(send(request("GET", "/service/v3/history", {}, eve)).json.toArray().size(), 0);
    // Nor does the demo's Gmail token reach another account's mail.
    EXPECT_EQ(send(request("POST", "/service/v1/me/accounts/google/token", {}, eve)).status, 404);
    // The frame sink hears the frames for all users, so this covers both: the refused change
    // announced nothing to the demo user and nothing to the second one.
    EXPECT_TRUE(frames().empty());
}

TEST_F(LocalServiceTest, ShareLinksAreListedByThreadForTheirUserOnly)
{
    // The first thread is shared twice, which has to give two links and not one that is used
    // again.
    for (const char *thread : { "t-a", "t-b", "t-a" }) {
        ASSERT_EQ(send(request("POST", "/service/v1/shares",
                           QJsonObject { { "type", "message" }, { "thread", thread }, { "message", "m" },
                               { "account", "acc" }, { "rfcId", "" } },
                           token))
                      .status,
            200);
    }
    const QJsonArray listed
        = send(request("GET", "/service/v1/shares", {}, token, { { "type", "message" }, { "thread", "t-a" } }))
              .json.toArray();
    // Two of the three shares belong to the thread asked for; the one of the other thread is
    // filtered out.
    ASSERT_EQ(listed.size(), 2);
    for (const QJsonValue &link : listed) {
        EXPECT_EQ(link.toObject().value("thread"), "t-a");
        EXPECT_TRUE(link.toObject().value("link").toString().startsWith("https://"));
    }

    ASSERT_EQ(send(request("POST", "/service/v1/me",
                       QJsonObject { { "email", "eve@orvanta.invalid" }, { "password", "pw" } }))
                  .status,
        200);
    const QString eve = signIn("eve@orvanta.invalid", "pw");
    // The same query from the second user finds nothing: a thread id alone does not open another
    // user's links.
    EXPECT_TRUE(send(request("GET", "/service/v1/shares", {}, eve, { { "type", "message" }, { "thread", "t-a" } }))
                    .json.toArray()
                    .isEmpty());
}

TEST_F(LocalServiceTest, ThreadListingsPageBackInTime)
{
    QStringList ids;
    QString from;
    int pages = 0;
    // The limit on pages only ends the loop if the listing failed to move back in time.
    while (pages < 20) {
        QList<QPair<QString, QString>> query { { "box", "inbox" }, { "account", "google" } };
        // The first page is asked for without a starting point and so begins at the newest thread.
        if (!from.isEmpty())
            query.append({ "from", from });
        const QJsonArray page = call("GET", "/service/v2/threads", {}, query).json.toArray();
        ++pages;
        for (const QJsonValue &thread : page) {
            EXPECT_EQ(thread.toObject().value("account"), "google");
            ids.append(thread.toObject().value("id").toString());
        }
        // A page that is not full is the last one. Only a full page can have more threads behind
        // it.
        if (page.size() < localservice::LocalServiceRoutes::threadPage)
            break;
        // The sort value of the last thread on the page, the oldest one, is where the next page
        // goes on. That thread itself must not come again, which the check for duplicates below
        // would show.
        from = page.last().toObject().value("sort").toString();
    }
    // the Gmail-style two thirds of the inbox, the rich thread, the reading
    // pane's four and the three invitation threads
    EXPECT_EQ(ids.size(), 88);
    // A set drops repeats, so equal sizes mean that no thread was on two pages.
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), ids.size());

    const QJsonArray starred = call("GET", "/service/v2/threads", {}, { { "starred", "true" } }).json.toArray();
    EXPECT_EQ(starred.size(), 20);
    const QJsonArray followUp
        = call("GET", "/service/v2/threads", {}, { { "sent", "true" }, { "waiting[type]", "noReply" } }).json.toArray();
    EXPECT_EQ(followUp.size(), 4);
    const QJsonArray byId
        = call("POST", "/service/v2/threads/batch", QJsonObject { { "ids", QJsonArray { ids[0], "missing", ids[1] } } })
              .json.toArray();
    // Three ids are asked for and two threads come back: an unknown id is left out and does not
    // fail the request.
    EXPECT_EQ(byId.size(), 2);
}

TEST_F(LocalServiceTest, TheLegalPagesAnswerUnderTheAccountWebBase)
{
    for (const char *path : { "/account-web/legal/tos", "/account-web/legal/privacy" }) {
        SCOPED_TRACE(path);
        const Answer answer = send(request("GET", QString::fromLatin1(path)));
        EXPECT_EQ(answer.status, 200);
        EXPECT_TRUE(answer.body.startsWith("<!DOCTYPE html>"));
    }
    // Goes to handle() directly, because send() records a failure when no route takes a request,
    // and that is the expected result here. An empty optional means that the route table passes
    // the request by, which is not the same as a 404 it answers itself.
    EXPECT_FALSE(routes.handle(request("POST", QStringLiteral("/account-web/legal/tos"))));
    EXPECT_FALSE(routes.handle(request("GET", QStringLiteral("/account-web/legal/other"))));
}

TEST_F(LocalServiceTest, TheTeamsHelpArticleAnswersUnderTheAccountWebBase)
{
    // No session is sent: the page is opened in a browser, which has none.
    const Answer article = send(request("GET", QStringLiteral("/account-web/help/teams")));
    EXPECT_EQ(article.status, 200);
    EXPECT_TRUE(article.body.startsWith("<!DOCTYPE html>"));
    EXPECT_TRUE(article.body.contains("<title>Orvanta teams</title>"));
    // As with the legal pages, other methods and unknown names are not taken at all.
    EXPECT_FALSE(routes.handle(request("POST", QStringLiteral("/account-web/help/teams"))));
    EXPECT_FALSE(routes.handle(request("GET", QStringLiteral("/account-web/help/other"))));
}

TEST_F(LocalServiceTest, TheAccountPageNamesTheAddressOfItsQueryEscaped)
{
    // Each row gives an address, the text the page must contain and the text it must not. An empty
    // shown or absent switches that check off.
    const struct {
        const char *name;
        QList<QPair<QString, QString>> query;
        QByteArray shown; // in the page; empty: no address at all
        QByteArray absent;
    } cases[] = {
        { "no query", {}, {}, "<strong" },
        { "an empty address", { { "email", "" } }, {}, "<strong" },
        { "a plus and an at", { { "email", "dana+test@orvanta-demo.invalid" } },
            "<strong id=\"email\">dana+test@orvanta-demo.invalid</strong>", {} },
        { "markup", { { "email", "<script>x</script>&#@x" } },
            "<strong id=\"email\">&lt;script&gt;x&lt;/script&gt;&amp;#@x</strong>", "<script>" },
        { "non-ASCII and a space", { { "email", "zoë k@exämple.invalid" } },
            "<strong id=\"email\">" + QStringLiteral("zoë k@exämple.invalid").toUtf8() + "</strong>", {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The query value is handed over decoded, so the escaping seen in the page is the page's
        // own work.
        const Answer page = send(request("GET", QStringLiteral("/account-web/"), {}, {}, c.query));
        EXPECT_EQ(page.status, 200);
        EXPECT_TRUE(page.body.contains("<title>Orvanta Account</title>"));
        if (!c.shown.isEmpty()) {
            // In the markup row the ampersand turns into &amp; as well as the angle brackets into
            // &lt; and &gt;, so the address is shown as it was typed and adds no element to the
            // page. The plus sign stays a plus and is not read as a space.
            EXPECT_TRUE(page.body.contains(c.shown)) << page.body.toStdString();
        }
        if (!c.absent.isEmpty()) {
            EXPECT_FALSE(page.body.contains(c.absent)) << page.body.toStdString();
        }
    }
    EXPECT_FALSE(routes.handle(request("POST", QStringLiteral("/account-web/"))));
}

TEST_F(LocalServiceTest, TheGoogleSignInPageAddsADemoAccountOnce)
{
    // Starting needs a session, since the grant that is handed out stands for the user who asked.
    EXPECT_EQ(send(request("POST", QStringLiteral("/service/v3/me/accounts/login"))).status, 401);
    const QUrl start(call("POST", "/service/v3/me/accounts/login").json.toObject().value("url").toString());
    ASSERT_TRUE(start.isValid());
    // The query is cut off for the comparison because the grant in it differs from one start to
    // the next.
    EXPECT_EQ(start.toString(QUrl::RemoveQuery), QStringLiteral("http://127.0.0.1:1/account-web/google/signin"));
    const QString grant = QUrlQuery(start).queryItemValue("grant");
    ASSERT_FALSE(grant.isEmpty());
    const QList<QPair<QString, QString>> query { { "grant", grant } };
    const auto page = [&](const char *path, const QList<QPair<QString, QString>> &q) {
        return send(request("GET", QStringLiteral("/account-web/google/") + QLatin1String(path), {}, {}, q));
    };

    // The browser has no session: the grant names the user.
    const Answer offer = page("signin", query);
    EXPECT_EQ(offer.status, 200);
    // A relative link: the browser resolves it against the address of this page, so it works on
    // whatever port the service has.
    EXPECT_TRUE(offer.body.contains("href=\"connect?grant=" + grant.toUtf8() + "\""));
    // Cleared only after the offer has been shown, so the frame found below comes from connecting.
    clearFrames();
    const Answer added = page("connect", query);
    EXPECT_EQ(added.status, 200);
    // The page hands the new account's id back to the program through a link with the program's
    // own scheme; the id is captured to find the stored account.
    const QRegularExpressionMatch link
        = QRegularExpression(QStringLiteral("href=\"orvanta://added\\?account=([0-9a-f]+)\""))
              .match(QString::fromUtf8(added.body));
    ASSERT_TRUE(link.hasMatch());
    const QString id = link.captured(1);
    EXPECT_EQ(frameNames(), QStringList { "MeUpdated" });
    {
        // The block gives the lock back before the next page is asked for, as the routes need the
        // state to answer.
        std::lock_guard lock(state->mutex);
        const localservice::UserRecords &demo = *state->userByEmail("demo@orvanta.invalid");
        const QJsonArray accounts = demo.user.value("accounts").toArray();
        // The demo's two mailboxes and its alias, then the new one.
        ASSERT_EQ(accounts.size(), 4);
        EXPECT_EQ(accounts.last().toObject().value("id").toString(), id);
        EXPECT_EQ(accounts.last().toObject().value("type").toString(), QStringLiteral("google"));
        // The new mailbox is not empty; it has an inbox of its own from the moment it is added.
        EXPECT_FALSE(firstThread(demo, "inbox", id).isEmpty());
    }
    // A grant serves once; an unknown one not at all.
    EXPECT_EQ(page("connect", query).status, 404);
    EXPECT_EQ(page("signin", { { "grant", "made-up" } }).status, 404);
    EXPECT_EQ(page("signin", {}).status, 404);
    std::lock_guard lock(state->mutex);
    // Still four accounts, so neither the used grant nor the made-up one has added a mailbox.
    EXPECT_EQ(state->userByEmail("demo@orvanta.invalid")->user.value("accounts").toArray().size(), 4);
}

TEST_F(LocalServiceTest, PasswordMailboxesAreAddedWithoutTheirPasswords)
{
    // Each record carries a password of its own, distinct from the one beside the address, so the
    // search through the stored user can tell which of them has leaked.
    const QJsonObject imap { { "username", "ann" }, { "password", "imap-secret" }, { "host", "imap.example.com" },
        { "port", 993 }, { "ssl", true } };
    const QJsonObject smtp { { "username", "ann" }, { "password", "smtp-secret" }, { "host", "smtp.example.com" },
        { "port", 465 }, { "ssl", true } };
    struct Case {
        const char *name;
        QJsonObject body;
        int status;
        const char *description; // of a refusal
    };
    // The fourth row depends on the first: the same address in other letters has to meet the
    // account stored then. The last has only one of the two server records, and both are needed
    // when no preset supplies them.
    const Case cases[] = {
        { "iCloud", { { "email", "ann@icloud.com" }, { "password", "app-secret" }, { "type", "icloud" } }, 200,
            nullptr },
        { "a preset",
            { { "email", "ann@yahoo.com" }, { "password", "app-secret" }, { "type", "imap" }, { "preset", "yahoo" } },
            200, nullptr },
        { "both records",
            { { "email", "ann@mail.example.com" }, { "password", "secret" }, { "type", "imap" }, { "imap", imap },
                { "smtp", smtp } },
            200, nullptr },
        { "again, other case", { { "email", "Ann@iCloud.com" }, { "password", "x" }, { "type", "icloud" } }, 400,
            "This account is already connected." },
        { "IMAP without SMTP", { { "email", "bob@mail.example.com" }, { "type", "imap" }, { "imap", imap } }, 400,
            "Both the IMAP and the SMTP settings are needed." },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = demo().user.value("accounts").toArray().size();
        clearFrames();
        const Answer answer = call("POST", "/service/v1/me/accounts", c.body);
        EXPECT_EQ(answer.status, c.status);
        const QJsonArray accounts = demo().user.value("accounts").toArray();
        // A refusal leaves the accounts as they were and announces nothing, and its sentence is
        // meant to be shown to the user.
        if (c.description) {
            EXPECT_EQ(answer.json.toObject().value("description").toString(), QString::fromUtf8(c.description));
            EXPECT_EQ(accounts.size(), before);
            EXPECT_TRUE(frameNames().isEmpty());
            continue;
        }
        // ASSERT, because last() below has to be the account of this row.
        ASSERT_EQ(accounts.size(), before + 1);
        const QJsonObject stored = accounts.last().toObject();
        EXPECT_EQ(stored.value("email"), c.body.value("email"));
        EXPECT_EQ(stored.value("type"), c.body.value("type"));
        EXPECT_TRUE(stored.value("mailSynced").isString());
        // The answer names the stored account, which is how a client finds it in the user it reads
        // next.
        EXPECT_EQ(answer.json.toObject().value("id"), stored.value("id"));
        EXPECT_EQ(frameNames(), QStringList { "MeUpdated" });
        // The whole user record is written out as text, so a password is found whatever key it
        // might have been put under.
        const QByteArray kept = QJsonDocument(demo().user).toJson();
        for (const char *secret : { "app-secret", "imap-secret", "smtp-secret", "\"secret\"" })
            EXPECT_FALSE(kept.contains(secret)) << secret;
    }

    // A renewed password is not kept either.
    const QJsonObject stored = demo().user.value("accounts").toArray().last().toObject();
    const QString id = stored.value("id").toString();
    // The new password is sent in two places, beside the address and inside the IMAP record, and
    // has to be dropped from both before the change is merged into the account.
    const Answer renewed = call("PATCH", "/service/v1/me/accounts/" + id,
        QJsonObject { { "email", stored.value("email") }, { "password", "renewed-secret" },
            { "imap", QJsonObject { { "host", "imap.example.com" }, { "password", "renewed-secret" } } } });
    EXPECT_EQ(renewed.status, 200);
    EXPECT_FALSE(QJsonDocument(demo().user).toJson().contains("renewed-secret"));
    // Nor is it echoed in the answer.
    EXPECT_FALSE(renewed.body.contains("renewed-secret"));
}

TEST_F(LocalServiceTest, TheMicrosoftSignInPagesGiveATokenThatAddsAnOutlookMailboxOnce)
{
    // The second pair chooses the provider. Without it the same path starts the Google sign-in,
    // which refuses a request that has no session.
    const QList<QPair<QString, QString>> microsoft { { "deviceType", "mac" }, { "accountType", "microsoft" } };
    // The program's web view sends no session; the Google start still needs one.
    EXPECT_EQ(send(request("GET", "/service/v1/me/accounts/login")).status, 401);
    const Answer signInPage = send(request("GET", "/service/v1/me/accounts/login", {}, {}, microsoft));
    ASSERT_EQ(signInPage.status, 200);
    // The pages are read the way the program's web view would use them: the grant is taken from
    // the link on the sign-in page and sent to the callback.
    const QRegularExpressionMatch link
        = QRegularExpression(QStringLiteral("id=\"signin\" href=\"oauth2callback\\?grant=([A-Za-z0-9_-]+)\""))
              .match(QString::fromUtf8(signInPage.body));
    ASSERT_TRUE(link.hasMatch()) << signInPage.body.toStdString();
    const QList<QPair<QString, QString>> grant { { "grant", link.captured(1) } };

    const Answer callback = send(request("GET", "/service/v1/me/accounts/oauth2callback", {}, {}, grant));
    ASSERT_EQ(callback.status, 200);
    // Each global is a JSON literal.
    std::map<QString, QJsonValue> globals;
    // Captures each name and its quoted text. The text is wrapped in square brackets before it is
    // parsed, because QJsonDocument takes only an array or an object at the top level.
    const QRegularExpression definition(QStringLiteral("var (RESPONSE_[A-Z_]+) = (\"[^\"]*\");"));
    for (auto it = definition.globalMatch(QString::fromUtf8(callback.body)); it.hasNext();) {
        const QRegularExpressionMatch found = it.next();
        globals[found.captured(1)] = QJsonDocument::fromJson("[" + found.captured(2).toUtf8() + "]").array().first();
    }
    // ASSERT on the number, because operator[] of a map would quietly add a null value for a
    // global that is missing.
    ASSERT_EQ(globals.size(), 5u) << callback.body.toStdString();
    // The page serves both providers, so the Google id is there but empty after a Microsoft
    // sign-in.
    EXPECT_EQ(globals["RESPONSE_GOOGLEID"], QJsonValue(""));
    EXPECT_TRUE(QDateTime::fromString(globals["RESPONSE_TOKEN_EXPIRES"].toString(), Qt::ISODateWithMs).isValid());
    const QString token = globals["RESPONSE_TOKEN"].toString();
    const QString microsoftId = globals["RESPONSE_MICROSOFTID"].toString();
    ASSERT_FALSE(microsoftId.isEmpty());
    // The grant serves once.
    EXPECT_EQ(send(request("GET", "/service/v1/me/accounts/oauth2callback", {}, {}, grant)).status, 404);

    // Sends what the program would send after the callback. Token and id are parameters, so one
    // can be wrong while the rest stays right.
    const auto create = [&](const QString &withToken, const QString &id) {
        return call("POST", "/service/v1/me/accounts",
            QJsonObject { { "type", "microsoft" }, { "token", withToken }, { "microsoftId", id },
                { "tokenExpires", globals["RESPONSE_TOKEN_EXPIRES"] }, { "refreshToken", "r" } });
    };
    // The lock ends with the lambda, so the count can be taken between two requests.
    const auto accountCount = [&] {
        std::lock_guard lock(state->mutex);
        return state->userByEmail("demo@orvanta.invalid")->user.value("accounts").toArray().size();
    };
    const qsizetype before = accountCount();
    // A token the service never gave, or given for another id, adds nothing.
    EXPECT_EQ(create(QStringLiteral("made-up"), microsoftId).status, 400);
    // This attempt uses the real token with a wrong id. It must not use the token up, since the
    // same token has to work a few lines below.
    EXPECT_EQ(create(token, QStringLiteral("another-id")).status, 400);
    EXPECT_EQ(accountCount(), before);

    clearFrames();
    const Answer added = create(token, microsoftId);
    ASSERT_EQ(added.status, 200);
    const QJsonObject account = added.json.toObject();
    EXPECT_EQ(account.value("type").toString(), QStringLiteral("microsoft"));
    EXPECT_TRUE(account.value("mailSynced").isString());
    // The stored account is what clients read, so the sign-in token must not be part of it.
    EXPECT_FALSE(account.contains("token"));
    // A change of the user and a change of the history: the new mailbox arrives together with its
    // mail.
    EXPECT_EQ(frameNames(), (QStringList { "MeUpdated", "HistoryUpdated" }));
    EXPECT_EQ(accountCount(), before + 1);
    {
        // Its mail is Outlook-style copies of the demo's threads.
        std::lock_guard lock(state->mutex);
        const localservice::UserRecords &demo = *state->userByEmail("demo@orvanta.invalid");
        const QString thread = firstThread(demo, "inbox", account.value("id").toString());
        ASSERT_FALSE(thread.isEmpty());
        // The thread's apiId is the id that the mail provider's own interface uses. The service
        // has to know the conversation by it, and the message has to point back to it.
        const QString conversation = demo.threads.at(thread).value("apiId").toString();
        EXPECT_TRUE(demo.accountHasThread(account.value("id").toString(), conversation));
        const QString messageId
            = demo.threads.at(thread).value("messages").toArray().first().toObject().value("id").toString();
        // at() throws for an unknown key, so a message that has no Outlook record ends the test
        // here.
        const QJsonObject message = demo.outlookMessages.at(messageId);
        EXPECT_EQ(message.value("ConversationId").toString(), conversation);
        EXPECT_FALSE(message.value("Body").toObject().value("Content").toString().isEmpty());
    }
    // The token served once; a second sign-in of the same account updates it.
    EXPECT_EQ(create(token, microsoftId).status, 400);
    // A second pass through both pages gives a new grant and a new token for the same Microsoft
    // id.
    const QRegularExpressionMatch again
        = QRegularExpression(QStringLiteral("oauth2callback\\?grant=([A-Za-z0-9_-]+)"))
              .match(QString::fromUtf8(send(request("GET", "/service/v1/me/accounts/login", {}, {}, microsoft)).body));
    const QRegularExpressionMatch secondToken
        = QRegularExpression(QStringLiteral("RESPONSE_TOKEN = \"([^\"]+)\""))
              .match(QString::fromUtf8(send(
                  request("GET", "/service/v1/me/accounts/oauth2callback", {}, {}, { { "grant", again.captured(1) } }))
                                           .body));
    ASSERT_TRUE(secondToken.hasMatch());
    // The account is matched by its Microsoft id, so the second sign-in returns the id of the
    // first one and the count stays the same.
    EXPECT_EQ(create(secondToken.captured(1), microsoftId).json.toObject().value("id"), account.value("id"));
    EXPECT_EQ(accountCount(), before + 1);

    // Signing in again goes through the same page.
    const QUrl reauthorize(call("POST", "/service/v1/me/accounts/" + account.value("id").toString() + "/reauthorize")
                               .json.toObject()
                               .value("url")
                               .toString());
    EXPECT_EQ(
        reauthorize.toString(QUrl::RemoveQuery), QStringLiteral("http://127.0.0.1:1/service/v1/me/accounts/login"));
    // The address names the provider, because without it the page would start the Google sign-in
    // instead.
    EXPECT_EQ(QUrlQuery(reauthorize).queryItemValue("accountType"), QStringLiteral("microsoft"));
    // The demo's Google mailbox gets an empty object, with no address to open.
    EXPECT_EQ(call("POST", "/service/v1/me/accounts/google/reauthorize").json.toObject(), QJsonObject());

    // A CRM callback without a grant the service gave connects nothing.
    const Answer salesforce = send(request("GET", "/service/v1/salesforce/oauth2callback"));
    EXPECT_EQ(salesforce.status, 400);
    // The page is answered even on failure. The web view reads the outcome from this variable.
    EXPECT_TRUE(salesforce.body.contains("var SUCCESS = false;"));
}

TEST_F(LocalServiceTest, ATeamsSalesforceIsConnectedThroughItsOneTimePageAndListed)
{
    const QJsonObject salesforce { { "team", "team-porthaven" }, { "type", "salesforce" } };
    const auto start = [&](const char *path, const QJsonObject &body) {
        return call("POST", QStringLiteral("/service/v1/integrations/") + QLatin1String(path), body);
    };
    // Goes the whole way once: it asks for the address, opens the sign-in page and follows its
    // link to the callback. It returns the grant together with the callback's answer, so a test
    // can try the same grant again.
    const auto connect = [&](const char *path) {
        const QUrl url(start(path, salesforce).json.toObject().value("url").toString());
        EXPECT_EQ(url.toString(QUrl::RemoveQuery), QStringLiteral("http://127.0.0.1:1/account-web/salesforce/signin"));
        const QString grant = QUrlQuery(url).queryItemValue("grant");
        const Answer page
            = send(request("GET", QStringLiteral("/account-web/salesforce/signin"), {}, {}, { { "grant", grant } }));
        EXPECT_EQ(page.status, 200);
        EXPECT_TRUE(page.body.contains("href=\"/service/v1/salesforce/oauth2callback?grant=" + grant.toUtf8() + "\""));
        return std::pair { grant,
            send(request(
                "GET", QStringLiteral("/service/v1/salesforce/oauth2callback"), {}, {}, { { "grant", grant } })) };
    };

    // The demo's team can connect it.
    const QJsonArray seeded = call("GET", "/service/v1/integrations").json.toArray();
    ASSERT_EQ(seeded.size(), 1);
    EXPECT_EQ(seeded.first().toObject().value("type").toString(), QStringLiteral("salesforce"));
    EXPECT_EQ(seeded.first().toObject().value("status").toString(), QStringLiteral("ready"));
    // Counts the integration records that belong to the team and to no single user. The lock is
    // released on return, so it can be called between requests.
    const auto teamRecords = [&] {
        std::lock_guard lock(state->mutex);
        return std::count_if(state->history.begin(), state->history.end(), [](const localservice::HistoryEntry &e) {
            return e.team == "team-porthaven" && e.userId.isEmpty() && e.record.value("object") == "integration";
        });
    };
    clearFrames();
    const auto [grant, connected] = connect("login");
    EXPECT_EQ(connected.status, 200);
    // CREATED is a quoted text and not a boolean, so the check includes its quotes.
    EXPECT_TRUE(connected.body.contains("var SUCCESS = true; var CREATED = \"true\";"));
    const QJsonArray listed = call("GET", "/service/v1/integrations").json.toArray();
    // Connecting changes the status of the seeded entry from ready to ok and adds no second one.
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.first().toObject().value("type").toString(), QStringLiteral("salesforce"));
    EXPECT_EQ(listed.first().toObject().value("status").toString(), QStringLiteral("ok"));
    // The team's clients hear of it through the team's stream.
    EXPECT_EQ(teamRecords(), 1);
    // The sign-in pages announce nothing themselves, so one frame is all that the callback leaves.
    ASSERT_EQ(frames().size(), 1u);
    EXPECT_EQ(frames().front().first, "demo-user");
    EXPECT_EQ(frames().front().second.value("name"), "HistoryUpdated");
    // The frame names the team, which tells a client to read the team's stream and not the user's
    // own.
    EXPECT_EQ(frames().front().second.value("data").toObject().value("team"), "team-porthaven");

    // A grant serves once; signing in again reports nothing new created.
    const Answer reused
        = send(request("GET", QStringLiteral("/service/v1/salesforce/oauth2callback"), {}, {}, { { "grant", grant } }));
    EXPECT_EQ(reused.status, 400);
    EXPECT_TRUE(reused.body.contains("var SUCCESS = false;"));
    // The page refuses the used grant too, so a browser that goes back to it cannot begin again.
    EXPECT_EQ(
        send(request("GET", QStringLiteral("/account-web/salesforce/signin"), {}, {}, { { "grant", grant } })).status,
        404);
    EXPECT_EQ(teamRecords(), 1) << "a used grant appends nothing";
    EXPECT_TRUE(connect("reauthorize").second.body.contains("var SUCCESS = true; var CREATED = \"false\";"));
    EXPECT_EQ(call("GET", "/service/v1/integrations").json.toArray().size(), 1);
    // The second sign-in created nothing but still appends a record, so the team's clients learn
    // of it as they did the first time.
    EXPECT_EQ(teamRecords(), 2);

    // Another team, no type, a type that is no name, or no session: refused.
    const struct {
        const char *name;
        QJsonObject body;
        int status;
    } refused[] = {
        { "another team", { { "team", "team-other" }, { "type", "salesforce" } }, 403 },
        { "no type", { { "team", "team-porthaven" } }, 400 },
        { "a path for a type", { { "team", "team-porthaven" }, { "type", "../legal/tos" } }, 400 },
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(start("login", c.body).status, c.status);
    }
    // No token is sent, so the request fails for want of a session before its team is considered.
    EXPECT_EQ(send(request("POST", QStringLiteral("/service/v1/integrations/login"), salesforce)).status, 401);
}

TEST_F(LocalServiceTest, TheCallersTeamIsListedAndItsHistoryPagesApartFromTheUsers)
{
    const QJsonArray teams = call("GET", "/service/v1/teams").json.toArray();
    ASSERT_EQ(teams.size(), 1);
    EXPECT_EQ(teams.first().toObject(),
        (QJsonObject {
            { "id", "team-porthaven" }, { "name", "Porthaven Studio" }, { "admins", QJsonArray { "demo-user" } } }));
    // Takes the session as a parameter, because the second user reads with the same helper further
    // down.
    const auto history = [&](const QList<QPair<QString, QString>> &query, const QString &session) {
        return send(request("GET", "/service/v3/history", {}, session, query));
    };
    const auto ids = [](const QJsonArray &records) {
        QList<qint64> found;
        for (const QJsonValue &record : records)
            found.append(record.toObject().value("id").toString().toLongLong());
        return found;
    };
    // The start time in milliseconds is the id of the user's seeded record. The team's seeded
    // record is one above it.
    const QString first = QString::number(demoStart.toMSecsSinceEpoch());

    // The newest record of each stream: the user's seeded one, the team's.
    const QJsonArray userStart = history({}, token).json.toArray();
    ASSERT_EQ(userStart.size(), 1);
    EXPECT_EQ(userStart.first().toObject().value("object"), "thread");
    const QJsonArray teamStart = history({ { "team", "team-porthaven" } }, token).json.toArray();
    ASSERT_EQ(teamStart.size(), 1);
    EXPECT_EQ(teamStart.first().toObject().value("object"), "team");
    // Both streams draw their ids from one sequence, so their first records cannot share an id.
    EXPECT_NE(ids(teamStart), ids(userStart));

    // 150 changes of a team template page through the team's stream, after
    // its seeded record, and none reaches the user's.
    for (int i = 0; i < 150; ++i)
        ASSERT_EQ(call("PATCH", "/service/v1/templates/tpl-team-brief", QJsonObject { { "name", QString::number(i) } })
                      .status,
            200);
    QList<qsizetype> pageSizes;
    QList<qint64> seen;
    QString to = first;
    // Three requests are needed; the limit guards against a listing that does not advance.
    for (int page = 0; page < 5; ++page) {
        const QJsonArray records = history({ { "team", "team-porthaven" }, { "to", to } }, token).json.toArray();
        pageSizes.append(records.size());
        if (records.isEmpty())
            break;
        seen.append(ids(records));
        to = records.first().toObject().value("id").toString();
    }
    // Reading starts from the user's first id, which lies below the team's seeded record, so that
    // record counts too: 1 and 150 make 151, in pages of 100 and 51.
    EXPECT_EQ(pageSizes, (QList<qsizetype> { 100, 51, 0 }));
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen.size(), 151);
    // The oldest record read is the seeded one, so the team's stream was read from its very
    // beginning.
    EXPECT_EQ(seen.front(), ids(teamStart).front());
    // The user's own stream has nothing after its first record, although 150 changes were made
    // with the user's session.
    EXPECT_TRUE(history({ { "to", first } }, token).json.toArray().isEmpty());
    EXPECT_EQ(ids(history({}, token).json.toArray()), ids(userStart));

    // Another team, an empty one, a position from before this run: refused.
    for (const auto &query : { QList<QPair<QString, QString>> { { "team", "team-other" } },
             QList<QPair<QString, QString>> { { "team", "" } },
             QList<QPair<QString, QString>> {
                 { "team", "team-porthaven" }, { "to", QString::number(demoStart.toMSecsSinceEpoch() - 1) } } })
        EXPECT_EQ(history(query, token).status, 400);

    // A user of no team has none and reads no team's stream.
    ASSERT_EQ(send(request("POST", "/service/v1/me",
                       QJsonObject { { "email", "eve@orvanta.invalid" }, { "password", "pw" } }))
                  .status,
        200);
    const QString eve = signIn("eve@orvanta.invalid", "pw");
    ASSERT_FALSE(eve.isEmpty());
    EXPECT_EQ(send(request("GET", "/service/v1/teams", {}, eve)).json.toArray(), QJsonArray());
    EXPECT_EQ(send(request("GET", "/service/v1/integrations", {}, eve)).json.toArray(), QJsonArray());
    // To someone outside the team the stream is refused in the same way as a team that does not
    // exist.
    EXPECT_EQ(history({ { "team", "team-porthaven" } }, eve).status, 400);
}

TEST_F(LocalServiceTest, ChangesToATeamsRecordsGoToItsStreamAndReachItsUsers)
{
    // The service derives the id of a contact from the team and the address, so the id can be
    // worked out before the contact exists.
    const QString teamContact
        = localservice::DemoSeed::teamContactKey("team-porthaven", "iris.marlow@orvanta-demo.invalid");
    // The key of one of the user's own contacts, to which the team notes below are attached.
    const QString kira = localservice::DemoSeed::contactKey("demo-user", "kira.novak@tailspin.invalid");
    // One change to a team's record. The change field names the key in the history record that has
    // to list the id, and templateFrame chooses which of two second frames is expected.
    struct Case {
        const char *name;
        QByteArray method;
        QString path;
        QJsonValue body;
        const char *historyObject;
        const char *change;
        QString id;
        bool templateFrame;
    };
    // Two pairs depend on their order: the team contact and the team note are each added in one
    // row and deleted in the next by the same id.
    const Case cases[] = {
        { "edit a team template", "PATCH", "/service/v1/templates/tpl-team-brief", QJsonObject { { "name", "Brief" } },
            "template", "updated", "tpl-team-brief", true },
        { "share a template", "POST", "/service/v1/templates/tpl-intro/share",
            QJsonObject { { "team", "team-porthaven" } }, "template", "updated", "tpl-intro", true },
        { "delete a team template", "DELETE", "/service/v1/templates/tpl-team-handover", {}, "template", "deleted",
            "tpl-team-handover", true },
        { "share a group", "POST", "/service/v1/contactGroups/g1/share", QJsonObject { { "team", "team-porthaven" } },
            "contactGroup", "updated", "g1", false },
        { "add a team contact", "POST", "/service/v2/contacts",
            QJsonObject { { "email", "iris.marlow@orvanta-demo.invalid" }, { "team", "team-porthaven" } }, "contact",
            "new", teamContact, false },
        { "delete a team contact", "DELETE", "/service/v2/contacts/" + teamContact, {}, "contact", "deleted",
            teamContact, false },
        { "add a team note", "POST", "/service/v2/contacts/" + kira + "/notes",
            QJsonObject { { "id", "n-team" }, { "body", "<p>Ours</p>" }, { "team", "team-porthaven" } }, "contactNote",
            "new", "n-team", false },
        { "delete a team note", "DELETE", "/service/v2/contacts/" + kira + "/notes/n-team", {}, "contactNote",
            "deleted", "n-team", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clearFrames();
        const size_t historyBefore = historySize();
        // Read before the change, so the user's stream can be shown to have the same newest record
        // afterwards.
        const QJsonArray userNewest = call("GET", "/service/v3/history").json.toArray();
        const Answer answer = call(c.method, c.path, c.body);
        ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
        ASSERT_EQ(historySize(), historyBefore + 1);
        // The record is copied out of the state, so the lock can be dropped before the history is
        // read through the routes.
        localservice::HistoryEntry entry;
        {
            std::lock_guard lock(state->mutex);
            entry = state->history.back();
        }
        EXPECT_EQ(entry.team, "team-porthaven");
        // A record belongs to a user or to a team. An empty user id keeps it out of the stream of
        // the user who made the change.
        EXPECT_TRUE(entry.userId.isEmpty());
        EXPECT_EQ(entry.record.value("object"), c.historyObject);
        EXPECT_EQ(entry.record.value(c.change).toArray(), QJsonArray { c.id });
        // Only the team's stream has it.
        EXPECT_EQ(call("GET", "/service/v3/history").json.toArray(), userNewest);
        EXPECT_EQ(call("GET", "/service/v3/history", {}, { { "team", "team-porthaven" } }).json.toArray(),
            QJsonArray { entry.record });
        // Announced to the team's users, naming the team.
        std::vector<std::pair<QString, QJsonObject>> expected { { "demo-user",
            QJsonObject { { "name", "HistoryUpdated" },
                { "data", QJsonObject { { "team", "team-porthaven" }, { "id", QString::number(entry.id) } } } } } };
        // A change to a template is followed by a frame that names the team; contacts, groups and
        // notes are followed by one that carries no data.
        expected.push_back({ "demo-user",
            c.templateFrame ? QJsonObject { { "name", "TemplateUpdated" },
                { "data", QJsonObject { { "team", "team-porthaven" } } } }
                            : QJsonObject { { "name", "ContactUpdated" } } });
        // Compares order, receiver and content at once, so one extra frame is a failure as well.
        EXPECT_EQ(frames(), expected);
    }
}

TEST_F(LocalServiceTest, TheCallersTeamListsItsMembersTakesInvitationsAndGivesItsCrmAddress)
{
    const QString members = "/service/v1/teams/team-porthaven/members";
    const QJsonArray listed = call("GET", members).json.toArray();
    // ASSERT, since fixed positions in the array are read below.
    ASSERT_EQ(listed.size(), 3);
    EXPECT_EQ(listed.at(1).toObject().value("email"), "iris.marlow@orvanta-demo.invalid");
    // The service's own pictures are given at the base the caller reached.
    EXPECT_EQ(listed.at(1).toObject().value("photoUrl"), "http://127.0.0.1:1/service/img/avatar/4.png");
    // None of these is the caller's team. The ones with an encoded slash or question mark decode
    // to longer ids and must not be cut down to the valid one at their start.
    for (const char *other : { "team-other", "team-porthaven%2F..", "..", "team-porthaven%3Fx" })
        EXPECT_EQ(call("GET", QStringLiteral("/service/v1/teams/%1/members").arg(other)).status, 400) << other;
    // A team the caller's mailbox names that the service holds nothing of: none.
    localservice::TeamRecords kept;
    {
        std::lock_guard lock(state->mutex);
        kept = state->teams.at("team-porthaven");
        // Only the service's record of the team is taken out, while the caller's mailbox goes on
        // naming it. That is the one way to reach the empty answer, and the record is put back for
        // the rest of the test.
        state->teams.erase("team-porthaven");
    }
    const Answer unknown = call("GET", members);
    EXPECT_EQ(unknown.status, 200);
    EXPECT_EQ(unknown.json.toArray(), QJsonArray());
    {
        std::lock_guard lock(state->mutex);
        state->teams["team-porthaven"] = kept;
    }

    struct Case {
        const char *name;
        QString team;
        QJsonValue body;
        int status;
        const char *errorField; // of {"errors"} when refused with a sentence, else null
    };
    // The second row depends on the first and on ignoring case: it sends the address just invited
    // in other letters. Refusals that are about the address name the field; those about the team
    // or the shape of the body do not.
    const Case cases[] = {
        { "a new address", "team-porthaven", QJsonObject { { "email", "ada@orvanta-demo.invalid" } }, 200, nullptr },
        { "the same address again", "team-porthaven", QJsonObject { { "email", "ADA@orvanta-demo.invalid" } }, 400,
            "email" },
        { "a member's address", "team-porthaven", QJsonObject { { "email", "teo.lindqvist@orvanta-demo.invalid" } },
            400, "email" },
        { "no address", "team-porthaven", QJsonObject { { "email", "ada at home" } }, 400, "email" },
        { "another team", "team-other", QJsonObject { { "email", "bo@orvanta-demo.invalid" } }, 400, nullptr },
        { "not an object", "team-porthaven", QJsonArray {}, 400, nullptr },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clearFrames();
        const size_t historyBefore = historySize();
        const Answer answer = call("POST", "/service/v1/teams/" + c.team + "/invites", c.body);
        EXPECT_EQ(answer.status, c.status);
        if (c.errorField) {
            EXPECT_TRUE(answer.json.toObject().value("errors").toObject().value(c.errorField).isString());
        }
        // Only the first row is accepted. The others end here, after showing that nothing was
        // recorded or announced.
        if (c.status != 200) {
            EXPECT_EQ(historySize(), historyBefore);
            EXPECT_TRUE(frames().empty());
            continue;
        }
        // The invitee joins at once, and the team's stream says so.
        const QJsonArray now = call("GET", members).json.toArray();
        // Three seeded members and the invited one, which is added at the end.
        ASSERT_EQ(now.size(), 4);
        EXPECT_EQ(now.last().toObject().value("email"), "ada@orvanta-demo.invalid");
        ASSERT_EQ(historySize(), historyBefore + 1);
        // Taken only after the member list has been read through the routes. frameNames() below is
        // still allowed, as it uses a different mutex.
        std::lock_guard lock(state->mutex);
        const localservice::HistoryEntry &entry = state->history.back();
        EXPECT_EQ(entry.team, "team-porthaven");
        EXPECT_EQ(entry.record.value("object"), "teamMember");
        EXPECT_EQ(entry.record.value("new").toArray(), QJsonArray { now.last().toObject().value("id") });
        EXPECT_EQ(frameNames(), QStringList { "HistoryUpdated" });
    }

    // The CRM address is the one-time page of the team's connection.
    const QUrl crm(call("POST", "/service/v1/teams/team-porthaven/crm/login", QJsonObject { { "type", "salesforce" } })
                       .json.toObject()
                       .value("url")
                       .toString());
    // The same page as the one the integrations lead to, so one sign-in serves both ways of
    // connecting.
    EXPECT_EQ(crm.toString(QUrl::RemoveQuery), "http://127.0.0.1:1/account-web/salesforce/signin");
    EXPECT_EQ(send(request("GET", "/account-web/salesforce/signin", {}, {},
                       { { "grant", QUrlQuery(crm).queryItemValue("grant") } }))
                  .status,
        200);
    // An unknown type and someone else's team are both refused, so no grant is handed out for
    // either.
    EXPECT_EQ(
        call("POST", "/service/v1/teams/team-porthaven/crm/login", QJsonObject { { "type", "other" } }).status, 400);
    EXPECT_EQ(
        call("POST", "/service/v1/teams/team-other/crm/login", QJsonObject { { "type", "salesforce" } }).status, 400);
}

TEST_F(LocalServiceTest, ATeamIsMadeForAMailboxInNoneWithTheCallerAsItsAdmin)
{
    // Each refusal is tied to one field of the form. A name of spaces counts as missing, and an
    // account fails when it is already in a team or is not the caller's.
    const struct {
        const char *name;
        QJsonObject body;
        const char *errorField;
    } refused[] = {
        { "a blank name", { { "name", "   " }, { "account", "imap" } }, "name" },
        { "no name", { { "account", "imap" } }, "name" },
        { "a mailbox in a team", { { "name", "Second" }, { "account", "google" } }, "account" },
        { "not the caller's mailbox", { { "name", "Second" }, { "account", "nobody" } }, "account" },
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        const Answer answer = call("POST", "/service/v1/teams", c.body);
        EXPECT_EQ(answer.status, 400);
        EXPECT_TRUE(answer.json.toObject().value("errors").toObject().value(c.errorField).isString());
    }
    {
        std::lock_guard lock(state->mutex);
        // Only the seeded team is there: a refused request leaves no half-made one behind.
        EXPECT_EQ(state->teams.size(), 1u);
    }

    // The IMAP-style mailbox taken out of the demo's team, then given a team of its own.
    {
        // Edited in the state itself, as the seeded mailboxes are both in the team. JSON arrays
        // and objects are values, so each changed copy has to be put back into its parent; without
        // the last insert the user would stay as it was.
        std::lock_guard lock(state->mutex);
        QJsonObject &user = state->users.at("demo-user").user;
        QJsonArray all = user.value("accounts").toArray();
        QJsonObject imap = all.at(1).toObject();
        imap.remove("team");
        all.replace(1, imap);
        user.insert("accounts", all);
    }
    clearFrames();
    const Answer made
        = call("POST", "/service/v1/teams", QJsonObject { { "name", "  Harbour  " }, { "account", "imap" } });
    ASSERT_EQ(made.status, 200) << made.body.toStdString();
    const QJsonObject team = made.json.toObject();
    const QString id = team.value("id").toString();
    // The spaces around the name are dropped before it is stored.
    EXPECT_EQ(team.value("name"), "Harbour");
    EXPECT_EQ(team.value("admins"), QJsonArray { "demo-user" });
    // Taken before the lock below, because demo() locks the state itself.
    const localservice::UserRecords after = demo();
    // Making the team also writes its id into the mailbox it was made for, which is how the user
    // comes to belong to it.
    EXPECT_EQ(after.user.value("accounts").toArray().at(1).toObject().value("team"), id);
    std::lock_guard lock(state->mutex);
    ASSERT_TRUE(state->teams.count(id));
    ASSERT_EQ(state->teams.at(id).members.size(), 1u);
    EXPECT_EQ(state->teams.at(id).members.front().value("id"), "demo-user");
    // The new team's stream begins with a record about the team itself, just as the seeded team's
    // does.
    EXPECT_EQ(state->history.back().team, id);
    EXPECT_EQ(state->history.back().record.value("object"), "team");
    // Each entry is the name of the frame, a space and the id in its data. A frame without an id
    // leaves the space at the end, so the one about the user is looked for as "MeUpdated ".
    QStringList names;
    for (const auto &[user, frame] : frames())
        names << frame.value("name").toString() + " " + frame.value("data").toObject().value("id").toString();
    EXPECT_TRUE(names.contains("TeamUpdated " + id)) << names.join(", ").toStdString();
    EXPECT_TRUE(names.contains("MeUpdated "));
}

TEST_F(LocalServiceTest, TheGeocoderFindsDemoPlacesByEveryWord)
{
    const auto search = [this](const QList<QPair<QString, QString>> &query) {
        return send(request("GET", QStringLiteral("/geocoder/search"), {}, {}, query));
    };
    // Words may come in any case. Neither of the names expected below contains the second word, so
    // the search has to look beyond the name.
    const Answer harbour = search({ { "q", "harbour PORTHAVEN" }, { "format", "json" }, { "limit", "10" } });
    EXPECT_EQ(harbour.status, 200);
    QStringList names;
    for (const QJsonValue &place : harbour.json.toArray()) {
        names.append(place["name"].toString());
        EXPECT_FALSE(place["display_name"].toString().isEmpty());
        // The coordinates are texts and not numbers, and a reader has to convert them.
        EXPECT_TRUE(place["lat"].isString() && place["lon"].isString());
    }
    EXPECT_EQ(names, QStringList({ "Harbour Conference Centre", "Harbour Café" }));

    // The limit cuts the answer short even when more places match.
    EXPECT_EQ(search({ { "q", "Mill Lane" }, { "limit", "1" } }).json.toArray().size(), 1);
    // Finding nothing is a normal answer with an empty array. An error is kept for queries that
    // make no sense.
    EXPECT_EQ(search({ { "q", "Atlantis" }, { "format", "json" } }).json, QJsonArray());
    // A query of spaces, a format other than JSON and a limit of zero are each refused, and none
    // is replaced by a default.
    for (const auto &bad : { QList<QPair<QString, QString>> { { "q", " " } },
             QList<QPair<QString, QString>> { { "q", "Park" }, { "format", "xml" } },
             QList<QPair<QString, QString>> { { "q", "Park" }, { "limit", "0" } } }) {
        const Answer refused = search(bad);
        EXPECT_EQ(refused.status, 400);
        EXPECT_TRUE(refused.json["error"].isString());
    }
    EXPECT_FALSE(routes.handle(request("POST", QStringLiteral("/geocoder/search"))));
}

TEST_F(LocalServiceTest, ADeletedListsThreadsGoToTheArchive)
{
    const localservice::UserRecords before = demo();
    QStringList filed;
    for (const auto &[id, thread] : before.threads) {
        // Collected before the deletion, because afterwards the threads no longer say which list
        // they were in.
        if (thread.value("list") == "projects")
            filed.append(id);
    }
    ASSERT_FALSE(filed.isEmpty());
    const size_t historyBefore = historySize();

    const Answer answer = call("DELETE", "/service/v1/me/lists/projects");
    ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
    EXPECT_EQ(answer.json.toObject().value("id"), "projects");
    EXPECT_EQ(answer.json.toObject().value("name"), "Projects");
    const localservice::UserRecords after = demo();
    // The other lists stay, its sublist Projects/2026 among them.
    QStringList left;
    for (const QJsonValue &list : after.user.value("lists").toArray())
        left << list.toObject().value("id").toString();
    // Lists are matched by id, so a name that begins with the deleted list's name does not take
    // the sublist along.
    EXPECT_EQ(left, (QStringList { "projects-2026", "clients", "clients-work" }));
    for (const QString &id : filed) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_EQ(after.threads.at(id).value("box"), "archive");
        // The key is removed and not left pointing at a list that no longer exists.
        EXPECT_FALSE(after.threads.at(id).contains("list"));
    }
    // One record per thread, so the client's history sync files them anew.
    ASSERT_EQ(historySize(), historyBefore + size_t(filed.size()));
    // The frame about the user comes last, after one for each thread. It is taken off the end, and
    // what remains is compared with as many copies of the history frame as there were threads.
    QStringList names = frameNames();
    EXPECT_EQ(names.takeLast(), "MeUpdated");
    EXPECT_EQ(names, QStringList(filed.size(), "HistoryUpdated"));
    // Gone: a second deletion is not found.
    EXPECT_EQ(call("DELETE", "/service/v1/me/lists/projects").status, 404);
}

TEST_F(LocalServiceTest, ListNamesAreCountedInCharactersAndRefusedWithASentence)
{
    // 200 emoji are 400 UTF-16 units, and still 200 characters.
    QString emoji;
    // Each emoji lies outside the basic plane and takes two UTF-16 units in a QString, so counting
    // with size() would refuse this name at twice the limit.
    for (int i = 0; i < 200; ++i)
        emoji += QStringLiteral("\U0001F600");
    const QString rightToLeft = QStringLiteral("\u05E9\u05DC\u05D5\u05DD/a");
    for (const QString &name : { emoji, rightToLeft }) {
        const Answer created = call("POST", "/service/v1/me/lists", QJsonObject { { "name", name } });
        ASSERT_EQ(created.status, 200) << created.body.toStdString();
        // The name comes back unchanged, be it outside the basic plane or written from right to
        // left.
        EXPECT_EQ(created.json.toObject().value("name"), name);
    }
    // One more letter makes 201 characters, the first length that is refused.
    const Answer refused = call("POST", "/service/v1/me/lists", QJsonObject { { "name", emoji + "x" } });
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.json.toObject().value("description"), "A list name can have at most 200 characters.");
    // Four seeded lists and the two accepted ones; the refused name added none.
    EXPECT_EQ(demo().user.value("lists").toArray().size(), 6);
}

TEST_F(LocalServiceTest, UsageEventsReportedAreListedInTheOrderTheyCame)
{
    // The list is empty although SetUp() has signed in, so the sign-in is not itself recorded as
    // an event.
    EXPECT_EQ(call("GET", "/service/v1/analytics/track").json.toArray().size(), 0);
    for (const char *name : { "Unsubscribed", "MessageSent" })
        ASSERT_EQ(call("POST", "/service/v1/analytics/track", QJsonObject { { "name", name } }).status, 200);
    const QJsonArray kept = call("GET", "/service/v1/analytics/track").json.toArray();
    ASSERT_EQ(kept.size(), 2);
    // Read by position, since a client's report of what happened only makes sense in the order it
    // was sent.
    EXPECT_EQ(kept.at(0).toObject().value("name"), "Unsubscribed");
    EXPECT_EQ(kept.at(1).toObject().value("name"), "MessageSent");
}

TEST_F(LocalServiceTest, OnboardingReadsAreKeptInOrderAndBadOnesChangeNothing)
{
    const QString path = QStringLiteral("/service/v1/me/onboarding/read");
    const QJsonObject first { { "account", "google" }, { "draft", "d1" }, { "recipient", "sam@reed.invalid" } };
    // An empty account is accepted here, whereas an empty draft or recipient is refused further
    // down: a read may happen before there is any mailbox.
    const QJsonObject noMailbox { { "account", "" }, { "draft", "d2" }, { "recipient", "onboarding@orvanta.invalid" } };
    for (const QJsonObject &read : { first, noMailbox }) {
        const Answer answer = call("POST", path, read);
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.json, QJsonObject());
    }
    const QJsonArray kept = demo().onboardingReads;
    ASSERT_EQ(kept.size(), 2);
    for (qsizetype i = 0; i < 2; ++i) {
        // take() returns the time the service added and removes it from the copy. What is left
        // must then equal the request exactly, which also shows that nothing else was added.
        QJsonObject read = kept.at(i).toObject();
        EXPECT_EQ(QDateTime::fromString(read.take("read").toString(), Qt::ISODateWithMs).isValid(), true);
        EXPECT_EQ(read, i == 0 ? first : noMailbox);
    }
    // The flags the client reads stay as they were.
    EXPECT_EQ(call("GET", "/service/v1/me/onboarding").json, demo().onboarding);

    // Each row breaks one rule: the body has to be an object, all three keys have to be texts, and
    // the draft and the recipient must not be empty.
    const struct {
        const char *name;
        QJsonValue body;
    } bad[] = {
        { "an array", QJsonArray { first } },
        { "no draft", QJsonObject { { "account", "google" }, { "recipient", "sam@reed.invalid" } } },
        { "an empty draft", QJsonObject { { "account", "google" }, { "draft", "" }, { "recipient", "a@b.invalid" } } },
        { "a number for the account",
            QJsonObject { { "account", 7 }, { "draft", "d3" }, { "recipient", "a@b.invalid" } } },
        { "no recipient", QJsonObject { { "account", "google" }, { "draft", "d3" } } },
        { "an empty recipient", QJsonObject { { "account", "google" }, { "draft", "d3" }, { "recipient", "" } } },
    };
    for (const auto &c : bad) {
        const Answer answer = call("POST", path, c.body);
        EXPECT_EQ(answer.status, 400) << c.name;
        EXPECT_TRUE(answer.json.toObject().value("error").isString()) << c.name;
    }
    // A valid body without a session, so the missing session is the only reason for the refusal.
    EXPECT_EQ(send(request("POST", path, first)).status, 401);
    // Still the two accepted reads after all the refused ones.
    EXPECT_EQ(demo().onboardingReads.size(), 2);
}

TEST_F(LocalServiceTest, DemoPagesCarryATitleADescriptionAndAPictureTheServiceServesWithoutASession)
{
    const QStringList pages { "harbour-walk", "entrance-plans", "spring-workshop" };
    for (const QString &name : pages) {
        SCOPED_TRACE(name.toStdString());
        const Answer page = send(request("GET", "/service/demo/pages/" + name));
        ASSERT_EQ(page.status, 200);
        const QString html = QString::fromUtf8(page.body);
        EXPECT_TRUE(html.startsWith("<!DOCTYPE html>"));
        // Finds a meta element by attribute and key and returns its content, or an empty string
        // when there is none. The key is escaped because it becomes part of a pattern.
        const auto meta = [&](const QString &attribute, const QString &key) {
            const QRegularExpression pattern(QStringLiteral("<meta %1=\"%2\" content=\"([^\"]*)\">")
                                                 .arg(attribute, QRegularExpression::escape(key)));
            return pattern.match(html).captured(1);
        };
        const QString title = QRegularExpression("<title>([^<]+)</title>").match(html).captured(1);
        EXPECT_FALSE(title.isEmpty());
        // The title is there twice, once as the page's own and once for link previews, and both
        // must say the same whichever a reader picks.
        EXPECT_EQ(meta("property", "og:title"), title);
        EXPECT_FALSE(meta("name", "description").isEmpty());
        EXPECT_EQ(meta("property", "og:description"), meta("name", "description"));
        // The picture is an absolute address on the host the page was asked
        // of, which the client takes as it stands.
        const QString picture = meta("property", "og:image");
        EXPECT_EQ(picture, "http://127.0.0.1:1/service/demo/pages/" + name + ".png");
        // The address is reduced to its path before it is requested, because the request helper
        // sets the host itself.
        const Answer image = send(request("GET", QUrl(picture).path()));
        EXPECT_EQ(image.status, 200);
        // The full eight bytes that open a PNG file, and not only the four that spell its name.
        EXPECT_TRUE(image.body.startsWith("\x89PNG\r\n\x1a\n"));
    }
    // The last two rows before the end of the list are near misses: a bare extension with no name
    // in front, and an existing page name with the wrong extension.
    for (const char *missing : { "elsewhere", "elsewhere.png", ".png", "harbour-walk.jpg" })
        EXPECT_EQ(send(request("GET", QStringLiteral("/service/demo/pages/") + missing)).status, 404) << missing;
}

TEST_F(LocalServiceTest, AnAutomaticBccIsOffOrOneAddress)
{
    const QString path = QStringLiteral("/service/v1/me/accounts/imap");
    struct Case {
        const char *name;
        QJsonValue value;
        bool taken;
    };
    // Only an empty text turns the copy off. A null, a number and a text of spaces are refused,
    // and an address with spaces around it is not trimmed into a valid one. The very long row has
    // to be refused like any other bad address.
    const Case cases[] = {
        { "off", QStringLiteral(""), true },
        { "one address", QStringLiteral("records@orvanta-demo.invalid"), true },
        { "two addresses", QStringLiteral("a@orvanta-demo.invalid, b@orvanta-demo.invalid"), false },
        { "no address", QStringLiteral("records"), false },
        { "spaces around", QStringLiteral(" records@orvanta-demo.invalid "), false },
        { "only spaces", QStringLiteral("   "), false },
        { "huge", QString(10000, u'a') + QStringLiteral("@orvanta-demo.invalid x"), false },
        { "markup", QStringLiteral("<b>a@orvanta-demo.invalid</b>"), false },
        { "a number", 42, false },
        { "null", QJsonValue(QJsonValue::Null), false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each row, since an accepted row changes the account. Position 1 is the
        // IMAP mailbox.
        const QJsonObject before = demo().user.value("accounts").toArray().at(1).toObject();
        clearFrames();
        // A valid name travels with each value, so a refused address also shows whether the rest
        // of the change was held back.
        const Answer answer = call("PATCH", path,
            QJsonObject { { "email", "dana@mail.orvanta.invalid" }, { "name", "Dana" }, { "autoBcc", c.value } });
        const QJsonObject stored = demo().user.value("accounts").toArray().at(1).toObject();
        if (c.taken) {
            EXPECT_EQ(answer.status, 200);
            EXPECT_EQ(stored.value("autoBcc"), c.value);
            EXPECT_EQ(stored.value("name"), QStringLiteral("Dana"));
            EXPECT_EQ(frameNames(), QStringList { "MeUpdated" });
            continue;
        }
        EXPECT_EQ(answer.status, 400);
        EXPECT_EQ(answer.json.toObject().value("errors").toObject().value("autoBcc").toString(),
            QStringLiteral("Please enter a valid email address."));
        // Nothing of the refused change is kept.
        EXPECT_EQ(stored, before);
        EXPECT_TRUE(frameNames().isEmpty());
    }
}

TEST_F(LocalServiceTest, AnAliasNeedsAMailboxOfTheUserAndAReplyBothItsFields)
{
    struct Case {
        const char *name;
        QByteArray method;
        QString path;
        QJsonObject body;
        int status;
        QString field;
    };
    // The complete form of an automatic reply: a real boolean and a body. The refused rows each
    // lack one of these or give it the wrong type.
    const QJsonObject reply { { "enabled", true }, { "body", "<div>Away</div>" } };
    // An alias has to hang on a mailbox the user has. The fourth row names an existing account
    // that is itself an alias, which is refused just like an unknown id.
    const std::vector<Case> cases {
        { "alias of a mailbox", "POST", "/service/v1/me/accounts",
            { { "type", "alias" }, { "email", "a1@orvanta-demo.invalid" }, { "account", "imap" } }, 200, {} },
        { "alias of nobody", "POST", "/service/v1/me/accounts",
            { { "type", "alias" }, { "email", "a2@orvanta-demo.invalid" } }, 400, "account" },
        { "alias of an unknown id", "POST", "/service/v1/me/accounts",
            { { "type", "alias" }, { "email", "a3@orvanta-demo.invalid" }, { "account", "nope" } }, 400, "account" },
        { "alias of an alias", "POST", "/service/v1/me/accounts",
            { { "type", "alias" }, { "email", "a4@orvanta-demo.invalid" }, { "account", "alias" } }, 400, "account" },
        { "whole reply", "PATCH", "/service/v1/me/accounts/google", { { "autoReply", reply } }, 200, {} },
        { "reply without body", "PATCH", "/service/v1/me/accounts/google",
            { { "autoReply", QJsonObject { { "enabled", true } } } }, 400, "autoReply" },
        { "reply with a text flag", "PATCH", "/service/v1/me/accounts/google",
            { { "autoReply", QJsonObject { { "enabled", "true" }, { "body", "x" } } } }, 400, "autoReply" },
        { "reply not an object", "PATCH", "/service/v1/me/accounts/google", { { "autoReply", "on" } }, 400,
            "autoReply" },
    };
    for (const Case &c : cases) {
        const Answer answer = call(c.method, c.path, c.body);
        EXPECT_EQ(answer.status, c.status) << c.name;
        // An empty field marks a row that is accepted, for which no error is looked up.
        if (!c.field.isEmpty()) {
            EXPECT_TRUE(answer.json.toObject().value("errors").toObject().value(c.field).isString()) << c.name;
        }
    }
    // Only the good ones changed the user.
    QStringList emails;
    for (const QJsonValue &account : demo().user.value("accounts").toArray())
        emails.append(account["email"].toString());
    EXPECT_TRUE(emails.contains("a1@orvanta-demo.invalid"));
    // The three seeded accounts and the one accepted alias.
    EXPECT_EQ(emails.size(), 4);
    for (const QJsonValue &account : demo().user.value("accounts").toArray()) {
        if (account["id"].toString() == "google") {
            // The refused replies came after the accepted one and aimed at the same mailbox, so
            // finding the first reply whole shows that none of them overwrote any part of it.
            EXPECT_EQ(account["autoReply"].toObject(), reply);
        }
    }
}

TEST_F(LocalServiceTest, ADeletedMailboxAndItsAliasesShowAsDeletingUntilARequestFiveSecondsLater)
{
    // The state's clock reads this variable by reference, so time stands still until the test
    // assigns a new value and no real waiting is needed.
    QDateTime now = demoStart;
    state->clock = [&now] { return now; };
    // Reads the stored state directly and not through a request, because a request is what may
    // remove the mailbox.
    const auto statuses = [this] {
        QStringList shown;
        for (const QJsonValue &account : demo().user.value("accounts").toArray())
            shown.append(account["id"].toString() + u'=' + account["status"].toString());
        return shown;
    };
    ASSERT_EQ(statuses(), (QStringList { "google=ok", "imap=ok", "alias=ok" }));

    clearFrames();
    EXPECT_EQ(call("DELETE", "/service/v1/me/accounts/google").status, 200);
    // The alias belongs to the deleted mailbox and is marked with it, while the other mailbox is
    // untouched.
    EXPECT_EQ(statuses(), (QStringList { "google=deleting", "imap=ok", "alias=deleting" }));
    EXPECT_EQ(frameNames(), QStringList { "MeUpdated" });
    // The client reads the mailbox as deleting.
    const QJsonArray served = call("GET", "/service/v1/me").json.toObject().value("accounts").toArray();
    ASSERT_EQ(served.size(), 3);
    EXPECT_EQ(served.at(0).toObject().value("status"), QStringLiteral("deleting"));

    // One millisecond before the five seconds are over, a request must still leave everything in
    // place and announce nothing.
    now = demoStart.addMSecs(4999);
    clearFrames();
    EXPECT_EQ(call("GET", "/service/v1/me").status, 200);
    EXPECT_EQ(statuses(), (QStringList { "google=deleting", "imap=ok", "alias=deleting" }));
    EXPECT_TRUE(frameNames().isEmpty());

    now = demoStart.addSecs(5);
    // Nothing runs on a timer: the request made at exactly five seconds does the removal, and its
    // own answer already lacks the mailbox and the alias.
    const QJsonArray after = call("GET", "/service/v1/me").json.toObject().value("accounts").toArray();
    EXPECT_EQ(statuses(), QStringList { "imap=ok" });
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after.at(0).toObject().value("id"), QStringLiteral("imap"));
    // This second frame comes from the removal, so other clients learn that the mailbox is gone
    // and not only that it is being deleted.
    EXPECT_EQ(frameNames(), QStringList { "MeUpdated" });

    // An alias goes at once; a second deletion of a gone mailbox is refused.
    const Answer added = call("POST", "/service/v1/me/accounts",
        QJsonObject { { "email", "dana.other@mail.orvanta.invalid" }, { "type", "alias" }, { "account", "imap" } });
    ASSERT_EQ(added.status, 200);
    const QString alias = added.json.toObject().value("id").toString();
    // An alias has no mail to clear away, so it is gone with its own request and does not pass
    // through the deleting status.
    EXPECT_EQ(call("DELETE", "/service/v1/me/accounts/" + alias).status, 200);
    EXPECT_EQ(statuses(), QStringList { "imap=ok" });
    EXPECT_EQ(call("DELETE", "/service/v1/me/accounts/google").status, 404);
}
