#pragma once

// The contact sidebar alone (or in the main split view) over the demo user's
// own contacts and groups as the first syncs store them, the contact store
// on the store file, the service double serving the demo state (its requests
// counted) and virtual time.

#include "MainWindowFixture.h"

#include "Activity/ActivityDataSource.h"
#include "Base/Dispatch/TimeSource.h"
#include "Base/Store/Cache.h"
#include "Contacts/Contact.h"
#include "Contacts/ContactGroup.h"
#include "Contacts/ContactGroupStore.h"
#include "Contacts/ContactStore.h"
#include "Contacts/Resources/ResourceDataSource.h"
#include "Integrations/IntegrationStore.h"
#include "Team/TeamStore.h"
#include "User/Team.h"
#include "activity/ActivityFeedViewController.h"
#include "controls/Spinner.h"
#include "mainwindow/RightSideBarViewController.h"
#include "support/LogCapture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>

#include <mutex>

namespace orvanta::test {

inline constexpr const char *kiraEmail = "kira.novak@tailspin.invalid";
inline constexpr const char *mayaEmail = "maya.okafor@northwind.invalid";
inline constexpr const char *danaGmail = "dana.demo@gmail.invalid";
inline constexpr const char *danaImap = "dana@mail.orvanta.invalid";

// A thread of one message from from to to, sent on the day of the demo.
inline Thread threadFrom(const QString &id, const QString &from, const QStringList &to,
    const QString &account = QStringLiteral("google"),
    const QString &internal = QStringLiteral("2026-11-30T10:00:00.000Z"))
{
    QJsonArray recipients;
    for (const QString &recipient : to)
        recipients.append(recipient);
    return Thread(QJsonObject { { "id", id }, { "account", account }, { "box", "inbox" }, { "status", "resolved" },
        { "internal", internal }, { "sort", internal },
        { "messages",
            QJsonArray { QJsonObject {
                { "id", id + "-m" }, { "from", from }, { "to", recipients }, { "internal", internal } } } } });
}

// Enriched just now: showing the contact asks the service for nothing.
inline void enrichedNow(Contact &contact)
{
    contact.populatedDate = TimeSource::instance().currentDateTime();
}

// A person the card may show, with only an address and a full name (and
// enriched just now).
inline std::shared_ptr<Contact> person(const QString &email, const QString &name)
{
    auto contact = std::make_shared<Contact>(Contact::withEmail(email));
    contact->fullName = name;
    enrichedNow(*contact);
    return contact;
}

// The main window asked to open the pane, counted.
struct ExpandRequests : RightSideBarViewControllerDelegate {
    int count = 0;
    void emailAddressWasSelected(const QString &) override { }
    void threadWasSelected(const Thread &) override { }
    void rightSideBarViewControllerShouldExpand() override { ++count; }
};

class ContactCardFixture : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ASSERT_TRUE(signIn());
        ASSERT_NO_FATAL_FAILURE(storeDemoContacts());
        ASSERT_TRUE(waitFor([] { return IntegrationStore::instance().refreshed(); }));
        ASSERT_TRUE(drain(Queue::Sync));
        QCoreApplication::processEvents();
        app::userDefaults()->setValue(RightSideBarViewController::activityHiddenKey(), true);
    }
    void TearDown() override
    {
        endFeedLoads(sidebar.get());
        sidebar.reset();
        if (main)
            endFeedLoads(main->rightSideBarViewController());
        MainWindowTest::TearDown();
    }
    // A feed panel's load answered, so nothing is still on its way when the
    // case ends.
    void endFeedLoads(RightSideBarViewController *bar)
    {
        if (!bar || !bar->activityFeedViewController())
            return;
        if (std::shared_ptr<ActivityDataSource> feed = bar->activityFeedViewController()->currentDataSource()) {
            EXPECT_TRUE(waitFor([&] { return !feed->isLoading(); }));
        }
    }

    // The user's own contacts and groups of the demo (none of the team's).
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

    void openSidebar(int width = 280, int height = 700)
    {
        sidebar = std::make_unique<RightSideBarViewController>(*stores);
        sidebar->setDelegate(&expands);
        sidebar->view()->resize(width, height);
        showActive(sidebar->view());
        run(100ms);
    }
    static void emitState(const StateStoreAction &action) { StateStore::sharedInstance().emit(action); }

    bool busy() const { return sidebar->progressIndicator()->isAnimating(); }
    // Past the debounce, then until the lookup has shown its contact (or
    // nothing was looked up).
    bool settle(RightSideBarViewController *bar = nullptr)
    {
        RightSideBarViewController *shown = bar ? bar : sidebar.get();
        run(250ms);
        return waitFor([&] {
            run(16ms);
            return !shown->progressIndicator()->isAnimating();
        });
    }
    // Shows the address as a click on it does, and waits for the card.
    void showAddress(const QString &email)
    {
        emitState(StateStoreAction::ContactEmailSelected { email, false });
        ASSERT_TRUE(settle());
        ASSERT_TRUE(sidebar->contact()) << email.toStdString();
        ASSERT_EQ(sidebar->contact()->email, email);
    }

    // Shows a demo contact by its address and waits until its enrichment
    // has come and refilled the card.
    void showEnriched(const QString &email)
    {
        ASSERT_NO_FATAL_FAILURE(showAddress(email));
        ASSERT_TRUE(waitFor([&] {
            run(16ms);
            return sidebar->contact() && sidebar->contact()->bio;
        })) << email.toStdString();
        run(250ms);
    }
    // The thread list's stored thread with this person, which a list loaded
    // again would show (stored without telling the thread store).
    static void storeQuietly(const Thread &thread) { ASSERT_TRUE(Cache::sharedInstance().save(thread)); }

    // Requests that reached the service double on a path beginning so.
    int requestsTo(const QString &method, const QString &pathPrefix) const
    {
        int count = 0;
        for (const HttpRequest &request : service.requests()) {
            if (request.method == method.toLatin1() && request.path.startsWith(pathPrefix))
                ++count;
        }
        return count;
    }
    // The path of an address's enrichment as the client sends it.
    static QString enrichmentPath(const QString &email)
    {
        return QStringLiteral("/service/v1/enrichedContacts/") + QString::fromLatin1(QUrl::toPercentEncoding(email));
    }
    int enrichmentsOf(const QString &email) const { return requestsTo(QStringLiteral("GET"), enrichmentPath(email)); }

    // The stored computed record of an address, if any.
    static std::optional<Contact> storedComputed(const QString &email)
    {
        return Cache::sharedInstance().fetchSingle<Contact>(Query { .entity = Contact::entityName(),
            .parameters = QueryParameters {
                { QStringLiteral("email"), email }, { QStringLiteral("type"), rawValue(ContactType::computed) } } });
    }
    static ContactGroup storedGroup(const QString &id) { return *ContactGroupStore::instance().fetch(id); }

    static Team porthaven() { return Team(QJsonObject { { "id", "team-porthaven" }, { "name", "Porthaven Studio" } }); }

    ExpandRequests expands;
    std::unique_ptr<RightSideBarViewController> sidebar;
};

} // namespace orvanta::test
