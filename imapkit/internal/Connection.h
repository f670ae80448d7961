#pragma once

#include "imapkit/FolderInfo.h"
#include "imapkit/Result.h"
#include "imapkit/SessionConfiguration.h"

#include <atomic>
#include <mutex>
#include <string>

struct mailimap;
struct _mailstream_low;

namespace imapkit {

// One IMAP connection of a session, over libetpan. It belongs to one worker
// thread: every member but interrupt() is called there. It opens lazily
// (connect, secure, log in) and closes itself after any failure that leaves
// the conversation in an unknown state, so the next use starts afresh.
//
// STARTTLS never ends in a clear-text session: a refusal, a PREAUTH greeting
// or bytes sent after the reply fail the connection. Closing sends no
// LOGOUT, so it never waits on a server that may be gone or hostile. A
// command past its deadlines fails with TimedOut and closes the connection.
class Connection {
public:
    explicit Connection(const SessionConfiguration &configuration);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Connects, secures and logs in, unless already done.
    Result<void> open();
    bool isOpen() const { return m_imap != nullptr; }
    void close();

    // Selects a folder (named in IMAP's modified UTF-7) and reports it; a
    // refusal of a folder the server does not have is FolderNotFound.
    Result<FolderInfo> select(const std::string &folder);
    // Selects the folder unless it is the one selected.
    Result<void> ensureSelected(const std::string &folder);

    // The libetpan session of an open connection, for the operations.
    mailimap *imap() const { return m_imap; }
    // The error for a libetpan result of a command; closes the connection
    // unless the server merely refused the command.
    Error failure(int code, const std::string &command);

    // After sending `count` more commands behind the one whose answer comes
    // next: each answer gets its own deadlines.
    void awaitMoreAnswers(std::size_t count);

    // Any thread: makes whatever this connection waits for fail at once.
    void interrupt();
    // Between operations: forgets an interruption that was dealt with.
    void clearInterrupt();
    bool interrupted() const { return m_interrupted.load(); }

private:
    Result<int> connectSocket();
    Result<_mailstream_low *> secure(int fd);
    Result<void> upgradeWithStartTLS();
    Error streamFailure(const std::string &what) const;
    bool streamEnded() const;
    std::string serverText() const;
    // Whether the last reply carried this response code ("NONEXISTENT").
    bool responseCodeIs(const char *atom) const;
    // Whether the server lists the folder (a LIST of its name).
    Result<bool> lists(const std::string &folder);
    void forgetIO();
    // Closes fd (when not -1) after interrupt() stops reaching it, or only
    // stops reaching forgotten, which its stream is about to close.
    void closeSocket(int fd, int forgotten = -1);

    const SessionConfiguration &m_configuration;
    mailimap *m_imap = nullptr;
    std::string m_selected;

    // What interrupt() reaches from another thread.
    std::mutex m_ioMutex;
    int m_fd = -1;
    _mailstream_low *m_scriptedStream = nullptr;
    int m_wakeFd = -1;
    std::atomic<bool> m_interrupted = false;
};

} // namespace imapkit
