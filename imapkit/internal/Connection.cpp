/*
 * Drives one IMAP connection through libetpan: it connects, secures, logs in, selects folders, and
 * turns libetpan's codes into Errors. open() comes first; m_imap is set only while a session
 * exists, and the commands rely on it. Failures go through failure(), which closes the connection
 * unless the server merely refused a command, so m_imap may be null after any error. interrupt()
 * stops a blocked call: it sets a flag and wakes the socket, and the blocked call then reports
 * Cancelled. m_ioMutex guards the descriptor and scripted stream that interrupt() acts on, which
 * must be forgotten before they are closed.
 */
#include "imapkit/internal/Connection.h"

#include "imapkit/CertificateVerifier.h"
#include "imapkit/internal/BoundedStream.h"

#include <libetpan/libetpan.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

namespace imapkit {

namespace {

constexpr std::size_t streamBufferSize = 8192;
// Bounds how much of the server's own text goes into an error message.
constexpr std::size_t maximumServerTextLength = 300;

Error cancelled()
{
    return Error { ErrorCode::Cancelled, "The operation was cancelled." };
}

bool isAddressLiteral(const std::string &host)
{
    // Large enough for either family, an IPv6 address being the longer one.
    unsigned char buffer[sizeof(in6_addr)];
    return inet_pton(AF_INET, host.c_str(), buffer) == 1 || inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

// A line break or NUL in a command argument would let it say more than one
// command; the server never needs them in names or passwords.
bool isSafeArgument(const std::string &text)
{
    for (char c : text) {
        if (c == '\r' || c == '\n' || c == '\0')
            return false;
    }
    return true;
}

// Called back by libetpan while secure() opens the TLS stream; data points to the host name string
// that secure() keeps alive during that call.
void setServerName(mailstream_ssl_context *context, void *data)
{
    const auto *host = static_cast<const std::string *>(data);
    // Server name indication carries host names only, never addresses.
    if (!host->empty() && !isAddressLiteral(*host))
        mailstream_ssl_set_server_name(context, const_cast<char *>(host->c_str()));
}

std::vector<std::string> certificateChain(mailstream_low *low)
{
    std::vector<std::string> chain;
    carray *certificates = mailstream_low_get_certificate_chain(low);
    if (!certificates)
        return chain;
    for (unsigned i = 0; i < carray_count(certificates); ++i) {
        // Each certificate is copied and then freed here, as is the array afterwards. Without any
        // array the chain is returned empty, and the verifier has to judge that.
        auto *der = static_cast<MMAPString *>(carray_get(certificates, i));
        chain.emplace_back(der->str, der->len);
        mmap_string_free(der);
    }
    carray_free(certificates);
    return chain;
}

} // namespace

// The event descriptor must not block: clearInterrupt() reads it even when no interrupt is
// pending.
Connection::Connection(const SessionConfiguration &configuration)
    : m_configuration(configuration)
    , m_wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

Connection::~Connection()
{
    close();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

// Called before the streams are closed. Otherwise interrupt() could shut down a descriptor number
// that the system has already given to something else.
void Connection::forgetIO()
{
    std::lock_guard lock(m_ioMutex);
    m_fd = -1;
    m_scriptedStream = nullptr;
}

// Forgets the descriptor, then closes it, in that order for the same reason as forgetIO(). With fd
// -1 it closes nothing and only forgets the second descriptor, for a caller whose stream does the
// closing.
void Connection::closeSocket(int fd, int forgotten)
{
    {
        std::lock_guard lock(m_ioMutex);
        if (m_fd == fd || m_fd == forgotten)
            m_fd = -1;
    }
    if (fd >= 0)
        ::close(fd);
}

// Can be called repeatedly: without a session only the selected folder is cleared. Any pointer
// into m_imap, such as the server's last response, is invalid afterwards.
void Connection::close()
{
    m_selected.clear();
    if (!m_imap)
        return;
    forgetIO();
    // No LOGOUT: closing must not wait on a server that may be gone or hostile.
    if (m_imap->imap_stream) {
        mailstream_close(m_imap->imap_stream);
        // Closing the stream freed every layer below it. The pointer must be cleared, since
        // mailimap_free would send LOGOUT over a stream that is still attached.
        m_imap->imap_stream = nullptr;
    }
    mailimap_free(m_imap);
    m_imap = nullptr;
}

// Meant to be called while another thread is blocked in this connection. The event wakes the poll
// in connectSocket(); the shutdown wakes later reads and writes. The descriptor is shut down but
// not closed, because the blocked thread still uses it and closes it itself.
void Connection::interrupt()
{
    std::lock_guard lock(m_ioMutex);
    m_interrupted = true;
    if (m_wakeFd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
    }
    if (m_fd >= 0)
        ::shutdown(m_fd, SHUT_RDWR); // wakes a blocked read, write or TLS handshake
    else if (m_scriptedStream)
        mailstream_low_cancel(m_scriptedStream);
}

void Connection::awaitMoreAnswers(std::size_t count)
{
    if (!m_imap || !m_imap->imap_stream)
        return;
    if (BoundedStream *bounded = BoundedStream::of(mailstream_get_low(m_imap->imap_stream)))
        bounded->awaitMoreAnswers(count);
}

void Connection::clearInterrupt()
{
    std::lock_guard lock(m_ioMutex);
    m_interrupted = false;
    std::uint64_t count = 0;
    // One read sets the counter back to zero however many interrupts were added. An event left
    // behind would make the next connectSocket() give up at its first poll.
    [[maybe_unused]] const ssize_t drained = ::read(m_wakeFd, &count, sizeof count);
}

// Makes the last response fit for a one-line message: each control character becomes a space, so
// "a\r\nb" turns into "a  b". The cast to unsigned char lets bytes from 0x80 up, as in UTF-8 text,
// pass unchanged.
std::string Connection::serverText() const
{
    if (!m_imap || !m_imap->imap_response)
        return {};
    std::string text;
    for (const char *c = m_imap->imap_response; *c && text.size() < maximumServerTextLength; ++c)
        text += (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7f) ? ' ' : *c;
    return text;
}

bool Connection::responseCodeIs(const char *atom) const
{
    // libetpan keeps the code of the last reply that carried one it does not
    // know itself, such as RFC 5530's.
    const mailimap_response_info *info = m_imap ? m_imap->imap_response_info : nullptr;
    return info && info->rsp_atom && strcasecmp(info->rsp_atom, atom) == 0;
}

Error Connection::streamFailure(const std::string &what) const
{
    // Checked first because an interrupt shuts the socket down, which looks like a lost connection
    // from here.
    if (m_interrupted)
        return cancelled();
    if (m_imap && m_imap->imap_stream) {
        if (BoundedStream *bounded = BoundedStream::of(mailstream_get_low(m_imap->imap_stream));
            bounded && bounded->exceeded()) {
            return Error { ErrorCode::ResponseTooLarge,
                "The server " + m_configuration.hostname + " sent " + bounded->violation() + "." };
        } else if (bounded && bounded->timedOut()) {
            return Error { ErrorCode::TimedOut,
                "The server " + m_configuration.hostname + " was too slow (" + bounded->violation() + ")." };
        }
    }
    return Error { ErrorCode::ConnectionLost,
        "The connection to " + m_configuration.hostname + " was lost (" + what + ")." };
}

// Tells a reply that was cut off from one that arrived but makes no sense: libetpan can report
// both as a parse error.
bool Connection::streamEnded() const
{
    if (!m_imap || !m_imap->imap_stream)
        return false;
    const BoundedStream *bounded = BoundedStream::of(mailstream_get_low(m_imap->imap_stream));
    return bounded && (bounded->ended() || bounded->exceeded() || bounded->timedOut());
}

// Builds the Error for a libetpan code and then decides whether the connection survives. The
// messages quote serverText(), which reads m_imap, so they must be complete before close().
// Callers must not use m_imap afterwards without checking it.
Error Connection::failure(int code, const std::string &command)
{
    Error error;
    bool keepOpen = false;
    switch (code) {
    case MAILIMAP_ERROR_STREAM:
        error = streamFailure("while waiting for the reply to " + command);
        break;
    case MAILIMAP_ERROR_FATAL:
        error = Error { ErrorCode::ConnectionLost,
            "The server " + m_configuration.hostname + " ended the session: " + serverText() };
        break;
    case MAILIMAP_ERROR_PARSE:
        // A reply cut short by the end of the connection is a lost connection.
        if (streamEnded())
            error = streamFailure("in the reply to " + command);
        else
            error = Error { ErrorCode::ParseFailed,
                "The reply of " + m_configuration.hostname + " to " + command + " cannot be read." };
        break;
    case MAILIMAP_ERROR_LOGIN:
        error = Error { ErrorCode::AuthenticationFailed,
            "The server " + m_configuration.hostname + " refused the user name or password: " + serverText() };
        break;
    case MAILIMAP_ERROR_STARTTLS:
        error = Error { ErrorCode::StartTLSRefused,
            "The server " + m_configuration.hostname + " refused to start TLS: " + serverText() };
        break;
    case MAILIMAP_ERROR_SELECT:
    case MAILIMAP_ERROR_EXAMINE:
    case MAILIMAP_ERROR_LIST:
    case MAILIMAP_ERROR_FETCH:
    case MAILIMAP_ERROR_UID_FETCH:
        // The server said NO; the conversation itself is fine.
        keepOpen = true;
        error = Error { ErrorCode::CommandFailed,
            "The server " + m_configuration.hostname + " refused " + command + ": " + serverText() };
        break;
    case MAILIMAP_ERROR_PROTOCOL:
        // A BAD reply or one for another tag: we no longer know where we are.
        error = Error { ErrorCode::CommandFailed,
            "The server " + m_configuration.hostname + " rejected " + command + ": " + serverText() };
        break;
    default:
        error = Error { ErrorCode::ParseFailed,
            "The exchange with " + m_configuration.hostname + " failed at " + command + " (libetpan error "
                + std::to_string(code) + ")." };
        break;
    }
    // An interrupt overrides whatever the code said. It also closes a connection that a plain
    // refusal would have kept, since its socket has been shut down.
    if (m_interrupted)
        error = cancelled();
    if (!keepOpen || m_interrupted)
        close();
    return error;
}

// Tries the addresses of the host in turn until one connects. On success the caller owns the
// descriptor, and m_fd still holds it so that interrupt() can reach it.
Result<int> Connection::connectSocket()
{
    const std::string &host = m_configuration.hostname;
    const std::string port = std::to_string(m_configuration.port);
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *addresses = nullptr;
    if (const int r = getaddrinfo(host.c_str(), port.c_str(), &hints, &addresses); r != 0)
        return Error { ErrorCode::ConnectionFailed,
            "The server " + host + " cannot be found (" + gai_strerror(r) + ")." };

    // One deadline for all addresses together: with a time-out of 30 s, a first address that takes
    // 12 s leaves 18 s for the rest.
    const auto deadline = std::chrono::steady_clock::now() + m_configuration.timeout;
    std::string lastError = "no address";
    int connected = -1;
    for (addrinfo *address = addresses; address && connected < 0; address = address->ai_next) {
        if (m_interrupted)
            break;
        const int fd
            = ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, address->ai_protocol);
        if (fd < 0) {
            lastError = std::strerror(errno);
            continue;
        }
        {
            // Made known before connecting, so that an interrupt can reach the socket from the
            // start.
            std::lock_guard lock(m_ioMutex);
            m_fd = fd;
        }
        int r = ::connect(fd, address->ai_addr, address->ai_addrlen);
        if (r < 0 && errno == EINPROGRESS) {
            const auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            // A connect in progress ends when the socket becomes writable; the second entry lets
            // interrupt() end the wait early. If the event descriptor could not be made it is -1,
            // which poll ignores.
            pollfd fds[2] = { { fd, POLLOUT, 0 }, { m_wakeFd, POLLIN, 0 } };
            // Clamped at zero because a negative time-out would make poll wait without limit. Once
            // the deadline has passed, this only looks at the present state.
            r = ::poll(fds, 2, int(std::max<std::int64_t>(0, left.count())));
            int socketError = 0;
            socklen_t length = sizeof socketError;
            if (r == 0) {
                errno = ETIMEDOUT;
                r = -1;
            } else if (r > 0 && !(fds[1].revents & POLLIN)) {
                // A failed connect also makes the socket writable; only SO_ERROR tells the two
                // apart, with 0 meaning connected.
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &socketError, &length);
                errno = socketError;
                r = socketError == 0 ? 0 : -1;
            } else {
                r = -1;
            }
        }
        if (r == 0 && !m_interrupted) {
            // libetpan's TLS handshake wants a blocking socket.
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            connected = fd;
        } else {
            // Taken before closeSocket(), whose own calls may change errno.
            lastError = std::strerror(errno);
            closeSocket(fd);
        }
    }
    freeaddrinfo(addresses);
    // The interrupt may come just after a connect succeeded, so a connected socket can still need
    // closing here.
    if (m_interrupted) {
        if (connected >= 0)
            closeSocket(connected);
        return cancelled();
    }
    if (connected < 0)
        return Error { ErrorCode::ConnectionFailed,
            "Cannot connect to " + host + " on port " + port + " (" + lastError + ")." };
    return connected;
}

// Takes over fd: on success the returned stream owns it, on failure it has been closed. Both
// open() and the STARTTLS upgrade use this.
Result<mailstream_low *> Connection::secure(int fd)
{
    const std::string &host = m_configuration.hostname;
    std::string serverName = host;
    mailstream_low *tls = mailstream_low_tls_open_with_callback_timeout(
        fd, m_configuration.timeout.count(), setServerName, &serverName);
    if (!tls) {
        closeSocket(fd);
        if (m_interrupted)
            return cancelled();
        return Error { ErrorCode::TLSHandshakeFailed, "A secure connection to " + host + " cannot be made." };
    }
    mailstream_low_set_timeout(tls, m_configuration.timeout.count());
    if (!m_configuration.allowsInvalidCertificate) {
        // Runs after the handshake, when the certificates are known, and before open() sends the
        // user name and password. A refused chain therefore ends the connection before the login.
        Result<void> trusted
            = CertificateVerifier::verify(certificateChain(tls), host, m_configuration.additionalTrustedCertificates);
        if (!trusted.ok()) {
            // The stream closes the descriptor itself, so here it is only forgotten. During a
            // STARTTLS upgrade m_fd is still the clear-text descriptor and stays as it is.
            closeSocket(-1, fd);
            mailstream_low_close(tls); // closes fd
            mailstream_low_free(tls);
            return trusted.error();
        }
    }
    return tls;
}

// Replaces the clear-text stream under the BoundedStream by a TLS stream on the same socket. Each
// error path closes the connection, so nothing can go on unencrypted after a failed upgrade.
Result<void> Connection::upgradeWithStartTLS()
{
    const int r = mailimap_starttls(m_imap);
    // Anything the server sent after its reply came in clear text and could
    // have been put there by someone in the middle (libetpan refuses it too).
    if (m_imap && m_imap->imap_stream && m_imap->imap_stream->read_buffer_len != 0) {
        close();
        return Error { ErrorCode::TLSHandshakeFailed,
            "The server " + m_configuration.hostname + " sent data before TLS began." };
    }
    if (r != MAILIMAP_NO_ERROR) // a BAD reply refuses just the same as NO
        return failure(r == MAILIMAP_ERROR_PROTOCOL ? MAILIMAP_ERROR_STARTTLS : r, "STARTTLS");
    if (m_configuration.streamFactory)
        return {}; // a scripted stream counts as secured already

    // TLS gets its own descriptor of the socket, so that each stream closes
    // only its own, whichever way this ends.
    BoundedStream *bounded = BoundedStream::of(mailstream_get_low(m_imap->imap_stream));
    const int plainFd = mailstream_low_get_fd(bounded->inner());
    // A duplicate has its own number but shares the socket, so closing one leaves the other
    // usable, while a shutdown through either affects both.
    const int tlsFd = ::fcntl(plainFd, F_DUPFD_CLOEXEC, 0);
    if (tlsFd < 0) {
        close();
        return Error { ErrorCode::TLSHandshakeFailed,
            "A secure connection to " + m_configuration.hostname + " cannot be made (" + std::strerror(errno) + ")." };
    }
    Result<mailstream_low *> tls = secure(tlsFd);
    if (!tls.ok()) {
        // secure() has closed the duplicate already; close() then releases the clear-text stream
        // and its descriptor.
        const Error error = m_interrupted ? cancelled() : tls.error();
        close();
        return error;
    }
    {
        // m_fd moves to the new descriptor before the old one is closed below, so that interrupt()
        // does not act on a stale number.
        std::lock_guard lock(m_ioMutex);
        m_fd = tlsFd;
    }
    bounded->replaceInner(tls.value()); // frees the clear-text stream, which leaves its descriptor open
    ::close(plainFd);
    return {};
}

// Goes from nothing to a logged-in session, or does nothing when one is open. An interrupt that
// has not been cleared makes it fail at once.
Result<void> Connection::open()
{
    if (m_imap)
        return {};
    if (m_interrupted)
        return cancelled();
    const std::string &host = m_configuration.hostname;
    if (!isSafeArgument(m_configuration.username) || !isSafeArgument(m_configuration.password))
        return Error { ErrorCode::AuthenticationFailed, "The user name or password holds a line break." };

    mailstream_low *inner = nullptr;
    if (m_configuration.streamFactory) {
        inner = m_configuration.streamFactory();
        if (!inner)
            return Error { ErrorCode::ConnectionFailed, "Cannot connect to " + host + "." };
        // A scripted stream has no socket of ours to shut down, so interrupt() cancels the stream
        // itself.
        std::lock_guard lock(m_ioMutex);
        m_scriptedStream = inner;
    } else {
        Result<int> fd = connectSocket();
        if (!fd.ok())
            return fd.error();
        if (m_configuration.connectionType == ConnectionType::TLS) {
            Result<mailstream_low *> tls = secure(fd.value());
            if (!tls.ok())
                return tls.error();
            inner = tls.value();
        } else {
            // For STARTTLS the conversation begins on the plain socket and is secured after the
            // greeting.
            inner = mailstream_low_socket_open(fd.value());
            if (!inner) {
                closeSocket(fd.value());
                return Error { ErrorCode::ConnectionFailed, "Cannot connect to " + host + " (out of memory)." };
            }
            mailstream_low_set_timeout(inner, m_configuration.timeout.count());
        }
    }

    // Each layer owns the one below: m_imap the buffered stream, that the BoundedStream, that the
    // inner stream.
    mailstream_low *bounded
        = BoundedStream::wrap(inner, m_configuration.limits, m_configuration.deadlines, m_configuration.clock);
    mailstream *stream = bounded ? mailstream_new(bounded, streamBufferSize) : nullptr;
    m_imap = stream ? mailimap_new(0, nullptr) : nullptr;
    if (!m_imap) {
        // Only the outermost layer that was made is released, as it takes those below along.
        // Releasing an inner one as well would free it twice.
        forgetIO();
        if (stream)
            mailstream_close(stream);
        else if (bounded)
            mailstream_low_close(bounded), mailstream_low_free(bounded);
        else
            mailstream_low_close(inner), mailstream_low_free(inner);
        return Error { ErrorCode::ConnectionFailed, "Cannot connect to " + host + " (out of memory)." };
    }

    const int greeting = mailimap_connect(m_imap, stream);
    // Two codes mean success: a server may greet a client as already logged in, in which case
    // LOGIN is left out below.
    if (greeting != MAILIMAP_NO_ERROR_AUTHENTICATED && greeting != MAILIMAP_NO_ERROR_NON_AUTHENTICATED) {
        if (greeting == MAILIMAP_ERROR_DONT_ACCEPT_CONNECTION) {
            close();
            return Error { ErrorCode::ConnectionFailed, "The server " + host + " does not accept connections." };
        }
        return failure(greeting, "the greeting");
    }

    if (m_configuration.connectionType == ConnectionType::StartTLS) {
        // A server that claims we are logged in already skips STARTTLS, and
        // with it the encryption: never go on in clear text.
        if (greeting == MAILIMAP_NO_ERROR_AUTHENTICATED) {
            close();
            return Error { ErrorCode::StartTLSRefused,
                "The server " + host + " skipped STARTTLS by logging in before encryption." };
        }
        if (Result<void> upgraded = upgradeWithStartTLS(); !upgraded.ok())
            return upgraded;
    }

    if (greeting == MAILIMAP_NO_ERROR_NON_AUTHENTICATED) {
        const int r = mailimap_login(m_imap, m_configuration.username.c_str(), m_configuration.password.c_str());
        // A BAD reply to LOGIN is reported as a refused login, not as a general command failure.
        // Either way failure() closes the connection.
        if (r != MAILIMAP_NO_ERROR)
            return failure(r == MAILIMAP_ERROR_PROTOCOL ? MAILIMAP_ERROR_LOGIN : r, "LOGIN");
    }
    return {};
}

// Selects the folder and returns its counters. A refusal leaves the connection open and is
// examined further, to tell a folder that does not exist from one that cannot be opened.
Result<FolderInfo> Connection::select(const std::string &folder)
{
    // Cleared before the command, because a failed SELECT leaves no folder selected on the server.
    // Keeping the old name would make ensureSelected() skip a SELECT that is needed.
    m_selected.clear();
    if (!m_imap)
        return Error { ErrorCode::ConnectionLost, "The connection to " + m_configuration.hostname + " is closed." };
    // No server can hold a folder of such a name.
    if (!isSafeArgument(folder))
        return Error { ErrorCode::FolderNotFound, "The folder name holds a line break." };
    const int r = mailimap_select(m_imap, folder.c_str());
    if (r != MAILIMAP_NO_ERROR) {
        // Read before failure() may close the connection and its reply.
        const bool nonexistent = r == MAILIMAP_ERROR_SELECT && responseCodeIs("NONEXISTENT");
        Error error = failure(r, "SELECT " + folder);
        // Goes on only after a plain refusal. An interrupt turns the same code into Cancelled, and
        // then the connection is closed and LIST cannot be sent.
        if (r != MAILIMAP_ERROR_SELECT || error.code != ErrorCode::CommandFailed)
            return error;
        if (nonexistent) {
            error.code = ErrorCode::FolderNotFound;
            return error;
        }
        // Not every server says why (RFC 5530's codes are optional): whether
        // it lists the folder tells a missing folder from a refusal.
        Result<bool> listed = lists(folder);
        // A refused LIST adds nothing, so the SELECT error stands; a lost connection or a
        // cancellation is reported instead of it.
        if (!listed.ok())
            return listed.error().code == ErrorCode::CommandFailed ? error : listed.error();
        // If the server refuses "Old" without a code and LIST does not return it, the result is
        // FolderNotFound; if LIST does return it, CommandFailed stays.
        if (!listed.value())
            error.code = ErrorCode::FolderNotFound;
        return error;
    }
    m_selected = folder;
    FolderInfo info;
    // Without selection data the FolderInfo keeps its default values.
    if (const mailimap_selection_info *selection = m_imap->imap_selection_info) {
        info.messageCount = selection->sel_exists;
        info.uidValidity = selection->sel_uidvalidity;
        info.uidNext = selection->sel_uidnext;
    }
    return info;
}

// Needs an open session, as m_imap is used unchecked. A failure other than a refusal closes the
// connection.
Result<bool> Connection::lists(const std::string &folder)
{
    clist *found = nullptr;
    const int r = mailimap_list(m_imap, "", folder.c_str(), &found);
    if (r != MAILIMAP_NO_ERROR)
        return failure(r, "LIST " + folder);
    // The name is a pattern: only the folder itself counts, not what its
    // wildcards match. INBOX is named in any case.
    const auto same = [&](const char *name) {
        // For the folder "a*" the server may also return "ab", which does not count. Names are
        // compared exactly, except that "inbox" and "INBOX" are the same folder.
        return name == folder || (strcasecmp(name, "INBOX") == 0 && strcasecmp(folder.c_str(), "INBOX") == 0);
    };
    bool listed = false;
    for (clistiter *at = found ? clist_begin(found) : nullptr; at; at = clist_next(at)) {
        const auto *entry = static_cast<const mailimap_mailbox_list *>(clist_content(at));
        listed = listed || (entry && entry->mb_name && same(entry->mb_name));
    }
    // The list and its entries belong to us, so they are freed only after the names have been
    // compared.
    if (found)
        mailimap_list_result_free(found);
    return listed;
}

// Saves a round trip when the folder is selected already: two calls in a row for one folder send
// one SELECT. An empty m_selected means that none is selected, so it must not match an empty name.
// The comparison is exact; another spelling of INBOX selects again.
Result<void> Connection::ensureSelected(const std::string &folder)
{
    if (m_imap && !m_selected.empty() && m_selected == folder)
        return {};
    Result<FolderInfo> selected = select(folder);
    if (!selected.ok())
        return selected.error();
    return {};
}

} // namespace imapkit
