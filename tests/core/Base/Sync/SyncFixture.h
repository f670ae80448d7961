#pragma once

// An engine and a store of memos against the service double, on virtual time.

#include "Memo.h"

#include "Base/Sync/APIStore.h"
#include "Base/Sync/APISync.h"
#include "Observables/PublishSubject.h"
#include "support/LogCapture.h"
#include "support/ServiceDouble.h"
#include "support/VirtualClock.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <atomic>
#include <mutex>

namespace orvanta::test {

// The memo engine: follows draftUpdated and the draft deletions of its own
// history subject.
class MemoSync : public APISync<Memo> {
public:
    explicit MemoSync(Dependencies dependencies, std::optional<QString> teamId = std::nullopt)
        : APISync(std::move(dependencies))
    {
        setTeam(std::move(teamId));
    }

    QString resourceName() const override { return QStringLiteral("memos"); }
    QString apiHistoryName() const override
    {
        const std::optional<QString> teamId = team();
        return teamId ? QStringLiteral("memos-team-") + *teamId : resourceName();
    }
    std::optional<RealTimeEvent> realtimeEvent() const override
    {
        return RealTimeEvent(RealTimeEvent::Case::draftUpdated);
    }
    HistoryObject historyObject() const override { return HistoryObject::draft; }
    std::optional<Observable<HistorySyncAction>> historySyncInstance() const override { return history.asObservable(); }

    PublishSubject<HistorySyncAction> history;
};

// Signs a user in or out, as far as the engines can tell.
void setSignedIn(bool signedIn);

enum class MemoStoreEvent { none };

class MemoStore : public APIStore<Memo, MemoStoreEvent> {
public:
    explicit MemoStore(std::shared_ptr<APISync<Memo>> sync)
        : APIStore(std::move(sync),
            ModelStoreDependencies { .api = nullptr, .cache = &Cache::sharedInstance(), .currentTeam = {} })
    {
    }
};

// Lines written from any thread, read by the test.
class Lines {
public:
    void add(const QString &line);
    QStringList all() const;
    bool contains(const QString &line) const;
    int count(const QString &line) const;
    void clear();

private:
    mutable std::mutex m_mutex;
    QStringList m_lines;
};

QString describe(const APISyncAction<Memo> &action);
QString describe(const APIStoreAction<Memo, MemoStoreEvent> &action);

// A service double serving the memo collection (pages of pageSize) at
// /service/v1/memos, an engine and a store over it; the clock is virtual and
// the refresh delay is scripted (300 s unless pushed).
class SyncFixture : public ::testing::Test {
protected:
    explicit SyncFixture(int pageSize = 3);
    void SetUp() override;
    void TearDown() override;

    // Makes the engine and its store, then, when signed in, asks for a pass
    // (the store sees the engine's actions from the first).
    void makeEngine(bool signedIn = true, std::optional<QString> team = std::nullopt);
    // Waits (real deadline) until the engine has published line.
    bool waitForEngine(const QString &line, int times = 1);
    // "GET <from>,<to>[,<team>]" for each listing request, in order.
    QStringList listings() const;
    void putMemo(const QString &id, int minute, const QString &title = {});
    // The collection's answer to a listing request.
    HttpReply listing(const HttpRequest &request) const;
    std::optional<APISyncHistory> checkpoint(const QString &key) const;

    VirtualClock *virtualClock = nullptr;
    MemoCollection collection;
    ServiceDouble service;
    std::shared_ptr<MemoSync> engine;
    std::shared_ptr<MemoStore> store;
    Lines engineLog;
    Lines storeLog;
};

} // namespace orvanta::test
