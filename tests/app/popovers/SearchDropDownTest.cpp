/*
 * Drives the search drop-down through a real popover window and checks its rows, its colours and
 * what a pick reports. The list under test puts the query in row 0, a "Contacts" header in row 1
 * and the contacts from row 2 on. The fixture feeds state bus actions and delegate calls into one
 * recorder, so each comparison of events also checks their order. Time is virtual: after a change,
 * settle() must run before laid-out cells or clicks are checked.
 */
#include "Observables/DisposeBag.h"
#include "controls/ColorPalette.h"
#include "controls/DesignableView.h"
#include "controls/TableRowView.h"
#include "kit/PopoverWindow.h"
#include "kit/PopoverWindowController.h"
#include "popovers/ContactTableCellView.h"
#include "popovers/SearchViewController.h"
#include "state/StateStore.h"
#include "support/VirtualClock.h"
#include "support/widgets/Screenshot.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>

#include <chrono>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// What reached the state bus and the delegate, in one order.
struct Recorder : SearchViewControllerDelegate {
    std::vector<QString> events;
    void searchCellWasSelected(const QString &text) override { events.push_back(QStringLiteral("delegate ") + text); }
};

SuggestedContact contact(const QString &email, const QString &fullName = {})
{
    SuggestedContact suggested;
    suggested.email = email;
    suggested.fullName = fullName;
    return suggested;
}

class SearchDropDownTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The subscription is made on the shared store and kept in the bag, since its callback
        // writes to this fixture's recorder.
        bag.insert(StateStore::sharedInstance().subscribe([this](const StateStoreAction &action) {
            if (const auto *selected = action.payload<StateStoreAction::ContactEmailSelected>())
                recorder.events.push_back(
                    QStringLiteral("bus %1 %2")
                        .arg(selected->email, selected->force ? QStringLiteral("true") : QStringLiteral("false")));
        }));
        window.resize(600, 500);
        showActive(&window);
    }
    void settle()
    {
        // Forty frames of 16 ms give 640 ms of virtual time. Events are processed before each
        // step, so work queued by one frame runs before the clock moves again.
        for (int frame = 0; frame < 40; ++frame) {
            QCoreApplication::processEvents();
            clock.advance(16ms);
        }
    }
    // The drop-down as its owner shows it: in a tracking popover window.
    SearchViewController *showDropDown(std::vector<SuggestedContact> contacts, const QString &query)
    {
        auto *search = new SearchViewController;
        search->setDelegate(&recorder);
        popover.setContentViewController(search);
        // Contacts and query are both in place before the popover shows, so the first rows already
        // carry this query.
        search->setContacts(std::move(contacts));
        search->setQuery(query);
        popover.show(&window, QPoint(300, 200), 360, 400);
        settle();
        return search;
    }
    static QString textOfRow(KitTableView *table, int row)
    {
        QWidget *cell = table->viewAt(0, row);
        if (!cell)
            return QStringLiteral("<no cell>");
        // A contact cell shows either one label for a contact without a name or a name and address
        // pair. isVisibleTo asks about the label within its cell, so the answer does not depend on
        // the window being on screen.
        if (auto *contactCell = dynamic_cast<ContactTableCellView *>(cell)) {
            if (contactCell->noNameLabel()->isVisibleTo(contactCell))
                return contactCell->noNameLabel()->text();
            return contactCell->nameLabel()->text() + QStringLiteral(" / ") + contactCell->emailLabel()->text();
        }
        // The query and header rows are not contact cells; their text is that of the first label
        // found inside.
        auto *label = cell->findChild<QLabel *>();
        return label ? label->text() : QStringLiteral("<no label>");
    }

    VirtualClock &clock = VirtualClock::install();
    QWidget window;
    PopoverWindowController popover { false, true };
    Recorder recorder;
    // Declared last and therefore destroyed first, before the recorder that the subscription
    // writes to.
    DisposeBag bag;
};

TEST_F(SearchDropDownTest, RowsShowTheQueryHeaderAndContacts)
{
    // With no contacts and no query the two fixed rows remain, and the query row shows an empty
    // pair of quotes.
    SearchViewController *search = showDropDown({}, {});
    KitTableView *table = search->tableView();
    EXPECT_EQ(table->numberOfRows(), 2);
    EXPECT_EQ(textOfRow(table, 0), QStringLiteral("Search for \"\""));
    EXPECT_EQ(textOfRow(table, 1), QStringLiteral("Contacts"));
    EXPECT_EQ(search->backgroundView()->cornerRadius(), 5);

    // Outside text stays text: markup, quotes, a "<" first, no "@".
    search->setContacts({ contact(QStringLiteral("ada@example.com"), QStringLiteral("Ada <b>Lovelace</b>")),
        contact(QStringLiteral("<i>no-at-sign")), contact(QStringLiteral("\"quoted\"@example.com")) });
    // Set after the contacts but before settle(), and the first row is still expected to show the
    // new query.
    search->setQuery(QStringLiteral("<b>bold</b> \"x\""));
    settle();
    ASSERT_EQ(table->numberOfRows(), 5);
    // Three contacts plus the two fixed rows make five. The expected texts keep their tags and
    // inner quotes exactly as given.
    const struct {
        int row;
        QString text;
        double height;
    } rows[] = {
        { 0, QStringLiteral("Search for \"<b>bold</b> \"x\"\""), 50 },
        { 1, QStringLiteral("Contacts"), 18 },
        { 2, QStringLiteral("Ada <b>Lovelace</b> / ada@example.com"), 40 },
        { 3, QStringLiteral("<i>no-at-sign"), 40 },
        { 4, QStringLiteral("\"quoted\"@example.com"), 40 },
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.row);
        EXPECT_EQ(textOfRow(table, r.row), r.text);
        EXPECT_EQ(table->rectOfRow(r.row).height(), r.height);
        QWidget *cell = table->viewAt(0, r.row);
        // A QLabel left on its default format would render text that looks like markup, so every
        // label in the cell has to be plain text.
        for (QLabel *label : cell->findChildren<QLabel *>())
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        auto *rowView = dynamic_cast<TableRowView *>(table->rowViewAt(r.row));
        ASSERT_NE(rowView, nullptr);
        // QColor stores alpha as an integer, so one half is not held exactly and needs a
        // tolerance. The next check uses rgb(), which ignores alpha and compares the colour alone.
        EXPECT_NEAR(rowView->selectedColor().alphaF(), 0.5, 0.001);
        EXPECT_EQ(rowView->selectedColor().rgb(), ColorPalette::translucentMist().rgb());
        // The header never highlights under the pointer.
        EXPECT_EQ(rowView->mouseoverColor().isValid(), r.row != 1);
    }
    saveScreenshot(popover.window(), QStringLiteral("search-drop-down"));
}

TEST_F(SearchDropDownTest, TheQueryAloneShowsOnlyAtTheNextReload)
{
    SearchViewController *search = showDropDown({ contact(QStringLiteral("ada@example.com")) }, QStringLiteral("ad"));
    KitTableView *table = search->tableView();
    EXPECT_EQ(textOfRow(table, 0), QStringLiteral("Search for \"ad\""));
    search->setQuery(QStringLiteral("ada"));
    settle();
    // The table still shows the old query even after frames have passed; setContacts() is what
    // brings the new one in.
    EXPECT_EQ(textOfRow(table, 0), QStringLiteral("Search for \"ad\""));
    search->setContacts({ contact(QStringLiteral("ada@example.com")) });
    settle();
    EXPECT_EQ(textOfRow(table, 0), QStringLiteral("Search for \"ada\""));
}

TEST_F(SearchDropDownTest, PicksReportTheTextAfterTheBus)
{
    // Two contacts give rows 0 to 3, so row 4 is the first one past the end. Row 3 is the contact
    // at index 3 - 2 = 1, bob. Contacts go to the bus and then the delegate, while a query goes to
    // the delegate alone, even when it is empty.
    const struct {
        const char *name;
        int row;
        bool withDelegate;
        QString query;
        bool result;
        std::vector<QString> events;
    } cases[] = {
        { "header", 1, true, QStringLiteral("ad"), false, {} },
        { "row left over from a longer list", 4, true, QStringLiteral("ad"), false, {} },
        { "far beyond the list", 1000, true, QStringLiteral("ad"), false, {} },
        { "contact", 3, true, QStringLiteral("ad"), true,
            { QStringLiteral("bus bob@example.com false"), QStringLiteral("delegate bob@example.com") } },
        { "contact without a delegate", 2, false, QStringLiteral("ad"), true,
            { QStringLiteral("bus ada@example.com false") } },
        { "query", 0, true, QStringLiteral("ad"), true, { QStringLiteral("delegate ad") } },
        { "empty query", 0, true, QString(), true, { QStringLiteral("delegate ") } },
    };
    SearchViewController search;
    search.setContacts({ contact(QStringLiteral("ada@example.com")), contact(QStringLiteral("bob@example.com")) });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        recorder.events.clear();
        search.setDelegate(c.withDelegate ? &recorder : nullptr);
        search.setQuery(c.query);
        // The row is passed in directly, without a popover or a press, which allows row numbers
        // that no click could reach.
        EXPECT_EQ(search.shouldSelectRow(search.tableView(), c.row), c.result);
        EXPECT_EQ(recorder.events, c.events);
    }
}

TEST_F(SearchDropDownTest, APressInThePopoverPicksTheRowOnce)
{
    SearchViewController *search = showDropDown({ contact(QStringLiteral("ada@example.com"), QStringLiteral("Ada")),
                                                    contact(QStringLiteral("bob@example.com")) },
        QStringLiteral("a"));
    KitTableView *table = search->tableView();
    // Row 3 is the second contact, after the query and the header.
    const QRect bobRow = table->rectOfRow(3);
    click(table->viewport(), bobRow.center());
    settle();
    EXPECT_EQ(recorder.events,
        (std::vector<QString> {
            QStringLiteral("bus bob@example.com false"), QStringLiteral("delegate bob@example.com") }));
    EXPECT_EQ(table->selectedRow(), 3);

    // The header takes the press without a pick or a selection.
    recorder.events.clear();
    click(table->viewport(), table->rectOfRow(1).center());
    settle();
    EXPECT_TRUE(recorder.events.empty());
    // Still bob's row: a refused press leaves the earlier selection alone.
    EXPECT_EQ(table->selectedRow(), 3);

    click(table->viewport(), table->rectOfRow(0).center());
    settle();
    EXPECT_EQ(recorder.events, (std::vector<QString> { QStringLiteral("delegate a") }));
    EXPECT_EQ(table->selectedRow(), 0);
}

TEST_F(SearchDropDownTest, TenThousandSuggestionsMakeCellsOnlyForTheRowsInView)
{
    std::vector<SuggestedContact> many;
    // Odd numbers get a name and even ones do not, so the last two rows cover both forms of
    // contact cell.
    for (int i = 0; i < 10000; ++i)
        many.push_back(contact(
            QStringLiteral("person%1@example.com").arg(i), i % 2 ? QStringLiteral("Person %1").arg(i) : QString()));
    SearchViewController *search = showDropDown(std::move(many), QStringLiteral("person"));
    KitTableView *table = search->tableView();
    EXPECT_EQ(table->numberOfRows(), 10002);
    // A loose ceiling that leaves room for spare cells but fails if cells are made for all 10,002
    // rows.
    EXPECT_LT(table->cellCount(), 40);
    // Cells exist for rows in view, so the last row has to be scrolled in and laid out before its
    // text can be read. Row 10001 is contact 9999, which is odd and named; row 10000 is contact
    // 9998, which has its address alone.
    table->scrollRowToVisible(10001);
    settle();
    EXPECT_EQ(textOfRow(table, 10001), QStringLiteral("Person 9999 / person9999@example.com"));
    EXPECT_EQ(textOfRow(table, 10000), QStringLiteral("person9998@example.com"));
}

} // namespace
} // namespace orvanta::test
