// The service's contacts: the keys the seed gives them, listings by team with
// the service's own pictures at the caller's base, and the initials and demo
// pictures, served without a session.
#include "LocalServiceFixture.h"

#include "support/QtPrinters.h"

#include <QRegularExpression>
#include <QtEndian>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// A decoded picture, as readPng returns it. After a successful read rgba holds exactly width *
// height * 4 bytes, which pixel() relies on for its offsets.
struct Png {
    int width = 0;
    int height = 0;
    QByteArray rgba; // rows of width * 4 bytes, filter bytes removed
};

// Reads the PNG the service writes (8-bit RGBA, one IDAT, no filters);
// nothing for anything else.
std::optional<Png> readPng(const QByteArray &bytes)
{
    if (!bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return std::nullopt;
    Png png;
    QByteArray data;
    // Starts behind the 8-byte signature. A chunk is a 4-byte length, a 4-byte type, the data and
    // a 4-byte checksum, hence 12 + length per step: a 13-byte IHDR at 8 is followed by the next
    // chunk at 33. The condition keeps the reads of length and type inside the data; checksums are
    // not compared.
    for (qsizetype at = 8; at + 12 <= bytes.size();) {
        const quint32 length = qFromBigEndian<quint32>(bytes.constData() + at);
        const QByteArray type = bytes.mid(at + 4, 4);
        const QByteArray chunk = bytes.mid(at + 8, length);
        if (type == "IHDR") {
            png.width = int(qFromBigEndian<quint32>(chunk.constData()));
            png.height = int(qFromBigEndian<quint32>(chunk.constData() + 4));
            // Bytes 8 and 9 of IHDR are the bit depth and the colour type; 8 and 6 mean four 8-bit
            // channels. Any other layout would make the 4-byte pixel arithmetic below wrong.
            if (chunk.at(8) != 8 || chunk.at(9) != 6)
                return std::nullopt;
        } else if (type == "IDAT") {
            data += chunk;
        }
        at += 12 + length;
    }
    // qUncompress wants the expected size before the zlib stream.
    QByteArray sized(4, '\0');
    // Each row has one filter byte before its pixels, so a 64 by 64 picture unpacks to 64 * (1 + 4
    // * 64) = 16448 bytes. The size is written big-endian, as qUncompress reads it.
    qToBigEndian(quint32(png.height * (1 + 4 * png.width)), sized.data());
    const QByteArray raw = qUncompress(sized + data);
    // qUncompress returns an empty array for damaged data, which fails the size comparison. The
    // width is tested separately because without an IHDR both sizes would be 0 and would match.
    if (png.width == 0 || raw.size() != png.height * (1 + 4 * png.width))
        return std::nullopt;
    for (int y = 0; y < png.height; ++y) {
        // With any filter other than 0 the row holds differences to neighbouring bytes and not the
        // colours themselves, so copying it would give wrong pixels.
        if (raw.at(y * (1 + 4 * png.width)) != 0)
            return std::nullopt;
        png.rgba += raw.mid(y * (1 + 4 * png.width) + 1, 4 * png.width);
    }
    return png;
}

// The four bytes red, green, blue and alpha of one pixel. In a 64 wide picture (32, 32) starts at
// (32 * 64 + 32) * 4 = 8320. A position past the end gives fewer bytes, so x and y must lie inside
// the picture.
QByteArray pixel(const Png &png, int x, int y)
{
    return png.rgba.mid((y * png.width + x) * 4, 4);
}

} // namespace

TEST_F(LocalServiceTest, InitialsPicturesAreDiscsOfTheirColour)
{
    struct Row {
        const char *path;
        int status;
        QByteArray centre;
    };
    // The initials may be left out, and the colour is six hex digits in either case. Escaped
    // characters such as "/" and "?" belong to the initials and must not split the path or start a
    // query. A colour with other letters, five or eight digits, or a leading space gives 404.
    const Row rows[] = {
        { "v1/avatars/initials/AL/a155a0", 200, QByteArray::fromHex("a155a0ff") },
        { "v1/avatars/initials/009AD9", 200, QByteArray::fromHex("009ad9ff") },
        { "v1/avatars/initials/%2F%3F/fdaf16", 200, QByteArray::fromHex("fdaf16ff") },
        { "v1/avatars/initials/%F0%9F%98%80/b1d35e", 200, QByteArray::fromHex("b1d35eff") },
        { "v1/avatars/initials/AL/zzzzzz", 404, {} },
        { "v1/avatars/initials/AL/a155a", 404, {} },
        { "v1/avatars/initials/a155a0a1", 404, {} },
        { "v1/avatars/initials/AL/%20a155a0", 404, {} },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.path);
        // No session: a picture is loaded by an image view, not the client.
        const Answer answer = send(request("GET", QStringLiteral("/service/") + row.path));
        EXPECT_EQ(answer.status, row.status);
        // Only a 200 carries a picture; a refusal's body is not decoded.
        if (row.status != 200)
            continue;
        const std::optional<Png> png = readPng(answer.body);
        ASSERT_TRUE(png);
        EXPECT_EQ(png->width, 64);
        EXPECT_EQ(png->height, 64);
        // The fourth expected byte, ff, is full opacity. The row holds even with initials given,
        // so nothing drawn on the disc may cover its exact centre.
        EXPECT_EQ(pixel(*png, 32, 32), row.centre);
        EXPECT_EQ(pixel(*png, 0, 0).at(3), 0) << "the corners are transparent";
    }
}

TEST_F(LocalServiceTest, DemoPicturesAreServedWithoutASession)
{
    // Reading each one back also requires the stored files to have the plain format readPng
    // accepts; a picture saved with row filters or a palette would fail here although it is a
    // valid PNG.
    for (int n = 1; n <= 8; ++n) {
        const Answer answer = send(request("GET", QStringLiteral("/service/img/avatar/%1.png").arg(n)));
        EXPECT_EQ(answer.status, 200) << n;
        EXPECT_TRUE(readPng(answer.body)) << n;
    }
    // The numbers just outside 1 to 8, another extension and a name without a number are all
    // unknown pictures.
    for (const char *name : { "0.png", "9.png", "1.jpg", "..png" })
        EXPECT_EQ(send(request("GET", QStringLiteral("/service/img/avatar/") + name)).status, 404) << name;
}

TEST_F(LocalServiceTest, ContactsAreKeptUnderTheClientsKeyAndNotesFollowThem)
{
    const localservice::UserRecords records = demo();
    // The exact total guards the loop below, which compares only the records it finds and would
    // pass on an empty map.
    ASSERT_EQ(records.contacts.size(), 66u) << "sixty of the user's, six the team shares";
    int shared = 0;
    for (const auto &[key, contact] : records.contacts) {
        // The map key and the record's own id must agree, since listings hand out the id and later
        // requests use it to find the record.
        EXPECT_EQ(contact.value("id").toString(), key);
        const QString email = contact.value("email").toString();
        if (contact.contains("team")) {
            ++shared;
            EXPECT_EQ(key, localservice::DemoSeed::teamContactKey(contact.value("team").toString(), email));
            // The same address gives two different keys, one from the user and one from the team,
            // so a shared record and a personal one can exist side by side.
            EXPECT_TRUE(records.contacts.count(localservice::DemoSeed::contactKey(QStringLiteral("demo-user"), email)))
                << "beside the user's own";
        } else {
            EXPECT_EQ(key, localservice::DemoSeed::contactKey(QStringLiteral("demo-user"), email));
        }
    }
    // The comparisons above call the key functions on both sides and would still hold if the
    // scheme changed. The literal key below is what pins it: two runs of sixteen hex digits and
    // the suffix.
    EXPECT_EQ(shared, 6);
    // FNV-1a of "demo-user", of the address, then "U".
    EXPECT_TRUE(records.contacts.count("c73588c24f6777eedf86000a5b919a68U"));
    // A note refers to its contact by key, so a change of the key scheme must reach the seeded
    // notes as well or they lose their contact.
    for (const auto &[id, note] : records.contactNotes)
        EXPECT_TRUE(records.contacts.count(note.value("contact").toString())) << id.toStdString();
}

// The demo's notes on Kira: her own, whose link to a page of the service
// names the host the caller reached, and a colleague's shared with the team.
TEST_F(LocalServiceTest, TheDemoNotesOnKiraLinkToTheServicesPageAndOneIsAColleagues)
{
    const QString kira = localservice::DemoSeed::contactKey(QStringLiteral("demo-user"), "kira.novak@tailspin.invalid");
    // The user's own, then the team's.
    std::map<QString, QJsonObject> notes;
    // Two listings, the first without a query and the second for the team. Both feed the same map,
    // so after the second round it holds the user's notes and the team's together.
    for (const QList<QPair<QString, QString>> &query :
        { QList<QPair<QString, QString>> {}, QList<QPair<QString, QString>> { { "team", "team-porthaven" } } }) {
        const Answer listed = call("GET", "/service/v1/contactNotes", {}, query);
        ASSERT_EQ(listed.status, 200);
        for (const QJsonValue &value : listed.json.toArray())
            notes[value.toObject().value("id").toString()] = value.toObject();
        // The expected count depends on the round: n7 must be missing after the plain listing and
        // present once the team is asked for.
        ASSERT_EQ(notes.count("n7"), query.isEmpty() ? 0u : 1u) << "the colleague's note is the team's";
    }
    ASSERT_TRUE(notes.count("n1"));
    const QString body = notes["n1"].value("body").toString();
    EXPECT_TRUE(body.contains("<b>calls</b>")) << body.toStdString();
    EXPECT_TRUE(body.contains("href=\"http://127.0.0.1:1/service/demo/pages/harbour-walk\"")) << body.toStdString();
    // The placeholder is replaced only in the answer. Storing the filled-in address would tie the
    // note to the host of whoever listed it first.
    EXPECT_TRUE(demo().contactNotes.at("n1").value("body").toString().contains("{{origin}}")) << "kept as written";
    EXPECT_EQ(notes["n7"].value("contact").toString(), kira);
    // The author is another member, so the deletion below cannot rest on the user having written
    // the note.
    EXPECT_EQ(notes["n7"].value("user").toString(), "member-iris");
    EXPECT_EQ(notes["n7"].value("team").toString(), "team-porthaven");
    // Deleted by the user, who administers the team.
    EXPECT_EQ(call("DELETE", "/service/v2/contacts/" + kira + "/notes/n7").status, 200);
    EXPECT_FALSE(demo().contactNotes.count("n7"));
}

TEST_F(LocalServiceTest, ContactListingsPageByIdWithinTheirTeam)
{
    // This record gives the team listing something to find and the personal listing something to
    // leave out. The id sent is not kept; the record is looked for below under the key made from
    // team and address.
    ASSERT_EQ(call("POST", "/service/v2/contacts",
                  QJsonObject { { "id", "team-1" }, { "email", "t@x.io" }, { "team", "T1" } })
                  .status,
        200);
    // Collects the ids of all pages by passing the last id of one page as "from" of the next,
    // until a page comes back empty.
    const auto listed = [&](const QList<QPair<QString, QString>> &query) {
        QStringList ids;
        QString from;
        // The bound ends the test if the service ignores "from" and repeats the same page; the ids
        // would then come out too many and the comparisons fail.
        for (int page = 0; page < 20; ++page) {
            QList<QPair<QString, QString>> paged = query;
            if (!from.isEmpty())
                paged.append({ "from", from });
            const QJsonArray records = call("GET", "/service/v2/contacts", {}, paged).json.toArray();
            if (records.isEmpty())
                break;
            for (const QJsonValue &record : records)
                ids << record.toObject().value("id").toString();
            // "from" is exclusive: the next page starts after this id. If it were inclusive, the
            // last record would return each time and no page would ever be empty.
            from = ids.last();
        }
        return ids;
    };
    const QString teamKey = localservice::DemoSeed::teamContactKey("T1", "t@x.io");
    const QStringList own = listed({});
    // Sixty of the 66 seeded contacts: the six shared ones and the new T1 record are left out when
    // no team is asked for.
    EXPECT_EQ(own.size(), 60);
    EXPECT_FALSE(own.contains(teamKey));
    // Paging by the last id works only while the pages follow id order; otherwise records would be
    // skipped or repeated.
    QStringList sorted = own;
    sorted.sort();
    EXPECT_EQ(own, sorted) << "in id order";
    EXPECT_EQ(listed({ { "team", "T1" } }), QStringList { teamKey });
    EXPECT_EQ(listed({ { "team", "T2" } }), QStringList());

    // The service's own pictures are given at the base the caller reached.
    QStringList pictures;
    for (const QJsonValue &record : call("GET", "/service/v2/contacts").json.toArray()) {
        const QString photo = record.toObject().value("photoUrl").toString();
        if (!photo.isEmpty())
            pictures << photo;
    }
    // Without this check the loop below would pass with no pictures at all.
    ASSERT_FALSE(pictures.isEmpty());
    for (const QString &photo : pictures)
        EXPECT_TRUE(
            QRegularExpression("^http://127\\.0\\.0\\.1:1/service/img/avatar/[1-8]\\.png$").match(photo).hasMatch())
            << photo.toStdString();
}

TEST_F(LocalServiceTest, ContactNotesAreWrittenUnderTheirContactsKey)
{
    const QString kira = localservice::DemoSeed::contactKey(QStringLiteral("demo-user"), "kira.novak@tailspin.invalid");
    const QString notes = "/service/v2/contacts/" + kira + "/notes";
    // An empty id leaves the choice to the service. The contact and user in the body are false on
    // purpose and must give way to the path's key and the session's user.
    const Answer created = call("POST", notes,
        QJsonObject { { "id", "" }, { "body", "<p>Hi</p>" }, { "contact", "forged" }, { "user", "someone" } });
    ASSERT_EQ(created.status, 200);
    const QJsonObject note = created.json.toObject();
    const QString id = note.value("id").toString();
    EXPECT_FALSE(id.isEmpty());
    EXPECT_EQ(note.value("contact").toString(), kira) << "the key comes from the path";
    EXPECT_EQ(note.value("user").toString(), "demo-user");
    EXPECT_TRUE(QDateTime::fromString(note.value("updated").toString(), Qt::ISODateWithMs).isValid());
    // The answer and the stored note must be equal as a whole, so a field set only in the reply
    // would be noticed.
    EXPECT_EQ(demo().contactNotes.at(id), note) << "kept with the notes v1/contactNotes lists";

    struct Row {
        const char *name;
        QByteArray method;
        QString path;
        QJsonValue body;
        int status;
    };
    // The rows share one note and depend on their order: it is patched, refused under a foreign
    // contact, deleted once, and then no longer found. The note's id alone is not enough, as the
    // contact in the path has to match it.
    const std::vector<Row> rows {
        { "patch", "PATCH", notes + "/" + id, QJsonObject { { "body", "<p>Bye</p>" }, { "contact", "x" } }, 200 },
        { "patch, not an object", "PATCH", notes + "/" + id, QJsonArray {}, 400 },
        { "patch under another contact", "PATCH", "/service/v2/contacts/other/notes/" + id,
            QJsonObject { { "body", "x" } }, 404 },
        { "post to an unknown contact", "POST", "/service/v2/contacts/nobody/notes", QJsonObject { { "body", "x" } },
            404 },
        { "post, not an object", "POST", notes, QJsonValue("x"), 400 },
        { "delete under another contact", "DELETE", "/service/v2/contacts/other/notes/" + id, {}, 404 },
        { "delete", "DELETE", notes + "/" + id, {}, 200 },
        { "delete again", "DELETE", notes + "/" + id, {}, 404 },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Measured again for each row, so every row is judged by its own change alone: one history
        // entry after a 200, none after a refusal.
        const size_t before = historySize();
        clearFrames();
        const Answer answer = call(row.method, row.path, row.body);
        EXPECT_EQ(answer.status, row.status);
        EXPECT_EQ(historySize(), before + (row.status == 200 ? 1 : 0));
        EXPECT_EQ(frameNames().contains("ContactUpdated"), row.status == 200);
        // The patch also sends a "contact" of "x". The body changes but the contact does not, so a
        // patch cannot move a note to someone else.
        if (row.status == 200 && row.method == "PATCH") {
            EXPECT_EQ(answer.json.toObject().value("body").toString(), "<p>Bye</p>");
            EXPECT_EQ(answer.json.toObject().value("contact").toString(), kira);
        }
    }
    EXPECT_FALSE(demo().contactNotes.count(id));
    // Taken only after the last call() and demo(), so that neither has to wait for a mutex this
    // thread already holds.
    std::lock_guard lock(state->mutex);
    QStringList changes;
    for (const localservice::HistoryEntry &entry : state->history) {
        if (entry.record.value("object") != "contactNote")
            continue;
        // An entry lists the changed ids under one of these names. Walking the history from its
        // start gives them in order, and the refused rows must have added nothing.
        for (const char *change : { "new", "updated", "deleted" }) {
            if (entry.record.value(change).toArray().contains(id))
                changes << change;
        }
    }
    EXPECT_EQ(changes, QStringList({ "new", "updated", "deleted" }));
}

TEST_F(LocalServiceTest, AContactGroupIsSharedOnlyWithATeamOfTheUser)
{
    struct Row {
        const char *name;
        QString group;
        QJsonValue body;
        int status;
    };
    // The group g1 exists, so each 400 comes from the body. T1 is refused here because no mailbox
    // of the user belongs to it yet; the same request succeeds further down.
    const std::vector<Row> rows {
        { "no team given", "g1", QJsonObject {}, 400 },
        { "not the user's team", "g1", QJsonObject { { "team", "T1" } }, 400 },
        { "not an object", "g1", QJsonArray {}, 400 },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(call("POST", "/service/v1/contactGroups/" + row.group + "/share", row.body).status, row.status);
    }
    EXPECT_FALSE(demo().contactGroups.at("g1").contains("team"));

    // A mailbox of the user in team T1 makes T1 the user's.
    {
        std::lock_guard lock(state->mutex);
        // QJsonArray and QJsonObject are values, so accounts and first are copies. Each has to be
        // put back into its parent, or the change would never reach the stored user.
        QJsonObject &user = state->users.at("demo-user").user;
        QJsonArray accounts = user.value("accounts").toArray();
        QJsonObject first = accounts[0].toObject();
        first.insert("team", "T1");
        accounts[0] = first;
        user.insert("accounts", accounts);
    }
    // The team is valid by now, so the 404 can only mean the unknown group.
    EXPECT_EQ(call("POST", "/service/v1/contactGroups/nope/share", QJsonObject { { "team", "T1" } }).status, 404);
    const size_t before = historySize();
    const Answer shared = call("POST", "/service/v1/contactGroups/g1/share", QJsonObject { { "team", "T1" } });
    ASSERT_EQ(shared.status, 200);
    EXPECT_EQ(shared.json.toObject().value("team").toString(), "T1");
    EXPECT_EQ(demo().contactGroups.at("g1").value("team").toString(), "T1");
    EXPECT_EQ(historySize(), before + 1);
}

TEST_F(LocalServiceTest, AContactIsSharedOnlyWithATeamOfTheUserUnderTheTeamsKey)
{
    const QString email = "maya.okafor@northwind.invalid";
    // The same address gives two keys: own finds the user's record, and teamKey is where the
    // shared one has to appear.
    const QString own = localservice::DemoSeed::contactKey(QStringLiteral("demo-user"), email);
    const QString shareOwn = "/service/v2/contacts/" + own + "/share";
    const QString teamKey = localservice::DemoSeed::teamContactKey("T1", email);
    // A mailbox of the user in team T1 makes T1 the user's.
    {
        // Done before the rows run, so that each refusal below is due to its own fault and not to
        // a missing team; "no such contact" in particular has to get past the team check.
        std::lock_guard lock(state->mutex);
        QJsonObject &user = state->users.at("demo-user").user;
        QJsonArray accounts = user.value("accounts").toArray();
        QJsonObject first = accounts[0].toObject();
        first.insert("team", "T1");
        accounts[0] = first;
        user.insert("accounts", accounts);
    }
    struct Row {
        const char *name;
        QString path;
        QJsonValue body;
        int status;
    };
    const std::vector<Row> rows {
        { "no team given", shareOwn, QJsonObject {}, 400 },
        { "team not a text", shareOwn, QJsonObject { { "team", 7 } }, 400 },
        { "not the user's team", shareOwn, QJsonObject { { "team", "T2" } }, 400 },
        { "not an object", shareOwn, QJsonArray {}, 400 },
        { "no such contact", "/service/v2/contacts/nope/share", QJsonObject { { "team", "T1" } }, 404 },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        clearFrames();
        const size_t before = historySize();
        EXPECT_EQ(call("POST", row.path, row.body).status, row.status);
        // Looked up after every row, so a record written before the input was found wrong would
        // show at once.
        EXPECT_FALSE(demo().contacts.count(teamKey));
        EXPECT_EQ(historySize(), before) << "bad input changes nothing";
        EXPECT_TRUE(frames().empty());
    }

    clearFrames();
    const Answer shared = call("POST", shareOwn, QJsonObject { { "team", "T1" } });
    ASSERT_EQ(shared.status, 200);
    EXPECT_EQ(shared.json.toObject().value("team").toString(), "T1");
    // Sharing makes a second record under the team's key and answers with that one. The personal
    // record keeps its key and gains no team.
    EXPECT_EQ(shared.json.toObject().value("id").toString(), teamKey);
    EXPECT_EQ(shared.json.toObject().value("email").toString(), email);
    const localservice::UserRecords after = demo();
    // An ASSERT, because the at() below would throw if the record were missing.
    ASSERT_TRUE(after.contacts.count(teamKey));
    EXPECT_EQ(after.contacts.at(teamKey).value("fullName").toString(), "Maya Okafor");
    EXPECT_FALSE(after.contacts.at(own).contains("team")) << "the user's own record stays as it was";
    EXPECT_FALSE(frames().empty()) << "the change is announced";
    EXPECT_EQ(call("POST", "/service/v2/contacts/" + teamKey + "/share", QJsonObject { { "team", "T1" } }).status, 404)
        << "a team's record is not the user's to share";
}

TEST_F(LocalServiceTest, ContactWritesKeepTheClientsKeysAndApplyGroups)
{
    const QString kira = localservice::DemoSeed::contactKey(QStringLiteral("demo-user"), "kira.novak@tailspin.invalid");
    // newKey and teamKey come from the same address and must still be distinct, so the personal
    // and the team create below do not overwrite each other.
    const QString newKey = localservice::DemoSeed::contactKey(QStringLiteral("demo-user"), "new@x.io");
    const QString teamKey = localservice::DemoSeed::teamContactKey("T1", "new@x.io");
    struct Row {
        const char *name;
        QByteArray method;
        QString path;
        QJsonValue body;
        int status;
        QString id; // of the answer, when 200
        QStringList groups; // of the stored record after a 200
    };
    // The rows build on one another. The second personal create with the same address finds the
    // first record and adds to it, the groups are applied before one is removed, and the team
    // record has to exist before it is deleted.
    const std::vector<Row> rows {
        { "personal create", "POST", "/service/v2/contacts",
            QJsonObject { { "id", "forged" }, { "email", "new@x.io" }, { "givenName", "New" } }, 200, newKey, {} },
        { "team create", "POST", "/service/v2/contacts", QJsonObject { { "email", "new@x.io" }, { "team", "T1" } }, 200,
            teamKey, {} },
        { "create again changes the record", "POST", "/service/v2/contacts",
            QJsonObject { { "email", "new@x.io" }, { "fullName", "New One" } }, 200, newKey, {} },
        { "create without an address", "POST", "/service/v2/contacts", QJsonObject { { "givenName", "X" } }, 400, {},
            {} },
        { "create, not an object", "POST", "/service/v2/contacts", QJsonArray {}, 400, {}, {} },
        { "add groups", "POST", "/service/v2/contacts/" + kira + "/apply",
            QJsonObject { { "addGroups", QJsonArray { "g2", "g1" } } }, 200, kira, { "g1", "g2" } },
        { "remove a group", "POST", "/service/v2/contacts/" + kira + "/apply",
            QJsonObject { { "removeGroups", QJsonArray { "g1" } } }, 200, kira, { "g2" } },
        { "apply, ids not texts", "POST", "/service/v2/contacts/" + kira + "/apply",
            QJsonObject { { "addGroups", QJsonArray { 1 } } }, 400, {}, {} },
        { "apply, not a list", "POST", "/service/v2/contacts/" + kira + "/apply",
            QJsonObject { { "removeGroups", "g2" } }, 400, {}, {} },
        { "apply to an unknown contact", "POST", "/service/v2/contacts/nobody/apply",
            QJsonObject { { "addGroups", QJsonArray { "g1" } } }, 404, {}, {} },
        { "patch by key", "PATCH", "/service/v2/contacts/" + newKey, QJsonObject { { "givenName", "Renamed" } }, 200,
            newKey, {} },
        { "delete by key", "DELETE", "/service/v2/contacts/" + teamKey, {}, 200, {}, {} },
        { "delete again", "DELETE", "/service/v2/contacts/" + teamKey, {}, 404, {}, {} },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const size_t before = historySize();
        clearFrames();
        const Answer answer = call(row.method, row.path, row.body);
        EXPECT_EQ(answer.status, row.status);
        // Every accepted write adds exactly one entry, including a create that only changes an
        // existing record.
        EXPECT_EQ(historySize(), before + (row.status == 200 ? 1 : 0));
        EXPECT_EQ(frameNames().contains("ContactUpdated"), row.status == 200);
        // Refused rows and the deletion leave no record to compare, which their empty id marks.
        if (row.status != 200 || row.id.isEmpty())
            continue;
        EXPECT_EQ(answer.json.toObject().value("id").toString(), row.id);
        const QJsonObject stored = demo().contacts.at(row.id);
        if (row.path.endsWith("/apply")) {
            QStringList groups;
            for (const QJsonValue &id : stored.value("groups").toArray())
                groups << id.toString();
            // The comparison minds the order: "g2", "g1" were sent, and the stored list reads g1,
            // g2.
            EXPECT_EQ(groups, row.groups);
        }
    }
    const localservice::UserRecords records = demo();
    EXPECT_EQ(records.contacts.at(newKey).value("givenName").toString(), "Renamed");
    // The name from the second create outlives the later patch, which sent only givenName: a patch
    // merges fields and does not replace the record.
    EXPECT_EQ(records.contacts.at(newKey).value("fullName").toString(), "New One");
    EXPECT_FALSE(records.contacts.at(newKey).contains("team"));
    // Deleting the team's record left the personal one for the same address in place, as the lines
    // above read it afterwards.
    EXPECT_FALSE(records.contacts.count(teamKey));
    EXPECT_FALSE(records.contacts.count("forged"));
}

TEST_F(LocalServiceTest, EnrichmentIsAnsweredForTheDemoAddressesOnly)
{
    ASSERT_EQ(demo().enrichedContacts.size(), 12u);
    // The address is sent with capitals and an escaped @, yet finds the profile stored in lower
    // case.
    const Answer kira = call("GET", "/service/v1/enrichedContacts/Kira.Novak%40tailspin.invalid");
    ASSERT_EQ(kira.status, 200);
    const QJsonObject profile = kira.json.toObject();
    EXPECT_EQ(profile.value("email").toString(), "kira.novak@tailspin.invalid");
    EXPECT_FALSE(profile.value("organization").toString().isEmpty());
    EXPECT_FALSE(profile.value("organizationTitle").toString().isEmpty());
    EXPECT_FALSE(profile.value("bio").toString().isEmpty());
    EXPECT_FALSE(profile.value("socialMedia").toArray().isEmpty());
    // An address without a profile, a known one followed by an escaped slash and dots, and a text
    // that is no address are all simply not found.
    for (const char *path : { "nobody%40x.io", "kira.novak%40tailspin.invalid%2F..", "a%2Fb" })
        EXPECT_EQ(call("GET", QStringLiteral("/service/v1/enrichedContacts/") + path).status, 404) << path;
}

TEST_F(LocalServiceTest, AnImportedAddressBookJoinsThePersonalContactsAndItsGroup)
{
    // Uploading takes two steps: the service first names the file, then the bytes are put under
    // that name. The returned name is what the import expects as "cloudFile".
    const auto uploaded = [this](const QByteArray &bytes) {
        const QString name = call("POST", "/service/v1/uploads/url", QJsonObject { { "type", "application/json" } })
                                 .json.toObject()
                                 .value("cloudFile")
                                 .toString();
        // Sent as raw bytes and not through call(), because some cases need content that is not
        // JSON.
        HttpRequest put = request("PUT", "/service/uploads/" + name);
        put.body = bytes;
        // EXPECT and not ASSERT: a failing ASSERT returns without a value, which a lambda
        // returning a QString does not allow.
        EXPECT_EQ(send(put).status, 200);
        return name;
    };
    const QString kira = localservice::DemoSeed::contactKey(QStringLiteral("demo-user"), "kira.novak@tailspin.invalid");
    const QString newKey = localservice::DemoSeed::contactKey(QStringLiteral("demo-user"), "ann@x.io");
    // One new address with capitals and a team that must be dropped, and one that the user already
    // has, so the import has to both create and update.
    const QString book = uploaded(R"([{"email": "Ann@X.io", "givenName": "Ann", "team": "T9"},
        {"email": "kira.novak@tailspin.invalid", "givenName": "Kira"}])");
    struct Row {
        const char *name;
        QJsonObject body;
        int status;
    };
    // The uploads run while this list is built, before any row takes its history size, so they do
    // not count as changes. The same book is first refused with an unknown group and then
    // imported, so a refusal must leave the file usable.
    const std::vector<Row> rows {
        { "not a JSON array", QJsonObject { { "cloudFile", uploaded("{\"email\": \"a@x.io\"}") } }, 400 },
        { "not JSON", QJsonObject { { "cloudFile", uploaded("\x89PNG garbage") } }, 400 },
        { "an element without address", QJsonObject { { "cloudFile", uploaded(R"([{"givenName": "A"}])") } }, 400 },
        { "no such file", QJsonObject { { "cloudFile", "missing" } }, 400 },
        { "no such group", QJsonObject { { "cloudFile", book }, { "group", "nope" } }, 400 },
        { "an empty book", QJsonObject { { "cloudFile", uploaded("[]") } }, 200 },
        { "into a group", QJsonObject { { "cloudFile", book }, { "group", "g2" } }, 200 },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const size_t before = historySize();
        clearFrames();
        EXPECT_EQ(call("POST", "/service/v3/contacts/upload", row.body).status, row.status);
        // The book of two addresses adds two entries. An empty book is accepted with 200 but
        // changes nothing, so it leaves no entry and sends no frame.
        const size_t added = QString(row.name) == "into a group" ? 2 : 0;
        EXPECT_EQ(historySize(), before + added);
        EXPECT_EQ(frameNames().contains("ContactUpdated"), added > 0);
    }
    const localservice::UserRecords records = demo();
    const QJsonObject ann = records.contacts.at(newKey);
    EXPECT_EQ(ann.value("email").toString(), "ann@x.io");
    EXPECT_EQ(ann.value("groups").toArray(), QJsonArray { "g2" });
    EXPECT_FALSE(ann.contains("team")) << "an import is personal";
    // Only membership is checked for Kira, since an existing contact may already be in other
    // groups; Ann is new, so her list must be exactly g2.
    EXPECT_TRUE(records.contacts.at(kira).value("groups").toArray().contains("g2"));
    EXPECT_EQ(records.contacts.at(kira).value("givenName").toString(), "Kira");
}
