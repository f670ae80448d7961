// The scripted server must fail a test whose client strays from the script
// or leaves it unfinished; otherwise every conversation test could pass by
// saying nothing.
#include "imapkit/SelectOperation.h"
#include "imapkit/Session.h"

#include "support/imap/MainThreadExecutor.h"
#include "support/imap/ScriptedServer.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace imapkit;
using namespace orvanta::test;

namespace {

// The outcome is dropped because these tests judge the server, not the client. The session ends
// with this function, before the caller's server is destroyed.
void selectInbox(ScriptedServer &server)
{
    Session session(scriptedConfiguration({ &server }));
    outcomeOf<FolderInfo>(session.selectOperation("INBOX"));
}

} // namespace

TEST(ScriptedServer, FailsWhenTheScriptIsNotPlayedToTheEnd)
{
    // The macro demands exactly one non-fatal failure containing the given text, and it sees
    // failures from the calling thread alone. The server lives inside the statement, so its whole
    // lifetime is covered.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedServer server({ "S: * OK ready", "C: 1 LOGIN tester pw", "S: 1 NO go away", "C: 2 SELECT INBOX",
                "S: 2 OK Selected" });
            selectInbox(server);
        },
        "not played to the end");
}

TEST(ScriptedServer, FailsWhenTheClientSaysSomethingElse)
{
    // The client logs in as "tester", so the second line cannot match. The message must quote the
    // line that was expected.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedServer server({ "S: * OK ready", "C: 1 LOGIN someone-else pw", "S: 1 OK Logged in" });
            selectInbox(server);
        },
        "instead of \"C: 1 LOGIN someone-else pw\"");
}

TEST(ScriptedServer, FailsWhenTheClientWaitsWhereItShouldSpeak)
{
    // The script has no greeting, and the client waits for one before it speaks. Both sides would
    // wait for each other.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedServer server({ "C: 1 CAPABILITY", "S: 1 OK" });
            selectInbox(server);
        },
        "the client waits for the server");
}

TEST(ScriptedServer, PassesAFullyPlayedScript)
{
    ScriptedServer server(
        { "S: * OK ready", "C: 1 LOGIN tester pw", "S: 1 OK Logged in", "C: 2 SELECT INBOX", "S: 2 OK Selected" });
    selectInbox(server);
    // The counterpart to the failures above: a script that is followed exactly leaves nothing
    // over.
    EXPECT_TRUE(server.finished()) << server.remaining();
}
