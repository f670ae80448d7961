#include "CommitTestSupport.h"

#include "Base/Dispatch/Queue.h"
#include "Observables/SingleEmitObservable.h"

namespace orvanta::test {

Commit threadCommit(const QString &thread, const QString &identifier, std::optional<QJsonObject> params,
    std::optional<QJsonObject> undoParams)
{
    Commit commit;
    commit.accountId = QStringLiteral("acc1");
    commit.method = HTTPMethod::patch;
    commit.url = QStringLiteral("v2/threads/") + thread;
    commit.resourceType = ResourceType::Thread;
    commit.resourceId = thread;
    commit.identifier = identifier;
    commit.params = std::move(params);
    commit.undoParams = std::move(undoParams);
    return commit;
}

Commit moveCommit(const QString &thread, const QString &from, const QString &to)
{
    Commit commit = threadCommit(thread, QStringLiteral("move-%1-to-%2").arg(from, to), QJsonObject { { "box", to } },
        QJsonObject { { "box", from } });
    commit.canUndo = true;
    return commit;
}

Observable<bool> RecordingStore::execute(const Commit &commit)
{
    if (!Queue(Queue::Commit).queue().isCurrent())
        m_onQueue = false;
    {
        std::lock_guard lock(m_mutex);
        m_executed.push_back(commit);
    }
    return SingleEmitObservable(m_answer);
}

std::vector<Commit> RecordingStore::executed() const
{
    std::lock_guard lock(m_mutex);
    return m_executed;
}

} // namespace orvanta::test
