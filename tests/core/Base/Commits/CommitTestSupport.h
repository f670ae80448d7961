#pragma once

// Commits, a recording local store and a recording worker shared by the
// commit tests.

#include "Base/Commits/Commit.h"
#include "Base/Commits/StoreCommittable.h"
#include "Base/Runtime/WorkerQueueProtocol.h"

#include <QJsonObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

namespace orvanta::test {

// A thread commit as the mail dispatcher builds them: PATCH of
// "v2/threads/<thread>" for account "acc1".
Commit threadCommit(const QString &thread, const QString &identifier = {},
    std::optional<QJsonObject> params = std::nullopt, std::optional<QJsonObject> undoParams = std::nullopt);

// A move "move-<from>-to-<to>" with params {"box": to} and undoParams
// {"box": from}, undoable.
Commit moveCommit(const QString &thread, const QString &from, const QString &to);

// Runs SQL on the process's store file beside the library's connections
// (triggers that make the store refuse writes, damage to one record).
void onStoreFile(const QByteArray &sql);

// Triggers that make the store refuse every write of a commit (of one id,
// when given), as a full disk or a file that became read-only does; and the
// statement that lifts them.
QByteArray refuseCommitWrites(const QString &id = {});
QByteArray acceptCommitWrites();

// A store that records the commits it is asked to apply, and where.
class RecordingStore : public StoreCommittable {
public:
    explicit RecordingStore(bool answer = true)
        : m_answer(answer)
    {
    }
    Observable<bool> execute(const Commit &commit) override;

    std::vector<Commit> executed() const;
    bool allOnCommitQueue() const { return m_onQueue.load(); }

private:
    bool m_answer;
    mutable std::mutex m_mutex;
    std::vector<Commit> m_executed;
    std::atomic<bool> m_onQueue = true;
};

// A worker that counts the passes run() starts; a pass ends at once.
class CountingWorker : public WorkerQueueProtocol {
public:
    Queue syncQueue() const override { return Queue::Commit; }
    void single() override { ++passes; }

    std::atomic<int> passes = 0;
};

} // namespace orvanta::test
