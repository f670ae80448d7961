// The contacts screen over three contacts of its own, on the shared contact
// stores on a real store file and the service double with the demo state:
// searching as the user types, narrowing to a group, pausing while hidden,
// and an import's failures told in an alert with the button given back.
#include "ContactsScreenFixture.h"

#include "contacts/VCardAddressBook.h"
#include "controls/Button.h"
#include "kit/Key.h"

#include "support/LogCapture.h"
#include "support/QtPrinters.h"
#include "support/widgets/ModalDialogs.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace orvanta::test {
namespace {

// Answers an import from two fields that a test sets before it clicks. The completion runs inside
// requestAccess, before that call returns, so no permission prompt or file is involved and the
// outcome depends on grants and book alone.
class ScriptedBook : public AddressBookSource {
public:
    bool grants = true;
    VCardReader::Result book;
    void requestAccess(std::function<void(bool)> completion) override { completion(grants); }
    VCardReader::Result people() override { return book; }
    bool remembersDecision() const override { return false; }
};

// Builds a contact as stored for the user. The given name is the text before the first space, so
// "Kim Lee" gives "Kim", and the id is derived from the address, so two contacts with one address
// would share an id. Groups are listed by id ("gf"), not by name ("Friends").
Contact personal(const QString &email, const QString &name, QStringList groups = {})
{
    Contact contact;
    contact.type = ContactType::personal;
    contact.patchLevel = ContactPatchLevel::personal;
    contact.email = email;
    contact.givenName = name.section(' ', 0, 0);
    contact.fullName = name;
    contact.groups = std::move(groups);
    contact.id = email + "-personal";
    return contact;
}

class ContactsPageTest : public ContactsScreenTest {
protected:
    // The base SetUp asks this while it prepares the stores. With the demo contacts left out, the
    // three saved below are the whole list, which the exact row comparisons rely on.
    bool storesDemoContacts() const override { return false; }
    void SetUp() override
    {
        // The base must run first: it makes the stores and signs the demo user in, and the saves
        // below need both.
        ContactsScreenTest::SetUp();
        ContactGroup friends(QStringLiteral("Friends"));
        friends.id = QStringLiteral("gf");
        ASSERT_TRUE(Cache::sharedInstance().save(friends));
        for (const Contact &contact : { personal("kim@x.io", "Kim Lee", { "gf" }), personal("ana@x.io", "Ana Ruiz"),
                 personal("kit@y.io", "Kit Moss", { "gf" }) })
            ASSERT_TRUE(Cache::sharedInstance().save(contact));
        // The test keeps its own pointer to the source, so it can change the answers between two
        // imports while the store goes on using the same object.
        book = std::make_shared<ScriptedBook>();
        ContactBookStore::instance().setAddressBookSource(book);
        showPage(900, 500);
    }
    // Waits until the addresses match in order and the table has as many rows as the data source.
    // Each try moves virtual time on by one frame, because timers on the virtual clock would
    // otherwise never come due and the wait could not succeed.
    bool showsRows(const QStringList &wanted)
    {
        return waitFor([&] {
            run(16ms);
            return rows() == wanted && page->tableView()->numberOfRows() == wanted.size();
        });
    }

    std::shared_ptr<ScriptedBook> book;
};

} // namespace

TEST_F(ContactsPageTest, TypingSearchesAGroupNarrowsAndHidingPauses)
{
    ASSERT_TRUE(showsRows({ "ana@x.io", "kim@x.io", "kit@y.io" }));
    EXPECT_EQ(page->modeLabel()->text(), "All Contacts");
    EXPECT_EQ(page->resultsNumberLabel()->text(), "3");
    EXPECT_EQ(page->allGroups().size(), 1u);

    page->searchField()->setFocus();
    type(page->searchField(), QStringLiteral("ki"));
    // Long enough for the throttled search to settle: 500 ms runs as 32 frames of 16 ms, 512 ms in
    // all. "ki" then keeps kim and kit and drops ana.
    run(500ms);
    EXPECT_TRUE(showsRows({ "kim@x.io", "kit@y.io" }));
    EXPECT_EQ(page->modeLabel()->text(), "Search: ki");
    page->searchField()->selectAll();
    pressKey(page->searchField(), Key::delete_);
    run(500ms);
    EXPECT_TRUE(showsRows({ "ana@x.io", "kim@x.io", "kit@y.io" })) << "an empty text lists all";

    showGroup("gf");
    EXPECT_TRUE(showsRows({ "kim@x.io", "kit@y.io" }));
    EXPECT_EQ(page->modeLabel()->text(), "Friends");

    // The two checks that follow run without the main loop in between, so the list and the table
    // have to be emptied inside this call and not by a later event.
    page->viewDidDisappear();
    EXPECT_EQ(page->dataSource()->count(), 0);
    EXPECT_EQ(page->tableView()->numberOfRows(), 0);
    page->viewDidAppear();
    EXPECT_TRUE(showsRows({ "kim@x.io", "kit@y.io" })) << "the group shown before";
    EXPECT_EQ(page->modeLabel()->text(), "Friends");
}

TEST_F(ContactsPageTest, AFailedImportIsToldAndGivesTheButtonBack)
{
    EXPECT_EQ(
        ContactsViewController::importGroupName("Dana Demo", QDate(2026, 3, 7)), "Dana Demo's Address Book 03/07");
    // Without a user name the possessive goes too, so the result starts at "Address Book". Month
    // and day are padded to two digits, as 03/07 above shows.
    EXPECT_EQ(ContactsViewController::importGroupName("", QDate(2026, 12, 24)), "Address Book 12/24");

    struct Row {
        const char *name;
        bool grants;
        std::optional<QString> readError;
        QString informative;
    };
    const std::vector<Row> table {
        { "refused", false, std::nullopt, "access was denied" },
        { "not a vCard", true, "The file holds no vCard.", "The file holds no vCard." },
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.name);
        book->grants = row.grants;
        // Starts each row from an empty result, so nothing read in an earlier row carries over.
        book->book = {};
        book->book.error = row.readError;
        // Lives until the end of the row, so it covers the whole import. It is filled only for the
        // row with a read error; a refusal is not expected to log that the book could not be read.
        std::optional<ExpectLog> logged;
        if (row.readError)
            logged.emplace("orvanta.system", "could not be read");
        QString shown;
        // Has to be set before the click, since a modal dialog may run its own event loop and keep
        // the click from returning. Closing the dialog ends that loop, and the collected label
        // texts show which message was told.
        onNextModal([&](QWidget *dialog) {
            for (const QLabel *label : dialog->findChildren<QLabel *>())
                shown += label->text() + "\n";
            dialog->close();
        });
        click(page->importContactsButton());
        ASSERT_TRUE(waitFor([&] {
            QCoreApplication::processEvents();
            return !shown.isEmpty();
        }));
        EXPECT_TRUE(shown.contains("Error importing contacts")) << shown.toStdString();
        EXPECT_TRUE(shown.contains(row.informative)) << shown.toStdString();
        ASSERT_TRUE(waitFor([&] { return page->importContactsButton()->isEnabled(); }));
        EXPECT_EQ(page->importContactsButton()->text(), "  Import");
        EXPECT_EQ(ContactBookStore::instance().status(), AccessStatus::needAccess) << "a file dialog remembers nothing";
    }
}

TEST(VCardAddressBookTest, OnlyARegularFileWithinTheLimitIsRead)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString good = folder.filePath("book.vcf");
    {
        QFile file(good);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("BEGIN:VCARD\r\nN:Lee;Kim;;;\r\nEMAIL:kim@x.io\r\nEND:VCARD\r\n");
    }
    const QString huge = folder.filePath("huge.vcf");
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Gives the file a length of 62,914,560 bytes, above the limit, without the test having to
        // write them.
        ASSERT_TRUE(file.resize(60LL * 1024 * 1024)); // sparse: nothing is written
    }
    const QString pipe = folder.filePath("pipe.vcf");
    // Opening a pipe for reading blocks until someone opens the other end, and nobody does here.
    // The refusal therefore has to come from the file's type, before a blocking open, or the test
    // would hang.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString link = folder.filePath("link.vcf");
    ASSERT_TRUE(QFile::link(good, link));

    EXPECT_EQ(VCardAddressBook::readFile(good).people.size(), 1u);
    EXPECT_EQ(VCardAddressBook::readFile(link).people.size(), 1u) << "a link to a file is read as the file";
    struct Row {
        const char *name;
        QString path;
        QString error;
    };
    const std::vector<Row> rows {
        { "over 50 MB", huge, "The address book is larger than 50 MB." },
        { "a pipe, which would never end", pipe, "The chosen address book is not a file." },
        { "a folder", folder.path(), "The chosen address book is not a file." },
        { "missing", folder.filePath("none.vcf"), "The chosen address book is not a file." },
        { "nothing chosen", QString(), "The chosen address book is not a file." },
    };
    for (const Row &row : rows) {
        // Made anew for each path and alive through the read, so every refusal has to log its own
        // text as well as return it.
        const ExpectLog logged("orvanta.system", row.error);
        const VCardReader::Result read = VCardAddressBook::readFile(row.path);
        EXPECT_EQ(read.error, row.error) << row.name;
        EXPECT_TRUE(read.people.empty()) << row.name;
    }
}

} // namespace orvanta::test
