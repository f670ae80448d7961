#pragma once

#include "Base/Dispatch/RandomSource.h"

#include <deque>
#include <mutex>
#include <random>
#include <vector>

namespace orvanta::test {

// A random source whose draws the test decides. Install it at the start of a
// test, before anything in the test has used the random source; it is the
// source until the test ends. Scripted values are
// handed out first, in order (a value not below the bound asked for fails the
// test); after them every draw follows the fallback.
class ScriptedRandom final : public RandomSource {
public:
    enum class Fallback {
        Seeded, // a fixed-seed generator: varied but repeatable
        Lowest, // always 0
        Highest, // always the bound minus 1
    };

    static ScriptedRandom &install(Fallback fallback = Fallback::Seeded);
    // The one the running test installed; fails the test without one.
    static ScriptedRandom &installed();

    quint32 uniform(quint32 upperBound) override;

    void push(quint32 value);
    void setFallback(Fallback fallback);
    // Every bound asked for, in order.
    std::vector<quint32> bounds() const;

private:
    explicit ScriptedRandom(Fallback fallback);

    mutable std::mutex m_mutex;
    Fallback m_fallback;
    std::deque<quint32> m_script;
    std::vector<quint32> m_bounds;
    std::mt19937 m_generator { 20240101 };
};

} // namespace orvanta::test
