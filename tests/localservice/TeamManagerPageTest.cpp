// The team manager page of the account web root: shown to the user whose
// session the "authToken" cookie holds, with the team's names escaped for the
// page and its script, and never the token itself.
#include "LocalServiceFixture.h"

namespace orvanta::test {
namespace {

class TeamManagerPageTest : public LocalServiceTest {
protected:
    Answer page(const QByteArray &cookie) const
    {
        HttpRequest r = request("GET", QStringLiteral("/account-web/"), {}, {}, { { "inAppTeamManager", "true" } });
        if (!cookie.isNull())
            r.headers.append(qMakePair(QByteArray("Cookie"), cookie));
        return send(r);
    }
};

TEST_F(TeamManagerPageTest, OnlyTheSessionCookieOpensTheTeamsPage)
{
    const QByteArray session = token.toLatin1();
    const struct {
        const char *name;
        QByteArray cookie;
        int status;
    } cases[] = {
        { "no cookie", QByteArray(), 401 },
        { "an empty token", "authToken=", 401 },
        { "a token of no session", "authToken=not-a-session", 401 },
        { "the token under another name", "stagingAuthToken=" + session, 401 },
        { "the session among other cookies", "theme=dark; authToken=" + session + "; lang=en", 200 },
        { "the session alone", "authToken=" + session, 200 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Answer shown = page(c.cookie);
        EXPECT_EQ(shown.status, c.status);
        EXPECT_FALSE(shown.body.contains(session));
        EXPECT_EQ(shown.body.contains("<h1 id=\"team\">Porthaven Studio</h1>"), c.status == 200);
        EXPECT_EQ(shown.body.contains("iris.marlow@orvanta-demo.invalid"), c.status == 200);
        if (c.status == 200) {
            EXPECT_EQ(shown.body.count("<button class=\"remove\""), 3);
            EXPECT_TRUE(shown.body.contains("data-email=\"teo.lindqvist@orvanta-demo.invalid\""));
        } else {
            EXPECT_TRUE(shown.body.contains("Not signed in"));
        }
    }
    // Without the query the root stays the account page.
    EXPECT_TRUE(send(request("GET", QStringLiteral("/account-web/"))).body.contains("Orvanta Account"));
}

TEST_F(TeamManagerPageTest, NamesAreEscapedForThePageAndTheScript)
{
    const QString name = QStringLiteral("</script><script>alert(1)</script> \"Quay\" & %2 %3");
    const QString email = QStringLiteral("<img src=x onerror=alert(1)>\"@x.invalid");
    {
        std::lock_guard lock(state->mutex);
        localservice::TeamRecords &team = state->teams.at(QStringLiteral("team-porthaven"));
        team.team["name"] = name;
        team.members.at(1)["email"] = email;
        team.members.at(1)["firstName"] = QString();
        team.members.at(1)["lastName"] = QString();
    }
    const Answer shown = page("authToken=" + token.toLatin1());
    ASSERT_EQ(shown.status, 200);
    const QByteArray body = shown.body;
    EXPECT_TRUE(body.contains("<h1 id=\"team\">" + name.toHtmlEscaped().toUtf8() + "</h1>")) << body.toStdString();
    EXPECT_TRUE(body.contains("var TEAM = \"<\\/script><script>alert(1)<\\/script> \\\"Quay\\\" & %2 %3\";"))
        << body.toStdString();
    EXPECT_FALSE(body.contains("<img"));
    EXPECT_TRUE(body.contains("data-email=\"" + email.toHtmlEscaped().toUtf8() + "\""));
    // The page's own script is the only one closed.
    EXPECT_EQ(body.count("</script>"), 1);
}

TEST_F(TeamManagerPageTest, AUserInNoTeamIsToldSo)
{
    {
        std::lock_guard lock(state->mutex);
        state->teams.clear();
    }
    const Answer shown = page("authToken=" + token.toLatin1());
    EXPECT_EQ(shown.status, 200);
    EXPECT_TRUE(shown.body.contains("No team"));
    EXPECT_FALSE(shown.body.contains("<button"));
}

} // namespace
} // namespace orvanta::test
