// Contact notes: the record, its key for each kind of contact, the writes
// under the contact's key at the local service (scripted failures where it
// would not fail by itself), the thread the answers are handled on, and the
// notes read for one contact.
#include "ContactStoresFixture.h"

#include "support/LogCapture.h"
#include "support/Outcome.h"
#include "support/QueueWait.h"

#include "Base/Network/API.h"
#include "Base/Store/Cache.h"
#include "localservice/DemoSeed.h"

#include <QJsonDocument>
#include <QThread>

#include <thread>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Waits for the stream to end, then hands the finished outcome to the caller. Unlike
// runGroupStream it does not drain a queue afterwards.
template<class T> std::unique_ptr<Outcome<T>> runNoteStream(const Observable<T> &stream)
{
    auto outcome = std::make_unique<Outcome<T>>();
    outcome->subscribe(stream);
    EXPECT_TRUE(outcome->waitForEnd());
    return outcome;
}

// Writes to the store file directly, so there is no request and no note event; the tests clear
// noteEvents before calling it and still expect to see nothing from it.
ContactNote storedNote(const QString &id, const QString &contact, const QString &body = "kept")
{
    ContactNote note;
    note.id = id;
    note.contact = contact;
    note.body = body;
    EXPECT_TRUE(Cache::sharedInstance().save(note)) << id.toStdString();
    return note;
}

class ContactNoteStoreTest : public ContactStoresFixture {
protected:
    // A demo contact the service keeps, under the key the client computes.
    Contact kira = Contact::withEmail("kira.novak@tailspin.invalid");
    // Computed by the service's seed code and not by Contact, so a note whose key equals it shows
    // that client and service agree on how the key is made.
    QString kiraKey = localservice::DemoSeed::contactKey("demo-user", "kira.novak@tailspin.invalid");
};

} // namespace

TEST_F(ContactNoteStoreTest, ANewNoteTakesTheContactsKeyForTheKind)
{
    Contact shared = Contact::withEmail("a@x.io");
    // The contact's team differs from the current team T1 set on the next line, so the key shows
    // which of the two is used.
    shared.team = "T9";
    setCurrentTeam("T1");
    struct Case {
        const char *name;
        // A reference, so the contacts must live as long as the table; shared and the fixture's
        // kira both do.
        const Contact &contact;
        ContactType type;
        QString key;
    };
    // The personal row is checked against the service's key. The last row expects the key that
    // shared gives when no type is named, so a computed note follows the contact itself.
    const std::vector<Case> cases {
        { "personal", kira, ContactType::personal, kiraKey },
        { "team", kira, ContactType::team, kira.idHash(ContactType::team) },
        { "computed, contact of a team", shared, ContactType::computed, shared.idHash(std::nullopt) },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        const ContactNote note("<p>Hi</p>", test.contact, test.type);
        EXPECT_EQ(note.contact, test.key);
        EXPECT_EQ(note.body, "<p>Hi</p>");
        EXPECT_TRUE(note.id.isEmpty());
        // The kind affects the key alone: even a team note starts without a team, a user or an id.
        EXPECT_EQ(note.team, std::nullopt);
        EXPECT_TRUE(note.user.isEmpty());
        EXPECT_FALSE(note.isNew);
    }
    // The team key ends in T and differs from the personal one, so notes of the two kinds are kept
    // apart under one contact.
    EXPECT_TRUE(cases[1].key.endsWith('T'));
    EXPECT_NE(cases[1].key, kiraKey);
}

TEST_F(ContactNoteStoreTest, JsonCarriesNeitherContactUserNorDatesAndTheStoredFormKeepsThem)
{
    const ContactNote note(QJsonDocument::fromJson(R"({"id":"n1","body":"<b>x</b>","contact":"K1U","user":"u7",
        "team":"T1","created":"2026-10-02T09:00:00.000Z","updated":"2026-10-03T09:00:00.000Z"})")
                               .object());
    EXPECT_EQ(note.contact, "K1U");
    EXPECT_EQ(note.user, "u7");
    // contact, user and both dates were read from the JSON but are not written back.
    EXPECT_EQ(note.json(), QJsonObject({ { "id", "n1" }, { "body", "<b>x</b>" }, { "team", "T1" } }));
    // An empty id is still written, while an unset team leaves no key.
    EXPECT_EQ(ContactNote("b", kira, ContactType::personal).json(), QJsonObject({ { "id", "" }, { "body", "b" } }));

    ASSERT_TRUE(Cache::sharedInstance().save(note));
    EXPECT_EQ(notes->fetch(QStringLiteral("n1")), note);

    // Wrong kinds fall back quietly: the number as body and the null contact become empty strings,
    // and the number as team means no team.
    const ContactNote odd(QJsonDocument::fromJson(R"({"id":"n2","body":5,"contact":null,"team":1})").object());
    EXPECT_TRUE(odd.body.isEmpty());
    EXPECT_TRUE(odd.contact.isEmpty());
    EXPECT_EQ(odd.team, std::nullopt);
}

TEST_F(ContactNoteStoreTest, SavePostsUnderTheContactThenPatchesAndAnnouncesOnTheMainThread)
{
    // Called from a worker thread: the answers are still handled on the main one.
    std::unique_ptr<Outcome<ContactNote>> created;
    // The outcome is created and subscribed on the worker. join comes before the wait, so created
    // is set and the worker is gone by the time the main thread waits for the answer.
    std::thread([&] {
        created = std::make_unique<Outcome<ContactNote>>();
        created->subscribe(notes->save(ContactNote("<p>Call back</p>", kira, ContactType::personal)));
    }).join();
    ASSERT_TRUE(created->waitForEnd());
    ASSERT_EQ(created->values().size(), 1u);
    // The answer arrives on the thread running this test, although the subscription was made on
    // the worker that has ended.
    EXPECT_EQ(created->thread(), QThread::currentThread());
    ContactNote note = created->values()[0];
    ASSERT_FALSE(note.id.isEmpty());
    EXPECT_EQ(note.contact, kiraKey);
    EXPECT_EQ(note.user, "demo-user");
    EXPECT_EQ(requestLines(), QStringList { "POST /service/v2/contacts/" + kiraKey + "/notes" });
    // The contact's key travels in the path and not in the body, and the id is sent empty because
    // the service assigns it.
    EXPECT_EQ(service.requests().back().json.toObject(), QJsonObject({ { "id", "" }, { "body", "<p>Call back</p>" } }));

    note.body = "<p>Called</p>";
    // The note now has an id, so save turns to PATCH under the same contact key.
    std::unique_ptr<Outcome<ContactNote>> changed = runNoteStream(notes->save(note));
    ASSERT_EQ(changed->values().size(), 1u);
    EXPECT_EQ(requestLines().last(), "PATCH /service/v2/contacts/" + kiraKey + "/notes/" + note.id);
    EXPECT_EQ(notes->fetch(note.id)->body, "<p>Called</p>");
    EXPECT_EQ(serviceNotes().at(note.id).value("body").toString(), "<p>Called</p>");
    EXPECT_EQ(serviceNotes().at(note.id).value("contact").toString(), kiraKey);

    // Two saves make four events, not two. ANewerStoredCopyIsKeptWhileUpdatedStillGoesOut shows a
    // save whose answer is not stored announcing a single updated, so listeners must cope with
    // repeats for one note.
    EXPECT_EQ(noteEvents.lines(),
        QStringList({ "created " + note.id, "updated " + note.id, "updated " + note.id, "updated " + note.id }));
    EXPECT_TRUE(noteEvents.allOnMain());
    EXPECT_EQ(history(), QStringList({ "contactNote new " + note.id, "contactNote updated " + note.id }));

    // The listing the first sync reads holds the note.
    bool listed = false;
    // Id and user must match on the same record; two different records matching one each would not
    // do.
    for (const auto &[id, record] : serviceNotes())
        listed = listed || (id == note.id && record.value("user") == "demo-user");
    EXPECT_TRUE(listed);
}

TEST_F(ContactNoteStoreTest, ANewerStoredCopyIsKeptWhileUpdatedStillGoesOut)
{
    ContactNote newer = storedNote("n1", kiraKey, "newer here");
    // Dated later than the scripted answer: 1 January 2030 against 1 December 2026. That
    // difference decides which copy the store keeps.
    newer.updatedDate = QDateTime(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC);
    // The result is replaced because storedNote already saved n1; the write just gives that row
    // its later date.
    ASSERT_EQ(Cache::sharedInstance().write(newer), Cache::SaveResult::replaced);
    service.expect("PATCH", "/service/v2/contacts/" + kiraKey + "/notes/n1")
        .reply(200,
            QJsonObject { { "id", "n1" }, { "body", "older answer" }, { "contact", kiraKey },
                { "updated", "2026-12-01T12:00:00.000Z" } });

    std::unique_ptr<Outcome<ContactNote>> outcome = runNoteStream(notes->save(newer));

    ASSERT_EQ(outcome->values().size(), 1u);
    EXPECT_EQ(outcome->values()[0].body, "older answer") << "the caller gets the answer";
    EXPECT_EQ(notes->fetch(QStringLiteral("n1"))->body, "newer here");
    // The event goes out although the stored note did not change, so an updated event does not
    // mean that the stored copy now equals the answer.
    EXPECT_EQ(noteEvents.lines(), QStringList { "updated n1" });
}

TEST_F(ContactNoteStoreTest, FailedOrMalformedSavesStoreAndAnnounceNothing)
{
    const QString path = "/service/v2/contacts/" + kiraKey + "/notes";
    struct Case {
        const char *name;
        std::optional<HttpReply> reply; // none: the local service answers
        QString contact;
        const char *logged; // what the system log says, if anything
    };
    // The first row uses a key the service does not know, so its own 404 answers. The last has no
    // key at all, so no path can be built and the save fails without a request or a log message.
    const std::vector<Case> cases {
        { "404, the service has no such contact", std::nullopt, "0000000000000000ffffffffffffffffU",
            "Status Code: 404" },
        { "500", HttpReply::json(500, QJsonObject { { "error", "down" } }), kiraKey, "Status Code: 500" },
        { "not an object", HttpReply::json(200, QJsonValue("n1")), kiraKey, nullptr },
        { "without an id", HttpReply::json(200, QJsonObject { { "body", "x" } }), kiraKey, "without an id" },
        { "no contact key", std::nullopt, "", nullptr },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        std::optional<ExpectLog> logged;
        if (test.logged)
            logged.emplace("orvanta.system", test.logged);
        // Set up for the three rows with a scripted answer; the other two must not leave an
        // expectation waiting.
        if (test.reply)
            service.expect("POST", path).reply(*test.reply);
        ContactNote note;
        // A large body: 5 * 1024 * 1024 / 16 is 327680 characters. The first six are replaced by
        // the six of the html tag, so the length stays the same.
        note.body = QString(5 * 1024 * 1024 / 16, QChar('x')).replace(0, 6, "<html>");
        note.contact = test.contact;
        std::unique_ptr<Outcome<ContactNote>> outcome = runNoteStream(notes->save(note));
        EXPECT_TRUE(outcome->error());
        EXPECT_TRUE(outcome->values().empty());
    }
    // Five rows, of which four reach the service.
    EXPECT_EQ(service.requestCount(), 4) << "no request without a key";
    EXPECT_EQ(notes->count(), 0);
    EXPECT_TRUE(noteEvents.lines().isEmpty());
    EXPECT_TRUE(service.verify());
}

TEST_F(ContactNoteStoreTest, DeleteUsesTheStoredNotesKeyAndKeepsTheNoteOnFailure)
{
    struct Case {
        const char *name;
        QString id;
        std::optional<QString> storedKey; // none: not stored
        std::optional<int> scripted;
        bool done;
        bool requested;
    };
    // The path needs the contact's key, which is read from the stored note. A note that is not
    // stored therefore completes at once without a request, while one stored without a key fails.
    // A 404 counts as deleted.
    const std::vector<Case> cases {
        { "a demo note", "n1", kiraKey, std::nullopt, true, true },
        { "not stored", "n2", std::nullopt, std::nullopt, true, false },
        { "404", "gone", kiraKey, 404, true, true },
        { "500", "n3", kiraKey, 500, false, true },
        { "stored without a key", "n4", QString(), std::nullopt, false, false },
        { "an id with a slash", "a/../b", kiraKey, 404, true, true },
        { "an id of dots", "..", kiraKey, std::nullopt, false, false },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        noteEvents.clear();
        const int before = service.requestCount();
        // Tests whether the optional is set, not its text, so the row with an empty key still
        // stores a note.
        if (test.storedKey)
            storedNote(test.id, *test.storedKey);
        // The id is percent-encoded to match the path as sent: a/../b becomes a%2F..%2Fb.
        if (test.scripted)
            service.expect("DELETE", "/service/v2/contacts/" + kiraKey + "/notes/" + QUrl::toPercentEncoding(test.id))
                .reply(*test.scripted);
        std::optional<ExpectLog> logged;
        // Both scripted statuses, 404 and 500, are logged, even where the 404 counts as done. The
        // id of dots logs its own message, since no request is made.
        if (test.scripted)
            logged.emplace("orvanta.system", "Request Url: DELETE");
        else if (test.id == "..")
            logged.emplace("orvanta.system", "dot segment");

        std::unique_ptr<Outcome<Empty>> outcome = runNoteStream(notes->delete_(test.id));

        EXPECT_EQ(outcome->completed(), test.done);
        // A note is left exactly when it was stored and the delete failed.
        EXPECT_EQ(notes->fetch(test.id).has_value(), test.storedKey && !test.done);
        // Deleting a note that was not stored succeeds silently: nothing was removed, so nothing
        // is announced.
        EXPECT_EQ(
            noteEvents.lines(), test.done && test.storedKey ? QStringList { "deleted " + test.id } : QStringList());
        EXPECT_EQ(service.requestCount() - before, test.requested ? 1 : 0);
        if (test.requested) {
            EXPECT_EQ(service.requests().back().target,
                "/service/v2/contacts/" + kiraKey.toLatin1() + "/notes/" + API::pathSegment(test.id).toLatin1());
        }
        // These rows have a deleted event to judge; in the others the list is empty.
        if (test.requested && test.done) {
            EXPECT_TRUE(noteEvents.allOnMain());
        }
    }
    EXPECT_FALSE(serviceNotes().count("n1"));
    // The 500 was scripted, so the demo state was not touched and n3 is still there.
    EXPECT_TRUE(serviceNotes().count("n3"));
    // The rows answered 404 were scripted too and leave no history; n1 is the one note the service
    // itself deleted.
    EXPECT_EQ(history(), QStringList { "contactNote deleted n1" });
    EXPECT_TRUE(service.verify());
}

TEST_F(ContactNoteStoreTest, FetchReadsThePersonalAndTheTeamNotesOfAContact)
{
    Contact teamContact = Contact::withEmail("a@x.io");
    teamContact.team = "T1";
    // Without a type the key follows the contact's own team, here T1. The line below asks for the
    // personal key of the same contact, and the two must differ for the test to mean anything.
    const QString teamKey = teamContact.idHash(std::nullopt);
    const QString personalKey = teamContact.idHash(ContactType::personal);
    ASSERT_NE(teamKey, personalKey);
    storedNote("t1", teamKey);
    storedNote("p1", personalKey);
    storedNote("o1", Contact::withEmail("other@x.io").idHash(std::nullopt));
    storedNote("k1", kiraKey);
    storedNote("e1", "");

    const auto ids = [](const std::vector<ContactNote> &found) {
        QStringList list;
        for (const ContactNote &note : found)
            list << note.id;
        list.sort();
        return list;
    };
    // A contact with a team gets the notes under both of its keys.
    EXPECT_EQ(ids(notes->fetch(teamContact)), QStringList({ "p1", "t1" }));
    // The same address without a team: the personal key is the same, so p1 is found, but t1 is out
    // of reach.
    Contact personal = Contact::withEmail("a@x.io");
    EXPECT_EQ(ids(notes->fetch(personal)), QStringList { "p1" });
    EXPECT_EQ(ids(notes->fetch(kira)), QStringList { "k1" });
}
