#pragma once

#include "Base/Network/PlaceSearch.h"
#include "Calendar/CalendarStore.h"
#include "Observables/Scheduler.h"

#include "support/ServiceDouble.h"
#include "support/TestCoreConfiguration.h"

#include <memory>

namespace orvanta::test {

// A calendar store whose place search asks the geocoder base of this test's
// service double (and nothing else of it is used).
struct GeocoderCalendarStore {
    GeocoderCalendarStore() { service.exportEnvironment(); }

    static CalendarStoreDependencies placesOnly()
    {
        CalendarStoreDependencies dependencies;
        dependencies.places = std::make_shared<GeocoderPlaceSearch>(Scheduler::serial(Queue::Sync));
        return dependencies;
    }

    std::shared_ptr<TestCoreConfiguration> configuration = TestCoreConfiguration::configure();
    ServiceDouble service;
    CalendarStore store { placesOnly() };
};

} // namespace orvanta::test
