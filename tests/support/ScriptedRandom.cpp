/*
 * Answers draws from a queue of scripted values, then from a fallback once the queue is empty, and
 * records the bounds asked for. install() makes a source current and installed() finds it again,
 * so helpers need no reference. One mutex guards the queue, fallback, bounds and generator.
 */
#include "support/ScriptedRandom.h"

#include "support/TestSources.h"

#include <gtest/gtest.h>

namespace orvanta::test {

ScriptedRandom::ScriptedRandom(Fallback fallback)
    : m_fallback(fallback)
{
}

ScriptedRandom &ScriptedRandom::install(Fallback fallback)
{
    auto *random = new ScriptedRandom(fallback); // kept by the test sources
    if (!useRandomSource(random))
        ADD_FAILURE() << "The scripted random source must be installed before anything in the test uses the random "
                         "source";
    return *random;
}

ScriptedRandom &ScriptedRandom::installed()
{
    auto *random = dynamic_cast<ScriptedRandom *>(&currentRandomSource());
    if (!random) {
        ADD_FAILURE() << "No scripted random source was installed in this test";
        static ScriptedRandom *const spare = new ScriptedRandom(Fallback::Seeded); // keeps the caller going
        return *spare;
    }
    return *random;
}

quint32 ScriptedRandom::uniform(quint32 upperBound)
{
    std::lock_guard lock(m_mutex);
    // Recorded before the zero check: a bound of 0 appears in bounds() but uses up no scripted
    // value.
    m_bounds.push_back(upperBound);
    if (upperBound == 0)
        return 0;
    if (!m_script.empty()) {
        const quint32 value = m_script.front();
        m_script.pop_front();
        // With bound 5 a scripted 5 fails the test, yet it is used up and returned.
        if (value >= upperBound)
            ADD_FAILURE() << "Scripted draw " << value << " is not below the bound " << upperBound;
        return value;
    }
    switch (m_fallback) {
    case Fallback::Lowest:
        return 0;
    case Fallback::Highest:
        return upperBound - 1;
    case Fallback::Seeded:
        break;
    }
    // The distribution includes both ends: bound 6 draws from 0 to 5.
    return std::uniform_int_distribution<quint32>(0, upperBound - 1)(m_generator);
}

void ScriptedRandom::push(quint32 value)
{
    std::lock_guard lock(m_mutex);
    m_script.push_back(value);
}

void ScriptedRandom::setFallback(Fallback fallback)
{
    std::lock_guard lock(m_mutex);
    m_fallback = fallback;
}

std::vector<quint32> ScriptedRandom::bounds() const
{
    std::lock_guard lock(m_mutex);
    return m_bounds;
}

} // namespace orvanta::test
