#pragma once

#include <QtGlobal>

namespace orvanta {

// The process-wide source of random numbers for jitter and sampling. The real
// one draws from the system's generator; tests install a scripted one with
// install() before anything has used instance().
class RandomSource {
public:
    virtual ~RandomSource() = default;

    // A whole number from 0 to upperBound - 1, each equally likely; 0 when
    // upperBound is 0.
    virtual quint32 uniform(quint32 upperBound) = 0;

    static RandomSource &instance();
    // Makes source the process-wide one and keeps it for the life of the
    // process. Refused (false, logged) once instance() has been used.
    static bool install(RandomSource *source);
};

} // namespace orvanta
