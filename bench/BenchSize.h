#pragma once

#include <cstdlib>
#include <cstring>

namespace orvanta::bench {

// The full size of a benchmark, or the small one when ORVANTA_BENCH_SMALL=1
// (CI runs every benchmark once at a small size so none can rot).
inline long benchSize(long full, long small)
{
    const char *value = std::getenv("ORVANTA_BENCH_SMALL");
    return value && std::strcmp(value, "1") == 0 ? small : full;
}

} // namespace orvanta::bench
