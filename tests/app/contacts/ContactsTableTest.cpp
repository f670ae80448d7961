// The contacts table's columns and clicks: what each column shows of a
// contact, the lock of a team member's private contact and its share at the
// service, the row click that opens the contact sidebar, and the header.
#include "ContactsScreenFixture.h"

#include "contacts/ContactsTableHeaderView.h"
#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/ElidedLabel.h"
#include "controls/ImageView.h"
#include "controls/Spinner.h"
#include "controls/TableRowView.h"

#include "support/LogCapture.h"
#include "support/QtPrinters.h"
#include "support/widgets/ModalDialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

namespace orvanta::test {
namespace {

// Makes a contact of the personal kind. The id comes from the address alone, so two calls with one
// address give one id. Left at their defaults, groups and team give a contact in no group that
// belongs to the user alone; passing a team id makes it the team's.
Contact stored(const QString &email, std::optional<QString> fullName, QStringList groups = {},
    std::optional<QString> team = std::nullopt)
{
    Contact contact;
    contact.type = ContactType::personal;
    contact.patchLevel = ContactPatchLevel::personal;
    contact.email = email;
    contact.givenName = QStringLiteral("Zed");
    contact.fullName = std::move(fullName);
    contact.groups = std::move(groups);
    contact.team = std::move(team);
    contact.id = email + "-personal";
    return contact;
}

// Reads the label's full text, not the cut one on screen, so column width does not matter. A
// missing cell gives "<no cell>", which makes the comparison fail with a readable message instead
// of using a null pointer.
QString shownText(ContactFieldTableCellView *cell)
{
    return cell ? cell->textField()->fullText() : QStringLiteral("<no cell>");
}

// The label's own palette is asked, so this is the colour set on the text. A missing cell gives an
// invalid colour, which equals none of the palette colours compared below.
QColor textColour(ContactFieldTableCellView *cell)
{
    return cell ? cell->textField()->palette().color(QPalette::WindowText) : QColor();
}

// Titles come in the order of the cell's buttons, so a comparison checks order as well as content.
// A missing cell gives an empty list, just as a contact without groups does.
QStringList groupTitles(ContactFieldTableCellView *cell)
{
    QStringList titles;
    if (cell) {
        for (const Button *button : cell->buttons())
            titles << button->text();
    }
    return titles;
}

} // namespace

TEST_F(ContactsScreenTest, EachColumnShowsItsPartOfTheContact)
{
    // Ten thousand letters, then eight characters of markup and one combining accent: 10009 in
    // all. It tests length, text direction and tag handling in one name.
    const QString longName = QString(10000, QChar(u'\u05D0')) + QStringLiteral("<b>x</b>\u0301");
    // One contact has no name but four group ids, one is very long, one belongs to the team. They
    // are saved before the page is shown.
    for (const Contact &contact : {
             stored("zed.nameless@x.io", std::nullopt, { "g1", "gone", "g2", "g1" }),
             stored("zed.long@x.io", longName),
             stored("zed.shared@x.io", QStringLiteral("Zed Shared"), {}, QStringLiteral("team-porthaven")),
         })
        ASSERT_TRUE(Cache::sharedInstance().save(contact));
    TeamStore::sharedInstance().setCurrentTeam(porthaven());
    showPage();
    // The field is filled from code and the page's handler is called directly, which stands in for
    // typing. A count of three shows that the filter leaves just the contacts saved above.
    page->searchField()->setText("zed");
    page->controlTextDidChange();
    ASSERT_TRUE(showsCount(3));

    EXPECT_EQ(shownText(cellOf<ContactFieldTableCellView>("name", "zed.nameless@x.io")), "zed.nameless@x.io")
        << "no full name: the address";
    EXPECT_EQ(textColour(cellOf<ContactFieldTableCellView>("name", "zed.nameless@x.io")), ColorPalette::darkGray());
    EXPECT_EQ(shownText(cellOf<ContactFieldTableCellView>("email", "zed.nameless@x.io")), "zed.nameless@x.io");
    EXPECT_EQ(textColour(cellOf<ContactFieldTableCellView>("email", "zed.nameless@x.io")), ColorPalette::gray());
    // Traced: g1 gives Customers, "gone" matches no group and is skipped, g2 gives Suppliers, and
    // the second g1 adds nothing.
    EXPECT_EQ(groupTitles(cellOf<ContactFieldTableCellView>("groups", "zed.nameless@x.io")),
        QStringList({ "Customers", "Suppliers" }))
        << "unknown ids dropped, each group once, the contact's order kept";
    EXPECT_TRUE(groupTitles(cellOf<ContactFieldTableCellView>("groups", "zed.long@x.io")).isEmpty());

    // A name of ten thousand right-to-left letters with markup: plain, cut.
    auto *name = cellOf<ContactFieldTableCellView>("name", "zed.long@x.io");
    ASSERT_TRUE(name);
    // The label keeps the whole name while its size hint stays within the cell, so a long name is
    // cut when drawn and cannot ask for a wider column. The plain format keeps the tags visible as
    // text.
    EXPECT_EQ(name->textField()->fullText(), longName);
    EXPECT_EQ(name->textField()->textFormat(), Qt::PlainText);
    EXPECT_LE(name->textField()->sizeHint().width(), name->width());

    // One flag stands for two things that must agree: whether the lock is visible and whether the
    // cell has an action to run on a click.
    struct LockRow {
        const char *name;
        QString email;
        bool lock;
    };
    for (const LockRow &row : { LockRow { "the user's own", "zed.nameless@x.io", true },
             LockRow { "the team's", "zed.shared@x.io", false } }) {
        SCOPED_TRACE(row.name);
        auto *team = cellOf<ContactButtonTableCellView>("team", row.email);
        ASSERT_TRUE(team);
        // Visibility is asked relative to the cell, so the answer does not depend on whether the
        // cell itself is on screen just now.
        EXPECT_EQ(team->button()->isVisibleTo(team), row.lock);
        EXPECT_EQ(team->hasAction(), row.lock);
        if (row.lock) {
            EXPECT_EQ(team->button()->text(), "\U0001F512");
            EXPECT_EQ(team->button()->hoverTip(),
                "This contact is private to you. Click to share it with everyone in Porthaven Studio.");
        }
    }
    auto *avatar = cellOf<ContactAvatarTableCellView>("avatar", "zed.nameless@x.io");
    ASSERT_TRUE(avatar);
    EXPECT_FALSE(avatar->avatarView()->placeholderImage().isNull());

    // Without a team nobody has a lock.
    TeamStore::sharedInstance().setCurrentTeam(std::nullopt);
    // Cells already filled keep what they were given, so the table is reloaded and laid out before
    // the cell is looked up again under the new team setting.
    page->tableView()->reloadData();
    page->tableView()->layoutSubtreeIfNeeded();
    auto *team = cellOf<ContactButtonTableCellView>("team", "zed.nameless@x.io");
    ASSERT_TRUE(team);
    EXPECT_FALSE(team->button()->isVisibleTo(team));

    // Rows and header.
    EXPECT_EQ(page->tableView()->rectOfRow(1).height(), 60);
    // The cast gives null for a row view of another class, and the assertion then ends the test
    // before the colours are read.
    auto *rowView = dynamic_cast<TableRowView *>(page->tableView()->rowViewAt(0));
    ASSERT_TRUE(rowView);
    EXPECT_EQ(rowView->defaultBackgroundColor(), ColorPalette::white());
    EXPECT_EQ(rowView->mouseoverColor(), ColorPalette::translucentMist());
    // QColor keeps its channels as integers, so an alpha of one half is not stored exactly and
    // needs a tolerance.
    EXPECT_NEAR(rowView->selectedColor().alphaF(), 0.5, 0.01);
    ASSERT_TRUE(dynamic_cast<ContactsTableHeaderView *>(page->tableView()->headerView()));
    QStringList titles;
    for (int column = 0; column < page->tableView()->columnCount(); ++column) {
        auto *header = dynamic_cast<ContactsTableHeaderCell *>(page->tableView()->headerCell(column));
        ASSERT_TRUE(header) << column;
        titles << header->title();
    }
    EXPECT_EQ(titles, QStringList({ "", "", "Name", "Email", "Team", "Groups" }));
    // Both the mode and the listed rows are taken before the press. Comparing both also catches a
    // header that reorders rows without changing the mode, or the reverse.
    const ContactsDataSourceMode before = page->dataSource()->mode();
    const QStringList listed = rows();
    click(page->tableView()->headerCell(columnOf("name")));
    run(100ms);
    EXPECT_EQ(page->dataSource()->mode(), before) << "a header press sorts nothing";
    EXPECT_EQ(rows(), listed);
}

// Records the store's actions as text, in order, so that one list comparison checks which actions
// a click causes, their values and their sequence.
TEST_F(ContactsScreenTest, ARowClickOpensTheSidebarWhenCollapsedThenShowsTheContact)
{
    showPage();
    ASSERT_TRUE(showsCount(60));
    const QString kira = "kira.novak@tailspin.invalid";
    QStringList seen;
    // Actions are delivered through the main scheduler, so they may arrive after the click
    // returns; the loop below runs for a moment before it compares.
    const Disposable watching
        = Observable<StateStoreAction>(StateStore::sharedInstance())
              .observeOn(Scheduler::main())
              .subscribeNext([&](const StateStoreAction &action) {
                  if (const auto *side = action.payload<StateStoreAction::RightSideBarCollapsed>())
                      seen << QStringLiteral("sidebar collapsed %1 animated %2")
                                  .arg(side->collapsed)
                                  .arg(side->animated);
                  if (const auto *shown = action.payload<StateStoreAction::ContactSelected>())
                      seen << QStringLiteral("contact %1 force %2").arg(shown->contact->email).arg(shown->force);
              });
    struct Row {
        const char *name;
        bool collapsed;
        QStringList expected;
    };
    // The flags print as 0 and 1: "collapsed 0 animated 1" means the sidebar is opened with
    // animation. That action must precede the contact's. With the sidebar already open, only the
    // contact is announced.
    const std::vector<Row> table {
        { "collapsed", true, { "sidebar collapsed 0 animated 1", "contact " + kira + " force 1" } },
        { "open", false, { "contact " + kira + " force 1" } },
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.name);
        // Cleared before the sidebar is set up, so an action caused by the setup itself would also
        // land in the list and fail the comparison.
        seen.clear();
        StateStore::sharedInstance().setRightSideBarCollapsed(row.collapsed);
        // Both passes click the same contact. Without this the second click would fall on a row
        // that is already selected.
        page->tableView()->deselectAll();
        auto *email = cellOf<ContactFieldTableCellView>("email", kira);
        ASSERT_TRUE(email);
        click(email);
        run(50ms);
        EXPECT_EQ(seen, row.expected);
        // The data source's position of the contact is used as the table row, so the two must
        // count alike.
        EXPECT_EQ(page->tableView()->selectedRow(), int(*page->dataSource()->position(kira)));
    }
    // The callback writes into the local list by reference, so it is ended while that list still
    // exists.
    watching.dispose();
}

// First a share that the service carries out, checked in the cell, in the service's state and in
// the request; then three answers that must leave the contact private and tell the user.
TEST_F(ContactsScreenTest, ALockSharesItsContactWithTheTeamAndAFailureIsTold)
{
    joinTeamAtTheService();
    TeamStore::sharedInstance().setCurrentTeam(porthaven());
    showPage();
    ASSERT_TRUE(showsCount(60));
    const QString maya = "maya.okafor@northwind.invalid";
    // This key is built from the user's id. Once shared, the contact is found under a key built
    // from the team's id instead, which is why the check below looks it up differently.
    const QString key = localservice::DemoSeed::contactKey(QStringLiteral("demo-user"), maya);

    auto *team = cellOf<ContactButtonTableCellView>("team", maya);
    ASSERT_TRUE(team);
    ASSERT_TRUE(team->button()->isVisibleTo(team));
    click(team->button());
    // The spinner must be turning by the time the click returns. Its stopping is then the sign
    // that the answer has been handled.
    EXPECT_TRUE(team->progressIndicator()->isAnimating()) << "while the service answers";
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return !team->progressIndicator()->isAnimating();
    }));
    EXPECT_FALSE(team->button()->isVisibleTo(team)) << "shared: no lock";
    {
        // The service's state is read under its mutex, and the block ends right after the reading
        // so that the lock is not held during the later requests.
        std::lock_guard lock(state->mutex);
        const auto &contacts = state->users.at(QStringLiteral("demo-user")).contacts;
        const auto shared = contacts.find(localservice::DemoSeed::teamContactKey(porthaven().id, maya));
        ASSERT_NE(shared, contacts.end());
        EXPECT_EQ(shared->second.value("team").toString(), porthaven().id);
    }
    // The flag is needed because the check inside the loop runs only for a matching request; with
    // no such request the loop alone would pass.
    bool asked = false;
    for (const HttpRequest &request : service.requests()) {
        if (request.method == "POST" && request.path == "/service/v2/contacts/" + key + "/share") {
            asked = true;
            EXPECT_EQ(request.json.toObject().value("team").toString(), porthaven().id);
        }
    }
    EXPECT_TRUE(asked);

    // Refused, garbage or an answer naming no team: told, the row kept.
    struct Row {
        const char *name;
        QString email;
        HttpReply reply;
        const char *logged; // the warning the failure logs, if any
    };
    // The last two answers carry status 200, so success cannot be judged by the status: one is not
    // JSON, the other is valid JSON without a "team". Only the refusal is expected to log a
    // warning.
    const std::vector<Row> answers {
        { "refused", "kira.novak@tailspin.invalid", HttpReply::jsonText(500, R"({"error":"broken"})"), "API Error" },
        { "garbage", "kira.murphy@tailspin.invalid", HttpReply::raw(200, "{not json", "application/json"), nullptr },
        { "no team", "clara.eriksen@tailspin.invalid",
            HttpReply::jsonText(200, R"({"id":"x","email":"clara.eriksen@tailspin.invalid"})"), nullptr },
    };
    for (const Row &row : answers) {
        SCOPED_TRACE(row.name);
        const QString rowKey = localservice::DemoSeed::contactKey(QStringLiteral("demo-user"), row.email);
        service.expect("POST", "/service/v2/contacts/" + rowKey + "/share").reply(row.reply);
        // Created only for a row that expects a warning, and living to the end of the pass, so it
        // covers both the click and the answer.
        std::optional<ExpectLog> warned;
        if (row.logged)
            warned.emplace("orvanta.system", row.logged);
        auto *locked = cellOf<ContactButtonTableCellView>("team", row.email);
        ASSERT_TRUE(locked);
        QString shown;
        // Set before the click so that it is in place whenever the dialog opens. It gathers the
        // text of all labels and closes the dialog; the text becoming non-empty is what the wait
        // below looks for.
        onNextModal([&](QWidget *dialog) {
            for (const QLabel *label : dialog->findChildren<QLabel *>())
                shown += label->text() + "\n";
            dialog->close();
        });
        click(locked->button());
        ASSERT_TRUE(waitFor([&] {
            run(16ms);
            return !shown.isEmpty();
        }));
        EXPECT_TRUE(shown.contains("Error sharing contact.")) << shown.toStdString();
        EXPECT_TRUE(shown.contains("We ran into an issue sharing this contct. Please try again later!"));
        EXPECT_FALSE(locked->progressIndicator()->isAnimating());
        // With the lock back and the contact still listed, the user can try the same share again.
        EXPECT_TRUE(locked->button()->isVisibleTo(locked)) << "the lock again";
        EXPECT_TRUE(page->dataSource()->position(row.email));
        // Verified in each pass, so an expected request that was not made is reported under the
        // name of its row.
        ASSERT_TRUE(service.verify());
    }
}

// The answer of a share reaches the cell only while it still shows that
// contact: reused for another row meanwhile, the cell keeps that row's lock.
TEST_F(ContactsScreenTest, AShareAnsweredAfterItsCellWasReusedLeavesTheOtherRowsLock)
{
    joinTeamAtTheService();
    TeamStore::sharedInstance().setCurrentTeam(porthaven());
    showPage();
    ASSERT_TRUE(showsCount(60));
    const QString kira = "kira.novak@tailspin.invalid";
    const QString maya = "maya.okafor@northwind.invalid";
    page->searchField()->setText("kira.novak");
    page->controlTextDidChange();
    ASSERT_TRUE(showsCount(1));
    // The reply is a full success naming the team, but it is held until released. Applied to the
    // wrong row it would remove that row's lock, which is what makes the final checks meaningful.
    ServiceExpectation answer
        = service
              .expect("POST",
                  "/service/v2/contacts/" + localservice::DemoSeed::contactKey(QStringLiteral("demo-user"), kira)
                      + "/share")
              .reply(200,
                  QJsonObject {
                      { "id", "shared" }, { "email", kira }, { "team", porthaven().id }, { "givenName", "Kira" } })
              .held();
    auto *cell = cellOf<ContactButtonTableCellView>("team", kira);
    ASSERT_TRUE(cell);
    click(cell->button());
    // The request must have reached the service before the filter changes; otherwise the cell
    // would not be reused in the middle of a share.
    ASSERT_TRUE(service.waitForRequests(1));
    EXPECT_TRUE(cell->progressIndicator()->isAnimating());

    run(500ms);
    page->searchField()->setText("maya");
    page->controlTextDidChange();
    ASSERT_TRUE(showsCount(1));
    // The whole test rests on this: if the table had handed out a different cell, a late answer
    // could not touch the new row and the checks below would prove nothing.
    ASSERT_EQ(cellOf<ContactButtonTableCellView>("team", maya), cell) << "the cell now shows another row";
    EXPECT_EQ(cell->contactEmail(), maya);
    EXPECT_TRUE(cell->button()->isVisibleTo(cell));
    answer.release();
    // The call count shows that the service has answered, not that the app has acted on it, so the
    // loop runs on for a while before checking that nothing changed.
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return answer.calls() == 1;
    }));
    run(200ms);
    EXPECT_TRUE(cell->button()->isVisibleTo(cell)) << "the other row keeps its lock";
    EXPECT_FALSE(cell->progressIndicator()->isAnimating());
}

} // namespace orvanta::test
