/*
 * Plays a fixed conversation to a mail client through libetpan's stream driver functions, with no
 * socket behind them. Each stream points to a shared State, whose index `next` moves through the
 * script: write() checks the client's finished lines against it, and read() turns server lines
 * into bytes. A mismatch is kept as a fault and closes the conversation; the destructor reports
 * the faults, or else the lines left over, to GoogleTest. One mutex guards the state, since a read
 * may block on one thread while the test calls release() on another.
 */
#include "support/imap/ScriptedServer.h"

#include "support/imap/MainThreadExecutor.h"

#include <gtest/gtest.h>

#include <libetpan/libetpan.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace orvanta::test {

// Shared by the server object and its streams, so a stream freed late by the client still has a
// valid state.
struct ScriptedServer::State {
    std::vector<std::string> script;
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::size_t next = 0;
    std::string fromClient;
    std::string toClient;
    std::size_t toClientRead = 0; // bytes of toClient already read: a long reply is not moved at every read
    std::vector<std::string> faults;
    bool closed = false;
    bool waiting = false;
    bool released = false;
    bool cancelled = false;
    int streams = 0;
    std::size_t bytesPerRead = 0; // 0: as many as asked for
    std::function<void()> beforeEachRead;

    // False past the end of the script, so callers need no bounds check of their own.
    bool isKind(std::size_t index, const char *prefix) const
    {
        return index < script.size() && script[index].rfind(prefix, 0) == 0;
    }

    // The caller must hold the mutex. Once closed is set, later writes fail before any matching,
    // so one mismatch does not bring a string of others.
    void fault(std::string text)
    {
        faults.push_back(std::move(text));
        closed = true;
    }

    ssize_t write(const char *data, std::size_t size)
    {
        std::lock_guard lock(mutex);
        if (closed || cancelled)
            return -1;
        if (next < script.size() && script[next] == "CLOSE") {
            // The server went away while the client had nothing to say.
            ++next;
            closed = true;
            return -1;
        }
        // A write may stop in the middle of a line or hold several, so bytes gather here and only
        // lines ended by CRLF are matched. After "a1 NO" nothing is compared; "OP\r\n" then
        // completes "a1 NOOP", which matches the script line "C: a1 NOOP".
        fromClient.append(data, size);
        for (std::size_t end; (end = fromClient.find("\r\n")) != std::string::npos;) {
            const std::string line = fromClient.substr(0, end);
            fromClient.erase(0, end + 2);
            if (!isKind(next, "C: ")) {
                fault("the client sent \"" + line + "\" where the script has "
                    + (next < script.size() ? "\"" + script[next] + "\"" : "ended"));
                return -1;
            }
            if (script[next].substr(3) != line) {
                fault("the client sent \"" + line + "\" instead of \"" + script[next] + "\"");
                return -1;
            }
            ++next;
        }
        return ssize_t(size);
    }

    // Returns the number of bytes copied, 0 at the end of the stream, or -1 on a cancel or a
    // fault. The script moves on only when the previous reply has been read out.
    ssize_t read(char *buffer, std::size_t size)
    {
        std::unique_lock lock(mutex);
        // Runs with the mutex held, so the callback must not call the server's own methods, which
        // lock the same mutex.
        if (beforeEachRead)
            beforeEachRead();
        if (bytesPerRead > 0)
            size = std::min(size, bytesPerRead);
        while (toClient.empty()) {
            if (cancelled)
                return -1;
            // Server lines in a row become one reply: "S: a" and "S: b" give the 6 bytes
            // "a\r\nb\r\n".
            while (isKind(next, "S: "))
                toClient += script[next++].substr(3) + "\r\n";
            if (!toClient.empty())
                break;
            if (closed)
                return 0;
            if (next < script.size() && script[next] == "CLOSE") {
                ++next;
                closed = true;
                return 0;
            }
            if (next < script.size() && script[next] == "WAIT") {
                waiting = true;
                changed.notify_all();
                // Waiting gives up the mutex, so release() and cancel() can get in. A release()
                // that came before this line was reached is still set and ends the wait at once;
                // clearing it below makes the next WAIT line need a release of its own.
                changed.wait(lock, [this] { return released || cancelled; });
                waiting = false;
                released = false;
                // A cancelled wait passes its line too; the loop then sees cancelled and returns
                // -1.
                ++next;
                continue;
            }
            fault(next < script.size() ? "the client waits for the server where the script has \"" + script[next] + "\""
                                       : "the client reads past the end of the script");
            return -1;
        }
        // With 6 bytes pending and 4 allowed per read, the first read copies 4 and the second
        // min(4, 6 - 4) = 2, which empties the buffer.
        const std::size_t n = std::min(size, toClient.size() - toClientRead);
        std::memcpy(buffer, toClient.data() + toClientRead, n);
        toClientRead += n;
        if (toClientRead == toClient.size()) {
            toClient.clear();
            toClientRead = 0;
        }
        return ssize_t(n);
    }

    void cancel()
    {
        std::lock_guard lock(mutex);
        cancelled = true;
        changed.notify_all();
    }
};

namespace {

using State = ScriptedServer::State;

struct Stream {
    std::shared_ptr<State> state;
};

State &stateOf(mailstream_low *s)
{
    return *static_cast<Stream *>(s->data)->state;
}

ssize_t scriptedRead(mailstream_low *s, void *buf, size_t count)
{
    return stateOf(s).read(static_cast<char *>(buf), count);
}

ssize_t scriptedWrite(mailstream_low *s, const void *buf, size_t count)
{
    return stateOf(s).write(static_cast<const char *>(buf), count);
}

int scriptedClose(mailstream_low *)
{
    return 0;
}

int scriptedFd(mailstream_low *)
{
    return -1;
}

// Gives up this stream's share of the state, then frees the struct that mailstream_low_new()
// allocated with malloc.
void scriptedFree(mailstream_low *s)
{
    delete static_cast<Stream *>(s->data);
    std::free(s);
}

void scriptedCancel(mailstream_low *s)
{
    stateOf(s).cancel();
}

struct mailstream_cancel *scriptedGetCancel(mailstream_low *)
{
    return nullptr;
}

carray *scriptedChain(mailstream_low *)
{
    return nullptr;
}

// Entries are matched to libetpan's driver struct by position, so their order must stay.
mailstream_low_driver scriptedDriver = {
    scriptedRead,
    scriptedWrite,
    scriptedClose,
    scriptedFd,
    scriptedFree,
    scriptedCancel,
    scriptedGetCancel,
    scriptedChain,
    nullptr,
    nullptr,
    nullptr,
};

} // namespace

ScriptedServer::ScriptedServer(std::vector<std::string> script)
    : m_state(std::make_shared<State>())
{
    m_state->script = std::move(script);
}

ScriptedServer::~ScriptedServer()
{
    for (const std::string &fault : faults())
        ADD_FAILURE() << "scripted server: " << fault;
    // Left-over lines are reported only without a fault, since a fault by itself stops the script
    // early.
    if (faults().empty() && !finished())
        ADD_FAILURE() << "scripted server: the script was not played to the end; left: " << remaining();
}

_mailstream_low *ScriptedServer::openStream()
{
    {
        std::lock_guard lock(m_state->mutex);
        if (++m_state->streams > 1)
            m_state->fault("the client opened a second connection on a one-connection script");
    }
    return mailstream_low_new(new Stream { m_state }, &scriptedDriver);
}

void ScriptedServer::pace(std::size_t bytesPerRead, std::function<void()> beforeEachRead)
{
    std::lock_guard lock(m_state->mutex);
    m_state->bytesPerRead = bytesPerRead;
    m_state->beforeEachRead = std::move(beforeEachRead);
}

bool ScriptedServer::waiting() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->waiting;
}

void ScriptedServer::release()
{
    std::lock_guard lock(m_state->mutex);
    m_state->released = true;
    m_state->changed.notify_all();
}

bool ScriptedServer::finished() const
{
    std::lock_guard lock(m_state->mutex);
    // A client line still lacking its CRLF counts as unfinished, even when the script is used up.
    return m_state->faults.empty() && m_state->next == m_state->script.size() && m_state->fromClient.empty();
}

std::vector<std::string> ScriptedServer::faults() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->faults;
}

std::string ScriptedServer::remaining() const
{
    std::lock_guard lock(m_state->mutex);
    std::string text;
    for (std::size_t i = m_state->next; i < m_state->script.size(); ++i)
        text += "\n  " + m_state->script[i];
    if (!m_state->fromClient.empty())
        text += "\n  (unmatched from the client: \"" + m_state->fromClient + "\")";
    return text;
}

imapkit::StreamFactory streamsFrom(std::vector<ScriptedServer *> servers)
{
    // Copies of the factory share this counter, and it is atomic, so concurrent calls get
    // different servers.
    auto next = std::make_shared<std::atomic<std::size_t>>(0);
    return [servers = std::move(servers), next]() -> _mailstream_low * {
        const std::size_t index = (*next)++;
        if (index < servers.size())
            return servers[index]->openStream();
        // With two servers, the third call gets index 2 and comes here: one more stream on the
        // first server trips its connection count. The list must therefore not be empty.
        mailstream_low_free(servers.front()->openStream()); // records the fault
        return nullptr;
    };
}

imapkit::SessionConfiguration scriptedConfiguration(std::vector<ScriptedServer *> servers, const std::string &password)
{
    imapkit::SessionConfiguration configuration;
    configuration.hostname = "imap.example.test";
    configuration.port = 993;
    configuration.username = "tester";
    configuration.password = password;
    configuration.callbackExecutor = mainThreadExecutor();
    configuration.streamFactory = streamsFrom(std::move(servers));
    return configuration;
}

std::vector<std::string> script(std::initializer_list<std::vector<std::string>> pieces)
{
    std::vector<std::string> lines;
    for (const auto &piece : pieces)
        lines.insert(lines.end(), piece.begin(), piece.end());
    return lines;
}

} // namespace orvanta::test
