// The template row offscreen: the preview of a body, the writer of a team's
// template (the signed-in user from the user record, a colleague from the
// team's cached members, nobody otherwise) with the picture of a pictured row,
// and a team row reused for an ordinary template.
#include "controls/ElidedLabel.h"
#include "controls/ImageView.h"
#include "controls/PreferencesTemplateTableCellView.h"

#include "KeyValue/KeyValueStore.h"
#include "Team/TeamMember.h"
#include "Team/TeamStore.h"
#include "Templates/MessageTemplate.h"
#include "User/Session/UserStore.h"

#include "support/ServiceDouble.h"
#include "support/SignIn.h"
#include "support/TestCoreConfiguration.h"
#include "support/widgets/ScreenStores.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>
#include <optional>

namespace orvanta::test {
namespace {

// The tests compare picture addresses as text and do not wait for a picture to load.
constexpr const char *userPhoto = "http://127.0.0.1:9/img/user.png";
constexpr const char *irisPhoto = "http://127.0.0.1:9/img/iris.png";

TeamMember cachedMember(const char *id, const char *first, const char *last, const char *photo)
{
    TeamMember member;
    member.id = QString::fromUtf8(id);
    member.firstName = QString::fromUtf8(first);
    member.lastName = QString::fromUtf8(last);
    member.photoUrl = QString::fromUtf8(photo);
    return member;
}

// Builds a template with a fixed name and id, so only team, writer and body differ between cases.
// An empty teamId makes an ordinary template; the writer is set afterwards, as a field.
MessageTemplate teamTemplate(std::optional<QString> teamId, std::optional<QString> userId, QString body = {})
{
    MessageTemplate made(QStringLiteral("Brief"), QString(), std::move(body), std::nullopt, std::move(teamId));
    made.id = QStringLiteral("tpl-1");
    made.userId = std::move(userId);
    return made;
}

class TemplateRowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        service.exportEnvironment();
        configuration = TestCoreConfiguration::configure();
        stores.make();
        // The signed-in user is cached as a member too, under another name:
        // the row must read the user record.
        KeyValueStore::sharedInstance().save(
            QStringLiteral("team-T1-member-u1"), cachedMember("u1", "Old", "Name", "http://127.0.0.1:9/img/old.png"));
        // The cache key is made of the team id and the member id. Only u1 and u2 of team T1 are
        // stored, so u3, or u2 under team T2, finds nothing.
        KeyValueStore::sharedInstance().save(
            QStringLiteral("team-T1-member-u2"), cachedMember("u2", "Iris", "Marlow", irisPhoto));
    }
    // Signs out, so no user record is left for the next test.
    void TearDown() override { signIn(nullptr); }

    // Lends pointers to the fixture's stores, so stores.make() must have run and the stores must
    // outlive each row built from them.
    TemplateWriters writers() { return { &stores->userStore(), &stores->teamStore() }; }

    ServiceDouble service;
    std::shared_ptr<TestCoreConfiguration> configuration;
    ScreenStores stores;
};

TEST_F(TemplateRowTest, ATeamTemplateNamesItsWriterFromTheUserRecordOrTheCachedMembers)
{
    // An empty owner means that no name is shown, and an empty photo that the image view has no
    // address.
    struct Case {
        const char *name;
        const char *user; // signed-in user's record, JSON
        std::optional<QString> teamId;
        std::optional<QString> userId;
        QString owner;
        std::optional<QString> photo;
    };
    const char *dana
        = R"({"id": "u1", "firstName": "Dana", "lastName": "Demo", "photoUrl": "http://127.0.0.1:9/img/user.png"})";
    // The name is the first name, a space and the last name, so a missing last name leaves "Kira "
    // with its trailing space, while a missing first name empties the whole name but keeps the
    // picture. The Kira record has no photo and the cached u1 does, yet none is expected: gaps in
    // the user record are not filled from the cache. Without a team id nobody is named, not even
    // the signed-in user.
    const Case cases[] = {
        { "one's own, from the user record", dana, "T1", "u1", "Dana Demo", QString::fromUtf8(userPhoto) },
        { "one's own, no first name: the picture alone",
            R"({"id": "u1", "lastName": "Demo", "photoUrl": "http://127.0.0.1:9/img/user.png"})", "T1", "u1", "",
            QString::fromUtf8(userPhoto) },
        { "one's own, no last name", R"({"id": "u1", "firstName": "Kira"})", "T1", "u1", "Kira ", std::nullopt },
        { "a cached colleague", dana, "T1", "u2", "Iris Marlow", QString::fromUtf8(irisPhoto) },
        { "a colleague not cached", dana, "T1", "u3", "", std::nullopt },
        { "a colleague of a team not cached", dana, "T2", "u2", "", std::nullopt },
        { "a user without a team", dana, std::nullopt, "u2", "", std::nullopt },
        { "one's own without a team", dana, std::nullopt, "u1", "", std::nullopt },
        { "a team without a user", dana, "T1", std::nullopt, "", std::nullopt },
        { "nobody signed in, a cached colleague", nullptr, "T1", "u2", "Iris Marlow", QString::fromUtf8(irisPhoto) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A null record signs the user out; the last case uses this to show that a colleague is
        // found in the cache without anyone signed in.
        signIn(c.user);
        // The second argument asks for a row with a picture. Each case gets a new row, so nothing
        // can carry over from an earlier one.
        PreferencesTemplateTableCellView row(writers(), true);
        row.configure(teamTemplate(c.teamId, c.userId));
        EXPECT_EQ(row.nameLabel()->fullText(), "Brief");
        // fullText() is the label's text before any shortening, so the width of this row, which is
        // not shown, plays no part.
        EXPECT_EQ(row.ownerLabel()->fullText(), c.owner);
        ASSERT_TRUE(row.imageView());
        EXPECT_EQ(row.imageView()->imageUrl(), c.photo);
    }
}

TEST_F(TemplateRowTest, ThePreviewIsTheBodysTextFromItsFirstVisibleCharacter)
{
    struct Case {
        const char *name;
        QString body;
        QString preview;
    };
    // Markup is stripped and entities are decoded. Paragraphs holding only a break or spaces count
    // as blank, so the preview starts at "Hello there".
    const Case cases[] = {
        { "empty", "", "" },
        { "blank lines first", "\n\n   \n<p><br></p><p>  </p>\n<p>Hello there</p>", "Hello there" },
        { "an encoded ampersand", "<p>R&amp;D</p>", "R&D" },
        { "markup", "<div><b>Bold</b> <i>text</i></div>", "Bold text" },
    };
    // One row serves all the cases, so each configure() has to replace the previous preview.
    PreferencesTemplateTableCellView row(writers(), false);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Without team or writer, only the body can affect the row.
        row.configure(teamTemplate(std::nullopt, std::nullopt, c.body));
        EXPECT_EQ(row.bodyLabel()->fullText(), c.preview);
    }
}

TEST_F(TemplateRowTest, AReusedTeamRowKeepsNothingOfTheTeamTemplate)
{
    signIn(R"({"id": "u1", "firstName": "Dana"})");
    PreferencesTemplateTableCellView row(writers(), true);
    row.configure(teamTemplate(QStringLiteral("T1"), QStringLiteral("u2"), QStringLiteral("<p>Team</p>")));
    // These must hold first; on a row that had never shown a writer, the emptiness checks below
    // would prove nothing.
    ASSERT_EQ(row.ownerLabel()->fullText(), "Iris Marlow");
    ASSERT_EQ(row.imageView()->imageUrl(), QString::fromUtf8(irisPhoto));

    MessageTemplate ordinary(QStringLiteral("Mine"), QString(), QStringLiteral("<p>Own</p>"));
    // The writer stays a cached colleague, so the missing team alone has to clear the name and
    // picture.
    ordinary.userId = QStringLiteral("u2");
    row.configure(ordinary);
    EXPECT_EQ(row.nameLabel()->fullText(), "Mine");
    EXPECT_EQ(row.bodyLabel()->fullText(), "Own");
    EXPECT_EQ(row.ownerLabel()->fullText(), "");
    EXPECT_EQ(row.imageView()->imageUrl(), std::nullopt);
    // The address and the loaded image are separate, and both have to be cleared for the old face
    // to disappear.
    EXPECT_TRUE(row.imageView()->image().isNull());
}

TEST_F(TemplateRowTest, OnlyAPicturedRowHasAnImageViewAndAnUnpicturedOneStillNamesTheWriter)
{
    signIn(R"({"id": "u1", "firstName": "Dana"})");
    PreferencesTemplateTableCellView row(writers(), false);
    // Without a picture there is no image view at all, so callers must be ready for null.
    EXPECT_EQ(row.imageView(), nullptr);
    row.configure(teamTemplate(QStringLiteral("T1"), QStringLiteral("u2")));
    EXPECT_EQ(row.ownerLabel()->fullText(), "Iris Marlow");
}

TEST_F(TemplateRowTest, TheWritersNameSitsBesideThePictureWithinTheRow)
{
    signIn(R"({"id": "u1", "firstName": "Dana"})");
    PreferencesTemplateTableCellView row(writers(), true);
    row.resize(288, 80);
    row.show();
    // The row is laid out while still empty, so configure() has to bring about a new layout for
    // the name to get its place.
    QCoreApplication::processEvents();
    row.configure(teamTemplate(QStringLiteral("T1"), QStringLiteral("u2")));
    QCoreApplication::processEvents();
    const QRect owner = row.ownerLabel()->geometry();
    const QRect picture = row.imageView()->geometry();
    EXPECT_TRUE(row.ownerLabel()->isVisible());
    // From left to right come the template's name, the writer's name and the picture, with no
    // overlap and nothing past the row's edge.
    EXPECT_LE(owner.right(), picture.left());
    EXPECT_LE(row.nameLabel()->geometry().right(), owner.left());
    EXPECT_LE(picture.right(), row.width());
    // text() is what the label displays, so equality here means that the name fits unshortened in
    // a row 288 pixels wide.
    EXPECT_EQ(row.ownerLabel()->text(), "Iris Marlow");
}

} // namespace
} // namespace orvanta::test
