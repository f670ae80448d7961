// The onboarding read of a sent draft, over the service double and the local
// service's routes behind it: which account and recipient it names, and a
// failure that is logged without secrets and goes no further.
#include "Track/TrackStore.h"

#include "Base/Dispatch/Queue.h"
#include "Base/Network/API.h"
#include "Drafts/Draft.h"
#include "localservice/DemoSeed.h"

#include "support/LogCapture.h"
#include "support/QueueWait.h"
#include "support/ServiceRequestFixture.h"
#include "support/SignIn.h"
#include "support/Wait.h"

#include <QSettings>

#include <optional>

using namespace orvanta;
using namespace orvanta::test;

namespace {

const QString onboardingReadPath = QStringLiteral("/service/v1/me/onboarding/read");

class TrackStoreTest : public ServiceRequestFixture {
protected:
    void SetUp() override
    {
        ServiceRequestFixture::SetUp();
        const QDateTime start(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC);
        state = std::make_shared<localservice::LocalServiceState>(start.toMSecsSinceEpoch());
        ASSERT_EQ(localservice::DemoSeed(localservice::DemoSeed::defaultSeed, start).seed(*state), std::nullopt);
        {
            std::lock_guard lock(state->mutex);
            state->sessions[QStringLiteral("session-secret")] = QStringLiteral("demo-user");
        }
        service.serveLocalState(state);
        QSettings().remove(QStringLiteral("Network/onboardingAddress"));
        qunsetenv("ORVANTA_ONBOARDING_ADDRESS");
    }
    void TearDown() override
    {
        drain(Queue::Sync);
        signIn(nullptr);
        QSettings().remove(QStringLiteral("Network/onboardingAddress"));
        qunsetenv("ORVANTA_ONBOARDING_ADDRESS");
        ServiceRequestFixture::TearDown();
    }

    // The bodies the double received at the onboarding read, in order.
    std::vector<QJsonObject> readsSent() const
    {
        std::vector<QJsonObject> bodies;
        for (const HttpRequest &request : service.requests()) {
            if (request.method == "POST" && request.path == onboardingReadPath)
                bodies.push_back(request.json.toObject());
        }
        return bodies;
    }
    // The reads the local service recorded for the demo user.
    QJsonArray readsRecorded() const
    {
        std::lock_guard lock(state->mutex);
        return state->users.at(QStringLiteral("demo-user")).onboardingReads;
    }

    std::shared_ptr<localservice::LocalServiceState> state;
    TrackStore store { API::create() };
};

// The demo user as the session holds it: its two mailboxes and the alias,
// the Gmail-style one first (the default sender while no preference names
// another).
const char *const demoSessionUser = R"({"id": "demo-user", "accounts": [
    {"id": "google", "email": "dana.demo@gmail.invalid", "type": "google"},
    {"id": "imap", "email": "dana@mail.orvanta.invalid", "type": "imap"},
    {"id": "alias", "email": "dana@orvanta-demo.invalid", "type": "alias", "account": "google"}]})";

struct OnboardingReadCase {
    const char *name;
    const char *sessionUser; // nullptr: signed out of the session
    std::optional<QString> accountId;
    QStringList to;
    const char *setting; // "Network/onboardingAddress", or nullptr
    const char *environment; // ORVANTA_ONBOARDING_ADDRESS, or nullptr
    const char *account;
    const char *recipient;
};

} // namespace

TEST_F(TrackStoreTest, TheReadNamesTheDraftsAccountElseTheDefaultOneAndItsFirstRecipientElseTheOnboardingMailbox)
{
    const OnboardingReadCase cases[] = {
        { "the draft's account and its first To", demoSessionUser, QStringLiteral("imap"),
            { "Sam Reed <sam@reed.invalid>", "kai@lane.invalid" }, "setting@orvanta.invalid", nullptr, "imap",
            "Sam Reed <sam@reed.invalid>" },
        { "an account the user no longer has is still the draft's", demoSessionUser, QStringLiteral("gone"),
            { "kai@lane.invalid" }, nullptr, nullptr, "gone", "kai@lane.invalid" },
        { "no account: the default sender; no To: the setting", demoSessionUser, std::nullopt, {},
            "setting@orvanta.invalid", nullptr, "google", "setting@orvanta.invalid" },
        { "the environment before the setting", demoSessionUser, std::nullopt, {}, "setting@orvanta.invalid",
            "environment@orvanta.invalid", "google", "environment@orvanta.invalid" },
        { "a user without mailboxes, neither given: none and the built-in address",
            R"({"id": "demo-user", "accounts": []})", std::nullopt, {}, nullptr, nullptr, "",
            "onboarding@orvanta.invalid" },
        { "signed out of the session: none", nullptr, std::nullopt, { "kai@lane.invalid" }, nullptr, nullptr, "",
            "kai@lane.invalid" },
    };
    int sent = 0;
    for (const OnboardingReadCase &c : cases) {
        SCOPED_TRACE(c.name);
        signIn(c.sessionUser);
        if (c.setting)
            QSettings().setValue(QStringLiteral("Network/onboardingAddress"), QString::fromUtf8(c.setting));
        else
            QSettings().remove(QStringLiteral("Network/onboardingAddress"));
        if (c.environment)
            qputenv("ORVANTA_ONBOARDING_ADDRESS", c.environment);
        else
            qunsetenv("ORVANTA_ONBOARDING_ADDRESS");
        Draft draft;
        draft.id = QStringLiteral("draft-%1").arg(sent);
        draft.accountId = c.accountId;
        draft.to = c.to;

        store.fakeTrack(draft);
        ++sent;
        ASSERT_TRUE(waitFor([&] { return readsRecorded().size() == sent; }));

        const QJsonObject expected { { "account", c.account }, { "draft", draft.id }, { "recipient", c.recipient } };
        ASSERT_EQ(readsSent().size(), size_t(sent));
        EXPECT_EQ(readsSent().back(), expected);
        // The service keeps what it was told, with the time it heard it.
        QJsonObject recorded = readsRecorded().last().toObject();
        EXPECT_TRUE(recorded.take(QStringLiteral("read")).isString());
        EXPECT_EQ(recorded, expected);
    }
}

TEST_F(TrackStoreTest, AFailedReadIsLoggedWithoutSecretsAndNeitherRetriedNorRecorded)
{
    signIn(demoSessionUser);
    service.expect("POST", onboardingReadPath).reply(500, R"({"error": "the tracker is down"})");
    const ExpectLog failure(QStringLiteral("orvanta.system"), QStringLiteral("v1/me/onboarding/read"));
    const LogCapture logs;
    Draft draft;
    draft.id = QStringLiteral("draft-failing");
    draft.accountId = QStringLiteral("google");
    draft.to = { QStringLiteral("private.person@reed.invalid") };

    store.fakeTrack(draft);
    ASSERT_TRUE(waitFor([&] { return failure.matched() == 1; }));
    drain(Queue::Sync);
    // Long after, still one request: nothing waits to try again.
    clock.advance(600.0);
    drain(Queue::Sync);

    EXPECT_EQ(readsSent().size(), 1u);
    EXPECT_TRUE(readsRecorded().isEmpty());
    EXPECT_TRUE(logs.contains(QStringLiteral("500"), QStringLiteral("orvanta.system")));
    EXPECT_FALSE(logs.anyContains(QStringLiteral("session-secret")));
    EXPECT_FALSE(logs.anyContains(QStringLiteral("private.person")));
    EXPECT_TRUE(service.verify());
}
