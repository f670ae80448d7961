// The event form's table offscreen in a window, keys and clicks through the
// harness: a plain Return runs its callback and goes no further, every other
// key reaches the kit table's own handling (and what that leaves, the
// window), and a click puts the caret in a row's field at once.
#include "calendar/EditingTableView.h"

#include "controls/TextField.h"

#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QVBoxLayout>

namespace orvanta::test {
namespace {

// Rows of text fields, and the window recording the keys that reach it.
class EditingTableWindow : public QWidget, public TableDataSource, public TableDelegate {
public:
    EditingTableWindow()
    {
        auto *layout = new QVBoxLayout(this);
        table = new EditingTableView;
        table->setDataSource(this);
        table->setDelegate(this);
        layout->addWidget(table);
        resize(400, 300);
    }
    int numberOfRows(KitTableView *) override { return 3; }
    QWidget *viewFor(KitTableView *, int, int row) override
    {
        auto *field = new TextField;
        field->setPlainText(QStringLiteral("Row %1 text").arg(row));
        return field;
    }
    std::optional<double> heightOfRow(KitTableView *, int) override { return 40; }
    QString typeSelectString(KitTableView *, int, int row) override
    {
        return QStringList { "alpha", "bravo", "charlie" }.value(row);
    }

    std::vector<int> passedOn;
    EditingTableView *table = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override { passedOn.push_back(event->key()); }
};

class EditingTableViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        showActive(&window);
        window.table->reloadData();
        window.table->setFocus(Qt::OtherFocusReason);
    }

    EditingTableWindow window;
    EditingTableView *table = window.table;
};

TEST_F(EditingTableViewTest, APlainReturnRunsTheCallbackOnceAndGoesNoFurther)
{
    int returns = 0;
    table->setOnReturn([&returns] { ++returns; });
    pressKey(table, Key::return_);
    EXPECT_EQ(returns, 1);
    EXPECT_TRUE(window.passedOn.empty());

    // Before a callback is set, a plain Return is swallowed all the same.
    EditingTableView fresh;
    ASSERT_TRUE(fresh.onReturn());
    fresh.onReturn()();
}

TEST_F(EditingTableViewTest, EveryOtherKeyReachesTheTablesOwnHandling)
{
    int returns = 0;
    table->setOnReturn([&returns] { ++returns; });
    // Return with a modifier: the kit table leaves it, the window has it.
    const KeyModifiers modified[] = { { KeyModifier::shift }, { KeyModifier::alt }, { KeyModifier::command } };
    for (const KeyModifiers &modifiers : modified) {
        window.passedOn.clear();
        pressKey(table, Key::return_, modifiers);
        EXPECT_EQ(window.passedOn, std::vector<int> { Qt::Key_Return });
    }
    EXPECT_EQ(returns, 0);

    // The arrows move the selection, letters type-select, as in a kit table.
    table->selectRowIndexes({ 0 }, false);
    pressKey(table, Key::down);
    EXPECT_EQ(table->selectedRow(), 1);
    pressKey(table, Key::up);
    EXPECT_EQ(table->selectedRow(), 0);
    pressKey(table, Key::c);
    EXPECT_EQ(table->selectedRow(), 2);
    // Tab moves the focus on, into a row's field.
    pressKey(table, Key::tab);
    EXPECT_FALSE(table->hasFocus());
    EXPECT_EQ(returns, 0);
}

TEST_F(EditingTableViewTest, AClearedCallbackPassesReturnOn)
{
    table->setOnReturn(nullptr);
    pressKey(table, Key::return_);
    EXPECT_EQ(window.passedOn, std::vector<int> { Qt::Key_Return });
}

TEST_F(EditingTableViewTest, AClickInARowsFieldPutsTheCaretThere)
{
    auto *field = dynamic_cast<TextField *>(table->viewAt(0, 1));
    ASSERT_TRUE(field);
    ASSERT_FALSE(field->hasFocus());
    // Just after "Row 1": the caret lands between it and " text".
    QTextCursor at(field->document());
    at.setPosition(5);
    click(field->viewport(), field->cursorRect(at).center());
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->textCursor().position(), 5);
    EXPECT_EQ(table->selectedRow(), -1);
}

} // namespace
} // namespace orvanta::test
