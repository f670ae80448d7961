// Contacts: the first syncs, the contact, group and note stores writing
// through the service, the contacts page and the contact sidebar.
#include "EndToEndFixture.h"

#include "contacts/ComposeNoteViewController.h"
#include "contacts/ContactTableCells.h"
#include "contacts/ContactsMenuTableCellView.h"
#include "contacts/ContactsMenuViewController.h"
#include "contacts/RSBHeaderViewController.h"
#include "controls/Button.h"
#include "controls/ContactGroupCollectionViewController.h"
#include "controls/ElidedLabel.h"
#include "controls/MenuViewController.h"
#include "controls/MessageWebView.h"
#include "controls/TextFieldViewController.h"
#include "kit/PopoverWindowController.h"
#include "kit/SegmentedControl.h"
#include "kit/WebPageBridge.h"
#include "mainwindow/RightSideBarViewController.h"
#include "popovers/GemView.h"
#include "shell/ShellStores.h"
#include "state/HotkeyStore.h"
#include "state/HotkeyStoreAction.h"

#include "Contacts/TeamContactSync.h"
#include "Observables/DisposeBag.h"
#include "Team/TeamStore.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// The titles the contacts menu's rows show, top to bottom.
QStringList menuTitles(TableView *rows)
{
    // Returns one entry per table row, so an index in the list is also a row number, and comparing
    // the list with expected titles checks the row count as well.
    QStringList titles;
    // A pending layout is carried out first, so the titles come from the rows as they stand now.
    rows->layoutSubtreeIfNeeded();
    for (int row = 0; row < rows->numberOfRows(); ++row) {
        auto *cell = dynamic_cast<ContactsMenuTableCellView *>(rows->viewAt(0, row));
        // A row whose view is not a contacts menu cell yields an empty string rather than being
        // skipped; skipping it would shift the numbers of the rows after it.
        titles << (cell ? cell->mailboxTitle()->text() : QString());
    }
    return titles;
}

// After sign-in the first syncs bring the demo's contacts and groups into
// the local store under the keys the library computes; no screen shows them yet.
TEST_F(EndToEndTest, TheFirstSyncsStoreTheDemosContactsAndGroups)
{
    // A fatal assertion inside a helper returns only from that helper. The wrapper ends the test
    // here when the sign-in failed, instead of running on without a signed-in window.
    ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping());
    // Queries the cache afresh on each call, so the waits below can poll it while a sync is still
    // adding records.
    const auto storedOf = [](ContactType type) {
        std::vector<Contact> found;
        for (const Contact &contact : Cache::sharedInstance().fetchAll<Contact>(Query {
                 .entity = Contact::entityName(), .parameters = QueryParameters { { "type", rawValue(type) } } }))
            found.push_back(contact);
        return found;
    };
    const auto groups
        = [] { return Cache::sharedInstance().fetchAll<ContactGroup>(Query { .entity = ContactGroup::entityName() }); };
    // Each start comes within 3 s of the sign-in's sync.
    ASSERT_TRUE(waitFor([&] {
        // Each poll moves the clock 50 ms, so 60 polls cover the 3 s within which the syncs start.
        clock.advance(50ms);
        // The counts can be reached while a sync is still working, so both full syncs must also
        // have ended before the wait is over.
        return storedOf(ContactType::personal).size() == 60 && groups().size() == 4
            && !ContactSync::instance().isFullSyncing() && !ContactGroupSync::instance().isFullSyncing();
    }));
    // Contact work still queued is run out before the records are read, so the snapshot below does
    // not miss late writes.
    drain(Queue::Contact);

    const std::vector<Contact> personal = storedOf(ContactType::personal);
    // The team's records of the six contacts it shares, under the team's keys.
    ASSERT_TRUE(waitFor([&] {
        clock.advance(50ms);
        return storedOf(ContactType::team).size() == 6;
    }));
    drain(Queue::Contact);
    // Keyed by address for the lookups in the loop below. emplace keeps the first record if an
    // address came twice.
    std::map<QString, Contact> teamRecords;
    for (const Contact &contact : storedOf(ContactType::team)) {
        EXPECT_EQ(contact.team, "team-porthaven");
        EXPECT_EQ(contact.id, contact.idHash(ContactType::team));
        teamRecords.emplace(contact.email, contact);
    }
    std::map<QString, Contact> computed;
    for (const Contact &contact : storedOf(ContactType::computed))
        computed.emplace(contact.email, contact);
    // Counts the contacts that are in at least one group. The check of group ids below does
    // nothing for a contact without groups, so a count of zero would mean it had checked nothing.
    int grouped = 0;
    // Takes the first contact whose picture address is an initials one; the download at the end of
    // the test uses it.
    std::optional<Contact> withoutPicture;
    for (const Contact &contact : personal) {
        SCOPED_TRACE(contact.email.toStdString());
        EXPECT_EQ(contact.id, contact.idHash(ContactType::personal)) << "the service's key is the library's";
        EXPECT_FALSE(contact.givenName.isEmpty());
        EXPECT_EQ(contact.fullName, contact.givenName + " " + contact.familyName.value_or(QString()));
        EXPECT_FALSE(contact.phoneNumbers.isEmpty());
        for (const QString &group : contact.groups)
            EXPECT_TRUE(QStringList({ "g1", "g2", "g3", "g4" }).contains(group));
        grouped += contact.groups.isEmpty() ? 0 : 1;
        // Has to be fatal, because the next line dereferences the optional.
        ASSERT_TRUE(contact.photoUrl);
        if (contact.photoUrl->contains("/v1/avatars/initials/") && !withoutPicture)
            withoutPicture = contact;
        // The computed record is the merged one for an address. Its id is the team record's where
        // the team shares the contact and the personal one's elsewhere, so 6 of the 60 addresses
        // carry a team key and 54 a personal key.
        const auto found = computed.find(contact.email);
        ASSERT_NE(found, computed.end()) << "each address has its computed record";
        const auto shared = teamRecords.find(contact.email);
        // The team's record, where there is one, comes first.
        EXPECT_EQ(found->second.id, shared == teamRecords.end() ? contact.id : shared->second.id);
        // Holds for the shared contacts too: a computed record that took the team's id still notes
        // that a personal record went into it.
        EXPECT_TRUE(found->second.patchLevel.contains(ContactPatchLevel::personal));
    }
    EXPECT_GT(grouped, 0);
    QStringList names;
    for (const ContactGroup &group : groups())
        names << group.name;
    // The query asks for no order, so the names are sorted before the comparison.
    names.sort();
    EXPECT_EQ(names, QStringList({ "Board", "Customers", "Friends", "Suppliers" }));

    // The initials address of a contact without a picture loads from the service.
    ASSERT_TRUE(withoutPicture);
    EXPECT_TRUE(withoutPicture->photoUrl->startsWith(qEnvironmentVariable("ORVANTA_SERVICE_URL")));
    QNetworkAccessManager network;
    // The reply is declared after the manager and so is destroyed before it. As the manager is the
    // reply's parent, the opposite order would delete the reply twice.
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(*withoutPicture->photoUrl))));
    ASSERT_TRUE(waitFor([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    EXPECT_EQ(reply->header(QNetworkRequest::ContentTypeHeader).toString(), "image/png");
    // The hex escape ends at the P, which is no hex digit, so this compares the four bytes 89 50
    // 4E 47 that begin a PNG file.
    EXPECT_TRUE(reply->readAll().startsWith("\x89PNG"));
}

// The group and note stores write through the service as the contacts page
// and the contact sidebar will: the service's listings and its history show
// each change. No screen shows groups or notes yet.
TEST_F(EndToEndTest, GroupsAndNotesAreWrittenThroughTheService)
{
    ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping());
    ContactGroupStore &groups = ContactGroupStore::instance();
    ASSERT_TRUE(waitFor([&] {
        clock.advance(50ms);
        // The local store counts the team's Board with the user's three groups, which is why it
        // has 4 where the service's own listing below has 3.
        return groups.count() == 4 && !ContactGroupSync::instance().isFullSyncing();
    }));
    // The recorder is built over the hand-off installed so far and then takes its place. It must
    // be in before the first write, since the last check of the test looks for every change in
    // what it recorded.
    auto pages = std::make_shared<RecordingHandOff>(HistoryPageHandOff::installed());
    HistoryPageHandOff::install(pages);
    stores = pages->stores();
    // Asks the service directly instead of reading a store, so a change that was made only locally
    // would not pass. The result is keyed by id, and looking up an absent id with [] gives an
    // empty object whose fields read as empty strings.
    const auto listed = [](const QString &path) {
        Outcome<std::vector<QJsonObject>> listing;
        listing.subscribe(
            API::create()->request(HTTPMethod::get, path, std::nullopt).map([](const std::optional<QJsonValue> &value) {
                // An answer without a value becomes a null JSON value, whose array is empty, so
                // the listing then has no records rather than failing here.
                std::vector<QJsonObject> records;
                for (const QJsonValue &record : value.value_or(QJsonValue()).toArray())
                    records.push_back(record.toObject());
                return records;
            }));
        // A fatal assertion cannot be used in a lambda that returns a value, so a listing that
        // never ends is reported here and the helper goes on with what it has.
        EXPECT_TRUE(listing.waitForEnd());
        std::map<QString, QJsonObject> byId;
        // The conditional yields a vector of its own in either branch, and the loop keeps that
        // vector alive until it ends. An answer without values gives an empty map.
        for (const QJsonObject &record : listing.values().empty() ? std::vector<QJsonObject>() : listing.values()[0])
            byId[record.value("id").toString()] = record;
        return byId;
    };
    // Takes an outcome of any value type. The wait stands first, so the error is read only once
    // the request has ended.
    const auto finished = [](auto &outcome) { return outcome.waitForEnd() && !outcome.error(); };

    Outcome<ContactGroup> created;
    created.subscribe(groups.save(ContactGroup(QStringLiteral("Partners"))));
    ASSERT_TRUE(finished(created));
    // at() throws when the outcome ended without a value, which fails the test instead of reading
    // past the end.
    ContactGroup group = created.values().at(0);
    // The first save was given a group with only a name; the returned copy has an id. That id is
    // what lets the second save change the same group, and the fetches and listings below look it
    // up.
    ASSERT_FALSE(group.id.isEmpty());
    group.name = QStringLiteral("Key partners");
    Outcome<ContactGroup> renamed;
    renamed.subscribe(groups.save(group));
    ASSERT_TRUE(finished(renamed));
    // The sync queue is emptied before the local store is read, so work the save left there has
    // been done.
    drain(Queue::Sync);
    EXPECT_EQ(groups.fetch(group.id)->name, "Key partners");
    // The search text differs from "Key partners" in case and spans the space, so this needs a
    // match that ignores case and does not stop at a word's end.
    EXPECT_EQ(groups.search("key PART").size(), 1u);
    EXPECT_EQ(listed("v1/contactGroups")[group.id].value("name").toString(), "Key partners");

    Outcome<Empty> groupDeleted;
    groupDeleted.subscribe(groups.delete_(group.id));
    ASSERT_TRUE(finished(groupDeleted));
    drain(Queue::Sync);
    EXPECT_FALSE(groups.fetch(group.id));
    EXPECT_FALSE(listed("v1/contactGroups").count(group.id));
    // The user's groups went from 3 to 4 with the new one and are back at 3 after its deletion.
    EXPECT_EQ(listed("v1/contactGroups").size(), 3u) << "the user's own; Board is the team's";

    ContactNoteStore &notes = ContactNoteStore::instance();
    // Built from the address alone, with no lookup in the store. That is enough here, because the
    // note's contact key is computed from the contact, as the check on the saved note shows.
    const Contact kira = Contact::withEmail(QStringLiteral("kira.novak@tailspin.invalid"));
    Outcome<ContactNote> saved;
    saved.subscribe(notes.save(ContactNote(QStringLiteral("<p>Lunch on Friday</p>"), kira, ContactType::personal)));
    ASSERT_TRUE(finished(saved));
    const ContactNote note = saved.values().at(0);
    EXPECT_EQ(note.contact, kira.idHash(ContactType::personal));
    // The note is looked for by its id and not by a count, since the contact may have other notes
    // listed.
    bool fetched = false;
    for (const ContactNote &stored : notes.fetch(kira))
        fetched = fetched || stored.id == note.id;
    EXPECT_TRUE(fetched) << "the contact's notes hold it";
    // The served copy is kept because the checks below read three of its fields, and each call of
    // the helper makes a new request.
    const QJsonObject servedNote = listed("v1/contactNotes")[note.id];
    EXPECT_EQ(servedNote.value("body").toString(), "<p>Lunch on Friday</p>");
    EXPECT_EQ(servedNote.value("contact").toString(), note.contact);
    EXPECT_EQ(servedNote.value("user").toString(), "demo-user");

    Outcome<Empty> noteDeleted;
    noteDeleted.subscribe(notes.delete_(note.id));
    ASSERT_TRUE(finished(noteDeleted));
    // This fetch goes by the note's own id and gives an optional, unlike the fetch by contact
    // above, which gives a list.
    EXPECT_FALSE(notes.fetch(note.id));
    EXPECT_FALSE(listed("v1/contactNotes").count(note.id));

    // Each change comes back to the program as history.
    EXPECT_TRUE(settle(clock,
        [&] {
            // The group and the note are both gone by now, so their changes can only be found in
            // the recorder: three for the group and two for the note, which was never edited.
            return pages->recorded("new", group.id) && pages->recorded("updated", group.id)
                && pages->recorded("deleted", group.id) && pages->recorded("new", note.id)
                && pages->recorded("deleted", note.id);
        },
        100ms, {}));
}

// After the first syncs the contact store answers lookups as the recipient
// fields and thread rows will, and writes contacts and their groups through
// the service. No screen of its own yet.
TEST_F(EndToEndTest, TheContactStoreFindsMergesAndWritesContacts)
{
    ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping());
    ContactStore &store = ContactStore::instance();
    // Names the types of the cached records for one address. They are sorted, so the comparisons
    // do not depend on the order the cache returns them in.
    const auto kinds = [](const QString &email) {
        QStringList found;
        for (const Contact &contact : Cache::sharedInstance().fetchAll<Contact>(
                 Query { .entity = Contact::entityName(), .parameters = QueryParameters { { "email", email } } }))
            found << rawValue(contact.type);
        found.sort();
        return found;
    };
    ASSERT_TRUE(demoContactsSynced());
    drain(Queue::Contact);
    auto pages = std::make_shared<RecordingHandOff>(HistoryPageHandOff::installed());
    HistoryPageHandOff::install(pages);
    stores = pages->stores();

    // A search answers with computed records only. An address that has a personal and a team
    // record beside its computed one therefore appears once, which is what the count of one below
    // relies on.
    const std::vector<Contact> found = store.fetch(QStringLiteral("kir"), std::nullopt);
    QList<Contact> kiras;
    for (const Contact &contact : found) {
        EXPECT_EQ(contact.type, ContactType::computed);
        if (contact.email == "kira.novak@tailspin.invalid")
            kiras << contact;
    }
    // Fatal, because the lines below index the first element.
    ASSERT_EQ(kiras.size(), 1);
    EXPECT_EQ(kiras[0].fullName, "Kira Novak");
    ASSERT_TRUE(kiras[0].photoUrl);
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> picture(network.get(QNetworkRequest(QUrl(*kiras[0].photoUrl))));
    ASSERT_TRUE(waitFor([&] { return picture->isFinished(); }));
    EXPECT_EQ(picture->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    EXPECT_TRUE(picture->readAll().startsWith("\x89PNG"));

    const QString zoe = QStringLiteral("zoe.unknown@example.invalid");
    // The store splits the header text into name and address and lower-cases the address:
    // "Zoe.Unknown@" comes back as "zoe.unknown@".
    const Contact sender = store.computed(QStringLiteral("Zoe Unknown <Zoe.Unknown@example.invalid>"));
    EXPECT_EQ(sender.email, zoe);
    // Looking up an address nobody has stored leaves two local records: a generated one and the
    // computed one made for it. There is no personal record until something is written to the
    // service.
    EXPECT_EQ(kinds(zoe), QStringList({ "computed", "generated" }));

    // The contacts as the service holds them, keyed by id. A failed request is reported and gives
    // an empty map, so the presence checks fail, while an absence check is backed only by the
    // reported failure.
    const auto listed = [] {
        Outcome<std::optional<QJsonValue>> listing;
        listing.subscribe(API::create()->request(HTTPMethod::get, QStringLiteral("v2/contacts"), std::nullopt));
        EXPECT_TRUE(listing.waitForEnd());
        std::map<QString, QJsonObject> byId;
        if (!listing.values().empty()) {
            for (const QJsonValue &record : listing.values()[0].value_or(QJsonValue()).toArray())
                byId[record.toObject().value("id").toString()] = record.toObject();
        }
        return byId;
    };
    const auto finished = [](auto &outcome) { return outcome.waitForEnd() && !outcome.error(); };
    // The sender is a computed record, but the service files the user's own contact under the key
    // of the personal type. It is worked out before the write, so that the id the service returns
    // can be compared with it.
    const QString key = sender.idHash(ContactType::personal);

    Outcome<Contact> upserted;
    upserted.subscribe(store.upsert(sender));
    ASSERT_TRUE(finished(upserted));
    EXPECT_EQ(upserted.values().at(0).id, key);
    EXPECT_TRUE(listed().count(key));

    // The id stands for Customers among the demo's groups. The check after it is fatal because the
    // group is dereferenced in the call below.
    const std::optional<ContactGroup> customers = ContactGroupStore::instance().fetch(QStringLiteral("g1"));
    ASSERT_TRUE(customers);
    Outcome<Contact> added;
    added.subscribe(store.addGroup(upserted.values().at(0), *customers));
    ASSERT_TRUE(finished(added));
    // Compares the whole array, so a second group or a doubled one would fail as well.
    EXPECT_EQ(listed()[key].value("groups").toArray(), QJsonArray { "g1" });

    // The history brings the personal record, which the deletion removes.
    ASSERT_TRUE(settle(clock, [&] { return !pages->stores() || kinds(zoe).contains("personal"); }, 100ms, {}));
    // The wait above also ends when the recorder's stores() turns false, without any personal
    // record having come. This check tells that case from the wanted one.
    ASSERT_TRUE(pages->stores());
    Outcome<Empty> deleted;
    // Passes the computed sender, not the personal record; the store still has to remove the
    // contact under the personal key at the service and the personal record locally.
    deleted.subscribe(store.delete_(QList<Contact> { sender }));
    ASSERT_TRUE(finished(deleted));
    EXPECT_FALSE(listed().count(key));
    // Checked without another wait, so the local record must be gone by the time the deletion's
    // outcome ends.
    EXPECT_FALSE(kinds(zoe).contains("personal"));
    // Each change comes back to the program as history.
    EXPECT_TRUE(settle(clock,
        [&] {
            // One change for each write above: new from the upsert, updated from adding the group
            // and deleted from the removal.
            return pages->recorded("new", key) && pages->recorded("updated", key) && pages->recorded("deleted", key);
        },
        100ms, {}));
}

// The contacts screen after demo sign-in, reached by the sidebar footer's
// contacts item: every demo contact with its picture, a search typed, a row's
// group button, two ticks and the action bar, a lock sharing its contact
// with the team at the service, and the demo's address book imported through
// the file dialog, whose people arrive from the service into the new group.
TEST_F(EndToEndTest, TheContactsPageListsNarrowsByGroupAndImportsAnAddressBook)
{
    ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping());
    ASSERT_TRUE(demoContactsSynced());
    // The team's records of the contacts it shares.
    ASSERT_TRUE(waitFor([&] {
        // The clock is advanced by hand here too, since the team's contacts come with a sync of
        // their own that may start after the first one has ended.
        clock.advance(50ms);
        return ContactStore::instance().fetch(ContactType::team).size() == 6
            && !TeamContactSync::instance().isFullSyncing();
    })) << ContactStore::instance().fetch(ContactType::team).size();
    drain(Queue::Contact);
    // Filled in through a reference by the helper below, which is why that call must succeed
    // before anything reads it.
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openContactsSection(main));
    QWidget *window = delegate.mainWindowController->window();
    ContactsViewController *page = main->contactsViewController();
    ASSERT_EQ(main->splitView()->widget(BaseViewController::mainPane), page->view());
    // True when each picture on show has its image. Hidden image views are passed over, and an
    // empty list counts as not ready, because all_of is true for no elements.
    const auto picturesShown = [&] {
        const QList<ImageView *> pictures = page->tableView()->viewport()->findChildren<ImageView *>();
        return !pictures.isEmpty() && std::all_of(pictures.begin(), pictures.end(), [](const ImageView *picture) {
            return !picture->isVisibleTo(picture->window()) || !picture->image().isNull();
        });
    };
    // Waits until the data source and the table agree on the count. The table can lag behind its
    // source, and a row number taken from one would then be wrong in the other.
    const auto listed = [&](qint64 count) {
        return waitFor([&] {
            run(50ms);
            return page->dataSource()->count() == count && page->tableView()->numberOfRows() == count;
        });
    };
    // Finds a cell by column name and address, since a contact's row changes with each filter. The
    // return type is spelled out because the null return and the cell return would otherwise be
    // deduced as different types.
    const auto cellOf = [&](const QString &column, const QString &email) -> QWidget * {
        const std::optional<qint64> row = page->dataSource()->position(email);
        if (!row)
            return nullptr;
        // The row is scrolled into view and laid out before its cell is asked for, so the cell is
        // in place and a click on it lands inside the viewport.
        page->tableView()->scrollRowToVisible(int(*row));
        page->tableView()->layoutSubtreeIfNeeded();
        return page->tableView()->viewAt(page->tableView()->columnIndex(column), int(*row));
    };
    ASSERT_TRUE(page->view()->isVisible());
    ASSERT_TRUE(listed(60)) << page->dataSource()->count();
    EXPECT_EQ(page->modeLabel()->text(), "All Contacts");
    EXPECT_EQ(page->resultsNumberLabel()->text(), "60");
    EXPECT_EQ(page->allGroups().size(), 4u) << "the user's three and the team's Board";
    EXPECT_TRUE(waitFor(picturesShown));
    run(300ms);
    EXPECT_FALSE(page->contactsProgressIndicator()->isAnimating());
    // An open tooltip would lie over the page in the picture, so it is closed before each
    // screenshot.
    TooltipViewController::popover().close();
    saveScreenshot(window, QStringLiteral("contacts-screen-all"));

    // A search, typed.
    click(page->searchField());
    type(page->searchField(), QStringLiteral("kira"));
    // Gives the typed text time to take effect before the result is counted.
    run(600ms);
    ASSERT_TRUE(listed(2));
    EXPECT_EQ(page->modeLabel()->text(), "Search: kira");
    EXPECT_TRUE(page->dataSource()->position(QStringLiteral("kira.novak@tailspin.invalid")));
    EXPECT_TRUE(waitFor(picturesShown));
    run(300ms);
    TooltipViewController::popover().close();
    saveScreenshot(window, QStringLiteral("contacts-screen-search"));

    // A row's group button shows the group.
    auto *groups = dynamic_cast<ContactFieldTableCellView *>(cellOf("groups", "kira.novak@tailspin.invalid"));
    ASSERT_TRUE(groups);
    // Stays null when the row offers no such button, and the assertion after the loop catches that
    // before the click.
    Button *customersButton = nullptr;
    for (Button *button : groups->buttons()) {
        if (button->text() == "Customers")
            customersButton = button;
    }
    ASSERT_TRUE(customersButton);
    // The group replaces the search instead of narrowing it further: the page then has to list the
    // whole group under the group's name.
    click(customersButton);
    // The expected rows are read from the local store, so the test compares the page with the
    // store's own answer and not with a fixed number.
    const std::vector<Contact> expected
        = ContactStore::instance().fetch(*ContactGroupStore::instance().fetch("g1"), ContactType::personal);
    ASSERT_FALSE(expected.empty());
    // Equal counts together with every expected address being found below mean that the page lists
    // exactly the group.
    ASSERT_TRUE(listed(qint64(expected.size())));
    EXPECT_EQ(page->modeLabel()->text(), "Customers");
    for (const Contact &contact : expected)
        EXPECT_TRUE(page->dataSource()->position(contact.email)) << contact.email.toStdString();
    EXPECT_TRUE(waitFor(picturesShown));
    run(300ms);
    TooltipViewController::popover().close();
    saveScreenshot(window, QStringLiteral("contacts-screen-group"));

    // Two ticks: their number and the bar.
    for (const Contact &contact : { expected[0], expected[1] }) {
        // The helper scrolls to each row in turn, so the second contact can be ticked even when it
        // lies outside the first view.
        auto *box = dynamic_cast<CheckboxTableCellView *>(cellOf("checkbox", contact.email));
        ASSERT_TRUE(box);
        click(box->checkbox());
    }
    run(400ms);
    // The label that showed the number of rows shows the number of ticks while there are any.
    EXPECT_EQ(page->resultsNumberLabel()->text(), "2 selected");
    EXPECT_EQ(page->selectedEmails().size(), 2u);
    // The element type is written out because the list brings buttons together under their common
    // base class.
    for (QWidget *button : std::initializer_list<QWidget *> {
             page->newMessageButton(), page->addToGroupButton(), page->removeFromGroupButton(), page->deleteButton() })
        EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(page->removeFromGroupButton()->width(), 160);
    TooltipViewController::popover().close();
    saveScreenshot(window, QStringLiteral("contacts-screen-selected"));

    // A private contact's lock shares it with the team at the service.
    QString privateEmail;
    // Takes the first contact of the group that has no team; the empty check keeps later ones from
    // replacing it.
    for (const Contact &contact : expected) {
        if (!contact.team && privateEmail.isEmpty())
            privateEmail = contact.email;
    }
    ASSERT_FALSE(privateEmail.isEmpty());
    auto *lock = dynamic_cast<ContactButtonTableCellView *>(cellOf("team", privateEmail));
    ASSERT_TRUE(lock);
    ASSERT_TRUE(lock->button()->isVisible());
    click(lock->button());
    // The 50 ms pass before each look, so the click has had time to start the indicator before its
    // standstill is taken as the end of the request.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return !lock->progressIndicator()->isAnimating();
    }));
    // A contact that is shared has no lock any more, so the button must be gone from the same
    // cell.
    EXPECT_FALSE(lock->button()->isVisible());
    Outcome<std::optional<QJsonValue>> teamListing;
    // The team parameter asks for the team's contacts instead of the user's own. Six were shared
    // before, so the newly shared one makes seven.
    teamListing.subscribe(API::create()->request(
        HTTPMethod::get, QStringLiteral("v2/contacts"), QJsonObject { { "team", "team-porthaven" } }));
    ASSERT_TRUE(teamListing.waitForEnd());
    ASSERT_EQ(teamListing.values().size(), 1u);
    QStringList shared;
    for (const QJsonValue &record : teamListing.values()[0].value_or(QJsonValue()).toArray())
        shared << record.toObject().value("email").toString();
    EXPECT_TRUE(shared.contains(privateEmail)) << shared.join(", ").toStdString();
    EXPECT_EQ(shared.size(), 7);

    // The demo's address book: twelve cards, one without an address and one
    // with three, so thirteen addresses.
    const QString book = folder.filePath(QStringLiteral("addressbook.vcf"));
    // The copy lies in the test's own folder. The result is asserted because the copy fails when
    // the source is missing or the target exists already.
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORVANTA_DEMO_ADDRESS_BOOK), book));
    bool dialogSeen = false;
    // Has to be set up before the import button is clicked, because the dialog is modal and the
    // test gets no turn of its own while it is open. An assertion in the callback leaves only the
    // callback, hence the flag that is checked afterwards.
    onNextModal([&](QWidget *dialog) {
        auto *files = qobject_cast<QFileDialog *>(dialog);
        ASSERT_TRUE(files);
        dialogSeen = true;
        EXPECT_EQ(files->windowTitle(), "Import Contacts");
        files->selectFile(book);
        // The slot is protected in the dialog's class, so it is called by name through the
        // meta-object.
        QMetaObject::invokeMethod(files, "accept");
    });
    EXPECT_EQ(page->importContactsButton()->text(), "  Import");
    click(page->importContactsButton());
    ASSERT_TRUE(waitFor([&] {
        clock.advance(50ms);
        // Twelve cards less the one without an address are eleven; ten with one address and one
        // with three give 10 + 3 = 13 rows. The count is that of the imported group, which the
        // page has switched to.
        return page->importContactsButton()->text() == "  Done!" && page->dataSource()->count() == 13;
    })) << page->dataSource()->count();
    EXPECT_TRUE(dialogSeen);
    // Only the end of the title is compared. The date comes from the program's time source, not
    // the system clock, so on 4 March by that clock the title ends in "Address Book 03/04".
    EXPECT_TRUE(page->modeLabel()->text().endsWith(
        "Address Book " + TimeSource::instance().currentDateTime().date().toString("MM/dd")));
    EXPECT_TRUE(page->dataSource()->position(QStringLiteral("zofia.kowalczyk@vistula.invalid")))
        << "addresses lower-cased";
    EXPECT_TRUE(page->dataSource()->position(QStringLiteral("haruto@sailing.invalid")));
    EXPECT_EQ(page->resultsNumberLabel()->text(), "13");
    // The "Done!" text is only for a moment: after 2.1 s the button must have its first text back
    // and accept clicks again.
    run(2100ms);
    EXPECT_EQ(page->importContactsButton()->text(), "  Import");
    EXPECT_TRUE(page->importContactsButton()->isEnabled());
}

// The left sidebar's contacts menu after demo sign-in and the footer's
// contacts item: all contacts, the groups header and the demo's groups, the
// team's Board without a lock; a group clicked shows on the contacts screen.
TEST_F(EndToEndTest, TheContactsMenuListsTheGroupsAndAClickShowsOne)
{
    ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping());
    ASSERT_TRUE(demoContactsSynced());
    drain(Queue::Contact);
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openContactsSection(main));
    QWidget *window = delegate.mainWindowController->window();
    LeftSideBarViewController *left = main->leftSideBarViewController();
    EXPECT_EQ(left->sectionHeaderLabel()->text(), QStringLiteral("CONTACTS"));

    ContactsMenuViewController *menu = left->contactsMenuViewController();
    ASSERT_TRUE(menu);
    TableView *rows = menu->tableView();
    const auto shown = [&] { return menuTitles(rows); };
    // Comparing the whole list fixes the row numbers used below: 0 is all contacts, 1 the header,
    // 2 Board and 3 Customers.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return shown() == QStringList({ "All Contacts", "Groups", "Board", "Customers", "Friends", "Suppliers" });
    })) << shown().join(", ").toStdString();
    EXPECT_EQ(rows->selectedRowIndexes(), std::set<int> { 0 });
    // The button that is the "+" on the header row serves as the lock on a group's row, so its
    // visibility tells whether the group shows a lock.
    const auto lockOf = [&](int row) {
        auto *cell = dynamic_cast<ContactsMenuTableCellView *>(rows->viewAt(0, row));
        return cell && cell->newListButton()->isVisible();
    };
    EXPECT_FALSE(lockOf(2)) << "the team's Board";
    EXPECT_TRUE(lockOf(3)) << "the user's own Customers";
    saveScreenshot(window, QStringLiteral("contacts-menu-groups"));

    ContactsViewController *page = main->contactsViewController();
    click(rows->viewport(), rows->rectOfRow(3).center());
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        // The title and the number of rows are awaited together, as one may change before the
        // other.
        return page->modeLabel()->text() == "Customers" && page->dataSource()->count() == 20;
    })) << page->modeLabel()->text().toStdString();
    EXPECT_EQ(rows->selectedRowIndexes(), std::set<int> { 3 });
}

// The contacts menu's group actions after demo sign-in: the header's "+"
// pointed at and clicked, a new group typed and saved at the service, its
// row renamed from its options, chosen and then deleted, the screen falling
// back to all contacts.
TEST_F(EndToEndTest, AContactsGroupIsCreatedRenamedAndDeletedFromTheMenu)
{
    ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping());
    ASSERT_TRUE(demoContactsSynced());
    drain(Queue::Contact);
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openContactsSection(main));
    QWidget *window = delegate.mainWindowController->window();
    LeftSideBarViewController *left = main->leftSideBarViewController();

    ContactsMenuViewController *menu = left->contactsMenuViewController();
    ASSERT_TRUE(menu);
    TableView *rows = menu->tableView();
    // Looks the cell up anew each time, after a layout. Rows come and go in this test, so a cell
    // kept from earlier need not belong to the same row later.
    const auto cellAt = [&](int row) {
        rows->layoutSubtreeIfNeeded();
        return dynamic_cast<ContactsMenuTableCellView *>(rows->viewAt(0, row));
    };
    const auto shown = [&] { return menuTitles(rows); };
    const auto showsRows = [&](const QStringList &titles) {
        return waitFor([&] {
            run(50ms);
            return shown() == titles;
        });
    };
    // The names of the user's own groups at the service (the team's Board
    // is listed with the team's).
    const auto serviceGroups = [] {
        // Makes a new request on each call and gives an empty list when the request fails, so the
        // wait further down simply tries again.
        Outcome<std::optional<QJsonValue>> answer;
        answer.subscribe(API::create()->request(HTTPMethod::get, QStringLiteral("v1/contactGroups"), {}));
        QStringList names;
        if (answer.waitForEnd() && answer.values().size() == 1 && answer.values().front()) {
            for (const QJsonValue &group : answer.values().front()->toArray())
                names << group.toObject().value("name").toString();
        }
        names.sort();
        return names;
    };
    ASSERT_TRUE(showsRows({ "All Contacts", "Groups", "Board", "Customers", "Friends", "Suppliers" }))
        << shown().join(", ").toStdString();
    ContactsViewController *page = main->contactsViewController();
    // Customers is chosen first so that there is a selection to lose: the check after the new
    // group is saved shows that adding a row leaves it alone.
    click(rows->viewport(), rows->rectOfRow(3).center());
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return page->modeLabel()->text() == "Customers";
    })) << page->modeLabel()->text().toStdString();

    // "+" on the hovered header, a name typed, Return.
    ContactsMenuTableCellView *header = cellAt(1);
    ASSERT_TRUE(header);
    // The tracking areas are brought up to date before the pointer's entry is sent. The button is
    // checked as hidden first, so its later appearance is due to the hover.
    header->updateTrackingAreas();
    run(300ms);
    ASSERT_FALSE(header->newListButton()->isVisible());
    enter(header);
    run(300ms);
    ASSERT_TRUE(header->newListButton()->isVisible());
    click(header->newListButton());
    run(300ms);
    ASSERT_TRUE(header->popover());
    // The cast also checks that the popover holds the text field controller; with other content
    // the pointer is null and the test ends here.
    auto *field = dynamic_cast<TextFieldViewController *>(header->popover()->contentViewController());
    ASSERT_TRUE(field);
    EXPECT_EQ(field->textField()->placeholderText(), "Enter new Group name...");
    type(field->textField(), QStringLiteral("Partners"));
    run(100ms);
    EXPECT_EQ(field->textField()->text(), "Partners");
    // The onboarding tip over the footer would hide the sidebar's foot.
    TooltipViewController::popover().close();
    run(300ms);
    saveScreenshot(window, QStringLiteral("contacts-menu-new-group"));
    pressKey(field->textField(), Key::return_);
    // The new group takes its place by name, between Friends and Suppliers, and not at the end.
    ASSERT_TRUE(showsRows({ "All Contacts", "Groups", "Board", "Customers", "Friends", "Partners", "Suppliers" }))
        << shown().join(", ").toStdString();
    // Of the seven menu rows, all contacts, the header and the team's Board are not among the
    // user's groups at the service, which leaves four.
    EXPECT_EQ(serviceGroups(), QStringList({ "Customers", "Friends", "Partners", "Suppliers" }))
        << serviceGroups().join(", ").toStdString();
    // The new row went in at 5, below the chosen one, so the chosen row keeps its number.
    EXPECT_EQ(rows->selectedRowIndexes(), std::set<int> { 3 }) << "Customers stays chosen";
    leave(header);

    // Its options: Rename Group, the new name typed in place.
    const int partners = 5;
    // Five rows stand above it: all contacts, the header, Board, Customers and Friends. "Partner
    // firms" also sorts after Friends and before Suppliers, so the number still holds after the
    // rename.
    ContactsMenuTableCellView *cell = cellAt(partners);
    ASSERT_TRUE(cell);
    enter(cell);
    run(300ms);
    ASSERT_TRUE(cell->optionsButton()->isVisible());
    click(cell->optionsButton());
    run(300ms);
    MenuViewController *options = MenuViewController::current();
    ASSERT_TRUE(options);
    // The order matters as well as the texts: the clicks below go to row 0 for renaming and row 1
    // for deleting.
    ASSERT_EQ(options->items(), QStringList({ "Rename Group", "Delete Group" }));
    TooltipViewController::popover().close();
    run(300ms);
    saveScreenshot(window, QStringLiteral("contacts-menu-options"));
    click(options->tableView()->viewport(), options->tableView()->rectOfRow(0).center());
    run(300ms);
    ASSERT_TRUE(cell->isRenaming());
    // Selecting the old name first makes the typed one replace it.
    cell->mailboxTitle()->selectAll();
    type(cell->mailboxTitle(), QStringLiteral("Partner firms"));
    pressKey(cell->mailboxTitle(), Key::return_);
    // The service is asked first because the title is edited in place: the menu would read the new
    // name as soon as it was typed, saved or not.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return serviceGroups().contains("Partner firms");
    })) << serviceGroups().join(", ").toStdString();
    EXPECT_FALSE(serviceGroups().contains("Partners"));
    ASSERT_TRUE(showsRows({ "All Contacts", "Groups", "Board", "Customers", "Friends", "Partner firms", "Suppliers" }));
    leave(cell);

    // Chosen, then deleted: the screen falls back to all contacts.
    click(rows->viewport(), rows->rectOfRow(partners).center());
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return page->modeLabel()->text() == "Partner firms";
    })) << page->modeLabel()->text().toStdString();
    // The cell is fetched again, since the rows may have been rebuilt after the rename and the
    // click.
    cell = cellAt(partners);
    enter(cell);
    run(300ms);
    click(cell->optionsButton());
    run(300ms);
    options = MenuViewController::current();
    ASSERT_TRUE(options);
    QString asked;
    // The answer is arranged before the click because the question is modal. It is given while the
    // click is being handled, so the text can be checked straight afterwards.
    answerNextMessageBox(QStringLiteral("Delete"), [&](QMessageBox *box) { asked = box->text(); });
    click(options->tableView()->viewport(), options->tableView()->rectOfRow(1).center());
    EXPECT_EQ(asked, "Are you sure you want to delete this group?");
    ASSERT_TRUE(showsRows({ "All Contacts", "Groups", "Board", "Customers", "Friends", "Suppliers" }))
        << shown().join(", ").toStdString();
    EXPECT_EQ(serviceGroups(), QStringList({ "Customers", "Friends", "Suppliers" }))
        << serviceGroups().join(", ").toStdString();
    // The deleted group was the one on show, so the page has to leave it by itself, and the menu's
    // selection must move to row 0 with it.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return page->modeLabel()->text() == "All Contacts";
    })) << page->modeLabel()->text().toStdString();
    EXPECT_EQ(rows->selectedRowIndexes(), std::set<int> { 0 });
}

// The contact sidebar's own resources table and list, reached as a user
// reaches them: the profile chosen, then a thread of the person clicked in
// the thread list.
struct ContactResourcesPane {
    // Gives -1 for an identifier that is not in the list; callers check for that before using the
    // row.
    int rowOf(const QString &identifier) const { return int(list->position(identifier).value_or(-1)); }
    QPoint centreOf(int row) const
    {
        // Row rectangles are measured from the top of the content, clicks from the top of the
        // viewport. With the scroll bar at 500, a row whose rectangle starts at 700 is clicked at
        // 200 plus half its height.
        return table->rectOfRow(row).translated(0, -table->verticalScrollBar()->value()).center();
    }

    // The tests fill this struct by position, table first and list second, so the order of the two
    // members matters. The table is only pointed at, while the list is shared.
    TableView *table = nullptr;
    std::shared_ptr<ResourceDataSource> list;
};

// After the first contact and note syncs, one contact's threads and notes in
// the contact sidebar's pane: a click opens a note in place, a click on a
// thread switches the sidebar to mail and shows the thread.
TEST_F(EndToEndTest, AContactsThreadsAndNotesListInTheSidebarTableAndOpenOnAClick)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1400, 800), main));
    const Contact kira = Contact::withEmail(QStringLiteral("kira.novak@tailspin.invalid"));
    // Both a finished contact sync and a note of hers are needed, since the list below must hold
    // threads and notes.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return !ContactSync::instance().isFullSyncing() && !ContactNoteStore::instance().fetch(kira).empty();
    }));
    RightSideBarViewController *sidebar = main->rightSideBarViewController();
    ASSERT_TRUE(sidebar);
    // The sidebar at its first width.
    main->splitView()->setPosition(2, main->splitView()->width() - 1 - BaseViewController::initialRightSideBarWidth);
    ASSERT_NO_FATAL_FAILURE(showResourcesOf(main, kira.email));
    ContactResourcesPane pane { sidebar->bottomTableView(), sidebar->dataSource() };
    ASSERT_EQ(pane.list->mode(), ResourceDataSourceMode::all);

    // Counts the listed items by kind, afresh on each call, because the list fills from more than
    // one source.
    const auto kinds = [&] {
        std::map<ResourceDataSourceItem::Case, int> found;
        for (const ResourceDataSourceItem &item : *pane.list)
            ++found[item.kind()];
        return found;
    };
    // The table's row count must match the list's as well, since the positions found in the list
    // are used as table rows below.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        const auto found = kinds();
        return found.count(ResourceDataSourceItem::Case::thread)
            && found.count(ResourceDataSourceItem::Case::contactNote)
            && pane.table->numberOfRows() == int(pane.list->count());
    }));
    run(300ms);
    for (const ResourceDataSourceItem &item : *pane.list) {
        // Gives null for items that are not threads, so the notes in the mixed list are passed
        // over.
        if (const Thread *thread = item.threadValue()) {
            EXPECT_TRUE(ResourceDataSource::involves(*thread, kira.email)) << thread->id.toStdString();
        }
    }

    // Her note, as she has it on the service, opens where it is listed.
    const QString noteRow = QStringLiteral("contactNote-n1");
    const int note = pane.rowOf(noteRow);
    ASSERT_GE(note, 0);
    // The row must be in view, both for its cell to be read and for the click to land inside the
    // viewport.
    pane.table->scrollRowToVisible(note);
    run(100ms);
    auto *preview = dynamic_cast<NotePreviewTableCellView *>(pane.table->viewAt(0, note));
    ASSERT_TRUE(preview);
    // Reads the label's whole text, which does not depend on how much of it fits in the sidebar's
    // width.
    EXPECT_EQ(preview->previewLabel()->fullText(), QStringLiteral("Prefers calls before 10. Met on the harbour walk."));
    click(pane.table->viewport(), pane.centreOf(note));
    run(300ms);
    // The click swaps the preview cell for an open one in the same row, so the view is fetched
    // again; the earlier pointer is of the other class.
    auto *opened = dynamic_cast<NoteTableCellView *>(pane.table->viewAt(0, note));
    ASSERT_TRUE(opened);
    ASSERT_TRUE(opened->webView());
    // Its page shows the note as written, and the row takes the height the
    // page measured.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return opened->webViewContainerHeightConstraint()->constant() > 0;
    }));
    EXPECT_EQ(pageValue(opened->webView(), QStringLiteral("document.body.innerText")).toString().trimmed(),
        QStringLiteral("Prefers calls before 10. Met on the harbour walk."));
    // The preview gave plain text only. The bold word and the link show that the opened page keeps
    // the note's markup.
    EXPECT_EQ(pageValue(opened->webView(), QStringLiteral("document.querySelector('b').textContent")).toString(),
        QStringLiteral("calls"));
    EXPECT_TRUE(pageValue(opened->webView(), QStringLiteral("document.querySelector('a').href"))
                    .toString()
                    .endsWith(QStringLiteral("/service/demo/pages/harbour-walk")));
    // The row is 40 taller than the height measured for the page.
    EXPECT_EQ(pane.table->rectOfRow(note).height(), int(opened->webViewContainerHeightConstraint()->constant()) + 40);
    EXPECT_EQ(pane.table->selectedRowIndexes(), std::set<int> { note });
    // A height the note's cell reports reaches its row through the bus.
    StateStore::sharedInstance().emit(StateStoreAction::ContactNoteHeight {
        std::make_shared<ContactNote>(*(*pane.list)[note].contactNoteValue()), 100 });
    run(100ms);
    // The reported 100 plus the same 40 gives 140.
    EXPECT_EQ(pane.table->rectOfRow(note).height(), 140);
    saveScreenshot(delegate.mainWindowController->window(), QStringLiteral("contact-resources-table"));

    // A thread of hers: the sidebar goes to mail, the thread is shown.
    QStringList seen;
    // Subscribed before the click, so that no action is missed. The actions are delivered on the
    // main scheduler, which is why the test runs on for a while after the click before it
    // compares.
    const Disposable watching
        = StateStore::sharedInstance().observeOn(Scheduler::main()).subscribe([&](const StateStoreAction &a) {
              // Only these two kinds of action are noted; others may pass in between without
              // upsetting the comparison.
              if (const auto *footer = a.payload<StateStoreAction::LsbFooterItemSelected>())
                  seen << QStringLiteral("footer %1").arg(footer->item == LSBFooterItem::mail ? "mail" : "other");
              else if (const auto *shown = a.payload<StateStoreAction::InteractionSelected>())
                  seen << QStringLiteral("interactionSelected %1").arg(shown->thread.id);
          });
    // Finds the first thread: the variable stays at -1 for other items, and the loop ends once it
    // holds a row.
    int threadRow = -1;
    for (qint64 row = 0; row < pane.list->count() && threadRow < 0; ++row)
        threadRow = (*pane.list)[row].kind() == ResourceDataSourceItem::Case::thread ? int(row) : -1;
    ASSERT_GE(threadRow, 0);
    // Read before the click, so the comparison does not depend on what the list holds afterwards.
    const QString threadId = (*pane.list)[threadRow].threadValue()->id;
    pane.table->scrollRowToVisible(threadRow);
    run(100ms);
    click(pane.table->viewport(), pane.centreOf(threadRow));
    run(300ms);
    // Ends the watching before the comparison, so the list cannot grow any more.
    watching.dispose();
    // The order is part of the check: the sidebar changes to mail first, and the thread is
    // selected after that.
    EXPECT_EQ(seen, (QStringList { "footer mail", "interactionSelected " + threadId }));
    EXPECT_EQ(pane.table->selectedRowIndexes(), std::set<int> { threadRow });
}

} // namespace
} // namespace orvanta::test

namespace orvanta::test {

// After the first activity sync, the tracking of a person the user wrote to
// in the contact sidebar's pane: her opens and clicks in the activity rows,
// named from her contact, with short time stamps.
TEST_F(EndToEndTest, AContactsTrackingListsHerActivityInTheSidebarTable)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1400, 800), main));
    const Contact kira = Contact::withEmail(QStringLiteral("kira.novak@tailspin.invalid"));
    // The store is checked too, because a sync that has not started yet also counts as not
    // syncing.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return !ActivitySync::sharedInstance()->isSyncing() && !ActivityStore::sharedInstance().fetch(kira).empty();
    }));
    RightSideBarViewController *sidebar = main->rightSideBarViewController();
    ASSERT_TRUE(sidebar);
    // Sets the divider from the right edge, so the rows are laid out at the sidebar's first width
    // whatever width the window got.
    main->splitView()->setPosition(2, main->splitView()->width() - 1 - BaseViewController::initialRightSideBarWidth);
    ASSERT_NO_FATAL_FAILURE(showResourcesOf(main, kira.email));
    ContactResourcesPane pane { sidebar->bottomTableView(), sidebar->dataSource() };
    // Her tracking: the section bar's Tracking.
    click(sidebar->segmentedControlCollectionView()->item(3));
    // Checked without a wait, so the click itself must switch the mode; only the rows may come
    // later.
    ASSERT_EQ(pane.list->mode(), ResourceDataSourceMode::tracking);
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return pane.list->count() > 1 && pane.table->numberOfRows() == int(pane.list->count());
    }));
    // Every row in view names her once her contact is found.
    const auto rows = [&] {
        // Rows that are not activity rows are left out. The cells are gathered anew on each call,
        // since they may be replaced while the list fills.
        std::vector<NotificationTableCellView *> cells;
        for (int row = 0; row < pane.table->numberOfRows(); ++row) {
            if (auto *cell = dynamic_cast<NotificationTableCellView *>(pane.table->viewAt(0, row)))
                cells.push_back(cell);
        }
        return cells;
    };
    // The names arrive after the rows, hence a second wait. The empty check is needed because
    // all_of is true for no cells.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        const auto cells = rows();
        return !cells.empty() && std::all_of(cells.begin(), cells.end(), [](NotificationTableCellView *cell) {
            return cell->nameLabel()->fullText() == QStringLiteral("Kira Novak");
        });
    }));
    for (NotificationTableCellView *cell : rows()) {
        // Fatal, because the trace on the next line reads the activity's id.
        ASSERT_TRUE(cell->activity());
        SCOPED_TRACE(cell->activity()->id.toStdString());
        // The cell's flag and the label are checked separately: the flag has to be off, and the
        // text must not contain "ago".
        EXPECT_FALSE(cell->timeAgo());
        const QString sentence = cell->notificationLabel()->fullText();
        EXPECT_TRUE(
            sentence.startsWith("read ") || sentence.startsWith("clicked ") || sentence.startsWith("downloaded "))
            << sentence.toStdString();
        EXPECT_FALSE(cell->timestampLabel()->text().contains("ago")) << "a short time stamp";
        EXPECT_FALSE(cell->timestampLabel()->toolTip().isEmpty());
    }
    run(300ms);
    saveScreenshot(delegate.mainWindowController->window(), QStringLiteral("contact-sidebar-tracking"));
}

} // namespace orvanta::test

namespace orvanta::test {

// After demo sign-in, Kira Novak's row clicked on the contacts page shows her
// in the contact sidebar's profile: her name over her groups' tokens.
TEST_F(EndToEndTest, ARowClickShowsTheContactsGroupTokensInTheSidebar)
{
    ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping());
    ASSERT_TRUE(demoContactsSynced());
    drain(Queue::Contact);
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openContactsSection(main));
    QWidget *window = delegate.mainWindowController->window();
    ContactsViewController *page = main->contactsViewController();
    const QString kira = QStringLiteral("kira.novak@tailspin.invalid");
    // All 60 rows must be there before the position is taken, so that contacts still loading
    // cannot shift the row.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return page->dataSource()->position(kira).has_value() && page->tableView()->numberOfRows() == 60;
    }));
    const std::optional<qint64> row = page->dataSource()->position(kira);
    page->tableView()->scrollRowToVisible(int(*row));
    page->tableView()->layoutSubtreeIfNeeded();
    // The address cell is clicked because the checkbox, groups and team columns hold controls that
    // act on a click themselves.
    QWidget *email = page->tableView()->viewAt(page->tableView()->columnIndex("email"), int(*row));
    ASSERT_TRUE(email);
    click(email);

    RightSideBarViewController *sidebar = main->rightSideBarViewController();
    // The sidebar may have no contact at first, so its presence is tested before its address.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return sidebar->contact() && sidebar->contact()->email == kira;
    }));
    // The profile, as the user picks it when the feed is on show.
    RSBHeaderViewController *header = sidebar->rsbHeaderViewController();
    // The section is clicked only when another one is on show, so the step works whichever section
    // the sidebar opened with.
    if (header->selectedSection() != RSBSection::contactProfile)
        click(header->collectionView()->item(*header->index(RSBSection::contactProfile)));
    ContactGroupCollectionViewController *strip = sidebar->collectionViewController();
    // The feed must be gone, and the strip must be visible with at least one token; the check of
    // token 0 below depends on that last condition.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return !sidebar->activityFeedViewController() && strip->view()->isVisible() && strip->visibleItemCount() > 0;
    }));
    EXPECT_EQ(sidebar->nameLabel()->fullText(), "Kira Novak");
    QStringList tokens;
    for (int i = 0; i < strip->visibleItemCount(); ++i)
        tokens << strip->token(i)->groupLabel()->fullText();
    EXPECT_TRUE(tokens.contains("Customers")) << tokens.join(", ").toStdString();
    EXPECT_TRUE(strip->token(0)->view()->isVisible());
    run(300ms);
    saveScreenshot(window, QStringLiteral("contact-sidebar-groups"));
}

} // namespace orvanta::test

namespace orvanta::test {

// After demo sign-in, Kira Novak's row clicked on the contacts page shows the
// note editor under her group tokens; a click edits, the typed keys stay the
// page's, and Save with the toggle on leaves her team contact and the note
// at the service.
TEST_F(EndToEndTest, TheSidebarsNoteEditorSavesATeamNoteOnTheRowsContact)
{
    ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping());
    ASSERT_TRUE(demoContactsSynced());
    drain(Queue::Contact);
    // The team is needed before the editor opens: the sharing toggle is expected for it, and the
    // last check compares the saved contact with its id.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return TeamStore::sharedInstance().currentTeam().has_value();
    }));
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openContactsSection(main));
    QWidget *window = delegate.mainWindowController->window();
    ContactsViewController *page = main->contactsViewController();
    const QString kira = QStringLiteral("kira.novak@tailspin.invalid");
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return page->dataSource()->position(kira).has_value() && page->tableView()->numberOfRows() == 60;
    }));
    const std::optional<qint64> row = page->dataSource()->position(kira);
    page->tableView()->scrollRowToVisible(int(*row));
    page->tableView()->layoutSubtreeIfNeeded();
    QWidget *email = page->tableView()->viewAt(page->tableView()->columnIndex("email"), int(*row));
    ASSERT_TRUE(email);
    click(email);

    RightSideBarViewController *sidebar = main->rightSideBarViewController();
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return sidebar->contact() && sidebar->contact()->email == kira;
    }));
    RSBHeaderViewController *header = sidebar->rsbHeaderViewController();
    if (header->selectedSection() != RSBSection::contactProfile)
        click(header->collectionView()->item(*header->index(RSBSection::contactProfile)));
    ComposeNoteViewController *composer = sidebar->composeNoteViewController();
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        // Read again on each poll, since the editor may not have its web view yet. The wait goes
        // on until the page is attached, has a widget for input and has reported its height, all
        // of which the steps below use.
        MessageWebView *view = composer->webView();
        return !sidebar->activityFeedViewController() && sidebar->collectionViewController()->visibleItemCount() > 0
            && view && view->isVisible() && view->bridge()->isAttached() && view->focusProxy()
            && view->lastStateJson().contains("bodyHeight");
    }));
    MessageWebView *view = composer->webView();
    // The editor's renderer given the real time it needs to paint what the
    // page holds: painted once two looks a moment apart agree.
    const auto painted = [&] {
        // Compares pictures of the editor until two comparisons in a row find no change; any
        // change sets the count back to 0. At the least that takes two pauses of 250 ms, and it
        // gives up without failing once 5 s have gone by.
        run(300ms);
        QImage shown = composer->view()->grab().toImage();
        QElapsedTimer painting;
        painting.start();
        int agreeing = 0;
        while (agreeing < 2 && painting.elapsed() < 5000) {
            QElapsedTimer moment;
            moment.start();
            // The pause is measured with a real timer inside the wait, so events go on being
            // handled and the renderer can paint.
            waitFor([&] { return moment.elapsed() >= 250; });
            const QImage now = composer->view()->grab().toImage();
            agreeing = now == shown ? agreeing + 1 : 0;
            shown = now;
        }
    };
    EXPECT_EQ(composer->contact()->email, kira);
    // The collapsed height, which the editor must return to after saving.
    EXPECT_EQ(composer->webViewContainer()->height(), 58);
    EXPECT_EQ(pageValue(view, "document.getElementById('placeholder').textContent").toString(),
        "Click here to add a note...");
    painted();
    saveScreenshot(window, QStringLiteral("contact-sidebar-groups-note"));

    // Collects the hotkey commands from here on. The bag is declared after the list and so is
    // destroyed first, ending the subscription before the list it writes to goes away.
    std::vector<HotkeyStoreAction::Kind> commands;
    DisposeBag bag;
    bag.insert(HotkeyStore::sharedInstance().subscribe(
        [&](const HotkeyStoreAction &action) { commands.push_back(action.kind()); }));
    if (composer->webViewContainer()->gem()) {
        // The onboarding marker takes the first click.
        click(view->focusProxy(), QPoint(30, 12));
        // The second click must wait until the marker has gone, or it could be taken by the marker
        // as well and editing would not start.
        ASSERT_TRUE(waitFor([&] {
            run(50ms);
            return !composer->webViewContainer()->gem();
        }));
    }
    // Clicks and keys are sent to the view's focus proxy, the widget that takes input for the
    // page.
    click(view->focusProxy(), QPoint(30, 12));
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return view->isFirstResponder() && composer->saveButton()->isVisible();
    }));
    EXPECT_TRUE(composer->shareWithTeamButton()->isVisible()) << "Dana's team shows the toggle";
    // The toggle starts switched on, and the test leaves it so; that is why the note ends up under
    // the team's contact.
    EXPECT_TRUE(composer->shareWithTeamButton()->isChecked());
    type(view->focusProxy(), QStringLiteral("Call back on Monday"));
    // The text is read back from the page, because keys reach it with a delay and the picture
    // should show them.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return pageValue(view, "document.body.textContent").toString().contains("Call back on Monday");
    }));
    painted();
    // The editor grows from 58 to at least 120 while it is being edited.
    EXPECT_GE(composer->webViewContainer()->height(), 120);
    saveScreenshot(window, QStringLiteral("contact-sidebar-note-editing"));
    // Return and "/" are typed while the recorder is listening, so either key being taken as a
    // command instead of text would show in the list.
    pressKey(view->focusProxy(), Key::return_);
    type(view->focusProxy(), QStringLiteral("/"));
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return pageValue(view, "document.body.textContent").toString().endsWith("/");
    }));
    // Leaves time for a late command to arrive; an empty list right after typing would prove less.
    run(100ms);
    EXPECT_TRUE(commands.empty()) << "the keys typed into the note name no command";

    click(composer->saveButton());
    // The service's notes and contacts, as it holds them.
    const auto serviceGet = [](const QString &path) -> QJsonValue {
        // A request that fails or brings no value gives a null JSON value, which reads as an empty
        // array or object, so the polling below simply tries again.
        Outcome<std::optional<QJsonValue>> answer;
        answer.subscribe(API::create()->request(HTTPMethod::get, path, {}));
        if (!answer.waitForEnd() || answer.values().size() != 1 || !answer.values().front())
            return QJsonValue();
        return *answer.values().front();
    };
    // Stays empty until the service lists a note with the typed text, and that is what ends the
    // wait.
    QJsonObject saved;
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        for (const QJsonValue &note : serviceGet(QStringLiteral("v1/contactNotes")).toArray()) {
            if (note.toObject().value("body").toString().contains("Call back on Monday"))
                saved = note.toObject();
        }
        return !saved.isEmpty();
    }));
    // The note names its contact by key. Fetching that very contact shows which record the note
    // hangs on: the team field would not match if it were her personal one.
    const QString key = saved.value("contact").toString();
    const QJsonObject contact = serviceGet(QStringLiteral("v2/contacts/") + key).toObject();
    EXPECT_EQ(contact.value("email").toString(), kira);
    EXPECT_EQ(contact.value("team").toString(), TeamStore::sharedInstance().currentTeam()->id)
        << "the note is under her team contact";
    EXPECT_EQ(composer->webViewContainer()->height(), 58) << "back to the collapsed template";
}

} // namespace orvanta::test
