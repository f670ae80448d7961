#pragma once

#include "Base/Sync/APISyncPass.h"
#include "SupportingFiles/SystemLog.h"

namespace orvanta {

// The pass that brings what changed since the incremental checkpoint.
//
// States: waiting for a page, then for each page: publish new_ for every
// record not seen before and ask for the next page, which continues below the
// oldest record received ("from" = its date) with the same "to" (the
// checkpoint's date; see APISyncPass). It ends at an empty page or one with nothing new: only
// then, with every record stored, the checkpoint moves to the newest record
// of the pass, and completedIncremental is published. A failure or a wipe
// ends it with the checkpoint where it was and nothing more published.
template<APIModel T> class APISyncIncrementalPass final : public APISyncPass<T> {
public:
    APISyncIncrementalPass(APISyncPassHost<T> &host, QDateTime to)
        : APISyncPass<T>(host)
        , m_to(std::move(to))
    {
    }

protected:
    void requestFirstPage() override { this->requestPage(std::nullopt, m_to); }

    void handlePage(const QList<T> &fresh, const QList<T> &) override
    {
        for (const T &record : fresh) {
            this->host().publish(APISyncAction<T>::new_(record));
            if (!m_newest || record.updatedDate > m_newest->updatedDate)
                m_newest = APISyncHistory(record.id, record.updatedDate);
        }
    }

    void requestNextPage(const QList<T> &page) override { this->requestPage(this->nextFrom(page), m_to); }

    void handleEnd() override
    {
        if (m_newest)
            this->host().saveCheckpoint(APISyncHistory::incrementalKey(this->host().apiHistoryName()), *m_newest);
        this->host().publish(APISyncAction<T>::completedIncremental());
    }

    void handleFailure(const Error &error) override
    {
        qCInfo(systemLog) << "Incremental sync of" << this->host().apiHistoryName() << "stopped:" << error;
    }

    void handleCleared() override { }

private:
    const QDateTime m_to;
    std::optional<APISyncHistory> m_newest;
};

} // namespace orvanta
