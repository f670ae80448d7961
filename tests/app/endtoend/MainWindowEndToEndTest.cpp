// The main window's frame: the split view's panes and widths, the left
// sidebar's tabs and its footer.
#include "EndToEndFixture.h"

#include "state/UserDefaults.h"

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

TEST_F(EndToEndTest, TheSplitViewTakesTheKeyAndTheDragAndAReopenedWindowKeepsTheWidths)
{
    // The window as big as a desktop's, from the frame a last quit saved.
    {
        QWidget frame;
        frame.setGeometry(0, 0, 1400, 800);
        WindowFrames::save(&frame, app::oldFrameName);
    }
    ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping());
    QWidget *window = delegate.mainWindowController->window();
    run(200ms);
    EXPECT_EQ(window->width(), 1400);
    auto *main = dynamic_cast<BaseViewController *>(delegate.mainWindowController->contentViewController());
    ASSERT_TRUE(main);
    SplitView *split = main->splitView();
    ASSERT_EQ(split->count(), 5);
    EXPECT_FALSE(split->isPaneCollapsed(BaseViewController::rightSideBarPane));
    EXPECT_TRUE(split->isPaneCollapsed(BaseViewController::preferencesPane));
    saveScreenshot(window, QStringLiteral("main-window-split-view"));

    // The contact-sidebar key, as typed: hidden, then back.
    const auto toggleKey = [&] {
        QWidget *focus = window->focusWidget() ? window->focusWidget() : split;
        pressKey(focus, Key::backSlash, { KeyModifier::command });
        run(400ms);
    };
    toggleKey();
    EXPECT_TRUE(split->isPaneCollapsed(BaseViewController::rightSideBarPane));
    EXPECT_TRUE(main->threadDetailViewController()->contactButton()->isVisible());
    toggleKey();
    EXPECT_FALSE(split->isPaneCollapsed(BaseViewController::rightSideBarPane));

    // The left divider dragged to 60 collapses the sidebar.
    QSplitterHandle *handle = split->handle(1);
    const QPoint grab(SplitView::grabMargin, handle->height() / 2);
    QTest::mousePress(handle, Qt::LeftButton, {}, grab);
    const QPoint to(60 - handle->geometry().x(), grab.y());
    QTest::mouseMove(handle, to);
    run(50ms);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, to);
    run(100ms);
    EXPECT_EQ(main->leftSideBarViewController()->state(), LeftSideBarState::collapsed);
    EXPECT_EQ(split->position(0), 78);
    run(600ms); // the menu follows the bus half a second later
    EXPECT_EQ(delegate.collapseLeftSidebarMenuItem->text(), QStringLiteral("Expand Left Sidebar"));
    saveScreenshot(window, QStringLiteral("main-window-sidebar-collapsed"));

    // The menu's Preferences take the whole window, and give it back.
    delegate.preferencesMenuItemWasSelected();
    run(100ms);
    EXPECT_FALSE(split->isPaneCollapsed(BaseViewController::preferencesPane));
    EXPECT_TRUE(split->isPaneCollapsed(BaseViewController::leftSideBarPane));
    delegate.preferencesMenuItemWasSelected();
    run(100ms);
    EXPECT_TRUE(split->isPaneCollapsed(BaseViewController::preferencesPane));
    EXPECT_FALSE(split->isPaneCollapsed(BaseViewController::threadsPane));

    // The menu expands it again; the thread list is given a width of its own.
    delegate.collapseLeftSideBarMenuItemSelected();
    run(100ms);
    EXPECT_EQ(main->leftSideBarViewController()->state(), LeftSideBarState::expanded);
    split->setPosition(0, 240);
    QSplitterHandle *threads = split->handle(2);
    QTest::mousePress(threads, Qt::LeftButton, {}, grab);
    const QPoint wider(760 - threads->geometry().x(), grab.y());
    QTest::mouseMove(threads, wider);
    QTest::mouseRelease(threads, Qt::LeftButton, {}, wider);
    run(50ms);
    ASSERT_EQ(split->position(1), 760);
    dragLeftTo(split, 240);
    ASSERT_EQ(split->position(0), 240);

    // A new main window in the same home, as the next launch makes it: the
    // frame saved as a quit saves it.
    WindowFrames::save(window, app::oldFrameName);
    window->close();
    delegate.windowController.reset();
    delegate.mainWindowController.reset();
    delegate.loadUIFromLoginState(false);
    ASSERT_TRUE(
        waitFor([&] { return delegate.mainWindowController && delegate.mainWindowController->window()->isVisible(); }));
    run(200ms);
    auto *again = dynamic_cast<BaseViewController *>(delegate.mainWindowController->contentViewController());
    ASSERT_TRUE(again);
    ASSERT_NE(again, main);
    EXPECT_EQ(again->splitView()->position(0), 240);
    EXPECT_EQ(again->splitView()->position(1), 760);
}

// The left sidebar after sign-in: the tabs with the store's counts, a click
// choosing Archive, and the collapse key narrowing it to pictures.
TEST_F(EndToEndTest, TheSidebarListsTheTabsWithTheirCountsAndCollapsesToPictures)
{
    // Every collapsed row in view above the stacked footer.
    BaseViewController *main = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(QSize(1200, 960), main));
    QWidget *window = delegate.mainWindowController->window();
    LeftSideBarViewController *left = main->leftSideBarViewController();
    const std::shared_ptr<TabsDataSource> tabs = left->dataSource();
    ASSERT_TRUE(tabs);
    const std::shared_ptr<User> user = UserStore::sharedInstance().currentUser();
    ASSERT_TRUE(user);
    const QList<std::shared_ptr<Account>> accounts = user->accounts();
    ASSERT_EQ(accounts.size(), 2);

    // The rows as a person reads them, and the store's own counts beside them.
    const auto shownTitles = [&] {
        QStringList titles;
        for (const TabsDataSourceItem &item : *tabs)
            titles << item.tab.displayName();
        return titles;
    };
    const QStringList expected { "All Inboxes", Tab::inbox(accounts[0], 0).displayName(),
        Tab::inbox(accounts[1], 0).displayName(), "Read Later", "Starred", "Archive", "Trash", "Spam", "Sent",
        "Send Later", "Follow Up", "Drafts", "Lists", "Clients", "Projects" };
    const auto countOf = [&](Tab::Kind kind) -> std::optional<qint64> {
        for (const TabsDataSourceItem &item : *tabs) {
            if (item.tab.kind() == kind)
                return item.tab.count();
        }
        return std::nullopt;
    };
    // The tabs that count every thread of their box, beside the store.
    const auto countsMatchTheStore = [&] {
        for (const auto &[kind, box] : { std::pair(Tab::Kind::starred, MailBox::Kind::starred),
                 std::pair(Tab::Kind::readLater, MailBox::Kind::readLater),
                 std::pair(Tab::Kind::followUp, MailBox::Kind::followUp) }) {
            if (countOf(kind) != ThreadStore::instance().count(MailBox(box)))
                return false;
        }
        return countOf(Tab::Kind::allInboxes).value_or(0) > 0;
    };
    const auto shownRowsMatchTheList = [&] {
        KitTableView *table = left->tableView();
        for (int row = 0; row < int(tabs->count()); ++row) {
            auto *cell = dynamic_cast<LeftSideBarTableCellView *>(table->viewAt(0, row));
            const Tab &tab = (*tabs)[row].tab;
            const qint64 count = tab.count().value_or(0);
            if (!cell || cell->title() != tab.displayName() || cell->countLabel()->isHidden() == (count > 0)
                || (count > 0 && cell->countLabel()->text() != QString::number(count)))
                return false;
        }
        return true;
    };
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        return shownTitles() == expected;
    })) << shownTitles().join(", ").toStdString();
    // The demo's boxes reach the store, and the tabs count them as they come,
    // with no rebuild of the list.
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return ThreadStore::instance().count(MailBox(MailBox::Kind::starred)) > 0
            && ThreadStore::instance().count(MailBox(MailBox::Kind::readLater)) > 0;
    }));
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        return countsMatchTheStore() && shownRowsMatchTheList();
    })) << "read later "
        << countOf(Tab::Kind::readLater).value_or(-1) << " against "
        << ThreadStore::instance().count(MailBox(MailBox::Kind::readLater)) << ", follow up "
        << countOf(Tab::Kind::followUp).value_or(-1) << " against "
        << ThreadStore::instance().count(MailBox(MailBox::Kind::followUp));
    // Each change of layout rebuilds the list: collapsed and expanded again.
    KitTableView *table = left->tableView();
    const auto collapseKey = [&] { pressKey(table, Key::backApostrophe, { KeyModifier::alt }); };
    collapseKey();
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return left->state() == LeftSideBarState::collapsed && tabs->mode() == TabsDataSourceMode::collapsed;
    }));
    collapseKey();
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        // Both layouts end with the lists hidden under "Lists".
        return left->state() == LeftSideBarState::expanded
            && shownTitles() == expected.mid(0, expected.indexOf("Lists") + 1) && countsMatchTheStore()
            && shownRowsMatchTheList();
    })) << "starred "
        << countOf(Tab::Kind::starred).value_or(-1) << " against "
        << ThreadStore::instance().count(MailBox(MailBox::Kind::starred));

    // A click on Archive chooses it.
    const auto rowOf = [&](const Tab &tab) { return int(tabs->position(tab.identifier()).value_or(-1)); };
    const int archive = rowOf(Tab::archive());
    ASSERT_GE(archive, 0);
    std::optional<Tab> announced;
    const Disposable listening = StateStore::sharedInstance().subscribe([&](const StateStoreAction &action) {
        if (const auto *selected = action.payload<StateStoreAction::TabSelected>())
            announced = selected->tab;
    });
    click(table->viewport(), table->rectOfRow(archive).center());
    run(300ms);
    EXPECT_EQ(announced, Tab::archive());
    EXPECT_EQ(left->lastSelectedTab(), Tab::archive());
    EXPECT_EQ(table->selectedRow(), archive);
    saveScreenshot(window, QStringLiteral("left-sidebar-expanded"));

    // The collapse key, typed in the table: narrow rows, each inbox with its
    // account's picture once loaded.
    collapseKey();
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        return left->state() == LeftSideBarState::collapsed && tabs->mode() == TabsDataSourceMode::collapsed
            && rowOf(Tab::allInboxes(0)) == 0 && !tabs->position(Tab::spam().identifier()) && countsMatchTheStore()
            && shownRowsMatchTheList();
    }));
    EXPECT_EQ(main->splitView()->position(0), app::leftSideBarCollapsedWidth);
    const auto picturesShown = [&] {
        for (const std::shared_ptr<Account> &account : accounts) {
            auto *cell = dynamic_cast<LeftSideBarTableCellView *>(table->viewAt(0, rowOf(Tab::inbox(account, 0))));
            if (!cell || cell->mailboxIcon()->isHidden() || cell->mailboxIcon()->imageUrl() != account->photoUrl()
                || cell->mailboxIcon()->image().cacheKey() == kit::namedImage("InboxIcon").cacheKey())
                return false;
        }
        return true;
    };
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        return picturesShown();
    }));
    EXPECT_EQ(table->rectOfRow(0).height(), 50);
    EXPECT_EQ(table->selectedRow(), rowOf(Tab::archive()));
    run(500ms);
    saveScreenshot(window, QStringLiteral("left-sidebar-collapsed"));
    listening.dispose();
}

TEST_F(EndToEndTest, TheSidebarFooterSwitchesTheSectionsOpensTheMenuAndStacksWhenCollapsed)
{
    // The contact sidebar opens on the profile: the activity feed's own tip
    // would take the place of the footer's.
    app::userDefaults()->setValue(RightSideBarViewController::activityHiddenKey(), true);
    ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping());
    QWidget *window = delegate.mainWindowController->window();
    window->resize(1200, 760);
    auto *main = dynamic_cast<BaseViewController *>(delegate.mainWindowController->contentViewController());
    ASSERT_TRUE(main);
    LeftSideBarViewController *left = main->leftSideBarViewController();
    LSBFooterViewController *footer = left->lsbFooterViewController();
    ASSERT_TRUE(footer);

    // The first sync of both mailboxes, on the status line.
    EXPECT_TRUE(waitFor([&] {
        QCoreApplication::processEvents();
        return left->activityMessageLabel()->text() == QStringLiteral("Syncing Accounts");
    }));
    run(300ms);
    EXPECT_EQ(left->activityContainerView()->height(), 30);
    EXPECT_TRUE(left->progressIndicator()->isAnimating());
    saveScreenshot(window, QStringLiteral("left-sidebar-status-syncing"));

    const std::vector<LSBFooterItem> items { LSBFooterItem::mail, LSBFooterItem::apps, LSBFooterItem::contacts,
        LSBFooterItem::options };
    const auto cellOf = [&](LSBFooterItem item) {
        const int position = int(std::find(items.begin(), items.end(), item) - items.begin());
        KitTableView *table = footer->tableView();
        return dynamic_cast<LSBFooterItemTableCellView *>(
            footer->collapsed() ? table->viewAt(0, position) : table->viewAt(position, 0));
    };
    // The user's own picture on Options.
    EXPECT_TRUE(waitFor([&] {
        run(50ms);
        LSBFooterItemTableCellView *options = cellOf(LSBFooterItem::options);
        return options && !options->imageView()->image().isNull();
    }));
    TooltipViewController::popover().close();

    SplitView *split = main->splitView();
    const auto choose = [&](LSBFooterItem item) {
        LSBFooterItemTableCellView *cell = cellOf(item);
        ASSERT_TRUE(cell);
        click(cell->button());
        run(500ms);
    };
    ASSERT_NO_FATAL_FAILURE(choose(LSBFooterItem::contacts));
    EXPECT_EQ(left->sectionHeaderLabel()->text(), QStringLiteral("CONTACTS"));
    EXPECT_TRUE(split->isPaneCollapsed(BaseViewController::threadsPane));
    EXPECT_EQ(split->widget(BaseViewController::mainPane), main->contactsViewController()->view());
    EXPECT_EQ(footer->selectedItem(), LSBFooterItem::contacts);
    saveScreenshot(window, QStringLiteral("left-sidebar-footer-expanded"));

    ASSERT_NO_FATAL_FAILURE(choose(LSBFooterItem::apps));
    EXPECT_EQ(left->sectionHeaderLabel()->text(), QStringLiteral("VURADADU"));
    EXPECT_EQ(split->widget(BaseViewController::mainPane), main->appsViewController()->view());

    ASSERT_NO_FATAL_FAILURE(choose(LSBFooterItem::mail));
    EXPECT_EQ(left->sectionHeaderLabel()->text(), QStringLiteral("MAIL"));
    EXPECT_FALSE(split->isPaneCollapsed(BaseViewController::threadsPane));
    EXPECT_EQ(split->widget(BaseViewController::mainPane), main->threadDetailViewController()->view());

    // Options opens the footer menu above it.
    ASSERT_NO_FATAL_FAILURE(choose(LSBFooterItem::options));
    PopoverWindowController &menus = MenuViewController::popoverWindowController();
    EXPECT_TRUE(menus.isShown());
    EXPECT_TRUE(dynamic_cast<LSBMenuViewController *>(menus.contentViewController()));
    menus.closeNow();
    run(100ms);

    // The collapse key stacks the items in the narrow sidebar.
    pressKey(left->tableView(), Key::backApostrophe, { KeyModifier::alt });
    EXPECT_TRUE(waitFor([&] {
        run(100ms);
        return footer->collapsed() && footer->tableView()->columnCount() == 1 && left->footerView()->height() == 200
            && left->footerView()->width() == app::leftSideBarCollapsedWidth;
    }));
    EXPECT_EQ(cellOf(LSBFooterItem::options)->item(), LSBFooterItem::options);
    run(500ms);
    // The Vuradadu tip came three seconds after the window; out of the way.
    EXPECT_TRUE(OnboardingTip(OnboardingTip::Kind::Vuradadu).isShown());
    TooltipViewController::popover().close();
    run(300ms);
    saveScreenshot(window, QStringLiteral("left-sidebar-footer-collapsed"));
}

} // namespace
} // namespace orvanta::test
