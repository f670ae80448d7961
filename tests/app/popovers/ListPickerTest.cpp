// The list picker in a transient popover offscreen, over the signed-in user's
// lists read through the real user store: its rows and their texts, the
// filter field's keys, and what a choice or a close tells the delegate.
#include "popovers/ListsViewController.h"

#include "User/List.h"
#include "User/Session/UserStore.h"
#include "User/User.h"
#include "controls/ColorPalette.h"
#include "controls/DesignableView.h"
#include "controls/ElidedLabel.h"
#include "controls/TableRowView.h"
#include "controls/TableView.h"
#include "controls/TextField.h"
#include "kit/Popover.h"

#include "support/Fixtures.h"
#include "support/SignIn.h"
#include "support/VirtualClock.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <functional>
#include <optional>

namespace orvanta::test {
namespace {

// What the picker told its delegate, in order, and whether the popover still
// showed at each call.
struct ListPickerRecorder : ListsViewControllerDelegate {
    // Keeps the popover's address to ask for its state at each callback, so the popover has to
    // exist whenever one arrives.
    explicit ListPickerRecorder(Popover *popover)
        : popover(popover)
    {
    }
    void listWasSelected(const std::shared_ptr<List> &list) override
    {
        // The mark is worked out at the moment of the call, so "list Beta (shown)" proves that the
        // choice was told before the popover closed.
        events << QStringLiteral("list %1%2").arg(list->name(), shownMark());
    }
    void newListWasEnteredWithName(const QString &name) override
    {
        // The brackets make blanks at either end of the name visible in the log.
        events << QStringLiteral("new [%1]%2").arg(name, shownMark());
    }
    void listsViewControllerWillDisappear() override { events << QStringLiteral("gone"); }
    QString shownMark() const { return popover->isShown() ? QStringLiteral(" (shown)") : QString(); }

    Popover *popover;
    QStringList events;
};

// The signed-in user with lists of these names; a name "~x" is being deleted,
// "*x" being updated.
QJsonObject listPickerUser(const QStringList &names)
{
    // Ids are numbered from l0 in the order of the names given. The picker has to do its own
    // sorting, since the lists are stored in this order.
    QJsonArray lists;
    int index = 0;
    // A copy for each name, because the marker is cut from it below.
    for (QString name : names) {
        QString status = QStringLiteral("ok");
        // Only the first character counts as a marker and it does not become part of the name:
        // "~Gone" gives a list called "Gone" with the status "deleting". A test can therefore not
        // make a list whose real name starts with either sign.
        if (name.startsWith(QLatin1Char('~')) || name.startsWith(QLatin1Char('*'))) {
            status = name.startsWith(QLatin1Char('~')) ? QStringLiteral("deleting") : QStringLiteral("updating");
            name = name.mid(1);
        }
        lists.append(
            QJsonObject { { "id", QStringLiteral("l%1").arg(index++) }, { "name", name }, { "status", status } });
    }
    return QJsonObject { { "id", "u1" }, { "email", "ada@example.com" }, { "lists", lists } };
}

class ListPickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(600, 500);
        anchor = new QPushButton(QStringLiteral("Lists"), &window);
        anchor->setGeometry(20, 20, 100, 30);
        // Sits in the far corner of the window, away from the anchor and what opens under it, to
        // take the click that counts as outside.
        elsewhere = new QPushButton(QStringLiteral("Elsewhere"), &window);
        elsewhere->setGeometry(450, 440, 100, 30);
        showActive(&window);
        // Set once for the popover that every picker shares. The click outside in the tests relies
        // on it to close the popover.
        popover.setBehavior(Popover::Behavior::transient);
    }
    void TearDown() override { signIn(nullptr); }

    void signInWith(const QStringList &names)
    {
        // Held in a variable so that the pointer passed to signIn stays valid for the whole call.
        const QByteArray json = QJsonDocument(listPickerUser(names)).toJson();
        signIn(json.constData());
    }
    // A new picker in the popover, shown under the anchor.
    ListsViewController *open()
    {
        // Each call makes a new picker and moves this pointer to it. Tests still read the picker
        // after the popover has closed, so closing must not destroy it.
        picker = new ListsViewController(UserStore::sharedInstance());
        picker->setDelegate(&recorder);
        popover.setContentViewController(picker);
        popover.show(anchor, anchor->rect(), Popover::Edge::bottom);
        // The keys under test are handled while the filter field has the focus.
        picker->textField()->setFocus();
        QCoreApplication::processEvents();
        return picker;
    }
    // Types one character at a time, so that each is a change of its own. That matters because
    // every change to the filter reloads the rows and moves the selection down by one.
    void typeFilter(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClicks(picker->textField(), QString(c));
    }
    // Asks the picker for each row's cell instead of reading the table's drawn ones, so rows
    // scrolled out of view are covered too.
    QStringList rowTexts()
    {
        TableView *table = picker->tableView();
        QStringList texts;
        for (int row = 0; row < table->numberOfRows(); ++row) {
            QWidget *cell = picker->viewFor(table, 0, row);
            // The whole name, even where the label is too narrow and shortens it on screen. The
            // cast relies on the picker using this label type for its rows.
            texts << static_cast<ElidedLabel *>(cell)->fullText();
            // The cell came from the picker on request, so it is handed back to the table when its
            // text has been read.
            table->recycleView(cell);
        }
        return texts;
    }
    void clickRow(int row)
    {
        TableView *table = picker->tableView();
        table->layoutSubtreeIfNeeded();
        // A row out of sight cannot take a click, so it is brought into view before its place is
        // worked out.
        table->scrollRowToVisible(row);
        QRect rect = table->rectOfRow(row);
        // The row's rectangle is measured from the top of the content, while a click is measured
        // from the top of the viewport. A row 300 down in a table scrolled by 120 is clicked
        // around 180.
        rect.translate(0, -table->verticalScrollBar()->value());
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rect.center());
    }

    VirtualClock &clock = VirtualClock::install();
    QWidget window;
    QPushButton *anchor = nullptr;
    QPushButton *elsewhere = nullptr;
    // One popover for the whole test: each open() puts a new picker into it, and the recorder
    // holds its address.
    Popover popover;
    ListPickerRecorder recorder { &popover };
    ListsViewController *picker = nullptr;
};

TEST_F(ListPickerTest, RowsShowTheListsByLevelOrFullNameWithTheCreateRowLast)
{
    // Out of order on purpose, with children before their parents, so that the order and the
    // indents below are the picker's work.
    const QStringList nested { "Projects", "Clients/Work/2019", "*Clients", "Projects/2026", "Clients/Work", "~Gone" };
    // Long enough not to fit any row, which shows that the cell keeps the full text.
    const QString longName = QString(5000, QLatin1Char('x'));
    // Without a filter each name is cut to its last part and indented by three spaces for each
    // level, so "Clients/Work" becomes six spaces and "Work". With a filter, full names are shown,
    // case is ignored in the search, and the create row comes last with the text as typed. Without
    // a filter the create row appears only when there are no lists. In the case of " 20" a trimmed
    // filter would have found "Projects/2026", so the missing match shows that the blank counts.
    const struct {
        const char *name;
        std::optional<QStringList> lists; // none: nobody signed in
        QString filter;
        QStringList texts;
    } cases[] = {
        { "nobody signed in", std::nullopt, "", { "Create New List \"\"" } },
        { "no lists", QStringList {}, "", { "Create New List \"\"" } },
        { "nobody signed in, filtering", std::nullopt, "a", { "Create New List \"a\"" } },
        { "indented by level; deleting hidden, updating shown", nested, "",
            { "   Clients", "      Work", "         2019", "   Projects", "      2026" } },
        { "full names while filtering, the whole path searched", nested, "WORK",
            { "Clients/Work", "Clients/Work/2019", "Create New List \"WORK\"" } },
        { "an existing name still offers to create it", nested, "Projects",
            { "Projects", "Projects/2026", "Create New List \"Projects\"" } },
        { "no match", nested, "zzz", { "Create New List \"zzz\"" } },
        { "blanks kept as typed", nested, " 20", { "Create New List \" 20\"" } },
        // Code points after composition: the decomposed é sorts with the
        // composed one, both after z; a locale would put them by e.
        { "code-point order", QStringList { "zeta", "\u00e9clair", "Apple", "e\u0301cole", "beta" }, "",
            { "   Apple", "   beta", "   zeta", "   \u00e9clair", "   e\u0301cole" } },
        { "markup and slashes are names", QStringList { "<b>bold</b>", "/", "//", "a//b" }, "<b>",
            { "<b>bold</b>", "Create New List \"<b>\"" } },
        { "a very long name", QStringList { longName }, "", { "   " + longName } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // An absent value signs out, while an empty one signs in a user without lists; the picker
        // shows the same single row for both.
        if (c.lists)
            signInWith(*c.lists);
        else
            signIn(nullptr);
        open();
        typeFilter(c.filter);
        EXPECT_EQ(picker->filterText(), c.filter);
        EXPECT_EQ(rowTexts(), c.texts);
        EXPECT_EQ(picker->tableView()->numberOfRows(), c.texts.size());
    }
}

TEST_F(ListPickerTest, OddNamesKeepTheirLevelsAndShowAsPlainText)
{
    signInWith({ "/", "//", "a//b", "\u05e9\u05dc\u05d5\u05dd/\U0001F600", "\u05e9\u05dc\u05d5\u05dd", "<i>x</i>" });
    open();
    const QStringList texts = rowTexts();
    // Six names give six rows: names made only of slashes are not dropped, and without a filter
    // there is no create row to add to them.
    ASSERT_EQ(texts.size(), 6);
    // The emoji list sits below the right-to-left one, shown by its last part.
    EXPECT_TRUE(texts.contains("      \U0001F600"));
    EXPECT_TRUE(texts.contains("   <i>x</i>"));
    TableView *table = picker->tableView();
    for (int row = 0; row < table->numberOfRows(); ++row) {
        auto *cell = static_cast<ElidedLabel *>(picker->viewFor(table, 0, row));
        // Plain text keeps a list called "<i>x</i>" from being drawn as italics.
        EXPECT_EQ(cell->textFormat(), Qt::PlainText);
        table->recycleView(cell);
    }
}

TEST_F(ListPickerTest, KeysInTheFieldMoveTheSelectionAndReturnChooses)
{
    signInWith({ "Alpha", "Beta", "Gamma" });
    open();
    TableView *table = picker->tableView();
    TextField *field = picker->textField();
    // Opening the picker selects nothing, which is the state the first step starts from.
    EXPECT_EQ(table->selectedRow(), -1);
    // The steps build on one another: each starts from the row the one before it left. They end on
    // row 1, "Beta", which the Return after them chooses.
    const struct {
        Qt::Key key;
        int selected;
    } steps[] = {
        { Qt::Key_Up, 0 }, // nothing selected: the first row
        { Qt::Key_Up, 0 }, // stays at the top
        { Qt::Key_Down, 1 },
        { Qt::Key_Down, 2 },
        { Qt::Key_Down, 2 }, // stays at the end
        { Qt::Key_Up, 1 },
    };
    for (const auto &step : steps) {
        // The keys go to the field and not to the table, so the user can move through the rows
        // without leaving the filter.
        QTest::keyClick(field, step.key);
        EXPECT_EQ(table->selectedRow(), step.selected);
    }
    EXPECT_TRUE(recorder.events.isEmpty());
    EXPECT_TRUE(popover.isShown());

    // Return chooses the selected row and never breaks the line.
    QTest::keyClick(field, Qt::Key_Return);
    // The order matters to the delegate: it hears the choice while the popover still shows, then
    // the disappearance.
    EXPECT_EQ(recorder.events, QStringList({ "list Beta (shown)", "gone" }));
    EXPECT_EQ(field->toPlainText(), QString());
    // A choice by key is recorded as the clicked row too, and can still be read after the popover
    // has closed.
    EXPECT_EQ(picker->clickedRow(), 1);
    EXPECT_FALSE(popover.isShown());

    // Down with nothing selected goes to the first row; Enter with nothing
    // selected chooses the first row.
    recorder.events.clear();
    open();
    QTest::keyClick(picker->textField(), Qt::Key_Down);
    EXPECT_EQ(picker->tableView()->selectedRow(), 0);
    // Undoes the selection the Down key just made, to reach the state in which Enter has to fall
    // back on the first row.
    picker->tableView()->deselectAll();
    QTest::keyClick(picker->textField(), Qt::Key_Enter);
    EXPECT_EQ(recorder.events, QStringList({ "list Alpha (shown)", "gone" }));
}

TEST_F(ListPickerTest, EachKeystrokeReloadsAndMovesTheSelectionDown)
{
    signInWith({ "Tea", "Team", "Tent" });
    open();
    TableView *table = picker->tableView();
    // From no selection the first keystroke goes to row 0, and each later one moves a row further
    // as long as there is one.
    typeFilter("t");
    EXPECT_EQ(table->selectedRow(), 0);
    typeFilter("e");
    EXPECT_EQ(table->selectedRow(), 1);
    typeFilter("a");
    EXPECT_EQ(table->selectedRow(), 2); // Tea, Team, create row: the last
    EXPECT_EQ(rowTexts(), QStringList({ "Tea", "Team", "Create New List \"tea\"" }));

    // The last row stays selected when a keystroke would pass it; lists
    // changed meanwhile show at that keystroke.
    UserStore::sharedInstance().currentUser()->setLists({});
    // The lists are gone by now, so the reload leaves only the create row. The selection was on 2
    // and has to come back to 0, the last row there is.
    typeFilter("m");
    EXPECT_EQ(rowTexts(), QStringList({ "Create New List \"team\"" }));
    EXPECT_EQ(table->selectedRow(), 0);
    // The selected row is the create row, so Return reports a new name and not a list.
    QTest::keyClick(picker->textField(), Qt::Key_Return);
    EXPECT_EQ(recorder.events, QStringList({ "new [team] (shown)", "gone" }));
}

TEST_F(ListPickerTest, AClickChoosesThenDismissesAndAClickElsewhereOnlyCloses)
{
    signInWith({ "Clients", "Clients/Work" });
    // The actions read the picker when they run and not when the table is built, so they reach the
    // one that open() makes for their case.
    const struct {
        const char *name;
        QString filter;
        std::function<void()> act;
        QStringList events;
    } cases[] = {
        { "a list row", "", [this] { clickRow(1); }, { "list Clients/Work (shown)", "gone" } },
        // Typing selected that row: a click on a selected row chooses once.
        { "the create row, blanks unchanged", "  Trips ", [this] { clickRow(0); },
            { "new [  Trips ] (shown)", "gone" } },
        { "a click outside", "", [this] { QTest::mouseClick(elsewhere, Qt::LeftButton); }, { "gone" } },
        { "Escape", "cl", [this] { QTest::keyClick(picker->textField(), Qt::Key_Escape); }, { "gone" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder is shared by the cases, so events of the last one must not count for this
        // one.
        recorder.events.clear();
        open();
        typeFilter(c.filter);
        c.act();
        // Comparing the whole log also shows that closing by Escape or by a click outside reports
        // no choice, even with a filter typed.
        EXPECT_EQ(recorder.events, c.events);
        EXPECT_FALSE(popover.isShown());
    }

    // Without a delegate a choice still closes the picker.
    open();
    // Taken away after opening, since open() sets the recorder as the delegate each time.
    picker->setDelegate(nullptr);
    clickRow(0);
    EXPECT_FALSE(popover.isShown());
}

TEST_F(ListPickerTest, ThePanelIsMagentaAndRowsTakeTheMistColours)
{
    signInWith({ "Clients" });
    open();
    EXPECT_EQ(picker->backgroundView()->backgroundColor(), ColorPalette::magenta());
    // The hint text is white at about half strength, 128 of 255.
    EXPECT_EQ(picker->textField()->palette().color(QPalette::PlaceholderText), QColor(255, 255, 255, 128));
    EXPECT_FALSE(picker->textField()->placeholderText().isEmpty());
    // The row is asked for directly and never given to the table, so the test owns it and deletes
    // it at the end.
    auto *row = dynamic_cast<TableRowView *>(picker->rowViewForRow(picker->tableView(), 0));
    ASSERT_NE(row, nullptr);
    // A selected row has the hover colour with its alpha set to one half. The change is made on a
    // copy, so the hover colour checked below is the palette's own.
    QColor selected = ColorPalette::translucentMist();
    selected.setAlphaF(0.5);
    EXPECT_EQ(row->selectedColor(), selected);
    EXPECT_EQ(row->mouseoverColor(), ColorPalette::translucentMist());
    delete row;
}

} // namespace
} // namespace orvanta::test
