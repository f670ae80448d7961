/*
 * Merges later commits of a resource into its first one in a single pass, finding that one through
 * a map from resource id to place in the batch. The input is taken in the order given and not
 * sorted here, so callers must pass the oldest first. Nothing is stored or sent.
 */
#include "Base/Commits/CommitFolding.h"

#include <QHash>

namespace orvanta {

namespace {

// Sets key in target to the value of key in source, or removes it from target
// when source has none.
void takeOrRemove(QJsonObject &target, const QJsonObject *source, const QString &key)
{
    if (source && source->contains(key))
        target.insert(key, source->value(key));
    else
        target.remove(key);
}

// Requires later.params to be set, which fold checks before calling. Keys other than box, list and
// when keep their earlier values.
void foldInto(Commit &earlier, const Commit &later)
{
    const QJsonObject &params = *later.params;
    if (earlier.params) {
        earlier.params->insert(QStringLiteral("box"), params.value(QStringLiteral("box")));
        takeOrRemove(*earlier.params, &params, QStringLiteral("list"));
        takeOrRemove(*earlier.params, &params, QStringLiteral("when"));
    }
    if (earlier.undoParams) {
        const QJsonObject *undo = later.undoParams ? &*later.undoParams : nullptr;
        earlier.undoParams->insert(QStringLiteral("box"), params.value(QStringLiteral("undoBox")));
        takeOrRemove(*earlier.undoParams, undo, QStringLiteral("list"));
        takeOrRemove(*earlier.undoParams, undo, QStringLiteral("when"));
    }
}

} // namespace

CommitFolding CommitFolding::fold(const std::vector<Commit> &commits)
{
    CommitFolding result;
    // Places rather than pointers, since push_back may move the elements of batch.
    QHash<QString, std::size_t> positions; // resource id -> place in batch
    std::vector<bool> changed;
    for (const Commit &commit : commits) {
        const auto found = positions.constFind(commit.resourceId);
        if (found == positions.cend()) {
            positions.insert(commit.resourceId, result.batch.size());
            result.batch.push_back(commit);
            changed.push_back(false);
            continue;
        }
        const bool foldable = commit.params && commit.params->contains(QStringLiteral("box"))
            && commit.params->contains(QStringLiteral("undoBox"));
        if (!foldable)
            continue;
        foldInto(result.batch[*found], commit);
        changed[*found] = true;
        Commit done = commit;
        done.status = CommitStatus::Complete;
        done.canUndo = false;
        result.folded.push_back(std::move(done));
    }
    // Collected after the loop, so a commit that took several folds is copied once, in its final
    // state: three foldable commits of one resource give one changed and two folded.
    for (std::size_t i = 0; i < result.batch.size(); ++i) {
        if (changed[i])
            result.changed.push_back(result.batch[i]);
    }
    return result;
}

} // namespace orvanta
