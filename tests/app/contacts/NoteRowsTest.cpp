// The rows of a contact's notes: who wrote each, its text, the full row's
// body in a real web view offscreen (its height, its links, what a hostile
// body cannot do), reuse, and deletion through the note store on the store
// file against the service double serving the demo state, with its team's
// members as the team store keeps them.
#include "ContactsScreenFixture.h"

#include "Base/Network/Session.h"
#include "Contacts/Contact.h"
#include "Contacts/ContactNote.h"
#include "Contacts/ContactNoteStore.h"
#include "Team/TeamMember.h"
#include "User/Team.h"
#include "contacts/NotePreviewTableCellView.h"
#include "contacts/NoteTableCellView.h"
#include "controls/Button.h"
#include "controls/DesignableView.h"
#include "controls/ElidedLabel.h"
#include "controls/MessageWebView.h"
#include "kit/LayoutConstant.h"

#include "support/LogCapture.h"
#include "support/Outcome.h"
#include "support/widgets/ModalDialogs.h"
#include "support/widgets/OpenedLinks.h"
#include "support/widgets/PageScript.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

#include <optional>

namespace orvanta::test {
namespace {

// Shared by the current team, the notes and the member lookup, which must all name the same team
// for an author to be found.
const QString teamId = QStringLiteral("team-porthaven");

// The two variants differ only in whether the signed-in user's id is in the "admins" list, so a
// different result between them comes from that right alone.
Team team(bool userIsAdmin)
{
    QJsonArray admins;
    if (userIsAdmin)
        admins.append(QStringLiteral("demo-user"));
    return Team(QJsonObject { { "id", teamId }, { "name", "Porthaven Studio" }, { "admins", admins } });
}

// With user and team left out, the note counts as the user's own private one. The contact is kept
// as the hash of its address, which also forms part of the note's path at the service. The
// creation time is fixed in UTC, so notes differ only in what a test passes.
ContactNote note(const QString &id, const QString &body, const QString &user = QString(),
    std::optional<QString> noteTeam = std::nullopt)
{
    ContactNote made;
    made.id = id;
    made.body = body;
    made.user = user;
    made.team = std::move(noteTeam);
    made.contact = Contact::withEmail(QStringLiteral("kira.novak@tailspin.invalid")).idHash(ContactType::personal);
    made.created = QDateTime(QDate(2026, 11, 30), QTime(9, 0), Qt::UTC);
    return made;
}

// Gives each test a signed-in user, cached team members and a non-administrator's team, and
// records every height report. The full row is not made here: a test calls openRow first, since
// showNote, page and clickElement all use the row.
class NoteRowsTest : public ContactsScreenTest {
protected:
    bool storesDemoContacts() const override { return false; }
    void SetUp() override
    {
        ContactsScreenTest::SetUp();
        // The team's members, as the team store keeps them.
        Outcome<std::vector<TeamMember>> members;
        // Waiting for the stream's end fills the team store's cache, which the lookup below reads
        // without a request. The rows take author names from there; an author who is missing is
        // shown as "A team member".
        members.subscribe(TeamStore::sharedInstance().members(teamId));
        ASSERT_TRUE(members.waitForEnd());
        ASSERT_FALSE(members.error());
        ASSERT_TRUE(TeamStore::sharedInstance().getTeamMember(teamId, QStringLiteral("member-iris")));
        // Kept because a test may sign the user out; the teardown puts this user back.
        signedIn = UserStore::sharedInstance().currentUser();
        ASSERT_TRUE(signedIn);
        TeamStore::sharedInstance().setCurrentTeam(team(false));
        // No scheduler is named, so the callback runs as the action is posted. That lets it
        // measure the container at the very moment the list is told, before the row goes on.
        heights = Observable<StateStoreAction>(StateStore::sharedInstance())
                      .subscribeNext([this](const StateStoreAction &action) {
                          if (const auto *reported = action.payload<StateStoreAction::ContactNoteHeight>()) {
                              // What the container held when the list was told.
                              reports.push_back({ reported->note ? reported->note->id : QString(), reported->height,
                                  row ? row->webViewContainer()->height() : -1 });
                          }
                      });
    }
    // The order matters. The subscription ends first because its callback reads the row. The row
    // goes before its host, since a parent widget deletes its children and the row would otherwise
    // be deleted twice. The user is restored before the base class tears down.
    void TearDown() override
    {
        heights.dispose();
        row.reset();
        // The retired views go before the session's profile.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        rowHost.reset();
        Session::instance().setCurrentUser(signedIn);
        ContactsScreenTest::TearDown();
    }

    // The full row in a window of its own, as wide as the sidebar's.
    void openRow()
    {
        rowHost = std::make_unique<QWidget>();
        rowHost->resize(300, 600);
        row = std::make_unique<NoteTableCellView>(*stores, rowHost.get());
        row->setGeometry(0, 0, 300, 600);
        showActive(rowHost.get());
        run(16ms);
    }
    // Configures the row and waits for its body's one height report.
    void showNote(const ContactNote &shown)
    {
        // The count is taken before configuring, so a report that arrives during that call is not
        // missed. Any growth ends the wait, and the short run afterwards lets the container take
        // its height and a surplus report show up.
        const size_t before = reports.size();
        row->configure(shown, nullptr);
        // A failed assertion leaves only this helper, not the test. Callers therefore wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(waitFor([&] {
            run(16ms);
            return reports.size() > before;
        })) << shown.id.toStdString();
        run(50ms);
    }
    // Scripts run in the application world, which shares the document with the page but not its
    // script variables. Results arrive asynchronously, so the callback keeps the event loop
    // running until the value is there.
    QVariant page(const QString &script)
    {
        return pageValue(row->webView()->page(), script, QWebEngineScript::ApplicationWorld, [this] { run(16ms); });
    }
    // Clicks the element of this id in the row's body.
    void clickElement(const QString &id)
    {
        // The point lies three pixels inside the left edge and halfway down, so it hits even a
        // short link. For a box at left 8, top 20 and height 16 it is (11, 28). If no element has
        // the id, the script fails, the list is empty and the size check stops the test.
        const QVariantList box
            = page(QStringLiteral("(function(){var r=document.getElementById('%1')"
                                  ".getBoundingClientRect();return [r.left + 3, r.top + r.height / 2];})()")
                       .arg(id))
                  .toList();
        ASSERT_EQ(box.size(), 2) << id.toStdString();
        // A web engine view takes its mouse input through an inner widget, reached as its focus
        // proxy; events sent to the view itself would not reach the page.
        click(row->webView()->focusProxy(), QPoint(box[0].toInt(), box[1].toInt()));
        run(100ms);
    }
    // Returns nothing because a fatal assertion can only be used in a void function.
    static void storeNote(const ContactNote &stored) { ASSERT_TRUE(Cache::sharedInstance().save(stored)); }
    static bool noteStored(const QString &id) { return ContactNoteStore::instance().fetch(id).has_value(); }
    static QString notePath(const ContactNote &shown)
    {
        return QStringLiteral("/service/v2/contacts/") + shown.contact + QStringLiteral("/notes/") + shown.id;
    }
    // Counts deletions for any path, so zero means that nothing at all was deleted at the service.
    int deletesSent() const
    {
        int sent = 0;
        for (const HttpRequest &request : service.requests())
            sent += request.method == "DELETE";
        return sent;
    }
    // Looks through the top-level windows and counts only a visible box, since a closed one may
    // still await its deletion.
    static bool messageBoxShown()
    {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMessageBox *>(window) && window->isVisible())
                return true;
        }
        return false;
    }

    // One height report together with the container's height when it came. An empty note id means
    // the report named no note, and -1 means there was no row to measure.
    struct Report {
        QString note;
        double height;
        int containerHeight;
    };
    std::vector<Report> reports;
    Disposable heights;
    std::shared_ptr<User> signedIn;
    // Declared before the row so that, should the teardown not reset them, the row is still
    // destroyed first and its parent does not delete it a second time.
    std::unique_ptr<QWidget> rowHost;
    std::unique_ptr<NoteTableCellView> row;
};

// Runs each case through both kinds of row, so the full row and the preview are held to the same
// idea of who the author is while their wording may differ.
TEST_F(NoteRowsTest, BothRowsNameTheAuthorAndOnlyTheAuthorOrAnAdministratorMayDelete)
{
    ASSERT_NO_FATAL_FAILURE(openRow());
    NotePreviewTableCellView preview(*stores);
    // "none" means no current team at all; "member" and "admin" both set the team, without and
    // with the user among its administrators.
    enum class Current { none, member, admin };
    struct Row {
        const char *name;
        QString user;
        std::optional<QString> noteTeam;
        Current current;
        bool signedOut;
        const char *full;
        const char *previewLine;
        bool deletable;
    };
    // An empty author or the user's own id reads as "You", and such a note may be deleted whatever
    // the team. Another's note needs an administrator who is signed in: with the user signed out,
    // the same administrators' list gives no button. Without a current team even a cached member
    // is not named.
    const std::vector<Row> rows {
        { "own private note", "", std::nullopt, Current::member, false, "You added a private note",
            "You added a private note", true },
        { "own note, shared", "demo-user", teamId, Current::member, false, "You added a note", "You added a note",
            true },
        { "a member's note", "member-iris", teamId, Current::member, false, "Iris Marlow", "Iris Marlow added a note",
            false },
        { "a member's note, read by an administrator", "member-iris", teamId, Current::admin, false, "Iris Marlow",
            "Iris Marlow added a note", true },
        { "a member's note, nobody signed in", "member-iris", teamId, Current::admin, true, "Iris Marlow",
            "Iris Marlow added a note", false },
        { "an author not among the cached members", "member-gone", teamId, Current::member, false, "A team member",
            "A team member added a note", false },
        { "an uncached author, read by an administrator", "member-gone", teamId, Current::admin, false, "A team member",
            "A team member added a note", true },
        { "no current team, the user's own id", "demo-user", teamId, Current::none, false, "You added a note",
            "You added a note", true },
        { "no current team, someone else", "member-iris", teamId, Current::none, false, "A team member",
            "A team member added a note", false },
    };
    int index = 0;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        if (r.current == Current::none)
            TeamStore::sharedInstance().setCurrentTeam(std::nullopt);
        else
            TeamStore::sharedInstance().setCurrentTeam(team(r.current == Current::admin));
        // Set in every pass, so the one signed-out case does not carry over into the cases after
        // it.
        Session::instance().setCurrentUser(r.signedOut ? nullptr : signedIn);
        // A new id for each pass, n1, n2 and so on, makes each configuration one of a different
        // note.
        const ContactNote shown = note(QStringLiteral("n%1").arg(++index), "<p>Call back</p>", r.user, r.noteTeam);

        // The checks follow at once, without running the event loop: author and buttons must not
        // wait for the body to load.
        row->configure(shown, nullptr);
        EXPECT_EQ(row->nameLabel()->fullText(), r.full);
        EXPECT_EQ(row->deleteButton()->isVisibleTo(rowHost.get()), r.deletable);
        EXPECT_TRUE(row->collapseButton()->isVisibleTo(rowHost.get()));
        preview.configure(shown);
        EXPECT_EQ(preview.nameLabel()->fullText(), r.previewLine);
        EXPECT_TRUE(preview.findChildren<QAbstractButton *>().isEmpty()) << "a preview offers no control";
    }
    // Reuse hides the button until a configure shows it again.
    row->prepareForReuse();
    EXPECT_FALSE(row->deleteButton()->isVisibleTo(rowHost.get()));
}

TEST_F(NoteRowsTest, ThePreviewIsTheBodysTextOnOneLineWithItsEntitiesDecoded)
{
    NotePreviewTableCellView preview(*stores);
    const struct {
        const char *body;
        const char *shown;
    } cases[] = {
        { "<p>Prefers <b>calls</b></p><p>before ten</p>", "Prefers calls before ten" },
        { "<div><br><img src='x.png'></div>", "" },
        { "Tom &amp; Jerry &lt;b&gt;", "Tom & Jerry <b>" },
        { "first line\nsecond\tline", "first line second line" },
        { "<a href='javascript:alert(1)'>a link</a>", "a link" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        preview.configure(note(QStringLiteral("n1"), QString::fromUtf8(c.body)));
        EXPECT_EQ(preview.previewLabel()->fullText(), QString::fromUtf8(c.shown));
    }
    EXPECT_EQ(preview.highlightView()->backgroundColor(), QColor(QStringLiteral("#4EB6D2")));
}

// The preview places its texts itself: a reused preview shown again with other
// notes, at another width, in another font and while hidden paints what a new
// one does.
TEST_F(NoteRowsTest, AReusedPreviewPaintsWhatAFreshOneDoes)
{
    // Takes the note by value and returns the changed copy, so steps can override the fixed
    // creation time inside the table.
    const auto dated = [](ContactNote shown, const QDateTime &created) {
        shown.created = created;
        return shown;
    };
    // Both the size and the wider letter spacing change how wide a text is, so widths or cuts kept
    // from the default font would show up as a difference.
    QFont larger = QApplication::font();
    larger.setPixelSize(17);
    larger.setLetterSpacing(QFont::PercentageSpacing, 130);
    const struct {
        const char *step;
        ContactNote shown;
        QSize size;
        std::optional<QFont> font;
        bool hidden;
    } steps[] = {
        { "first", note("n1", "<p>Call back</p>"), QSize(300, 80), std::nullopt, false },
        { "another author and an older date",
            dated(note("n2", "<p>Prefers calls before ten &amp; the Danish translation, renewal in March</p>",
                      "member-iris", teamId),
                QDateTime(QDate(2019, 3, 4), QTime(15, 30), Qt::UTC)),
            QSize(300, 80), std::nullopt, false },
        { "narrower", note("n1", "<p>Call back</p>"), QSize(180, 80), std::nullopt, false },
        { "configured while hidden",
            dated(note("n3", "<p>Sent the plan</p>"), QDateTime(QDate(2025, 12, 24), QTime(8, 0), Qt::UTC)),
            QSize(260, 80), std::nullopt, true },
        { "another font",
            dated(note("n2", "<p>Prefers calls before ten</p>", "member-iris", teamId),
                QDateTime(QDate(2019, 3, 4), QTime(15, 30), Qt::UTC)),
            QSize(300, 80), larger, false },
    };
    NotePreviewTableCellView reused(*stores);
    for (const auto &step : steps) {
        SCOPED_TRACE(step.step);
        if (step.font)
            reused.setFont(*step.font);
        reused.resize(step.size);
        // Called between two notes, as happens when a list hands a row on. Hiding comes before
        // configuring and showing after it, so the hidden step is laid out without ever having
        // been visible with its new note.
        reused.prepareForReuse();
        if (step.hidden)
            reused.hide();
        reused.configure(step.shown);
        reused.show();
        QCoreApplication::processEvents();
        // Fresh: nothing other rows cut or laid out is kept for it.
        ElidedLabel::forgetKeptWork();
        NotePreviewTableCellView fresh(*stores);
        if (step.font)
            fresh.setFont(*step.font);
        fresh.resize(step.size);
        fresh.configure(step.shown);
        fresh.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(reused.timestampLabel()->text(), fresh.timestampLabel()->text());
        EXPECT_EQ(reused.nameLabel()->text(), fresh.nameLabel()->text());
        EXPECT_EQ(reused.nameLabel()->geometry(), fresh.nameLabel()->geometry());
        // Compares the painted pixels, which also catches differences in drawing that equal texts
        // and geometry would not reveal. It is a plain truth check, so a failure does not print
        // two images.
        EXPECT_TRUE(reused.grab().toImage() == fresh.grab().toImage());
    }
    // The date stands whole at the right, the author's line beside it.
    EXPECT_EQ(reused.timestampLabel()->text(), reused.timestampLabel()->fullText());
    EXPECT_LE(reused.nameLabel()->geometry().right(), reused.timestampLabel()->geometry().left());
    // A rectangle's right edge is its last pixel, one less than left plus width. At the final
    // width of 300 the date must end at 287, which leaves a margin of 12 pixels.
    EXPECT_EQ(reused.timestampLabel()->geometry().right(), reused.width() - 12 - 1);
}

TEST_F(NoteRowsTest, TheBodysHeightAndFiftyReachTheListBeforeTheContainer)
{
    ASSERT_NO_FATAL_FAILURE(openRow());
    const struct {
        const char *name;
        const char *body;
        double reported;
        int container;
    } cases[] = {
        { "a body of known height", "<div style='height:120px'></div>", 170, 170 },
        { "an empty body", "", 50, 50 },
        // The row is bounded by the list; so is its container.
        { "a huge image", "<img width='10' height='100000' src='data:image/gif;base64,R0lGODlhAQABAAAAACw='>", 100050,
            20000 },
    };
    int index = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so the count below is that of this load alone.
        reports.clear();
        ASSERT_NO_FATAL_FAILURE(showNote(note(QStringLiteral("h%1").arg(++index), QString::fromUtf8(c.body))));
        ASSERT_EQ(reports.size(), 1u) << "one report per load";
        EXPECT_EQ(reports[0].note, QStringLiteral("h%1").arg(index));
        EXPECT_EQ(reports[0].height, c.reported);
        // This holds for the second and third case as well, so a new note must first bring the
        // container back to zero from the height of the one before.
        EXPECT_EQ(reports[0].containerHeight, 0) << "the list is told before the container grows";
        EXPECT_EQ(row->webViewContainerHeightConstraint()->constant(), c.reported);
        EXPECT_EQ(row->webViewContainer()->height(), c.container);
    }
}

TEST_F(NoteRowsTest, AConfigurationAgainKeepsTheViewForTheSameNoteAndReuseRetiresIt)
{
    ASSERT_NO_FATAL_FAILURE(openRow());
    const ContactNote first = note(QStringLiteral("n1"), "<p id='first'>Prefers calls</p>");
    ASSERT_NO_FATAL_FAILURE(showNote(first));
    // A QPointer turns null when its object is destroyed, which lets the test see when the row's
    // old view is really gone.
    const QPointer<MessageWebView> view = row->webView();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->page()->settings()->fontSize(QWebEngineSettings::DefaultFontSize), 13);
    // A transparent page lets the row's own background show through behind the note.
    EXPECT_EQ(view->page()->backgroundColor(), QColor(Qt::transparent));

    // Configured directly and not through showNote, which waits for a new height report; what
    // matters here is that nothing is replaced.
    row->configure(first, nullptr);
    run(100ms);
    EXPECT_EQ(row->webView(), view.data()) << "the same note keeps its view";
    EXPECT_EQ(page("document.getElementById('first') ? 1 : 0").toInt(), 1);

    ASSERT_NO_FATAL_FAILURE(showNote(note(QStringLiteral("n2"), "<p id='second'>Renewal due</p>")));
    ASSERT_TRUE(row->webView());
    EXPECT_NE(row->webView(), view.data()) << "another note, another view";
    EXPECT_EQ(page("document.getElementById('second') ? 1 : 0").toInt(), 1);
    // A view given up through deferred deletion lives until that event is delivered. Delivering it
    // here makes the check immediate instead of dependent on the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(view) << "the first view was let go";

    const QPointer<MessageWebView> second = row->webView();
    // After this the row holds neither view nor note, so whatever it does next has to start from a
    // new configuration.
    row->prepareForReuse();
    EXPECT_FALSE(row->webView());
    EXPECT_FALSE(row->note());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(second);
}

TEST_F(NoteRowsTest, AClickedWebLinkGoesToTheDesktopAndNothingInAHostileBodyRunsOrNavigates)
{
    // All three schemes are captured, "file" included, so a file link handed to the desktop would
    // be recorded and would break the exact comparison below.
    OpenedLinks opened({ QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file") });
    ASSERT_NO_FATAL_FAILURE(openRow());
    // The refresh, the frame and the form all point at the service double, so any of them taking
    // effect would leave a request under "/away" that the last loop finds. The single arg call
    // fills all three places.
    const QString away = service.url(QStringLiteral("/away")).toString();
    const QString body
        = QStringLiteral("<p><a id='web' href='https://example.invalid/plan'>plan</a></p>"
                         "<p><a id='file' href='file:///etc/hostname'>file</a></p>"
                         "<p><a id='script' href='javascript:document.title=\"ran\"'>script</a></p>"
                         "<meta http-equiv='refresh' content='0;url=%1'>"
                         "<iframe src='%1/frame'></iframe>"
                         "<form action='%1/form' method='post'><input type='submit' id='send' value='send'></form>"
                         "<img src='x' onerror=\"document.title='ran'\"><script>document.title='ran'</script>"
                         "<p id='kept'>Prefers calls before ten</p>")
              .arg(away);
    ASSERT_NO_FATAL_FAILURE(showNote(note(QStringLiteral("n1"), body)));
    // Taken once the body has loaded, as the address the view must still have after every click.
    const QUrl shown = row->webView()->url();
    // The web link comes last on purpose. Once it has been opened, the clicks before it have had
    // their turn, so anything they opened would be in the list as well.
    for (const char *id : { "file", "script", "send", "web" })
        ASSERT_NO_FATAL_FAILURE(clickElement(QString::fromLatin1(id)));
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return !opened.opened.empty();
    }));
    // The remaining checks are about things that must not happen, so a late navigation or request
    // is given time to appear.
    run(500ms);
    EXPECT_EQ(opened.opened, std::vector<QUrl> { QUrl("https://example.invalid/plan") });
    EXPECT_EQ(row->webView()->url(), shown) << "the row stays on its note";
    // The paragraph still being in the document shows that the note's content was not replaced,
    // even by something that left the address unchanged.
    EXPECT_EQ(page("document.getElementById('kept') ? 1 : 0").toInt(), 1);
    // The inline script, the image's error handler and the script link would each set this title,
    // so one check covers all three.
    EXPECT_NE(page("document.title").toString(), "ran");
    for (const HttpRequest &request : service.requests())
        EXPECT_FALSE(request.path.startsWith("/away")) << request.path.toStdString();
}

// Takes one note through a cancelled deletion, two failed ones and one that succeeds. The order is
// needed because the note must survive every step before the last.
TEST_F(NoteRowsTest, DeletingAsksFirstAndAFailureIsToldOnceAndKeepsTheNote)
{
    ASSERT_NO_FATAL_FAILURE(openRow());
    const ContactNote shown = note(QStringLiteral("n-delete"), "<p>Prefers calls</p>");
    // Shown in the row and also saved in the store, since the store is where the test later sees
    // whether the note was kept or removed.
    ASSERT_NO_FATAL_FAILURE(storeNote(shown));
    ASSERT_NO_FATAL_FAILURE(showNote(shown));
    ASSERT_TRUE(row->deleteButton()->isVisibleTo(rowHost.get()));

    // The library logs each failure.
    const ExpectLog failed(QStringLiteral("orvanta.system"), QStringLiteral("/notes/n-delete"));
    // Cancel: nothing is sent.
    answerNextMessageBox(QStringLiteral("Cancel"), [](QMessageBox *box) {
        EXPECT_EQ(box->text(), "Are you sure you want to delete this note?");
        EXPECT_EQ(box->informativeText(),
            "Once you delete this note you will not be able to recover it. Would you like to proceed?");
    });
    click(row->deleteButton());
    // Gives a request that should not have been sent time to reach the service before the count is
    // read.
    run(300ms);
    EXPECT_EQ(deletesSent(), 0);
    EXPECT_TRUE(noteStored(shown.id));

    const struct {
        const char *name;
        HttpReply reply;
    } failures[] = {
        { "answered 500", HttpReply::jsonText(500, R"({"message":"unavailable"})") },
        { "dropped", HttpReply::drop() },
    };
    for (const auto &failure : failures) {
        SCOPED_TRACE(failure.name);
        ServiceExpectation deletion = service.expect("DELETE", notePath(shown)).reply(failure.reply);
        // Two boxes follow each other. The confirmation's answer is set before the click, the
        // alert's after it, so that the second handler meets the failure alert and not the
        // question.
        clickInNextModal(QStringLiteral("Ok"));
        click(row->deleteButton());
        QString told;
        answerNextMessageBox(
            QStringLiteral("Ok"), [&](QMessageBox *box) { told = box->text() + "|" + box->informativeText(); });
        ASSERT_TRUE(waitFor([&] {
            run(16ms);
            return !told.isEmpty();
        }));
        run(300ms);
        // Only the start is compared, because the description after it depends on how the request
        // failed.
        EXPECT_TRUE(told.startsWith("Error deleting this note.|There was an error deleting this note. Please try "
                                    "again later!\nDescription: "))
            << told.toStdString();
        EXPECT_FALSE(messageBoxShown()) << "one alert";
        // Exactly one call: a failed deletion is not sent again by itself.
        EXPECT_TRUE(deletion.calls() == 1);
        EXPECT_TRUE(noteStored(shown.id)) << "the note stays";
    }

    // Ok: the deletion is held to its end even though the row is reused at once.
    ServiceExpectation deletion = service.expect("DELETE", notePath(shown)).held().reply(200, "{}");
    clickInNextModal(QStringLiteral("Ok"));
    click(row->deleteButton());
    // The row may be reused only once the request is at the service; before that the test would
    // not show a deletion outliving its row.
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return deletion.calls() == 1;
    }));
    row->prepareForReuse();
    deletion.release();
    EXPECT_TRUE(waitFor([&] {
        run(16ms);
        return !noteStored(shown.id);
    }));
    // No request was given up by the client while its answer was held, so reusing the row did not
    // cancel the deletion.
    EXPECT_EQ(service.abandonedCount(), 0);
    EXPECT_TRUE(service.verify());

    // A row without a note asks nothing.
    row->deleteNoteButtonPressed();
    run(100ms);
    EXPECT_FALSE(messageBoxShown());
}

} // namespace
} // namespace orvanta::test
