// The templates pane offscreen in a window, over templates in the store file
// and the demo user signed in with the demo team and its cached members:
// the list and its empty row, the search and the reloads the store's events
// bring, the editor beside the list, the create and remove buttons, and the
// keys that ask to delete, with the service's answers to the deletion.
#include "TemplatesFixture.h"

#include "templates/PreferencesTemplatesViewController.h"

#include "controls/Button.h"
#include "controls/ElidedLabel.h"
#include "controls/ImageView.h"
#include "controls/MessageTemplateViewController.h"
#include "controls/PreferencesTemplateTableCellView.h"
#include "controls/TableView.h"
#include "kit/ControllerFactory.h"
#include "state/StateStore.h"

#include "Base/Store/Cache.h"
#include "Team/TeamStore.h"
#include "Templates/MessageTemplate.h"
#include "Templates/MessageTemplateSync.h"
#include "Templates/Store/MessageTemplateStore.h"
#include "Templates/TeamTemplateSync.h"
#include "User/Session/UserStore.h"

#include "support/DemoService.h"
#include "support/LogCapture.h"
#include "support/QueueWait.h"
#include "support/ServiceDouble.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"
#include "support/widgets/ModalDialogs.h"
#include "support/widgets/ScreenStores.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace orvanta::test {
namespace {

// What a deletion prompt asked, if one came: answered Cancel at once.
struct PromptWatch {
    // The zero-interval timer fires on each turn of the event loop, so a box that runs its own
    // loop inside a key press is still answered and the test does not hang. Make the watch before
    // the press. It keeps answering until it is destroyed or its timer is stopped.
    explicit PromptWatch()
    {
        timer.setInterval(0);
        // The lambda holds a bare this. That is sound because the timer is a member, so the
        // connection ends with the struct, and QTimer cannot be copied, so the struct cannot be
        // either.
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // A hidden box is skipped, so one that Cancel has closed is not counted again on the
            // next tick.
            if (!box || !box->isVisible())
                return;
            ++prompts;
            message = box->text();
            informativeText = box->informativeText();
            for (QAbstractButton *button : box->buttons()) {
                // The button is found by its exact text. A box without a "Cancel" would stay open
                // and be counted again on each tick, so a count of 1 also tells that the box was
                // closed at its first sight.
                if (button->text() == QLatin1String("Cancel"))
                    button->click();
            }
        });
        timer.start();
    }
    QTimer timer;
    int prompts = 0;
    QString message;
    QString informativeText;
};

// These three texts are compared letter for letter with the box's informative text, so a change to
// the pane's wording has to be repeated here.
const QString personalPrompt
    = QStringLiteral("Would you like to permanently delete this template? This cannot be undone.");
const QString teamPrompt = QStringLiteral("This template will be permeanently deleted for you and your team. This "
                                          "action cannot be undone. Would you like to continue?");
// The remove button asks with its own text, and its title is capitalised differently too: "Delete
// This Template?" against the keys' "Delete this template?".
const QString removePrompt = QStringLiteral("This action cannot be undone. Are you sure you want to continue?");

class TemplatesPaneTest : public TemplatesFixture { };

TEST_F(TemplatesPaneTest, WithNoTemplatesOneUnselectableRowSaysSoAndThePlaceholderCountsNone)
{
    // The vector's type is spelled out because start() has two overloads and a bare {} would fit
    // both. An ASSERT inside a helper returns from that helper alone, so the macro around the call
    // is what ends the test.
    ASSERT_NO_FATAL_FAILURE(start(std::vector<Stored> {}));
    ASSERT_NO_FATAL_FAILURE(makePane());
    EXPECT_EQ(pane->searchTextField()->placeholderText(), "Search 0 Templates");
    EXPECT_TRUE(pane->searchTextField()->hasFocus());
    // The message row is a real table row, so the table reports 1 row while there are 0 templates.
    // Code that needs the number of templates cannot take it from numberOfRows().
    ASSERT_EQ(pane->tableView()->numberOfRows(), 1);
    PreferencesTemplateTableCellView *empty = cellAt(0);
    ASSERT_TRUE(empty);
    EXPECT_EQ(KitTableView::identifier(empty), "createNew");
    EXPECT_EQ(empty->nameLabel()->fullText(), "No templates found.");
    EXPECT_EQ(pane->tableView()->rectOfRow(0).height(), 80);
    clickRow(0);
    EXPECT_EQ(pane->tableView()->selectedRow(), -1);
    EXPECT_FALSE(editorShown());
    // Nothing to delete: no prompt, no request.
    PromptWatch watch;
    // The table has no selected row at this point, and the watch is already running, so an
    // unexpected prompt would be counted and closed instead of blocking the test.
    pressKey(pane->tableView(), Key::delete_);
    run(50ms);
    EXPECT_EQ(watch.prompts, 0);
}

TEST_F(TemplatesPaneTest, RowsAreTheStoredTemplatesNewestFirstTheTeamsWithTheirWriter)
{
    ASSERT_NO_FATAL_FAILURE(start(fourTemplates));
    ASSERT_NO_FATAL_FAILURE(makePane());
    // The order comes from the dates templateOf() gives, one minute older per entry: with the
    // clock at 12:00 they are 11:59, 11:58, 11:57 and 11:56. Reordering fourTemplates therefore
    // changes the row numbers used throughout these tests.
    EXPECT_EQ(rowNames(), (QStringList { "Weekly report", "INVOICE reminder", "thanks", "Studio brief" }));
    EXPECT_EQ(pane->searchTextField()->placeholderText(), "Search 4 Templates");
    EXPECT_FALSE(editorShown());
    PreferencesTemplateTableCellView *personal = cellAt(2);
    ASSERT_TRUE(personal);
    EXPECT_EQ(KitTableView::identifier(personal), "templateTableCellView");
    EXPECT_EQ(personal->imageView(), nullptr);
    // The preview is the body as plain text: the paragraph tags are gone and &amp; has become &.
    EXPECT_EQ(personal->bodyLabel()->fullText(), "Thanks for the Meeting notes & the slides.");
    PreferencesTemplateTableCellView *team = cellAt(3);
    ASSERT_TRUE(team);
    EXPECT_EQ(KitTableView::identifier(team), "teamTemplateTableCellView");
    // The name comes from the cached team member: templateOf() writes the colleague's id into
    // userId for team entries, and start() waits until that member can be looked up.
    EXPECT_EQ(team->ownerLabel()->fullText(), "Iris Marlow");
    ASSERT_TRUE(team->imageView());
    EXPECT_TRUE(team->imageView()->imageUrl().has_value());

    // Without a current team a team's template is drawn as an ordinary one.
    stores->teamStore().setCurrentTeam(std::nullopt);
    pane->reloadTemplates();
    run(200ms);
    // The cell is asked for again, as the pointers taken before the reload may no longer be the
    // ones the table shows.
    EXPECT_EQ(KitTableView::identifier(cellAt(3)), "templateTableCellView");

    clickRow(1);
    EXPECT_EQ(pane->tableView()->selectedRow(), 1);
    EXPECT_TRUE(editorShown());
    EXPECT_EQ(editorTemplateId(), "t-invoice");
    EXPECT_EQ(pane->messageTemplateViewController()->nameTextField()->text(), "INVOICE reminder");
}

// The team's engine is made with the store, before the store listens to it:
// a first pass it finished by then must not keep the team's templates away.
TEST_F(TemplatesPaneTest, TeamTemplatesAPassBroughtBeforeTheStoreListenedAreStored)
{
    // The hook has to be set before start(), which calls it between the sign-in and the first use
    // of the template store. A failed ASSERT in here leaves the lambda alone; start() checks for
    // it and stops.
    beforeTemplateStore = [this] {
        const std::shared_ptr<TeamTemplateSync> &teamSync = TeamTemplateSync::sharedInstance();
        ASSERT_EQ(teamSync->team(), std::optional<QString>(QStringLiteral("team-porthaven")));
        ASSERT_TRUE(drain(Queue::Sync));
        const QString fullKey = APISyncHistory::fullKey(teamSync->apiHistoryName());
        // Both conditions are needed: the checkpoint must be recorded as complete, and the engine
        // must be idle. Otherwise the store could be made in the middle of the pass, and the case
        // of a pass already finished would not be tested.
        ASSERT_TRUE(waitFor([&] {
            run(16ms);
            const std::optional<APISyncHistory> checkpoint
                = KeyValueStore::sharedInstance().get<APISyncHistory>(fullKey, false);
            return checkpoint && checkpoint->complete && !teamSync->isSyncing();
        }));
        // Zero stored templates after a complete pass proves the starting point: the pass brought
        // the team's template while nobody was there to store it.
        EXPECT_EQ(Cache::sharedInstance().count(Query { .entity = MessageTemplate::entityName() }), 0);
    };
    ASSERT_NO_FATAL_FAILURE(start(fourTemplates));
    // A lost team template would already show in start(), which waits for the store to count all
    // four. This looks at the one that matters and checks that it kept its team.
    const std::optional<MessageTemplate> shared = stores->templateStore().fetch(QStringLiteral("t-brief"));
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->teamId, std::optional<QString>(QStringLiteral("team-porthaven")));
    ASSERT_NO_FATAL_FAILURE(makePane());
    EXPECT_EQ(rowNames(), (QStringList { "Weekly report", "INVOICE reminder", "thanks", "Studio brief" }));
}

TEST_F(TemplatesPaneTest, TheSearchMatchesNamesAndBodiesInEitherCaseAndCountsAllTemplates)
{
    ASSERT_NO_FATAL_FAILURE(start(fourTemplates));
    ASSERT_NO_FATAL_FAILURE(makePane());
    struct Case {
        QString text;
        QStringList names;
    };
    // "meeting" is found in a body alone, and "&AMP;" matches the stored HTML, where the preview
    // shows a plain &. The dotted capital İ must match nothing: folding it to a plain i would
    // wrongly find names such as "INVOICE reminder".
    const Case cases[] = {
        { "invoice", { "INVOICE reminder" } },
        { "THANKS", { "thanks" } },
        { "meeting", { "thanks" } },
        { "&AMP;", { "thanks" } },
        { "e", { "Weekly report", "INVOICE reminder", "thanks", "Studio brief" } },
        { QString::fromUtf8("İ"), {} },
        { QString(10000, QLatin1Char('x')), {} },
        { "zzz", {} },
    };
    for (const Case &c : cases) {
        // Cut to 20 characters so that the case of 10000 does not flood a failure message.
        SCOPED_TRACE(c.text.left(20).toStdString());
        // The text is set in one go and the pane's change method called directly; search() covers
        // the way through the keyboard.
        pane->searchTextField()->setText(c.text);
        pane->controlTextDidChange();
        run(400ms);
        EXPECT_EQ(rowNames(), c.names);
        EXPECT_EQ(pane->searchTextField()->placeholderText(), "Search 4 Templates");
        // A search with matches opens the first one by itself, with no click, and a search without
        // matches hides the editor again. The cases run on one pane, so each also tests the change
        // from the result before it.
        EXPECT_EQ(editorShown(), !c.names.isEmpty());
        if (c.names.isEmpty()) {
            ASSERT_EQ(pane->tableView()->numberOfRows(), 1);
            EXPECT_EQ(cellAt(0)->nameLabel()->fullText(), "No templates found.");
            EXPECT_TRUE(pane->tableView()->selectedRowIndexes().empty());
        } else {
            EXPECT_EQ(pane->tableView()->selectedRow(), 0);
            EXPECT_EQ(pane->messageTemplateViewController()->nameTextField()->text(), c.names.first());
        }
    }

    // Typed, then cleared with Escape: everything again, row 0 opened, no
    // prompt.
    search(QStringLiteral("zzz"));
    EXPECT_FALSE(editorShown());
    PromptWatch watch;
    pressKey(pane->searchTextField(), Key::escape);
    run(400ms);
    EXPECT_EQ(watch.prompts, 0);
    EXPECT_EQ(pane->searchTextField()->text(), "");
    EXPECT_EQ(rowNames().size(), 4);
    EXPECT_EQ(pane->tableView()->selectedRow(), 0);
    EXPECT_TRUE(editorShown());
    EXPECT_EQ(editorTemplateId(), "t-weekly");
}

TEST_F(TemplatesPaneTest, AStoreChangeReloadsOnceByNameOnlyAndSelectsTheEditorsTemplateAgain)
{
    ASSERT_NO_FATAL_FAILURE(start(fourTemplates));
    ASSERT_NO_FATAL_FAILURE(makePane());
    search(QStringLiteral("meeting"));
    ASSERT_EQ(rowNames(), QStringList { "thanks" });

    // Fifty events within the debounce: one reload, which matches names only.
    const int before = pane->reloadCount();
    // The events are published with nothing changed in the store, so the reload counted below
    // comes from the events themselves.
    MessageTemplate changed = templateOf(fourTemplates[0], 0);
    for (int i = 0; i < 50; ++i) {
        publish(MessageTemplateStore::StoreAction::updated(changed));
        clock.advance(1ms);
    }
    // run() moves in steps of 16 ms, so 50 ms becomes four steps, 64 ms. With the 50 events 1 ms
    // apart, the first is then 114 ms old and no reload may have happened yet.
    run(50ms);
    EXPECT_EQ(pane->reloadCount(), before);
    run(300ms);
    EXPECT_EQ(pane->reloadCount(), before + 1);
    // "meeting" is still in the search field, but it occurs in a body and in no name, so the row
    // found by typing drops out on this reload.
    EXPECT_TRUE(rowNames().isEmpty());
    EXPECT_EQ(cellAt(0)->nameLabel()->fullText(), "No templates found.");

    // Listed again, the editor's template moves down under a new one and
    // stays selected.
    search(QString());
    clickRow(2);
    ASSERT_EQ(editorTemplateId(), "t-thanks");
    // The age of -5 puts the date in the future: -60 * (-5 + 1) is +240 seconds. The new template
    // is thus the newest and pushes "thanks" from row 2 to row 3.
    change(templateOf({ "t-new", "Newest", "<p>New</p>" }, -5), true);
    run(300ms);
    EXPECT_EQ(rowNames().first(), "Newest");
    EXPECT_EQ(pane->tableView()->selectedRowIndexes(), std::set<int> { 3 });
    EXPECT_EQ(editorTemplateId(), "t-thanks");
}

TEST_F(TemplatesPaneTest, AnUnnamedTemplateDeselectedHidesTheEditorAndAReloadShowsItAsStored)
{
    ASSERT_NO_FATAL_FAILURE(start({ { "t-unnamed", "", "<p>Draft of a template</p>" }, fourTemplates[0] }));
    ASSERT_NO_FATAL_FAILURE(makePane());
    clickRow(0);
    ASSERT_EQ(editorTemplateId(), "t-unnamed");
    // The banner is opened by hand so that the deselection has something to collapse; its height
    // is checked to be 0 below.
    pane->messageTemplateViewController()->toggleBannerWithShow(true);
    ASSERT_NO_FATAL_FAILURE(clickBelowRows());
    ASSERT_EQ(pane->tableView()->selectedRow(), -1);
    EXPECT_FALSE(editorShown());
    EXPECT_EQ(pane->messageTemplateViewController()->bannerView()->height(), 0);

    MessageTemplate stored = templateOf({ "t-unnamed", "", "<p>Changed elsewhere</p>" }, 0);
    // Dated now, it stays the newest, so its row is 0 again after the reload.
    stored.updatedDate = clock.currentDateTime();
    change(stored, false);
    run(500ms);
    // No row was selected before the change. The reload selects the editor's template again and
    // shows the editor with the new body, not the one it held when it was hidden.
    EXPECT_EQ(pane->tableView()->selectedRowIndexes(), std::set<int> { 0 });
    EXPECT_TRUE(editorShown());
    ASSERT_TRUE(pane->messageTemplateViewController()->template_());
    EXPECT_EQ(pane->messageTemplateViewController()->template_()->body, "<p>Changed elsewhere</p>");

    // A named template deselected keeps the editor.
    clickRow(1);
    ASSERT_NO_FATAL_FAILURE(clickBelowRows());
    ASSERT_EQ(pane->tableView()->selectedRow(), -1);
    EXPECT_TRUE(editorShown());
}

TEST_F(TemplatesPaneTest, CreateOpensABlankEditorWithTheNameFocusedAndNoRowSelected)
{
    ASSERT_NO_FATAL_FAILURE(start(fourTemplates));
    ASSERT_NO_FATAL_FAILURE(makePane());
    // A template is opened first so that creating has to clear a filled editor and an existing
    // selection.
    clickRow(1);
    click(pane->createTemplateButton());
    run(400ms);
    EXPECT_TRUE(editorShown());
    EXPECT_EQ(editorTemplateId(), std::nullopt);
    EXPECT_EQ(pane->messageTemplateViewController()->nameTextField()->text(), "");
    EXPECT_EQ(QApplication::focusWidget(), pane->messageTemplateViewController()->nameTextField());
    EXPECT_TRUE(pane->tableView()->selectedRowIndexes().empty());
    // Holding no template, the editor stays through a deselection.
    pane->tableView()->selectRowIndexes({ 2 }, false);
    pane->tableView()->deselectAll();
    run(400ms);
    EXPECT_TRUE(editorShown());
    // Remove has nothing to act on.
    PromptWatch watch;
    click(pane->removeButton());
    run(50ms);
    EXPECT_EQ(watch.prompts, 0);
}

TEST_F(TemplatesPaneTest, EscapeAndBackspaceAskOnlyBareOnTheListWhileThePreferencesShow)
{
    ASSERT_NO_FATAL_FAILURE(start(fourTemplates));
    ASSERT_NO_FATAL_FAILURE(makePane());
    struct Case {
        const char *name;
        Key key;
        KeyModifiers modifiers;
        bool preferencesShown;
        int row;
        QString prompt; // empty: none
    };
    // Key::delete_ stands for Backspace and Key::extendedDelete for the forward Delete key, while
    // KeyModifier::command is Ctrl. Row 1 is a personal template and row 3 the team's, which
    // decides the text expected.
    const Case cases[] = {
        { "Escape", Key::escape, {}, true, 1, personalPrompt },
        { "Backspace", Key::delete_, {}, true, 1, personalPrompt },
        { "Backspace on a team's", Key::delete_, {}, true, 3, teamPrompt },
        { "Escape on a team's", Key::escape, {}, true, 3, teamPrompt },
        { "Ctrl+Escape", Key::escape, { KeyModifier::command }, true, 1, "" },
        { "Shift+Escape", Key::escape, { KeyModifier::shift }, true, 1, "" },
        { "Alt+Escape", Key::escape, { KeyModifier::alt }, true, 1, "" },
        { "Ctrl+Backspace", Key::delete_, { KeyModifier::command }, true, 1, "" },
        { "Shift+Backspace", Key::delete_, { KeyModifier::shift }, true, 1, "" },
        { "Alt+Backspace", Key::delete_, { KeyModifier::alt }, true, 1, "" },
        { "Escape, preferences not shown", Key::escape, {}, false, 1, "" },
        { "Backspace, preferences not shown", Key::delete_, {}, false, 1, "" },
        { "forward Delete", Key::extendedDelete, {}, true, 1, "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A prompt before took the window's activation with it.
        showActive(host.get());
        clickRow(c.row);
        ASSERT_EQ(pane->tableView()->selectedRow(), c.row);
        ASSERT_EQ(QApplication::focusWidget(), pane->tableView());
        // The flag is changed after the click and set back right after the key, so that the key
        // press is what meets the hidden state and the next case starts from shown preferences.
        StateStore::sharedInstance().setPreferencesShown(c.preferencesShown);
        // Each case has its own watch, so the count starts at 0 and its timer is gone before the
        // next case clicks.
        PromptWatch watch;
        pressKey(pane->tableView(), c.key, c.modifiers);
        run(50ms);
        StateStore::sharedInstance().setPreferencesShown(true);
        EXPECT_EQ(watch.prompts, c.prompt.isEmpty() ? 0 : 1);
        if (!c.prompt.isEmpty()) {
            EXPECT_EQ(watch.message, "Delete this template?");
            EXPECT_EQ(watch.informativeText, c.prompt);
        }
    }
    EXPECT_EQ(rowNames().size(), 4);

    // The editor's name field and the search field keep Escape and
    // Backspace to themselves.
    showActive(host.get());
    // The click opens the editor, without which its name field would be hidden and could not take
    // the focus.
    clickRow(1);
    for (QWidget *field : { static_cast<QWidget *>(pane->messageTemplateViewController()->nameTextField()),
             static_cast<QWidget *>(pane->searchTextField()) }) {
        for (Key key : { Key::escape, Key::delete_ }) {
            field->setFocus(Qt::OtherFocusReason);
            PromptWatch watch;
            pressKey(field, key);
            run(50ms);
            EXPECT_EQ(watch.prompts, 0);
        }
    }

    // A key that is no known key (the space bar) is dropped, not handed on.
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    // keyDown() is called directly to read its result: true means the key was consumed, false that
    // it is passed on. With the preferences not shown, the same key is passed on.
    EXPECT_TRUE(pane->keyDown(space));
    StateStore::sharedInstance().setPreferencesShown(false);
    EXPECT_FALSE(pane->keyDown(space));
}

TEST_F(TemplatesPaneTest, OkDeletesOnceAndTheRowGoesOnlyWhenTheStoreHasDeletedIt)
{
    ASSERT_NO_FATAL_FAILURE(start(fourTemplates));
    ASSERT_NO_FATAL_FAILURE(makePane());
    clickRow(3);
    PromptWatch cancel;
    pressKey(pane->tableView(), Key::delete_);
    run(200ms);
    // This watch lives until the end of the test. Left running, it could press Cancel on the
    // second box before "Ok" is chosen there.
    cancel.timer.stop();
    ASSERT_EQ(cancel.prompts, 1);
    EXPECT_EQ(deletesOf("t-brief"), 0);

    showActive(host.get());
    clickRow(3);
    answerNextMessageBox(QStringLiteral("Ok"));
    pressKey(pane->tableView(), Key::delete_);
    // Unlike the next wait, this condition does not advance the virtual clock, so the debounced
    // reload cannot fall due and the row can be seen still standing.
    ASSERT_TRUE(waitFor([&] { return !stores->templateStore().fetch(QStringLiteral("t-brief")); }));
    // Deleted in the store, the row waits for the store's event.
    EXPECT_TRUE(rowNames().contains("Studio brief"));
    // The store's event may still be on its way from the engine's queue.
    ASSERT_TRUE(waitFor([&] {
        run(16ms);
        return !rowNames().contains("Studio brief");
    }));
    EXPECT_EQ(deletesOf("t-brief"), 1);
    EXPECT_EQ(rowNames(), (QStringList { "Weekly report", "INVOICE reminder", "thanks" }));
    EXPECT_EQ(pane->searchTextField()->placeholderText(), "Search 3 Templates");
}

TEST_F(TemplatesPaneTest, RemoveDeletesTheEditorsTemplateAndARefusedDeletionLeavesTheRow)
{
    ASSERT_NO_FATAL_FAILURE(start(fourTemplates));
    ASSERT_NO_FATAL_FAILURE(makePane());
    struct Case {
        const char *name;
        const char *id;
        const char *rowName;
        int status;
        bool goes;
    };
    // A 500 leaves the template in place, while a 404 counts as deleted, since the service no
    // longer has it. The refused case comes first, so "Weekly report" is still listed for the
    // second.
    const Case cases[] = {
        { "refused", "t-weekly", "Weekly report", 500, false },
        { "not there any more", "t-thanks", "thanks", 404, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        service.expect("DELETE", QStringLiteral("/service/v1/templates/") + QString::fromUtf8(c.id))
            .reply(c.status, "{}");
        // Either answer is logged as the service's error.
        ExpectLog logged(QStringLiteral("orvanta.system"), QStringLiteral("API Error"));
        // The row is looked up by name, as the list may have changed in the case before.
        const int row = int(rowNames().indexOf(QString::fromUtf8(c.rowName)));
        ASSERT_GE(row, 0);
        clickRow(row);
        ASSERT_EQ(editorTemplateId(), c.id);
        // Another row selected by code: the editor's template is the one removed.
        pane->tableView()->selectRowIndexes({ row == 0 ? 1 : 0 }, false);
        // The index repeats the choice above: for "Weekly report" in row 0 it is row 1, for
        // "thanks" in row 2 it is row 0.
        const QString selected = pane->filteredTemplates()[size_t(row == 0 ? 1 : 0)].id;
        // The count is taken beforehand because it need not be 0: in the second case the selected
        // template is "t-weekly", which already had its refused DELETE in the first.
        const int selectedDeletes = deletesOf(selected);
        QString message;
        QString informative;
        // The texts are copied while the box is open, as it may be gone once click() returns.
        answerNextMessageBox(QStringLiteral("Ok"), [&](QMessageBox *box) {
            message = box->text();
            informative = box->informativeText();
        });
        click(pane->removeButton());
        // The answer handled: logged, and the template gone from the store
        // when the service no longer has it; then the debounced reload.
        ASSERT_TRUE(waitFor([&] {
            // In the refused case the store and row conditions hold from the start, so the wait
            // rests on the request and the log entry. The further 200 ms give a wrong removal time
            // to show before the checks are repeated.
            run(16ms);
            return deletesOf(c.id) == 1 && logged.matched() > 0
                && stores->templateStore().fetch(QString::fromUtf8(c.id)).has_value() != c.goes
                && rowNames().contains(QString::fromUtf8(c.rowName)) != c.goes;
        }));
        run(200ms);
        EXPECT_EQ(message, "Delete This Template?");
        EXPECT_EQ(informative, removePrompt);
        // Nothing asked of the selected row's template.
        EXPECT_EQ(deletesOf(selected), selectedDeletes);
        EXPECT_EQ(stores->templateStore().fetch(QString::fromUtf8(c.id)).has_value(), !c.goes);
        EXPECT_EQ(rowNames().contains(QString::fromUtf8(c.rowName)), !c.goes);
    }
    EXPECT_EQ(rowNames(), (QStringList { "Weekly report", "INVOICE reminder", "Studio brief" }));
}

TEST_F(TemplatesPaneTest, HostileAndManyTemplatesListAsPlainOneLineRows)
{
    std::vector<MessageTemplate> made;
    const QString longName(10000, QLatin1Char('n'));
    const QString hugeBody = QStringLiteral("<p>") + QString(1024 * 1024, QLatin1Char('b')) + QStringLiteral("</p>");
    const Stored hostile[] = {
        { "h-markup", "<b>Bold</b> &amp; <script>x()</script>", "<p>&lt;i&gt;not italic&lt;/i&gt;</p>" },
        { "h-rtl", "\u202eevil.exe", "<p>\u202btext</p>" },
    };
    for (const Stored &entry : hostile)
        made.push_back(templateOf(entry, int(made.size())));
    // The name and body are filled in afterwards, because Stored takes C strings and these are
    // built as QStrings.
    MessageTemplate huge = templateOf({ "h-huge", "Huge", "" }, int(made.size()));
    huge.name = longName;
    huge.body = hugeBody;
    made.push_back(huge);
    for (int i = 0; i < 5000; ++i)
        made.push_back(templateOf({ "", "Many", "<p>Row</p>" }, int(made.size())));
    // The ids must differ: the served templates are kept in a map by id, where 5000 entries with
    // the same id would become one. The first three keep their own ids, which makes 5003 in all.
    for (int i = 3; i < int(made.size()); ++i)
        made[size_t(i)].id = QStringLiteral("many-%1").arg(i);
    ASSERT_NO_FATAL_FAILURE(start(made));
    ASSERT_NO_FATAL_FAILURE(makePane());
    EXPECT_EQ(pane->searchTextField()->placeholderText(), "Search 5003 Templates");
    // The name is shown exactly as stored, entities included, whereas the body is decoded once:
    // its &lt;i&gt; becomes the visible characters <i> and is not read as markup.
    EXPECT_EQ(cellAt(0)->nameLabel()->fullText(), "<b>Bold</b> &amp; <script>x()</script>");
    EXPECT_EQ(cellAt(0)->bodyLabel()->fullText(), "<i>not italic</i>");
    PreferencesTemplateTableCellView *hugeRow = cellAt(2);
    ASSERT_TRUE(hugeRow);
    EXPECT_EQ(hugeRow->nameLabel()->fullText(), longName);
    // The body is over a million characters long, but the label gets no more than previewLength of
    // them, so a row's cost does not grow with its template.
    EXPECT_LE(hugeRow->bodyLabel()->fullText().size(), PreferencesTemplateTableCellView::previewLength);
    // One line, cut.
    EXPECT_LT(hugeRow->nameLabel()->text().size(), 200);
    // Typed in any case, "many" matches the 5000 filler names and none of the three special
    // templates.
    search(QStringLiteral("many"));
    EXPECT_EQ(rowNames().size(), 5000);
}

} // namespace
} // namespace orvanta::test
