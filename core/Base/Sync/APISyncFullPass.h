#pragma once

#include "Base/Sync/APISyncPass.h"
#include "SupportingFiles/SystemLog.h"

namespace orvanta {

// The pass that walks the whole collection from the newest record to the
// oldest, or resumes such a walk from an interrupted full checkpoint.
//
// States: waiting for a page, then for each page: publish newBatch with the
// records not seen before; after the first page, write the incremental
// checkpoint (its newest record) unless a current one exists; write the full
// checkpoint (the page's oldest record, not complete); ask for the next page
// from that record's date (see APISyncPass). At an empty page or one with nothing new: the full
// checkpoint becomes the pass's newest record, complete, then completedFull.
// A failure or a wipe ends it with the full checkpoint at the last page
// handled. Every end clears the engine's full-syncing flag.
template<APIModel T> class APISyncFullPass final : public APISyncPass<T> {
public:
    APISyncFullPass(APISyncPassHost<T> &host, std::optional<QDateTime> from)
        : APISyncPass<T>(host)
        , m_from(std::move(from))
    {
    }

protected:
    void requestFirstPage() override { this->requestPage(m_from, std::nullopt); }

    void handlePage(const QList<T> &fresh, const QList<T> &page) override
    {
        APISyncPassHost<T> &host = this->host();
        const QString name = host.apiHistoryName();
        host.publish(APISyncAction<T>::newBatch(fresh));
        if (!m_first) {
            const T *newest = &fresh.first();
            for (const T &record : fresh) {
                if (record.updatedDate > newest->updatedDate)
                    newest = &record;
            }
            m_first = APISyncHistory(newest->id, newest->updatedDate);
        }
        const QString incrementalKey = APISyncHistory::incrementalKey(name);
        if (!host.checkpoint(incrementalKey))
            host.saveCheckpoint(incrementalKey, *m_first);
        const T &last = page.last();
        host.saveCheckpoint(APISyncHistory::fullKey(name), APISyncHistory(last.id, last.updatedDate));
    }

    void requestNextPage(const QList<T> &page) override { this->requestPage(this->nextFrom(page), std::nullopt); }

    void handleEnd() override
    {
        APISyncPassHost<T> &host = this->host();
        if (m_first) {
            host.saveCheckpoint(APISyncHistory::fullKey(host.apiHistoryName()),
                APISyncHistory(m_first->id, m_first->updatedDate, true));
        }
        host.publish(APISyncAction<T>::completedFull());
        host.setFullSyncing(false);
    }

    void handleFailure(const Error &error) override
    {
        qCInfo(systemLog) << "Full sync of" << this->host().apiHistoryName() << "stopped:" << error;
        this->host().setFullSyncing(false);
    }

    void handleCleared() override { this->host().setFullSyncing(false); }

private:
    const std::optional<QDateTime> m_from;
    std::optional<APISyncHistory> m_first;
};

} // namespace orvanta
