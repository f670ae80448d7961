// Folding the commits of one pass to one per resource.
#include "CommitTestSupport.h"

#include "Base/Commits/CommitFolding.h"

#include <gtest/gtest.h>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Keeps the order of the commits, so that comparing ids checks the order as well.
QStringList ids(const std::vector<Commit> &commits)
{
    QStringList result;
    for (const Commit &commit : commits)
        result << commit.id;
    return result;
}

// A later move of a thread that names the box it undoes into.
Commit foldingMove(const QString &thread, QJsonObject params, std::optional<QJsonObject> undoParams)
{
    Commit commit = threadCommit(thread, "move-archive-to-inbox", std::move(params), std::move(undoParams));
    // Set so that the folding's effect on it can be seen: a commit folded away must lose it, and
    // the one that remains must have it.
    commit.canUndo = true;
    return commit;
}

} // namespace

TEST(CommitFolding, OneCommitPerResourceOldestFirstTheRestWait)
{
    const Commit a1 = moveCommit("a", "inbox", "archive");
    const Commit b1 = threadCommit("b", "thread-read", QJsonObject { { "read", true } });
    const Commit a2 = moveCommit("a", "archive", "inbox"); // no "undoBox": waits
    const Commit c1 = threadCommit("c", "");
    const Commit b2 = threadCommit("b", "thread-star");

    const CommitFolding folding = CommitFolding::fold({ a1, b1, a2, c1, b2 });
    // a2 cannot be folded and b2 cannot either, and their resources already have a commit in the
    // batch. Both are left out of all three lists and so wait for a later pass.
    EXPECT_EQ(ids(folding.batch), (QStringList { a1.id, b1.id, c1.id }));
    EXPECT_EQ(folding.batch[0], a1); // unchanged
    EXPECT_TRUE(folding.folded.empty());
    // Lists the batch commits whose bodies the folding rewrote; here nothing was folded, so it is
    // empty.
    EXPECT_TRUE(folding.changed.empty());

    EXPECT_TRUE(CommitFolding::fold({}).batch.empty());
}

TEST(CommitFolding, ALaterCommitWithBoxAndUndoBoxIsFoldedIntoTheFirst)
{
    // The first commit has "list" and "when" in both bodies. A value that wrongly survived the
    // folding would therefore show up in the comparison.
    Commit first = moveCommit("a", "inbox", "later");
    first.params = QJsonObject { { "box", "later" }, { "when", "2024-01-02T08:00:00.000Z" }, { "list", "" } };
    first.undoParams = QJsonObject { { "box", "inbox" }, { "list", "l0" }, { "when", "2024-01-01T00:00:00.000Z" } };

    // The later commit's two bodies come first, then the two bodies expected on the commit that
    // remains. The new box is the later "box" and the box to undo into is the later "undoBox"; the
    // "box" in the later undoParams is passed over, as the value "ignored" shows.
    const struct {
        const char *name;
        QJsonObject laterParams;
        std::optional<QJsonObject> laterUndo;
        QJsonObject params;
        QJsonObject undoParams;
    } cases[] = {
        { "box only: list and when go", QJsonObject { { "box", "archive" }, { "undoBox", "spam" } },
            QJsonObject { { "box", "ignored" } }, QJsonObject { { "box", "archive" } },
            QJsonObject { { "box", "spam" } } },
        { "list and when are taken from the later commit",
            QJsonObject { { "box", "list" }, { "undoBox", "trash" }, { "list", "l1" }, { "when", "w1" } },
            QJsonObject { { "list", "l2" }, { "when", "w2" } },
            QJsonObject { { "box", "list" }, { "list", "l1" }, { "when", "w1" } },
            QJsonObject { { "box", "trash" }, { "list", "l2" }, { "when", "w2" } } },
        { "without undoParams the reversal loses list and when",
            QJsonObject { { "box", "inbox" }, { "undoBox", "later" }, { "when", "w3" } }, std::nullopt,
            QJsonObject { { "box", "inbox" }, { "when", "w3" } }, QJsonObject { { "box", "later" } } },
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        const Commit later = foldingMove("a", entry.laterParams, entry.laterUndo);
        // Stands between the two commits of "a", to show that folding reaches past other resources
        // and leaves them alone.
        const Commit other = threadCommit("b", "thread-read");
        const CommitFolding folding = CommitFolding::fold({ first, other, later });

        // The remaining commit keeps the first one's id and its place in the batch; only its
        // bodies are taken from the later commit.
        ASSERT_EQ(ids(folding.batch), (QStringList { first.id, other.id }));
        EXPECT_EQ(folding.batch[0].params, entry.params);
        EXPECT_EQ(folding.batch[0].undoParams, entry.undoParams);
        EXPECT_EQ(folding.batch[0].status, CommitStatus::Ready);
        EXPECT_TRUE(folding.batch[0].canUndo);
        EXPECT_EQ(folding.batch[1], other);

        ASSERT_EQ(folding.folded.size(), 1u);
        // The folded commit counts as complete, so it is not sent, and it can no longer be undone.
        // The undo now belongs to the first commit, and offering both would reverse one move
        // twice.
        Commit expectedFolded = later;
        expectedFolded.status = CommitStatus::Complete;
        expectedFolded.canUndo = false;
        EXPECT_EQ(folding.folded[0], expectedFolded); // its own bodies untouched
        ASSERT_EQ(folding.changed.size(), 1u);
        // The rewritten commit is listed with the same content it has in the batch, so a caller
        // that saves this list stores exactly what is sent.
        EXPECT_EQ(folding.changed[0], folding.batch[0]);
    }
}

TEST(CommitFolding, FoldsChainAndLeaveAFirstWithoutBodiesAsItIs)
{
    // Two folds into one commit: the last one wins, each folded commit is done.
    const Commit first = moveCommit("a", "inbox", "archive");
    const Commit second = foldingMove("a", QJsonObject { { "box", "trash" }, { "undoBox", "x" } }, std::nullopt);
    const Commit third = foldingMove("a", QJsonObject { { "box", "spam" }, { "undoBox", "y" } }, std::nullopt);
    CommitFolding folding = CommitFolding::fold({ first, second, third });
    ASSERT_EQ(folding.batch.size(), 1u);
    // Folding runs from oldest to newest: the second commit gives trash with undo box x, then the
    // third replaces both, leaving spam and y.
    EXPECT_EQ(folding.batch[0].params, (QJsonObject { { "box", "spam" } }));
    EXPECT_EQ(folding.batch[0].undoParams, (QJsonObject { { "box", "y" } }));
    EXPECT_EQ(ids(folding.folded), (QStringList { second.id, third.id }));
    // Two folds into one commit still list it once as changed.
    EXPECT_EQ(folding.changed.size(), 1u);

    // A deletion has no bodies to change; the later move is still folded away.
    Commit deletion = threadCommit("d", "");
    deletion.method = HTTPMethod::delete_;
    folding = CommitFolding::fold(
        { deletion, foldingMove("d", QJsonObject { { "box", "inbox" }, { "undoBox", "z" } }, std::nullopt) });
    ASSERT_EQ(folding.batch.size(), 1u);
    // The later move must not turn the deletion into a move: the deletion stays as it was, and the
    // move does not wait for a further pass.
    EXPECT_EQ(folding.batch[0], deletion);
    EXPECT_EQ(folding.folded.size(), 1u);
}
