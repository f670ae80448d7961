// The IMAP provider over the application's real session against a scripted
// server that refuses a flag fetch: the refusal fails the batch and leaves
// the thread as it was, where an absent answer would have deleted it.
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

#include "imapkit/Session.h"

#include <gtest/gtest.h>

#include <QSettings>

using namespace orvanta;
using namespace orvanta::test;

TEST(ProviderScripted, ARefusedFlagFetchFailsTheBatchAndLeavesTheThread)
{
    VirtualClock::install();
    QSettings(QStringLiteral("Orvanta"), QStringLiteral("Orvanta")).setValue(QStringLiteral("buildVersion"), 63);
    const auto configuration = TestCoreConfiguration::configure();

    // One thread a batch: the newest, t-utf7, whose one place is UID 1 of
    // "Entwürfe".
    const std::vector<std::string> loggedIn = { "S: * OK ready", "C: 1 LOGIN tester pw", "S: 1 OK Logged in" };
    const std::vector<std::string> selected
        = { "C: 2 SELECT \"Entw&APw-rfe\"", "S: * 1 EXISTS", "S: * OK [UIDVALIDITY 3] ok", "S: 2 OK Selected" };
    const struct {
        const char *name;
        std::vector<std::string> exchange;
    } cases[] = {
        { "a refused flag fetch",
            script({ selected, { "C: 3 UID FETCH 1 (UID FLAGS)", "S: 3 NO [SERVERBUG] Internal error" } }) },
        { "a folder the server will not open now",
            { "C: 2 SELECT \"Entw&APw-rfe\"", "S: 2 NO [UNAVAILABLE] Mailbox is being moved",
                "C: 3 LIST \"\" \"Entw&APw-rfe\"", "S: * LIST () \"/\" Entw&APw-rfe", "S: 3 OK done" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RemoteLogCapture remote;
        ScriptedServer server(script({ loggedIn, c.exchange }));
        imapkit::SessionConfiguration kit = scriptedConfiguration({ &server });
        kit.callbackExecutor
            = [](std::function<void()> callback) { Scheduler::serial(Queue::MailSync).schedule(std::move(callback)); };
        const auto session = OSXIMAPSession::create();
        session->setSession(std::make_shared<imapkit::Session>(kit));
        IMAPProviderRun run(*configuration, session);
        const auto provider = run.provider();
        Queue(Queue::MailSync).queue().sync([&] { provider->setFetchLimit(1); });
        const QMap<QString, QString> before = run.stored();
        const auto failures = [&] { return remote.logsWithMessage("Batch thread request failed").size(); };

        provider->single();
        ASSERT_TRUE(waitFor([&] { return failures() > 0 || !provider->isRunning() || !server.faults().empty(); }));
        ASSERT_TRUE(drain(Queue::MailSync));
        EXPECT_TRUE(server.finished()) << server.remaining();
        EXPECT_TRUE(server.faults().empty());
        EXPECT_EQ(failures(), 1u);
        EXPECT_EQ(run.stored(), before);
        EXPECT_EQ(run.stored().value("t-utf7"), "i");
        EXPECT_TRUE(run.repairs().isEmpty());
        // Retried after a second, which the clock never reaches here.
        EXPECT_TRUE(provider->isRunning());
    }
}
