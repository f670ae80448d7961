// Reads arbitrary JSON as a thread, as a thread query record and as a share
// link, patches a message summary with it, applies it to a stored thread as
// a commit's params and merges it into one as a newer copy. What a thread or
// a record writes must read back the same, a patch never moves a summary to
// another thread, and a merge keeps the stored thread's identity; crashes,
// sanitizer reports and hangs are the other failures.
#include "Base/Commits/Commit.h"
#include "Mail/Records/APIQuery.h"
#include "Mail/Records/ShareLink.h"
#include "Mail/Records/Thread.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace orvanta;
    // Unsupported query parameters are logged at every call; only the checks
    // below matter here.
    static const bool quiet = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("orvanta.system.warning=false"));
        return true;
    }();
    (void)quiet;
    const QJsonDocument document
        = QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!document.isObject())
        return 0;

    const Thread thread(document.object());
    const QJsonObject written = thread.json();
    if (Thread(written).json() != written)
        std::abort();
    (void)thread.starred();
    (void)thread.sent();
    (void)thread.mailbox().compareCode(true);
    (void)thread.participantNamesString();
    (void)thread.lastSentMessage();

    const Thread::Message summary(QJsonObject(), QStringLiteral("acc"), QStringLiteral("t"), std::nullopt);
    const Thread::Message patched = summary.patch(document.object());
    if (patched.accountId != summary.accountId || patched.threadId != summary.threadId || patched.optimistic)
        std::abort();
    const QJsonObject patchedJson = patched.json();
    if (Thread::Message(patchedJson, patched.accountId, patched.threadId, patched.threadApiId).json() != patchedJson)
        std::abort();

    const ShareLink link(document.object());
    (void)link;

    static const Thread stored(QJsonDocument::fromJson(R"({"id": "t", "account": "acc", "apiId": "api",
        "status": "resolved", "box": "list", "list": "L", "messages": [
        {"id": "a", "internal": "2020-01-01T00:00:00Z", "optimistic": true},
        {"id": "b", "internal": "2020-01-02T00:00:00Z", "status": "resolved"}]})")
                                   .object());
    Commit commit;
    commit.params = document.object();
    const Thread committed = stored.patch(stored, commit);
    if (committed.messages.size() < stored.messages.size())
        std::abort();
    const Thread merged = Thread::patch(stored, thread);
    if (merged.id != stored.id || merged.accountId != stored.accountId || merged.apiId != stored.apiId)
        std::abort();
    (void)Thread::isSame(stored, merged);

    const APIQuery query(document.object());
    if (APIQuery(query.json()).json() != query.json())
        std::abort();
    (void)APIQuery::idFor(QStringLiteral("Thread"), query.parameters);
    return 0;
}
