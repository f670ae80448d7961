#pragma once

#include "imapkit/SessionConfiguration.h"

#include <condition_variable>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace orvanta::test {

// One side of a scripted IMAP conversation, played over an in-process
// libetpan stream in place of the network. The script is a list of lines:
//   "S: text"  the server sends text and CRLF (consecutive lines go out together)
//   "C: text"  the client must send exactly text and CRLF next
//   "CLOSE"    the server closes the connection: the client's next read gets
//              the end of the stream, or its next write fails
//   "WAIT"     the server says nothing until release() or the client cancels
// The test fails when the client sends anything else, reads while the script
// expects it to speak, or when the script was not played to the end by the
// time the ScriptedServer is destroyed.
class ScriptedServer {
public:
    explicit ScriptedServer(std::vector<std::string> script);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer &) = delete;
    ScriptedServer &operator=(const ScriptedServer &) = delete;

    // A new stream playing the script; the caller (the session) owns it.
    _mailstream_low *openStream();

    // A slow server: each read gets at most bytesPerRead bytes, and
    // beforeEachRead runs first (a test moves its clock there).
    void pace(std::size_t bytesPerRead, std::function<void()> beforeEachRead);

    bool waiting() const; // a read is held at a WAIT line
    void release(); // lets a held read go on past its WAIT line
    bool finished() const; // played to the end without a fault
    std::vector<std::string> faults() const;
    std::string remaining() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

// A stream factory that hands out the servers' streams in order, one per
// connection the session opens, from any thread; a connection beyond the
// list is a fault of the first server.
imapkit::StreamFactory streamsFrom(std::vector<ScriptedServer *> servers);

// A session of user "tester" at imap.example.test:993 over the servers'
// streams, its callbacks on the main thread.
imapkit::SessionConfiguration scriptedConfiguration(
    std::vector<ScriptedServer *> servers, const std::string &password = "pw");

// The lines of several script pieces, in order.
std::vector<std::string> script(std::initializer_list<std::vector<std::string>> pieces);

} // namespace orvanta::test
