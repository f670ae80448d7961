#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>
#include <vector>

namespace orvanta {

class Error;

// How the commits of one sent batch are settled, decided from the service's
// answer before anything is written.
//
// Each element's reply code settles the commit at the same position:
//
// | code                    | outcome   | next pass  |
// |-------------------------|-----------|------------|
// | 200-299                 | Delivered | after 1.5 s |
// | 400                     | Rejected  | after 1.5 s |
// | 401                     | Rejected  | back-off   |
// | 403                     | Retry     | back-off   |
// | 404                     | Removed   | after 1.5 s |
// | any other (5xx, 429...) | Retry     | back-off   |
//
// A rejected change is rolled back locally; the service has refused it for
// good. Anything that may clear up by itself leaves the commit ready and waits
// for the back-off, so no change is lost to a passing failure and no odd code
// is sent again every 1.5 seconds.
//
// An answer that cannot be matched to the batch (not JSON, not a list of
// objects, fewer or more elements than were sent) settles nothing: every commit
// is retried after the back-off and fault says what was wrong.
//
// A request that fails as a whole: 400 and 401 reject every commit (a 401 has
// also signed the user out, in the service client), anything else (a server
// error, 429, a lost or timed-out connection, 404, 403) retries them all after
// the back-off.
struct BatchSettlement {
    enum class Outcome {
        Delivered, // stored Complete
        Rejected, // stored Error, and its reversal announced
        Removed, // the stored record deleted
        Retry, // left ready for a later pass
    };

    std::vector<Outcome> outcomes; // one per sent commit, in the order sent
    // One per sent commit: whether the service itself answered it, with
    // anything but a 5xx code. Lost connections, time-outs and server errors
    // say nothing about the commit.
    std::vector<bool> answered;
    bool backOff = false; // the next pass waits for the retry back-off
    QString fault; // why the answer could not be used; empty when it could

    static BatchSettlement fromReply(const std::optional<QJsonValue> &reply, std::size_t sent);
    static BatchSettlement fromFailure(const Error &failure, std::size_t sent);
    // The outcome of one element's code; backOff is set when the code calls
    // for the back-off.
    static Outcome outcomeForCode(int code, bool *backOff);
};

} // namespace orvanta
