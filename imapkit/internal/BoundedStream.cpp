#include "imapkit/internal/BoundedStream.h"

#include <libetpan/libetpan.h>

#include <cstdlib>

namespace imapkit {

struct BoundedStreamDriver {
    static BoundedStream *self(mailstream_low *s) { return static_cast<BoundedStream *>(s->data); }

    static ssize_t read(mailstream_low *s, void *buf, size_t count)
    {
        BoundedStream *stream = self(s);
        const ssize_t n = mailstream_low_read(stream->m_inner, buf, count);
        std::lock_guard lock(stream->m_mutex);
        if (n <= 0) {
            stream->m_ended = true;
            // libetpan reads a literal until it has all of it or gets -1: an
            // end of stream in the middle (0) would make it spin forever.
            return -1;
        }
        if (!stream->m_meter.feed(static_cast<const char *>(buf), size_t(n)))
            return -1;
        return n;
    }

    static ssize_t write(mailstream_low *s, const void *buf, size_t count)
    {
        BoundedStream *stream = self(s);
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

BoundedStream::BoundedStream(mailstream_low *inner, ResponseLimits limits)
    : m_inner(inner)
    , m_meter(limits)
{
}

mailstream_low *BoundedStream::wrap(mailstream_low *inner, ResponseLimits limits)
{
    auto *stream = new BoundedStream(inner, limits);
    mailstream_low *low = mailstream_low_new(stream, &boundedDriver);
    if (!low) {
        delete stream;
        return nullptr;
    }
    return low;
}

BoundedStream *BoundedStream::of(mailstream_low *low)
{
    if (!low || low->driver != &boundedDriver)
        return nullptr;
    return static_cast<BoundedStream *>(low->data);
}

void BoundedStream::replaceInner(mailstream_low *inner)
{
    mailstream_low *old = m_inner;
    m_inner = inner;
    mailstream_low_free(old);
}

bool BoundedStream::exceeded() const
{
    std::lock_guard lock(m_mutex);
    return m_meter.exceeded();
}

bool BoundedStream::ended() const
{
    std::lock_guard lock(m_mutex);
    return m_ended;
}

std::string BoundedStream::violation() const
{
    std::lock_guard lock(m_mutex);
    return m_meter.violation();
}

} // namespace imapkit
