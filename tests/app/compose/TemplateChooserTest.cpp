// The template chooser offscreen over templates in the local store: its
// placeholder, rows and search, the search field's keys with and without
// matches, clicks, the manage button, reopening, the preview in the body view,
// and hostile names and bodies.
#include "compose/TemplateChooserViewController.h"

#include "controls/Button.h"
#include "controls/ElidedLabel.h"
#include "controls/MessageTemplateViewController.h"
#include "controls/PreferencesTemplateTableCellView.h"
#include "controls/TableView.h"
#include "controls/TextField.h"
#include "kit/PopoverWindowController.h"
#include "state/StateStore.h"

#include "Base/Store/Cache.h"
#include "Observables/DisposeBag.h"
#include "Templates/MessageTemplate.h"

#include "support/ServiceDouble.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"
#include "support/widgets/ScreenStores.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QWebEnginePage>

#include <chrono>

using namespace std::chrono_literals;

namespace orvanta::test {
namespace {

// One template to store, as UTF-8 text. The struct owns none of its strings, so buffers that are
// not literals must live until store() has copied them.
struct ChooserStoredTemplate {
    const char *id;
    const char *name;
    const char *body;
    // True stores the template under the team id "team1"; false leaves the team id unset, which
    // makes it personal.
    bool team = false;
};

// Runs the chooser on a virtual clock. A test stores templates, calls open() and then sends keys
// or clicks, letting run() pass the time that fades need. The popover is static and so shared by
// all tests in the process, which is why each test ends by emptying it.
class TemplateChooserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Nobody signs in: the store's engines ask the service for nothing.
        service.exportEnvironment();
        configuration = TestCoreConfiguration::configure();
        stores.make();
        // The chooser shows only while a window is active, so each test starts with one.
        window.resize(1000, 700);
        showActive(&window);
    }
    void TearDown() override
    {
        // Closed at once instead of by fading, then emptied: a chooser left in the shared popover
        // could be picked up again by the next test's show().
        TemplateChooserViewController::popover().closeNow();
        TemplateChooserViewController::popover().setContentViewController(nullptr);
        run(50ms);
    }

    // Stored with the first the most recently changed.
    void store(const std::vector<ChooserStoredTemplate> &entries)
    {
        std::vector<MessageTemplate> made;
        for (const ChooserStoredTemplate &entry : entries) {
            MessageTemplate messageTemplate(QString::fromUtf8(entry.name), QString(), QString::fromUtf8(entry.body),
                QStringLiteral("Subject of %1").arg(QString::fromUtf8(entry.id)),
                entry.team ? std::optional<QString>(QStringLiteral("team1")) : std::nullopt);
            messageTemplate.id = QString::fromUtf8(entry.id);
            // Entries of a first batch lie 60, 180 and 300 seconds back, as both the index and the
            // counter grow. The counter runs on between calls: after one stored entry the next
            // batch starts at 120 seconds, behind the earlier one, provided the clock has moved
            // less than a minute in between.
            messageTemplate.updatedDate = clock.currentDateTime().addSecs(-60 * qint64(made.size() + ++stored));
            made.push_back(messageTemplate);
        }
        // A failed ASSERT only leaves this helper, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop the test too.
        ASSERT_TRUE(Cache::sharedInstance().saveBatch(made, true));
    }
    // Shows the chooser with a completion that adds to chosenNames and returns it, or null if
    // nothing is on show. Called while a chooser is up, it replaces the completion and returns
    // that same chooser.
    TemplateChooserViewController *open()
    {
        TemplateChooserViewController::show(
            stores->templateStore(), [this](const MessageTemplate &chosen) { chosenNames << chosen.name; });
        run(300ms);
        return shown();
    }
    // A popover that is fading out counts as gone, so the result is null from the moment closing
    // starts, even though the controller may still be there.
    static TemplateChooserViewController *shown()
    {
        PopoverWindowController &popover = TemplateChooserViewController::popover();
        return popover.isShown() && !popover.isClosing()
            ? dynamic_cast<TemplateChooserViewController *>(popover.contentViewController())
            : nullptr;
    }
    // Moves the virtual clock in steps of 16 ms and handles events before each one, so timers fire
    // in turn as they would over frames. Spans round up to whole steps: 50 ms becomes 64 and 300
    // ms becomes 304.
    void run(std::chrono::milliseconds span)
    {
        for (auto t = 0ms; t < span; t += 16ms) {
            QCoreApplication::processEvents();
            clock.advance(16ms);
        }
        // Handles what the last step of the clock set off.
        QCoreApplication::processEvents();
    }
    // Reads the filtered templates, not the table, so the "No templates found." row never counts
    // as a name.
    static QStringList rowNames(TemplateChooserViewController *chooser)
    {
        QStringList names;
        for (const MessageTemplate &messageTemplate : chooser->filteredTemplates())
            names << messageTemplate.name;
        return names;
    }
    static PreferencesTemplateTableCellView *cellAt(TemplateChooserViewController *chooser, int row)
    {
        // Laid out first, so that the cell belongs to the current rows after a search or a scroll.
        chooser->tableView()->layoutSubtreeIfNeeded();
        return dynamic_cast<PreferencesTemplateTableCellView *>(chooser->tableView()->viewAt(0, row));
    }
    static void clickRow(TemplateChooserViewController *chooser, int row)
    {
        TableView *table = chooser->tableView();
        table->layoutSubtreeIfNeeded();
        // The row's rectangle is in the coordinates of the whole list, while the click goes to the
        // viewport, so the scroll offset is taken off: scrolled by 40, a row centred at 100 is
        // clicked at 60.
        click(table->viewport(), table->rectOfRow(row).translated(0, -table->verticalScrollBar()->value()).center());
    }
    void search(TemplateChooserViewController *chooser, const QString &text)
    {
        // Replaces the whole text in one change, unlike typing it key by key.
        chooser->searchTextField()->setPlainText(text);
        // The preview's fades included.
        run(300ms);
    }
    void key(TemplateChooserViewController *chooser, Key pressed)
    {
        pressKey(chooser->searchTextField(), pressed);
        run(50ms);
    }

    // Declared first, so the virtual clock is installed before the members below are constructed.
    // The fixed start makes the stored dates the same on every run.
    VirtualClock &clock = VirtualClock::install(QDateTime(QDate(2026, 2, 4), QTime(17, 0), Qt::UTC));
    ServiceDouble service;
    std::shared_ptr<TestCoreConfiguration> configuration;
    ScreenStores stores;
    QWidget window;
    QStringList chosenNames;
    // Templates stored so far in this test, over all calls of store().
    int stored = 0;
};

// Eleven templates, newest first, with t01 left free for the test that adds a twelfth. "Meet" is
// in the name of t02 but only in the body of t05, and only t03 and t06 belong to a team; several
// tests rely on this order and these words.
const std::vector<ChooserStoredTemplate> chooserEleven {
    { "t02", "Meeting request", "<p>Could we <b>meet</b> on Tuesday?</p>" },
    { "t03", "Follow up", "<p>Just checking in.</p>", true },
    { "t04", "Thanks", "<p class=\"signature-blue\">Thank you!</p>" },
    { "t05", "Intro", "<p>Meet Ada.</p>" },
    { "t06", "Invoice", "<p>Attached.</p>", true },
    { "t07", "Out of office", "<p>Away.</p>" },
    { "t08", "Welcome", "<p>Welcome aboard.</p>" },
    { "t09", "Pricing", "<p>Our prices.</p>" },
    { "t10", "Reminder", "<p>A reminder.</p>" },
    { "t11", "Apology", "<p>Sorry.</p>" },
    { "t12", "Renewal", "<p>Time to renew.</p>" },
};

TEST_F(TemplateChooserTest, ThePlaceholderCountsTheTemplatesAndNoneShowsOneRow)
{
    TemplateChooserViewController *chooser = open();
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->searchTextField()->placeholderText(), "Search Templates");
    // One row with no template behind it: the table shows its notice as a row, so a row count of 1
    // does not mean one match.
    ASSERT_EQ(chooser->tableView()->numberOfRows(), 1);
    PreferencesTemplateTableCellView *none = cellAt(chooser, 0);
    ASSERT_TRUE(none);
    EXPECT_EQ(KitTableView::identifier(none), "noTemplates");
    EXPECT_EQ(none->nameLabel()->fullText(), "No templates found.");
    EXPECT_EQ(chooser->messageTemplateVC()->template_(), std::nullopt);
    // Nothing to choose: a click on the row neither chooses nor closes.
    clickRow(chooser, 0);
    // Longer than a close needs, so a chooser that had started to close would be gone by the next
    // check.
    run(400ms);
    EXPECT_EQ(shown(), chooser);
    EXPECT_TRUE(chosenNames.isEmpty());
    TemplateChooserViewController::popover().close();
    run(400ms);

    ASSERT_NO_FATAL_FAILURE(store({ { "t01", "Only one", "<p>One</p>" } }));
    chooser = open();
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->searchTextField()->placeholderText(), "Search 1 Templates");
    TemplateChooserViewController::popover().close();
    run(400ms);

    ASSERT_NO_FATAL_FAILURE(store(chooserEleven));
    chooser = open();
    ASSERT_TRUE(chooser);
    // The one template stored earlier and the eleven new ones.
    EXPECT_EQ(chooser->searchTextField()->placeholderText(), "Search 12 Templates");
    EXPECT_EQ(chooser->tableView()->numberOfRows(), 12);
    // Most recently changed first; row 0 highlighted and shown.
    EXPECT_EQ(rowNames(chooser).first(), "Only one");
    EXPECT_EQ(chooser->tableView()->selectedRow(), 0);
    EXPECT_EQ(chooser->messageTemplateVC()->nameTextField()->text(), "Only one");
    EXPECT_TRUE(chooser->messageTemplateVC()->nameTextField()->isReadOnly());
    EXPECT_TRUE(chooser->messageTemplateVC()->view()->isVisible());
    EXPECT_EQ(chooser->searchTextField(), QApplication::focusWidget());
}

TEST_F(TemplateChooserTest, TheSearchMatchesNamesAndBodiesInAnyCaseAndErasingRestoresTheList)
{
    ASSERT_NO_FATAL_FAILURE(store(chooserEleven));
    TemplateChooserViewController *chooser = open();
    ASSERT_TRUE(chooser);
    // The full order, to compare with after the search text is erased.
    const QStringList all = rowNames(chooser);
    // Each text replaces the one before, so the cases also check the step from one result to the
    // next. "mEEt" finds "Meeting request" by name and "Intro" by its body, "Meet Ada."; the first
    // has the word in both and is still listed once. The capital İ with its dot must not match the
    // plain "i" in names such as "Invoice".
    const struct {
        const char *text;
        QStringList names;
    } cases[] = {
        // Name first, or failing that the body, in store order.
        { "mEEt", { "Meeting request", "Intro" } },
        // A word only in the markup.
        { "signature-blue", { "Thanks" } },
        { "<b>", { "Meeting request" } },
        // Not trimmed: the blank is searched for too.
        { " up", { "Follow up" } },
        { "İ", {} },
        { "nothing like this", {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        search(chooser, QString::fromUtf8(c.text));
        EXPECT_EQ(rowNames(chooser), c.names);
        if (c.names.isEmpty()) {
            // No match leaves the notice row in the table and hides the preview, instead of
            // keeping the last template on show.
            EXPECT_EQ(chooser->tableView()->numberOfRows(), 1);
            EXPECT_EQ(cellAt(chooser, 0)->nameLabel()->fullText(), "No templates found.");
            EXPECT_TRUE(chooser->messageTemplateVC()->view()->isHidden());
        } else {
            EXPECT_EQ(chooser->tableView()->selectedRow(), 0);
            EXPECT_EQ(chooser->messageTemplateVC()->nameTextField()->text(), c.names.first());
            EXPECT_TRUE(chooser->messageTemplateVC()->view()->isVisible());
        }
    }
    // A very long text is just another search without a match. Erasing it then has to bring back
    // the rows, the highlight and the preview from the empty state.
    search(chooser, QString(10000, QLatin1Char('x')));
    EXPECT_TRUE(rowNames(chooser).isEmpty());
    search(chooser, QString());
    EXPECT_EQ(rowNames(chooser), all);
    EXPECT_EQ(chooser->tableView()->selectedRow(), 0);
    EXPECT_EQ(chooser->messageTemplateVC()->nameTextField()->text(), all.first());
    EXPECT_TRUE(chooser->messageTemplateVC()->view()->isVisible());
}

TEST_F(TemplateChooserTest, TheFieldsKeysMoveAndChooseWithMatchesAndAreLeftToTheFieldWithout)
{
    ASSERT_NO_FATAL_FAILURE(store(chooserEleven));
    TemplateChooserViewController *chooser = open();
    ASSERT_TRUE(chooser);
    TableView *table = chooser->tableView();
    // Already on the first row: the highlight stays there and does not wrap to the end.
    key(chooser, Key::up);
    EXPECT_EQ(table->selectedRow(), 0);
    key(chooser, Key::down);
    EXPECT_EQ(table->selectedRow(), 1);
    EXPECT_EQ(chooser->messageTemplateVC()->nameTextField()->text(), chooser->filteredTemplates()[1].name);
    // From row 1, nine presses reach row 10, the last of eleven, and the other six must leave it
    // there.
    for (int i = 0; i < 15; ++i)
        key(chooser, Key::down);
    EXPECT_EQ(table->selectedRow(), 10);
    // Row 10 scrolled into view.
    EXPECT_TRUE(table->viewAt(0, 10));
    key(chooser, Key::up);
    EXPECT_EQ(table->selectedRow(), 9);
    // Return with nothing highlighted chooses row 0.
    table->deselectAll();
    // The highlight was just removed, so the choice has to fall back on the first match.
    key(chooser, Key::return_);
    EXPECT_EQ(chosenNames, QStringList { chooser->filteredTemplates()[0].name });
    run(400ms);
    EXPECT_FALSE(shown());
    // The second half expects no choice at all, so the one just made is dropped.
    chosenNames.clear();

    // Without matches nothing is taken: the field keeps its keys, the chooser
    // stays, nothing is chosen.
    chooser = open();
    ASSERT_TRUE(chooser);
    search(chooser, QStringLiteral("zzz"));
    // Tab, Escape and Return would each close the chooser if there were matches.
    for (Key pressed : { Key::tab, Key::escape, Key::up, Key::down, Key::return_ })
        key(chooser, pressed);
    run(400ms);
    EXPECT_EQ(shown(), chooser);
    EXPECT_TRUE(chosenNames.isEmpty());
    // Return is left to the field here, yet it must not put a line break into the search text.
    EXPECT_FALSE(chooser->searchTextField()->toPlainText().contains(QLatin1Char('\n')));

    // With matches Tab and Escape close without a choice.
    for (Key pressed : { Key::tab, Key::escape }) {
        // On the first pass the chooser from above is still up with "zzz" in it, and the empty
        // search below brings its matches back. On the second pass Tab has closed it, so a new one
        // opens.
        chooser = open();
        ASSERT_TRUE(chooser);
        search(chooser, QString());
        key(chooser, pressed);
        run(400ms);
        EXPECT_FALSE(shown());
        EXPECT_TRUE(chosenNames.isEmpty());
    }
}

TEST_F(TemplateChooserTest, AClickChoosesOnceEvenOnTheHighlightedRowAndRowsShowWhoseTheyAre)
{
    ASSERT_NO_FATAL_FAILURE(store(chooserEleven));
    TemplateChooserViewController *chooser = open();
    ASSERT_TRUE(chooser);
    // Team and personal rows; nobody is signed in or cached, so no team row
    // names a writer, but only the team rows have a picture.
    for (int row = 0; row < 3; ++row) {
        const MessageTemplate &messageTemplate = chooser->filteredTemplates()[size_t(row)];
        PreferencesTemplateTableCellView *cell = cellAt(chooser, row);
        ASSERT_TRUE(cell);
        EXPECT_EQ(KitTableView::identifier(cell),
            messageTemplate.teamId ? "teamTemplateTableCellView" : "templateTableCellView");
        EXPECT_EQ(cell->ownerLabel()->fullText(), "");
        // A personal row has no image view at all, rather than an empty one.
        EXPECT_EQ(cell->imageView() != nullptr, messageTemplate.teamId.has_value());
        EXPECT_EQ(cell->nameLabel()->fullText(), messageTemplate.name);
    }
    // The row shows the body's text without its markup.
    EXPECT_EQ(cellAt(chooser, 1)->bodyLabel()->fullText(), "Just checking in.");

    // Row 0 is highlighted from the start, so this click changes no selection; a choice tied to
    // selection changes would miss it.
    clickRow(chooser, 0);
    EXPECT_EQ(chosenNames, QStringList { "Meeting request" });
    EXPECT_EQ(chooser->tableView()->selectedRow(), 0);
    run(400ms);
    EXPECT_FALSE(shown());

    chooser = open();
    ASSERT_TRUE(chooser);
    // A row other than the highlighted one: the click chooses it directly, without highlighting it
    // first.
    clickRow(chooser, 2);
    EXPECT_EQ(chosenNames, (QStringList { "Meeting request", "Thanks" }));
    // The table never moved its highlight.
    EXPECT_EQ(chooser->tableView()->selectedRow(), 0);
}

TEST_F(TemplateChooserTest, TheManageButtonAsksForTheTemplatesPaneAndClosesWithoutAChoice)
{
    ASSERT_NO_FATAL_FAILURE(store(chooserEleven));
    QStringList emitted;
    DisposeBag bag;
    // Notes only the two kinds of action that matter here, in order, so both a missing action and
    // a wrong sequence show up in the list.
    bag.insert(StateStore::sharedInstance().subscribe([&](const StateStoreAction &action) {
        if (action.kind() == StateStoreAction::Kind::preferencesToggled)
            emitted << "toggled";
        if (const auto *selected = action.payload<StateStoreAction::PreferencesSelected>())
            emitted << (selected->category == PreferenceCategory::Templates ? "templates" : "other");
    }));
    TemplateChooserViewController *chooser = open();
    ASSERT_TRUE(chooser);
    Button *manage = chooser->manageTemplatesButton();
    EXPECT_EQ(manage->borderWidth(), 1);
    EXPECT_EQ(manage->cornerRadius(), 3);
    click(manage);
    // The toggle comes first and the choice of pane second.
    EXPECT_EQ(emitted, (QStringList { "toggled", "templates" }));
    run(400ms);
    EXPECT_FALSE(shown());
    EXPECT_TRUE(chosenNames.isEmpty());
    // Cleared on close: the next showing is a fresh chooser.
    EXPECT_EQ(TemplateChooserViewController::popover().contentViewController(), nullptr);

    // With the preferences already on show the toggle would hide them: only
    // the pane is asked for.
    emitted.clear();
    // Set directly on the store, without the button, to stand for preferences that are already
    // open.
    StateStore::sharedInstance().setPreferencesShown(true);
    chooser = open();
    ASSERT_TRUE(chooser);
    click(chooser->manageTemplatesButton());
    // The state store is shared by the whole process, so the flag is put back before anything is
    // checked.
    StateStore::sharedInstance().setPreferencesShown(false);
    EXPECT_EQ(emitted, (QStringList { "templates" }));
}

TEST_F(TemplateChooserTest, ReopeningKeepsTheTypedTextAndOnlyTheLastCompletionIsCalled)
{
    ASSERT_NO_FATAL_FAILURE(store(chooserEleven));
    QStringList first;
    // Called without open(), so that this showing has a completion of its own to tell apart from
    // the later ones.
    TemplateChooserViewController::show(
        stores->templateStore(), [&](const MessageTemplate &chosen) { first << chosen.name; });
    run(300ms);
    TemplateChooserViewController *chooser = shown();
    ASSERT_TRUE(chooser);
    // Typed as a user would, leaving one match, so the reopened list can be seen to grow back.
    type(chooser->searchTextField(), QStringLiteral("thank"));
    run(50ms);
    EXPECT_EQ(rowNames(chooser), QStringList { "Thanks" });

    // Open again: the same chooser, its text kept, all templates listed.
    TemplateChooserViewController *again = open();
    EXPECT_EQ(again, chooser);
    EXPECT_EQ(chooser->searchTextField()->toPlainText(), "thank");
    // The text is still "thank" but the filter is not applied again: all eleven are listed.
    EXPECT_EQ(chooser->filteredTemplates().size(), chooserEleven.size());
    key(chooser, Key::return_);
    EXPECT_TRUE(first.isEmpty());
    // Return takes row 0 of the full list. Had the filter still held, the choice would have been
    // "Thanks".
    EXPECT_EQ(chosenNames, QStringList { "Meeting request" });

    // Opened again while it fades out: kept, and a choice reaches only the
    // newest completion.
    chosenNames.clear();
    // Short enough to stay within the fade: with the 64 ms after the key and 112 ms here, 176 ms
    // have passed since Return.
    run(100ms);
    ASSERT_TRUE(TemplateChooserViewController::popover().isClosing());
    QStringList third;
    TemplateChooserViewController::show(
        stores->templateStore(), [&](const MessageTemplate &chosen) { third << chosen.name; });
    // Long enough for the interrupted fade to have run out, so a chooser still on show was really
    // kept.
    run(400ms);
    chooser = shown();
    ASSERT_TRUE(chooser);
    // One step down from row 0 in the full list reaches "Follow up".
    key(chooser, Key::down);
    key(chooser, Key::return_);
    EXPECT_EQ(third, QStringList { "Follow up" });
    EXPECT_TRUE(first.isEmpty());
    EXPECT_TRUE(chosenNames.isEmpty());

    // With no active window nothing shows.
    run(400ms);
    // The earlier choice has had time to finish closing, so a popover found on show below could
    // only come from the new call.
    window.hide();
    QApplication::setActiveWindow(nullptr);
    TemplateChooserViewController::show(
        stores->templateStore(), [&](const MessageTemplate &chosen) { third << chosen.name; });
    EXPECT_FALSE(TemplateChooserViewController::popover().isShown());
}

TEST_F(TemplateChooserTest, HostileNamesAndBodiesShowAsPlainTextAndThePreviewLoadsTheBody)
{
    // Grows by whole spans until it passes 1,048,576 characters, so the markup stays well formed.
    QString huge = QStringLiteral("<div>");
    while (huge.size() < 1024 * 1024)
        huge += QStringLiteral("<span style=\"color:red\">block</span>");
    huge += QStringLiteral("</div>");
    // The byte arrays hold the UTF-8 text that the entries below only point to, so they must
    // outlive the call to store().
    const QByteArray hugeBody = huge.toUtf8();
    // A megabyte of markup before any text.
    QString tags;
    while (tags.size() < 1024 * 1024)
        tags += QStringLiteral("<span class=\"x\"></span>");
    const QByteArray tagsBody = (tags + QStringLiteral("<p>At last</p>")).toUtf8();
    // The first name mixes tags with a right-to-left override, a character that makes the rest
    // read backwards on screen. The first body has a script that would change the page title if it
    // ran.
    ASSERT_NO_FATAL_FAILURE(store({
        { "h1", "<b>Bold</b> \u202Egnp.exe", "<script>document.title='ran'</script><p>Script body</p>" },
        { "h2", "\u05E9\u05DC\u05D5\u05DD templates", "<p>\n\n   \u05E9\u05DC\u05D5\u05DD</p>" },
        { "h3", "Huge", hugeBody.constData() },
        { "h4", "Markup first", tagsBody.constData() },
    }));
    TemplateChooserViewController *chooser = open();
    ASSERT_TRUE(chooser);
    // Tags and override come back unchanged: the name is treated as text, not as markup, and
    // nothing is stripped.
    EXPECT_EQ(cellAt(chooser, 0)->nameLabel()->fullText(), "<b>Bold</b> \u202Egnp.exe");
    // The line breaks and blanks before the word are dropped.
    EXPECT_EQ(cellAt(chooser, 1)->bodyLabel()->fullText(), "\u05E9\u05DC\u05D5\u05DD");
    PreferencesTemplateTableCellView *hugeCell = cellAt(chooser, 2);
    ASSERT_TRUE(hugeCell);
    // The spans have no blank between them, so their texts run together.
    EXPECT_TRUE(hugeCell->bodyLabel()->fullText().startsWith("blockblock"));
    EXPECT_LE(hugeCell->bodyLabel()->fullText().size(), PreferencesTemplateTableCellView::previewLength);
    // The label must not ask for more width than its cell, however long the body is.
    EXPECT_LE(hugeCell->bodyLabel()->sizeHint().width(), hugeCell->width());
    // The text is found behind a megabyte of empty tags, so the length limit applies to the text
    // and not to the markup before it.
    EXPECT_EQ(cellAt(chooser, 3)->bodyLabel()->fullText(), "At last");

    // The preview is the body view, whose scripts never run.
    MessageWebView *body = chooser->messageTemplateVC()->bodyView();
    ASSERT_TRUE(body);
    QString text;
    // The page loads in real time and hands over its text by a callback, often on a later turn.
    // Each poll therefore moves the virtual clock, handles events and asks again until the text
    // has arrived.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        body->page()->toPlainText([&](const QString &shownText) { text = shownText; });
        return text.contains("Script body");
    }));
    // The body's text is there by now, so the page has loaded and its script had its chance to set
    // the title.
    EXPECT_NE(body->page()->title(), "ran");
    // Moving on shows the next body in a new view; the old one goes.
    const QPointer<MessageWebView> first(body);
    // Copied now, because the view it comes from is gone after the next moves.
    const QString firstToken = body->token();
    // Two steps, from the first template past the second to "Huge".
    key(chooser, Key::down);
    key(chooser, Key::down);
    EXPECT_EQ(chooser->messageTemplateVC()->nameTextField()->text(), "Huge");
    ASSERT_TRUE(chooser->messageTemplateVC()->bodyView());
    // The guarded pointer turns null when the view is deleted, which tells a replaced view from
    // one that was loaded again.
    EXPECT_FALSE(first);
    EXPECT_NE(chooser->messageTemplateVC()->bodyView()->token(), firstToken);
}

TEST_F(TemplateChooserTest, TenThousandTemplatesListAndFilter)
{
    std::vector<ChooserStoredTemplate> many;
    std::vector<QByteArray> names;
    // The entries below point into these byte arrays, so all names are made first and stay alive
    // until they are stored.
    names.reserve(10000);
    for (int i = 0; i < 10000; ++i)
        names.push_back(QStringLiteral("Template %1").arg(i, 5, 10, QLatin1Char('0')).toUtf8());
    // Id and name are the same text, padded to five digits, from "Template 00000" to "Template
    // 09999".
    for (const QByteArray &name : names)
        many.push_back({ name.constData(), name.constData(), "<p>Body</p>" });
    // With the dates store() gives, the last entry lies 60 * 19999 seconds back, almost 14 days.
    ASSERT_NO_FATAL_FAILURE(store(many));
    TemplateChooserViewController *chooser = open();
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->searchTextField()->placeholderText(), "Search 10000 Templates");
    search(chooser, QStringLiteral("template 0999"));
    // The lower-case search fits "Template 09990" to "Template 09999", which makes ten.
    EXPECT_EQ(chooser->filteredTemplates().size(), 10u);
    key(chooser, Key::return_);
    // Stored first of the ten, it is the most recently changed and so stands in row 0.
    EXPECT_EQ(chosenNames, QStringList { "Template 09990" });
}

} // namespace
} // namespace orvanta::test
