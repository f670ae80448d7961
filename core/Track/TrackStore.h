#pragma once

#include "Base/Network/APIProtocol.h"
#include "Base/Runtime/Store.h"

#include <memory>

namespace orvanta {

struct Draft;

// The track store publishes nothing; its publisher needs a type.
enum class TrackStoreAction {};

// The library's access point for the tracking of sent messages. Here it has
// one duty, for the onboarding: a draft sent during the first-run guidance
// asks the service to record a read of it by its recipient, so the guidance
// can show how an open is reported.
//
// Used on any thread; the request is answered on the Sync queue and held in
// forever() until it ends. The store keeps no state of its own.
class TrackStore : public Store<TrackStoreAction> {
public:
    // Over a new service client; made on first use, never released.
    static TrackStore &sharedInstance();

    explicit TrackStore(std::shared_ptr<APIProtocol> api);

    // Posts "v1/me/onboarding/read" with three texts and returns at once:
    // - "account": the draft's accountId; without one the signed-in user's
    //   default sending account; without a signed-in user or such an
    //   account the empty text (the service then records the read for the
    //   user alone, of no mailbox);
    // - "draft": the draft's id;
    // - "recipient": the first address of To; with an empty To the
    //   onboarding mailbox's address (onboardingAddress()).
    // Nothing is reported back: a failure is logged by the client (method,
    // path and status, never the body or the session) and dropped, and
    // nothing is retried.
    void fakeTrack(const Draft &draft);

private:
    std::shared_ptr<APIProtocol> m_api;
};

} // namespace orvanta
