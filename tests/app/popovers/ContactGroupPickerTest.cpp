// The group picker in a transient popover offscreen, over the real group and
// team stores on a store file and the service double (the demo state behind
// it, scripted failures in front): its order, filter and create row, its
// keys, what a choice reports and when, the lock, and a failed save.
#include "../contacts/ContactsScreenFixture.h"

#include "popovers/ContactGroupPopoverViewController.h"
#include "popovers/ContactGroupTableCellView.h"

#include "controls/ElidedLabel.h"
#include "controls/TextField.h"
#include "kit/Popover.h"

#include "support/LogCapture.h"
#include "support/widgets/ModalDialogs.h"

#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

namespace orvanta::test {
namespace {

// Works the group picker by keys and clicks in a popover over a plain window, and checks what it
// lists, highlights and reports to its delegate. Groups are put straight into the cache under
// predictable ids, then a fresh picker is opened over the stores. A stored group is reported at
// once, but a new one only after the service has answered, so those tests keep the event loop
// running until something arrives. The recorder belongs to the fixture and is not emptied between
// opens, so choices made in several pickers of one test line up in a single list.
struct GroupRecorder : ContactGroupPopoverViewControllerDelegate {
    void contactGroupWasSelected(const ContactGroup &group) override { chosen.push_back(group); }
    std::vector<ContactGroup> chosen;
};

class ContactGroupPickerTest : public ContactsScreenTest {
protected:
    bool storesDemoContacts() const override { return false; }
    void SetUp() override
    {
        ContactsScreenTest::SetUp();
        window.resize(600, 500);
        anchor = new QPushButton(QStringLiteral("Add to Group"), &window);
        anchor->setGeometry(20, 440, 120, 30);
        showActive(&window);
        popover.setBehavior(Popover::Behavior::transient);
    }
    void TearDown() override
    {
        // The picker was built on the base fixture's stores, so it leaves the popover before the
        // base teardown runs.
        popover.setContentViewController(nullptr);
        ContactsScreenTest::TearDown();
    }
    // Ids follow the order given, not the names: Alpha, Beta, Gamma become g0, g1, g2. A group
    // without a team is a private one.
    void storeGroups(const std::vector<std::pair<QString, std::optional<QString>>> &groups)
    {
        int index = 0;
        for (const auto &[name, team] : groups) {
            ContactGroup group(name, team);
            group.id = QStringLiteral("g%1").arg(index++);
            // A failed ASSERT returns from this helper alone, which is why callers wrap it in
            // ASSERT_NO_FATAL_FAILURE to stop the test as well.
            ASSERT_TRUE(Cache::sharedInstance().save(group));
        }
    }
    ContactGroupPopoverViewController *open()
    {
        // Each call makes a new picker and puts it in place of the previous content, so no filter
        // text or highlight carries over.
        picker = new ContactGroupPopoverViewController(&recorder, stores->contactGroupStore(), stores->teamStore());
        popover.setContentViewController(picker);
        popover.show(anchor, anchor->rect(), Popover::Edge::top);
        picker->textField()->setFocus();
        QCoreApplication::processEvents();
        return picker;
    }
    void typeFilter(const QString &text)
    {
        // Adds to what is already typed: "ga" followed by "x" filters by "gax".
        for (const QChar c : text)
            QTest::keyClicks(picker->textField(), QString(c));
    }
    ContactGroupTableCellView *cellAt(int row)
    {
        // Lays the table out first, so that the cells match the current rows. The result is null
        // if the row has no cell of this type.
        picker->tableView()->layoutSubtreeIfNeeded();
        return dynamic_cast<ContactGroupTableCellView *>(picker->tableView()->viewAt(0, row));
    }
    QStringList rowTexts()
    {
        QStringList texts;
        for (int row = 0; row < picker->tableView()->numberOfRows(); ++row) {
            ContactGroupTableCellView *cell = cellAt(row);
            // Takes the full text because the label may show it shortened. A missing cell becomes
            // a visible marker in the comparison instead of a null access.
            texts << (cell ? cell->textField()->fullText() : QStringLiteral("<no cell>"));
        }
        return texts;
    }
    void clickRow(int row)
    {
        TableView *table = picker->tableView();
        table->layoutSubtreeIfNeeded();
        QRect rect = table->rectOfRow(row);
        // Row rectangles are in the table's content, clicks in its viewport. A row whose top is at
        // 90 in a table scrolled by 60 is therefore clicked from 30 down.
        rect.translate(0, -table->verticalScrollBar()->value());
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rect.center());
    }
    int groupPosts() const
    {
        int posts = 0;
        // Each comparison adds 0 or 1. The path is matched by its beginning, so a query or a
        // longer path counts too.
        for (const HttpRequest &request : service.requests())
            posts += request.method == "POST" && request.path.startsWith("/service/v1/contactGroups");
        return posts;
    }

    QWidget window;
    QPushButton *anchor = nullptr;
    Popover popover;
    GroupRecorder recorder;
    // Not owned here: it goes when the popover gives it up, so it may be used after the popover
    // closes but not after its content is replaced or cleared.
    ContactGroupPopoverViewController *picker = nullptr;
};

} // namespace

TEST_F(ContactGroupPickerTest, OpensByLowerCasedNameAndFiltersWithTheCreateRowLast)
{
    // Stored out of order, so the listed order cannot be that of storing.
    ASSERT_NO_FATAL_FAILURE(storeGroups({ { "beta", {} }, { "Alpha", {} }, { "gamma", {} } }));
    open();
    EXPECT_EQ(rowTexts(), QStringList({ "Alpha", "beta", "gamma" }));
    EXPECT_TRUE(picker->tableView()->selectedRowIndexes().empty()) << "nothing highlighted at first";
    EXPECT_EQ(picker->tableView()->rectOfRow(1).height(), 30);

    typeFilter("ga");
    EXPECT_EQ(rowTexts(), QStringList({ "gamma", "Create New Group \"ga\"" }));
    // Typing highlights the first match, so Return would now take gamma and not the create row
    // below it.
    EXPECT_EQ(picker->tableView()->selectedRow(), 0);
    typeFilter("x");
    // No name contains "gax", so the create row is all that is left.
    EXPECT_EQ(rowTexts(), QStringList({ "Create New Group \"gax\"" }));
    EXPECT_TRUE(recorder.chosen.empty());
}

TEST_F(ContactGroupPickerTest, ArrowsMoveTheHighlightWithinTheRowsAndChooseNothing)
{
    ASSERT_NO_FATAL_FAILURE(storeGroups({ { "Alpha", {} }, { "Beta", {} }, { "Gamma", {} } }));
    // The number is the row highlighted after all the keys. With three rows, four Downs go 0, 1,
    // 2, 2, and Down, Down, Up goes 0, 1, 0. Without a highlight even Up starts at row 0; it does
    // not wrap to the last.
    const struct {
        const char *name;
        std::vector<Qt::Key> keys;
        int highlighted;
    } cases[] = {
        { "Up with nothing highlighted: the first row", { Qt::Key_Up }, 0 },
        { "Down with nothing highlighted: the first row", { Qt::Key_Down }, 0 },
        { "Up on the first row stays", { Qt::Key_Down, Qt::Key_Up, Qt::Key_Up }, 0 },
        { "Down on the last row stays", { Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down }, 2 },
        { "Down then Up", { Qt::Key_Down, Qt::Key_Down, Qt::Key_Up }, 0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        open();
        for (const Qt::Key key : c.keys)
            QTest::keyClick(picker->textField(), key);
        EXPECT_EQ(picker->tableView()->selectedRow(), c.highlighted);
        EXPECT_TRUE(popover.isShown());
    }
    EXPECT_TRUE(recorder.chosen.empty());
    EXPECT_EQ(groupPosts(), 0);
}

TEST_F(ContactGroupPickerTest, AClickAndReturnChooseTheSameStoredGroupAtOnceWithoutARequest)
{
    ASSERT_NO_FATAL_FAILURE(storeGroups({ { "Alpha", {} }, { "Beta", {} }, { "Gamma", {} } }));
    open();
    // A choice closes the popover, so each further way of choosing needs a new open.
    clickRow(1);
    ASSERT_EQ(recorder.chosen.size(), 1u);
    EXPECT_FALSE(popover.isShown());

    open();
    QTest::keyClick(picker->textField(), Qt::Key_Down);
    QTest::keyClick(picker->textField(), Qt::Key_Down);
    QTest::keyClick(picker->textField(), Qt::Key_Return);
    ASSERT_EQ(recorder.chosen.size(), 2u);
    // Compares the whole groups, so click and key must report the same stored one. Its id is g1
    // because Beta was stored second.
    EXPECT_EQ(recorder.chosen[0], recorder.chosen[1]);
    EXPECT_EQ(recorder.chosen[0].name, "Beta");
    EXPECT_EQ(recorder.chosen[0].id, "g1");
    EXPECT_FALSE(popover.isShown());
    EXPECT_EQ(picker->textField()->toPlainText(), QString()) << "Return breaks no line";

    // Return with nothing highlighted takes the first row.
    open();
    // This is the keypad's key, where the part above used the main Return; both must choose.
    QTest::keyClick(picker->textField(), Qt::Key_Enter);
    ASSERT_EQ(recorder.chosen.size(), 3u);
    EXPECT_EQ(recorder.chosen[2].name, "Alpha");
    // Leaves time for a request sent late, so that the count of none means something.
    run(200ms);
    EXPECT_EQ(groupPosts(), 0);
}

TEST_F(ContactGroupPickerTest, ANewGroupKeepsItsSpacesAndIsReportedOnlyOnceSaved)
{
    open();
    // No groups and nothing typed: the create row of an empty name does
    // nothing.
    EXPECT_EQ(rowTexts(), QStringList({ "Create New Group \"\"" }));
    // This press must send nothing either: the single request counted at the end belongs to the
    // named group.
    QTest::keyClick(picker->textField(), Qt::Key_Return);
    EXPECT_TRUE(popover.isShown());

    typeFilter(" team ");
    EXPECT_EQ(rowTexts(), QStringList({ "Create New Group \" team \"" }));
    QTest::keyClick(picker->textField(), Qt::Key_Return);
    EXPECT_FALSE(popover.isShown());
    EXPECT_TRUE(recorder.chosen.empty()) << "not before the service's answer";
    // The popover, and the picker with it, go; the answer still comes.
    popover.setContentViewController(nullptr);
    // The condition runs the event loop itself, since the answer is delivered through it.
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return !recorder.chosen.empty();
    }));
    ASSERT_EQ(recorder.chosen.size(), 1u);
    EXPECT_EQ(recorder.chosen[0].name, " team ");
    EXPECT_FALSE(recorder.chosen[0].id.isEmpty());
    EXPECT_FALSE(recorder.chosen[0].team.has_value());
    EXPECT_EQ(groupPosts(), 1);
    // The demo state is shared with the service double, so it is read under its mutex, taken only
    // once the wait is over.
    std::lock_guard lock(state->mutex);
    const auto &groups = state->users.at(QStringLiteral("demo-user")).contactGroups;
    ASSERT_TRUE(groups.count(recorder.chosen[0].id));
    EXPECT_EQ(groups.at(recorder.chosen[0].id).value("name").toString(), " team ");
}

TEST_F(ContactGroupPickerTest, TheLockMarksAPrivateGroupOnlyForAMemberOfATeam)
{
    ASSERT_NO_FATAL_FAILURE(storeGroups({ { "Mine", {} }, { "Ours", QStringLiteral("team-porthaven") } }));
    // The flags are the expected locks by row, with the rows sorted by name. For "m" only Mine
    // matches, so the second row is the create row, which carries no lock.
    const struct {
        const char *name;
        bool inTeam;
        QString text; // typed: the create row last
        std::vector<bool> locks;
    } cases[] = {
        { "a member of a team", true, "", { true, false } },
        { "a member of a team, the create row never", true, "m", { true, false } },
        { "no team", false, "", { false, false } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The current team is shared state and is set before opening, so the cells are built with
        // it in place.
        TeamStore::sharedInstance().setCurrentTeam(c.inTeam ? std::optional<Team>(porthaven()) : std::nullopt);
        open();
        typeFilter(c.text);
        ASSERT_EQ(picker->tableView()->numberOfRows(), int(c.locks.size()));
        for (size_t row = 0; row < c.locks.size(); ++row) {
            ContactGroupTableCellView *cell = cellAt(int(row));
            ASSERT_TRUE(cell);
            // Asks whether the label is shown within its cell, which does not depend on the cell
            // itself being on screen.
            EXPECT_EQ(cell->lockLabel()->isVisibleTo(cell), c.locks[row]) << row;
        }
    }
}

TEST_F(ContactGroupPickerTest, AFailedSaveIsToldAndReportsNothing)
{
    service.expect("POST", "/service/v1/contactGroups").reply(500, R"({"message":"down"})");
    ExpectLog logged("orvanta.system", "v1/contactGroups");
    open();
    typeFilter("Partners");
    QString shown;
    // Has to be in place before Return is pressed: the dialog is modal, and this handler is what
    // reads and closes it.
    onNextModal([&](QWidget *dialog) {
        // Gathers the text of all labels, so the checks do not depend on which one holds the title
        // and which the message.
        for (const QLabel *label : dialog->findChildren<QLabel *>())
            shown += label->text() + "\n";
        dialog->close();
    });
    QTest::keyClick(picker->textField(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return !shown.isEmpty();
    }));
    EXPECT_TRUE(shown.contains("Error creating Group")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("We had an issue creating this group. Please try again later!\n error: "))
        << shown.toStdString();
    EXPECT_TRUE(recorder.chosen.empty());
    // A failed save must not leave the group in the local store, where the next filter would offer
    // it.
    EXPECT_TRUE(stores->contactGroupStore().search("Partners").empty());
}

} // namespace orvanta::test
