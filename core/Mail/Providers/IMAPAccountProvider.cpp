/*
 * Reads mail for an IMAP account through a session taken from the shared pool, and does nothing
 * useful until the pool has one. session() finds and keeps that session, single() holds back
 * passes while there is none, and fetcher() wraps it for the actual reads. batch() starts one read
 * per thread, waits for the whole group, then joins and saves the results on the sync queue under
 * one write lock. The session and the flags around it are guarded by m_mutex, as they can be asked
 * for from several places.
 */
#include "Mail/Providers/IMAPAccountProvider.h"

#include "Base/Dispatch/TimeSource.h"
#include "Base/Network/NetworkStore.h"
#include "Base/Store/Cache.h"
#include "Configuration/CoreManager.h"
#include "IMAP/IMAPSessionManager.h"
#include "Mail/Providers/MailProviderFactory.h"
#include "Mail/Providers/ProviderFetchLimit.h"
#include "Mail/Stores/MailDispatcher.h"
#include "Observables/Scheduler.h"
#include "Observables/Zip.h"
#include "SupportingFiles/Logger.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>

#include <algorithm>

namespace orvanta {

std::shared_ptr<IMAPAccountProvider> IMAPAccountProvider::create(const QString &accountId, Dependencies dependencies)
{
    // The constructor is not open to make_shared, and batch() needs shared_from_this(), so the
    // object is put into a shared_ptr at once and started by a separate call.
    return std::shared_ptr<IMAPAccountProvider>(new IMAPAccountProvider(accountId, std::move(dependencies)));
}

void IMAPAccountProvider::installMaker()
{
    MailProviderFactory::instance().install(
        MailProviderFactory::Kind::imap, [](const QString &accountId) -> std::shared_ptr<MailProvider> {
            const std::shared_ptr<IMAPAccountProvider> provider = create(accountId);
            provider->start();
            return provider;
        });
}

IMAPAccountProvider::IMAPAccountProvider(const QString &accountId, Dependencies dependencies)
    : IMAPProvider(accountId, QStringLiteral("imap"), std::move(dependencies))
{
}

std::shared_ptr<IMAPSession> IMAPAccountProvider::session()
{
    bool startNow = false;
    std::shared_ptr<IMAPSession> session;
    {
        std::lock_guard lock(m_mutex);
        // Once found, the session is kept and the pool is not asked again.
        if (m_session)
            return m_session;
        const std::shared_ptr<IMAPSessionManager> pool = CoreManager::sharedConfiguration()->imapSessionManager();
        // Either the pool or its session may be absent. The null is returned and the next call
        // asks the pool again, so a session that appears later is still found.
        m_session = pool ? pool->session(accountId()) : nullptr;
        if (!m_session)
            return nullptr;
        session = m_session;
        // The decision and the mark are made under one lock, so two threads calling at the same
        // moment cannot both start the provider.
        startNow = m_startAsked && !m_started;
        m_started = m_started || startNow;
    }
    // Runs after the mutex is released, because the base start may lead back into session(), which
    // takes the same mutex.
    if (startNow)
        MailProvider::start();
    return session;
}

void IMAPAccountProvider::start()
{
    {
        std::lock_guard lock(m_mutex);
        m_startAsked = true;
    }
    // Started once a session is there: now, or when one first comes.
    (void)session();
}

void IMAPAccountProvider::single()
{
    if (!session()) {
        bool first = false;
        {
            std::lock_guard lock(m_mutex);
            // exchange() returns the old flag while setting it, so the first pass without a
            // session logs the error and later ones stay quiet. The logging itself is done outside
            // the lock.
            first = !std::exchange(m_noSessionLogged, true);
        }
        if (first) {
            Logger::instance().log(LogLevel::Error, QStringLiteral("Failed to fetch session"),
                QJsonObject { { QStringLiteral("type"), providerName() }, { QStringLiteral("account"), accountId() } },
                false);
        }
        // Done on every pass without a session, logged or not; the base pass is then skipped
        // because it would have nothing to read from.
        toggle(false);
        return;
    }
    MailProvider::single();
}

IMAPFetcher IMAPAccountProvider::fetcher()
{
    // Built anew for each use, so it picks up a session that has come since the last one. The
    // session may be null here.
    return IMAPFetcher(accountId(), session());
}

Observable<QList<Message>> IMAPAccountProvider::fetchMessages(const Thread &thread)
{
    // The service's "resolved" says some client read the message, not that
    // this one has it: a summary whose message is not stored here is read
    // from the mailbox too, or a thread read elsewhere would never show.
    Thread unfetched = thread;
    // Works on a copy, so the caller's statuses stay as they were. Of three summaries, one meta,
    // one resolved but not stored and one resolved and stored, the first two are meta in the copy
    // and the third keeps its status.
    for (ThreadMessage &summary : unfetched.messages) {
        if (summary.status == ThreadStatus::meta)
            continue;
        const Query stored { .entity = Message::entityName(),
            .parameters = QueryParameters { { QStringLiteral("id"), summary.id } } };
        if (cache().count(stored) == 0)
            summary.status = ThreadStatus::meta;
    }
    return fetcher().fetchMessages(unfetched);
}

Observable<std::optional<Message>> IMAPAccountProvider::fetch(const ThreadMessage &message)
{
    return fetcher().fetch(message);
}

Observable<APIDownload> IMAPAccountProvider::fetch(const Attachment &attachment)
{
    return fetcher().fetch(attachment);
}

void IMAPAccountProvider::clientAssist(const std::vector<Thread> &threads)
{
    // Held in forever: after cleanup() no late reply becomes a repair commit.
    fetcher().clientAssist(
        threads, [](const Thread &thread) { MailDispatcher::sharedInstance().handleAssist(thread); }, forever());
}

void IMAPAccountProvider::updateFetchLimit(bool force)
{
    setFetchLimit(ProviderFetchLimit::current(ProviderFetchLimit::Size::google, fetchLimit(), force));
}

void IMAPAccountProvider::batch(const std::vector<Thread> &threads)
{
    // Taken before the reads start, so that results for a session that has since ended can be
    // recognised and dropped.
    const quint64 generation = sessionGeneration();
    const IMAPFetcher reader = fetcher();
    std::vector<Observable<QList<Message>>> perThread;
    for (const Thread &thread : threads)
        perThread.push_back(reader.fetchMessages(thread));
    const Instant begun = TimeSource::instance().now();
    // forever() belongs to the provider and holds this subscription, so a strong pointer in the
    // callbacks would keep the provider alive through itself.
    const std::weak_ptr<IMAPAccountProvider> weak = std::static_pointer_cast<IMAPAccountProvider>(shared_from_this());
    forever().add(zip(std::move(perThread))
                      .observeOn(Scheduler::serial(syncQueue()))
                      .subscribe(
                          [weak, threads, generation](const std::vector<QList<Message>> &fetched) {
                              const std::shared_ptr<IMAPAccountProvider> provider = weak.lock();
                              // Checked on the sync queue just before anything is changed: a
                              // provider that is gone, cleaned up or in a newer session must not
                              // write these results.
                              if (!provider || provider->isCleanedUp() || !provider->isCurrentSession(generation))
                                  return;
                              if (NetworkStore *network = provider->dependencies().networkStore)
                                  network->emit(NetworkStoreAction::poorConnection(false));
                              // The reads succeeded, so the retry time returns to its starting
                              // value before the next pass is begun below.
                              provider->setTimeToRetry(1);
                              provider->noteCleanBatch();
                              provider->updateFetchLimit(false);

                              // Each fetched list joins the thread its first message
                              // names; every other thread of the batch is resolved
                              // with nothing fetched.
                              QHash<QString, Thread> byId;
                              for (const Thread &thread : threads)
                                  byId.insert(thread.id, thread);
                              QSet<QString> handled;
                              // Joined and written in one hold: nothing
                              // written between is lost.
                              std::unique_lock lock = writeLock(provider->threadStore());
                              Resolution all;
                              for (const QList<Message> &messages : fetched) {
                                  // An empty list has no message to tell which thread it belongs
                                  // to. Its thread is picked up by the second loop. With lists
                                  // [a1, a2], [] and [c1] for threads A, B and C, A and C are
                                  // resolved with their messages and B with none.
                                  if (messages.isEmpty())
                                      continue;
                                  // The first message is enough, since each list was read for one
                                  // thread.
                                  const auto thread = byId.constFind(messages.first().threadId);
                                  if (thread == byId.cend())
                                      continue;
                                  handled.insert(thread->id);
                                  Resolution one = provider->resolve(*thread, messages);
                                  all.threads.insert(all.threads.end(), one.threads.begin(), one.threads.end());
                                  all.messages.append(one.messages);
                              }
                              for (const Thread &thread : byId) {
                                  // Skips what the first loop has resolved, so no thread enters
                                  // the save twice.
                                  if (handled.contains(thread.id))
                                      continue;
                                  const Resolution none = provider->resolve(thread, {});
                                  all.threads.insert(all.threads.end(), none.threads.begin(), none.threads.end());
                              }
                              provider->batchSave(all);
                              // Released before the next pass, which would otherwise begin with
                              // the store still locked for writing.
                              lock.unlock();
                              // Follows at once, with no wait for the rest of a second; the time
                              // since the start matters only in the error handler.
                              provider->single();
                          },
                          [weak, generation, begun](const Error &error) {
                              const std::shared_ptr<IMAPAccountProvider> provider = weak.lock();
                              if (!provider)
                                  return;
                              const double elapsed
                                  = std::chrono::duration<double>(TimeSource::instance().now() - begun).count();
                              // The wait passed on never falls below zero: 0.25 s after the start
                              // it is 0.75, after 3 s it is 0. The session check is left to
                              // handleBatchError(), which gets the generation.
                              provider->handleBatchError(QStringLiteral("Batch thread request failed"), error,
                                  std::max(0.0, 1.0 - elapsed), generation);
                          }));
}

} // namespace orvanta
