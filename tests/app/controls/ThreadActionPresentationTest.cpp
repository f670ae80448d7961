/*
 * Pins down how each thread action is presented: icon names, images, colour and hover text. Names
 * and colours are looked up from the action alone and compared with one table, and the images
 * behind the names come from a cache whose count of file reads shows whether it was used. Hover
 * texts also depend on the shared preferences, so their test signs a user in before it asks for
 * any.
 */
#include "controls/ThreadActionPresentation.h"
#include "kit/NamedImage.h"
#include "state/ThreadActionHotkey.h"
#include "support/SignIn.h"

#include "User/Preferences.h"

#include <gtest/gtest.h>

namespace orvanta::test {
namespace {

using Look = ThreadActionPresentation;

TEST(ThreadActionPresentationTest, EachActionHasItsIconsAndColour)
{
    const struct {
        ThreadAction action;
        // Expected from iconName() with true, with false, and from whiteIconName(); an empty name
        // means the action has no icon. The three can part in different ways: markAsUnread differs
        // only in white, star only in dark.
        const char *dark;
        const char *light;
        const char *white;
        const char *color;
    } cases[] = {
        { ThreadAction::compose, "ComposeIcon", "ComposeIcon", "ComposeIcon", "#47DFF5" },
        { ThreadAction::inbox, "InboxIconDark", "InboxIcon", "InboxIcon", "#47DFF5" },
        { ThreadAction::list, "ListIconDark", "ListIcon", "ListIcon", "#D347AE" },
        { ThreadAction::readLater, "ClockIconDark", "ClockIcon", "ClockIcon", "#FFA057" },
        { ThreadAction::archive, "ArchiveIconDark", "ArchiveIcon", "ArchiveIcon", "#87ECBB" },
        { ThreadAction::delete_, "TrashIconDark", "TrashIcon", "TrashIcon", "#FF7383" },
        { ThreadAction::unsubscribe, "UnsubscribeIcon", "UnsubscribeIcon", "UnsubscribeIcon", "#FF7383" },
        { ThreadAction::markAsUnread, "MarkUnreadIcon", "MarkUnreadIcon", "UnreadIcon-White-15", "#46B8F1" },
        { ThreadAction::markAsSpam, "", "", "", "#FF7383" },
        { ThreadAction::star, "StarIconDark", "StarIconWhite", "StarIconWhite", "#FFDF32" },
        { ThreadAction::none, "", "", "", "#FFFFFF" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dark);
        EXPECT_EQ(Look::iconName(c.action, true), QString::fromLatin1(c.dark));
        EXPECT_EQ(Look::iconName(c.action, false), QString::fromLatin1(c.light));
        EXPECT_EQ(Look::whiteIconName(c.action), QString::fromLatin1(c.white));
        EXPECT_EQ(Look::color(c.action), QColor(QString::fromLatin1(c.color)));
        // Our artwork stands behind every name; no name, no image.
        EXPECT_EQ(Look::icon(c.action, true).isNull(), *c.dark == 0);
        // A name that starts with the terminating zero is empty, and just then the image must be
        // null.
        EXPECT_EQ(Look::icon(c.action, false).isNull(), *c.light == 0);
        EXPECT_EQ(Look::whiteIcon(c.action).isNull(), *c.white == 0);
    }
    // The white variants are white where they are painted.
    const QImage white = Look::whiteIcon(ThreadAction::archive).toImage();
    // Without this flag an image with no opaque pixel would pass, as the loop would compare
    // nothing.
    bool painted = false;
    for (int y = 0; y < white.height(); ++y) {
        for (int x = 0; x < white.width(); ++x) {
            const QColor pixel = white.pixelColor(x, y);
            // Partly transparent edge pixels are left out, since their colour may be off by
            // rounding.
            if (pixel.alpha() == 255) {
                painted = true;
                EXPECT_EQ(pixel.rgb(), qRgb(255, 255, 255)) << x << "," << y;
            }
        }
    }
    EXPECT_TRUE(painted);
}

TEST(ThreadActionPresentationTest, NamedImagesAreReadOnceAndUnknownNamesGiveNone)
{
    // The count runs on across the process and another test may have loaded this icon already, so
    // counts are compared with each other, not with fixed numbers.
    const int before = kit::namedImageFileReads();
    const QPixmap first = kit::namedImage(QStringLiteral("TrashIconDark"));
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.size(), QSize(16, 16));
    const int afterFirst = kit::namedImageFileReads();
    EXPECT_LE(afterFirst, before + 1);
    const QPixmap again = kit::namedImage(QStringLiteral("TrashIconDark"));
    EXPECT_EQ(kit::namedImageFileReads(), afterFirst);
    // Copies of one QPixmap share their cache key; an image decoded a second time would have
    // another.
    EXPECT_EQ(again.cacheKey(), first.cacheKey());

    // The last two carry a path. TrashIconDark does exist, yet with a folder in front it must give
    // no image.
    for (const QString &name : { QString(), QStringLiteral("NoSuchIcon"), QStringLiteral("../app/icon"),
             QStringLiteral("images/TrashIconDark") }) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(kit::namedImage(name).isNull());
    }
    // An unknown name is not read again either.
    const int reads = kit::namedImageFileReads();
    EXPECT_TRUE(kit::namedImage(QStringLiteral("NoSuchIcon")).isNull());
    EXPECT_EQ(kit::namedImageFileReads(), reads);
}

TEST(ThreadActionPresentationTest, HoverTextsFollowTheShortcutScheme)
{
    signIn(R"({"id":"u1","email":"ada@example.com","preferences":{"hotkeys":"gmail"}})");
    EXPECT_EQ(hotkeyString(ThreadAction::archive), QStringLiteral("Archive (E)"));
    EXPECT_EQ(hotkeyString(ThreadAction::delete_), QStringLiteral("Delete (Shift+3 or del)"));
    // An action without a shortcut gives an empty text, not its bare title.
    EXPECT_EQ(hotkeyString(ThreadAction::markAsSpam), QString());
    EXPECT_EQ(hotkeyString(ThreadAction::none), QString());
    // No new sign-in follows, so the next texts must read the preference as it is now.
    Preferences::sharedPreferences()->update(
        [](Preferences::Settings &s) { s.hotkeyPreference = HotkeyPreference::standard; });
    EXPECT_EQ(hotkeyString(ThreadAction::archive), QString::fromUtf16(u"Archive (\u21B5)"));
    // Only the first key changes with the scheme; "del" stays in both.
    EXPECT_EQ(hotkeyString(ThreadAction::delete_), QString::fromUtf16(u"Delete (\u232B or del)"));
    EXPECT_EQ(hotkeyString(ThreadAction::star), QStringLiteral("Toggle Star (Ctrl+Shift+L)"));
}

} // namespace
} // namespace orvanta::test
