// An account's signature between its service form and its device form, and
// the records and folders of its pictures.
#include "support/Fixtures.h"

#include "support/LogCapture.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"

#include "Mail/Stores/MessageStore.h"
#include "SupportingFiles/HtmlDocument.h"
#include "User/Account.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace orvanta;
using orvanta::test::jsonObject;
using orvanta::test::utc;

namespace {

// These ids are repeated as literals in the signature below, so a change has to be made in both
// places. The first two belong to img elements, the third to a div.
const QString logoId = QStringLiteral("64b7f0c2a1e9d3f4b5c6a7e8");
const QString iconId = QStringLiteral("64b7f0c2a1e9d3f4b5c6a7e9");
const QString bannerId = QStringLiteral("64b7f0c2a1e9d3f4b5c6a7f0");

// A signature as the editor leaves it: a table layout, links, an escaped
// ampersand, two pictures and a marked division.
const QString serviceSignature = QStringLiteral(
    "<div style=\"font-family: Arial, sans-serif; font-size: 13px;\">"
    "<table cellpadding=\"0\" cellspacing=\"0\" style=\"border-collapse: collapse;\"><tbody><tr>"
    "<td style=\"padding-right: 12px;\"><img data-ov-signature-image-id=\"64b7f0c2a1e9d3f4b5c6a7e8\" "
    "src=\"64b7f0c2a1e9d3f4b5c6a7e8\" width=\"64\" height=\"64\" alt=\"Jane Roe\" style=\"border-radius: 32px;\"></td>"
    "<td><b>Jane Roe</b><br>Head of Sales, Example &amp; Co.<br>"
    "<a href=\"tel:+15551234567\">+1 555 123 4567</a> | <a "
    "href=\"https://example.com/?a=1&amp;b=2\">example.com</a><br>"
    "<a href=\"https://twitter.example/jroe\"><img data-ov-signature-image-id=\"64b7f0c2a1e9d3f4b5c6a7e9\" "
    "src=\"64b7f0c2a1e9d3f4b5c6a7e9\" width=\"16\" height=\"16\" alt=\"Twitter\"></a></td>"
    "</tr></tbody></table>"
    "<div data-ov-signature-image-id=\"64b7f0c2a1e9d3f4b5c6a7f0\" style=\"width: 120px;\">banner</div>"
    "</div>");

// What the tests compare for one marked element. An absent attribute is tracked apart from its
// text through hasSrc, and stamped is true as soon as either of the two stamps is present.
struct Picture {
    QString imageId;
    QString src;
    bool hasSrc;
    QString accountStamp;
    QString draftStamp;
    bool stamped;
};

// Elements are found by the marking attribute and not by tag, so the banner division counts as a
// picture too. Results come in document order, which the tests rely on when they use an index.
QList<Picture> picturesOf(const QString &html)
{
    QList<Picture> result;
    const HtmlDocument document(html);
    for (const HtmlNode &node : document.select("[data-ov-signature-image-id]")) {
        result.append({ node.attribute("data-ov-signature-image-id"), node.attribute("src"), node.hasAttribute("src"),
            node.attribute("data-ov-account-id"), node.attribute("data-ov-draft-id"),
            node.hasAttribute("data-ov-account-id") || node.hasAttribute("data-ov-draft-id") });
    }
    return result;
}

// What must pass through any rendering: text, links and other attributes.
void expectContentKept(const QString &html)
{
    const HtmlDocument document(html);
    EXPECT_EQ(document.select("b").value(0).text(), "Jane Roe");
    EXPECT_TRUE(document.body().text().contains("Head of Sales, Example & Co."));
    // Index 1 is the web link, as the telephone link comes first. The parser turns the escaped
    // ampersand of the source into a plain one.
    EXPECT_EQ(document.select("a").value(1).attribute("href"), "https://example.com/?a=1&b=2");
    const HtmlNode logo = document.select("img[alt='Jane Roe']").value(0);
    EXPECT_EQ(logo.attribute("width"), "64");
    EXPECT_EQ(logo.attribute("style"), "border-radius: 32px;");
    // This looks at the raw string, because the parsed document could not show whether the
    // wrapping elements were in the text or came from parsing.
    EXPECT_FALSE(html.contains("<html") || html.contains("<head") || html.contains("<body"))
        << "the result is the body's inner HTML";
}

} // namespace

class SignatureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock is set to a known time, so a record that falls back to the current time can be
        // checked against an exact value.
        orvanta::test::VirtualClock::install(utc(2024, 1, 1, 0, 0, 0));
        orvanta::test::TestCoreConfiguration::configure();
        // The trailing slash matters: the tests build a picture's path as folder + id. The "acc1"
        // part matches the default id of account() below.
        folder = QDir::homePath() + QStringLiteral("/signatures/acc1/");
    }

    // Builds an account that holds just an id and the given signature in its service form. Passing
    // std::nullopt gives an account without a signature.
    std::shared_ptr<Account> account(const std::optional<QString> &signature, const QString &id = "acc1")
    {
        auto result = std::make_shared<Account>(QJsonObject { { "id", id } });
        result->setSignature(signature);
        return result;
    }

    QString folder;
};

TEST_F(SignatureTest, DeviceFormPointsEachPictureAtItsFile)
{
    const std::shared_ptr<Account> jane = account(serviceSignature);
    const std::optional<QString> html = jane->signatureHtml();
    ASSERT_TRUE(html);
    expectContentKept(*html);
    const QList<Picture> pictures = picturesOf(*html);
    ASSERT_EQ(pictures.size(), 3);
    EXPECT_EQ(pictures[0].imageId, logoId);
    EXPECT_EQ(pictures[1].imageId, iconId);
    EXPECT_EQ(pictures[2].imageId, bannerId);
    for (const Picture &picture : pictures) {
        SCOPED_TRACE(picture.imageId.toStdString());
        // In the service form src is the bare id; here it becomes the full path, so the picture
        // "img1" would give home + "/signatures/acc1/img1".
        EXPECT_EQ(picture.src, folder + picture.imageId);
        EXPECT_FALSE(picture.stamped) << "the device form adds no stamps";
    }
    // Reading changes nothing stored.
    EXPECT_EQ(jane->signature(), serviceSignature);
}

TEST_F(SignatureTest, WritingTheDeviceFormKeepsTheServiceForm)
{
    const std::shared_ptr<Account> jane = account(std::nullopt);
    // The device form comes from a second account with the same id, so its paths lie in the folder
    // that jane's signature uses as well and can be turned back into ids.
    const QString edited = account(serviceSignature)->signatureHtml().value();
    jane->setSignatureHtml(edited);

    const std::optional<QString> stored = jane->signature();
    ASSERT_TRUE(stored);
    expectContentKept(*stored);
    // Storing undoes the device paths: src is the bare id again, so no path of this machine
    // reaches the record.
    for (const Picture &picture : picturesOf(*stored))
        EXPECT_EQ(picture.src, picture.imageId);
    // The JSON record carries the service form too, not the text that was passed in.
    EXPECT_EQ(jane->json().value("signature").toString(), *stored);
    // Both forms are stable: reading and writing again gives the same texts.
    EXPECT_EQ(jane->signatureHtml(), edited);
    jane->setSignatureHtml(jane->signatureHtml());
    EXPECT_EQ(jane->signature(), stored);
}

TEST_F(SignatureTest, DraftFormStampsEveryPicture)
{
    const std::shared_ptr<Account> jane = account(serviceSignature);
    // Both forms carry the stamps and differ in src alone: the api form keeps the bare id, the
    // client form points at the file on the device.
    struct Case {
        RenderType type;
        bool devicePaths;
    } cases[] = { { RenderType::api, false }, { RenderType::client, true } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.devicePaths);
        const std::optional<QString> html = jane->signature("draft-42", c.type);
        ASSERT_TRUE(html);
        expectContentKept(*html);
        const QList<Picture> pictures = picturesOf(*html);
        ASSERT_EQ(pictures.size(), 3);
        for (const Picture &picture : pictures) {
            EXPECT_EQ(picture.src, c.devicePaths ? folder + picture.imageId : picture.imageId);
            EXPECT_EQ(picture.accountStamp, "acc1");
            EXPECT_EQ(picture.draftStamp, "draft-42");
        }
    }
    // Without a type, the api form is what a caller gets.
    EXPECT_EQ(jane->signature("draft-42"), jane->signature("draft-42", RenderType::api));
    // The stamps go into the returned text; the stored signature is not touched by making a draft
    // form.
    EXPECT_EQ(jane->signature(), serviceSignature);
}

TEST_F(SignatureTest, EarlierStampsAreReplacedForADraftAndKeptOtherwise)
{
    // The picture already carries stamps of another account and draft. The device form passes them
    // through unchanged, while the draft form overwrites both, so a picture never ends up with a
    // mix of old and new.
    const QString stamped = QStringLiteral("<p>Hi<img data-ov-signature-image-id=\"img1\" src=\"img1\" "
                                           "data-ov-account-id=\"old-account\" data-ov-draft-id=\"old-draft\"></p>");
    const std::shared_ptr<Account> jane = account(stamped);
    const Picture device = picturesOf(jane->signatureHtml().value()).value(0);
    EXPECT_EQ(device.accountStamp, "old-account");
    EXPECT_EQ(device.draftStamp, "old-draft");
    EXPECT_EQ(device.src, folder + "img1");

    const Picture draft = picturesOf(jane->signature("new-draft").value()).value(0);
    EXPECT_EQ(draft.accountStamp, "acc1");
    EXPECT_EQ(draft.draftStamp, "new-draft");
}

TEST_F(SignatureTest, SmallSignaturesAsTheParserWritesThem)
{
    // Each row gives the stored text and what signatureHtml() and signature("d") make of it. An
    // empty text and a missing one differ: the first gives an empty device form, the second gives
    // none.
    struct Case {
        std::optional<QString> stored;
        std::optional<QString> deviceForm;
        std::optional<QString> draftForm;
    } cases[] = {
        { std::nullopt, std::nullopt, std::nullopt },
        // No body: the device form is the text itself, the draft form none.
        { QStringLiteral(""), QStringLiteral(""), std::nullopt },
        { QStringLiteral("<!-- only a comment -->"), QStringLiteral("<!-- only a comment -->"), std::nullopt },
        { QStringLiteral("<head><title>t</title></head>"), QStringLiteral("<head><title>t</title></head>"),
            std::nullopt },
        // Markup without pictures comes back as the parser writes the body.
        { QStringLiteral("Jane"), QStringLiteral("<p>Jane</p>"), QStringLiteral("<p>Jane</p>") },
        { QStringLiteral("<html><head><style>p{}</style></head><body><P Class=x>Jane<br/>Roe</body></html>"),
            QStringLiteral("<p class=\"x\">Jane<br>Roe</p>"), QStringLiteral("<p class=\"x\">Jane<br>Roe</p>") },
        { QStringLiteral("<span data-ov-signature-image-id=\"b1\">x</span>"),
            QStringLiteral("<span data-ov-signature-image-id=\"b1\" src=\"%1b1\">x</span>"),
            QStringLiteral("<span data-ov-signature-image-id=\"b1\" src=\"b1\" data-ov-account-id=\"acc1\" "
                           "data-ov-draft-id=\"d\">x</span>") },
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.stored.value_or("(none)").toStdString());
        // The folder depends on the home directory, so the table holds "%1" for it and the path is
        // filled in here: "%1b1" becomes the folder followed by "b1".
        if (c.deviceForm)
            c.deviceForm = c.deviceForm->replace("%1", folder);
        const std::shared_ptr<Account> jane = account(c.stored);
        EXPECT_EQ(jane->signatureHtml(), c.deviceForm);
        // The comparison is of whole texts, so it also fixes the attribute order: src is added
        // after the id, then the account stamp, then the draft stamp.
        EXPECT_EQ(jane->signature("d"), c.draftForm);
    }
}

TEST_F(SignatureTest, WritingNothingRemovesTheSignature)
{
    const std::shared_ptr<Account> jane = account(serviceSignature);
    jane->setSignatureHtml(std::nullopt);
    EXPECT_FALSE(jane->signature());
    // The key is removed from the record, not left behind with a null or empty value.
    EXPECT_FALSE(jane->json().contains("signature"));
}

TEST_F(SignatureTest, ATextTheParserCannotReadWholeIsKeptBothWays)
{
    // Nested past the parser's limit, a picture after the cut: a parse stops
    // before it, and writing that parse out would drop the picture and the
    // closing text.
    QString deep;
    for (int i = 0; i < 300; ++i)
        deep += QStringLiteral("<div>");
    // A single arg() call replaces both places of "%1", so id and src are the same, as in any
    // service form.
    deep += QStringLiteral("<img data-ov-signature-image-id=\"%1\" src=\"%1\">Jane").arg(logoId);
    for (int i = 0; i < 300; ++i)
        deep += QStringLiteral("</div>");
    // The rest of the test has a point only if the parser gives up on this text. Should its limit
    // ever exceed 300 levels, the test stops here instead of passing for the wrong reason.
    ASSERT_TRUE(HtmlDocument::parse(deep).value().stoppedEarly());

    const std::shared_ptr<Account> written = account(std::nullopt);
    written->setSignatureHtml(deep);
    // The text is stored exactly as given, with none of the rewriting that a fully parsed text
    // goes through.
    EXPECT_EQ(written->signature(), deep);
    EXPECT_EQ(written->json().value("signature").toString(), deep);

    const std::shared_ptr<Account> stored = account(deep);
    // Reading returns the stored text as well, so the picture keeps its bare id as src and gets no
    // device path.
    EXPECT_EQ(stored->signatureHtml(), deep);
}

TEST_F(SignatureTest, IdentifiersThatCouldLeaveTheFolderGetNoPath)
{
    // Three pictures: an id that climbs out of the folder together with a web address as src, a
    // plain id, and an empty id.
    const QString hostile
        = QStringLiteral("<p><img data-ov-signature-image-id=\"../../../.ssh/id_rsa\" "
                         "src=\"https://tracker.example/p.gif\"><img data-ov-signature-image-id=\"ok1\" "
                         "src=\"ok1\"><img data-ov-signature-image-id=\"\" src=\"x\"></p>");
    {
        orvanta::test::ExpectLog refused("orvanta.system", "refused the image id");
        const QList<Picture> pictures = picturesOf(account(hostile)->signatureHtml().value());
        ASSERT_EQ(pictures.size(), 3);
        // A refused id loses its src altogether. Keeping the old one would leave the web address
        // in a text meant for display on the device.
        EXPECT_FALSE(pictures[0].hasSrc);
        // One refused picture does not affect its neighbours; the plain id still gets its path.
        EXPECT_EQ(pictures[1].src, folder + "ok1");
        EXPECT_FALSE(pictures[2].hasSrc);
    }
    {
        orvanta::test::ExpectLog refused("orvanta.system", "refused the image id");
        const QList<Picture> pictures = picturesOf(account(hostile)->signature("d", RenderType::client).value());
        EXPECT_FALSE(pictures[0].hasSrc);
        // Refusal concerns the path alone: the element stays in the text and is stamped like the
        // others.
        EXPECT_EQ(pictures[0].draftStamp, "d");
    }
    // The service form names no path: the id is kept as it is.
    EXPECT_EQ(picturesOf(account(hostile)->signature("d").value()).value(0).src, "../../../.ssh/id_rsa");

    // An account id that is no plain identifier gives no folder at all.
    orvanta::test::ExpectLog refused("orvanta.system", "refused the account id");
    // The account's id is part of each path, so with "../other" even the picture "ok1" is left
    // without a src.
    const QList<Picture> pictures = picturesOf(account(hostile, "../other")->signatureHtml().value());
    for (const Picture &picture : pictures)
        EXPECT_FALSE(picture.hasSrc);
}

TEST_F(SignatureTest, StampsStayInsideTheirAttributes)
{
    const std::shared_ptr<Account> jane = account(QStringLiteral("<img data-ov-signature-image-id=\"i1\">"));
    // The quote would end the attribute and the rest would become markup of its own if the id were
    // written out unescaped.
    const QString draftId = QStringLiteral("d\" onerror=\"alert(1)\"><script>x()</script>");
    const QString html = jane->signature(draftId).value();
    const HtmlDocument document(html);
    EXPECT_TRUE(document.select("script").isEmpty());
    const HtmlNode image = document.select("img").value(0);
    EXPECT_FALSE(image.hasAttribute("onerror"));
    // Parsing the result gives back the id character for character, so escaping changes how it is
    // written but not its value.
    EXPECT_EQ(image.attribute("data-ov-draft-id"), draftId);
}

TEST_F(SignatureTest, SignaturesFolderOfAnAccount)
{
    const QString base = QDir::homePath() + QStringLiteral("/signatures");
    // Without an account the result is the base folder and has no trailing slash; with one it ends
    // in a slash, ready for a file name.
    EXPECT_EQ(MessageStore::instance().signaturesDirectory(std::nullopt), base);
    EXPECT_EQ(MessageStore::instance().signaturesDirectory(QStringLiteral("acc1")), base + "/acc1/");
    // Letters, digits, a hyphen and an underscore are accepted in an id. The base may end in a
    // slash or not, and the result has exactly one at that place either way.
    EXPECT_EQ(MessageStore::signaturesDirectory("/data/sig/", QStringLiteral("a-1_B")), "/data/sig/a-1_B/");
    EXPECT_EQ(MessageStore::signaturesDirectory("/data/sig", QStringLiteral("a")), "/data/sig/a/");
    // Refused are an empty id, the parent folder, anything with a slash and a blank. The result is
    // then empty, so a caller has to check it before building a path.
    for (const QString &bad : { QString(""), QString(".."), QString("a/b"), QString("../a"), QString("a b") }) {
        orvanta::test::ExpectLog refused("orvanta.system", "refused the account id");
        EXPECT_FALSE(MessageStore::signaturesDirectory("/data/sig/", bad)) << bad.toStdString();
    }
}

TEST_F(SignatureTest, ImageRecordReadsAndWritesTheServiceKeys)
{
    // Both accountId and expectedFilePath are present in the input but are not read from it, and
    // neither is written back below.
    const SignatureImage image(jsonObject(R"({"id": "img1", "accountId": "x", "created": "2020-01-01T10:00:00Z",
        "updated": "2020-01-02T10:00:00.123+01:00", "filename": "img1.png", "type": "image/png", "length": 2048,
        "cloudFile": "cf/img1", "expectedFilePath": "/etc/passwd"})"));
    EXPECT_EQ(image.id, "img1");
    EXPECT_EQ(image.accountId, "") << "the owner fills it in";
    EXPECT_EQ(image.created, utc(2020, 1, 1, 10, 0, 0));
    // Times are converted to UTC: 10:00 at an offset of +01:00 is 09:00, with the 123 milliseconds
    // kept.
    EXPECT_EQ(image.updated, utc(2020, 1, 2, 9, 0, 0, 123));
    // Times are written with three decimals and a "Z", so a created time that came without
    // milliseconds goes out with ".000".
    EXPECT_EQ(image.json(), jsonObject(R"({"id": "img1", "created": "2020-01-01T10:00:00.000Z",
        "updated": "2020-01-02T09:00:00.123Z", "filename": "img1.png", "type": "image/png", "length": 2048,
        "cloudFile": "cf/img1"})"));

    // Values of the wrong kind fall back instead of failing. A length given as text or with a
    // fraction reads as 0, a date without a time counts as missing, and a null id is replaced by a
    // new one.
    struct Case {
        const char *json;
        qint64 length;
        bool createdAtStart;
        bool freshId;
    } cases[] = {
        { R"({})", 0, true, true },
        { R"({"length": "12"})", 0, true, true },
        { R"({"length": 12.5})", 0, true, true },
        { R"({"length": 12, "id": "i"})", 12, true, false },
        { R"({"created": "2020-01-01"})", 0, true, true },
        { R"({"created": null, "id": null})", 0, true, true },
        { R"({"created": "2020-01-01T10:00:00.000Z"})", 0, false, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const SignatureImage read(jsonObject(c.json));
        EXPECT_EQ(read.length, c.length);
        // The reference value is the time SetUp gave the clock, so true here means that created
        // fell back to the current time.
        EXPECT_EQ(read.created == utc(2024, 1, 1, 0, 0, 0), c.createdAtStart);
        // A generated id has 24 characters. The row with the id "i" shows that a given id is kept,
        // however short it is.
        EXPECT_EQ(read.id.size() == 24 && read.id != "i", c.freshId) << read.id.toStdString();
        // The written record has the same seven keys even for an empty input: id, created,
        // updated, filename, type, length and cloudFile.
        EXPECT_EQ(read.json().size(), 7);
    }
    // Two records made right after each other still get different ids, so their files do not fall
    // on the same path.
    EXPECT_NE(SignatureImage(QJsonObject()).id, SignatureImage(QJsonObject()).id);
}

TEST_F(SignatureTest, ImageFileLivesInItsAccountsFolder)
{
    SignatureImage image(QStringLiteral("acc1"));
    // The file is named by the id alone; the record's filename plays no part and is still empty
    // here.
    EXPECT_EQ(image.expectedFilePath(), folder + image.id);
    EXPECT_EQ(image.created, utc(2024, 1, 1, 0, 0, 0));
    EXPECT_EQ(image.filename, "");
    EXPECT_EQ(image.length, 0);

    // The path is worked out from the current id and accountId at each call, so changing a field
    // has an effect at once and the checks apply again.
    image.id = QStringLiteral("../../escape");
    {
        orvanta::test::ExpectLog refused("orvanta.system", "refused the image id");
        EXPECT_FALSE(image.expectedFilePath());
    }
    // The id is made valid again, so the missing account is the one reason left for the refusal.
    image.id = QStringLiteral("img1");
    image.accountId = QString();
    orvanta::test::ExpectLog refused("orvanta.system", "refused the account id");
    EXPECT_FALSE(image.expectedFilePath()) << "a record no account has claimed has no place";
}
