#pragma once

#include "Base/Dispatch/WorkQueue.h"

#include <QString>
#include <QStringView>

#include <chrono>
#include <optional>

namespace orvanta {

// The nine named serial queues of the library. Stores, sync engines and
// workers do not make queues of their own: they name one of these, and every
// part of the process that names the same case gets the same WorkQueue,
// created on first use (from any thread) and kept for the life of the process.
// Work that shares a queue is serialised with everything else on it.
//
// | case       | raw value    | name()             |
// |------------|--------------|--------------------|
// | MailSearch | "mailSearch" | "mailSearchSerial" |
// | Contact    | "contact"    | "contactSerial"    |
// | History    | "history"    | "historySerial"    |
// | Sync       | "sync"       | "syncSerialQueue"  |
// | MailSync   | "mailSync"   | "mailSyncSerial"   |
// | Commit     | "commit"     | "commitSerial"     |
// | Analytics  | "analytics"  | "analyticsSerial"  |
// | Tabs       | "tabs"       | "tabsSerial"       |
// | Lock       | "lock"       | "lockQueue"        |
//
// Lock is used only through queue().sync(): a mutual-exclusion lock for small
// shared flags. Code already running on it never submits to it again.
class Queue {
public:
    enum Case : quint8 { MailSearch, Contact, History, Sync, MailSync, Commit, Analytics, Tabs, Lock };
    static constexpr int count = 9;

    constexpr Queue(Case value) // NOLINT: a case is a Queue
        : m_case(value)
    {
    }

    // The case's position in declaration order, 0 to 8; also its hash.
    constexpr Case value() const { return m_case; }

    WorkQueue &queue() const;
    // The name of a scheduler built on this queue.
    QString name() const;
    QString rawValue() const;
    // The label of the queue's thread, for diagnostics.
    QString label() const;

    // The case with this raw value, exactly (case matters); none otherwise.
    static std::optional<Queue> fromRawValue(QStringView rawValue);

    // Ends the queue threads at exit; called when the application object is
    // destroyed, so that no queue runs while static objects are destroyed.
    // Every block submitted before runs, and so does what those blocks hand
    // to any queue or pool while the queues stop (the pools of Dispatch.h
    // settle and stop with them); delayed blocks not yet due are dropped.
    // A queue that has stopped refuses what it is handed (WorkQueue). Waits at most cap in all, then logs each queue
    // still busy with how many blocks it leaves, and returns. The first call is the only one that does anything. A
    // queue counts as stopped only once its thread has also destroyed its thread-local objects (its store connections),
    // which QThread::wait() does not wait for.
    static void stopAll(std::chrono::milliseconds cap = std::chrono::seconds(5));

    friend constexpr bool operator==(Queue a, Queue b) { return a.m_case == b.m_case; }

private:
    Case m_case;
};

inline size_t qHash(Queue queue, size_t seed = 0)
{
    return ::qHash(int(queue.value()), seed);
}

// Logs a critical message when the caller is not running on queue: a cheap
// check for entry points whose state belongs to one queue.
void assertOnQueue(Queue queue);

} // namespace orvanta
