// Mailbox codes, by which moves are named and undone; titles, service
// labels, server boxes and which views include which; how the user triggered
// an operation.
#include "Mail/Records/MailBox.h"
#include "Mail/Records/ThreadOperationInput.h"
#include "User/Account.h"

#include "support/ListBoxes.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QJsonObject>

using namespace orvanta;
using namespace orvanta::test;
using Kind = MailBox::Kind;

// Checks the text code of a mailbox and what is built on it: equality, titles, server boxes and
// which view includes which box or account. A code is made of the kind, the list id for a list,
// and the account if there is one, joined by hyphens, so listBox("L7", "acc1") gives
// "list-L7-acc1". Leaving the account out gives the code shared by all accounts. The last test
// turns the trigger of an operation into its raw text and back.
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
        { listBox("L7"), "list-L7", "list-L7" },
        { listBox("L7", "acc1"), "list-L7-acc1", "list-L7" },
        { MailBox(Kind::starred), "starred", "starred" },
        { MailBox(Kind::followUp, "acc1"), "followUp-acc1", "followUp" },
        { MailBox(Kind::sent), "sent", "sent" },
    };
    for (const auto &entry : cases) {
        EXPECT_EQ(entry.box.compareCode(), entry.withAccount);
        // Same expectation as the line before: leaving the argument out means the account is
        // included.
        EXPECT_EQ(entry.box.compareCode(true), entry.withAccount);
        EXPECT_EQ(entry.box.compareCode(false), entry.withoutAccount);
    }
    EXPECT_EQ(listBox("L7").listId(), "L7");
    EXPECT_FALSE(MailBox(Kind::inbox).listId());
}

TEST(MailBox, BoxesAreEqualWhenTheirCodesWithAccountAre)
{
    EXPECT_EQ(MailBox(Kind::inbox, "acc1"), MailBox(Kind::inbox, "acc1"));
    // A box without an account stands for all accounts and is not equal to the box of a single
    // one, though contains() does relate the two.
    EXPECT_FALSE(MailBox(Kind::inbox) == MailBox(Kind::inbox, "acc1"));
    EXPECT_FALSE(MailBox(Kind::inbox, "acc1") == MailBox(Kind::inbox, "acc2"));
    EXPECT_EQ(listBox("L1", "acc1"), listBox("L1", "acc1"));
    EXPECT_FALSE(listBox("L1", "acc1") == listBox("L2", "acc1"));
    EXPECT_FALSE(MailBox(Kind::readLater) == MailBox(Kind::inbox));
}

TEST(MailBox, ListBoxesCompareByListIdAndAccountAndShowTheListsCurrentName)
{
    // Kept in a variable so that the list can be renamed further down, through the same object
    // that the box holds.
    const std::shared_ptr<List> work = userList("L1", "Work");
    const MailBox box = MailBox::list(work, QStringLiteral("acc1"));
    // Another List object with the same id but another name is the same box.
    EXPECT_EQ(box, listBox("L1", "acc1", "Something else"));
    // The name is the same in this comparison and the next, and yet the boxes differ, because the
    // account is part of the identity and the name is not.
    EXPECT_FALSE(box == listBox("L1", "acc2", "Work"));
    EXPECT_FALSE(box == listBox("L1", std::nullopt, "Work"));
    // Containment goes one way: the list over all accounts contains the list of one account, but
    // not the reverse.
    EXPECT_TRUE(listBox("L1").contains(box));
    EXPECT_FALSE(box.contains(listBox("L1")));

    EXPECT_EQ(box.displayName(), "Work");
    work->setName(QStringLiteral("Work/Projects")); // the list is shared, not copied
    EXPECT_EQ(box.displayName(), "Work/Projects");
    // Compares the pointers, so the box must hand back the very list it was made with.
    EXPECT_EQ(box.list(), work);
    EXPECT_EQ(box.compareCode(false), "list-L1");
    // The extra parentheses are needed: the preprocessor would otherwise split the macro's
    // arguments at the comma inside the braces.
    EXPECT_EQ((MailBox::ServerBox { Box::list, QStringLiteral("L1") }), box.box());
}

TEST(MailBox, TitlesLabelsAndServerBoxesOfEveryKind)
{
    using Server = MailBox::ServerBox;
    // Starred, follow-up and sent have no server box of their own and give an empty one. A list's
    // label is plain "list" whatever its title, so the id in the server box is what tells two
    // lists apart.
    const struct {
        MailBox box;
        QString displayName;
        QString apiLabel;
        Server server;
    } cases[] = {
        { MailBox(Kind::inbox, "acc1"), "Inbox", "inbox", { Box::inbox, std::nullopt } },
        { MailBox(Kind::trash), "Trash", "trash", { Box::trash, std::nullopt } },
        { MailBox(Kind::archive, "acc1"), "Archive", "archive", { Box::archive, std::nullopt } },
        { MailBox(Kind::spam), "Spam", "spam", { Box::spam, std::nullopt } },
        { MailBox(Kind::readLater, "acc1"), "Read Later", "later", { Box::later, std::nullopt } },
        { listBox("L9", "acc1", "Receipts"), "Receipts", "list", { Box::list, QStringLiteral("L9") } },
        { MailBox(Kind::starred, "acc1"), "Starred", "starred", {} },
        { MailBox(Kind::followUp), "Follow Up", "followUp", {} },
        { MailBox(Kind::sent, "acc1"), "Sent", "sent", {} },
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.box.compareCode().toStdString());
        EXPECT_EQ(entry.box.displayName(), entry.displayName);
        EXPECT_EQ(entry.box.apiLabel(), entry.apiLabel);
        EXPECT_EQ(entry.box.box(), entry.server);
        EXPECT_EQ(entry.box.listId(), entry.server.listId);
    }
}

TEST(MailBox, NoBoxContainsABoxOfAnotherKindAndOnlyAllAccountsViewsContainOthers)
{
    // The list kind is missing because a list box needs a list as well; it is tried against each
    // of these kinds inside the loop.
    const Kind kinds[] = { Kind::inbox, Kind::trash, Kind::archive, Kind::spam, Kind::readLater, Kind::starred,
        Kind::followUp, Kind::sent };
    for (Kind viewKind : kinds) {
        for (Kind otherKind : kinds) {
            // Each pair of kinds is tried with a view over all accounts and with one for account
            // "a", while the other box belongs to "b".
            for (const std::optional<QString> &viewAccount :
                { std::optional<QString>(), std::optional<QString>("a") }) {
                const MailBox view(viewKind, viewAccount);
                const MailBox other(otherKind, QStringLiteral("b"));
                SCOPED_TRACE(view.compareCode().toStdString() + " / " + other.compareCode().toStdString());
                // Of the 8 x 8 x 2 = 128 combinations 8 are true: the same kind, seen from the
                // view over all accounts.
                EXPECT_EQ(view.contains(other), viewKind == otherKind && !viewAccount);
                EXPECT_FALSE(view.contains(listBox("L1", "b")));
                EXPECT_FALSE(listBox("L1").contains(other));
            }
        }
    }
}

TEST(MailBox, AViewIncludesAnAccountWhenItCoversAllOrIsThatAccounts)
{
    // One id is the beginning of the other, so comparing prefixes instead of whole ids would
    // wrongly match "acc1" with "acc10".
    const Account acc1(QJsonObject { { "id", "acc1" } });
    const Account acc10(QJsonObject { { "id", "acc10" } });
    EXPECT_TRUE(MailBox(Kind::starred).contains(acc1));
    EXPECT_TRUE(listBox("L1").contains(acc10));
    EXPECT_TRUE(MailBox(Kind::inbox, "acc1").contains(acc1));
    EXPECT_FALSE(MailBox(Kind::inbox, "acc1").contains(acc10));
    EXPECT_FALSE(listBox("L1", "acc10").contains(acc1));
}

TEST(ThreadOperationInput, RawValuesAreExact)
{
    // Writing a value and reading it back must give the same value for each trigger.
    for (ThreadOperationInput input :
        { ThreadOperationInput::Swipe, ThreadOperationInput::Hotkey, ThreadOperationInput::Click })
        EXPECT_EQ(threadOperationInputFromRawValue(rawValue(input)), input);
    EXPECT_EQ(rawValue(ThreadOperationInput::Hotkey), "hotkey");
    // Matching is exact: a capital letter, a trailing space, empty text and an unknown word are
    // all refused, not tidied up first.
    for (const char *text : { "Click", "swipe ", "", "tap" })
        EXPECT_FALSE(threadOperationInputFromRawValue(QString::fromLatin1(text))) << text;
}
