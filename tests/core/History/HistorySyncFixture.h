#pragma once

// The user's history engine against the service double on virtual time, with
// a hand-off that records the pages it is given.

#include "HistoryStreamFixture.h"

#include "History/HistoryPageHandOff.h"
#include "History/HistorySync.h"

#include <QMutex>
#include <QStringList>

#include <memory>
#include <optional>

namespace orvanta::test {

// Records each page as the ids of its records ("600 599"), and each worker run.
class RecordingHandOff final : public HistoryPageHandOff {
public:
    void applyPage(HistorySync &engine, const QList<History> &page) override;
    void runThreadWorkers() override;

    QStringList pages() const;
    int workerRuns() const;

private:
    mutable QMutex m_mutex;
    QStringList m_pages;
    int m_workerRuns = 0;
};

void setSignedIn(bool signedIn);

class HistorySyncFixture : public HistoryStreamFixture {
protected:
    HistorySyncFixture()
        : HistoryStreamFixture(QStringLiteral("thread"), false)
    {
    }

    void SetUp() override;
    void TearDown() override;
    HistoryStream *stream() const override { return engine.get(); }

    // The engine, made while nobody is signed in; signs in afterwards when asked.
    void makeEngine(bool signIn = true);
    // Passes run while somebody was signed in, counted on the History queue
    // as each pass has started its request: after a drain of that queue, a
    // pass that must not have run shows here, whether or not its request has
    // reached the service yet.
    int passes() const { return handOff->workerRuns(); }
    void saveCheckpoint(const QString &id);
    std::optional<QString> checkpointId() const;

    // The sync requests made by configuring the core.
    size_t syncCallsBefore = 0;
    std::shared_ptr<RecordingHandOff> handOff = std::make_shared<RecordingHandOff>();
    std::shared_ptr<HistorySync> engine;
};

} // namespace orvanta::test
