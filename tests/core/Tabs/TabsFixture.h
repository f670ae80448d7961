/*
 * Builds a tab list whose counts come from the shared cache and whose accounts and lists come from
 * the session's user. A test signs in a user, saves threads, and calls show(), which makes a new
 * list and lets its first build finish. Threads saved after that stay out of the rows until
 * something counts again. Work passes between the Tabs queue and the event loop, so settle() or a
 * wait belongs between an action with a delayed effect and its check. The list is then read back
 * as short texts, and its changes through the recording delegate.
 */
#pragma once

// The tab list over a real store file: threads generated over the user's
// accounts and lists, the user record on the session, settings in the test
// home, the real list, user, preference and draft publishers, virtual time.

#include "Tabs/TabsDataSource.h"

#include "Base/Store/Cache.h"
#include "Configuration/CoreManager.h"
#include "Drafts/DraftStore.h"
#include "Mail/Stores/APIQueryStore.h"
#include "Mail/Stores/MessageStore.h"
#include "User/ListStore.h"
#include "User/Session/UserStore.h"
#include "User/User.h"
#include "support/IdleDraftStore.h"

#include "support/QtPrinters.h"
#include "support/QueueWait.h"
#include "support/RecordingDataSourceDelegate.h"
#include "support/ServiceRequestFixture.h"
#include "support/SignIn.h"
#include "support/Wait.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QSettings>

namespace orvanta::test {

// What one generated thread is.
struct ThreadSpec {
    // A spec with just an id is an unread, unstarred, resolved inbox thread of acc1, the first
    // account signInUser() makes. Designated initializers must follow the order of these fields,
    // so moving one can stop the tests from compiling.
    QString id;
    QString account = QStringLiteral("acc1");
    QString box = QStringLiteral("inbox");
    // With no value the "list" key is left out of the record altogether. Tests that set it also
    // set the box to "list".
    std::optional<QString> list = std::nullopt;
    bool read = false;
    bool starred = false;
    bool waiting = false;
    QString status = QStringLiteral("resolved");
};

// Gives the thread one message, and read and starred are set there, not on the thread's own
// record. For id "i1" the message is "i1-m" and the API id "api-i1". All threads share the same
// times, so a test cannot tell them apart by date.
inline Thread makeThread(const ThreadSpec &spec)
{
    QJsonObject json { { "id", spec.id }, { "account", spec.account }, { "box", spec.box }, { "status", spec.status },
        { "internal", "2024-01-01T00:00:00.000Z" }, { "sort", "2024-01-01T00:00:00.000Z" },
        { "apiId", "api-" + spec.id } };
    if (spec.list)
        json.insert("list", *spec.list);
    if (spec.waiting)
        json.insert("waiting", QJsonObject { { "when", "2024-02-01T00:00:00.000Z" }, { "type", "NoReply" } });
    Thread thread(json);
    ThreadMessage message(QJsonObject { { "id", spec.id + "-m" } }, spec.account, spec.id, std::nullopt);
    message.read = spec.read;
    message.starred = spec.starred;
    thread.messages.push_back(message);
    return thread;
}

class TabsFixture : public ServiceRequestFixture {
protected:
    void SetUp() override
    {
        // The base goes first because it sets up the service double that the next line uses.
        ServiceRequestFixture::SetUp();
        service.allow("POST", "/service/*").reply(200, "[]");
        // The thread store works on the same shared cache that store() writes to. It has no
        // realtime source and its resolve step does nothing, so threads come from the test alone.
        threads = ThreadStore::create(ThreadStore::Dependencies {
            .api = API::create(),
            .cache = &Cache::sharedInstance(),
            .realtime = nullptr,
            .messageStore = &MessageStore::instance(),
            .queries = &APIQueryStore::instance(),
            .resolve = [](ThreadStore &, const std::vector<Thread> &) {},
        });
    }
    void TearDown() override
    {
        // The list goes first, while the thread store it uses still exists, and settle() runs the
        // blocks it left behind. After that the thread store is disposed and its sync work
        // drained, before the user is signed out and the base takes the rest down.
        list.reset();
        settle();
        threads->dispose();
        ASSERT_TRUE(drain(Queue::Sync));
        signIn(nullptr);
        ServiceRequestFixture::TearDown();
    }

    // A user with these accounts ("acc1"...) and lists ("l0"... by name), and
    // the count setting.
    std::shared_ptr<User> signInUser(int accounts, const QStringList &lists, const char *count = "all")
    {
        // Accounts count from 1 and lists from 0: signInUser(2, { "Work" }) gives acc1, acc2 and
        // l0.
        QJsonArray accountArray;
        for (int i = 1; i <= accounts; ++i)
            accountArray.append(QJsonObject { { "id", QStringLiteral("acc%1").arg(i) }, { "type", "google" },
                { "email", QStringLiteral("me%1@example.com").arg(i) } });
        QJsonArray listArray;
        for (qsizetype i = 0; i < lists.size(); ++i)
            listArray.append(QJsonObject { { "id", QStringLiteral("l%1").arg(i) }, { "name", lists[i] } });
        auto user = std::make_shared<User>(QJsonObject { { "id", "u" }, { "accounts", accountArray },
            { "lists", listArray }, { "preferences", QJsonObject { { "leftSidebarCount", count } } } });
        // Every call makes a new User with new list objects, so pointers taken from an earlier
        // user no longer belong to the current one.
        Session::instance().setCurrentUser(user);
        return user;
    }
    std::shared_ptr<List> userList(const QString &name) const
    {
        // Of several lists with the same name the first is returned. With no match the test is
        // marked as failed but runs on with a null pointer.
        for (const std::shared_ptr<List> &l : Session::instance().currentUser()->lists()) {
            if (l->name() == name)
                return l;
        }
        ADD_FAILURE() << "no list " << name.toStdString();
        return nullptr;
    }

    static void store(const std::vector<ThreadSpec> &specs)
    {
        std::vector<Thread> batch;
        for (const ThreadSpec &spec : specs)
            batch.push_back(makeThread(spec));
        // Saves straight to the cache, past the thread store, so a list already shown is not told.
        // A failed save ends this helper, not the test that called it.
        ASSERT_TRUE(Cache::sharedInstance().saveBatch(batch));
    }

    void show(TabsDataSourceMode mode = TabsDataSourceMode::expanded)
    {
        // Made once and kept for later show() calls. The list gets it as a raw pointer, so the
        // fixture has to own it for as long as the list lives.
        if (!drafts)
            drafts = idleDraftStore();
        // Replaces the list of an earlier show(). Though the list store is given as null, the list
        // still reacts to ListStore::instance(), where the tests emit their actions.
        list = TabsDataSource::create(mode, delegate, { .threads = threads, .drafts = drafts.get(), .lists = nullptr });
        // Watching starts before settle(), so the first build is recorded too; tests that look at
        // reports take these away first.
        delegate->watch(list);
        settle();
    }

    // Runs what the tabs queue holds, then the blocks it posted.
    static void settle()
    {
        // A posted block can queue more work, so one pass is not enough. Steps that may need
        // longer than three rounds are waited for with waitFor().
        for (int round = 0; round < 3; ++round) {
            ASSERT_TRUE(drain(Queue::Tabs));
            QCoreApplication::processEvents();
        }
    }

    // Each row as "key" or "key=count", with "+" when open.
    QStringList rows() const
    {
        QStringList shown;
        for (const TabsDataSourceItem &item : *list) {
            QString row = item.identifier();
            if (const std::optional<qint64> count = item.tab.count())
                row += "=" + QString::number(*count);
            if (item.isExpanded)
                row += "+";
            shown << row;
        }
        return shown;
    }
    // The row of a key, or an empty text.
    QString row(const QString &key) const
    {
        for (const QString &shown : rows()) {
            // The key must be followed by "=" or a lone "+", or be the whole text, so row("1")
            // finds "1=1" and not "11=1".
            if (shown == key || shown.startsWith(key + "=") || shown == key + "+")
                return shown;
        }
        return QString();
    }
    // The titles of the rows, in order.
    QStringList titles() const
    {
        QStringList shown;
        for (const TabsDataSourceItem &item : *list)
            shown << item.tab.displayName();
        return shown;
    }
    // The item of a key; the test fails when there is none.
    TabsDataSourceItem item(const QString &key) const
    {
        // Returns a copy, which keeps the open state it had when it was taken; tests fetch it
        // right before they toggle the row.
        for (const TabsDataSourceItem &item : *list) {
            if (item.identifier() == key)
                return item;
        }
        ADD_FAILURE() << "no row " << key.toStdString();
        return TabsDataSourceItem(Tab::allLists(), false);
    }

    static void setHideListsDefault(const QVariant &value)
    {
        // Takes a QVariant so that a test can store a value that is not a Boolean, such as the
        // text "maybe".
        CoreManager::sharedConfiguration()->userDefaults()->setValue("hideLists", value);
    }
    static QVariant hideListsDefault()
    {
        return CoreManager::sharedConfiguration()->userDefaults()->value("hideLists");
    }

    std::shared_ptr<ThreadStore> threads;
    // The tabs follow a draft store of their own, whose engine runs no pass.
    std::shared_ptr<DraftStore> drafts;
    // One delegate serves all lists of a test, so reports pile up over several steps until
    // takeReports() collects them.
    std::shared_ptr<RecordingDataSourceDelegate<TabsDataSource>> delegate
        = std::make_shared<RecordingDataSourceDelegate<TabsDataSource>>();
    // The fixture's owning pointer; a test that resets it can check that nothing else holds the
    // list.
    std::shared_ptr<TabsDataSource> list;
};

} // namespace orvanta::test
