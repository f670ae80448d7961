#pragma once

#include "Base/Dispatch/RandomSource.h"
#include "Base/Dispatch/TimeSource.h"

namespace orvanta::test {

// The time and random sources of a test process. Each is the system's until a
// test puts in a virtual clock or a scripted random source, and the system's
// again when that test ends, so tests can share a process: every test that
// wants virtual time starts from a clock of its own.
//
// installTestSources() goes in main(), before anything uses either source.
void installTestSources();

// Makes source the time source until the running test ends, and keeps it
// for the life of the process (it takes the source over). Refused (false)
// when something in this test already used the time source, or another was
// put in: work already scheduled would follow the wrong clock.
bool useTimeSource(TimeSource *source);
bool useRandomSource(RandomSource *source);
// What the running test put in, or the system's source.
RandomSource &currentRandomSource();

} // namespace orvanta::test
