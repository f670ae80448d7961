// The web apps' pages of the local service: signed in by the session cookie
// alone, the demo's campaigns with what the apps panel serves natively, the
// team's rates, and a demo folder without a team.
#include "LocalServiceFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace orvanta::test {

namespace {

// A null cookie, which is the default, leaves the Cookie header out, while an empty but non-null
// one would still be sent. The path is appended as written, so a test can pass percent escapes
// through to the routes.
HttpRequest appsWebRequest(const QString &path, const QByteArray &cookie = {}, const QByteArray &method = "GET")
{
    HttpRequest r;
    r.method = method;
    r.path = QStringLiteral("/apps-web/") + path;
    r.headers.append(qMakePair(QByteArray("Host"), QByteArray("127.0.0.1:1")));
    if (!cookie.isNull())
        r.headers.append(qMakePair(QByteArray("Cookie"), cookie));
    return r;
}

// The built-in demo files copied into folder, all but those left out.
bool copyAppsDemoFiles(const QString &folder, const QStringList &leftOut)
{
    // Names in leftOut are compared with the path relative to this root, so "team.json" leaves out
    // only the file at the top and not one of the same name in a subfolder.
    const QString source = QStringLiteral(":/localservice/demo");
    QDirIterator files(source, QDir::Files, QDirIterator::Subdirectories);
    // Stays false when the iterator finds nothing, so a test binary without the demo resources
    // fails its ASSERT_TRUE instead of seeding from an empty folder.
    bool copied = false;
    while (files.hasNext()) {
        const QString file = files.next();
        const QString relative = QDir(source).relativeFilePath(file);
        if (leftOut.contains(relative))
            continue;
        const QString target = folder + u'/' + relative;
        // QFile::copy creates no directories, so the folders of a nested file must exist before it
        // is copied.
        QDir().mkpath(QFileInfo(target).absolutePath());
        // QFile::copy also refuses to overwrite. The first failure ends the walk and leaves the
        // files copied so far in the folder.
        if (!QFile::copy(file, target))
            return false;
        copied = true;
    }
    return copied;
}

} // namespace

class AppsWebRoutesTest : public LocalServiceTest {
protected:
    Answer page(const QString &path, const QByteArray &cookie) const { return send(appsWebRequest(path, cookie)); }
    // The session sits between two unrelated cookies, so each page test also depends on the header
    // being split into its pairs.
    QByteArray cookie() const { return "theme=dark; authToken=" + token.toLatin1() + "; other=1"; }
};

TEST_F(AppsWebRoutesTest, EveryPageIsSignedInByTheSessionCookieAlone)
{
    const QByteArray session = token.toLatin1();
    struct Case {
        const char *why;
        QByteArray cookie;
        bool withAuthorization;
        int status;
    };
    // Each case runs against all three pages with the same expected status, thirty requests in
    // all. The refused tokens are mostly the valid session under a wrong name or header, so a 401
    // there comes from where the token stands and not from its value.
    const Case cases[] = {
        { "the production cookie", "authToken=" + session, false, 200 },
        { "the staging cookie", "stagingAuthToken=" + session, false, 200 },
        { "among other cookies", "a=b; authToken=" + session + ";c=d", false, 200 },
        { "no cookie", QByteArray(), false, 401 },
        { "the library's header but no cookie", QByteArray(), true, 401 },
        { "an unknown token", "authToken=not-a-session", false, 401 },
        { "an empty value", "authToken=", false, 401 },
        { "a name that only ends like it", "xauthToken=" + session, false, 401 },
        { "no name", "=" + session, false, 401 },
        { "nothing but separators", ";;; ;", false, 401 },
    };
    for (const char *path : { "v1/campaigns", "v1/campaigns/cmp-harbour-launch/edit", "v1/analytics/teams" }) {
        for (const Case &c : cases) {
            // QByteArray() is null and sends no Cookie header, whereas "authToken=" sends the name
            // with nothing after it. Both must end in 401.
            HttpRequest r = appsWebRequest(QString::fromLatin1(path), c.cookie);
            if (c.withAuthorization)
                r.headers.append(qMakePair(QByteArray("Authorization"), QByteArray("ZQ " + session)));
            const Answer answer = send(r);
            EXPECT_EQ(answer.status, c.status) << path << ", " << c.why;
            // A refusal is a page too: the 401 body has to open as HTML just as the 200 body does.
            EXPECT_TRUE(answer.body.startsWith("<!DOCTYPE html>")) << path << ", " << c.why;
        }
    }
}

TEST_F(AppsWebRoutesTest, TheCampaignsPageListsTheDemoCampaignsWithWhatTheAppServesNatively)
{
    const Answer list = page(QStringLiteral("v1/campaigns"), cookie());
    ASSERT_EQ(list.status, 200);
    const QString html = QString::fromUtf8(list.body);
    // The form's action is relative. From /apps-web/v1/campaigns it resolves to
    // /apps-web/v1/campaigns/cmp-harbour-launch/edit, the very path requested below, so the link
    // and the route must change together.
    for (const char *id : { "cmp-harbour-launch", "cmp-winter-tours", "cmp-client-survey" }) {
        EXPECT_TRUE(html.contains(QStringLiteral("action=\"campaigns/%1/edit\"").arg(QLatin1String(id)))) << id;
        // Every listed campaign's edit page is served.
        const Answer edit = page(QStringLiteral("v1/campaigns/%1/edit").arg(QLatin1String(id)), cookie());
        EXPECT_EQ(edit.status, 200) << id;
    }
    // An exact count, one delete control for each of the three campaigns above; a campaign added
    // to the demo changes it.
    EXPECT_EQ(html.count(QStringLiteral("class=\"delete\"")), 3);
    EXPECT_TRUE(html.contains(QStringLiteral("confirm(")));
    EXPECT_TRUE(html.contains(QStringLiteral("type=\"file\"")));
    EXPECT_TRUE(html.contains(QStringLiteral("href=\"https://help.orvanta.invalid/campaigns\" target=\"_blank\"")));
    EXPECT_TRUE(html.contains(QStringLiteral("href=\"orvanta://preferences/templates\"")));
    // 96 of 148 opened; a draft sent to no one shows no rate.
    EXPECT_TRUE(html.contains(QStringLiteral("<td>65%</td>")));
    // A rate over zero recipients has no value, so the cell holds a dash and not 0%. The other
    // rate is rounded to whole percents: 96 / 148 is 64.86, shown as 65.
    EXPECT_TRUE(html.contains(QStringLiteral("<td>–</td>")));

    const Answer edit = page(QStringLiteral("v1/campaigns/cmp-winter-tours/edit"), cookie());
    EXPECT_TRUE(edit.body.contains("value=\"Winter studio tours\""));
    // Resolved from /apps-web/v1/campaigns/cmp-winter-tours/edit, the two steps up lead to
    // /apps-web/v1/, so the form goes back to the list at /apps-web/v1/campaigns.
    EXPECT_TRUE(edit.body.contains("action=\"../../campaigns\""));
}

TEST_F(AppsWebRoutesTest, OnlyTheAppsPagesAreServedAndAnUnknownCampaignIsNotFound)
{
    // Two kinds of miss are kept apart here. A well-formed edit path with an unknown id is
    // answered with 404, while a path of any other shape leaves handle() without a reply.
    EXPECT_EQ(page(QStringLiteral("v1/campaigns/no-such/edit"), cookie()).status, 404);
    // The escapes stand for <b>, an id with characters that HTML would read as a tag.
    EXPECT_EQ(page(QStringLiteral("v1/campaigns/%3Cb%3E/edit"), cookie()).status, 404);
    for (const char *path : { "v1/campaigns/", "v1/campaigns/cmp-winter-tours", "v1/campaigns/cmp-winter-tours/edit/x",
             "v1/analytics", "v2/campaigns", "" })
        EXPECT_FALSE(routes.handle(appsWebRequest(QString::fromLatin1(path), cookie()))) << path;
    // The method counts as well: the list's own path is not taken when it is posted to.
    EXPECT_FALSE(routes.handle(appsWebRequest(QStringLiteral("v1/campaigns"), cookie(), "POST")));
}

TEST_F(AppsWebRoutesTest, TeamAnalyticsShowEveryMemberWithTheSameRatesEachTime)
{
    const Answer first = page(QStringLiteral("v1/analytics/teams"), cookie());
    ASSERT_EQ(first.status, 200);
    const QString html = QString::fromUtf8(first.body);
    EXPECT_TRUE(html.contains(QStringLiteral("Porthaven Studio")));
    for (const char *member : { "Dana Demo", "Iris Marlow", "Teo Lindqvist" })
        EXPECT_TRUE(html.contains(QLatin1String(member))) << member;
    EXPECT_EQ(html.count(QStringLiteral("<tr><td>")), 3);
    // The whole body is compared, so a rate drawn afresh for each request, or a changing member
    // order, would fail here.
    EXPECT_EQ(page(QStringLiteral("v1/analytics/teams"), cookie()).body, first.body);
}

TEST_F(AppsWebRoutesTest, MembersNamesAreShownAsText)
{
    {
        // The inner block gives the mutex back before the page is requested; a route locking it on
        // this same thread would otherwise wait for ever.
        std::lock_guard lock(state->mutex);
        state->teams.at(QStringLiteral("team-porthaven"))
            .members.push_back(QJsonObject { { "id", "member-x" }, { "firstName", "<img src=x onerror=alert(1)>" },
                { "lastName", "%1" }, { "email", "x@orvanta-demo.invalid" } });
    }
    const QString html = QString::fromUtf8(page(QStringLiteral("v1/analytics/teams"), cookie()).body);
    EXPECT_FALSE(html.contains(QStringLiteral("<img src=x")));
    // The markup must arrive escaped, and the last name "%1" must survive. Filling a template with
    // chained QString::arg calls would take that "%1" for a placeholder and put the next value
    // there.
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;img src=x onerror=alert(1)&gt; %1")));
}

TEST(AppsWebDemo, AFolderWithoutTeamJsonSeedsAUserOfNoTeam)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(copyAppsDemoFiles(folder.path(), { QStringLiteral("team.json") }));
    localservice::LocalServiceState state(demoStart.toMSecsSinceEpoch());
    // The seed reads the copied folder instead of the built-in files, and std::nullopt is its
    // result when nothing went wrong.
    ASSERT_EQ(localservice::DemoSeed(localservice::DemoSeed::defaultSeed, demoStart, folder.path()).seed(state),
        std::nullopt);

    const localservice::UserRecords &demo = state.users.at(QStringLiteral("demo-user"));
    EXPECT_TRUE(state.teams.empty());
    EXPECT_TRUE(state.integrations.empty());
    EXPECT_EQ(localservice::LocalServiceState::teamOf(demo), QString());
    // With no team seeded, no account, template or contact may still name one, or it would point
    // at a team that state.teams does not hold.
    for (const QJsonValue &account : demo.user.value("accounts").toArray())
        EXPECT_FALSE(account.toObject().contains("team")) << account.toObject().value("email").toString().toStdString();
    for (const auto &[id, record] : demo.templates)
        EXPECT_FALSE(record.contains("team")) << id.toStdString();
    for (const auto &[id, record] : demo.contacts)
        EXPECT_FALSE(record.contains("team")) << id.toStdString();
    // The rest of the demo is all there.
    EXPECT_FALSE(demo.threads.empty());
    EXPECT_FALSE(demo.contacts.empty());

    // The same folder with team.json is the demo's team.
    ASSERT_TRUE(QFile::copy(QStringLiteral(":/localservice/demo/team.json"), folder.filePath("team.json")));
    // A second, empty state is used, so nothing left from the teamless seed can influence the
    // result.
    localservice::LocalServiceState teamed(demoStart.toMSecsSinceEpoch());
    ASSERT_EQ(localservice::DemoSeed(localservice::DemoSeed::defaultSeed, demoStart, folder.path()).seed(teamed),
        std::nullopt);
    EXPECT_EQ(localservice::LocalServiceState::teamOf(teamed.users.at(QStringLiteral("demo-user"))),
        QStringLiteral("team-porthaven"));
    EXPECT_EQ(teamed.teams.size(), 1u);
}

TEST(AppsWebDemo, TheTeamlessUserSeesCampaignsButNoTeamAnalytics)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(copyAppsDemoFiles(folder.path(), { QStringLiteral("team.json") }));
    auto state = std::make_shared<localservice::LocalServiceState>(demoStart.toMSecsSinceEpoch());
    ASSERT_EQ(localservice::DemoSeed(localservice::DemoSeed::defaultSeed, demoStart, folder.path()).seed(*state),
        std::nullopt);
    localservice::LocalServiceRoutes routes(state);
    HttpRequest login;
    login.method = "POST";
    login.path = QStringLiteral("/service/v1/auth/login");
    // The request goes straight to handle() with no server in between, so the test fills in both
    // the parsed JSON and the raw body itself.
    login.json = QJsonObject { { "email", "demo@orvanta.invalid" }, { "password", "orvanta-demo" },
        { "platform", "osx" }, { "type", "trusted" } };
    login.body = QJsonDocument(login.json.toObject()).toJson();
    login.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    login.query = { { "deviceType", "mac" } };
    const std::optional<HttpReply> signedIn = routes.handle(login);
    ASSERT_TRUE(signedIn);
    // The token from the login reply is the value the pages expect in the cookie, so this one
    // login serves both requests below.
    const QByteArray session = QJsonDocument::fromJson(signedIn->body()).object().value("token").toString().toLatin1();
    ASSERT_FALSE(session.isEmpty());

    const std::optional<HttpReply> analytics
        = routes.handle(appsWebRequest("v1/analytics/teams", "authToken=" + session));
    ASSERT_TRUE(analytics);
    // 403 and not 401: the session is valid, but its user has no team whose analytics could be
    // shown.
    EXPECT_EQ(analytics->status(), 403);
    const std::optional<HttpReply> campaigns = routes.handle(appsWebRequest("v1/campaigns", "authToken=" + session));
    ASSERT_TRUE(campaigns);
    EXPECT_EQ(campaigns->status(), 200);
}

} // namespace orvanta::test
