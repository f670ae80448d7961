// The contacts screen's modes, ticks and buses over the demo's contacts:
// what each mode shows above the table, the search's throttle, the spinner's
// debounce, the ticks kept by address, the action bar and its two
// constraints, the state and keyboard buses, and the import's progress.
#include "ContactsScreenFixture.h"

#include "controls/Button.h"
#include "controls/Spinner.h"
#include "kit/Key.h"
#include "kit/LayoutConstant.h"
#include "state/HotkeyStore.h"

#include "Contacts/ContactDispatcher.h"
#include "Contacts/ContactStore.h"

#include "support/LogCapture.h"
#include "support/QtPrinters.h"
#include "support/widgets/ModalDialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

namespace orvanta::test {
namespace {

// Each list change starts with a true on the loading stream.
class ListChanges {
public:
    // The subscription captures this object, so a counter must stay where it was made. Make it
    // after the first load has ended, or that load may be counted too.
    explicit ListChanges(const ContactsViewController &page)
        : m_watching(page.loadingStream().asObservable().subscribeNext([this](bool loading) {
            if (loading)
                ++m_count;
        }))
    {
    }
    // Ends the subscription before the counter goes, since the page lives on and a later load
    // would otherwise call into a destroyed object.
    ~ListChanges() { m_watching.dispose(); }
    int count() const { return m_count; }

private:
    // Declared before the subscription because members are initialised in this order: a value
    // delivered during subscribing then finds the count already at zero, and is not wiped out
    // afterwards.
    int m_count = 0;
    Disposable m_watching;
};

// The buttons that appear and go together with the ticks. Both checks below use this one list, so
// a button added here is covered by each of them.
std::vector<QWidget *> actionBar(const ContactsViewController &page)
{
    return { page.newMessageButton(), page.addToGroupButton(), page.removeFromGroupButton(), page.deleteButton() };
}

// True only when all the buttons show. Visibility is asked relative to the window, so a hidden
// parent in between counts as hidden, while the state of the window itself does not matter.
bool barShown(const ContactsViewController &page)
{
    for (QWidget *button : actionBar(page)) {
        if (!button->isVisibleTo(button->window()))
            return false;
    }
    return true;
}

// Not the opposite of barShown: with some buttons showing and others not, both return false, so a
// half-updated bar fails whichever check a test makes.
bool barHidden(const ContactsViewController &page)
{
    for (QWidget *button : actionBar(page)) {
        if (button->isVisibleTo(button->window()))
            return false;
    }
    return true;
}

} // namespace

TEST_F(ContactsScreenTest, TheFirstAppearanceListsEveryContactWithNothingTicked)
{
    showPage();
    ASSERT_TRUE(showsCount(60));
    // The rows can be there before the spinner's debounce has run out, so this lets it settle
    // before the spinner is checked.
    run(200ms);
    EXPECT_EQ(page->modeLabel()->text(), "All Contacts");
    EXPECT_EQ(page->resultsNumberLabel()->text(), "60");
    EXPECT_TRUE(page->selectedEmails().empty());
    EXPECT_FALSE(page->selectAllCheckBox()->isChecked());
    EXPECT_TRUE(barHidden(*page));
    EXPECT_FALSE(page->shareView()->isVisibleTo(host.get()));
    EXPECT_FALSE(page->contactsProgressIndicator()->isAnimating()) << "the rows came";
    EXPECT_EQ(page->importContactsButton()->text(), "  Import");
    EXPECT_EQ(page->tableView()->rectOfRow(0).height(), 60);
    EXPECT_EQ(page->tableView()->rectOfRow(59).height(), 60);
    EXPECT_TRUE(page->dataSource()->position("kira.novak@tailspin.invalid"));
}

TEST_F(ContactsScreenTest, EditsWithinTheIntervalChangeTheListTwiceAndAnEmptySearchStopsTheSpinner)
{
    showPage();
    ASSERT_TRUE(showsCount(60));
    // Counting starts after the first load, so only the changes caused by the edits are seen.
    const ListChanges changes(*page);
    for (const char *text : { "kir", "kira", "kiran" }) {
        page->searchField()->setText(text);
        // Setting the text from code does not send the line edit's textEdited signal, so the test
        // reports the change itself.
        page->controlTextDidChange();
        // Time moves in whole frames, so 100 ms becomes 7 × 16 = 112 ms. The three edits fall at
        // 0, 112 and 224 ms and the first check at 336 ms, still inside the interval: "kir" has
        // gone through, and "kiran" has replaced "kira" as the text waiting.
        run(100ms);
    }
    EXPECT_EQ(changes.count(), 1) << "the first at once";
    EXPECT_EQ(page->modeLabel()->text(), "Search: kir");
    // Adds 13 frames, 208 ms, which takes the time since the first edit to 544 ms. The interval
    // has ended by then and lets through one change, for "kiran"; "kira" never reaches the list.
    run(200ms);
    EXPECT_EQ(changes.count(), 2) << "the latest when the interval ends";
    EXPECT_EQ(page->modeLabel()->text(), "Search: kiran");
    EXPECT_EQ(page->dataSource()->mode(), ContactsDataSourceMode::search("kiran"));
    ASSERT_TRUE(showsCount(0));
    run(200ms);
    EXPECT_FALSE(page->contactsProgressIndicator()->isAnimating()) << "a search finding nobody ends its load";
    EXPECT_EQ(page->resultsNumberLabel()->text(), "0");

    // Typed as a user types: the list follows, the empty text lists all.
    page->searchField()->clear();
    run(500ms);
    page->searchField()->setFocus();
    type(page->searchField(), "kira");
    run(500ms);
    ASSERT_TRUE(showsCount(2));
    EXPECT_EQ(rows(), QStringList({ "kira.murphy@tailspin.invalid", "kira.novak@tailspin.invalid" }));
    page->searchField()->selectAll();
    pressKey(page->searchField(), Key::delete_);
    run(500ms);
    EXPECT_TRUE(showsCount(60));
    EXPECT_EQ(page->modeLabel()->text(), "All Contacts");
}

TEST_F(ContactsScreenTest, APrivateGroupOfATeamMemberOffersSharingAndAnEmptyGroupShowsZero)
{
    // Sharing is offered to a member of a team, so the team has to be current before the page is
    // made.
    TeamStore::sharedInstance().setCurrentTeam(porthaven());
    ContactGroup board = groupOf("g3");
    // Giving the stored group the team's id makes it the team's and no longer private, which is
    // why its row below expects no offer.
    board.team = porthaven().id;
    ASSERT_NE(Cache::sharedInstance().write(board), Cache::SaveResult::failed);
    ContactGroup empty(QStringLiteral("Nobody yet"));
    empty.id = QStringLiteral("g-empty");
    ASSERT_TRUE(Cache::sharedInstance().save(empty));
    showPage();
    ASSERT_TRUE(showsCount(60));

    struct Row {
        const char *name;
        QString group;
        bool offered;
    };
    // The order matters: the team's group stands between two private ones, so the offer has to
    // disappear and then come back, not just keep its first state.
    for (const Row &row : { Row { "the user's own", "g1", true }, Row { "the team's", "g3", false },
             Row { "the user's own again", "g2", true } }) {
        SCOPED_TRACE(row.name);
        showGroup(row.group);
        run(400ms);
        EXPECT_EQ(page->modeLabel()->text(), groupOf(row.group).name);
        EXPECT_EQ(page->shareView()->isVisibleTo(host.get()), row.offered);
        if (row.offered) {
            EXPECT_EQ(page->shareButton()->hoverTip(),
                "This group is private to you. Click to share it with Porthaven Studio.");
        }
    }
    page->searchField()->setText("kira");
    page->controlTextDidChange();
    run(400ms);
    EXPECT_FALSE(page->shareView()->isVisibleTo(host.get())) << "a search offers nothing";

    // No member: the count says so and the spinner stops.
    StateStore::sharedInstance().emit(StateStoreAction::ContactMenuItemSelected {
        StateStoreAction::ContactMenuItemSelected::Listing::group, std::make_shared<ContactGroup>(empty) });
    // Waits on the label as well as the table, because the table could already be empty while the
    // label still shows an older count.
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return page->resultsNumberLabel()->text() == "0" && page->tableView()->numberOfRows() == 0;
    }));
    run(200ms);
    EXPECT_EQ(page->modeLabel()->text(), "Nobody yet");
    EXPECT_FALSE(page->contactsProgressIndicator()->isAnimating());

    // The zero of a group no longer shown changes nothing.
    StateStore::sharedInstance().emit(StateStoreAction::ContactMenuItemSelected {
        StateStoreAction::ContactMenuItemSelected::Listing::group, std::make_shared<ContactGroup>(empty) });
    // Sent straight after the empty group, with no run of the main loop in between, so a late zero
    // for that group would arrive while this one is shown. The label must still end at 20.
    showGroup("g1");
    ASSERT_TRUE(showsCount(20));
    run(300ms);
    EXPECT_EQ(page->resultsNumberLabel()->text(), "20");
    EXPECT_EQ(page->modeLabel()->text(), "Customers");
}

TEST_F(ContactsScreenTest, TicksAreKeptByAddressAndTheBarFollowsThem)
{
    showPage();
    ASSERT_TRUE(showsCount(60));
    const QString kira = "kira.novak@tailspin.invalid";
    auto *box = cellOf<CheckboxTableCellView>("checkbox", kira);
    ASSERT_TRUE(box);
    click(box->checkbox());
    run(300ms);
    EXPECT_EQ(page->selectedEmails(), (std::map<QString, bool> { { kira, true } }));
    EXPECT_EQ(page->resultsNumberLabel()->text(), "1 selected");
    EXPECT_TRUE(barShown(*page));
    // With no group shown there is nothing to remove from, so the button's width and the gap after
    // it both shrink to 0 and the delete button moves up against its neighbour.
    EXPECT_EQ(page->removeFromGroupButtonWidthConstraint().constant(), 0) << "no group shown";
    EXPECT_EQ(page->deleteButtonLeadingConstraint()->constant(), 0);

    click(box->checkbox());
    run(300ms);
    EXPECT_TRUE(page->selectedEmails().empty()) << "unticking removes the key";
    EXPECT_EQ(page->resultsNumberLabel()->text(), "60");
    EXPECT_TRUE(barHidden(*page));
    page->checkBoxWasToggled(std::nullopt, true);
    EXPECT_TRUE(page->selectedEmails().empty()) << "no address, no tick";

    // In a group, the bar makes room for removing from it.
    showGroup("g1");
    ASSERT_TRUE(showsCount(20));
    // Looked up again after the list changed, since the table may have given the old cell to
    // another row or dropped it. The lookup also scrolls the row into view, without which there
    // may be no cell.
    box = cellOf<CheckboxTableCellView>("checkbox", kira);
    ASSERT_TRUE(box);
    EXPECT_FALSE(box->checkbox()->isChecked());
    click(box->checkbox());
    run(300ms);
    EXPECT_EQ(page->removeFromGroupButtonWidthConstraint().constant(), 160);
    EXPECT_EQ(page->removeFromGroupButton()->width(), 160);
    EXPECT_EQ(page->deleteButtonLeadingConstraint()->constant(), 5);
    // QRect's right() is the last pixel inside, hence the + 1. A button at x 100 and 160 wide has
    // right() 259, so the next one must start at 265 for a gap of 5.
    EXPECT_EQ(page->deleteButton()->x() - (page->removeFromGroupButton()->geometry().right() + 1), 5);

    // Leaving and coming back: the group and the tick, and the bar again.
    page->viewDidDisappear();
    EXPECT_EQ(page->tableView()->numberOfRows(), 0);
    page->viewDidAppear();
    ASSERT_TRUE(showsCount(20));
    run(300ms);
    EXPECT_EQ(page->modeLabel()->text(), "Customers");
    EXPECT_EQ(page->selectedEmails(), (std::map<QString, bool> { { kira, true } }));
    box = cellOf<CheckboxTableCellView>("checkbox", kira);
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->checkbox()->isChecked()) << "the reloaded row shows its tick";
    EXPECT_TRUE(barShown(*page));

    // A new mode clears them.
    page->searchField()->setText("kira");
    page->controlTextDidChange();
    ASSERT_TRUE(showsCount(2));
    run(300ms);
    EXPECT_TRUE(page->selectedEmails().empty());
    EXPECT_TRUE(barHidden(*page));
}

TEST_F(ContactsScreenTest, ContactsChangedWhileTheListLoadsKeepTheirTicks)
{
    showPage();
    ASSERT_TRUE(showsCount(60));
    const QString kira = "kira.novak@tailspin.invalid";
    auto *box = cellOf<CheckboxTableCellView>("checkbox", kira);
    ASSERT_TRUE(box);
    click(box->checkbox());
    run(300ms);

    // Leaving and coming back reloads the list; meanwhile the store changes
    // her and adds someone.
    page->viewDidDisappear();
    // The main loop does not run between this and the invalidation below, so the changes are
    // announced while the reload is still under way.
    page->viewDidAppear();
    QList<Contact> changed;
    for (const Contact &stored : ContactStore::instance().fetch(ContactType::personal)) {
        if (stored.email != kira)
            continue;
        Contact renamed = stored;
        renamed.fullName = QStringLiteral("Kira Novak-Berg");
        // Moves the date on by a day, so the written contact is newer than the stored one.
        renamed.updatedDate = renamed.updatedDate.addDays(1);
        ASSERT_NE(Cache::sharedInstance().write(renamed), Cache::SaveResult::failed);
        changed << renamed;
    }
    ASSERT_EQ(changed.size(), 1);
    Contact newcomer = Contact::withEmail("zoe.new@x.io");
    newcomer.type = ContactType::personal;
    newcomer.patchLevel = ContactPatchLevel::personal;
    newcomer.fullName = QStringLiteral("Zoe New");
    newcomer.id = QStringLiteral("zoe-personal");
    ASSERT_TRUE(Cache::sharedInstance().save(newcomer));
    changed << newcomer;
    // Announces the changed contact and the new one together, as a sync might. The writes above
    // went to the cache directly, so this is what tells the screen.
    ContactDispatcher::instance().invalidate(changed);

    // 60 and the newcomer make 61. The renamed contact keeps her address and has to replace her
    // old row; a second row for her would give 62.
    ASSERT_TRUE(showsCount(61));
    run(300ms);
    EXPECT_EQ(page->selectedEmails(), (std::map<QString, bool> { { kira, true } }));
    box = cellOf<CheckboxTableCellView>("checkbox", kira);
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->checkbox()->isChecked());
    EXPECT_TRUE(page->dataSource()->position("zoe.new@x.io"));
    EXPECT_TRUE(barShown(*page));
}

TEST_F(ContactsScreenTest, TheSpinnerIgnoresALoadOvertakenWithinATenthOfASecond)
{
    showPage();
    ASSERT_TRUE(showsCount(60));
    run(200ms);
    // Drives the stream by hand with no load behind it, so only the debounce decides what the
    // spinner does. The false comes 4 frames, 64 ms, later, under the tenth of a second.
    page->loadingStream().onNext(true);
    run(50ms);
    page->loadingStream().onNext(false);
    EXPECT_FALSE(page->contactsProgressIndicator()->isAnimating());
    run(200ms);
    EXPECT_FALSE(page->contactsProgressIndicator()->isAnimating());
    page->loadingStream().onNext(true);
    // Ten frames, 160 ms, with no false in between, so the debounce runs out and the spinner
    // starts.
    run(150ms);
    EXPECT_TRUE(page->contactsProgressIndicator()->isAnimating()) << "a load that lasts shows";
    page->loadingStream().onNext(false);
    // Stopping goes through the debounce as well, so the spinner is checked only after it has had
    // time to pass.
    run(150ms);
    EXPECT_FALSE(page->contactsProgressIndicator()->isAnimating());
}

TEST_F(ContactsScreenTest, TheBusesChangeOnlyWhatTheyName)
{
    showPage();
    ASSERT_TRUE(showsCount(60));
    showGroup("g2");
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return page->modeLabel()->text() == "Suppliers" && page->dataSource()->count() > 0;
    }));
    {
        // Counts within this block alone, starting once the group is shown: first no change for
        // the heading, then exactly one for the whole list.
        const ListChanges changes(*page);
        StateStore::sharedInstance().emit(StateStoreAction::ContactMenuItemSelected {
            StateStoreAction::ContactMenuItemSelected::Listing::groups, nullptr });
        run(100ms);
        EXPECT_EQ(changes.count(), 0) << "the groups heading changes nothing";
        EXPECT_EQ(page->modeLabel()->text(), "Suppliers");
        StateStore::sharedInstance().emit(StateStoreAction::ContactMenuItemSelected {
            StateStoreAction::ContactMenuItemSelected::Listing::all, nullptr });
        run(100ms);
        EXPECT_EQ(changes.count(), 1);
        EXPECT_EQ(page->modeLabel()->text(), "All Contacts");
    }

    // Only a group's creation, change or deletion rebuilds the groups.
    EXPECT_EQ(page->allGroups().size(), 4u);
    // Saved to the cache without telling the group store, so it works as a probe: it turns up in
    // the page's groups only if they were read from the cache again.
    ContactGroup quiet(QStringLiteral("Written behind the store's back"));
    quiet.id = QStringLiteral("g-quiet");
    ASSERT_TRUE(Cache::sharedInstance().save(quiet));
    using Action = ContactGroupStore::StoreAction;
    ContactGroupStore::instance().emit(Action::cleared());
    run(50ms);
    EXPECT_FALSE(page->allGroups().count("g-quiet")) << "cleared";
    ContactGroup announced(QStringLiteral("Partners"));
    announced.id = QStringLiteral("g-partners");
    // Goes through the store and so announces a creation. The page then reads all the groups
    // again, which brings in the quiet one too.
    ContactGroupStore::instance().handleSave(announced);
    run(50ms);
    EXPECT_TRUE(page->allGroups().count("g-partners")) << "created";
    EXPECT_TRUE(page->allGroups().count("g-quiet")) << "read afresh";
    ContactGroupStore::instance().handleDelete(QStringLiteral("g-partners"));
    run(50ms);
    EXPECT_FALSE(page->allGroups().count("g-partners")) << "deleted";

    // The search command reaches the field only while the page shows.
    page->tableView()->setFocus();
    HotkeyStore::sharedInstance().emit(HotkeyStoreAction(HotkeyStoreAction::Kind::search));
    run(50ms);
    EXPECT_TRUE(page->searchField()->hasFocus());
    page->tableView()->setFocus();
    pressKey(page->tableView(), Key::frontSlash);
    run(50ms);
    EXPECT_TRUE(page->searchField()->hasFocus()) << "\"/\" in the table reaches the keyboard bus";
    page->tableView()->setFocus();
    // Hides the view without telling the page that it disappeared, so the command must be ignored
    // because of the view's visibility.
    page->view()->hide();
    HotkeyStore::sharedInstance().emit(HotkeyStoreAction(HotkeyStoreAction::Kind::search));
    run(50ms);
    EXPECT_FALSE(page->searchField()->hasFocus()) << "another page shows";
}

TEST_F(ContactsScreenTest, TheImportButtonFollowsTheImportsProgress)
{
    showPage();
    ASSERT_TRUE(showsCount(60));
    ContactBookStore &books = ContactBookStore::instance();
    // Several steps, because every report has to leave the button busy, not just the first.
    for (double fraction : { 0.1, 0.5, 0.9 }) {
        books.emit(ContactBookStoreAction::progress(fraction));
        run(16ms);
        EXPECT_EQ(page->importContactsButton()->text(), "  Importing...");
        EXPECT_FALSE(page->importContactsButton()->isEnabled());
        EXPECT_TRUE(page->importContactsProgressIndicator()->isAnimating());
    }
    books.emit(ContactBookStoreAction::completed());
    run(16ms);
    EXPECT_EQ(page->importContactsButton()->text(), "  Done!");
    EXPECT_FALSE(page->importContactsProgressIndicator()->isAnimating());
    // The time since completion is now 16 ms and 119 frames of 16 ms, 1,920 ms in all, and "Done!"
    // still stands. The next run takes it to 2,128 ms, so the button has to be given back between
    // those two moments.
    run(1900ms);
    EXPECT_EQ(page->importContactsButton()->text(), "  Done!");
    run(200ms);
    EXPECT_EQ(page->importContactsButton()->text(), "  Import");
    EXPECT_TRUE(page->importContactsButton()->isEnabled());

    // Makes the button busy again; otherwise the checks after the error would pass on a button
    // that had never changed.
    books.emit(ContactBookStoreAction::progress(0.2));
    QString shown;
    // Set before the error is sent, because the alert may open and wait for its answer while the
    // store is still telling its listeners.
    onNextModal([&](QWidget *dialog) {
        for (const QLabel *label : dialog->findChildren<QLabel *>())
            shown += label->text() + "\n";
        dialog->close();
    });
    books.emit(ContactBookStoreAction::error(Error(ErrorCategory::Retryable, "The upload failed.")));
    ASSERT_TRUE(waitFor([&] {
        QCoreApplication::processEvents();
        return !shown.isEmpty();
    }));
    EXPECT_TRUE(shown.contains("Error importing contacts")) << shown.toStdString();
    EXPECT_TRUE(
        shown.contains("There was an issue importing your contacts. Please try again later! Error: The upload failed."))
        << shown.toStdString();
    EXPECT_EQ(page->importContactsButton()->text(), "  Import");
    EXPECT_TRUE(page->importContactsButton()->isEnabled());
    EXPECT_FALSE(page->importContactsProgressIndicator()->isAnimating());
}

} // namespace orvanta::test
