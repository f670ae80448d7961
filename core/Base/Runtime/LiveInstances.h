#pragma once

#include <memory>
#include <mutex>
#include <vector>

namespace orvanta {

// The engines of one kind still alive, for the calls that reach every one
// (a wipe of the local store raising their cleared flags). Held weakly: an
// engine made later starts with nothing stale, so the list makes none.
// Any thread.
template<class Engine> class LiveInstances {
public:
    void add(const std::shared_ptr<Engine> &engine)
    {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_engines, [](const std::weak_ptr<Engine> &weak) { return weak.expired(); });
        m_engines.push_back(engine);
    }

    std::vector<std::shared_ptr<Engine>> alive() const
    {
        std::vector<std::shared_ptr<Engine>> result;
        std::lock_guard lock(m_mutex);
        for (const std::weak_ptr<Engine> &weak : m_engines) {
            if (std::shared_ptr<Engine> engine = weak.lock())
                result.push_back(std::move(engine));
        }
        return result;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::weak_ptr<Engine>> m_engines;
};

} // namespace orvanta
