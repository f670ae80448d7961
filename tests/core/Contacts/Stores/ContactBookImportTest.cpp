// The address-book import over a real store file, the contact store and the
// service double serving the local service's demo state: the records made of
// each address, the uploaded file and the import request, refusals and
// failures published once, and a second import silencing the first.
#include "ContactStoresFixture.h"

#include "support/LogCapture.h"
#include "support/QtPrinters.h"
#include "support/Wait.h"

#include "Base/Network/API.h"
#include "Base/Store/Cache.h"
#include "Contacts/ContactBookStore.h"
#include "Contacts/ContactStore.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <atomic>

using namespace orvanta;
using namespace orvanta::test;

namespace {

using Case = ContactBookStoreAction::Case;

// Answers as scripted and counts the questions.
class ScriptedAddressBook : public AddressBookSource {
public:
    // Passed straight to the completion in requestAccess;
    // RefusalsAndFailuresArePublishedOnceAndKeepWhatWasSaved sets it per row.
    bool grants = true;
    // Decides what a refusal leads to: with false the importer's status goes back to needAccess,
    // with true it becomes denied and a later import does not ask again.
    bool remembers = false;
    VCardReader::Result book;
    // Runs over the whole test and is not reset between table rows, so an expected value has to
    // add up every request made so far.
    std::atomic<int> asked { 0 };

    // The completion runs before this call returns, so whatever the importer does on the answer
    // starts inside its own request for access.
    void requestAccess(std::function<void(bool)> completion) override
    {
        ++asked;
        completion(grants);
    }
    VCardReader::Result people() override { return book; }
    bool remembersDecision() const override { return remembers; }
};

class ContactBookImportTest : public ContactStoresFixture {
protected:
    void SetUp() override
    {
        // The base has to be set up first, because the stores created below are built on the
        // fixture's bus.
        ContactStoresFixture::SetUp();
        contacts = ContactStore::create(ModelStoreDependencies::standard(), bus);
        // The importer receives a bare pointer to the contact store, so contacts has to outlive
        // importer. TearDown and the order of the member declarations both keep to that.
        importer = ContactBookStore::create({ .api = API::create(), .contacts = contacts.get() });
        source = std::make_shared<ScriptedAddressBook>();
        importer->setAddressBookSource(source);
        // The handler captures the fixture and is tied to importer->forever(), so the importer
        // must be gone before the fixture's members are. It is registered before a test starts an
        // import, so no action is missed.
        importer
            ->subscribeNext([this](const ContactBookStoreAction &action) {
                switch (action.kind()) {
                case Case::progress:
                    actions.add("progress");
                    return;
                case Case::error:
                    // A refusal becomes the bare word denied, while other errors keep their
                    // description, so a table row can tell a book that could not be read from a
                    // lack of access.
                    actions.add(
                        action.error()->is<AccessError>() ? "denied" : "error " + action.error()->description());
                    return;
                case Case::completed:
                    actions.add("completed");
                    return;
                }
            })
            .addTo(importer->forever());
    }
    void TearDown() override
    {
        // Drops the importer, and with it this fixture's hold on a running import, before the base
        // takes down what it works with.
        importer.reset();
        ContactStoresFixture::TearDown();
    }

    // The published actions once the import has ended, progress reports
    // folded into one line.
    QStringList outcome()
    {
        // An import counts as ended once the last line is something other than progress. Lines
        // left from an earlier import would satisfy this at once, so a test that imports again
        // must call actions.clear() first.
        EXPECT_TRUE(waitFor([&] {
            const QStringList lines = actions.lines();
            return !lines.isEmpty() && lines.last() != "progress";
        }));
        QStringList lines = actions.lines();
        // Turns progress, progress, completed into progress, completed. It would fold two
        // completed lines into one as well, which is why ASecondImportSilencesTheFirst counts the
        // raw lines.
        lines.removeDuplicates();
        return lines;
    }
    std::optional<QJsonObject> importBody() const
    {
        // Returns the body of the first matching request, so it suits tests that upload once.
        for (const HttpRequest &request : service.requests()) {
            if (request.path == "/service/v3/contacts/upload")
                return request.json.toObject();
        }
        return std::nullopt;
    }
    QByteArray uploadedFile(const QString &name) const
    {
        // The upload map belongs to the service's state and is read under its mutex. The caller
        // must not hold that mutex already.
        std::lock_guard lock(state->mutex);
        return state->uploads.at(name);
    }
    static ContactGroup partners()
    {
        ContactGroup group(QStringLiteral("Suppliers"));
        group.id = QStringLiteral("g2");
        return group;
    }
    // Counts contacts of every type, so one address can give more than one: the last row of the
    // failure table expects 2.
    static qint64 storedContacts() { return Cache::sharedInstance().count(Query { .entity = Contact::entityName() }); }

    std::shared_ptr<ContactStore> contacts;
    std::shared_ptr<ContactBookStore> importer;
    std::shared_ptr<ScriptedAddressBook> source;
    Published actions;
};

} // namespace

TEST_F(ContactBookImportTest, EachAddressBecomesARecordUploadedAndImportedIntoTheGroup)
{
    // The three people have none, two and one address, which should give 0 + 2 + 1 = 3 records.
    source->book.people = {
        { "Nora", "Quill", "", {} },
        { "Ivo", "Brandt", "K", { "Ivo@Brandt.example", "ivo.work@brandt.example" } },
        { "", "Solo", "", { "solo@x.example" } },
    };
    importer->getContacts(partners());
    EXPECT_EQ(outcome(), QStringList({ "progress", "completed" }));

    // Runs the conversion again on the same people to check names and order directly, apart from
    // what was stored or uploaded. Index 0 and 1 are Ivo's two addresses, index 2 is Solo.
    const std::vector<Contact> made = ContactBookStore::records(source->book.people);
    ASSERT_EQ(made.size(), 3u) << "no address, no record; two addresses, two records";
    EXPECT_EQ(made[0].email, "ivo@brandt.example");
    EXPECT_EQ(made[0].fullName, "Ivo K Brandt");
    EXPECT_EQ(made[1].familyName, "Brandt");
    EXPECT_EQ(made[2].givenName, "");

    const std::optional<QJsonObject> body = importBody();
    ASSERT_TRUE(body);
    // QJsonObject returns its keys sorted, so the expected list is alphabetical and does not
    // reflect the order of writing.
    EXPECT_EQ(body->keys(), QStringList({ "cloudFile", "group" }));
    EXPECT_EQ(body->value("group").toString(), "g2");
    const QByteArray file = uploadedFile(body->value("cloudFile").toString());
    EXPECT_TRUE(file.contains("\n    ")) << "pretty-printed";
    QStringList uploaded;
    for (const QJsonValue &contact : QJsonDocument::fromJson(file).array())
        uploaded << contact.toObject().value("email").toString();
    // The order is checked too: the file follows the book, and one person's addresses stay in the
    // order given.
    EXPECT_EQ(uploaded, QStringList({ "ivo@brandt.example", "ivo.work@brandt.example", "solo@x.example" }));
    EXPECT_TRUE(Cache::sharedInstance().count(Query { .entity = Contact::entityName(),
        .parameters = QueryParameters { { "email", "ivo.work@brandt.example" }, { "type", "generated" } } }));

    // uploadedFile locks this same mutex, so the lock is taken here, after that helper has
    // returned.
    std::lock_guard lock(state->mutex);
    // This local name hides the fixture's service double for the rest of the test; here it means
    // the demo user's contacts at the service.
    const auto &service = state->users.at("demo-user").contacts;
    const auto imported = std::find_if(service.begin(), service.end(),
        [](const auto &entry) { return entry.second.value("email").toString() == "solo@x.example"; });
    ASSERT_NE(imported, service.end());
    EXPECT_EQ(imported->second.value("groups").toArray(), QJsonArray { "g2" });
}

TEST_F(ContactBookImportTest, AnEmptyBookUploadsAnEmptyArrayAndWithoutGroupOnlyTheFile)
{
    // Calls upload directly, so neither the access question nor the reading of the book takes
    // part.
    importer->upload({}, std::nullopt);
    EXPECT_EQ(outcome(), QStringList({ "progress", "completed" }));
    const std::optional<QJsonObject> body = importBody();
    ASSERT_TRUE(body);
    EXPECT_EQ(body->keys(), QStringList { "cloudFile" });
    const QJsonDocument file = QJsonDocument::fromJson(uploadedFile(body->value("cloudFile").toString()));
    // An empty or unreadable file would parse to a null document, which also has an empty array().
    // The isArray check tells the two apart.
    EXPECT_TRUE(file.isArray());
    EXPECT_TRUE(file.array().isEmpty());
}

TEST_F(ContactBookImportTest, RefusalsAndFailuresArePublishedOnceAndKeepWhatWasSaved)
{
    struct Row {
        const char *name;
        bool grants;
        bool remembers;
        // When set, the book reports this error and holds no people.
        std::optional<QString> readError;
        int importStatus; // 0: served by the local service
        QStringList outcome;
        AccessStatus after;
        qint64 stored;
    };
    const std::vector<Row> rows {
        { "refused by a file dialog", false, false, std::nullopt, 0, { "denied" }, AccessStatus::needAccess, 0 },
        { "refused for good", false, true, std::nullopt, 0, { "denied" }, AccessStatus::denied, 0 },
        { "a book that cannot be read", true, false, "The file holds no vCard.", 0,
            { "error edgecase: The file holds no vCard." }, AccessStatus::needAccess, 0 },
        { "the import answered 500", true, true, std::nullopt, 500, { "progress", "error" }, AccessStatus::granted,
            2 }, // the record and its computed record
    };
    // The rows share one importer, one store file and one action list, so each pass first puts
    // back whatever the previous row changed.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        source->grants = row.grants;
        source->remembers = row.remembers;
        source->book = {};
        source->book.people = { { "A", "B", "", { "a@b.example" } } };
        source->book.error = row.readError;
        if (row.readError)
            source->book.people.clear();
        // Without this the denied status left by the second row would carry over, and the third
        // row would end in a refusal before its book was read.
        importer->setStatus(AccessStatus::needAccess);
        ASSERT_TRUE(Cache::sharedInstance().delete_(Query { .entity = Contact::entityName() }));
        // Otherwise outcome() would see the previous row's closing line and return before this
        // import ends.
        actions.clear();
        // Declared in the loop body so that the expectation lasts until the row's checks are done
        // and ends before the next row.
        std::optional<ExpectLog> logged;
        if (row.readError || row.importStatus)
            logged.emplace("orvanta.system", row.readError ? "could not be read" : "");
        if (row.importStatus)
            service.expect("POST", "/service/v3/contacts/upload").reply(row.importStatus);
        importer->getContacts(partners());
        QStringList seen = outcome();
        // The description of a failed request is cut away, so the row states only that progress
        // was followed by one error.
        if (row.importStatus && seen.size() == 2 && seen[1].startsWith("error"))
            seen[1] = "error";
        EXPECT_EQ(seen, row.outcome);
        EXPECT_EQ(importer->status(), row.after);
        // In the last row the single address leaves two contacts behind although the import
        // request failed; the failure does not roll the save back.
        EXPECT_EQ(storedContacts(), row.stored) << "saved before anything leaves";
    }

    // A lasting refusal is not asked again.
    source->grants = false;
    source->remembers = true;
    importer->setStatus(AccessStatus::needAccess);
    importer->getContacts(partners());
    importer->getContacts(partners());
    // The four rows asked once each, and of the two imports above only the first asked: 4 + 1 = 5.
    EXPECT_EQ(source->asked.load(), 5);
}

TEST_F(ContactBookImportTest, ASecondImportSilencesTheFirst)
{
    source->book.people = { { "A", "B", "", { "first@x.example" } } };
    // Both answers are held back, so the first import is still waiting for its answer when the
    // second one starts.
    ServiceExpectation held = service.expect("POST", "/service/v3/contacts/upload").reply(200, "{}").times(2).held();
    importer->getContacts(partners());
    // The first request has to reach the service before the second import begins; otherwise there
    // might be no request in flight to overtake.
    ASSERT_TRUE(waitFor([&] { return held.calls() == 1; }));
    source->book.people = { { "C", "D", "", { "second@x.example" } } };
    // Drops the first import's progress lines, so what outcome() sees comes after the second
    // import was called.
    actions.clear();
    importer->getContacts(partners());
    ASSERT_TRUE(waitFor([&] { return held.calls() == 2; }));
    held.release();
    EXPECT_EQ(outcome(), QStringList({ "progress", "completed" }));
    // Waits for either sign that the first import is settled: its request was abandoned, or a
    // second completed appeared. Counting at once could pass merely because a late answer had not
    // arrived yet.
    ASSERT_TRUE(waitFor([&] { return service.abandonedCount() >= 1 || actions.lines().count("completed") > 1; }));
    EXPECT_EQ(actions.lines().count("completed"), 1) << "the first import's answer is never published";
}
