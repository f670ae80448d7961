#pragma once

// The service double, a configured core and an empty cards table, on virtual
// time; and a recorder of what a store publishes.

#include "Card.h"

#include "Base/Dispatch/Queue.h"
#include "support/ServiceDouble.h"
#include "support/VirtualClock.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <mutex>

namespace orvanta::test {

// Lines written from any thread, with the queue each came from.
class Events {
public:
    void add(const QString &line)
    {
        std::lock_guard lock(m_mutex);
        m_lines << line;
        m_onSync << Queue(Queue::Sync).queue().isCurrent();
        m_onContact << Queue(Queue::Contact).queue().isCurrent();
    }
    QStringList lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    // Whether every line so far came from the Sync (Contact) queue.
    bool allOnSync() const
    {
        std::lock_guard lock(m_mutex);
        return !m_onSync.contains(false);
    }
    bool allOnContact() const
    {
        std::lock_guard lock(m_mutex);
        return !m_onContact.contains(false);
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_lines;
    QList<bool> m_onSync;
    QList<bool> m_onContact;
};

class StoreFixture : public ::testing::Test {
protected:
    void SetUp() override;

    VirtualClock *clock = nullptr;
    ServiceDouble service;
};

// The category of the system log, where failed requests and refused writes are reported.
inline const QString systemCategory = QStringLiteral("orvanta.system");

} // namespace orvanta::test
