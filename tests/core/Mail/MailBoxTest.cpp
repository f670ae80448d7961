// Mailbox codes, by which moves are named and undone.
#include "Mail/MailBox.h"

#include <gtest/gtest.h>

using namespace orvanta;
using Kind = MailBox::Kind;

// A code is the kind's name, then the list id for a list, then the account, joined by hyphens.
// Leaving out the account drops just the last piece: list L7 of acc1 goes from "list-L7-acc1" to
// "list-L7", because the list id is part of what the box is. The code of readLater is "later", not
// the enumerator's name.
TEST(MailBox, CompareCodeOfEveryKindWithAndWithoutItsAccount)
{
    const struct {
        MailBox box;
        QString withAccount;
        QString withoutAccount;
    } cases[] = {
        { MailBox(Kind::inbox), "inbox", "inbox" },
        { MailBox(Kind::inbox, "acc1"), "inbox-acc1", "inbox" },
        { MailBox(Kind::trash, "acc1"), "trash-acc1", "trash" },
        { MailBox(Kind::archive), "archive", "archive" },
        { MailBox(Kind::spam, "a"), "spam-a", "spam" },
        { MailBox(Kind::readLater), "later", "later" },
        { MailBox(Kind::readLater, "acc2"), "later-acc2", "later" },
        { MailBox::list("L7"), "list-L7", "list-L7" },
        { MailBox::list("L7", "acc1"), "list-L7-acc1", "list-L7" },
        { MailBox(Kind::starred), "starred", "starred" },
        { MailBox(Kind::followUp, "acc1"), "followUp-acc1", "followUp" },
        { MailBox(Kind::sent), "sent", "sent" },
    };
    for (const auto &entry : cases) {
        EXPECT_EQ(entry.box.compareCode(), entry.withAccount);
        // Calling compareCode() with no argument must mean the same as passing true.
        EXPECT_EQ(entry.box.compareCode(true), entry.withAccount);
        EXPECT_EQ(entry.box.compareCode(false), entry.withoutAccount);
    }
    EXPECT_EQ(MailBox::list("L7").listId(), "L7");
    // A box that is not a list has an empty list id, not an empty string.
    EXPECT_FALSE(MailBox(Kind::inbox).listId());
}

// Equality follows the longer code: inbox and inbox of acc1 both shorten to "inbox" and still
// differ, as do the inboxes of two accounts.
TEST(MailBox, BoxesAreEqualWhenTheirCodesWithAccountAre)
{
    EXPECT_EQ(MailBox(Kind::inbox, "acc1"), MailBox(Kind::inbox, "acc1"));
    EXPECT_FALSE(MailBox(Kind::inbox) == MailBox(Kind::inbox, "acc1"));
    EXPECT_FALSE(MailBox(Kind::inbox, "acc1") == MailBox(Kind::inbox, "acc2"));
    EXPECT_EQ(MailBox::list("L1", "acc1"), MailBox::list("L1", "acc1"));
    EXPECT_FALSE(MailBox::list("L1", "acc1") == MailBox::list("L2", "acc1"));
    EXPECT_FALSE(MailBox(Kind::readLater) == MailBox(Kind::inbox));
}
