#pragma once

#include "Base/Runtime/RecursiveSync.h"
#include "Base/Sync/APIModel.h"
#include "Base/Sync/APISyncPassHost.h"
#include "SupportingFiles/SystemLog.h"

#include <QSet>

#include <atomic>
#include <memory>

namespace orvanta {

// One run of an engine through pages of its resource, on a page pump of its
// own. start() subscribes to the pump and asks for the first page; the
// returned subscription, kept by the engine, ends the pass when disposed, and
// so does cancel(). A pass whose subscription has ended publishes nothing
// more.
//
// A pass remembers the store generation it started in. Each page and the end
// are written under a hold on that generation; when the store was cleared
// since, the page (or end) belongs to the store that went: nothing of it is
// written and the pass ends as at a wipe (handleCleared).
//
// The service starts a listing at "from" inclusively, so a page may repeat
// records of the page before; records this pass has already handed on are
// dropped by id, and a page with nothing new ends the pass as an empty one
// does. The next page starts at the oldest record of the page received, or
// one millisecond below it when the whole page lay at the date it was asked
// from: a run of equal dates longer than a page would otherwise be asked for
// again and again, and everything older never reached.
template<APIModel T> class APISyncPass : public std::enable_shared_from_this<APISyncPass<T>> {
public:
    explicit APISyncPass(APISyncPassHost<T> &host)
        : m_host(host)
    {
    }
    virtual ~APISyncPass() = default;
    APISyncPass(const APISyncPass &) = delete;
    APISyncPass &operator=(const APISyncPass &) = delete;

    Disposable start()
    {
        // The subscription holds the pass until it ends or is disposed.
        const std::shared_ptr<APISyncPass> self = this->shared_from_this();
        const Disposable subscription = m_fetcher->subscribe(
            [self](const QList<T> &page) {
                const std::shared_ptr<const void> host = self->m_host.retain();
                self->receive(page);
            },
            [self](const Error &error) {
                const std::shared_ptr<const void> host = self->m_host.retain();
                self->m_running = false;
                self->handleFailure(error);
            },
            [self] {
                const std::shared_ptr<const void> host = self->m_host.retain();
                self->m_running = false;
                self->end();
            });
        m_generation = m_host.storeGeneration();
        m_running = true;
        requestFirstPage();
        return subscription;
    }

    void cancel()
    {
        m_running = false;
        m_fetcher->cancel();
    }

    // Whether the pass still waits for a page: from start() until it ends,
    // fails, is cancelled or is dropped at a wipe.
    bool isRunning() const { return m_running; }

protected:
    // Calls requestPage() with the bounds of the first page.
    virtual void requestFirstPage() = 0;
    // Writes a page with at least one record this pass had not seen, already
    // stripped of the others. page is the whole page as received.
    virtual void handlePage(const QList<T> &fresh, const QList<T> &page) = 0;
    // Calls requestPage() with the bounds of the page after page, once it
    // has been written.
    virtual void requestNextPage(const QList<T> &page) = 0;
    // The listing has nothing more.
    virtual void handleEnd() = 0;
    virtual void handleFailure(const Error &error) = 0;
    // The local copies were wiped while the page was on its way, or the
    // store was cleared since the pass began.
    virtual void handleCleared() = 0;

    void requestPage(const std::optional<QDateTime> &from, const std::optional<QDateTime> &to)
    {
        m_requestedFrom = from;
        m_fetcher->run(m_host.listPage(from, to));
    }

    // Where the page after this one starts.
    QDateTime nextFrom(const QList<T> &page) const
    {
        const QDateTime oldest = page.last().updatedDate;
        if (m_requestedFrom && oldest >= *m_requestedFrom)
            return m_requestedFrom->addMSecs(-1);
        return oldest;
    }

    APISyncPassHost<T> &host() const { return m_host; }

private:
    void receive(const QList<T> &page)
    {
        if (m_host.takeCleared()) {
            cancel();
            handleCleared();
            return;
        }
        QList<T> fresh;
        fresh.reserve(page.size());
        for (const T &record : page) {
            if (!m_seen.contains(record.id)) {
                m_seen.insert(record.id);
                fresh.append(record);
            }
        }
        if (fresh.isEmpty()) {
            m_fetcher->cancel();
            m_fetcher->emitCompleted();
            return;
        }
        if (!m_host.writeInGeneration(m_generation, [&] { handlePage(fresh, page); })) {
            cancel();
            endStale();
            return;
        }
        requestNextPage(page);
    }

    void end()
    {
        if (!m_host.writeInGeneration(m_generation, [this] { handleEnd(); }))
            endStale();
    }

    void endStale()
    {
        qCInfo(systemLog).noquote() << "Sync of" << m_host.apiHistoryName()
                                    << "ended: the local store was cleared since the pass began";
        handleCleared();
    }

    APISyncPassHost<T> &m_host;
    std::shared_ptr<RecursiveSync<T>> m_fetcher = std::make_shared<RecursiveSync<T>>();
    QSet<QString> m_seen;
    std::optional<QDateTime> m_requestedFrom;
    quint64 m_generation = 0;
    std::atomic<bool> m_running = false;
};

} // namespace orvanta
