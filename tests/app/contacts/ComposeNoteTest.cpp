// The contact sidebar's note editor in a real web view offscreen, over the
// real contact and note stores on a store file and the service double serving
// the demo state: its heights, the toggle, saving at either level, the send
// shortcut, the address rule of Return, the onboarding marker, failed saves
// and links.
#include "ContactsScreenFixture.h"

#include "contacts/ComposeNoteViewController.h"
#include "controls/Button.h"
#include "controls/MessageWebView.h"
#include "kit/LayoutConstant.h"
#include "kit/WebPageBridge.h"
#include "popovers/GemView.h"
#include "state/HotkeyStore.h"
#include "state/HotkeyStoreAction.h"
#include "state/UserDefaults.h"

#include "Contacts/Contact.h"
#include "SupportingFiles/Onboarding.h"

#include "support/LogCapture.h"
#include "support/widgets/ModalDialogs.h"
#include "support/widgets/OpenedLinks.h"
#include "support/widgets/PageScript.h"

#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>

namespace orvanta::test {

namespace {

// Most tests configure this contact. The demo state has to hold a personal record under this
// address, otherwise contactOf() reports a failure.
constexpr const char *kiraEmail = "kira.novak@tailspin.invalid";

// The body the engine serialises for the template with what is given in
// place of the placeholder's text.
QString serialisedTemplate(const QString &placeholder)
{
    // Only the family of this font reaches the string; the 12 in the style is written out. The
    // quotes around the family appear as &quot; because innerHTML escapes them inside an attribute
    // value. The two-argument arg() fills both places in one pass, so a percent sign in the family
    // could not swallow the placeholder.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(ComposeNoteViewController::defaultFontSize);
    return QStringLiteral("<div style=\"font-family: &quot;%1&quot;; font-size: 12\">"
                          "<div id=\"placeholder\" style=\"color:#7E8F9F;\">%2</div></div>")
        .arg(font.family(), placeholder);
}

} // namespace

// Puts the composer's view above a second focusable field in a shown window. Tests drive it with
// real clicks and keys and read results from three sides: the constraints, the page's DOM and the
// service's state. What goes through the page is asynchronous, so the helpers wait for a visible
// effect and then for the bridge to be idle. They assert with ASSERT, which leaves only the helper
// itself; callers wrap them in ASSERT_NO_FATAL_FAILURE to stop as well.
class ComposeNoteTest : public ContactsScreenTest {
protected:
    void SetUp() override
    {
        // The base comes first because the composer is built on its stores.
        ContactsScreenTest::SetUp();
        app::userDefaults()->setValue(QStringLiteral("activityHidden"), false);
        // With no onboarding state the first click goes straight to editing, which clickToEdit()
        // relies on. The marker's own test sets a state again before it configures.
        UserStore::setOnboarding(std::nullopt);
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        composer = std::make_unique<ComposeNoteViewController>(*stores);
        layout->addWidget(composer->view());
        // Gives the focus somewhere to go, so that a test can take it from the editor without
        // closing the window.
        elsewhere = new QLineEdit(window.get());
        layout->addWidget(elsewhere);
        layout->addStretch(1);
        // At 500 the window is taller than the editor's limit of 312, so the window does not cut
        // the growth short.
        window->resize(300, 500);
        showActive(window.get());
    }
    void TearDown() override
    {
        // Reverse order of SetUp(): the composer goes while the window around its view still
        // stands, and both go before the base tears down what the composer was built on.
        composer.reset();
        window.reset();
        ContactsScreenTest::TearDown();
    }

    // A contact of the demo as the first sync stores it.
    Contact contactOf(const QString &email)
    {
        // The service's state is shared with the double that answers requests, so it is read under
        // its mutex here and in the helpers below.
        std::lock_guard lock(state->mutex);
        for (const auto &[key, record] : state->users.at(QStringLiteral("demo-user")).contacts) {
            // A team record can carry the same address as the personal one; records with a team
            // field are passed over so that the personal one is found.
            if (record.value(QLatin1String("email")).toString() != email || record.contains(QLatin1String("team")))
                continue;
            Contact contact(record);
            // The id is the map's key, and type and patch level are set by hand, as a personal
            // contact needs them.
            contact.id = key;
            contact.type = ContactType::personal;
            contact.patchLevel = ContactPatchLevel::personal;
            return contact;
        }
        // ASSERT cannot be used in a function that returns a value, so the failure is recorded and
        // an empty contact goes back to the caller.
        ADD_FAILURE() << "no demo contact " << email.toStdString();
        return Contact();
    }

    // Fetched from the composer at each use and not kept; settle() also allows for it being null.
    MessageWebView *view() { return composer->webView(); }
    // Every command answered and the page attached.
    void settle()
    {
        // The focus proxy is part of the condition because clicks and keys are sent to it, not to
        // the web view itself. An attached bridge with nothing pending means that commands sent
        // before this point have taken effect in the page.
        ASSERT_TRUE(waitFor([&] {
            return view() && view()->bridge()->isAttached() && view()->bridge()->pendingCount() == 0
                && view()->focusProxy();
        }));
    }
    void configure(const QString &email)
    {
        composer->configure(contactOf(email));
        ASSERT_NO_FATAL_FAILURE(settle());
    }
    QString bodyHtml() { return pageValue(view()->page(), QStringLiteral("document.body.innerHTML")).toString(); }
    // The value the constraint is heading for, so it is exact right after a change. The container
    // widget follows later; the first test lets 400 ms pass before it compares the two.
    double height() { return composer->heightConstraint()->target(); }
    // Clicks into the editor and waits for editing to begin.
    void clickToEdit()
    {
        // The point lies in the first text line, inside even the collapsed height of 58.
        click(view()->focusProxy(), QPoint(30, 12));
        // Focus alone is not enough: the save button's height of 25 shows that the controller has
        // switched to editing too. The settle() after it lets the page finish what the switch
        // asked of it, such as emptying the placeholder.
        ASSERT_TRUE(waitFor([&] {
            run(16ms);
            return view()->isFirstResponder() && composer->saveButtonHeightConstraint()->constant() == 25;
        }));
        ASSERT_NO_FATAL_FAILURE(settle());
    }
    // Types, waiting for the page to report what the keys did.
    void typeText(const QString &text)
    {
        type(view()->focusProxy(), text);
        ASSERT_TRUE(waitFor([&] {
            run(16ms);
            return pageValue(view()->page(), "document.body.textContent").toString().contains(text);
        })) << bodyHtml().toStdString();
    }
    void pressReturn()
    {
        // Any change of the markup ends the wait. Callers that depend on what Return sets off
        // afterwards, a link or a new height, call settle() next.
        const QString before = bodyHtml();
        pressKey(view()->focusProxy(), Key::return_);
        ASSERT_TRUE(waitFor([&] {
            run(16ms);
            return bodyHtml() != before;
        }));
    }
    // The notes the service holds under the key, by body.
    QStringList notesUnder(const QString &key)
    {
        // Returns copies, so the lock is released before the caller compares. The order is the
        // container's, not the order of saving, so callers count or subtract and do not take the
        // last one.
        std::lock_guard lock(state->mutex);
        QStringList bodies;
        for (const auto &[id, note] : state->users.at(QStringLiteral("demo-user")).contactNotes) {
            if (note.value(QLatin1String("contact")).toString() == key)
                bodies << note.value(QLatin1String("body")).toString();
        }
        return bodies;
    }
    bool serviceHasContact(const QString &key)
    {
        std::lock_guard lock(state->mutex);
        return state->users.at(QStringLiteral("demo-user")).contacts.count(key) > 0;
    }
    // One address has two separate keys, one under the user and one under the team. Notes saved at
    // the two levels can therefore be counted apart.
    static QString personalKey(const QString &email) { return localservice::DemoSeed::contactKey("demo-user", email); }
    static QString teamKey(const QString &email)
    {
        return localservice::DemoSeed::teamContactKey(porthaven().id, email);
    }

    std::unique_ptr<QWidget> window;
    std::unique_ptr<ComposeNoteViewController> composer;
    // Owned by the window, so it dangles once TearDown() has reset that.
    QLineEdit *elsewhere = nullptr;
};

TEST_F(ComposeNoteTest, ConfigureCollapsesAndAClickExpandsWithTheToggleOnlyForATeam)
{
    // Both rounds use one composer, and the first ends with the editor open. The second configure
    // therefore also shows that an expanded editor collapses.
    for (const bool withTeam : { false, true }) {
        SCOPED_TRACE(withTeam ? "with a team" : "without a team");
        TeamStore::sharedInstance().setCurrentTeam(withTeam ? std::optional<Team>(porthaven()) : std::nullopt);
        ASSERT_NO_FATAL_FAILURE(configure(kiraEmail));
        EXPECT_EQ(composer->heightConstraint()->constant(), 58);
        EXPECT_EQ(composer->webViewContainer()->height(), 58);
        EXPECT_EQ(composer->saveButtonHeightConstraint()->constant(), 0);
        EXPECT_TRUE(composer->shareWithTeamButton()->isHidden());
        // Hidden yet switched on: the checked state alone does not mean a team save. Without a
        // team the note still goes to the personal contact, as the save test's last case shows.
        EXPECT_TRUE(composer->shareWithTeamButton()->isChecked());
        EXPECT_EQ(bodyHtml(), serialisedTemplate("Click here to add a note..."));

        ASSERT_NO_FATAL_FAILURE(clickToEdit());
        const int reported = composer->reportedBodyHeight();
        EXPECT_GT(reported, 0);
        // The body's height plus 70, but at least 120. A body of 20 gives 90 and so 120; the sum
        // takes over above a body of 50, so 60 would give 130.
        EXPECT_EQ(height(), std::max(120.0, reported + 70.0));
        EXPECT_EQ(pageValue(view()->page(), "document.getElementById('placeholder').innerHTML").toString(), "")
            << "the placeholder is emptied, and stays";
        EXPECT_EQ(composer->shareWithTeamButton()->isVisible(), withTeam);
        // Time for the expansion to run out, after which the real widget has the target height,
        // cut to whole pixels.
        run(400ms);
        EXPECT_EQ(composer->webViewContainer()->height(), int(height()));
        EXPECT_TRUE(composer->saveButton()->isVisible());
    }
}

TEST_F(ComposeNoteTest, TypingGrowsTheEditorToAtMost312AndNeverShrinksIt)
{
    ASSERT_NO_FATAL_FAILURE(configure(kiraEmail));
    ASSERT_NO_FATAL_FAILURE(clickToEdit());
    // Were the view's height reported instead, the editor would feed itself: 120 would ask for
    // 190, and that for 260.
    EXPECT_LT(composer->reportedBodyHeight(), 40) << "the body's own height, one line, not the view's";
    EXPECT_EQ(height(), 120);
    run(400ms);
    EXPECT_EQ(height(), 120) << "expanding alone does not grow it";
    double last = height();
    double tallest = last;
    for (int line = 0; line < 24; ++line) {
        ASSERT_NO_FATAL_FAILURE(typeText(QStringLiteral("line %1").arg(line)));
        ASSERT_NO_FATAL_FAILURE(pressReturn());
        ASSERT_NO_FATAL_FAILURE(settle());
        EXPECT_GE(height(), last) << "line " << line;
        // The exact sum is checked only on a step that changed the height, because up to a body of
        // 50 the minimum of 120 holds. Near the limit of 312 the sum need not apply either, so
        // heights from 300 on are left out.
        if (height() != last && height() < 300) {
            EXPECT_EQ(height(), composer->reportedBodyHeight() + 70) << "line " << line;
        }
        last = height();
        tallest = std::max(tallest, last);
    }
    // 312 less the 70 around the body is 242, so a taller body asks for more than the limit. The
    // two bounds on the tallest height let the editor stop up to a line short of 312.
    EXPECT_GT(composer->reportedBodyHeight(), 242) << "the body outgrew the editor";
    EXPECT_LE(tallest, 312);
    EXPECT_GT(tallest, 290) << "it grew until the body passed the limit";

    // Replaces the body through the bridge, because configure() would collapse the editor and hide
    // what is tested.
    view()->sendCommand(QStringLiteral("setNoteBody"), QJsonObject { { "html", "<div>short</div>" } });
    ASSERT_NO_FATAL_FAILURE(settle());
    // A key press makes the page report its height anew. Below 100 the body would need less than
    // 170, far under the height reached, so an editor that shrank would be noticed.
    ASSERT_NO_FATAL_FAILURE(typeText("x"));
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return composer->reportedBodyHeight() < 100;
    }));
    EXPECT_EQ(height(), tallest) << "typing never shrinks it";
}

TEST_F(ComposeNoteTest, FocusOutCollapsesKeepingTheTextAndAnotherContactDiscardsIt)
{
    TeamStore::sharedInstance().setCurrentTeam(porthaven());
    ASSERT_NO_FATAL_FAILURE(configure(kiraEmail));
    ASSERT_NO_FATAL_FAILURE(clickToEdit());
    ASSERT_NO_FATAL_FAILURE(typeText("Call back"));
    click(composer->shareWithTeamButton());
    EXPECT_FALSE(composer->shareWithTeamButton()->isChecked());

    elsewhere->setFocus();
    // The page losing focus and the controller collapsing are two events; both must have happened
    // before the heights are read.
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return !view()->isFirstResponder() && composer->saveButtonHeightConstraint()->constant() == 0;
    }));
    EXPECT_EQ(height(), 58);
    EXPECT_TRUE(composer->shareWithTeamButton()->isHidden());
    EXPECT_TRUE(bodyHtml().contains("Call back"));

    // A different person with the same first name and mail domain, so only the full address tells
    // the two apart.
    const Contact other = contactOf("kira.murphy@tailspin.invalid");
    composer->configure(other);
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_EQ(bodyHtml(), serialisedTemplate("Click here to add a note..."));
    EXPECT_EQ(composer->contact()->email, other.email);
    EXPECT_TRUE(composer->shareWithTeamButton()->isChecked()) << "every configure switches it on again";
}

TEST_F(ComposeNoteTest, SaveStoresTheBodyAtTheLevelTheToggleShows)
{
    // The expected level follows from the other two: team level needs a current team and a toggle
    // left on.
    struct Case {
        const char *name;
        bool team;
        bool switchOff;
        bool expectTeam;
    };
    const Case cases[] = {
        { "a team member, toggle on", true, false, true },
        { "a team member, toggle switched off", true, true, false },
        { "no team", false, false, false },
    };
    // Nothing is typed before saving, so the saved body is the template after the click has
    // emptied its placeholder.
    const QString emptied = serialisedTemplate("");
    const qsizetype personalBefore = notesUnder(personalKey(kiraEmail)).size();
    const qsizetype teamBefore = notesUnder(teamKey(kiraEmail)).size();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TeamStore::sharedInstance().setCurrentTeam(c.team ? std::optional<Team>(porthaven()) : std::nullopt);
        const QString key = c.expectTeam ? teamKey(kiraEmail) : personalKey(kiraEmail);
        // Taken again in each case, because the second and third cases write under the same
        // personal key.
        const QStringList before = notesUnder(key);
        ASSERT_NO_FATAL_FAILURE(configure(kiraEmail));
        ASSERT_NO_FATAL_FAILURE(clickToEdit());
        if (c.switchOff)
            click(composer->shareWithTeamButton());
        click(composer->saveButton());
        ASSERT_TRUE(waitFor([&] {
            run(16ms);
            return notesUnder(key).size() == before.size() + 1;
        }));
        // removeOne() takes out one copy per earlier note. In the last case an equal body is
        // already there from the case before; removing all equal ones would leave nothing to
        // compare.
        QStringList added = notesUnder(key);
        for (const QString &body : before)
            added.removeOne(body);
        EXPECT_EQ(added, QStringList { emptied }) << "saved at once: the outer div and the emptied placeholder";
        if (c.expectTeam) {
            EXPECT_TRUE(serviceHasContact(teamKey(kiraEmail))) << "her team contact was made first";
        }
        EXPECT_EQ(height(), 58) << "the editor is back to its collapsed template";
        EXPECT_EQ(composer->saveButtonHeightConstraint()->constant(), 0);
        EXPECT_TRUE(composer->shareWithTeamButton()->isHidden());
        EXPECT_TRUE(composer->shareWithTeamButton()->isChecked());
        ASSERT_NO_FATAL_FAILURE(settle());
        EXPECT_EQ(bodyHtml(), serialisedTemplate("Click here to add a note..."));
    }
    // Two cases save personally and one to the team. The totals also rule out a note written at
    // both levels.
    EXPECT_EQ(notesUnder(personalKey(kiraEmail)).size(), personalBefore + 2);
    EXPECT_EQ(notesUnder(teamKey(kiraEmail)).size(), teamBefore + 1);
}

TEST_F(ComposeNoteTest, TheSendShortcutSavesOnlyWhileTheEditorHasTheFocus)
{
    TeamStore::sharedInstance().setCurrentTeam(std::nullopt);
    const QString key = personalKey(kiraEmail);
    const qsizetype before = notesUnder(key).size();
    // Makes sure the demo notes do not already contain the text that the last check counts.
    ASSERT_EQ(notesUnder(key).filter("Sent by the shortcut").size(), 0);
    ASSERT_NO_FATAL_FAILURE(configure(kiraEmail));
    // Sent while the editor is configured but not focused. A note saved by this would make the
    // final count one too high.
    stores->hotkeyStore().emit(HotkeyStoreAction::Kind::send);
    run(32ms);
    ASSERT_NO_FATAL_FAILURE(clickToEdit());
    ASSERT_NO_FATAL_FAILURE(typeText("Sent by the shortcut"));
    ASSERT_TRUE(view()->isFirstResponder());
    stores->hotkeyStore().emit(HotkeyStoreAction::Kind::send);
    // Waits for more than before, not for exactly one more, so that a surplus note fails at the
    // count below with its message and not as a timeout.
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return notesUnder(key).size() > before;
    }));
    // Gives a second, unwanted save time to arrive before the notes are counted.
    ASSERT_TRUE(waitForAnalyticsIdle());
    run(32ms);
    const QStringList notes = notesUnder(key);
    ASSERT_EQ(notes.size(), before + 1) << "the unfocused send saved nothing";
    EXPECT_EQ(notes.filter("Sent by the shortcut").size(), 1);
}

TEST_F(ComposeNoteTest, ReturnOnALineOfOneAddressMakesAnEscapedLink)
{
    struct Case {
        const char *typed;
        bool link;
    };
    const Case cases[] = {
        { "http://x.invalid/?a=\"b\"&c<i>d</i>", true },
        { "www.example.invalid", true },
        { "see www.example.invalid", false },
        { "mail.example.invalid", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_NO_FATAL_FAILURE(configure(kiraEmail));
        ASSERT_NO_FATAL_FAILURE(clickToEdit());
        const QString typed = QString::fromUtf8(c.typed);
        ASSERT_NO_FATAL_FAILURE(typeText(typed));
        ASSERT_NO_FATAL_FAILURE(pressReturn());
        ASSERT_NO_FATAL_FAILURE(settle());
        const QVariantList links = pageValue(view()->page(),
            "Array.prototype.map.call(document.querySelectorAll('a'), function (a) {"
            " return [a.getAttribute('href'), a.textContent]; })")
                                       .toList();
        if (!c.link) {
            EXPECT_TRUE(links.isEmpty()) << bodyHtml().toStdString();
            continue;
        }
        ASSERT_EQ(links.size(), 1) << bodyHtml().toStdString();
        EXPECT_EQ(links[0].toList().value(0).toString(), typed);
        EXPECT_EQ(links[0].toList().value(1).toString(), typed);
        // The first case contains an i element as text; unescaped, it would be counted here.
        EXPECT_EQ(pageValue(view()->page(), "document.querySelectorAll('i, script').length").toInt(), 0)
            << "what the word held stays text: " << bodyHtml().toStdString();
        // The caret is on the new line under the link.
        ASSERT_NO_FATAL_FAILURE(typeText("after"));
        // A node inside the link also has the FOLLOWING bit, since it compares as 16 + 4 = 20. The
        // contains() check is what tells a caret still in the link from one behind it.
        EXPECT_EQ(pageValue(view()->page(),
                      "(function(){var a=document.querySelector('a');"
                      "return !!(a.compareDocumentPosition(window.getSelection().anchorNode)"
                      " & Node.DOCUMENT_POSITION_FOLLOWING) && !a.contains(window.getSelection().anchorNode);})()")
                      .toBool(),
            true)
            << bodyHtml().toStdString();
    }
}

TEST_F(ComposeNoteTest, TheMarkersFirstClickShowsTheTipAndTheSecondEdits)
{
    Onboarding onboarding;
    // False brings the marker up at the next configure(), so the state has to be set before that
    // call.
    onboarding.composeNoteGem = false;
    UserStore::setOnboarding(onboarding);
    app::userDefaults()->setValue(QStringLiteral("activityHidden"), true);
    ASSERT_NO_FATAL_FAILURE(configure(kiraEmail));
    ASSERT_TRUE(composer->webViewContainer()->gem());
    EXPECT_EQ(composer->webViewContainer()->onboardingTip()->kind(), OnboardingTip::Kind::ContactNotes);

    // Clicks directly, because clickToEdit() would wait for an editing state that this click must
    // not bring about.
    click(view()->focusProxy(), QPoint(30, 12));
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return !composer->webViewContainer()->gem();
    }));
    ASSERT_NO_FATAL_FAILURE(settle());
    // A little more time, so that editing begun by mistake would show in the checks that follow.
    run(32ms);
    EXPECT_FALSE(view()->isFirstResponder());
    EXPECT_EQ(height(), 58);
    EXPECT_EQ(composer->saveButtonHeightConstraint()->constant(), 0);
    EXPECT_EQ(pageValue(view()->page(), "document.getElementById('placeholder').textContent").toString(),
        "Click here to add a note...");

    // Closes whatever other window the tip opened and makes the test's window active again;
    // without that the second click might not give the editor the focus.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top != window.get() && top->isVisible())
            top->close();
    }
    showActive(window.get());
    ASSERT_NO_FATAL_FAILURE(clickToEdit());
    EXPECT_GE(height(), 120);
}

TEST_F(ComposeNoteTest, AFailedSaveAlertsAndComesBackOnlyOnItsContact)
{
    struct Case {
        const char *name;
        HttpReply answer;
        bool reconfigured;
    };
    // Two ways of failing with the contact still shown and two with another one shown meanwhile. A
    // 200 whose body does not parse counts as a failed save like the others.
    const Case cases[] = {
        { "a 500 while she is shown", HttpReply::jsonText(500, R"({"error": "down"})"), false },
        { "a 400 after another contact was shown", HttpReply::jsonText(400, R"({"error": "refused"})"), true },
        { "garbage while she is shown", HttpReply::raw(200, "{not json", "application/json"), false },
        { "dropped after another contact was shown", HttpReply::drop(), true },
    };
    TeamStore::sharedInstance().setCurrentTeam(std::nullopt);
    // Both expectations live until the end of the test and so span all four cases.
    const ExpectLog failed(QStringLiteral("orvanta.system"), QStringLiteral("contact note: the save failed"));
    const ExpectLog api(QStringLiteral("orvanta.system"), QStringLiteral("notes"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The reply is held back, which leaves a window between the request and its failure for
        // showing another contact.
        ServiceExpectation route = service.expect("POST", "/service/v2/contacts/" + personalKey(kiraEmail) + "/notes")
                                       .held()
                                       .reply(c.answer);
        ASSERT_NO_FATAL_FAILURE(configure(kiraEmail));
        ASSERT_NO_FATAL_FAILURE(clickToEdit());
        ASSERT_NO_FATAL_FAILURE(typeText("Call back on Monday"));
        QString shown;
        // Registered before the click, since the alert comes up while the test is waiting. The
        // handler collects the texts of its labels and closes it so that the wait can go on.
        onNextModal([&](QWidget *dialog) {
            for (const QLabel *label : dialog->findChildren<QLabel *>())
                shown += label->text() + "\n";
            dialog->close();
        });
        click(composer->saveButton());
        // The request must have reached the service before the contact is switched; otherwise the
        // order under test would be left to chance.
        ASSERT_TRUE(waitFor([&] {
            run(16ms);
            return route.calls() == 1;
        }));
        if (c.reconfigured) {
            composer->configure(contactOf("kira.murphy@tailspin.invalid"));
            ASSERT_NO_FATAL_FAILURE(settle());
        }
        route.release();
        ASSERT_TRUE(waitFor([&] {
            run(16ms);
            return !shown.isEmpty();
        }));
        EXPECT_TRUE(shown.contains("Error adding note.")) << shown.toStdString();
        EXPECT_TRUE(shown.contains("We ran into an issue saving this note onto the contact.")) << shown.toStdString();
        ASSERT_NO_FATAL_FAILURE(settle());
        EXPECT_EQ(height(), 58);
        // The other contact's editor must not receive the text. It is kept for the contact it was
        // written for and appears when she is configured again.
        if (c.reconfigured) {
            EXPECT_FALSE(bodyHtml().contains("Call back on Monday")) << "never a draft about someone else";
            ASSERT_NO_FATAL_FAILURE(configure(kiraEmail));
        }
        EXPECT_TRUE(bodyHtml().contains("Call back on Monday")) << bodyHtml().toStdString();
        EXPECT_EQ(composer->contact()->email, kiraEmail);
        // One more configure shows the plain template: the draft was handed back once and is not
        // kept after that. This also leaves a clean editor for the next case.
        ASSERT_NO_FATAL_FAILURE(configure(kiraEmail));
        EXPECT_EQ(bodyHtml(), serialisedTemplate("Click here to add a note...")) << "given back once";
        ASSERT_TRUE(service.verify());
    }
}

TEST_F(ComposeNoteTest, AClickedWebLinkReachesTheOpenerAndAFileLinkDoesNot)
{
    // Both schemes are recorded, so a file link that got through would appear in the list.
    OpenedLinks opened({ QStringLiteral("https"), QStringLiteral("file") });
    ASSERT_NO_FATAL_FAILURE(configure(kiraEmail));
    // Besides the two links the body holds a refresh, an image error handler and a script. Each
    // would show below, as a changed address or as the title "ran".
    view()->sendCommand(QStringLiteral("setNoteBody"),
        QJsonObject { { "html",
            "<div><a id='web' href='https://example.invalid/plan'>plan</a></div>"
            "<div><a id='file' href='file:///etc/hostname'>file</a></div>"
            "<meta http-equiv='refresh' content='0;url=https://example.invalid/away'>"
            "<img src='x' onerror=\"document.title='ran'\"><script>document.title='ran'</script>" } });
    ASSERT_NO_FATAL_FAILURE(settle());
    const QUrl page = view()->url();
    // The file link goes first: once the web link has arrived, an opening by the earlier click
    // would have been recorded as well.
    for (const char *id : { "file", "web" }) {
        // Measured anew for each link, because the first click may start editing and move the
        // lines. The point is five pixels into the link, at half its height.
        const QVariantList box = pageValue(view()->page(),
            QStringLiteral("(function(){var r=document.getElementById('%1').getBoundingClientRect();"
                           "return [r.left + 5, r.top + r.height / 2];})()")
                .arg(id))
                                     .toList();
        ASSERT_EQ(box.size(), 2);
        click(view()->focusProxy(), QPoint(box[0].toInt(), box[1].toInt()));
    }
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return !opened.opened.empty();
    }));
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_EQ(opened.opened, std::vector<QUrl> { QUrl("https://example.invalid/plan") });
    EXPECT_EQ(view()->url(), page) << "the page followed nothing";
    EXPECT_NE(pageValue(view()->page(), "document.title").toString(), "ran");
}

} // namespace orvanta::test
