#pragma once

#include "Base/Network/SessionToken.h"
#include "localservice/LocalServiceState.h"

#include "support/ServiceDouble.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

namespace orvanta::test {

// What a request to the service needs: a configured core on virtual time, the
// service double in the environment and a saved session token. A fixture that
// overrides SetUp or TearDown calls these first.
class ServiceRequestFixture : public testing::Test {
protected:
    void SetUp() override
    {
        service.exportEnvironment();
        ASSERT_TRUE(SessionToken::save("session-secret"));
    }
    void TearDown() override { SessionToken::remove(); }

    // A state of the local service holding the user u1, signed in with the
    // saved token, that answers what no route of the double takes.
    std::shared_ptr<localservice::LocalServiceState> serveSignedInUser()
    {
        auto state = std::make_shared<localservice::LocalServiceState>(clock.currentDateTime().toMSecsSinceEpoch());
        {
            std::lock_guard lock(state->mutex);
            localservice::UserRecords &user = state->users[QStringLiteral("u1")];
            user.id = QStringLiteral("u1");
            user.user = QJsonObject { { "id", "u1" } };
            state->sessions[QStringLiteral("session-secret")] = QStringLiteral("u1");
        }
        service.serveLocalState(state);
        return state;
    }

    VirtualClock &clock = VirtualClock::install();
    std::shared_ptr<TestCoreConfiguration> configuration = TestCoreConfiguration::configure();
    ServiceDouble service;
};

} // namespace orvanta::test
