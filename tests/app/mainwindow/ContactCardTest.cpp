// The contact card: who is shown for a thread, a contact or an address, the
// lookup off the main thread and the choices that overtake it, the contact
// store's invalidations, the card's texts and views, and the confirmed
// removal of a group.
#include "ContactCardFixture.h"

#include "Contacts/ContactDispatcher.h"
#include "contacts/ContactInfoView.h"
#include "contacts/RSBHeaderViewController.h"
#include "contacts/SocialButtonView.h"
#include "controls/Button.h"
#include "controls/ElidedLabel.h"
#include "controls/ImageView.h"

#include "support/widgets/ModalDialogs.h"

#include <QApplication>
#include <QMessageBox>

#include <atomic>
#include <set>
#include <tuple>

namespace orvanta::test {
namespace {

using ContactCardTest = ContactCardFixture;

// Both senders carry a display name as well as an address, while the tests compare the card's
// contact with the bare address. The rows that use them therefore also check that the name part is
// stripped before the lookup.
const QString kiraFrom = QStringLiteral("Kira Novak <kira.novak@tailspin.invalid>");
const QString mayaFrom = QStringLiteral("Maya Okafor <maya.okafor@northwind.invalid>");

// The user's own Gmail address is the sole recipient, so the sender is the other party. A test
// that emits several threads passes its own ids to keep them distinct.
Thread kiraThread(const QString &id = QStringLiteral("t-kira"))
{
    return threadFrom(id, kiraFrom, { QString::fromLatin1(danaGmail) });
}
Thread mayaThread(const QString &id = QStringLiteral("t-maya"))
{
    return threadFrom(id, mayaFrom, { QString::fromLatin1(danaGmail) });
}

StateStoreAction selected(const Thread &thread)
{
    return StateStoreAction::ThreadSelected { thread, nullptr };
}

// The addresses the contact store reports invalidated, from any thread.
class Invalidations {
public:
    // Subscribes on construction, so invalidations sent earlier are not recorded. The callback
    // holds this, which ties the subscription to the object's address and lifetime.
    Invalidations()
    {
        using StoreAction = ContactStore::StoreAction;
        m_watching = Observable<StoreAction>(ContactStore::instance()).subscribeNext([this](const StoreAction &action) {
            // A store action that holds no ContactStoreAction gives a null pointer here and is
            // passed over.
            if (const ContactStoreAction *own = action.action()) {
                // The callback may run on the thread that invalidates while contains() is polled
                // from the test's thread, so both sides take the mutex before touching the set.
                std::lock_guard lock(m_mutex);
                for (const Contact &contact : own->contacts())
                    m_emails.insert(contact.email);
            }
        });
    }
    // The destructor's body runs before the members are destroyed, so the subscription ends while
    // the mutex and the set it uses still exist.
    ~Invalidations() { m_watching.dispose(); }
    bool contains(const QString &email) const
    {
        std::lock_guard lock(m_mutex);
        return m_emails.count(email) > 0;
    }

private:
    // Mutable because contains() is const and still has to lock it.
    mutable std::mutex m_mutex;
    std::set<QString> m_emails;
    Disposable m_watching;
};

TEST_F(ContactCardTest, AThreadShowsItsOtherPartyAndAnAddressItsContactButNeverTheUsersOwn)
{
    // A fatal assertion inside a helper returns from the helper alone. ASSERT_NO_FATAL_FAILURE
    // stops the test as well, so nothing below runs on a sidebar that did not open.
    ASSERT_NO_FATAL_FAILURE(openSidebar());
    const std::shared_ptr<Contact> omar = person("omar.haddad@tailspin.invalid", "Omar Haddad");
    struct Row {
        const char *name;
        StateStoreAction action;
        // None: the card keeps what it showed, with no lookup.
        std::optional<QString> shown;
        // The service enriches nothing of the person shown, and says so.
        bool notEnriched = false;
    };
    const std::vector<Row> rows {
        { "sent from one of the user's accounts: its first recipient",
            selected(threadFrom("t1", "Dana Demo <Dana.Demo@Gmail.invalid>", { mayaFrom, kiraFrom })),
            QString::fromLatin1(mayaEmail) },
        { "sent from the other account", selected(threadFrom("t2", danaImap, { kiraFrom })),
            QString::fromLatin1(kiraEmail) },
        { "from someone else: its sender", selected(kiraThread("t3")), QString::fromLatin1(kiraEmail) },
        { "sent by the user to nobody", selected(threadFrom("t4", danaImap, {})), std::nullopt },
        { "an address reducing to nothing", StateStoreAction::ContactEmailSelected { "<>", false }, std::nullopt },
        { "an empty address, forced", StateStoreAction::ContactEmailSelected { "", true }, std::nullopt },
        { "an empty sender", selected(threadFrom("t6", "", { danaGmail })), std::nullopt },
        { "the user's own address", StateStoreAction::ContactEmailSelected { danaGmail, false }, std::nullopt },
        { "the user's own address, forced", StateStoreAction::ContactEmailSelected { danaGmail, true }, std::nullopt },
        { "the user's address in capitals is someone to show",
            StateStoreAction::ContactEmailSelected { QStringLiteral("DANA.DEMO@GMAIL.INVALID"), false },
            QString::fromLatin1(danaGmail), true },
        { "another address", StateStoreAction::ContactEmailSelected { mayaFrom, false },
            QString::fromLatin1(mayaEmail) },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts with Omar on the card. A choice that must change nothing can then be
        // told from one that shows somebody, whatever the row before left behind.
        emitState(StateStoreAction::ContactSelected { omar, false });
        ASSERT_TRUE(settle());
        ASSERT_EQ(sidebar->contact(), omar);
        std::optional<ExpectLog> notFound;
        // Set up before the action is emitted, because the message can be logged while the card is
        // still settling.
        if (row.notEnriched)
            notFound.emplace(QStringLiteral("orvanta.system"), QStringLiteral("enrichedContacts"));
        emitState(row.action);
        ASSERT_TRUE(settle());
        if (notFound) {
            // The refusal of the enrichment may come after the card has settled, so it is polled
            // for while the event loop keeps running.
            EXPECT_TRUE(waitFor([&] {
                run(16ms);
                return notFound->matched() > 0;
            }));
        }
        if (!row.shown) {
            // This compares pointers, not addresses: a fresh lookup of Omar would give another
            // object with the same email and would fail here.
            EXPECT_EQ(sidebar->contact(), omar) << "no lookup blanked and refilled the card";
            EXPECT_EQ(sidebar->nameLabel()->fullText(), "Omar Haddad");
            continue;
        }
        ASSERT_TRUE(sidebar->contact());
        EXPECT_EQ(sidebar->contact()->email, *row.shown);
        EXPECT_EQ(sidebar->emailLabel()->fullText(), *row.shown);
    }
    // One check after the loop is enough: no row deletes from the cache, so a contact stored by an
    // earlier row would still be found.
    EXPECT_FALSE(storedComputed(QString())) << "no contact without an address was stored";
}

// Nobody signed in: no account is the user's.
class SignedOutCardTest : public ContactCardFixture {
protected:
    void SetUp() override
    {
        // Names MainWindowTest's set-up directly, so whatever ContactCardFixture's own SetUp()
        // would add does not run. The test asserts the result, that there is no current user.
        MainWindowTest::SetUp();
        // Hides the activity feed, so the sidebar opens on the card. It has to be set before
        // openSidebar() builds the sidebar.
        app::userDefaults()->setValue(RightSideBarViewController::activityHiddenKey(), true);
    }
};

TEST_F(SignedOutCardTest, AThreadFromTheUsersAccountShowsItsSender)
{
    ASSERT_NO_FATAL_FAILURE(openSidebar());
    ASSERT_FALSE(UserStore::sharedInstance().currentUser());
    // Without a session the enrichment of the address is refused.
    const ExpectLog refused(QStringLiteral("orvanta.system"), QStringLiteral("enrichedContacts"));
    // With a user signed in, a thread from one of their accounts shows its first recipient, here
    // Kira. Without one no address counts as the user's own, so the sender is shown like any
    // other.
    emitState(selected(threadFrom("t1", danaGmail, { kiraFrom })));
    ASSERT_TRUE(settle());
    ASSERT_TRUE(sidebar->contact());
    EXPECT_EQ(sidebar->contact()->email, danaGmail);
    EXPECT_TRUE(waitFor([&] {
        run(16ms);
        return refused.matched() > 0;
    }));
}

TEST_F(ContactCardTest, TheCardsOwnAddressIsLookedUpAgainOnlyWhenForced)
{
    ASSERT_NO_FATAL_FAILURE(openSidebar());
    ASSERT_NO_FATAL_FAILURE(showEnriched(kiraEmail));
    const std::shared_ptr<Contact> shown = sidebar->contact();
    // Opening and filling the card may already have raised the count, so the checks below look at
    // the difference from here.
    const int expanded = expands.count;
    // Differs from the card's address in letter case and adds a display name, yet must be
    // recognised as the same person.
    const QString written = QStringLiteral("Kira Novak <KIRA.Novak@Tailspin.INVALID>");

    emitState(StateStoreAction::ContactEmailSelected { written, false });
    ASSERT_TRUE(settle());
    EXPECT_EQ(sidebar->contact(), shown) << "the same person: nothing";
    EXPECT_EQ(expands.count, expanded);

    {
        // The lookup waits while the test holds the store's merge.
        std::unique_lock held(ContactStore::computeMutex());
        emitState(StateStoreAction::ContactEmailSelected { written, true });
        // The wait must outlast the pause that follows a choice. The pause is still pending after
        // 150 ms in OnlyTheLastChoiceOfABurstIsHandled; by 250 ms the lookup has begun and is
        // stuck on the mutex.
        run(250ms);
        EXPECT_TRUE(busy());
        EXPECT_FALSE(sidebar->contact());
        EXPECT_TRUE(sidebar->nameLabel()->fullText().isEmpty()) << "blank while it runs";
        EXPECT_EQ(expands.count, expanded + 1) << "forced: the pane is asked to open";
    }
    // Must come after the scope above has released the mutex. Settling while it is held would wait
    // for a lookup that cannot finish.
    ASSERT_TRUE(settle());
    ASSERT_TRUE(sidebar->contact());
    // The address is the same before and after, so only a different object proves that a second
    // lookup took place.
    EXPECT_NE(sidebar->contact(), shown) << "looked up and shown again";
    EXPECT_EQ(sidebar->contact()->email, kiraEmail);
    EXPECT_EQ(sidebar->nameLabel()->fullText(), "Kira Novak");
    EXPECT_FALSE(sidebar->progressIndicator()->isVisibleTo(sidebar->view()));
}

TEST_F(ContactCardTest, AForcedAddressOverTheFeedBringsTheProfileBackWithItsPerson)
{
    // This test needs the feed, so it is switched on before the window, and with it the sidebar,
    // is shown.
    app::userDefaults()->setValue(RightSideBarViewController::activityHiddenKey(), false);
    showMainWindow();
    RightSideBarViewController *bar = main->rightSideBarViewController();
    RSBHeaderViewController *header = bar->rsbHeaderViewController();
    ASSERT_TRUE(bar->activityFeedViewController());
    endFeedLoads(bar);
    std::vector<RSBSection> sections;
    // Records the sections requested through the state store, in order, so that the test can tell
    // a request to switch from the header merely showing a section.
    const Disposable watching
        = Observable<StateStoreAction>(StateStore::sharedInstance()).subscribeNext([&](const StateStoreAction &action) {
              if (const auto *section = action.payload<StateStoreAction::RightSideBarSectionSelected>())
                  sections.push_back(section->section);
          });

    emitState(StateStoreAction::ContactEmailSelected { kiraEmail, false });
    ASSERT_TRUE(settle(bar));
    // The unforced address still fills the card, as the last check of this step shows. It just
    // does so behind the feed.
    EXPECT_TRUE(sections.empty()) << "not forced: the feed stays";
    EXPECT_EQ(header->selectedSection(), RSBSection::activityFeed);
    ASSERT_TRUE(bar->contact());

    emitState(StateStoreAction::ContactEmailSelected { mayaEmail, true });
    ASSERT_TRUE(settle(bar));
    // Comparing whole vectors checks the number of requests too: one switch to the profile, not a
    // repeated one.
    EXPECT_EQ(sections, std::vector<RSBSection> { RSBSection::contactProfile });
    EXPECT_EQ(header->selectedSection(), RSBSection::contactProfile);
    ASSERT_TRUE(bar->contact()) << "the profile shows the person looked up, not an empty card";
    EXPECT_EQ(bar->contact()->email, mayaEmail);
    EXPECT_EQ(bar->nameLabel()->fullText(), "Maya Okafor");
    // The feed's controller may outlive the change of section for a moment, so its removal is
    // checked after a further wait.
    run(300ms);
    EXPECT_FALSE(bar->activityFeedViewController());
    // The callback writes to a local vector, so the subscription is ended before that vector goes
    // out of scope.
    watching.dispose();
}

TEST_F(ContactCardTest, OnlyTheLastChoiceOfABurstIsHandled)
{
    ASSERT_NO_FATAL_FAILURE(openSidebar());
    const std::shared_ptr<Contact> omar = person("omar.haddad@tailspin.invalid", "Omar Haddad");
    emitState(selected(kiraThread()));
    run(100ms);
    emitState(StateStoreAction::ContactSelected { omar, false });
    // At this point 250 ms have passed since the thread was chosen but only 150 ms since Omar. A
    // pause counted from the first choice would be over by now; the empty card shows that the
    // second choice started it again.
    run(150ms);
    EXPECT_FALSE(sidebar->contact()) << "the pause has not come yet";
    ASSERT_TRUE(settle());
    EXPECT_EQ(sidebar->contact(), omar);
    EXPECT_FALSE(storedComputed(kiraEmail)) << "the thread's sender was never looked up";

    // A thousand selections in a burst: one lookup, of the last.
    for (int i = 0; i < 1000; ++i)
        emitState(
            selected(i % 2 ? kiraThread(QStringLiteral("k%1").arg(i)) : mayaThread(QStringLiteral("m%1").arg(i))));
    // The last index is 999, which is odd, so the last choice is Kira's thread k999. The 500
    // threads of Maya's before it must leave no computed contact behind, which is how a lookup
    // that should not have run would show.
    ASSERT_TRUE(settle());
    ASSERT_TRUE(sidebar->contact());
    EXPECT_EQ(sidebar->contact()->email, kiraEmail);
    EXPECT_FALSE(storedComputed(mayaEmail));
}

TEST_F(ContactCardTest, ALookupOvertakenByALaterChoiceShowsNothing)
{
    const std::shared_ptr<Contact> omar = person("omar.haddad@tailspin.invalid", "Omar Haddad");
    struct Row {
        const char *name;
        StateStoreAction later;
        // What the card shows at the end: none for the empty card.
        std::optional<QString> shown;
    };
    const std::vector<Row> rows {
        { "another thread, looked up too", selected(mayaThread()), QString::fromLatin1(mayaEmail) },
        { "a contact, shown at once", StateStoreAction::ContactSelected { omar, false }, omar->email },
        { "nothing selected", StateStoreAction::ThreadsSelected { {} }, std::nullopt },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A new sidebar for each row, so the card starts empty and a result that wrongly shows up
        // cannot be mistaken for what the previous row left.
        sidebar.reset();
        ASSERT_NO_FATAL_FAILURE(openSidebar());
        {
            // Holding the merge keeps Kira's lookup unfinished while the later choice is made and
            // handled. Without it the lookup could finish first, and nothing would be overtaken.
            std::unique_lock held(ContactStore::computeMutex());
            emitState(selected(kiraThread()));
            run(250ms);
            ASSERT_TRUE(busy()) << "Kira's lookup waits";
            emitState(row.later);
            // Long enough for the later choice to be handled with Kira's lookup still waiting,
            // before the end of the scope lets it go on.
            run(250ms);
        }
        // Both lookups have ended (each stores its computed contact) and
        // handed their results back.
        ASSERT_TRUE(waitFor([&] {
            run(16ms);
            // Kira's lookup stores its contact even though it was overtaken, so every row waits
            // for that. A second one is awaited only for Maya: Omar is shown without a lookup and
            // passes by the last comparison, and the row with nothing selected passes by the
            // first.
            return storedComputed(kiraEmail) && (!row.shown || storedComputed(*row.shown) || *row.shown == omar->email);
        }));
        ASSERT_TRUE(settle());
        // Gives a late result time to reach the card, so that the checks below would catch it.
        run(100ms);
        EXPECT_FALSE(busy());
        if (row.shown) {
            ASSERT_TRUE(sidebar->contact());
            EXPECT_EQ(sidebar->contact()->email, *row.shown);
        } else {
            EXPECT_FALSE(sidebar->contact());
            EXPECT_EQ(sidebar->nameLabel()->fullText(), "No contact selected");
        }
        // Clears the computed contacts between rows. Otherwise Kira's from this row would satisfy
        // the wait in the next one before its own lookup had ended.
        Cache::sharedInstance().deleteBatch(
            Cache::sharedInstance().fetchAll<Contact>(Query { .entity = Contact::entityName(),
                .parameters = QueryParameters { { QStringLiteral("type"), rawValue(ContactType::computed) } } }));
    }
}

TEST_F(ContactCardTest, TheStoresInvalidationsRefillTheCardForItsAddressAlone)
{
    ASSERT_NO_FATAL_FAILURE(openSidebar());
    ASSERT_NO_FATAL_FAILURE(showEnriched(kiraEmail));
    // Lets any refill that still follows the enrichment pass first, because the pointer taken next
    // has to stay the same until the test causes a change.
    run(300ms);
    const std::shared_ptr<Contact> shown = sidebar->contact();
    const qint64 listed = sidebar->count();
    ContactDispatcher &bus = ContactStore::instance().dispatcher();
    const auto invalidate = [&](QList<Contact> contacts) { bus.invalidate(contacts); };

    // Three within 0.2 s: only the last counts, and it is someone else's.
    invalidate({ *shown });
    // The batches go out at 0, 50 and 100 ms, each gap shorter than the 0.2 s pause. They are not
    // merged: Kira was in the first two, but the third replaces them, so her card is left alone.
    run(50ms);
    invalidate({ *shown });
    run(50ms);
    invalidate({ Contact::withEmail(mayaEmail) });
    run(300ms);
    EXPECT_EQ(sidebar->contact(), shown);

    // Kira's record changes; its invalidation refills the card and keeps the
    // list, which a new thread would show if it were loaded again.
    Contact record = *Cache::sharedInstance().fetchSingle<Contact>(Query { .entity = Contact::entityName(),
        .parameters = QueryParameters {
            { QStringLiteral("email"), kiraEmail }, { QStringLiteral("type"), rawValue(ContactType::personal) } } });
    record.organizationTitle = QStringLiteral("Head of accounts");
    // The result replaced confirms that an existing record was changed. The new title is what
    // shows later that the refill read the store again.
    ASSERT_EQ(Cache::sharedInstance().write(record), Cache::SaveResult::replaced);
    ASSERT_NO_FATAL_FAILURE(storeQuietly(kiraThread(QStringLiteral("t-new"))));
    // Kira comes second in this batch, so the card must look for its address among all the
    // contacts and not just at the first.
    invalidate({ Contact::withEmail(mayaEmail), *shown });
    run(100ms);
    EXPECT_EQ(sidebar->contact(), shown) << "not before the pause";
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        // Testing for a contact first keeps a blank card from counting as the refill.
        return sidebar->contact() && sidebar->contact() != shown;
    }));
    EXPECT_EQ(sidebar->contact()->email, kiraEmail);
    EXPECT_FALSE(busy()) << "refilled without the busy state";
    EXPECT_EQ(sidebar->contactInfoView()->positionLabel()->text(), "Head of accounts at Tailspin Toys");
    // A reload of the list could finish after the card is refilled, so time is given for it before
    // the count is compared.
    run(300ms);
    EXPECT_EQ(sidebar->count(), listed) << "the list is not loaded again";
    EXPECT_TRUE(storedComputed(kiraEmail));
    EXPECT_FALSE(storedComputed(mayaEmail)) << "only the card's address is computed again";

    // Loaded again, the list shows the new thread: what was kept is the list.
    sidebar->fetchPreviousInteractions();
    EXPECT_TRUE(waitFor([&] {
        run(16ms);
        return sidebar->count() > listed;
    }));
}

TEST_F(ContactCardTest, AContactSelectedIsShownWithoutALookupUnlessItIsOnTheCard)
{
    ASSERT_NO_FATAL_FAILURE(openSidebar());
    RSBHeaderViewController *header = sidebar->rsbHeaderViewController();
    // Someone the service enriches nothing of: the card keeps the contact
    // given.
    const QString lena = QStringLiteral("lena.berg@tailspin.invalid");
    const std::shared_ptr<Contact> lenaContact = person(lena, "Lena Berg");
    emitState(StateStoreAction::ContactSelected { lenaContact, false });
    ASSERT_TRUE(settle());
    EXPECT_EQ(sidebar->contact(), lenaContact) << "the contact given, not one looked up";
    // The choice was not forced, yet the pane is asked to open once. Showing a contact that is not
    // yet on the card is enough for that.
    EXPECT_EQ(expands.count, 1);

    // The same address, forced: nothing at all.
    emitState(StateStoreAction::ContactSelected { person(lena, "Someone Else"), true });
    ASSERT_TRUE(settle());
    EXPECT_EQ(sidebar->contact(), lenaContact);
    EXPECT_EQ(sidebar->nameLabel()->fullText(), "Lena Berg");
    EXPECT_EQ(expands.count, 1);

    // Another, unforced, over the feed: the card changes, the section stays.
    emitState(StateStoreAction::RightSideBarSectionSelected { RSBSection::activityFeed });
    const std::shared_ptr<Contact> omar = person("omar.haddad@tailspin.invalid", "Omar Haddad");
    emitState(StateStoreAction::ContactSelected { omar, false });
    ASSERT_TRUE(settle());
    EXPECT_EQ(sidebar->contact(), omar);
    EXPECT_EQ(header->selectedSection(), RSBSection::activityFeed);
    // The second request to open came with Omar. Neither the repeated address nor the change of
    // section added one.
    EXPECT_EQ(expands.count, 2);
}

TEST_F(ContactCardTest, TheNameIsChosenByItsRulesAndShownAsPlainTextOnOneLine)
{
    ASSERT_NO_FATAL_FAILURE(openSidebar());
    const QString previous = QStringLiteral("Previous Person");
    const QString longName = QString(10000, QLatin1Char('n'));
    // An address the service enriches nothing of, so no refill follows.
    const QString email = QStringLiteral("someone@tailspin.invalid");
    struct Row {
        const char *name;
        QString given;
        std::optional<QString> family;
        std::optional<QString> full;
        QString email;
        QString shown;
    };
    // Taken together the rows give the order of choice: given with family name, then the full
    // name, then the address, then the given name alone, and last whatever the label showed
    // before. An empty string counts as missing but a blank does not, so a given name of one
    // space, the joining space and Novak make two spaces before the name.
    const std::vector<Row> rows {
        { "given and family", "Kira", "Novak", "Kira N.", email, "Kira Novak" },
        { "given, no family: the full name", "Kira", std::nullopt, "Kira Novak-Lund", email, "Kira Novak-Lund" },
        { "given, empty family: the full name", "Kira", "", "K. Novak", email, "K. Novak" },
        { "given alone with an address: the address", "Kira", std::nullopt, std::nullopt, email, email },
        { "family without given: the address", "", "Novak", std::nullopt, email, email },
        { "given alone without an address", "Kira", std::nullopt, "", "", "Kira" },
        { "nothing: what was shown", "", std::nullopt, std::nullopt, "", previous },
        { "blanks count as a name", " ", "Novak", "Full", email, "  Novak" },
        { "markup is text", "<b>Kira</b>", "&amp; <i>Novak</i>", std::nullopt, email,
            "<b>Kira</b> &amp; <i>Novak</i>" },
        { "right to left and combining marks", QString::fromUtf8("מאיה"), QString::fromUtf8("Ne\u0301vak"),
            std::nullopt, email, QString::fromUtf8("מאיה Ne\u0301vak") },
        { "ten thousand characters", "", std::nullopt, longName, email, longName },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Puts a known name on the label before each row, which the row with nothing to show then
        // has to leave standing.
        sidebar->configure(person(QStringLiteral("previous@tailspin.invalid"), previous));
        Contact contact;
        contact.givenName = row.given;
        contact.familyName = row.family;
        contact.fullName = row.full;
        contact.email = row.email;
        enrichedNow(contact);
        sidebar->configure(std::make_shared<Contact>(contact));
        run(32ms);
        // fullText() is the whole name and not the shortened one on screen, so the row of ten
        // thousand characters is compared in full while the width is checked separately below.
        EXPECT_EQ(sidebar->nameLabel()->fullText(), row.shown);
        // With Qt's automatic text format a name such as <b>Kira</b> could be drawn as bold text.
        // Plain text shows the tags as they were written.
        EXPECT_EQ(sidebar->nameLabel()->textFormat(), Qt::PlainText);
        EXPECT_LE(sidebar->nameLabel()->width(), sidebar->view()->width()) << "cut, never widening the card";
        EXPECT_EQ(sidebar->view()->width(), 280);
    }
}

TEST_F(ContactCardTest, APrivateContactOffersToShareWithTheCurrentTeam)
{
    ASSERT_NO_FATAL_FAILURE(openSidebar());
    struct Row {
        const char *name;
        std::optional<Team> team;
        std::optional<QString> contactTeam;
        bool offered;
    };
    // The offer needs both a current team and a contact without one. The last row repeats the
    // first after two without an offer, so a button that stayed hidden once hidden would be
    // noticed.
    const std::vector<Row> rows {
        { "a team and a private contact", porthaven(), std::nullopt, true },
        { "a contact of a team", porthaven(), QStringLiteral("team-porthaven"), false },
        { "no team", std::nullopt, std::nullopt, false },
        { "a team again", porthaven(), std::nullopt, true },
    };
    // Gives the rows separate addresses, p1 to p4, so that none of them shows the person already
    // on the card.
    int n = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TeamStore::sharedInstance().setCurrentTeam(row.team);
        auto contact = person(QStringLiteral("p%1@tailspin.invalid").arg(++n), QStringLiteral("Person"));
        contact->team = row.contactTeam;
        sidebar->configure(contact);
        run(300ms);
        EXPECT_EQ(sidebar->shareButton()->isVisible(), row.offered);
        if (row.offered) {
            EXPECT_EQ(sidebar->shareButton()->hoverTipText(),
                "This contact is private to you. Click to share with Porthaven Studio!");
        }
    }
    // The team store is a shared instance, so the current team is cleared for whatever runs next.
    TeamStore::sharedInstance().setCurrentTeam(std::nullopt);
}

TEST_F(ContactCardTest, TheCardShowsEachPersonsPictureLinksAndLinesAndNothingOfTheOneBefore)
{
    ASSERT_NO_FATAL_FAILURE(openSidebar());
    ASSERT_NO_FATAL_FAILURE(showEnriched(kiraEmail));
    const std::shared_ptr<Contact> kira = sidebar->contact();
    SocialButtonView *links = sidebar->socialButtonView();
    ContactInfoView *lines = sidebar->contactInfoView();
    // Her own record's one profile replaces the enriched two.
    EXPECT_EQ(sidebar->avatarImageView()->imageUrl(), kira->photoUrl);
    EXPECT_EQ(links->socialURLs().size(), 1u);
    EXPECT_TRUE(links->socialURLs().count(SocialMediaNetwork::linkedIn));
    // isVisibleTo() asks whether the button would be seen if its container were, so the check does
    // not depend on the container itself being on screen.
    EXPECT_TRUE(links->socialViews().at(SocialMediaNetwork::linkedIn)->isVisibleTo(links));
    EXPECT_FALSE(links->socialViews().at(SocialMediaNetwork::twitter)->isVisibleTo(links));
    EXPECT_TRUE(lines->positionView()->isVisibleTo(lines));
    EXPECT_EQ(lines->positionLabel()->text(), "Account manager at Tailspin Toys");
    EXPECT_EQ(lines->bioLabel()->text(), "Looks after the northern retail accounts; ex-logistics.");

    // Someone with four profiles, no picture and a location; then Kira again.
    Contact maya = Contact::withEmail(QStringLiteral("lyon@northwind.invalid"));
    enrichedNow(maya);
    maya.photoUrl = std::nullopt;
    maya.givenName = QStringLiteral("Maya");
    maya.location = QStringLiteral("Lyon");
    for (const auto &[network, url] : std::vector<std::pair<const char *, const char *>> {
             { "facebook", "https://www.facebook.invalid/maya" }, { "twitter", "https://twitter.invalid/maya" },
             { "linkedin", "https://www.linkedin.invalid/in/maya" }, { "angellist", "https://angel.invalid/maya" } })
        maya.socialMedia.append(SocialMedia(QJsonObject { { "network", network }, { "url", url } }));
    emitState(StateStoreAction::ContactSelected { std::make_shared<Contact>(maya), false });
    ASSERT_TRUE(settle());
    // Maya has no picture of her own, so a URL found here could only be left over from Kira.
    EXPECT_FALSE(sidebar->avatarImageView()->imageUrl()) << "not Kira's picture";
    EXPECT_EQ(links->socialURLs().size(), 4u);
    for (SocialMediaNetwork network : { SocialMediaNetwork::facebook, SocialMediaNetwork::twitter,
             SocialMediaNetwork::linkedIn, SocialMediaNetwork::angelList })
        EXPECT_TRUE(links->socialViews().at(network)->isVisibleTo(links)) << int(network);
    EXPECT_FALSE(lines->positionView()->isVisibleTo(lines));
    EXPECT_FALSE(lines->bioView()->isVisibleTo(lines));
    EXPECT_TRUE(lines->locationView()->isVisibleTo(lines));
    EXPECT_EQ(lines->locationLabel()->text(), "Lyon");

    // Going back takes the card from four links to one and from a location to none. What Maya's
    // contact switched on has to be switched off again.
    emitState(StateStoreAction::ContactSelected { kira, false });
    ASSERT_TRUE(settle());
    EXPECT_EQ(links->socialURLs().size(), 1u);
    EXPECT_EQ(links->socialURLs().at(SocialMediaNetwork::linkedIn), QUrl("https://www.linkedin.invalid/in/kiranovak"));
    EXPECT_FALSE(links->socialViews().at(SocialMediaNetwork::facebook)->isVisibleTo(links));
    EXPECT_FALSE(lines->locationView()->isVisibleTo(lines));

    // Pictures from elsewhere than the web are not loaded.
    for (const char *photo : { "javascript:alert(1)", "file:///etc/passwd" }) {
        SCOPED_TRACE(photo);
        Contact odd = Contact::withEmail(QStringLiteral("odd@tailspin.invalid"));
        enrichedNow(odd);
        odd.photoUrl = QString::fromLatin1(photo);
        emitState(StateStoreAction::ContactSelected { std::make_shared<Contact>(odd), false });
        ASSERT_TRUE(settle());
        // Gives a load time to finish. Comparing at once would find the placeholder even if a
        // picture were on its way.
        run(200ms);
        // Compared as QImage, whose equality looks at the pixels; QPixmap has no such comparison.
        EXPECT_EQ(
            sidebar->avatarImageView()->image().toImage(), sidebar->avatarImageView()->placeholderImage().toImage())
            << "the placeholder, nothing loaded";
        // Both odd pictures belong to the same address, and a contact whose address is already on
        // the card is ignored. Without Kira in between, the second picture would not be tried at
        // all.
        emitState(StateStoreAction::ContactSelected { kira, false });
        ASSERT_TRUE(settle());
    }
}

TEST_F(ContactCardTest, AnEnrichmentThatFailsLeavesTheCardAsItIs)
{
    // Each with whether the library logs the failure.
    const std::vector<std::tuple<const char *, HttpReply, bool>> rows {
        { "answered 500", HttpReply::jsonText(500, R"({"message":"down"})"), true },
        { "not JSON", HttpReply::raw(200, "<html>not json</html>", "text/html"), false },
        { "dropped", HttpReply::drop(), true },
        { "cut short", HttpReply::headersThenDrop(200, 4096, R"({"bio":"cut)"), true },
    };
    // Set by the test and read by the service's handler, which may run on another thread, hence
    // the atomic.
    std::atomic<std::size_t> current = 0;
    // One handler serves all four rows and picks the answer by the current index when the request
    // comes in, so the index must be set before the sidebar is opened again.
    ServiceExpectation enrichment = service.allow("GET", enrichmentPath(kiraEmail)).handle([&](const HttpRequest &) {
        return std::get<1>(rows[current.load()]);
    });
    for (std::size_t row = 0; row < rows.size(); ++row) {
        SCOPED_TRACE(std::get<0>(rows[row]));
        current = row;
        std::optional<ExpectLog> logged;
        // Set up before the lookup that triggers the request, and only for the rows whose failure
        // is logged. The answer that is not JSON has no message to wait for.
        if (std::get<2>(rows[row]))
            logged.emplace(QStringLiteral("orvanta.system"), QStringLiteral("enrichedContacts"));
        sidebar.reset();
        // Looked up afresh, and due for an enrichment again.
        Cache::sharedInstance().deleteBatch(
            Cache::sharedInstance().fetchAll<Contact>(Query { .entity = Contact::entityName(),
                .parameters = QueryParameters { { QStringLiteral("email"), kiraEmail },
                    { QStringLiteral("type"), rawValue(ContactType::computed) } } }));
        // The calls add up over the rows, so this row's request is recognised by the count rising
        // above this value.
        const int asked = enrichment.calls();
        ASSERT_NO_FATAL_FAILURE(openSidebar());
        ASSERT_NO_FATAL_FAILURE(showAddress(kiraEmail));
        ASSERT_TRUE(waitFor([&] {
            run(16ms);
            return enrichment.calls() > asked;
        }));
        // The request has reached the service, but its failure still has to come back and be
        // handled before the card is judged.
        run(500ms);
        if (logged) {
            EXPECT_TRUE(waitFor([&] {
                run(16ms);
                return logged->matched() > 0;
            }));
        }
        ASSERT_TRUE(sidebar->contact());
        EXPECT_EQ(sidebar->contact()->email, kiraEmail);
        EXPECT_EQ(sidebar->nameLabel()->fullText(), "Kira Novak");
        // The reply that is cut short breaks off inside a bio, so this also checks that no part of
        // an incomplete answer gets onto the card.
        EXPECT_FALSE(sidebar->contact()->bio);
        EXPECT_FALSE(busy());
    }
}

TEST_F(ContactCardTest, AGroupIsRemovedOnlyAfterOkAndAFailureShowsNothing)
{
    ASSERT_NO_FATAL_FAILURE(openSidebar());
    ASSERT_NO_FATAL_FAILURE(showEnriched(kiraEmail));
    const Contact shown = *sidebar->contact();
    const auto customers = std::make_shared<ContactGroup>(storedGroup(QStringLiteral("g1")));
    // The path is built from the hash of the contact on the card at the group's contact level, so
    // the expectation below matches a removal for this person and this group's level alone.
    const QString apply
        = QStringLiteral("/service/v2/contacts/") + shown.idHash(customers->contactLevel()) + QStringLiteral("/apply");

    // The answer is arranged before the action, since the dialog may hold up the code that opens
    // it until somebody clicks.
    clickInNextModal(QStringLiteral("Cancel"));
    emitState(StateStoreAction::RemoveGroupForContact { customers });
    run(300ms);
    // Looks for a POST to anything under the contacts path, not just the removal's own, so that no
    // other change slips through after Cancel.
    EXPECT_EQ(requestsTo(QStringLiteral("POST"), QStringLiteral("/service/v2/contacts/")), 0);

    ServiceExpectation removal = service.expect("POST", apply).reply(500, R"({"message":"unavailable"})");
    // The library logs the failure; the card shows nothing of it.
    const ExpectLog failed(QStringLiteral("orvanta.system"), QStringLiteral("/apply"));
    // The texts are checked in the callback, while the box is open and before Ok closes it.
    answerNextMessageBox(QStringLiteral("Ok"), [](QMessageBox *box) {
        EXPECT_EQ(box->text(), "Remove Group: Customers?");
        EXPECT_EQ(box->informativeText(),
            "This will remove the group from kira.novak@tailspin.invalid. Would you like to continue?");
    });
    emitState(StateStoreAction::RemoveGroupForContact { customers });
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return removal.calls() == 1;
    }));
    // Leaves time for the 500 to be handled and for a message box to appear, which the loop below
    // would then find among the top-level windows.
    run(300ms);
    EXPECT_TRUE(service.verify());
    for (QWidget *window : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QMessageBox *>(window) && window->isVisible()) << "the failure is not shown";
    EXPECT_EQ(sidebar->contact()->email, kiraEmail);
}

TEST_F(ContactCardTest, AConfirmedRemovalRunsToItsEndWhenAnotherThreadIsChosen)
{
    ASSERT_NO_FATAL_FAILURE(openSidebar());
    ASSERT_NO_FATAL_FAILURE(showEnriched(kiraEmail));
    // A copy and not the pointer: Maya replaces the card's contact later on, while the path and
    // the answer still need Kira's values.
    const Contact shown = *sidebar->contact();
    const auto customers = std::make_shared<ContactGroup>(storedGroup(QStringLiteral("g1")));
    const QString apply
        = QStringLiteral("/service/v2/contacts/") + shown.idHash(customers->contactLevel()) + QStringLiteral("/apply");
    // The answer is held back until release(), so the removal is certain to be under way when the
    // other thread is chosen.
    ServiceExpectation removal = service.expect("POST", apply)
                                     .held()
                                     .reply(200,
                                         QJsonObject { { "id", shown.id }, { "email", kiraEmail },
                                             { "givenName", "Kira" }, { "groups", QJsonArray {} } });

    clickInNextModal(QStringLiteral("Ok"));
    emitState(StateStoreAction::RemoveGroupForContact { customers });
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return removal.calls() == 1;
    }));
    // Right after: Maya's thread, whose lookup ends what belonged to Kira's
    // card.
    emitState(selected(mayaThread()));
    ASSERT_TRUE(settle());
    ASSERT_TRUE(sidebar->contact());
    EXPECT_EQ(sidebar->contact()->email, mayaEmail);

    // Created after Maya is on the card and before the answer is released, so an invalidation of
    // Kira's address from the earlier steps cannot be mistaken for the one that ends the removal.
    const Invalidations invalidations;
    removal.release();
    EXPECT_TRUE(waitFor([&] {
        run(16ms);
        return invalidations.contains(kiraEmail);
    })) << "the answer was taken and the removal ended";
    // Switching the card must not drop the request in flight: the service saw none abandoned.
    EXPECT_EQ(service.abandonedCount(), 0);
    // Kira's invalidation reaches a card that now shows someone else, so it must leave that card
    // as it is.
    EXPECT_EQ(sidebar->contact()->email, mayaEmail);
}

} // namespace
} // namespace orvanta::test
