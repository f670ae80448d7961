// Uploads to the service's cloud storage and attachment downloads from the
// providers' web interfaces.
#include "support/Outcome.h"

#include "Base/Network/API.h"
#include "Base/Network/SessionToken.h"
#include "KeyValue/KeyValueStore.h"

#include "support/LogCapture.h"
#include "support/RemoteLogCapture.h"
#include "support/ServiceDouble.h"
#include "support/ServiceRequestFixture.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

using namespace orvanta;
using namespace orvanta::test;

namespace {

const QString transferSystemCategory = QStringLiteral("orvanta.system");
// Content whose type shows in the bytes themselves: the raw uploads below pass no file name and
// still expect image/png for it.
const QByteArray pngBytes = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c489");

// Shared ground for the upload and download tests. A test scripts its answers on service first and
// then subscribes, because subscribing is what sets the requests going.
class Transfers : public ServiceRequestFixture {
protected:
    // The service hands out a storage address on the same double.
    void offerStorage(const QString &cloudFile = "cloud/file-1")
    {
        // The address carries a query, so the PUT a test expects has to name
        // /storage/put-here?signature=abc in full. The extra member shows that an unknown field in
        // the answer does not disturb the upload.
        service.expect("POST", "/service/v1/uploads/url")
            .reply(200,
                QJsonObject { { "url", service.url("/storage/put-here?signature=abc").toString() },
                    { "cloudFile", cloudFile }, { "extra", 1 } });
    }

    // The file goes into the home directory, and removing it is left to the caller. The local
    // QFile closes when the function returns, which flushes the contents before an upload opens
    // the path.
    QString writeFile(const QString &name, const QByteArray &contents)
    {
        const QString path = QStandardPaths::writableLocation(QStandardPaths::HomeLocation) + "/" + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        return path;
    }

    // The base class is constructed before this member, so the API is created after whatever the
    // fixture's constructor has set up.
    std::shared_ptr<API> api = API::create();
};

// Progress fractions rise to 1 before the one result.
void expectProgressThenResult(const std::vector<APIUpload> &events, const QString &cloudFile)
{
    // A fatal assertion here leaves this helper but not the test that called it. It guards
    // events.back() below, which needs at least one event.
    ASSERT_FALSE(events.empty());
    double last = 0;
    // Stops before the last event, which must be the result. Writing i + 1 < size() avoids
    // subtracting from an unsigned size. Equal neighbours are accepted, so fractions 0.5, 0.5, 1
    // pass and 0.5, 0.4 fails.
    for (size_t i = 0; i + 1 < events.size(); ++i) {
        ASSERT_EQ(events[i].kind(), APIUpload::Kind::progress);
        EXPECT_GE(events[i].fraction(), last);
        last = events[i].fraction();
    }
    EXPECT_EQ(events.back(), APIUpload::result(cloudFile));
}

TEST_F(Transfers, UploadAsksForAnAddressThenPutsTheBytesWithoutOurSessionHeader)
{
    // No names are passed to upload() here, so the type has to come from the bytes. Empty content
    // falls back to application/octet-stream, and the large row keeps the PNG start in front of 3
    // MiB of zeros.
    const struct {
        const char *name;
        QByteArray contents;
        QString type;
    } cases[] = {
        { "png", pngBytes, "image/png" },
        { "pdf", "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n", "application/pdf" },
        { "empty", QByteArray(), "application/octet-stream" },
        { "large", pngBytes + QByteArray(3 * 1024 * 1024, '\0'), "image/png" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        offerStorage(QString("cloud/") + c.name);
        service.expect("PUT", "/storage/put-here?signature=abc").reply(200);
        // The double keeps its requests across the rows, so positions are counted from here. With
        // two requests a row, the third row starts at before = 4, asks in requests[4] and puts in
        // requests[5].
        const int before = service.requestCount();

        Outcome<APIUpload> outcome;
        outcome.subscribe(api->upload(c.contents));
        ASSERT_TRUE(outcome.waitForEnd());

        EXPECT_TRUE(outcome.completed());
        expectProgressThenResult(outcome.values(), QString("cloud/") + c.name);
        // An upload of no bytes may report the result alone, and then there is no element at
        // end()[-2] to look at.
        if (!c.contents.isEmpty()) {
            EXPECT_EQ(outcome.values().end()[-2], APIUpload::progress(1));
        }
        const std::vector<HttpRequest> requests = service.requests();
        // Fatal, since the two indexed reads below rely on exactly two new requests having
        // arrived.
        ASSERT_EQ(requests.size(), size_t(before + 2));
        const HttpRequest &ask = requests[size_t(before)];
        // Compares the whole object, so a further field in the question would fail the test as
        // well.
        EXPECT_EQ(ask.json.toObject(), QJsonObject({ { "type", c.type } }));
        EXPECT_EQ(ask.header("Authorization"), "ZQ session-secret");
        const HttpRequest &put = requests[size_t(before + 1)];
        EXPECT_EQ(put.header("Content-Type"), c.type.toUtf8());
        EXPECT_EQ(put.header("Content-Length"), QByteArray::number(c.contents.size()));
        EXPECT_TRUE(put.header("Authorization").isNull());
        EXPECT_EQ(put.body, c.contents);
        EXPECT_TRUE(service.verify());
    }
}

// The content decides; the name of a file only where the content cannot.
TEST_F(Transfers, FileUploadsTakeTheTypeFromTheContentAndTheNameOnlyAsFallback)
{
    // In the first two rows name and content contradict each other and the content wins. The last
    // two share four bytes that match no known type, so the name decides: .pdf gives
    // application/pdf, and an unknown suffix ends at application/octet-stream.
    const struct {
        const char *name;
        QByteArray contents;
        QString type;
    } cases[] = {
        { "image.pdf", pngBytes, "image/png" },
        { "scan.png", "%PDF-1.7\n", "application/pdf" },
        { "report.pdf", QByteArray("\x01\x02\x03\x04", 4), "application/pdf" },
        { "unknown.bin-of-nothing", QByteArray("\x01\x02\x03\x04", 4), "application/octet-stream" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(c.name, c.contents);
        offerStorage();
        service.expect("PUT", "/storage/put-here?signature=abc").reply(200);

        Outcome<APIUpload> outcome;
        outcome.subscribe(api->upload(QUrl::fromLocalFile(path)));
        ASSERT_TRUE(outcome.waitForEnd());

        EXPECT_TRUE(outcome.completed());
        // The PUT is the latest request and the question for the address the one before it, so
        // counting from the end needs no starting count. Both must state the same type.
        EXPECT_EQ(service.requests().back().header("Content-Type"), c.type.toUtf8());
        EXPECT_EQ(service.requests().end()[-2].json.toObject().value("type").toString(), c.type);
        EXPECT_TRUE(service.verify());
        QFile::remove(path);
    }
}

TEST_F(Transfers, UploadFailuresEndWithoutAResultAndAreLogged)
{
    const struct {
        const char *name;
        // Run at the start of its own row, so the double holds expectations for that failure
        // alone. The requests field tells how far the upload gets: 1 stops after the question, 2
        // reaches the storage.
        std::function<void(ServiceDouble &)> script;
        int requests;
        QString logged;
        APIError::Case error;
        const char *systemLine; // the error block of handleError, if any
    } cases[] = {
        { "the service refuses the address",
            [](ServiceDouble &s) { s.expect("POST", "/service/v1/uploads/url").reply(500, R"({"message":"x"})"); }, 1,
            "Failed to retrive cloudFile url", APIError::Case::serverError, "Status Code: 500" },
        { "no cloud file in the answer",
            [](ServiceDouble &s) {
                // Status 200 is not enough: with a url but no cloudFile the upload ends in
                // serverError after its first request.
                s.expect("POST", "/service/v1/uploads/url").reply(200, QJsonObject { { "url", "http://x/" } });
            },
            1, "Failed to upload attchment to s3. Missing s3Url or cloudfile", APIError::Case::serverError, nullptr },
        { "an empty answer",
            [](ServiceDouble &s) { s.expect("POST", "/service/v1/uploads/url").reply(HttpReply::empty(200)); }, 1,
            "Failed to upload attchment to s3. Missing s3Url or cloudfile", APIError::Case::serverError, nullptr },
        { "the storage refuses with XML",
            [](ServiceDouble &s) {
                s.expect("POST", "/service/v1/uploads/url")
                    .reply(200, QJsonObject { { "url", s.url("/storage/put-here").toString() }, { "cloudFile", "c" } });
                // The refusal comes from the storage and its body is not JSON, yet the error still
                // follows the status: 403 becomes reauthenticate.
                s.expect("PUT", "/storage/put-here")
                    .reply(HttpReply::raw(403, "<Error><Code>AccessDenied</Code></Error>", "application/xml"));
            },
            2, "Failed to upload attchment to s3", APIError::Case::reauthenticate, "Status Code: 403" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.script(service);
        const int before = service.requestCount();
        // Made anew for each row. Two rows log the same message, so a capture kept across them
        // would find two entries where one is expected.
        RemoteLogCapture remote;
        // The optional lets a row without a system line go without an ExpectLog. Where there is
        // one, it is made before the upload starts and lives to the end of the row.
        std::optional<ExpectLog> block;
        if (c.systemLine)
            block.emplace(transferSystemCategory, c.systemLine);

        Outcome<APIUpload> outcome;
        outcome.subscribe(api->upload(pngBytes));
        ASSERT_TRUE(outcome.waitForEnd());

        // Progress may or may not have been reported before the failure, so an empty list passes
        // too. What must not appear is a result.
        for (const APIUpload &event : outcome.values())
            EXPECT_EQ(event.kind(), APIUpload::Kind::progress);
        ASSERT_TRUE(outcome.apiError());
        EXPECT_EQ(outcome.apiError()->kind(), c.error);
        EXPECT_EQ(service.requestCount(), before + c.requests);
        const std::vector<QJsonObject> logs = remote.logsWithMessage(c.logged);
        ASSERT_EQ(logs.size(), 1u);
        const QJsonObject properties = logs[0].value("properties").toObject();
        EXPECT_EQ(properties.value("mimeType").toString(), "image/png");
        // The length is logged as text. Had it been a JSON number, toString() would return an
        // empty string and the comparison would fail.
        EXPECT_EQ(properties.value("length").toString(), QString::number(pngBytes.size()));
        EXPECT_FALSE(remote.anyContains("session-secret"));
        EXPECT_TRUE(service.verify());
    }
}

TEST_F(Transfers, AnUnreadableFileFailsAtSubscriptionAndSendsNothing)
{
    const QString missing = QDir::homePath() + "/no-such-file.png";
    Outcome<APIUpload> outcome;
    outcome.subscribe(api->upload(QUrl::fromLocalFile(missing)));
    ASSERT_TRUE(outcome.waitForEnd());
    // Checked through error() and its description, which has to name the file, not through
    // apiError() as in the failures that come from a service.
    ASSERT_TRUE(outcome.error());
    EXPECT_TRUE(outcome.error()->description().contains("no-such-file.png"));
    EXPECT_TRUE(outcome.values().empty());
    EXPECT_EQ(service.requestCount(), 0);
}

TEST_F(Transfers, DisposingDuringThePutCancelsItAndNothingFollows)
{
    offerStorage();
    // Held back, the answer lets the PUT arrive at the double and stay open, so there is a request
    // in flight to cancel.
    ServiceExpectation put = service.expect("PUT", "/storage/put-here?signature=abc").held();
    put.reply(200);

    Outcome<APIUpload> outcome;
    outcome.subscribe(api->upload(pngBytes));
    // The second request is the PUT. Disposing before it arrived would test cancelling the
    // question for the address instead.
    ASSERT_TRUE(service.waitForRequests(2));
    outcome.dispose();
    // The double must have seen the client leave before the answer is released. Otherwise the 200
    // could race with the cancellation.
    ASSERT_TRUE(waitFor([&] { return service.abandonedCount() == 1; }));
    put.release();

    // Neither a completion nor an error may reach a subscriber that has disposed, even though the
    // answer has now been released.
    EXPECT_FALSE(outcome.ended());
    for (const APIUpload &event : outcome.values())
        EXPECT_EQ(event.kind(), APIUpload::Kind::progress);
}

struct DownloadCase {
    const char *name;
    AccountType provider;
    std::optional<QString> email;
    // Includes the provider's prefix, which download() puts in front of the path it is given:
    // v1/users/... becomes /google/gmail/v1/users/... or /outlook/api/v1/users/...
    QString path; // where the double sees it
    QJsonObject answer;
    QByteArray anchorMailbox; // null: no such header
};

TEST_F(Transfers, DownloadsDecodeTheProvidersContentsWithProgress)
{
    QByteArray contents;
    // Since 7 and 256 share no factor, each run of 256 bytes holds every byte value once. For
    // example, i = 36 gives 252 and i = 37 gives 259 % 256 = 3.
    for (int i = 0; i < 70000; ++i)
        contents.append(char(i * 7 % 256));
    // Gmail writes the URL-safe alphabet.
    const QString urlSafe = QString::fromLatin1(contents.toBase64(QByteArray::Base64UrlEncoding));
    // Makes sure the data tells the two alphabets apart. Without these characters the standard and
    // the URL-safe text would be the same, and the Gmail row would prove nothing.
    ASSERT_TRUE(urlSafe.contains('-') && urlSafe.contains('_'));
    const DownloadCase cases[] = {
        { "gmail", AccountType::google, std::nullopt, "/google/gmail/v1/users/me/messages/m1/attachments/a1",
            { { "data", urlSafe }, { "size", contents.size() } }, {} },
        { "outlook with a mailbox", AccountType::office365, QString("me@example.com"),
            "/outlook/api/v1/users/me/messages/m1/attachments/a1",
            { { "ContentBytes", QString::fromLatin1(contents.toBase64()) } }, "me@example.com" },
        { "outlook without", AccountType::office365, std::nullopt,
            "/outlook/api/v1/users/me/messages/m1/attachments/a1",
            { { "ContentBytes", QString::fromLatin1(contents.toBase64()) } }, {} },
    };
    for (const DownloadCase &c : cases) {
        SCOPED_TRACE(c.name);
        service.expect("GET", c.path).reply(200, c.answer);

        Outcome<APIDownload> outcome;
        outcome.subscribe(api->download(
            HTTPMethod::get, c.provider, "v1/users/me/messages/m1/attachments/a1", "provider-token", c.email, {}));
        ASSERT_TRUE(outcome.waitForEnd());

        ASSERT_TRUE(outcome.completed()) << (outcome.error() ? outcome.error()->description().toStdString() : "");
        const std::vector<APIDownload> events = outcome.values();
        // The result and at least one progress event, which the read of end()[-2] below depends
        // on.
        ASSERT_GE(events.size(), 2u);
        EXPECT_EQ(events.back(), APIDownload::result(contents));
        const APIDownload &lastProgress = events.end()[-2];
        ASSERT_EQ(lastProgress.kind(), APIDownload::Kind::progress);
        // The answer as sent, not the decoded bytes.
        const double answerSize = double(QJsonDocument(c.answer).toJson(QJsonDocument::Compact).size());
        // The 70000 bytes become 93336 base64 characters, plus the JSON around them. Whole numbers
        // of this size are exact in a double, so plain equality works.
        EXPECT_EQ(lastProgress.totalCompleted(), answerSize);
        EXPECT_EQ(lastProgress.fraction(), 1.0);
        const HttpRequest sent = service.requests().back();
        EXPECT_EQ(sent.header("Authorization"), "Bearer provider-token");
        EXPECT_EQ(sent.header("X-AnchorMailbox"), c.anchorMailbox);
        EXPECT_TRUE(service.verify());
    }
}

TEST_F(Transfers, DownloadFailures)
{
    // The first four rows answer 200 with a body that yields no attachment, which ends in
    // serverError without a system line. The refused row fails by its status instead: 404 becomes
    // notFound and is logged.
    const struct {
        const char *name;
        HttpReply reply;
        APIError::Case error;
        const char *systemLine;
    } cases[] = {
        { "no data", HttpReply::json(200, QJsonObject { { "size", 3 } }), APIError::Case::serverError, nullptr },
        { "data not a string", HttpReply::json(200, QJsonObject { { "data", 3 } }), APIError::Case::serverError,
            nullptr },
        { "not base64", HttpReply::json(200, QJsonObject { { "data", "%%%%" } }), APIError::Case::serverError,
            nullptr },
        { "no JSON", HttpReply::raw(200, "hello", "text/plain"), APIError::Case::serverError, nullptr },
        { "refused", HttpReply::json(404, QJsonObject { { "error", "gone" } }), APIError::Case::notFound,
            "Status Code: 404" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        service.expect("GET", "/google/gmail/v1/a").reply(c.reply);
        std::optional<ExpectLog> block;
        if (c.systemLine)
            block.emplace(transferSystemCategory, c.systemLine);

        Outcome<APIDownload> outcome;
        outcome.subscribe(api->download(HTTPMethod::get, AccountType::google, "v1/a", "t", std::nullopt, {}));
        ASSERT_TRUE(outcome.waitForEnd());

        ASSERT_TRUE(outcome.apiError());
        EXPECT_EQ(outcome.apiError()->kind(), c.error);
        // The body may have been reported as progress while it arrived, before it proved unusable.
        // A result must not follow.
        for (const APIDownload &event : outcome.values())
            EXPECT_EQ(event.kind(), APIDownload::Kind::progress);
        EXPECT_TRUE(service.verify());
    }
}

// Only Gmail and Outlook hand out attachments this way: any other account
// fails at once, before anything is sent.
TEST_F(Transfers, DownloadForAnotherAccountTypeFailsBeforeAnyRequest)
{
    for (const AccountType type :
        { AccountType::icloud, AccountType::alias, AccountType::imap, AccountType::unknown }) {
        SCOPED_TRACE(rawValue(type).toStdString());
        // A mailbox is passed, so a missing one cannot be the reason for the failure.
        const BlockingResult<APIDownload> result
            = api->download(HTTPMethod::get, type, "v1/a", "t", QString("me@example.com"), {}).blockingWait();
        ASSERT_TRUE(result.error);
        // The error's type is confirmed before as<APIError>() is dereferenced on the next line.
        ASSERT_TRUE(result.error->is<APIError>());
        EXPECT_EQ(result.error->as<APIError>()->kind(), APIError::Case::edgeCase);
        EXPECT_TRUE(result.values.empty());
    }
    // Checked once after the loop, so a request sent for any of the four account types would show
    // here.
    EXPECT_EQ(service.requestCount(), 0);
}

} // namespace
