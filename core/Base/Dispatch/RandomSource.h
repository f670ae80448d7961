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
    // The system's generator, whichever source is installed.
    static RandomSource &system();
    // Makes source the process-wide one and keeps it for the life of the
    // process. Refused (false, logged) once instance() has been used.
    static bool install(RandomSource *source);
};

// Draws from the process-wide source.
// A whole number of seconds drawn uniformly from 0 to x - 1, x being value
// truncated to an unsigned 32-bit integer; 0 when x is 0. The caller keeps
// value above -1 and below 2^32.
double jitter(double value);

// A whole number drawn uniformly from lower to upper - 1; lower when both are
// equal. lower > upper is a programming error and stops the process.
quint32 random(quint32 lower, quint32 upper);

} // namespace orvanta
