// The CRM records page of the apps web base: signed in by its cookie, shown
// only while the team's Salesforce link is connected (through the sign-in
// road the client takes), every text of it escaped.
#include "LocalServiceFixture.h"

#include <QUrlQuery>

namespace orvanta::test {
namespace {

const QString recordsPath = QStringLiteral("/apps-web/v1/salesforce/");

class SalesforceRecordsTest : public LocalServiceTest {
protected:
    HttpRequest page(const QString &segment, const QByteArray &cookie) const
    {
        HttpRequest r = request("GET", recordsPath + segment);
        if (!cookie.isEmpty())
            r.headers.append(qMakePair(QByteArray("Cookie"), cookie));
        return r;
    }
    QByteArray cookie(const char *name = "authToken") const
    {
        return "theme=dark; " + QByteArray(name) + "=" + token.toLatin1();
    }
    // The team's link connected as the client connects it: the sign-in
    // address, then the page's button, which leads to the callback.
    void connect()
    {
        const Answer start = call("POST", QStringLiteral("/service/v1/integrations/login"),
            QJsonObject { { "team", "team-porthaven" }, { "type", "salesforce" } });
        ASSERT_EQ(start.status, 200);
        const QUrl signIn(start.json.toObject().value("url").toString());
        const QString grant = QUrlQuery(signIn).queryItemValue(QStringLiteral("grant"));
        ASSERT_FALSE(grant.isEmpty());
        const Answer signInPage = send(request("GET", signIn.path(), {}, {}, { { "grant", grant } }));
        ASSERT_EQ(signInPage.status, 200);
        ASSERT_TRUE(signInPage.body.contains("oauth2callback?grant="));
        const Answer callback = send(
            request("GET", QStringLiteral("/service/v1/salesforce/oauth2callback"), {}, {}, { { "grant", grant } }));
        ASSERT_EQ(callback.status, 200);
    }
};

TEST_F(SalesforceRecordsTest, ThePageNeedsTheSessionAndAConnectedLink)
{
    const QString kira = QStringLiteral("kira.novak%40tailspin.invalid");
    EXPECT_EQ(send(page(kira, {})).status, 401);
    EXPECT_EQ(send(page(kira, "authToken=not-a-session")).status, 401);
    // The demo team's link is only ready.
    EXPECT_EQ(send(page(kira, cookie())).status, 403);

    ASSERT_NO_FATAL_FAILURE(connect());
    for (const char *name : { "authToken", "stagingAuthToken" }) {
        SCOPED_TRACE(name);
        const Answer shown = send(page(kira, cookie(name)));
        ASSERT_EQ(shown.status, 200);
        const QString html = QString::fromUtf8(shown.body);
        EXPECT_TRUE(html.contains(QStringLiteral("Kira Novak")));
        EXPECT_TRUE(html.contains(QStringLiteral("Tailspin Toys")));
        EXPECT_TRUE(html.contains(QStringLiteral("Tailspin Toys annual renewal")));
        EXPECT_TRUE(html.contains(QStringLiteral("href=\"mailto:kira.novak@tailspin.invalid\"")));
        EXPECT_TRUE(html.contains(QStringLiteral("www.records.invalid\"")));
        EXPECT_TRUE(html.contains(QStringLiteral("target=\"_blank\"")));
    }
}

TEST_F(SalesforceRecordsTest, AnAddressWithoutRecordsIsSaidAsText)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    struct Case {
        const char *name;
        QString segment;
        int status;
        QString says; // in the body
    };
    const std::vector<Case> cases {
        { "unknown", QStringLiteral("nobody%40x.invalid"), 404, QStringLiteral("No records for nobody@x.invalid") },
        { "markup", QStringLiteral("%3Cb%3Ex%3C%2Fb%3E%40x.invalid"), 404,
            QStringLiteral("No records for &lt;b&gt;x&lt;/b&gt;@x.invalid") },
        { "twoSegments", QStringLiteral("a/b"), 404, QStringLiteral("No such page") },
        { "empty", QString(), 404, QStringLiteral("No such page") },
        { "capitals", QStringLiteral("Kira.Novak%40Tailspin.invalid"), 200, QStringLiteral("Kira Novak") },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        const Answer answer = send(page(row.segment, cookie()));
        EXPECT_EQ(answer.status, row.status);
        EXPECT_TRUE(QString::fromUtf8(answer.body).contains(row.says)) << answer.body.toStdString();
        EXPECT_FALSE(answer.body.contains("<b>x"));
    }
}

} // namespace
} // namespace orvanta::test
