#pragma once

#include "imapkit/internal/ResponseMeter.h"

#include <mutex>
#include <string>

struct _mailstream_low;

namespace imapkit {

// A libetpan stream driver laid over another stream: it hands on what is
// written, and measures what is read with a ResponseMeter, failing the read
// that would pass the limits so that the parser never sees it.
class BoundedStream {
public:
    // Wraps inner (taken over) in a new stream that owns a BoundedStream.
    static _mailstream_low *wrap(_mailstream_low *inner, ResponseLimits limits);
    // The BoundedStream of a stream made by wrap(); null for any other.
    static BoundedStream *of(_mailstream_low *low);

    _mailstream_low *inner() const { return m_inner; }
    // Puts a new stream under this one (the TLS stream after STARTTLS) and
    // frees the old one without closing its socket, which the new one uses.
    void replaceInner(_mailstream_low *inner);

    bool exceeded() const;
    // The stream under this one reported its end or an error on a read, or
    // failed a write.
    bool ended() const;
    std::string violation() const;

private:
    BoundedStream(_mailstream_low *inner, ResponseLimits limits);

    friend struct BoundedStreamDriver;
    _mailstream_low *m_inner;
    mutable std::mutex m_mutex; // guards the meter's verdict, read from other threads
    ResponseMeter m_meter;
    bool m_ended = false;
};

} // namespace imapkit
