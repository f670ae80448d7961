#pragma once

#include "imapkit/internal/ResponseMeter.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <string>

struct _mailstream_low;

namespace imapkit {

// A libetpan stream driver laid over another stream: it hands on what is
// written, and measures what is read with a ResponseMeter, failing the read
// that would pass the limits so that the parser never sees it. It also
// times each command against its deadlines and fails the read that finds one
// passed, or that would wait past it. The end of the stream under it fails
// the read too: libetpan would spin on it in the middle of a literal.
class BoundedStream {
public:
    // Wraps inner (taken over) in a new stream that owns a BoundedStream.
    // The clock of a command starts at once, for the greeting.
    static _mailstream_low *wrap(
        _mailstream_low *inner, ResponseLimits limits, CommandDeadlines deadlines = {}, DeadlineClock clock = {});
    // The BoundedStream of a stream made by wrap(); null for any other.
    static BoundedStream *of(_mailstream_low *low);

    _mailstream_low *inner() const { return m_inner; }
    // Puts a new stream under this one (the TLS stream after STARTTLS) and
    // frees the old one without closing its socket, which the new one uses.
    void replaceInner(_mailstream_low *inner);

    bool exceeded() const;
    // A command took longer than its deadlines allow.
    bool timedOut() const;
    // The stream under this one reported its end or an error on a read, or
    // failed a write.
    bool ended() const;
    // What was passed: a limit, or a deadline.
    std::string violation() const;
    // Commands were sent before the answer awaited now: each of `count` more
    // answers gets the whole deadlines from the end of the one before it.
    void awaitMoreAnswers(std::size_t count);

private:
    using TimePoint = std::chrono::steady_clock::time_point;

    BoundedStream(_mailstream_low *inner, ResponseLimits limits, CommandDeadlines deadlines, DeadlineClock clock);
    TimePoint now() const;
    // Starts the clock of a command unless one runs.
    void commandWritten();
    // After bytes (or none) arrived: checks the deadlines, false when passed.
    bool checkDeadlines(std::size_t received);
    // How long the next read may wait, in whole seconds (at least 1).
    long secondsLeft() const;

    friend struct BoundedStreamDriver;
    _mailstream_low *m_inner;
    mutable std::mutex m_mutex; // guards the meter's verdict, read from other threads
    ResponseMeter m_meter;
    bool m_ended = false;
    CommandDeadlines m_deadlines;
    DeadlineClock m_clock;
    long m_innerTimeout = 0; // the session's time-out on the stream under this one
    std::optional<TimePoint> m_commandStart; // a command waits for its answer
    std::size_t m_completions = 0; // the meter's count when last looked at
    std::size_t m_moreAnswers = 0; // pipelined commands behind the one timed
    bool m_rateMode = false; // literals arrive: the answer must keep a minimum rate
    TimePoint m_windowStart;
    std::size_t m_windowBytes = 0;
    std::string m_timeout; // the deadline that was passed
};

} // namespace imapkit
