#pragma once

#include "Mail/Records/Thread.h"
#include "kit/ViewController.h"

#include <optional>

namespace orvanta {

// The content of a thread row's tracking pop-over: who read the thread's
// last tracked message and how often. Made under "Threads" /
// "tracksViewController" once that screen registers it; until then no row
// opens one.
class TracksViewController : public ViewController {
public:
    using ViewController::ViewController;

    // Keeps the thread the pop-over is about; the full pop-over also fills its
    // view from it.
    virtual void configure(const Thread &thread) { m_thread = thread; }
    const std::optional<Thread> &thread() const { return m_thread; }

    static QString storyboard() { return QStringLiteral("Threads"); }
    static QString identifier() { return QStringLiteral("tracksViewController"); }

private:
    std::optional<Thread> m_thread;
};

} // namespace orvanta
