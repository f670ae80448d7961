// Pictures of signatures: upload and registration, removal, and downloads
// that stay inside the signatures folder whatever names the service gives.
#include "support/SignedInStoreFixture.h"

#include "Base/Network/Session.h"
#include "Configuration/CoreManager.h"
#include "User/Account.h"

#include "support/LogCapture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// These bytes serve as the picture that is uploaded and as the body of downloads, where the saved
// file must equal them exactly.
const QByteArray pngBytes = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c489");

// Each test starts with user "u1" signed in, holding the one account "a1" whose id appears in the
// request paths. Tests that need other accounts sign in again and leave the account field unused.
class SignatureImages : public SignedInStoreTest {
protected:
    void SetUp() override
    {
        SignedInStoreTest::SetUp();
        user = signIn(R"({"id": "u1", "accounts": [{"id": "a1", "email": "a@example.com", "type": "google"}]})");
        account = user->accountForId("a1");
        // The recorder is created last, so it holds nothing from before the sign-in.
        events = std::make_unique<UserStoreEvents>();
    }

    // Writes a file below the home folder and returns its full path. A name with folders in it,
    // such as "outside/img1", needs those folders to exist already. The file is closed when the
    // function returns, so its bytes are on disk before the path is used. A failed open is
    // reported but does not stop the test.
    QString writeFile(const QString &name, const QByteArray &contents)
    {
        const QString path = QStandardPaths::writableLocation(QStandardPaths::HomeLocation) + "/" + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        return path;
    }

    // The service hands out a storage address on the same double.
    void offerStorage(const QString &cloudFile)
    {
        // An upload takes two steps: this reply gives the address that the bytes go to and the
        // cloud file name that ends up in the image record. The PUT below then receives the bytes
        // themselves.
        service.expect("POST", "/service/v1/uploads/url")
            .reply(200, QJsonObject { { "url", service.url("/storage/put").toString() }, { "cloudFile", cloudFile } });
        service.expect("PUT", "/storage/put").reply(200);
    }

    QString signatures() const { return CoreManager::sharedConfiguration()->signaturesDirectory(); }

    // Every file under the test's home, relative to it.
    QStringList filesInHome() const
    {
        // Walking the whole home, hidden files included, lets a test notice a file that landed
        // beside the signatures folder and not just inside it.
        const QDir home(QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
        QStringList files;
        QDirIterator it(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << home.relativeFilePath(it.next());
        return files;
    }

    std::shared_ptr<User> user;
    std::shared_ptr<Account> account;
    std::unique_ptr<UserStoreEvents> events;
};

TEST_F(SignatureImages, UploadRegistersThePictureWithItsCloudFileAndName)
{
    // The files are written under the bare case name, without an extension, so the expected suffix
    // has to come from the contents: the PNG bytes give ".png", while the PDF and the empty file
    // give none.
    const struct {
        const char *name;
        QByteArray contents;
        const char *suffix;
    } cases[] = {
        { "png", pngBytes, ".png" },
        { "pdf", "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n", "" },
        { "empty", QByteArray(), "" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        offerStorage(QString("cloud/") + c.name);
        service.expect("POST", "/service/v2/me/accounts/a1/signatureImages").reply(200, R"({"ok": true})");
        const auto image = std::make_shared<SignatureImage>(QStringLiteral("a1"));
        // The request list keeps growing over the cases, so positions are counted from here. The
        // first case starts at 0 and the second at 3, which puts the second case's PUT at index 4.
        const int before = service.requestCount();

        UserStore::sharedInstance().uploadSignatureImage(
            account, QUrl::fromLocalFile(writeFile(c.name, c.contents)), image);
        // The three requests are the one for a storage address, the PUT of the bytes and the
        // registration. They arrive in the background, so the record is checked after the last of
        // them.
        ASSERT_TRUE(service.waitForRequests(before + 3));
        EXPECT_EQ(image->cloudFile, QString("cloud/") + c.name);
        // The file name is built from the image's own id, not from the name of the uploaded file.
        EXPECT_EQ(image->filename, image->id + c.suffix);
        // The registration is the last request and its body is the image's full record, which
        // shows that the cloud file and name were filled in before it was sent.
        EXPECT_EQ(service.requests().back().json.toObject(), image->json());
        // The PUT is the middle one of the three requests; the empty case expects an empty body
        // here.
        EXPECT_EQ(service.requests()[size_t(before + 1)].body, c.contents);
        EXPECT_TRUE(service.verify());
    }
    EXPECT_TRUE(events->actions().empty());
}

TEST_F(SignatureImages, MissingFileSendsAndAnnouncesNothing)
{
    // Neither URL leads to a local file that can be read: one names a path that does not exist,
    // the other is a web address. Both end before a storage address is requested, so cloudFile
    // stays empty.
    const auto image = std::make_shared<SignatureImage>(QStringLiteral("a1"));
    UserStore::sharedInstance().uploadSignatureImage(
        account, QUrl::fromLocalFile(signatures() + "/nowhere.png"), image);
    UserStore::sharedInstance().uploadSignatureImage(account, QUrl("https://example.com/x.png"), image);
    EXPECT_EQ(service.requestCount(), 0);
    EXPECT_TRUE(events->actions().empty());
    EXPECT_TRUE(image->cloudFile.isEmpty());
}

TEST_F(SignatureImages, FailedUploadOrRegistrationIsAnnouncedOnce)
{
    const QUrl file = QUrl::fromLocalFile(writeFile("logo.png", pngBytes));

    // The registration fails after a successful upload: the record announced
    // already holds its cloud file.
    offerStorage("cloud/logo");
    service.expect("POST", "/service/v2/me/accounts/a1/signatureImages").reply(500, "{}");
    {
        // The block ends this log expectation before the second half sets up its own for the same
        // text.
        ExpectLog block(systemCategory, "Status Code: 500");
        const auto image = std::make_shared<SignatureImage>(QStringLiteral("a1"));
        UserStore::sharedInstance().uploadSignatureImage(account, file, image);
        ASSERT_TRUE(events->waitForCount(1));
        // The recorder is not cleared between the halves, so this failure sits at index 0 and the
        // next one at index 1, which is why the second wait asks for a count of 2.
        const UserStoreAction action = events->actions()[0];
        EXPECT_EQ(action.kind(), UserStoreAction::Case::signatureImageError);
        EXPECT_EQ(action.account(), account);
        EXPECT_EQ(action.signatureImage()->id, image->id);
        EXPECT_EQ(action.signatureImage()->cloudFile, "cloud/logo");
    }

    // The upload fails: nothing is registered.
    service.expect("POST", "/service/v1/uploads/url").reply(500, "{}");
    ExpectLog block(systemCategory, "Status Code: 500");
    const auto image = std::make_shared<SignatureImage>(QStringLiteral("a1"));
    UserStore::sharedInstance().uploadSignatureImage(account, file, image);
    ASSERT_TRUE(events->waitForCount(2));
    EXPECT_EQ(events->actions()[1].kind(), UserStoreAction::Case::signatureImageError);
    // No storage address was handed out, so the announced record has no cloud file, unlike the one
    // in the first half.
    EXPECT_TRUE(events->actions()[1].signatureImage()->cloudFile.isEmpty());
    EXPECT_TRUE(service.verify());
    // The exact count shows that neither failure was announced a second time.
    EXPECT_EQ(events->actions().size(), 2u);
}

TEST_F(SignatureImages, DeleteNamesThePictureAsOnePathSegment)
{
    // The slashes inside the id are sent as %2F, so "img/../1" stays one segment. Left as they
    // are, they would make the path resolve to the picture "1" instead.
    service.expect("DELETE", "/service/v2/me/accounts/a1/signatureImages/img%2F..%2F1").reply(200, R"({"deleted": 1})");
    Outcome<std::optional<QJsonValue>> outcome;
    run(outcome, UserStore::sharedInstance().deleteSignatureImage(*account, "img/../1"));
    ASSERT_EQ(outcome.values().size(), 1u);
    EXPECT_EQ(outcome.values()[0], QJsonValue(QJsonObject { { "deleted", 1 } }));
}

TEST_F(SignatureImages, MissingPicturesAreDownloadedInAccountOrder)
{
    // With nobody signed in there are no accounts to go through. The first recorded request
    // further down is the one for img1, so this call must have sent nothing.
    Session::instance().setCurrentUser(nullptr);
    UserStore::sharedInstance().downloadSignatureImages();

    // This replaces the fixture's user. Of the three pictures, "present" is put on disk by hand
    // below, which leaves img1 and img2 to fetch.
    signIn(R"({"id": "u1", "accounts": [
        {"id": "a1", "signatureImages": [{"id": "present"}, {"id": "img1"}]},
        {"id": "a2", "signatureImages": [{"id": "img2"}]}]})");
    ASSERT_TRUE(QDir().mkpath(signatures() + "/a1"));
    QFile present(signatures() + "/a1/present");
    ASSERT_TRUE(present.open(QIODevice::WriteOnly));
    // The text is no picture at all, yet it must survive: a file that exists counts as downloaded,
    // whatever it contains.
    present.write("old");
    present.close();

    service.expect("GET", "/service/v2/me/accounts/a1/signatureImages/img1/cloudFile")
        .reply(HttpReply::raw(200, pngBytes, "image/png"));
    service.expect("GET", "/service/v2/me/accounts/a2/signatureImages/img2/cloudFile")
        .reply(HttpReply::raw(200, "GIF89a", "image/gif"));
    UserStore::sharedInstance().downloadSignatureImages();
    ASSERT_TRUE(service.waitForRequests(2));
    // Requests follow the order of the accounts in the user's record, so a1 comes before a2.
    EXPECT_EQ(service.requests()[0].path, "/service/v2/me/accounts/a1/signatureImages/img1/cloudFile");
    EXPECT_EQ(service.requests()[1].path, "/service/v2/me/accounts/a2/signatureImages/img2/cloudFile");

    // A file that cannot be opened reads as empty, so a missing picture shows up as a failed
    // comparison.
    const auto contents = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // The service sees a request before the reply has been saved, so the wait for two requests
    // does not yet mean that the files are there.
    ASSERT_TRUE(waitFor([&] { return QFile::exists(signatures() + "/a2/img2"); }));
    ASSERT_TRUE(waitFor([&] { return QFile::exists(signatures() + "/a1/img1"); }));
    EXPECT_EQ(contents(signatures() + "/a1/img1"), pngBytes);
    EXPECT_EQ(contents(signatures() + "/a2/img2"), "GIF89a");
    EXPECT_EQ(contents(signatures() + "/a1/present"), "old");

    // Everything present: nothing more is asked.
    UserStore::sharedInstance().downloadSignatureImages();
    EXPECT_TRUE(service.verify());
}

TEST_F(SignatureImages, HostileNamesFromTheServiceNeverLeaveTheSignaturesFolder)
{
    // Two ids climb out of their folder, "a/b" would add a level, and "fine" is acceptable. In the
    // second account the picture's id is plain, but the account's own id is refused, so nothing is
    // fetched for it.
    signIn(R"({"id": "u1", "accounts": [
        {"id": "a1", "signatureImages": [{"id": "../../escaped"}, {"id": "a/b"}, {"id": ".."}, {"id": "fine"}]},
        {"id": "../a2", "signatureImages": [{"id": "img"}]}]})");
    service.expect("GET", "/service/v2/me/accounts/a1/signatureImages/fine/cloudFile")
        .reply(HttpReply::raw(200, pngBytes, "image/png"));
    ExpectLog refusedImage(systemCategory, "refused the image id");
    ExpectLog refusedAccount(systemCategory, "refused the account id");
    // Other tests use the same home, so what counts is the difference between this list and the
    // one taken after the download.
    const QStringList before = filesInHome();

    UserStore::sharedInstance().downloadSignatureImages();
    ASSERT_TRUE(waitFor([&] { return QFile::exists(signatures() + "/a1/fine"); }));
    EXPECT_TRUE(service.verify());
    // One request for five listed pictures: a refused id is dropped before the service is asked
    // for it.
    EXPECT_EQ(service.requestCount(), 1);
    // Taking away the files that were there before leaves what this download wrote, and that must
    // be a1/fine alone.
    QStringList added = filesInHome();
    for (const QString &file : before)
        added.removeAll(file);
    EXPECT_EQ(added,
        QStringList({ QDir(QStandardPaths::writableLocation(QStandardPaths::HomeLocation))
                          .relativeFilePath(signatures() + "/a1/fine") }));
}

// A symbolic link planted at a picture's file, or in place of an account's
// folder, counts as no picture: the picture is fetched again into its own
// place, the link goes, and what it pointed at is neither read nor changed.
TEST_F(SignatureImages, ALinkPlantedInTheSignaturesFolderIsNeverFollowed)
{
    signIn(R"({"id": "u1", "accounts": [
        {"id": "a1", "signatureImages": [{"id": "img1"}]},
        {"id": "a2", "signatureImages": [{"id": "img2"}]}]})");
    const QString outside = QStandardPaths::writableLocation(QStandardPaths::HomeLocation) + "/outside";
    // This creates both levels at once, since writeFile does not make folders.
    ASSERT_TRUE(QDir().mkpath(outside + "/a2"));
    writeFile("outside/img1", "someone else's bytes");
    writeFile("outside/a2/img2", "someone else's bytes");
    const QString atFile = signatures() + "/a1/img1";
    const QString atFolder = signatures() + "/a2";
    // The process's home is shared by its tests.
    QDir(signatures() + "/a1").removeRecursively();
    // A link cannot be created where something already exists, and earlier tests may have left
    // pictures in both folders. The a1 folder is made again to hold a link, while a2 stays absent
    // because the link takes its place.
    QDir(atFolder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(signatures() + "/a1"));
    // The first link stands for a single picture, the second for a whole account folder, so both
    // levels of the path are covered.
    ASSERT_TRUE(QFile::link(outside + "/img1", atFile));
    ASSERT_TRUE(QFile::link(outside + "/a2", atFolder));
    // An existence check follows links, so by that check alone img2 would seem to be downloaded
    // already.
    ASSERT_TRUE(QFile::exists(atFolder + "/img2")); // the link leads there
    service.expect("GET", "/service/v2/me/accounts/a1/signatureImages/img1/cloudFile")
        .reply(HttpReply::raw(200, pngBytes, "image/png"));
    service.expect("GET", "/service/v2/me/accounts/a2/signatureImages/img2/cloudFile")
        .reply(HttpReply::raw(200, "GIF89a", "image/gif"));
    // Each refused link is expected in the log by its own path, so one message cannot stand for
    // both.
    ExpectLog refusedFile(systemCategory, atFile);
    ExpectLog refusedFolder(systemCategory, atFolder);

    UserStore::sharedInstance().downloadSignatureImages();
    ASSERT_TRUE(service.waitForRequests(2));
    const auto contents = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // Waiting for the files to exist would end at once, because both paths already lead to files
    // through the links. The new contents show that the download is finished.
    ASSERT_TRUE(waitFor([&] { return contents(atFile) == pngBytes && contents(atFolder + "/img2") == "GIF89a"; }));
    EXPECT_TRUE(service.verify());
    // Both paths must now be a real file and a real folder; matching contents alone could also
    // have been written through the links.
    EXPECT_FALSE(QFileInfo(atFile).isSymLink());
    EXPECT_FALSE(QFileInfo(atFolder).isSymLink());
    EXPECT_EQ(contents(outside + "/img1"), "someone else's bytes");
    EXPECT_EQ(contents(outside + "/a2/img2"), "someone else's bytes");
    // Together with the unchanged bytes, the exact lists show that nothing was added to or removed
    // from the linked folders. Only files are listed, so the a2 subfolder does not appear in the
    // first list.
    EXPECT_EQ(QDir(outside).entryList(QDir::Files), QStringList { "img1" });
    EXPECT_EQ(QDir(outside + "/a2").entryList(QDir::Files), QStringList { "img2" });
}

} // namespace
