/*
 * Implements a libetpan stream that sits on another one and turns oversized, slow or ended answers
 * into failed reads. libetpan calls the driver functions; each read checks the deadlines, waits on
 * the inner stream, then feeds the bytes to the meter and checks again. Writes start the clock of
 * a command, and the meter's count of completed answers stops or restarts it. The mutex guards the
 * verdicts and timing, and is released around the blocking inner calls so that other threads can
 * ask for the verdict meanwhile.
 */
#include "imapkit/internal/BoundedStream.h"

#include <libetpan/libetpan.h>

#include <algorithm>
#include <cstdlib>

namespace imapkit {

// The functions libetpan calls through the driver table. They are static members of a friend, so
// they fit C function pointers and still reach the private state.
struct BoundedStreamDriver {
    static BoundedStream *self(mailstream_low *s) { return static_cast<BoundedStream *>(s->data); }

    static ssize_t read(mailstream_low *s, void *buf, size_t count)
    {
        BoundedStream *stream = self(s);
        {
            std::lock_guard lock(stream->m_mutex);
            if (!stream->checkDeadlines(0))
                return -1;
            // Never wait for a byte past the command's deadline.
            if (stream->m_innerTimeout > 0)
                mailstream_low_set_timeout(stream->m_inner, std::min(stream->m_innerTimeout, stream->secondsLeft()));
        }
        const ssize_t n = mailstream_low_read(stream->m_inner, buf, count);
        std::lock_guard lock(stream->m_mutex);
        if (n <= 0) {
            stream->checkDeadlines(0); // a wait cut short by the deadline says so
            stream->m_ended = true;
            // libetpan reads a literal until it has all of it or gets -1: an
            // end of stream in the middle (0) would make it spin forever.
            return -1;
        }
        // The meter comes before the deadline check, which relies on its updated count of
        // completions. On failure the bytes are already in buf, but -1 keeps the caller from using
        // them.
        if (!stream->m_meter.feed(static_cast<const char *>(buf), size_t(n)))
            return -1;
        if (!stream->checkDeadlines(size_t(n)))
            return -1;
        return n;
    }

    static ssize_t write(mailstream_low *s, const void *buf, size_t count)
    {
        BoundedStream *stream = self(s);
        {
            // The clock starts before the bytes go out, so the time spent sending counts towards
            // the deadline.
            std::lock_guard lock(stream->m_mutex);
            stream->commandWritten();
        }
        const ssize_t n = mailstream_low_write(stream->m_inner, buf, count);
        if (n < 0) {
            std::lock_guard lock(stream->m_mutex);
            stream->m_ended = true;
        }
        return n;
    }

    static int close(mailstream_low *s) { return mailstream_low_close(self(s)->m_inner); }
    static int fd(mailstream_low *s) { return mailstream_low_get_fd(self(s)->m_inner); }

    static void free(mailstream_low *s)
    {
        // Frees the whole stack from here down. s goes last because the BoundedStream is reached
        // through its data field.
        BoundedStream *stream = self(s);
        mailstream_low_free(stream->m_inner);
        delete stream;
        std::free(s); // made with malloc by mailstream_low_new
    }

    static void cancel(mailstream_low *s) { mailstream_low_cancel(self(s)->m_inner); }
    static struct mailstream_cancel *getCancel(mailstream_low *s)
    {
        return mailstream_low_get_cancel(self(s)->m_inner);
    }
    static carray *chain(mailstream_low *s) { return mailstream_low_get_certificate_chain(self(s)->m_inner); }
};

namespace {

// Entries are matched by position, so their order must stay that of libetpan's driver struct. The
// address of this table also identifies the streams made here; see of().
mailstream_low_driver boundedDriver = {
    BoundedStreamDriver::read,
    BoundedStreamDriver::write,
    BoundedStreamDriver::close,
    BoundedStreamDriver::fd,
    BoundedStreamDriver::free,
    BoundedStreamDriver::cancel,
    BoundedStreamDriver::getCancel,
    BoundedStreamDriver::chain,
    nullptr,
    nullptr,
    nullptr,
};

} // namespace

// now() reads m_clock, so m_clock must stay declared before m_commandStart: members are
// initialised in the order of their declaration.
BoundedStream::BoundedStream(
    mailstream_low *inner, ResponseLimits limits, CommandDeadlines deadlines, DeadlineClock clock)
    : m_inner(inner)
    , m_meter(limits)
    , m_deadlines(deadlines)
    , m_clock(std::move(clock))
    , m_innerTimeout(long(mailstream_low_get_timeout(inner)))
    , m_commandStart(now())
{
}

BoundedStream::TimePoint BoundedStream::now() const
{
    return m_clock ? m_clock() : std::chrono::steady_clock::now();
}

void BoundedStream::awaitMoreAnswers(std::size_t count)
{
    std::lock_guard lock(m_mutex);
    m_moreAnswers += count;
}

void BoundedStream::commandWritten()
{
    if (!m_commandStart) {
        m_commandStart = now();
        m_rateMode = false;
    }
}

bool BoundedStream::checkDeadlines(std::size_t received)
{
    // A passed deadline is final: every later check fails too, and the first message is kept.
    if (!m_timeout.empty())
        return false;
    if (m_meter.completions() != m_completions) {
        // The answer is complete; what comes later belongs to the next command,
        // whose clock starts now when it was sent already.
        const std::size_t answered = m_meter.completions() - m_completions;
        // Completion is looked at before any deadline, so an answer that finishes late still
        // counts. With two more answers awaited and one completed, one remains and its clock
        // starts now; with none awaited, the clock stops until the next write.
        m_completions = m_meter.completions();
        m_rateMode = false;
        if (m_moreAnswers >= answered) {
            m_moreAnswers -= answered;
            m_commandStart = now();
        } else {
            m_moreAnswers = 0;
            m_commandStart.reset();
        }
        return true;
    }
    if (!m_commandStart)
        return true;
    const TimePoint at = now();
    // The first literal replaces the total deadline by the rate check for the rest of this answer.
    // Bytes up to this point do not count for the first window.
    if (!m_rateMode && m_meter.literalInAnswer()) {
        m_rateMode = true;
        m_windowStart = at;
        m_windowBytes = 0;
        return true;
    }
    if (m_rateMode) {
        m_windowBytes += received;
        if (at - m_windowStart < m_deadlines.window)
            return true;
        // Judged at the first check after the window has run out. With the defaults, 1024 bytes in
        // 30 s pass and open a new window, while 1023 fail.
        if (m_windowBytes < m_deadlines.minimumBytes) {
            m_timeout = "fewer than " + std::to_string(m_deadlines.minimumBytes) + " bytes in "
                + std::to_string(m_deadlines.window.count()) + " s";
            return false;
        }
        m_windowStart = at;
        m_windowBytes = 0;
        return true;
    }
    if (at - *m_commandStart >= m_deadlines.total) {
        m_timeout = "no complete answer in " + std::to_string(m_deadlines.total.count()) + " s";
        return false;
    }
    return true;
}

long BoundedStream::secondsLeft() const
{
    using std::chrono::ceil;
    using std::chrono::seconds;
    if (!m_commandStart)
        return m_innerTimeout;
    // Rounded up, so that the wait does not end just before the deadline: with 14.8 s left it is
    // 15. The lower bound covers a deadline reached since the last check.
    const TimePoint end = m_rateMode ? m_windowStart + m_deadlines.window : *m_commandStart + m_deadlines.total;
    return std::max<long>(1, long(ceil<seconds>(end - now()).count()));
}

mailstream_low *BoundedStream::wrap(
    mailstream_low *inner, ResponseLimits limits, CommandDeadlines deadlines, DeadlineClock clock)
{
    auto *stream = new BoundedStream(inner, limits, deadlines, std::move(clock));
    mailstream_low *low = mailstream_low_new(stream, &boundedDriver);
    // inner is not freed here: when wrap() returns null, it still belongs to the caller.
    if (!low) {
        delete stream;
        return nullptr;
    }
    return low;
}

BoundedStream *BoundedStream::of(mailstream_low *low)
{
    // Comparing the driver is what makes the cast below valid; the data of another driver's stream
    // is of another type.
    if (!low || low->driver != &boundedDriver)
        return nullptr;
    return static_cast<BoundedStream *>(low->data);
}

void BoundedStream::replaceInner(mailstream_low *inner)
{
    // Only the bottom of the stack changes. The meter, the clocks and the time-out read at
    // construction carry on, and the libetpan stream above keeps its pointer to this one.
    mailstream_low *old = m_inner;
    m_inner = inner;
    mailstream_low_free(old);
}

bool BoundedStream::exceeded() const
{
    std::lock_guard lock(m_mutex);
    return m_meter.exceeded();
}

bool BoundedStream::timedOut() const
{
    std::lock_guard lock(m_mutex);
    return !m_timeout.empty();
}

bool BoundedStream::ended() const
{
    std::lock_guard lock(m_mutex);
    return m_ended;
}

std::string BoundedStream::violation() const
{
    std::lock_guard lock(m_mutex);
    return m_timeout.empty() ? m_meter.violation() : m_timeout;
}

} // namespace imapkit
