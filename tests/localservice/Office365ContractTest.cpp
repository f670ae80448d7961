// The Office 365 provider against the local service: the demo user signs in
// with an Outlook mailbox added, a pass fetches a stored conversation through
// the service's "$batch" with the token the service gave, and the single
// fetches read a conversation and an attachment.
#include "LocalServiceFixture.h"

#include <atomic>

#include "Base/Network/API.h"
#include "Base/Store/Cache.h"
#include "Mail/Providers/Office365Provider.h"
#include "Mail/Stores/APIQueryStore.h"
#include "Mail/Stores/MessageStore.h"
#include "Mail/Stores/ThreadStore.h"
#include "Observables/DisposeBag.h"
#include "User/Session/UserStore.h"
#include "User/User.h"

#include "support/Outcome.h"
#include "support/QtPrinters.h"
#include "support/QueueWait.h"
#include "support/ServiceDouble.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"

using namespace orvanta;
using namespace orvanta::test;

namespace {

// The id holds a plus, slashes, an equals sign, an ampersand and a single quote, which a URL or a
// quoted filter literal would misread. The conversation is found only if the id is escaped on the
// way out and restored by the service.
const QString conversation = QStringLiteral("AAQkAD+x/y='z&1");

// The stream's values, run to its end on the main thread's event loop.
template<class T> std::vector<T> runOffice365Call(const Observable<T> &stream)
{
    // The two expectations record a failure but do not stop the test, and values() is returned
    // even then, so callers assert the number of values themselves.
    Outcome<T> outcome;
    outcome.subscribe(stream);
    EXPECT_TRUE(outcome.waitForEnd());
    EXPECT_EQ(outcome.error(), std::nullopt);
    return outcome.values();
}

class Office365ContractTest : public testing::Test {
protected:
    void SetUp() override
    {
        {
            // The lock covers the seeding alone. The block ends before the service gets the state,
            // so this thread never waits for an answer while it still holds the mutex.
            std::lock_guard lock(state->mutex);
            localservice::UserRecords &records = state->users.at(QStringLiteral("demo-user"));
            // toArray() gives a copy, so the longer array has to be inserted back into the user
            // record below.
            QJsonArray accounts = records.user.value("accounts").toArray();
            accounts.append(QJsonObject {
                { "id", "o365" }, { "type", "microsoft" }, { "email", "demo@o365.invalid" }, { "status", "ok" } });
            records.user.insert("accounts", accounts);
            // The thread's "apiId" equals the message's "ConversationId", and that link is what
            // leads from "ot1" to "om1".
            records.threads["ot1"] = thread;
            records.outlookMessages["om1"] = QJsonObject { { "Id", "om1" }, { "ConversationId", conversation },
                { "Subject", "Kick-off" }, { "Body", QJsonObject { { "ContentType", "Text" }, { "Content", "Hi" } } },
                { "InternetMessageId", "<om1@o365.invalid>" },
                { "Attachments",
                    QJsonArray { QJsonObject { { "Id", "oa1" }, { "Name", "plan.txt" }, { "ContentType", "text/plain" },
                        { "Size", 4 }, { "ContentBytes", "cGxhbg==" } } } } };
        }
        service.exportEnvironment();
        service.serveLocalState(state);
        // A fatal failure here makes GoogleTest skip the test body but still run TearDown. Login
        // and refresh each have to emit exactly one value.
        ASSERT_EQ(
            runOffice365Call(UserStore::sharedInstance().login("demo@orvanta.invalid", "orvanta-demo")).size(), 1u);
        ASSERT_EQ(runOffice365Call(UserStore::sharedInstance().refresh()).size(), 1u);
    }
    // The user store is shared by the whole process, so a session left in it would reach the next
    // test.
    void TearDown() override { UserStore::sharedInstance().clear(); }

    // Returns a provider that is already started, for the account id seeded in SetUp. The caller
    // has to call cleanup() on it.
    std::shared_ptr<Office365Provider> make(std::shared_ptr<ThreadStore> threads)
    {
        MailProvider::Dependencies dependencies;
        dependencies.cache = &Cache::sharedInstance();
        // The lambda holds its own reference to the store, so the store lives at least as long as
        // this dependency does.
        dependencies.threadStore = [threads] { return threads; };
        dependencies.sessionGeneration = [] { return UserStore::sharedInstance().sessionGeneration(); };
        dependencies.fetchToken = [](const QString &id) { return UserStore::sharedInstance().fetchToken(id); };
        auto provider = Office365Provider::create("o365", dependencies);
        provider->start();
        return provider;
    }

    // The thread starts as "meta", and its message entry has only an id and a date. A subject seen
    // later must therefore come from the Outlook message.
    const QJsonObject thread { { "id", "ot1" }, { "account", "o365" }, { "apiId", conversation }, { "box", "inbox" },
        { "status", "meta" }, { "internal", "2026-11-30T09:00:00.000Z" }, { "sort", "2026-11-30T09:00:00.000Z" },
        { "messages", QJsonArray { QJsonObject { { "id", "om1" }, { "internal", "2026-11-30T09:00:00.000Z" } } } } };
    // Members are initialized in the order they are declared: the clock is in place before the
    // configuration, the state and the service are made.
    VirtualClock &clock = VirtualClock::install();
    std::shared_ptr<TestCoreConfiguration> configuration = TestCoreConfiguration::configure();
    std::shared_ptr<localservice::LocalServiceState> state = seededState();
    ServiceDouble service;
};

} // namespace

TEST_F(Office365ContractTest, APassAndTheSingleFetchesReadTheServicesOutlookMail)
{
    // Saved before the provider runs, so the pass has an unresolved conversation to pick up.
    ASSERT_TRUE(Cache::sharedInstance().saveBatch(std::vector<Thread> { Thread(thread) }));
    const std::shared_ptr<ThreadStore> threads = ThreadStore::create(ThreadStore::Dependencies {
        .api = API::create(),
        .cache = &Cache::sharedInstance(),
        .realtime = nullptr,
        .messageStore = &MessageStore::instance(),
        .queries = &APIQueryStore::instance(),
        .resolve = {},
    });
    threads->setRunning(true); // its own pass would page the service
    const std::shared_ptr<Office365Provider> provider = make(threads);

    // The resolution stores the thread, then its messages, then says so.
    std::atomic<bool> announced = false;
    // Declared after the flag and so destroyed before it: the bag lets go of the subscription
    // while the flag its callback writes to still exists.
    DisposeBag bag;
    bag.insert(threads->subscribe([&announced](const ThreadStore::StoreAction &action) {
        if (action.kind() == ThreadStore::StoreAction::Case::single)
            announced = true;
    }));
    // The subscription comes first, since an announcement made before it would be missed.
    provider->run();
    ASSERT_TRUE(waitFor([&announced] { return announced.load(); }));
    // No further wait is needed, because the announcement comes after the thread and its messages
    // are stored.
    const std::optional<Thread> stored = Cache::sharedInstance().fetchSingle<Thread>(
        Query { .entity = Thread::entityName(), .parameters = QueryParameters { { "id", "ot1" } } });
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->status, ThreadStatus::resolved);
    // The query has no parameters, so a size of one also rules out a duplicate or a stray message
    // in the cache.
    const std::vector<Message> messages
        = Cache::sharedInstance().fetchAll<Message>(Query { .entity = Message::entityName() });
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.front().subject, "Kick-off");

    const std::vector<QList<Message>> conversationFetch = runOffice365Call(provider->fetchMessages(Thread(thread)));
    ASSERT_EQ(conversationFetch.size(), 1u);
    ASSERT_EQ(conversationFetch.front().size(), 1);
    EXPECT_EQ(conversationFetch.front().front().id, "om1");

    // The attachment is built from its own id and its message's id alone, without name, type or
    // size.
    Attachment attachment(QJsonObject { { "id", "oa1" }, { "messageId", "om1" } });
    const std::vector<APIDownload> download = runOffice365Call(provider->fetch(attachment));
    // The stream may emit more than one value, and only the last one is checked for the content.
    ASSERT_FALSE(download.empty());
    EXPECT_EQ(download.back().data(), "plan");

    // The provider goes first, as it still refers to the thread store.
    provider->cleanup();
    threads->dispose();
}
