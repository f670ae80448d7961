/*
 * Prepares each test with the virtual clock, the configuration, the service double's environment
 * and no stored cards.
 */
#include "StoreFixture.h"

#include "support/TestCoreConfiguration.h"

namespace orvanta::test {

void StoreFixture::SetUp()
{
    clock = &VirtualClock::install();
    TestCoreConfiguration::configure();
    service.exportEnvironment();
    clearStoredCards();
}

} // namespace orvanta::test
