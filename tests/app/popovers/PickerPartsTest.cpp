// The parts the filter pickers and the recipient fields share, as values:
// where an arrow moves the highlight, how many rows a filter gives, the sort
// by a key made once, and the tokens a chosen contact leaves.
#include "popovers/ContactSuggestionParts.h"
#include "popovers/FilterPickerParts.h"

#include "Contacts/Contact.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace orvanta {
namespace {

TEST(PickerPartsTest, ArrowsStayWithinTheRowsAndTheCreateRowFollowsTheFilter)
{
    using filterpicker::Command;
    // Row -1 means nothing is highlighted, and either arrow then goes to row 0. At the ends the
    // highlight stays: up from 0 gives 0, and down from 4 of 5 gives 4, without wrapping.
    const struct {
        Command command;
        int highlighted;
        int rows;
        int expected;
    } cases[] = {
        { Command::moveUp, 3, 5, 2 },
        { Command::moveUp, 0, 5, 0 },
        { Command::moveUp, -1, 5, 0 },
        { Command::moveDown, -1, 5, 0 },
        { Command::moveDown, 2, 5, 3 },
        { Command::moveDown, 4, 5, 4 },
        { Command::moveDown, 0, 1, 0 },
    };
    for (const auto &c : cases)
        EXPECT_EQ(filterpicker::movedRow(c.command, c.highlighted, c.rows), c.expected)
            << int(c.command) << " from " << c.highlighted << " of " << c.rows;

    // Without the flag, an empty result still takes one row, so 0 gives 1 and 4 gives 4. With it,
    // one row is added to the matches: 0 gives 1 and 4 gives 5.
    EXPECT_EQ(filterpicker::rowCount(0, false), 1);
    EXPECT_EQ(filterpicker::rowCount(4, false), 4);
    EXPECT_EQ(filterpicker::rowCount(0, true), 1);
    EXPECT_EQ(filterpicker::rowCount(4, true), 5);

    EXPECT_EQ(filterpicker::commandOf(Qt::Key_Enter), Command::insertNewline);
    EXPECT_EQ(filterpicker::commandOf(Qt::Key_Return), Command::insertNewline);
    // Keys the picker does not handle give an empty optional, so callers must test the result
    // before using it.
    EXPECT_FALSE(filterpicker::commandOf(Qt::Key_Escape));
    EXPECT_FALSE(filterpicker::commandOf(Qt::Key_Left));
}

TEST(PickerPartsTest, TheSortByKeyIsStableAndMakesEachKeyOnce)
{
    // "Alpha" and "alpha" share the key "alpha", as "beta" and "BETA" share "beta"; equal keys
    // must keep their input order.
    std::vector<QString> names { "beta", "Alpha", "alpha", "Gamma", "BETA" };
    int keysMade = 0;
    filterpicker::sortByKey(names, [&](const QString &name) {
        ++keysMade;
        return name.toLower();
    });
    EXPECT_EQ(names, (std::vector<QString> { "Alpha", "alpha", "beta", "BETA", "Gamma" }));
    // Five names, five keys: making keys inside the comparison would call the function more often.
    EXPECT_EQ(keysMade, 5);
}

TEST(PickerPartsTest, AChosenContactReplacesOnlyItsOwnAddressAndTheTypedText)
{
    SuggestedContact ann;
    ann.email = "ann@x.com";
    ann.fullName = "Ann Lee";
    const QString token = contactsuggestions::tokenOf(ann);
    EXPECT_EQ(token, "Ann Lee <ann@x.com>");
    SuggestedContact bare;
    bare.email = "bob@x.com";
    EXPECT_EQ(contactsuggestions::tokenOf(bare), "bob@x.com");

    const QStringList kept = contactsuggestions::replacingAddress(
        { "joann@x.com", "Old Name <ANN@x.com>", "carl@x.com", "an" }, "ann@x.com", "an", token);
    EXPECT_EQ(kept, (QStringList { "joann@x.com", "carl@x.com", token }));
}

TEST(PickerPartsTest, AnAddressForANameIsNoName)
{
    Contact named;
    named.email = "ann@x.com";
    named.fullName = "Ann Lee";
    Contact merged;
    merged.email = "bob@x.com";
    merged.fullName = "BOB@x.com";
    Contact none;
    none.email = "cy@x.com";
    EXPECT_TRUE(contactsuggestions::hasOwnName(named));
    EXPECT_FALSE(contactsuggestions::hasOwnName(merged));
    EXPECT_FALSE(contactsuggestions::hasOwnName(none));
    EXPECT_EQ(contactsuggestions::suggestionOf(named).fullName, "Ann Lee");
    EXPECT_TRUE(contactsuggestions::suggestionOf(merged).fullName.isEmpty());
    EXPECT_EQ(contactsuggestions::listHeight(1), contactsuggestions::rowHeight);
    EXPECT_EQ(contactsuggestions::listHeight(40), contactsuggestions::listMaxHeight);
}

} // namespace
} // namespace orvanta
