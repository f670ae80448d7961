// The IMAP provider over the application's real session against a scripted
// server that refuses a flag fetch or the fetch of a confirmed message: the
// refusal fails the batch and leaves the thread as it was, where an absent
// answer would have deleted it, and the retry reads it.
#include "mailkit/OSXIMAPSession.h"

#include "Base/Dispatch/Queue.h"
#include "Mail/Providers/IMAPAccountProvider.h"
#include "Observables/Scheduler.h"

#include "support/IMAPProviderTable.h"
#include "support/QtPrinters.h"
#include "support/QueueWait.h"
#include "support/RemoteLogCapture.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"
#include "support/imap/ScriptedServer.h"

#include "imapkit/Error.h"
#include "imapkit/Session.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QSettings>

#include <string>

using namespace orvanta;
using namespace orvanta::test;

// Each case plays one scripted exchange up to a refusal. The refusal must log one batch failure,
// leave the stored table unchanged and keep the provider running. The last case also carries a
// script for the retry and goes on to check what that stores.
TEST(ProviderScripted, ARefusedFetchFailsTheBatchAndLeavesTheThreadForTheRetry)
{
    // The retry waits on this clock, so it cannot start until the test advances it.
    VirtualClock &clock = VirtualClock::install();
    QSettings(QStringLiteral("Orvanta"), QStringLiteral("Orvanta")).setValue(QStringLiteral("buildVersion"), 63);
    const auto configuration = TestCoreConfiguration::configure();

    // One thread a batch: the newest, t-utf7, whose one place is UID 1 of
    // "Entwürfe".
    const std::vector<std::string> loggedIn = { "S: * OK ready", "C: 1 LOGIN tester pw", "S: 1 OK Logged in" };
    // The folder name goes out in modified UTF-7: ü is U+00FC, whose 16 bits in base64 are APw,
    // set between & and -. The tag is 2 because the login took 1.
    const std::vector<std::string> selected
        = { "C: 2 SELECT \"Entw&APw-rfe\"", "S: * 1 EXISTS", "S: * OK [UIDVALIDITY 3] ok", "S: 2 OK Selected" };
    // The tag is a parameter because tags count up over the connection: 3 in the first pass, 5 in
    // the retry. Empty flags give FLAGS (), an unread message.
    const auto flagsOfUid1 = [](int tag, const char *flags) {
        const std::string t = std::to_string(tag);
        return std::vector<std::string> { "C: " + t + " UID FETCH 1 (UID FLAGS)",
            std::string("S: * 1 FETCH (UID 1 FLAGS (") + flags + "))", "S: " + t + " OK done" };
    };
    // The literal's 15 bytes are "Subject: Hi" with its CRLF (13) and the empty line that ends the
    // header (2). A changed subject needs a new count.
    const auto structureOfUid1 = [](int tag) {
        const std::string t = std::to_string(tag);
        return std::vector<std::string> { "C: " + t + " UID FETCH 1 (UID BODYSTRUCTURE BODY.PEEK[HEADER])",
            "S: * 1 FETCH (UID 1 BODYSTRUCTURE (\"TEXT\" \"PLAIN\" (\"CHARSET\" \"utf-8\") NIL NIL \"7BIT\" 5 1 NIL "
            "NIL NIL NIL) BODY[HEADER] {15}",
            "S: Subject: Hi", "S: ", "S: )", "S: " + t + " OK done" };
    };
    // The quoted text is the 5 octets the structure announces. The retry's script expects this
    // part to be asked for twice, under tags 7 and 8.
    const auto bodyOfUid1 = [](int tag) {
        const std::string t = std::to_string(tag);
        return std::vector<std::string> { "C: " + t + " UID FETCH 1 (UID BODY.PEEK[1])",
            "S: * 1 FETCH (UID 1 BODY[1] \"Hello\")", "S: " + t + " OK done" };
    };
    // retry: what the retry a second later says, ending with the next batch
    // (t-bad's check in INBOX) held; empty: the test ends before it.
    const struct {
        const char *name;
        std::vector<std::string> exchange;
        std::vector<std::string> retry;
    } cases[] = {
        { "a refused flag fetch",
            script({ selected, { "C: 3 UID FETCH 1 (UID FLAGS)", "S: 3 NO [SERVERBUG] Internal error" } }), {} },
        { "a folder the server will not open now",
            { "C: 2 SELECT \"Entw&APw-rfe\"", "S: 2 NO [UNAVAILABLE] Mailbox is being moved",
                "C: 3 LIST \"\" \"Entw&APw-rfe\"", "S: * LIST () \"/\" Entw&APw-rfe", "S: 3 OK done" },
            {} },
        { "a refused message fetch after its place was confirmed",
            script({ selected, flagsOfUid1(3, ""),
                { "C: 4 UID FETCH 1 (UID BODYSTRUCTURE BODY.PEEK[HEADER])", "S: 4 NO [SERVERBUG] Internal error" } }),
            script({ flagsOfUid1(5, "\\Seen"), structureOfUid1(6), bodyOfUid1(7), bodyOfUid1(8),
                { "C: 9 SELECT INBOX", "WAIT" } }) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RemoteLogCapture remote;
        // One script covers login, refusal and retry. In the last case the tags run from 1 to 9
        // with no second login or SELECT of the folder: a refused command leaves the connection in
        // use.
        ScriptedServer server(script({ loggedIn, c.exchange, c.retry }));
        imapkit::SessionConfiguration kit = scriptedConfiguration({ &server });
        // The session gets its kit directly through setSession, so the test itself names the queue
        // that the kit's callbacks run on.
        kit.callbackExecutor
            = [](std::function<void()> callback) { Scheduler::serial(Queue::MailSync).schedule(std::move(callback)); };
        const auto session = OSXIMAPSession::create();
        session->setSession(std::make_shared<imapkit::Session>(kit));
        IMAPProviderRun run(*configuration, session);
        const auto provider = run.provider();
        Queue(Queue::MailSync).queue().sync([&] { provider->setFetchLimit(1); });
        const QMap<QString, QString> before = run.stored();
        const auto failures = [&] { return remote.logsWithMessage("Batch thread request failed"); };

        provider->single();
        // A provider that stops or a client that strays from the script ends the wait too, so a
        // wrong run fails at once and not at the timeout.
        ASSERT_TRUE(waitFor([&] { return !failures().empty() || !provider->isRunning() || !server.faults().empty(); }));
        ASSERT_TRUE(drain(Queue::MailSync));
        // With a retry scripted, lines are still left to play here, so the end of the script is
        // checked after the retry.
        if (c.retry.empty()) {
            EXPECT_TRUE(server.finished()) << server.remaining();
        }
        EXPECT_TRUE(server.faults().empty());
        ASSERT_EQ(failures().size(), 1u);
        // The kit's code of a refusal.
        EXPECT_EQ(
            failures()[0].value("properties").toObject().value("code").toInt(), int(imapkit::ErrorCode::CommandFailed));
        EXPECT_EQ(run.stored(), before);
        EXPECT_EQ(run.stored().value("t-utf7"), "i");
        EXPECT_TRUE(run.repairs().isEmpty());
        // Retried after a second.
        EXPECT_TRUE(provider->isRunning());
        if (c.retry.empty())
            continue;

        clock.advance(std::chrono::seconds(1));
        // The server waits once the next batch's SELECT has arrived. That batch gets no answer, so
        // t-utf7 is the one thread that may differ from before.
        ASSERT_TRUE(waitFor([&] { return server.waiting() || !server.faults().empty(); })) << server.remaining();
        ASSERT_TRUE(drain(Queue::MailSync));
        EXPECT_TRUE(server.faults().empty());
        // The retry's \Seen makes the message read, and its header gives the subject Hi.
        QMap<QString, QString> read = before;
        read.insert("t-utf7", "i=Hi read");
        EXPECT_EQ(run.stored(), read);
        EXPECT_TRUE(run.repairs().isEmpty());
        EXPECT_EQ(failures().size(), 1u);
        provider->cleanup();
        EXPECT_TRUE(waitFor([&] { return server.finished(); })) << server.remaining();
    }
}
