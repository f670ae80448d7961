// The contacts screen's actions against the local service: ticked contacts
// put into a group typed in the picker, written to in a compose window, a
// private group shared with the team; and the team welcome prompt of a
// member who has not seen it, sharing her contacts into a group of her own.
#include "EndToEndFixture.h"

#include "contacts/ContactTableCells.h"
#include "contacts/ContactsMenuTableCellView.h"
#include "contacts/ContactsMenuViewController.h"
#include "contacts/WelcomeTeamPromptViewController.h"
#include "popovers/ContactGroupPopoverViewController.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QJsonDocument>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// The service's records of a listing, by id.
std::map<QString, QJsonObject> serviceListing(const QString &path, const std::optional<QJsonObject> &query = {})
{
    // Asks the service directly instead of the application's stores, so a match proves that a
    // change has arrived there. A request that does not yield exactly one value gives an empty
    // map, which callers that poll treat as "not yet"; a missing body gives one too.
    Outcome<std::optional<QJsonValue>> listing;
    listing.subscribe(API::create()->request(HTTPMethod::get, path, query));
    EXPECT_TRUE(listing.waitForEnd());
    std::map<QString, QJsonObject> byId;
    if (listing.values().size() != 1)
        return byId;
    for (const QJsonValue &record : listing.values()[0].value_or(QJsonValue()).toArray())
        byId[record.toObject().value("id").toString()] = record.toObject();
    return byId;
}

// Returns nothing while the group does not exist, so callers can poll for its creation. Should two
// groups share the name, the one whose id sorts first is returned.
std::optional<QString> serviceGroupNamed(const QString &name)
{
    for (const auto &[id, group] : serviceListing(QStringLiteral("v1/contactGroups")))
        if (group.value("name").toString() == name)
            return id;
    return std::nullopt;
}

// The addresses of the user's own contacts at the service in the group.
QSet<QString> serviceMembers(const QString &groupId)
{
    // Gathered as a set, so the comparisons below ignore the order in which the service lists its
    // contacts.
    QSet<QString> members;
    for (const auto &[id, contact] : serviceListing(QStringLiteral("v2/contacts")))
        if (contact.value("groups").toArray().contains(QJsonValue(groupId)))
            members.insert(contact.value("email").toString());
    return members;
}

class ContactsActionsEndToEndTest : public EndToEndFixture {
protected:
    // The contacts section after sign-in, as the user opens it.
    ContactsViewController *openContactsPage(BaseViewController *&main)
    {
        // The caller must have signed in already; with another controller in the window this gives
        // null, as does a missing footer item, and the tests assert on the returned page.
        main = dynamic_cast<BaseViewController *>(delegate.mainWindowController->contentViewController());
        if (!main)
            return nullptr;
        QWidget *window = delegate.mainWindowController->window();
        window->resize(1600, 800);
        run(300ms);
        TooltipViewController::popover().close();
        LSBFooterViewController *footer = main->leftSideBarViewController()->lsbFooterViewController();
        const int contactsItem = 2; // mail, apps, contacts, options
        // Views are addressed by column, then row. The collapsed footer stacks its items in one
        // column and the open one sets them side by side, so contacts is at (0, 2) in the first
        // and (2, 0) in the second.
        auto *item = dynamic_cast<LSBFooterItemTableCellView *>(footer->collapsed()
                ? footer->tableView()->viewAt(0, contactsItem)
                : footer->tableView()->viewAt(contactsItem, 0));
        if (!item)
            return nullptr;
        click(item->button());
        run(500ms);
        TooltipViewController::popover().close();
        main->splitView()->setPosition(
            2, main->splitView()->width() - 1 - BaseViewController::initialRightSideBarWidth);
        run(300ms);
        return main->contactsViewController();
    }
    // Waits for the source and the table together: a source already filled with a table still
    // behind would give clicks on rows not yet there.
    bool listed(ContactsViewController *page, qint64 count)
    {
        return waitFor([&] {
            run(50ms);
            return page->dataSource()->count() == count && page->tableView()->numberOfRows() == count;
        });
    }
    // A row out of sight may have no cell, so it is scrolled into view and laid out before being
    // asked for. The result can still be null, which callers catch after their cast.
    QWidget *cellOf(ContactsViewController *page, const QString &column, int row)
    {
        page->tableView()->scrollRowToVisible(row);
        page->tableView()->layoutSubtreeIfNeeded();
        return page->tableView()->viewAt(page->tableView()->columnIndex(column), row);
    }
};

// A demo folder whose user has not seen the team welcome.
class TeamWelcomeEndToEndTest : public ContactsActionsEndToEndTest {
protected:
    // Runs before the test body launches anything, so the service is started on the altered copy.
    // The shared demo folder is left as it is for the other tests.
    TeamWelcomeEndToEndTest()
    {
        const QString source = QFileInfo(QStringLiteral(ORVANTA_DEMO_ADDRESS_BOOK)).absolutePath();
        const QString copy = folder.filePath(QStringLiteral("demo"));
        // The iterator visits files and not folders, so each target's folder is made on the way,
        // as QFile::copy does not create it. With source /demo, /demo/a/b.json goes to a/b.json
        // under the copy.
        QDirIterator files(source, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            const QString target = copy + '/' + QDir(source).relativeFilePath(file);
            QDir().mkpath(QFileInfo(target).absolutePath());
            QFile::copy(file, target);
        }
        QFile userFile(copy + QStringLiteral("/user.json"));
        if (userFile.open(QIODevice::ReadOnly)) {
            QJsonObject user = QJsonDocument::fromJson(userFile.readAll()).object();
            userFile.close();
            // JSON objects are values: the nested one is taken out, changed and put back, or the
            // change would stay in the local object.
            QJsonObject onboarding = user.value("onboarding").toObject();
            onboarding.insert("teamSharePrompt", false);
            user.insert("onboarding", onboarding);
            // QFile::copy carries the permissions over, so a copy of a read-only file could not be
            // opened for writing. Removing it and creating it anew gets round that.
            userFile.remove();
            if (userFile.open(QIODevice::WriteOnly))
                userFile.write(QJsonDocument(user).toJson());
        }
        serviceArguments = { "--demo-dir", copy };
    }
};

} // namespace

TEST_F(ContactsActionsEndToEndTest, TickedContactsJoinAPickedGroupGetAMessageAndAPrivateGroupIsShared)
{
    ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping());
    ASSERT_TRUE(demoContactsSynced());
    drain(Queue::Contact);
    EXPECT_FALSE(WelcomeTeamPromptViewController::popover()->isShown()) << "the demo user has seen the welcome";
    BaseViewController *main = nullptr;
    ContactsViewController *page = openContactsPage(main);
    ASSERT_TRUE(page);
    QWidget *window = delegate.mainWindowController->window();
    ASSERT_TRUE(listed(page, 60));

    // Two ticks, then the picker at "Add to Group", a new name typed.
    QStringList ticked;
    // The addresses are noted from the data source by the same row numbers as the ticks, so the
    // test need not know who is listed first.
    for (int row : { 0, 1 }) {
        auto *box = dynamic_cast<CheckboxTableCellView *>(cellOf(page, "checkbox", row));
        ASSERT_TRUE(box);
        click(box->checkbox());
        ticked << (*page->dataSource())[row].contact.email;
    }
    run(400ms);
    ASSERT_TRUE(page->addToGroupButton()->isVisible());
    click(page->addToGroupButton());
    run(300ms);
    ASSERT_TRUE(page->popover() && page->popover()->isShown());
    auto *picker = dynamic_cast<ContactGroupPopoverViewController *>(page->popover()->contentViewController());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->items().size(), 4u);
    type(picker->textField(), QStringLiteral("Partners"));
    run(300ms);
    TooltipViewController::popover().close();
    saveScreenshot(window, QStringLiteral("contacts-screen-group-picker"));
    // Return in the text field is enough to create the group, put the ticked contacts in it and
    // close the picker.
    pressKey(picker->textField(), Key::return_);
    run(300ms);
    EXPECT_FALSE(page->popover()->isShown());
    std::optional<QString> partners;
    // The group and its members may arrive one after the other, so both are polled together. A
    // group with one of the two contacts, or with a third person in it, keeps the wait going.
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        partners = serviceGroupNamed("Partners");
        return partners && serviceMembers(*partners) == QSet<QString>(ticked.begin(), ticked.end());
    }));
    // The message below depends on this, as it is addressed to whoever is still ticked.
    EXPECT_EQ(page->selectedEmails().size(), 2u) << "the ticks stay";

    // A message to them in a window of its own.
    click(page->newMessageButton());
    ComposeDraftWindowController *compose = nullptr;
    // The controller is read again on each round because the window is created after the click;
    // the draft and the page's content have to be there before the recipients are read.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        compose = dynamic_cast<ComposeDraftWindowController *>(delegate.composeDraftWindowController.get());
        return compose && compose->composeDraftView() && compose->draft()
            && compose->composeDraftView()->pageReport().content;
    }));
    QStringList to;
    // Recipients may carry a name before the address, so they are cut down to the address. Both
    // lists are then sorted, which leaves their order out of the comparison.
    for (const QString &recipient : compose->draft()->to)
        to << extractEmailString(recipient);
    to.sort();
    ticked.sort();
    EXPECT_EQ(to, ticked);
    showActive(compose->window());
    run(600ms);
    saveScreenshot(compose->window(), QStringLiteral("contacts-screen-new-message"));
    compose->window()->close();
    run(300ms);

    // The user's own Customers, chosen in the menu, shared with the team.
    showActive(window);
    ContactsMenuViewController *menu = main->leftSideBarViewController()->contactsMenuViewController();
    TableView *rows = menu->tableView();
    // Found by its title, as the row depends on what else the menu holds. Rows with other kinds of
    // cell fail the cast and are skipped.
    int customers = -1;
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        for (int row = 0; row < rows->numberOfRows(); ++row) {
            auto *cell = dynamic_cast<ContactsMenuTableCellView *>(rows->viewAt(0, row));
            if (cell && cell->mailboxTitle()->text() == "Customers")
                customers = row;
        }
        return customers >= 0;
    }));
    click(rows->viewport(), rows->rectOfRow(customers).center());
    // The title shows that the page has changed to the group, and the visible share view that the
    // group is still private and can be shared.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return page->modeLabel()->text() == "Customers" && page->shareView()->isVisible();
    }));
    click(page->shareButton());
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return !page->shareView()->isVisible();
    }));
    // Listed with the team's groups now.
    const std::map<QString, QJsonObject> teamGroups
        = serviceListing("v1/contactGroups", QJsonObject { { "team", "team-porthaven" } });
    // Asserted before the lookups below, because at() throws when the key is missing.
    ASSERT_TRUE(teamGroups.count("g1"));
    EXPECT_EQ(teamGroups.at("g1").value("team").toString(), "team-porthaven");
}

TEST_F(TeamWelcomeEndToEndTest, ANewMemberIsWelcomedAndHerContactsGoIntoAGroupOfHerOwn)
{
    ASSERT_NO_FATAL_FAILURE(launchAndSignInByTyping());
    // The opposite of the other test's start: the copied user file has the welcome marked as not
    // seen, so the prompt has to come up by itself after sign-in.
    ASSERT_TRUE(waitFor([&] {
        clock.advance(50ms);
        return WelcomeTeamPromptViewController::popover()->isShown();
    }));
    ASSERT_TRUE(demoContactsSynced());
    drain(Queue::Contact);
    QWidget *window = delegate.mainWindowController->window();
    window->resize(1400, 860);
    run(2500ms);
    auto *prompt = dynamic_cast<WelcomeTeamPromptViewController *>(
        WelcomeTeamPromptViewController::popover()->contentViewController());
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->teamNameLabel()->text(), "to Team Porthaven Studio!");
    EXPECT_FALSE(OnboardingViewController::popover()->isShown());
    // The picture comes in after the prompt is shown, and the screenshot would lack it without
    // this wait.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return !prompt->imageView()->image().isNull();
    }));
    TooltipViewController::popover().close();
    saveScreenshot(window, QStringLiteral("team-welcome-prompt"));

    click(prompt->doneButton());
    // The group is named after the user and the day, taken from the application's time source and
    // not the system clock: on 5 March it is "Dana's Contacts 03/05".
    const QString name = "Dana's Contacts " + TimeSource::instance().currentDateTime().date().toString("MM/dd");
    QSet<QString> personal;
    for (const Contact &contact : ContactStore::instance().fetch(ContactType::personal))
        personal.insert(contact.email);
    // Guards the comparison below: with an empty store, a group without members would count as a
    // match.
    ASSERT_EQ(personal.size(), 60);
    std::optional<QString> group;
    // Equal sets mean that all her personal contacts went into the group and nobody else did.
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        group = serviceGroupNamed(name);
        return group && serviceMembers(*group) == personal;
    })) << name.toStdString();
    // The flag was written as false before the launch, so finding it true here shows that
    // finishing the prompt recorded it.
    Outcome<Onboarding> onboarding;
    onboarding.subscribe(UserStore::sharedInstance().getOnboarding(true));
    ASSERT_TRUE(onboarding.waitForEnd());
    ASSERT_EQ(onboarding.values().size(), 1u);
    EXPECT_TRUE(onboarding.values()[0].teamSharePrompt);
    run(500ms); // its fade-out
    EXPECT_FALSE(WelcomeTeamPromptViewController::popover()->isShown());
}

} // namespace orvanta::test
