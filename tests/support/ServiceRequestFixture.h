#pragma once

#include "Base/Network/SessionToken.h"

#include "support/ServiceDouble.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"

#include <gtest/gtest.h>

#include <memory>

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

    VirtualClock &clock = VirtualClock::install();
    std::shared_ptr<TestCoreConfiguration> configuration = TestCoreConfiguration::configure();
    ServiceDouble service;
};

} // namespace orvanta::test
