#pragma once

#include "Mail/Records/Thread.h"

#include <vector>

namespace orvanta {

// What a mail search publishes: threads that match its current text, from
// a plain service search (in the service's order) or one stored, resolved
// thread a realtime search found.
class MailSearchAction {
public:
    enum class Case { batch };

    static MailSearchAction batch(std::vector<Thread> threads) { return MailSearchAction(std::move(threads)); }

    Case kind() const { return Case::batch; }
    const std::vector<Thread> &threads() const { return m_threads; }

private:
    explicit MailSearchAction(std::vector<Thread> threads)
        : m_threads(std::move(threads))
    {
    }

    std::vector<Thread> m_threads;
};

} // namespace orvanta
