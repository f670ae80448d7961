#pragma once

#include "Base/Sync/LazyStore.h"
#include "Observables/Observable.h"
#include "Track/Track.h"

#include <QString>

#include <optional>

namespace orvanta {

struct Draft;

// The track store publishes nothing; its publisher needs a type.
enum class TrackStoreAction {};

// The library's access point for the tracking of sent messages: what the
// local store last knew of a message's track, at once, and what the service
// knows now, kept for next time. The tracking pop-over shows the first and
// then the second.
//
// It also has a duty for the onboarding: a draft sent during the first-run
// guidance asks the service to record a read of it by its recipient, so the
// guidance can show how an open is reported.
//
// Used on any thread. fetchCache() reads on the caller's thread; a track's
// answer is handled on the MailSearch queue, the onboarding read's on the
// Sync queue (held in forever() until it ends). The store keeps no state of
// its own; hold it by std::shared_ptr, as its streams hold it weakly.
class TrackStore : public LazyStore<Track, TrackStoreAction> {
public:
    // Over the standard dependencies; made on first use, never released.
    static TrackStore &sharedInstance();

    explicit TrackStore(Dependencies dependencies);

    using LazyStore::fetch;
    using LazyStore::get;

    // The stored track of this thread and message, if any; none too when the
    // local store fails (logged by the cache).
    std::optional<Track> fetchCache(const QString &threadId, const QString &messageId) const;

    // get(), through whatever a subclass makes of it.
    Observable<Track> fetch(const QString &threadId, const QString &messageId);

    // GET "v2/tracks/<thread>/<message>", each id one percent-encoded
    // segment, sent when subscribed. The answer is handled on the MailSearch
    // queue: the track is stored under the ids the answer carries (replacing
    // the row there; a failed write is logged by the cache and still passes
    // the track on), then yielded once. A failure of the request ends the
    // stream with the client's APIError and stores nothing.
    virtual Observable<Track> get(const QString &threadId, const QString &messageId);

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
};

} // namespace orvanta
