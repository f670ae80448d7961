#pragma once

#include "Mail/Stores/MailDispatcher.h"
#include "Observables/Disposable.h"

#include <mutex>
#include <vector>

namespace orvanta::test {

// Every commit the mail dispatcher announces while this lives, from whichever
// thread.
class DispatchedCommits {
public:
    DispatchedCommits()
    {
        m_subscription = MailDispatcher::sharedInstance().subscribe([this](const MailAction &action) {
            std::lock_guard lock(m_mutex);
            m_commits.push_back(action.commit);
        });
    }
    ~DispatchedCommits() { m_subscription.dispose(); }
    DispatchedCommits(const DispatchedCommits &) = delete;
    DispatchedCommits &operator=(const DispatchedCommits &) = delete;

    std::vector<Commit> commits() const
    {
        std::lock_guard lock(m_mutex);
        return m_commits;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_commits.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Commit> m_commits;
    Disposable m_subscription;
};

} // namespace orvanta::test
