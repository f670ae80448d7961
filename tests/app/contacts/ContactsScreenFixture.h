#pragma once

// The contacts screen offscreen in a window of its own, over the process's
// stores on a store file, the service double serving the local service's
// demo state and the demo user signed in, on virtual time. The demo's
// contacts and groups are stored as the first syncs store them.

#include "contacts/ContactsViewController.h"
#include "controls/TableView.h"
#include "state/StateStore.h"

#include "Base/Store/Cache.h"
#include "Contacts/ContactBookStore.h"
#include "Contacts/ContactGroup.h"
#include "Contacts/ContactGroupStore.h"
#include "Contacts/ContactsDataSource.h"
#include "Team/TeamStore.h"
#include "User/Session/UserStore.h"
#include "localservice/DemoSeed.h"
#include "localservice/LocalServiceState.h"

#include "support/DemoService.h"
#include "support/QueueWait.h"
#include "support/ServiceDouble.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"
#include "support/widgets/ScreenStores.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QVBoxLayout>

#include <chrono>
#include <memory>

namespace orvanta::test {

using namespace std::chrono_literals;

class ContactsScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        state = serveDemoState(service);
        ASSERT_TRUE(state);
        configuration = TestCoreConfiguration::configure();
        stores.make();
        ASSERT_TRUE(signInDemoUser());
        if (storesDemoContacts()) {
            ASSERT_NO_FATAL_FAILURE(storeDemoContacts());
        }
    }
    // A suite that stores contacts of its own says no.
    virtual bool storesDemoContacts() const { return true; }
    void TearDown() override
    {
        page.reset();
        host.reset();
        TeamStore::sharedInstance().setCurrentTeam(std::nullopt);
        EXPECT_TRUE(waitForAnalyticsIdle());
        UserStore::sharedInstance().clear();
        EXPECT_TRUE(waitForAnalyticsIdle());
    }

    // The user's own contacts and groups of the demo (none of the team's),
    // as the first syncs store them.
    void storeDemoContacts()
    {
        std::lock_guard lock(state->mutex);
        const localservice::UserRecords &demo = state->users.at(QStringLiteral("demo-user"));
        for (const auto &[key, record] : demo.contacts) {
            if (record.value(QLatin1String("team")).isString())
                continue;
            Contact contact(record);
            contact.id = key;
            contact.type = ContactType::personal;
            contact.patchLevel = ContactPatchLevel::personal;
            ASSERT_TRUE(Cache::sharedInstance().save(contact)) << key.toStdString();
        }
        for (const auto &[id, record] : demo.contactGroups) {
            ContactGroup group(record);
            ASSERT_TRUE(Cache::sharedInstance().save(group)) << id.toStdString();
        }
    }

    // Makes the screen and shows it as the contacts section does.
    void showPage(int width = 1100, int height = 700)
    {
        page = std::make_unique<ContactsViewController>(*stores);
        host = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page->view());
        host->resize(width, height);
        showActive(host.get());
        page->viewDidAppear();
    }

    // Runs the main loop for a span of virtual time, an animation frame at a
    // time.
    void run(std::chrono::milliseconds span)
    {
        for (auto t = 0ms; t < span; t += 16ms) {
            QCoreApplication::processEvents();
            clock.advance(16ms);
        }
        QCoreApplication::processEvents();
    }

    QStringList rows() const
    {
        QStringList emails;
        for (const ContactsDataSourceItem &item : *page->dataSource())
            emails << item.contact.email;
        return emails;
    }
    // The list and the table hold count rows (and the load has ended).
    bool showsCount(qint64 count)
    {
        return waitFor([&] {
            run(16ms);
            return page->dataSource()->count() == count && page->tableView()->numberOfRows() == count;
        });
    }
    int columnOf(const QString &identifier) const { return page->tableView()->columnIndex(identifier); }
    // The cell of a column in the row of an address, scrolled into view.
    template<class Cell> Cell *cellOf(const QString &column, const QString &email)
    {
        const std::optional<qint64> row = page->dataSource()->position(email);
        if (!row)
            return nullptr;
        page->tableView()->scrollRowToVisible(int(*row));
        page->tableView()->layoutSubtreeIfNeeded();
        return dynamic_cast<Cell *>(page->tableView()->viewAt(columnOf(column), int(*row)));
    }
    static ContactGroup groupOf(const QString &id) { return *ContactGroupStore::instance().fetch(id); }
    void showGroup(const QString &id)
    {
        StateStore::sharedInstance().emit(StateStoreAction::ContactMenuItemSelected {
            StateStoreAction::ContactMenuItemSelected::Listing::group, std::make_shared<ContactGroup>(groupOf(id)) });
    }
    static Team porthaven() { return Team(QJsonObject { { "id", "team-porthaven" }, { "name", "Porthaven Studio" } }); }
    // The demo user's mailboxes in the team, so the service takes it as the
    // user's.
    void joinTeamAtTheService()
    {
        std::lock_guard lock(state->mutex);
        QJsonObject &user = state->users.at(QStringLiteral("demo-user")).user;
        QJsonArray accounts = user.value(QLatin1String("accounts")).toArray();
        for (qsizetype i = 0; i < accounts.size(); ++i) {
            QJsonObject account = accounts[i].toObject();
            account.insert(QStringLiteral("team"), porthaven().id);
            accounts[i] = account;
        }
        user.insert(QStringLiteral("accounts"), accounts);
    }

    // The demo state's own day.
    VirtualClock &clock = VirtualClock::install(QDateTime(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC));
    ServiceDouble service;
    std::shared_ptr<localservice::LocalServiceState> state;
    std::shared_ptr<TestCoreConfiguration> configuration;
    ScreenStores stores;
    std::unique_ptr<QWidget> host;
    std::unique_ptr<ContactsViewController> page;
};

} // namespace orvanta::test
