#pragma once

#include "Base/Dispatch/CancelHandle.h"
#include "Base/Dispatch/TimeSource.h"

#include <QAnimationDriver>

namespace orvanta {

// Drives the main thread's Qt animations (fades, pulses) from the process
// time source instead of the wall clock: a frame every 16 ms of its time, so
// under a virtual clock animations advance only when the clock does. Qt
// starts the driver for a new animation on the next turn of the event loop,
// so events must be processed before the clock is advanced.
class AnimationDriver : public QAnimationDriver {
public:
    // Installs the driver for the main thread's animations, once; call on the
    // main thread after the application object exists.
    static void installOnMainThread();

    qint64 elapsed() const override;

protected:
    void start() override;
    void stop() override;

private:
    AnimationDriver() = default;
    void scheduleFrame();

    Instant m_startedAt {};
    CancelHandle m_frame;
    quint64 m_frameNumber = 0;
};

} // namespace orvanta
