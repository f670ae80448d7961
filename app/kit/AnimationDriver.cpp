/*
 * Advances Qt's animations through a chain of callbacks on the process time source. start() notes
 * the time and schedules a frame; each frame advances the animations and schedules the next while
 * the driver runs. The frame number names the newest frame, so an older callback does nothing.
 */
#include "kit/AnimationDriver.h"

#include "Base/Dispatch/ThreadContext.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>

namespace orvanta {

namespace {

constexpr Duration frameInterval = std::chrono::milliseconds(16);

} // namespace

void AnimationDriver::installOnMainThread()
{
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    static AnimationDriver *driver = [] {
        auto *made = new AnimationDriver; // lives as long as the process
        made->install();
        return made;
    }();
    Q_UNUSED(driver);
}

qint64 AnimationDriver::elapsed() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(TimeSource::instance().now() - m_startedAt).count();
}

void AnimationDriver::start()
{
    // Set before the base class starts, so that elapsed() already counts from this start.
    m_startedAt = TimeSource::instance().now();
    QAnimationDriver::start();
    scheduleFrame();
}

void AnimationDriver::stop()
{
    m_frame.cancel();
    m_frame = {};
    QAnimationDriver::stop();
}

void AnimationDriver::scheduleFrame()
{
    const quint64 frame = ++m_frameNumber;
    m_frame = TimeSource::instance().schedule(ThreadContext::main(), frameInterval, [this, frame] {
        if (!isRunning() || frame != m_frameNumber)
            return;
        // May end the last animation and so stop the driver, hence the second isRunning() test
        // below.
        advance();
        // A stop and start during the frame scheduled the next one already.
        if (isRunning() && frame == m_frameNumber)
            scheduleFrame();
    });
}

} // namespace orvanta
