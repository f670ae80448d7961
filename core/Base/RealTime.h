#pragma once

#include "Base/RealTimeEvent.h"
#include "Observables/Publisher.h"

namespace orvanta {

// The process-wide bus of realtime events. The websocket client publishes
// each notice it decodes here, on the main thread; any component may publish
// an event itself to make its followers run at once.
class RealTime : public Publisher<RealTimeEvent> {
public:
    // Created on first use, never destroyed.
    static RealTime &sharedInstance();

private:
    RealTime() = default;
};

} // namespace orvanta
