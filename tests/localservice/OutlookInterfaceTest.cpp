// The local service's Outlook interface, asked exactly as the Office 365
// provider asks it: its "$batch" body, its message, conversation and
// attachment paths, with the access token the service gave the account.
#include "LocalServiceFixture.h"

#include "Base/Network/API.h"
#include "Mail/Providers/Office365BatchRequest.h"
#include "localservice/OutlookInterfaceRoutes.h"

using namespace orvanta;
using namespace orvanta::test;

namespace {

// A message names no account of its own. It belongs to one through the thread whose "apiId" equals
// its "ConversationId", and the tests rely on that link to tell the token's mail from other mail.
class OutlookInterfaceTest : public LocalServiceTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, and the demo user must exist by then, as at() does not
        // create it.
        LocalServiceTest::SetUp();
        std::lock_guard lock(state->mutex);
        localservice::UserRecords &records = state->users.at(QStringLiteral("demo-user"));
        QJsonArray accounts = records.user.value("accounts").toArray();
        accounts.append(QJsonObject {
            { "id", "o365" }, { "type", "microsoft" }, { "email", "demo@o365.invalid" }, { "status", "ok" } });
        records.user.insert("accounts", accounts);
        // The first conversation id has characters that a URL or a quoted filter literal would
        // misread unless they are escaped. The second is plain.
        for (const auto &[thread, conversation] :
            { std::pair { "ot1", "AAQk+a/b='c&d" }, std::pair { "ot2", "AAQk2" } })
            records.threads[thread]
                = QJsonObject { { "id", thread }, { "account", "o365" }, { "apiId", conversation } };
        // "m1" and "m2" share a conversation, so a limit on the number of messages can be seen to
        // work. The slash in the attachment id "a/1" would split the path if it were not encoded.
        records.outlookMessages["m1"] = QJsonObject {
            { "Id", "m1" }, { "ConversationId", "AAQk+a/b='c&d" }, { "Subject", "First" },
            { "Attachments",
                QJsonArray { QJsonObject { { "Id", "a/1" }, { "Name", "note.txt" }, { "ContentBytes", "aGVsbG8=" } } } }
        };
        records.outlookMessages["m2"]
            = QJsonObject { { "Id", "m2" }, { "ConversationId", "AAQk+a/b='c&d" }, { "Subject", "Second" } };
        records.outlookMessages["m3"] = QJsonObject { { "Id", "m3" }, { "ConversationId", "AAQk2" } };
        // Another account's conversation, which the token must not reach.
        records.threads["g9"] = QJsonObject { { "id", "g9" }, { "account", "google" }, { "apiId", "AAQk9" } };
        // "m9" lies in the same user's records, so an answer without it shows that the account was
        // checked, not that the message is absent.
        records.outlookMessages["m9"] = QJsonObject { { "Id", "m9" }, { "ConversationId", "AAQk9" } };
    }

    // An empty token leaves the Authorization header out altogether instead of sending an empty
    // one.
    HttpRequest outlook(const QByteArray &method, const QString &path, const QString &accessToken,
        const QList<QPair<QString, QString>> &query = {}) const
    {
        HttpRequest r = request(method, "/outlook/api/" + path, {}, {}, query);
        if (!accessToken.isEmpty())
            r.headers.append(qMakePair(QByteArray("Authorization"), "Bearer " + accessToken.toLatin1()));
        return r;
    }
    // The general routes are tried first, then the Outlook interface, and an empty optional means
    // the path was not taken. If neither answers, the test fails and a default Answer is returned.
    // A body that is not a JSON object gives an empty object, while the raw bytes are kept beside
    // it.
    Answer ask(const HttpRequest &r) const
    {
        std::optional<HttpReply> reply = routes.handle(r);
        if (!reply)
            reply = interface.handle(r);
        if (!reply) {
            ADD_FAILURE() << "not served: " << r.summary().toStdString();
            return {};
        }
        return Answer { reply->status(), QJsonDocument::fromJson(reply->body()).object(), reply->body() };
    }
    // Asks the service for the account's token on each call. If the answer has none the result is
    // an empty string, so the tests assert on it before going on.
    QString accessToken() const
    {
        return call("POST", "/service/v1/me/accounts/o365/token").json.toObject().value("token").toString();
    }

    // Works on the base fixture's state, which exists by now because base classes are constructed
    // before members. The records added in SetUp are therefore visible to it.
    localservice::OutlookInterfaceRoutes interface {
        state
    };
};

} // namespace

TEST_F(OutlookInterfaceTest, TheBatchAnswersEachConversationTheClientAsksFor)
{
    const QString tokenText = accessToken();
    ASSERT_FALSE(tokenText.isEmpty());
    HttpRequest batch = outlook("POST", "beta/$batch", tokenText);
    // The last argument limits each conversation to one message. Of the four ids, two belong to
    // the token's account, one to another account and one to nobody.
    batch.body = Office365BatchRequest::body({ "AAQk+a/b='c&d", "AAQk2", "AAQk9", "unknown" }, 1);
    // The header has to name the same boundary that body() puts between the parts.
    batch.headers.append(qMakePair(
        QByteArray("Content-Type"), QByteArray("multipart/mixed; boundary=") + Office365BatchRequest::boundary));

    // The interface is called directly, not through ask(), because an Answer does not carry the
    // reply's headers and the content type is needed below.
    const std::optional<HttpReply> reply = interface.handle(batch);
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->status(), 200);
    QByteArray type;
    // Header names are compared without regard to case. The value goes to the parser, since a
    // multipart body can only be split with the boundary its content type names.
    for (const auto &[name, value] : reply->headers())
        if (name.compare("Content-Type", Qt::CaseInsensitive) == 0)
            type = value;
    auto parsed = MultipartBatchResponse::parse("microsoftbatch: ", type, reply->body());
    ASSERT_TRUE(std::holds_alternative<MultipartBatchResponse>(parsed));
    const MultipartBatchResponse response = std::get<MultipartBatchResponse>(parsed);
    // Refused and unknown conversations get a part too, so parts match the requested ids by
    // position. The count is asserted before the parts are indexed.
    ASSERT_EQ(response.parts.size(), 4);
    // Collects the message ids in the order listed. A part without a "value" array gives an empty
    // list as well.
    const auto ids = [](const QJsonObject &list) {
        QStringList found;
        for (const QJsonValue &message : list.value("value").toArray())
            found.append(message.toObject().value("Id").toString());
        return found;
    };
    EXPECT_EQ(ids(response.parts[0].object), QStringList { "m1" }); // "$top=1"
    EXPECT_EQ(ids(response.parts[1].object), QStringList { "m3" });
    EXPECT_EQ(ids(response.parts[2].object), QStringList()); // another account's
    EXPECT_EQ(ids(response.parts[3].object), QStringList());
    // Listed without the attachments' bytes.
    const QJsonObject attachment
        = response.parts[0].object.value("value").toArray()[0].toObject().value("Attachments").toArray()[0].toObject();
    EXPECT_EQ(attachment.value("Name").toString(), "note.txt");
    EXPECT_FALSE(attachment.contains("ContentBytes"));

    // Only the Authorization header is taken from the copy, so the 401 can have no other cause
    // than the absent token.
    HttpRequest anonymous = batch;
    anonymous.headers.removeIf([](const auto &header) { return header.first == "Authorization"; });
    EXPECT_EQ(ask(anonymous).status, 401);
}

TEST_F(OutlookInterfaceTest, SingleFetchesReachTheTokensAccountOnly)
{
    const QString tokenText = accessToken();
    // The limit of 10 is above the two messages stored, so "m2", the second of them, has to be
    // listed too.
    const QList<QPair<QString, QString>> conversation {
        { "$filter", Office365BatchRequest::conversationFilter("AAQk+a/b='c&d") }, { "$top", "10" }
    };
    struct Case {
        const char *name;
        QString path;
        QList<QPair<QString, QString>> query;
        int status;
        // Compared as text with the raw body, so a check such as "Subject":"Second" relies on JSON
        // written without a space after the colon.
        QString check; // a value the answer's JSON text holds
    };
    // Another account's message gets the same status and code as one that does not exist, so the
    // answer does not tell the two apart. In the last case the literal already ends after 'a', and
    // the text behind it makes the filter a bad request.
    const Case cases[] = {
        { "a message", "v2.0/me/messages/m2", {}, 200, "\"Subject\":\"Second\"" },
        { "a conversation", "v2.0/me/messages", conversation, 200, "\"Id\":\"m2\"" },
        { "an attachment with its bytes", "v2.0/me/messages/m1/attachments/" + API::pathSegment("a/1"), {}, 200,
            "\"ContentBytes\":\"aGVsbG8=\"" },
        { "another account's message", "v2.0/me/messages/m9", {}, 404, "ErrorItemNotFound" },
        { "an unknown message", "v2.0/me/messages/nope", {}, 404, "ErrorItemNotFound" },
        { "a filter that is not a literal", "v2.0/me/messages", { { "$filter", "ConversationId eq 'a' or 1 eq 1'" } },
            400, "BadRequest" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HttpRequest r = outlook("GET", c.path, tokenText, c.query);
        r.path = "/outlook/api/" + c.path; // as a client sends it, percent-encoded
        const Answer answer = ask(r);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_TRUE(answer.body.contains(c.check.toUtf8())) << answer.body.toStdString();
    }
    // A token that is present but unknown is answered like an absent one, even though "m2" exists.
    EXPECT_EQ(ask(outlook("GET", "v2.0/me/messages/m2", "not-a-token")).status, 401);
}
