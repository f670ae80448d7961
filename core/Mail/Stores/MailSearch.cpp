/*
 * Turns each non-empty query into a search of the local store and, once typing pauses, a search of
 * the service. setQuery() starts the local pass, which also feeds the debounced stream set up in
 * start(); that stream leads to serviceSearch(), which picks the realtime or the plain route.
 * Realtime threads arrive apart from the reply that names their tag, so recordTag(),
 * endRealTimeReply() and handleResult() match the two through m_tags, m_held and
 * m_outstandingReplies. Subscriptions to searches pass through hold() and release() so that
 * cancel() can end them.
 */
#include "Mail/Stores/MailSearch.h"

#include "Base/Dispatch/Queue.h"
#include "Base/Network/APIError.h"
#include "Base/RealTime/RealTime.h"
#include "Mail/Stores/MessageStore.h"
#include "Mail/Stores/ThreadStore.h"
#include "Observables/ImmediateErrorObservable.h"
#include "Observables/SingleEmitObservable.h"

#include <QJsonValue>

namespace orvanta {

namespace {

// Counted from the last text: with texts at 0, 200 and 400 ms, only the third gets through, at
// about 900 ms.
constexpr Duration debounceDelay = std::chrono::milliseconds(500);

Scheduler searchScheduler()
{
    return Scheduler::serial(Queue::MailSearch);
}

} // namespace

MailSearch::Dependencies MailSearch::Dependencies::standard()
{
    return Dependencies {
        .threads = ThreadStore::sharedPointer(),
        .realtime = &RealTime::sharedInstance(),
        .messageStore = &MessageStore::instance(),
    };
}

MailSearch::MailSearch(Dependencies dependencies)
    : m_dependencies(std::move(dependencies))
{
}

std::shared_ptr<MailSearch> MailSearch::create(Dependencies dependencies)
{
    std::shared_ptr<MailSearch> search = makeSync<MailSearch>(std::move(dependencies));
    // Not done in the constructor, because weak_from_this() gives an empty pointer until a
    // shared_ptr owns the object.
    search->start();
    return search;
}

void MailSearch::start()
{
    // The object holds these subscriptions itself through forever(), so a strong pointer in their
    // handlers would form a cycle and keep the search alive.
    const std::weak_ptr<MailSearch> weak = weak_from_this();
    // The text in the stream is only a trigger: serviceSearch() reads the query and the box again
    // when the debounce fires, and so uses the newest values.
    forever().add(m_networkSearchStream.asObservable()
                      .debounce(debounceDelay, searchScheduler())
                      .subscribe([weak](const QString &) {
                          if (const std::shared_ptr<MailSearch> search = weak.lock())
                              search->serviceSearch();
                      }));
    if (m_dependencies.realtime) {
        forever().add(
            m_dependencies.realtime->observeOn(searchScheduler()).subscribe([weak](const RealTimeEvent &event) {
                if (event.kind() != RealTimeEvent::Case::searchResult)
                    return;
                if (const std::shared_ptr<MailSearch> search = weak.lock())
                    search->handleResult(event.searchResultValue());
            }));
    }
}

QString MailSearch::query() const
{
    std::lock_guard lock(m_mutex);
    return m_query;
}

std::optional<MailBox> MailSearch::mailbox() const
{
    std::lock_guard lock(m_mutex);
    return m_mailbox;
}

// Starts no search. A new box counts for the next setQuery() and for a service search whose
// debounce has yet to fire.
void MailSearch::setMailbox(std::optional<MailBox> mailbox)
{
    std::lock_guard lock(m_mutex);
    m_mailbox = std::move(mailbox);
}

QMap<QString, QString> MailSearch::tags() const
{
    std::lock_guard lock(m_mutex);
    return m_tags;
}

std::size_t MailSearch::runningSearchCount() const
{
    std::lock_guard lock(m_mutex);
    return m_running.size();
}

void MailSearch::cancel()
{
    Sync::cancel();
    std::map<quint64, Disposable> running;
    {
        std::lock_guard lock(m_mutex);
        // The swap takes the running searches out in one step, so a second cancel() finds none of
        // these to dispose again.
        running.swap(m_running);
    }
    // Outside the lock: a handler being waited for may take it.
    for (const auto &[key, subscription] : running)
        subscription.dispose();
}

// The key is given out before subscribing because a search may end while subscribe is still
// running. If key 7 ends that early, release(7) finds nothing in m_running and puts 7 into
// m_endedEarly; hold() then erases it there and does not keep the subscription. If 7 ends later,
// release(7) simply removes it from m_running.
void MailSearch::hold(const std::function<Disposable(std::function<void()> ended)> &subscribe)
{
    quint64 key = 0;
    {
        std::lock_guard lock(m_mutex);
        key = ++m_nextKey;
    }
    const std::weak_ptr<MailSearch> weak = weak_from_this();
    // Called without the lock: an end reported during this call runs release(), which locks
    // m_mutex itself.
    const Disposable subscription = subscribe([weak, key] {
        if (const std::shared_ptr<MailSearch> search = weak.lock())
            search->release(key);
    });
    std::lock_guard lock(m_mutex);
    if (m_endedEarly.erase(key) == 0)
        m_running.emplace(key, subscription);
}

void MailSearch::release(quint64 key)
{
    std::lock_guard lock(m_mutex);
    if (m_running.erase(key) == 0)
        m_endedEarly.insert(key);
}

void MailSearch::setQuery(const QString &text)
{
    std::optional<MailBox> box;
    {
        std::lock_guard lock(m_mutex);
        m_query = text;
        box = m_mailbox;
    }
    // The empty text is stored before this return, so a local pass still under way sees a changed
    // query and drops its matches, and handleResult() takes nothing.
    if (text.isEmpty())
        return;
    const std::weak_ptr<MailSearch> weak = weak_from_this();
    const std::shared_ptr<ThreadStore> threads = m_dependencies.threads;
    const Observable<Empty> local
        = SingleEmitObservable(Empty {})
              .observeOn(searchScheduler())
              .flatMap([weak, threads, text, box](const Empty &) -> Observable<std::vector<Thread>> {
                  const std::shared_ptr<MailSearch> search = weak.lock();
                  if (!search)
                      return ImmediateErrorObservable<std::vector<Thread>>(APIError::clientError());
                  // Sent before the local lookup, so a lookup that fails does not keep the service
                  // from being asked.
                  search->m_networkSearchStream.onNext(text);
                  return threads->fetchCacheObservable(text, box);
              })
              .flatMap([weak, threads, text](const std::vector<Thread> &found) -> Observable<Empty> {
                  const std::shared_ptr<MailSearch> search = weak.lock();
                  // Matches of a text typed over are neither written nor shown.
                  if (!search || search->query() != text)
                      return ImmediateErrorObservable<Empty>(APIError::clientError());
                  // Only lastQuery: whole copies read a moment ago would undo a
                  // thread resolved or moved in between.
                  QStringList ids;
                  ids.reserve(qsizetype(found.size()));
                  for (const Thread &thread : found)
                      ids.append(thread.id);
                  threads->setLastQuery(ids, text);
                  // The batch carries the copies read from the cache, not threads read again after
                  // setLastQuery().
                  threads->emit(ThreadStore::StoreAction::batch(found));
                  return SingleEmitObservable(Empty {});
              });
    // Capturing by reference works because hold() calls this function before it returns and does
    // not keep it.
    hold([&local](std::function<void()> ended) {
        return local.subscribe([](const Empty &) {}, [ended](const Error &) { ended(); }, ended);
    });
}

void MailSearch::serviceSearch()
{
    QString text;
    std::optional<MailBox> box;
    {
        std::lock_guard lock(m_mutex);
        text = m_query;
        box = m_mailbox;
    }
    if (text.isEmpty())
        return;
    const std::weak_ptr<MailSearch> weak = weak_from_this();
    if (m_dependencies.realtime && m_dependencies.realtime->isConnected()) {
        {
            std::lock_guard lock(m_mutex);
            // Counted before the request starts: results can be pushed ahead of the reply, and
            // handleResult() holds a result with an unknown tag only while this count is above
            // zero.
            ++m_outstandingReplies;
        }
        hold([&](std::function<void()> ended) {
            return m_dependencies.threads->realTimeSearch(text, box).subscribe(
                [weak](const RealTimeSearchTag &started) {
                    if (const std::shared_ptr<MailSearch> search = weak.lock())
                        search->recordTag(started.tag, started.query);
                },
                [weak, ended](const Error &) {
                    // A failed request brings no tag, so its place in the count is given back
                    // here; otherwise results would go on being held for a reply that will not
                    // come.
                    if (const std::shared_ptr<MailSearch> search = weak.lock())
                        search->endRealTimeReply();
                    ended();
                },
                ended);
        });
        return;
    }
    hold([&](std::function<void()> ended) {
        return m_dependencies.threads->search(text, box).subscribe(
            [weak](const std::vector<Thread> &found) {
                if (const std::shared_ptr<MailSearch> search = weak.lock())
                    search->emit(MailSearchAction::batch(found));
            },
            [ended](const Error &) { ended(); }, ended);
    });
}

// With two replies outstanding and results held under tags A and B, the reply for A takes out A's
// results and lowers the count to 1, so B's stay held. The reply for B then takes the rest and
// brings the count to 0.
void MailSearch::recordTag(const QString &tag, const QString &query)
{
    std::vector<QJsonObject> waiting;
    {
        std::lock_guard lock(m_mutex);
        m_tags.insert(tag, query);
        --m_outstandingReplies;
        for (auto held = m_held.begin(); held != m_held.end();) {
            if (held->first == tag) {
                waiting.push_back(held->second);
                held = m_held.erase(held);
            } else {
                ++held;
            }
        }
        // No reply outstanding: nothing held can be ours any more.
        if (m_outstandingReplies == 0)
            m_held.clear();
    }
    if (waiting.empty())
        return;
    const std::weak_ptr<MailSearch> weak = weak_from_this();
    // Replayed on the queue where live results are handled, and after the lock is released, since
    // handleTaggedResult() locks m_mutex again through query() and tags().
    Queue(Queue::MailSearch).queue().async([weak, waiting, tag] {
        const std::shared_ptr<MailSearch> search = weak.lock();
        if (!search)
            return;
        for (const QJsonObject &thread : waiting)
            search->handleTaggedResult(thread, tag);
    });
}

void MailSearch::endRealTimeReply()
{
    std::lock_guard lock(m_mutex);
    if (--m_outstandingReplies == 0)
        m_held.clear();
}

void MailSearch::handleResult(const QJsonObject &payload)
{
    const QJsonValue thread = payload.value(QStringLiteral("thread"));
    const QJsonValue tag = payload.value(QStringLiteral("tag"));
    if (!thread.isObject() || !tag.isString())
        return;
    {
        std::lock_guard lock(m_mutex);
        if (m_query.isEmpty())
            return;
        if (!m_tags.contains(tag.toString())) {
            // Perhaps the tag of a reply not read yet.
            if (m_outstandingReplies > 0 && m_held.size() < maxHeldResults)
                m_held.emplace_back(tag.toString(), thread.toObject());
            // A result under an unknown tag is lost when no reply is awaited or when
            // maxHeldResults are already held.
            return;
        }
    }
    handleTaggedResult(thread.toObject(), tag.toString());
}

void MailSearch::handleTaggedResult(const QJsonObject &json, const QString &tag)
{
    const QString text = query();
    // A tag outlives its text: if T1 was started for "inv" and the query is now "invoice", T1
    // still maps to "inv" and the result is dropped. Replayed results need this check too, as the
    // query may have changed while they waited.
    if (text.isEmpty() || tags().value(tag) != text)
        return;
    Thread received(json);
    // A thread without an id can be neither stored nor shown.
    if (received.id.isEmpty())
        return;
    ThreadStore &threads = *m_dependencies.threads;
    std::optional<Thread> stored;
    {
        // The lookup and the write share one hold of the write lock, so a thread stored in between
        // is not overwritten by the received copy.
        std::lock_guard lock(threads.writeLock());
        stored = threads.fetchThread(received.id);
        if (stored) {
            threads.setLastQuery({ received.id }, text);
        } else {
            received.lastQuery = text;
            threads.cache().save(received);
        }
    }
    if (stored && stored->status == Thread::Status::resolved) {
        // This copy was read before setLastQuery() ran, so it gets the query by hand. It is
        // published after the write lock is released, which keeps subscribers from running inside
        // it.
        stored->lastQuery = text;
        emit(MailSearchAction::batch({ *stored }));
    }
    if (m_dependencies.messageStore)
        m_dependencies.messageStore->single();
}

} // namespace orvanta
