// Lists and later: rows filed into lists, the sidebar's lists edited, and
// threads set to come back.
#include "EndToEndFixture.h"

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// A table of this process that drags the items it is handed, its drag run
// without the platform's loop so the drop arrives while it is on.
class EndToEndDragSource final : public KitTableView, public TableDataSource {
public:
    // Read by both data source methods below, so it has to be filled before reloadData() asks for
    // the row count.
    std::vector<PasteboardItem> rows;
    // Called with the running drag. Left empty, the drag simply ends with no drop.
    std::function<void(QDrag *)> during;

    // The table answers its own data source questions, so a test needs to hand it nothing but
    // rows.
    EndToEndDragSource() { setDataSource(this); }
    int numberOfRows(KitTableView *) override { return int(rows.size()); }
    std::optional<PasteboardItem> pasteboardWriterForRow(KitTableView *, int row) override
    {
        // at() throws for a row outside the vector; a negative row turns into a huge size_t and
        // throws as well.
        return rows.at(size_t(row));
    }

protected:
    // Takes the place of a drag loop that would wait for a real pointer: the drop is delivered
    // inside during, and the drag is over when that returns.
    void execDrag(QDrag *drag) override
    {
        if (during)
            during(drag);
    }
};

// One session in which later steps build on earlier ones: Projects becomes Ventures, Ventures
// gains Acme, and Acme is deleted again. The service's lists must therefore end exactly as they
// stood after the rename.
TEST_F(EndToEndTest, TheSidebarFilesDroppedRowsAndEditsTheListsThroughTheService)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1200, 860), main));
    QWidget *window = delegate.mainWindowController->window();
    LeftSideBarViewController *left = main->leftSideBarViewController();
    const std::shared_ptr<TabsDataSource> tabs = left->dataSource();
    KitTableView *table = left->tableView();
    // Asked afresh at each use, because showing, hiding or adding lists moves the rows. A tab that
    // is not in the sidebar gives -1.
    const auto rowOf = [&](const Tab &tab) { return int(tabs->position(tab.identifier()).value_or(-1)); };
    // Null when the tab has no row or its row is another kind of cell, which lets the waits below
    // use it as a test for "shown".
    const auto cellOf = [&](const Tab &tab) {
        const int row = rowOf(tab);
        return row < 0 ? nullptr : dynamic_cast<LeftSideBarTableCellView *>(table->viewAt(0, row));
    };
    // The service's own lists, asked as the client asks for the user.
    const auto serviceLists = [] {
        // A request of its own, so the answer doesn't depend on what the client's stores hold. A
        // failed or empty reply gives an empty list, which matches no expected value, and a
        // surrounding wait just asks again.
        Outcome<std::optional<QJsonValue>> me;
        me.subscribe(API::create()->request(HTTPMethod::get, QStringLiteral("v1/me"), std::nullopt));
        QStringList names;
        if (!me.waitForEnd() || me.values().empty() || !me.values().front())
            return names;
        for (const QJsonValue &list : me.values().front()->toObject().value("lists").toArray())
            names << list.toObject().value("name").toString();
        return names;
    };

    // Two inbox rows of pane 1, as its adaptor writes them, dragged onto
    // Trash: both go there at the service.
    ThreadsTableView *threads = main->threadsViewController()->tableView();
    // The drag below takes rows 0 and 1, so both have to be there first.
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return threads->numberOfRows() >= 2;
    }));
    std::unique_ptr<QMimeData> written(threads->mimeDataForRows({ 0, 1 }));
    ASSERT_TRUE(written);
    EndToEndDragSource source;
    source.rows = KitTableView::pasteboardItems(written.get());
    ASSERT_EQ(source.rows.size(), 2u);
    QStringList dragged;
    // The thread ids are taken from the dragged data itself, because the rows can't be asked for
    // them once they have left the inbox.
    for (const PasteboardItem &item : source.rows)
        dragged << QJsonDocument::fromJson(item.value(ThreadsDataSourceDelegate::threadType()))
                       .object()
                       .value("id")
                       .toString();
    const QPoint trash = table->rectOfRow(rowOf(Tab::trash())).center();
    bool dropped = false;
    source.during = [&](QDrag *drag) {
        // The sequence a drop target gets from Qt: enter, move, drop, all at the same point of the
        // viewport. sendEvent returns after the handler has run, so isAccepted() right after the
        // drop is the sidebar's own answer.
        QDragEnterEvent enter(trash, Qt::MoveAction, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(table->viewport(), &enter);
        QDragMoveEvent move(trash, Qt::MoveAction, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(table->viewport(), &move);
        QDropEvent drop(trash, Qt::MoveAction, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(table->viewport(), &drop);
        dropped = drop.isAccepted();
    };
    // Rows and callback are both in place by now; the table has to count its two rows before they
    // can be dragged. The check after the drag needs no wait, since during sets dropped while the
    // drag is on.
    source.reloadData();
    source.beginDraggingRows({ 0, 1 });
    EXPECT_TRUE(dropped);
    // Each pass asks for both threads and ends at the first one that is not in the trash yet. A
    // request that fails counts as "not yet" and not as an error.
    EXPECT_TRUE(waitFor([&] {
        run(200ms);
        for (const QString &id : dragged) {
            Outcome<std::optional<QJsonValue>> thread;
            thread.subscribe(API::create()->request(HTTPMethod::get, "v2/threads/" + id, std::nullopt));
            if (!thread.waitForEnd() || thread.values().empty() || !thread.values().front()
                || thread.values().front()->toObject().value("box") != "trash")
                return false;
        }
        return true;
    })) << dragged.join(", ").toStdString();

    // A click on "Lists" hides the lists, another shows them; hovering
    // shows each row's button.
    const auto projectsShown = [&] { return cellOf(Tab::list(userList("Projects"), 0)) != nullptr; };
    // Each round notes the state before its click and waits for the opposite, so the loop works
    // from either state. Two rounds bring back the state it began with, and the wait after it then
    // requires Projects to be on screen.
    for (int round = 0; round < 2; ++round) {
        const bool shown = projectsShown();
        click(table->viewport(), table->rectOfRow(rowOf(Tab::allLists())).center());
        ASSERT_TRUE(waitFor([&] {
            run(100ms);
            return projectsShown() != shown;
        }));
    }
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return cellOf(Tab::list(userList("Projects"), 0)) != nullptr;
    }));
    // The cell is fetched after the toggling, since rows laid out again may have other cells.
    LeftSideBarTableCellView *lists = cellOf(Tab::allLists());
    ASSERT_TRUE(lists);
    enter(lists);
    run(300ms);
    EXPECT_TRUE(lists->newListButton()->isVisible());
    leave(lists);
    LeftSideBarTableCellView *projects = cellOf(Tab::list(userList("Projects"), 0));
    enter(projects);
    run(300ms);
    // The button appears on hover, so the pointer enters the row and the animation gets its time
    // before the click.
    ASSERT_TRUE(projects->optionsButton()->isVisible());

    // Its options menu, then Rename: typed in place, sent with Return.
    click(projects->optionsButton());
    run(300ms);
    MenuViewController *menu = MenuViewController::current();
    ASSERT_TRUE(menu);
    // The order matters beyond this check: the clicks on the menus use these positions, 0 for a
    // new list, 1 for renaming and 2 for deleting.
    EXPECT_EQ(menu->items(), QStringList({ "New List in \"Projects\"", "Rename List", "Delete List" }));
    saveScreenshot(window, QStringLiteral("left-sidebar-list-menu"));
    click(menu->tableView()->viewport(), menu->tableView()->rectOfRow(1).center());
    run(300ms);
    QLineEdit *title = projects->mailboxTitle();
    // Keys typed before the title has the focus would go elsewhere.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return title->hasFocus();
    }));
    // The old name is selected so that typing replaces it; otherwise the result would mix Projects
    // and Ventures.
    title->selectAll();
    type(title, QStringLiteral("Ventures"));
    ASSERT_EQ(title->text(), "Ventures");
    run(100ms);
    saveScreenshot(window, QStringLiteral("left-sidebar-list-rename"));
    // Kept to tell a refreshed user from the old one by pointer. Holding the shared pointer also
    // keeps the old object alive, so a new user can't turn up at the same address.
    const std::shared_ptr<User> beforeRename = UserStore::sharedInstance().currentUser();
    // Its sublist follows it; the demo's other lists stay.
    const QStringList renamedLists { "Ventures", "Ventures/2026", "Clients", "Clients/Work" };
    pressKey(title, Key::return_);
    // The row shows the user as the service has it again, refreshed after
    // its notice: the next action starts on rows laid out for good.
    const auto rowCaughtUp = [&](const QString &name) {
        // Three things have to agree: the user has a list of that name, the row carries that very
        // list, and its title is the list's display name. A row still holding the list from before
        // a refresh fails the second test.
        LeftSideBarTableCellView *cell = userList(name) ? cellOf(Tab::list(userList(name), 0)) : nullptr;
        return cell && cell->tabList() == userList(name) && cell->title() == userList(name)->displayName();
    };
    // The service's answer alone would be too early: the store must also have taken in a new user
    // and the sidebar must have drawn it, or the next click could land on a row about to be
    // replaced.
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        return serviceLists() == renamedLists && UserStore::sharedInstance().currentUser() != beforeRename
            && rowCaughtUp("Ventures");
    })) << serviceLists().join(", ").toStdString();
    run(500ms);

    // A nested list from the menu, shown with its parent's disclosure.
    LeftSideBarTableCellView *ventures = cellOf(Tab::list(userList("Ventures"), 0));
    enter(ventures);
    run(300ms);
    click(ventures->optionsButton());
    run(300ms);
    menu = MenuViewController::current();
    ASSERT_TRUE(menu);
    click(menu->tableView()->viewport(), menu->tableView()->rectOfRow(0).center());
    run(300ms);
    // The field on screen, whichever row shows Ventures by now (a refresh of
    // the user may have laid the rows out again).
    QLineEdit *field = nullptr;
    // The placeholder identifies the field, and the visibility test skips rows that have such a
    // field but don't show it.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        for (QWidget *widget : QApplication::allWidgets()) {
            auto *edit = qobject_cast<QLineEdit *>(widget);
            if (edit && edit->isVisible() && edit->placeholderText() == "Enter new List name...")
                field = edit;
        }
        return field != nullptr;
    }));
    // Typed once the field has the keyboard, as a person waits to see it.
    click(field);
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return field->hasFocus();
    }));
    type(field, QStringLiteral("Acme"));
    ASSERT_EQ(field->text(), "Acme");
    // Taken again, because the rename has already replaced the user once and the older pointer
    // would differ from the start.
    const std::shared_ptr<User> beforeCreate = UserStore::sharedInstance().currentUser();
    pressKey(field, Key::return_);
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        // Fetched in each pass because the refresh may lay the rows out again; it stays null while
        // Ventures has no row. The button is asked isHidden(), which concerns the button's own
        // state, where isVisible() would also depend on its parents.
        ventures = cellOf(Tab::list(userList("Ventures"), 0));
        return serviceLists().contains("Ventures/Acme") && UserStore::sharedInstance().currentUser() != beforeCreate
            && rowCaughtUp("Ventures") && ventures && !ventures->leftDisclosureButton()->isHidden();
    })) << serviceLists().join(", ").toStdString()
        << " / shown: " << (ventures ? ventures->title().toStdString() : "");
    // Set by acmeShown in each call, so after a true answer it is the cell currently on screen.
    LeftSideBarTableCellView *acme = nullptr;
    const auto acmeShown = [&] {
        acme = rowCaughtUp("Ventures/Acme") ? cellOf(Tab::list(userList("Ventures/Acme"), 0)) : nullptr;
        return acme != nullptr;
    };
    run(500ms);
    // Ventures may already be unfolded. Its disclosure is clicked only if Acme is missing, since a
    // click on an open one would fold it and hide the new row.
    if (!acmeShown()) {
        click(cellOf(Tab::list(userList("Ventures"), 0))->leftDisclosureButton());
        ASSERT_TRUE(waitFor([&] {
            run(100ms);
            return acmeShown();
        })) << "shown: "
            << tabs->count();
    }
    // The list is stored under its whole path, Ventures/Acme, but the row shows just the last
    // part.
    EXPECT_EQ(acme->title(), "Acme");

    // Deleted after the confirmation.
    enter(acme);
    run(300ms);
    click(acme->optionsButton());
    run(300ms);
    menu = MenuViewController::current();
    ASSERT_TRUE(menu);
    // Set up before the menu click, because that click is what brings the confirmation.
    clickInNextModal(QStringLiteral("Delete"));
    click(menu->tableView()->viewport(), menu->tableView()->rectOfRow(2).center());
    // Comparing with the whole earlier list shows that Acme went and that Ventures, its other
    // sublist and the rest stayed. The user in the client must have lost it too.
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        return serviceLists() == renamedLists && !userList("Ventures/Acme");
    })) << serviceLists().join(", ").toStdString();

    // The new-message button: the Mail section first, then a draft.
    std::vector<int> order;
    // Writes 1 for the Mail section, 0 for another section and 2 for a new draft. The expected {
    // 1, 2 } thus fails on a wrong section, a swapped order or an action sent twice.
    const Disposable listening = StateStore::sharedInstance().subscribe([&](const StateStoreAction &action) {
        if (const auto *section = action.payload<StateStoreAction::LsbFooterItemSelected>())
            order.push_back(section->item == LSBFooterItem::mail ? 1 : 0);
        else if (action.payload<StateStoreAction::ComposeNewDraft>())
            order.push_back(2);
    });
    click(left->newMessageButton());
    run(300ms);
    // Ended before the comparison, so no later action can write to the local vector.
    listening.dispose();
    EXPECT_EQ(order, (std::vector<int> { 1, 2 }));
}

// Fingers on a row's swipe view moving slowly right until its content has
// gone that far, and let go: past 160 points the long action, from 70 the
// short one. Each wheel event is stamped 40 ms after the last.
void swipeRowRight(ThreadTableCellView *cell, int past, qint64 &timestamp)
{
    // The timestamp is passed on by reference, so that a second swipe in the same test can carry
    // on from the first one's last stamp.
    const auto wheel = [&](Qt::ScrollPhase phase, int dx) { swipeWheel(cell, phase, dx, timestamp); };
    wheel(Qt::ScrollBegin, 0);
    // contentX falls below zero as the row moves right, hence the minus. If the content follows
    // the wheel one to one, 110 is reached after 14 steps at 112, inside the short range, and 175
    // after 22 steps at 176, inside the long one. The limit of 120 steps ends the loop for a row
    // that doesn't move.
    for (int step = 0; step < 120 && -cell->scrollView()->contentX() < past; ++step)
        wheel(Qt::ScrollUpdate, 8);
    wheel(Qt::ScrollEnd, 0);
}

// Three threads leave the inbox one after the other, by a new list, an existing list and a date.
// Their ids are collected so that each swipe starts on a thread not yet filed.
TEST_F(EndToEndTest, AnInboxRowSwipedRightFilesItInAPickedOrNewListOrReadsItLater)
{
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1200, 760), main));
    QWidget *window = delegate.mainWindowController->window();
    ThreadsViewController *pane = main->threadsViewController();
    ThreadsTableView *table = pane->tableView();
    ASSERT_TRUE(threadListShows(pane, 4, true));
    // A sync still running could rearrange the rows under a swipe.
    ASSERT_TRUE(syncsAtRest());
    run(500ms);

    qint64 timestamp = 200000;
    const auto swipeRight = [&](ThreadTableCellView *cell, int past) { swipeRowRight(cell, past, timestamp); };
    // The top row once it is ready for a swipe, or null when the wait runs out. Just after a
    // thread is filed, row 0 may still show it or be sliding, so the row has to hold a thread not
    // listed in gone and lie still at zero.
    const auto restingRow = [&](const QStringList &gone) -> ThreadTableCellView * {
        ThreadTableCellView *found = nullptr;
        waitFor([&] {
            run(50ms);
            auto *row = dynamic_cast<ThreadTableCellView *>(table->viewAt(0, 0));
            if (row && row->thread() && !gone.contains(row->thread()->id) && !row->isSliding()
                && row->scrollView()->contentX() == 0)
                found = row;
            return found != nullptr;
        });
        return found;
    };
    // Looks at the row's pop-over anew in each pass. Null means that none opened in time or that
    // it holds something else, such as the read-later chooser.
    const auto shownPicker = [&](ThreadTableCellView *row) -> ListsViewController * {
        ListsViewController *picker = nullptr;
        waitFor([&] {
            run(50ms);
            Popover *popover = row->popover();
            picker = popover && popover->isShown()
                ? dynamic_cast<ListsViewController *>(popover->contentViewController())
                : nullptr;
            return picker != nullptr;
        });
        return picker;
    };

    // A long swipe right: the list picker under the row, the demo lists
    // indented by level.
    ThreadTableCellView *row = restingRow({});
    ASSERT_TRUE(row);
    // Noted before the swipe, since the cell may show another thread once this one is filed.
    const QString toTrips = row->thread()->id;
    swipeRight(row, 175);
    ListsViewController *picker = shownPicker(row);
    ASSERT_TRUE(picker) << "no list picker after a long swipe right: the row at " << row->scrollView()->contentX();
    TableView *lists = picker->tableView();
    QStringList shown;
    // The full text is compared, because the displayed one may be shortened to fit. The indent is
    // three spaces for a top list and six for a sublist.
    for (int at = 0; at < lists->numberOfRows(); ++at) {
        if (auto *cell = dynamic_cast<ElidedLabel *>(lists->viewAt(0, at)))
            shown << cell->fullText();
    }
    EXPECT_EQ(shown, (QStringList { "   Clients", "      Work", "   Projects", "      2026" }));
    run(200ms);
    saveScreenshot(window, QStringLiteral("thread-list-list-picker"));

    // "Trips" and Return: made at the service, the thread filed there.
    QTest::keyClicks(picker->textField(), QStringLiteral("Trips"));
    QTest::keyClick(picker->textField(), Qt::Key_Return);
    // The list's id comes with the refreshed user, so the filing can't be checked before the list
    // has arrived here.
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return userList(QStringLiteral("Trips")) != nullptr;
    })) << "the new list never came back from the service";
    const QString tripsId = userList(QStringLiteral("Trips"))->id();
    // The thread names its list by id and not by title, and both the box and the list have to be
    // right.
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        const QJsonObject thread = serviceThread(toTrips);
        return thread.value("box").toString() == QLatin1String("list") && thread.value("list").toString() == tripsId;
    })) << QJsonDocument(serviceThread(toTrips)).toJson().toStdString();

    // Another row into Projects, picked with the pointer.
    row = restingRow({ toTrips });
    ASSERT_TRUE(row);
    const QString toProjects = row->thread()->id;
    swipeRight(row, 175);
    picker = shownPicker(row);
    ASSERT_TRUE(picker);
    QTest::keyClicks(picker->textField(), QStringLiteral("proj"));
    lists = picker->tableView();
    // The rows left by the filter need their places before rectOfRow can give a point to click.
    // Unfiltered, row 0 would be Clients, so the check for the Projects id also shows that typing
    // "proj" narrowed the list.
    lists->layoutSubtreeIfNeeded();
    QTest::mouseClick(lists->viewport(), Qt::LeftButton, {}, lists->rectOfRow(0).center());
    const QString projectsId = userList(QStringLiteral("Projects"))->id();
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        const QJsonObject thread = serviceThread(toProjects);
        return thread.value("box").toString() == QLatin1String("list") && thread.value("list").toString() == projectsId;
    })) << QJsonDocument(serviceThread(toProjects)).toJson().toStdString();

    // A short swipe right: the read-later chooser; tomorrow at ten, scheduled.
    row = restingRow({ toTrips, toProjects });
    ASSERT_TRUE(row);
    const QString later = row->thread()->id;
    // 110 lies between the two thresholds of 70 and 160, so the short action is the one that runs.
    swipeRight(row, 110);
    LaterViewController *chooser = nullptr;
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        Popover *popover = row->popover();
        chooser = popover && popover->isShown() ? dynamic_cast<LaterViewController *>(popover->contentViewController())
                                                : nullptr;
        return chooser != nullptr;
    })) << "no read-later chooser after a short swipe right";
    TableView *options = chooser->tableView();
    options->layoutSubtreeIfNeeded();
    // The rows are the offered dates followed by one for picking a date, so the number of dates is
    // the index of that last row.
    click(options->viewport(), options->rectOfRow(int(chooser->laterObjects().size())).center());
    run(600ms);
    // Just the time is set here; the day stays the one the picker opened with, which the check
    // below expects to be tomorrow.
    chooser->timePicker()->setTime(QTime(10, 0));
    run(200ms);
    saveScreenshot(window, QStringLiteral("thread-list-later-picker"));
    const QDateTime when = chooser->customDate();
    // Tomorrow is counted from the test's clock and not the machine's, and both sides are turned
    // to local time before their days are compared.
    EXPECT_EQ(when.toLocalTime().date(), clock.currentDateTime().toLocalTime().date().addDays(1));
    QTest::mouseClick(chooser->scheduleButton(), Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        return serviceThread(later).value("box").toString() == QLatin1String("later");
    })) << QJsonDocument(serviceThread(later)).toJson().toStdString();
}

// What the composer will be told by its follow-up pop-over.
class LaterEndToEndFollowUps final : public LaterViewControllerDelegate {
public:
    // Each call leaves a word, so the test can tell which one came and that it came once.
    void followUpDateWasSelected(const QDateTime &) override { calls << "date"; }
    void followUpDateUnscheduled() override { calls << "unscheduled"; }
    QStringList calls;
};

// Follows one thread through the read-later options, then opens the reminder pop-over and the
// template chooser directly, without a composer.
TEST_F(EndToEndTest, ARowsReadLaterOptionsFileTheThreadAndTheComposersPopoversOpenOverTheWindow)
{
    // The user's calendar before the first date: a zone where the run starts
    // at eight in the morning, whatever the hour, since this evening is
    // offered only while the day has more than three hours left.
    int offset = (8 - demoNow.time().hour() + 24) % 24;
    // Hours are wrapped to what the zone names cover, at most 14 ahead. At 14 o'clock the sum
    // gives 18, which becomes -6, and 14 - 6 is 8; at 20 o'clock it gives 12, which stays and
    // leads to eight the next morning.
    if (offset > 14)
        offset -= 24;
    // The sign in these zone names is reversed: Etc/GMT-12 is twelve hours ahead of UTC. A
    // positive offset therefore takes the minus, and -6 becomes Etc/GMT+6.
    const QByteArray zone = QByteArray(offset >= 0 ? "Etc/GMT-" : "Etc/GMT+") + QByteArray::number(std::abs(offset));
    const UserCalendar calendar("en_US", zone.constData());
    // Everything below about this evening and tomorrow rests on this hour, so the test stops here
    // if the zone did not take effect.
    ASSERT_EQ(demoNow.toLocalTime().time().hour(), 8) << zone.constData();
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1200, 760), main));
    QWidget *window = delegate.mainWindowController->window();
    ThreadsViewController *pane = main->threadsViewController();
    ThreadsTableView *table = pane->tableView();
    ASSERT_TRUE(threadListShows(pane, 4, true));
    ASSERT_TRUE(syncsAtRest());
    run(500ms);

    // A short swipe right on the first row: the read-later options under it.
    ThreadTableCellView *row = nullptr;
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        row = dynamic_cast<ThreadTableCellView *>(table->viewAt(0, 0));
        return row && row->thread() && !row->isSliding() && row->scrollView()->contentX() == 0;
    }));
    // Kept because the cell may be given another thread once this one leaves the inbox.
    const QString later = row->thread()->id;
    qint64 timestamp = 900000;
    swipeRowRight(row, 110, timestamp);
    LaterViewController *chooser = nullptr;
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        Popover *popover = row->popover();
        chooser = popover && popover->isShown() ? dynamic_cast<LaterViewController *>(popover->contentViewController())
                                                : nullptr;
        return chooser != nullptr;
    })) << "no read-later pop-over after a short swipe right";
    QStringList titles;
    for (const LaterObject &object : chooser->laterObjects())
        titles << object.name;
    // At eight in the morning both of today's options are offered, which puts "Tomorrow Morning"
    // at index 2, the position used further down.
    EXPECT_EQ(
        titles.mid(0, 4), (QStringList { "Later Today", "This Evening", "Tomorrow Morning", "Tomorrow Evening" }));
    EXPECT_EQ(titles.size(), 7);
    TableView *options = chooser->tableView();
    // One row more than the dates: the last one opens the date picker. With seven dates it is row
    // 7 of eight.
    EXPECT_EQ(options->numberOfRows(), titles.size() + 1);
    EXPECT_EQ(chooser->headerLabel()->text(), "Read Later");
    run(300ms);
    saveScreenshot(window, QStringLiteral("later-popover-read"));

    // "Pick a Date & Time": the panel under the rows.
    options->layoutSubtreeIfNeeded();
    click(options->viewport(), options->rectOfRow(int(titles.size())).center());
    run(700ms);
    EXPECT_EQ(chooser->headerLabel()->text(), "Pick a Date & Time");
    EXPECT_TRUE(chooser->datePickerView()->isVisible());
    EXPECT_TRUE(chooser->scheduleButton()->text().startsWith("Read at "));
    saveScreenshot(window, QStringLiteral("later-popover-pick-date"));

    // "Tomorrow Morning": filed for then at the service, and out of the inbox.
    const QDateTime tomorrowMorning = chooser->laterObjects()[2].date;
    // Eight in the user's zone, so the time is converted before it is compared.
    EXPECT_EQ(tomorrowMorning.toLocalTime().time(), QTime(8, 0));
    // The date panel has opened since the last click, so the rows are laid out again before the
    // place of row 2 is taken.
    options->layoutSubtreeIfNeeded();
    click(options->viewport(), options->rectOfRow(2).center());
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        return serviceBox(later) == QLatin1String("later");
    })) << QJsonDocument(serviceThread(later)).toJson().toStdString();
    // Checked apart from the service's answer, because the list on screen follows in its own time.
    // Rows without a cell or a thread are passed over.
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        for (int at = 0; at < table->numberOfRows(); ++at) {
            auto *shown = dynamic_cast<ThreadTableCellView *>(table->viewAt(0, at));
            if (shown && shown->thread() && shown->thread()->id == later)
                return false;
        }
        return true;
    })) << "the thread stayed in the inbox";
    EXPECT_FALSE(row->popover() && row->popover()->isShown());
    ASSERT_TRUE(syncsAtRest());

    // The composer's follow-up pop-over for a draft with a reminder, made and
    // shown as the composer will.
    LaterEndToEndFollowUps followUps;
    Popover followUp;
    std::unique_ptr<ViewController> made(ControllerFactory::instantiateViewController(
        QStringLiteral("ThreadDetail"), QStringLiteral("laterViewController")));
    auto *reminder = dynamic_cast<LaterViewController *>(made.get());
    ASSERT_TRUE(reminder);
    // Delegate and type are given before the controller goes into the pop-over, so it is first
    // shown as a reminder that already has a date.
    reminder->setDelegate(&followUps);
    reminder->setLaterType(LaterType::followUp(tomorrowMorning));
    // Ownership passes to the pop-over here; reminder remains a plain pointer to the same
    // controller.
    followUp.setContentViewController(made.release());
    followUp.setBehavior(Popover::Behavior::transient);
    // An anchor 120 points wide in the middle of the window, standing in for a composer's button;
    // in a window 1200 wide it runs from 540 to 660.
    followUp.show(window, QRect(window->width() / 2 - 60, 120, 120, 24), Popover::Edge::bottom);
    run(300ms);
    EXPECT_EQ(reminder->headerLabel()->text(), "Remind me if no one replies...");
    TableView *reminders = reminder->tableView();
    reminders->layoutSubtreeIfNeeded();
    // Removing is the last row, so it is counted from the end and does not depend on how many
    // dates are offered.
    const int removeRow = reminders->numberOfRows() - 1;
    auto *removeCell = reminders->viewAt(0, removeRow);
    ASSERT_TRUE(removeCell && removeCell->findChild<QLabel *>());
    EXPECT_EQ(removeCell->findChild<QLabel *>()->text(), "Remove Reminder");
    saveScreenshot(window, QStringLiteral("later-popover-follow-up"));
    click(reminders->viewport(), reminders->rectOfRow(removeRow).center());
    // No wait is needed, as the delegate is told during the click. The single entry also shows
    // that no date was reported along with it.
    EXPECT_EQ(followUps.calls, QStringList { "unscheduled" });
    followUp.close();
    // The delegate is a local object, so the controller lets go of it when its part is over.
    reminder->setDelegate(nullptr);

    // The template chooser over the main window, as the composer opens it:
    // the demo's templates, "meet" and Return.
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        for (const MessageTemplate &stored : MessageTemplateStore::sharedInstance().fetchAll())
            if (stored.name == QLatin1String("Meeting request"))
                return true;
        return false;
    })) << "the demo's templates never reached the store";
    QStringList chosen;
    window->activateWindow();
    // The choice is reported through the callback, which writes to chosen, so that list has to be
    // there for as long as the chooser is open.
    TemplateChooserViewController::show(
        MessageTemplateStore::sharedInstance(), [&](const MessageTemplate &picked) { chosen << picked.name; });
    run(400ms);
    auto *templates = dynamic_cast<TemplateChooserViewController *>(
        TemplateChooserViewController::popover().contentViewController());
    ASSERT_TRUE(templates);
    ASSERT_TRUE(TemplateChooserViewController::popover().isShown());
    // The number is taken from the chooser's own templates, so the check holds however many the
    // demo has.
    EXPECT_EQ(templates->searchTextField()->placeholderText(),
        QStringLiteral("Search %1 Templates").arg(templates->allTemplates().size()));
    type(templates->searchTextField(), QStringLiteral("meet"));
    run(300ms);
    // With a single match left, Return can pick just one template.
    ASSERT_EQ(templates->filteredTemplates().size(), 1u);
    MessageWebView *preview = templates->messageTemplateVC()->bodyView();
    ASSERT_TRUE(preview);
    QString previewText;
    EXPECT_TRUE(waitFor([&] {
        run(50ms);
        // The page hands over its text later, through the callback, so a pass may still see the
        // result of an earlier request. The variable is declared outside the wait to keep that
        // result from one pass to the next.
        preview->page()->toPlainText([&](const QString &text) { previewText = text; });
        return previewText.contains(QLatin1String("30 minutes"));
    })) << previewText.toStdString();
    run(300ms);
    saveScreenshot(window, QStringLiteral("template-chooser-search"));
    pressKey(templates->searchTextField(), Key::return_);
    // The choice is there as soon as Return has been handled, while the pop-over is given half a
    // second to close.
    EXPECT_EQ(chosen, QStringList { "Meeting request" });
    run(500ms);
    EXPECT_FALSE(TemplateChooserViewController::popover().isShown());
    ASSERT_TRUE(syncsAtRest());
}

} // namespace
} // namespace orvanta::test
