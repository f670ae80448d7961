// Sessions against a real Dovecot on loopback: TLS from the first byte and
// STARTTLS, logging in, selecting the fixture folders, certificate checks,
// and the connection limit.
#include "imapkit/LoginOperation.h"
#include "imapkit/SelectOperation.h"
#include "imapkit/Session.h"

#include "support/imap/DovecotServer.h"
#include "support/imap/MainThreadExecutor.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

using namespace imapkit;
using namespace orvanta::test;

namespace {

// Used in the names of the parameterized tests, where GoogleTest accepts only letters, digits and
// underscores.
std::string nameOf(ConnectionType type)
{
    return type == ConnectionType::TLS ? "TLS" : "StartTLS";
}

// One Dovecot per suite (and so per test process, as CTest runs each test
// in its own).
template<DovecotServer::Certificate certificate> class WithDovecot {
protected:
    // Called from the fixture's SetUpTestSuite, so it runs once before the first test. A failed
    // start leaves its reason in startError, and the fixtures' SetUp checks that before a test
    // goes on.
    static void startServer()
    {
        server = std::make_unique<DovecotServer>(certificate);
        if (!server->start())
            startError = server->error().toStdString();
    }
    static void stopServer() { server.reset(); }

    // Returned by value, so a test can change the host, password or connection limit without
    // touching the settings of another test.
    SessionConfiguration configuration(ConnectionType type) const
    {
        SessionConfiguration configuration = server->configuration(type);
        configuration.callbackExecutor = mainThreadExecutor();
        return configuration;
    }

    // Static members of a template exist once per certificate kind, so the trusted, other-host and
    // self-signed suites each have their own server and error text.
    static inline std::unique_ptr<DovecotServer> server;
    static inline std::string startError;
};

// Each test runs twice against the same server, once over TLS and once over STARTTLS. WithDovecot
// is not itself a GoogleTest fixture, which lets it be combined with TestWithParam here.
class TrustedDovecot : public WithDovecot<DovecotServer::Certificate::Trusted>,
                       public testing::TestWithParam<ConnectionType> {
protected:
    static void SetUpTestSuite() { startServer(); }
    static void TearDownTestSuite() { stopServer(); }
    void SetUp() override { ASSERT_TRUE(startError.empty()) << startError; }
};

} // namespace

TEST_P(TrustedDovecot, AcceptsTheCertificateByHostNameAndByAddress)
{
    // The certificate names both; an address is checked against its
    // addresses, and is never sent as the server name.
    for (const char *host : { "localhost", "127.0.0.1" }) {
        SessionConfiguration settings = configuration(GetParam());
        settings.hostname = host;
        // A new session for each host, so that the second name goes through a handshake and
        // certificate check of its own.
        Session session(settings);
        const auto login = outcomeOf<void>(session.loginOperation());
        ASSERT_TRUE(login.has_value()) << host;
        EXPECT_TRUE(login->ok()) << host << ": " << login->error().description;
    }
}

TEST_P(TrustedDovecot, LogsInAndSelectsTheFixtureFolders)
{
    Session session(configuration(GetParam()));

    const auto login = outcomeOf<void>(session.loginOperation());
    ASSERT_TRUE(login.has_value());
    ASSERT_TRUE(login->ok()) << login->error().description << "\n" << server->log().toStdString();

    const struct {
        const char *folder;
        std::uint32_t messages;
    } folders[] = { { "INBOX", DovecotServer::inboxMessageCount }, { DovecotServer::bigFolder, 1 } };
    // outcomeOf gives the result before the next operation is made, so the operations run one
    // after another. The count of one connection after the loop depends on that.
    for (const auto &folder : folders) {
        const auto selected = outcomeOf<FolderInfo>(session.selectOperation(folder.folder));
        ASSERT_TRUE(selected.has_value()) << folder.folder;
        ASSERT_TRUE(selected->ok()) << selected->error().description;
        EXPECT_EQ(selected->value().messageCount, folder.messages) << folder.folder;
        // Holds because the messages of a folder have UIDs from 1 without gaps: the big folder's
        // one message has UID 1, so the next is 2. A folder from which something had been expunged
        // would not satisfy this.
        EXPECT_EQ(selected->value().uidNext, folder.messages + 1) << folder.folder;
        // IMAP defines UIDVALIDITY as a non-zero number, so 0 would mean that the value was never
        // read from the server's answer.
        EXPECT_NE(selected->value().uidValidity, 0u) << folder.folder;
    }
    // Both selects reused the connection the login opened.
    EXPECT_EQ(connectionsTo(server->port(GetParam())), 1);
}

TEST_P(TrustedDovecot, AWrongPasswordIsAnAuthenticationError)
{
    SessionConfiguration settings = configuration(GetParam());
    settings.password = "not-the-password";
    Session session(settings);

    const auto login = outcomeOf<void>(session.loginOperation());
    ASSERT_TRUE(login.has_value());
    ASSERT_FALSE(login->ok());
    EXPECT_EQ(login->error().code, ErrorCode::AuthenticationFailed) << login->error().description;
    EXPECT_EQ(login->error().category(), ErrorCategory::Authentication);
    // Descriptions end up in logs and on screen, so the password must not be quoted in them.
    EXPECT_EQ(login->error().description.find("not-the-password"), std::string::npos);
}

TEST_P(TrustedDovecot, AFolderThatDoesNotExistIsRefusedByTheServer)
{
    // No login comes first: a select on a new session has to connect and log in by itself. The
    // error must then come from the select, in the Server category, and not from authentication.
    Session session(configuration(GetParam()));
    const auto selected = outcomeOf<FolderInfo>(session.selectOperation("No such folder"));
    ASSERT_TRUE(selected.has_value());
    ASSERT_FALSE(selected->ok());
    EXPECT_EQ(selected->error().category(), ErrorCategory::Server) << selected->error().description;
}

TEST_P(TrustedDovecot, UsesUpToTheConfiguredNumberOfConnections)
{
    // Whether the second worker gets its operation before the first is done
    // is up to the scheduler; over rounds of two operations at once it must
    // open its connection, and the count must never pass the limit.
    for (const std::uint32_t limit : { 1u, 2u }) {
        SessionConfiguration settings = configuration(GetParam());
        settings.maximumConnections = limit;
        Session session(settings);
        // The highest count seen so far, which also ends the rounds early. With a limit of 1 the
        // first round is normally enough; with 2, rounds go on until both connections have been
        // seen together, ten at most.
        int most = 0;
        for (int round = 0; round < 10 && most < int(limit); ++round) {
            // Both are written by reference from the callbacks and live for one round, so the
            // round must wait for both results before it ends.
            std::optional<Result<FolderInfo>> inbox, big;
            session.selectOperation("INBOX")->start([&](const Result<FolderInfo> &r) { inbox = r; });
            session.selectOperation(DovecotServer::bigFolder)->start([&](const Result<FolderInfo> &r) { big = r; });
            ASSERT_TRUE(waitFor([&] { return inbox && big; }, std::chrono::seconds(60)));
            // When inbox succeeded, the failure must be in big, so the message takes the error
            // from whichever of the two has one.
            ASSERT_TRUE(inbox->ok() && big->ok()) << (inbox->ok() ? big : inbox)->error().description;
            // Counted by port and not by session, which works because a test here keeps one
            // Session alive at a time.
            const int open = connectionsTo(server->port(GetParam()));
            EXPECT_LE(open, int(limit));
            most = std::max(most, open);
        }
        EXPECT_EQ(most, int(limit));
    }
}

// The last argument replaces GoogleTest's numbered suffixes, so a test is listed with /TLS or
// /StartTLS at its end.
INSTANTIATE_TEST_SUITE_P(Connections, TrustedDovecot, testing::Values(ConnectionType::TLS, ConnectionType::StartTLS),
    [](const auto &info) { return nameOf(info.param); });

namespace {

// (connection type, whether the session allows an invalid certificate)
using CertificateCase = std::tuple<ConnectionType, bool>;

// The base depends on the template parameter, so its members are found only through this-> or a
// qualified name; a bare startError would not compile.
template<DovecotServer::Certificate certificate>
class UntrustedDovecot : public WithDovecot<certificate>, public testing::TestWithParam<CertificateCase> {
protected:
    static void SetUpTestSuite() { WithDovecot<certificate>::startServer(); }
    static void TearDownTestSuite() { WithDovecot<certificate>::stopServer(); }
    void SetUp() override { ASSERT_TRUE(this->startError.empty()) << this->startError; }

    // The shared body of both certificate suites. With the certificate allowed, the login has to
    // succeed. Otherwise it must fail in the TLS category, name the host in its description, and
    // leave no login in the server's log. An ASSERT_ in here returns from check() only, so a test
    // should do nothing after calling it.
    void check()
    {
        const auto [type, allowed] = this->GetParam();
        SessionConfiguration settings = this->configuration(type);
        settings.allowsInvalidCertificate = allowed;
        Session session(settings);
        // The log belongs to the whole suite, and a case that allows the certificate logs the same
        // user in. Searching from this position keeps such an earlier login from failing a refused
        // case.
        const qsizetype logMark = this->server->log().size();
        const auto login = outcomeOf<void>(session.loginOperation());
        ASSERT_TRUE(login.has_value());
        if (allowed) {
            EXPECT_TRUE(login->ok()) << login->error().description;
            return;
        }
        ASSERT_FALSE(login->ok());
        EXPECT_EQ(login->error().code, ErrorCode::CertificateNotTrusted) << login->error().description;
        EXPECT_EQ(login->error().category(), ErrorCategory::TLS);
        EXPECT_NE(login->error().description.find("localhost"), std::string::npos) << login->error().description;
        // Refused before the password was sent.
        EXPECT_FALSE(this->server->log().mid(logMark).contains("Login: user=<tester>"));
    }
};

// TEST_P needs a plain class name, so each certificate kind gets a class of its own, and with it a
// separate server.
class CertificateForAnotherHost : public UntrustedDovecot<DovecotServer::Certificate::OtherHost> { };

class SelfSignedCertificate : public UntrustedDovecot<DovecotServer::Certificate::SelfSigned> { };

// Joins both parameters into one suffix: (TLS, true) becomes TLS_Allowed and (StartTLS, false)
// becomes StartTLS_Checked. The names must differ within a suite, or GoogleTest rejects them.
std::string certificateCaseName(const testing::TestParamInfo<CertificateCase> &info)
{
    return nameOf(std::get<0>(info.param)) + (std::get<1>(info.param) ? "_Allowed" : "_Checked");
}

// Two connection types times two settings give four cases for each of the two suites.
const auto certificateCases
    = testing::Combine(testing::Values(ConnectionType::TLS, ConnectionType::StartTLS), testing::Bool());

} // namespace

TEST_P(CertificateForAnotherHost, IsRefusedUnlessAllowed)
{
    check();
}

TEST_P(SelfSignedCertificate, IsRefusedUnlessAllowed)
{
    check();
}

INSTANTIATE_TEST_SUITE_P(Cases, CertificateForAnotherHost, certificateCases, certificateCaseName);
INSTANTIATE_TEST_SUITE_P(Cases, SelfSignedCertificate, certificateCases, certificateCaseName);
