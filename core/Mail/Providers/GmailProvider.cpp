/*
 * Fills threads with Gmail content in paced batches and serves single fetches of a message, a
 * thread or an attachment. A batch runs from select(), which picks the ids, through the token and
 * the request to inspect(), which decides whether the answer fails as a whole; handleAnswer() then
 * has the rest resolved and saved and plans the next pass. Batch answers and invitation counts are
 * delivered on the sync queue, because the invitation counter has no lock. Work under way is held
 * in m_work, and its callbacks reach the provider through weak pointers.
 */
#include "Mail/Providers/GmailProvider.h"

#include "Base/Dispatch/TimeSource.h"
#include "Base/Network/API.h"
#include "Base/Network/APIError.h"
#include "Base/Network/HTTPStatusError.h"
#include "Base/Network/NetworkStore.h"
#include "Mail/Providers/GmailBatchRequest.h"
#include "Mail/Providers/MailProviderFactory.h"
#include "Mail/Providers/ProviderFetchLimit.h"
#include "Mail/Stores/MessageStore.h"
#include "Mail/Stores/ThreadStore.h"
#include "Observables/ImmediateErrorObservable.h"
#include "Observables/Scheduler.h"
#include "Observables/SingleEmitObservable.h"
#include "Observables/TransientSubscriptions.h"
#include "Observables/Zip.h"
#include "SupportingFiles/JsonValues.h"
#include "SupportingFiles/Logger.h"

#include <QHash>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace orvanta {

namespace {

// Reads the same time source that gave the starting instant, so the difference is meaningful.
double secondsSince(Instant begun)
{
    return std::chrono::duration<double>(TimeSource::instance().now() - begun).count();
}

// Logs a failed single fetch with the provider's own account, then passes
// the failure on unchanged.
template<class T> Observable<T> loggingFailure(const Observable<T> &stream, QString message, QString accountId)
{
    return stream.catch_([message = std::move(message), accountId = std::move(accountId)](const Error &error) {
        Logger::instance().log(LogLevel::Error, message,
            QJsonObject { { QStringLiteral("type"), QStringLiteral("gmail") }, { QStringLiteral("account"), accountId },
                { QStringLiteral("error"), error.description() }, { QStringLiteral("code"), errorCode(error) } },
            false);
        return Observable<T>(ImmediateErrorObservable<T>(error));
    });
}

// The pointer leads into the given vector and holds only while that vector is neither changed nor
// destroyed. A thread without a Gmail thread id matches nothing, and of several threads with the
// same id the first is taken.
const Thread *threadWithApiId(const std::vector<Thread> &threads, const QString &apiId)
{
    const auto found
        = std::find_if(threads.begin(), threads.end(), [&](const Thread &thread) { return thread.apiId == apiId; });
    return found != threads.end() ? &*found : nullptr;
}

} // namespace

std::shared_ptr<GmailProvider> GmailProvider::create(const QString &accountId, Dependencies dependencies)
{
    // The private constructor is out of reach for make_shared, hence the plain new. The object
    // must be owned by a shared_ptr from the start, since self() depends on shared_from_this();
    // for the same reason start() is a separate call and not part of the constructor.
    return std::shared_ptr<GmailProvider>(new GmailProvider(accountId, std::move(dependencies)));
}

void GmailProvider::installMaker()
{
    MailProviderFactory::instance().install(
        MailProviderFactory::Kind::gmail, [](const QString &accountId) -> std::shared_ptr<MailProvider> {
            const std::shared_ptr<GmailProvider> provider = create(accountId);
            provider->start();
            return provider;
        });
}

GmailProvider::GmailProvider(const QString &accountId, Dependencies dependencies)
    : MailProvider(accountId, QStringLiteral("gmail"), std::move(dependencies))
    , m_api(API::create())
    , m_work(std::make_shared<TransientSubscriptions>())
{
    // Ties the work in m_work to the lifetime of forever(), so that ending the one ends the other.
    forever().add(m_work->asDisposable());
}

std::shared_ptr<GmailProvider> GmailProvider::self()
{
    return std::static_pointer_cast<GmailProvider>(shared_from_this());
}

Observable<QString> GmailProvider::token() const
{
    // The callback may be unset; that becomes an error in the stream, so callers have one failure
    // path whether the token source is absent or refuses.
    const auto &fetchToken = dependencies().fetchToken;
    if (!fetchToken)
        return ImmediateErrorObservable<QString>(APIError::clientError());
    return fetchToken(accountId());
}

void GmailProvider::updateFetchLimit(bool force)
{
    // The configured size may be larger than Gmail takes: a size of 150 gives 100, a size of 40
    // stays 40.
    setFetchLimit(
        std::min(maxBatchIds, ProviderFetchLimit::current(ProviderFetchLimit::Size::google, fetchLimit(), force)));
}

// ---- Batches

GmailProvider::Selection GmailProvider::select(const std::vector<Thread> &threads, int limit)
{
    Selection selection;
    for (const Thread &thread : threads) {
        // Message ids and thread ids draw on one budget, as each becomes one part of the request.
        // The sum never shrinks, so once it reaches the limit all later threads are skipped too,
        // and selection.threads is an unbroken run from the front of the input. batch() relies on
        // that. A limit of zero or less selects nothing.
        const qsizetype gathered = selection.threadIds.size() + selection.messageIds.size();
        if (gathered >= limit)
            continue;
        QStringList unfetched;
        for (const ThreadMessage &summary : thread.messages) {
            if (summary.status == ThreadStatus::meta)
                unfetched.append(summary.id);
        }
        // Asking by message pays off only when part of the thread is already here. With 3 of 10
        // summaries unfetched, three message ids are asked for; with 10 of 10 or none of them
        // unfetched, the single Gmail thread id stands for the whole thread and costs one part.
        if (!unfetched.isEmpty() && unfetched.size() < thread.messages.size()) {
            // Cuts the list to the room left: with a limit of 50 and 48 ids gathered, a thread
            // with 5 unfetched messages gives its first 2. The room is at least 1 here, because a
            // spent budget was skipped above.
            selection.messageIds.append(unfetched.mid(0, limit - gathered));
            selection.asked.insert(thread.id);
        } else if (thread.apiId) {
            selection.threadIds.append(*thread.apiId);
            selection.asked.insert(thread.id);
        }
        // Added even when no id was found for it, so that resolve() sees the thread as unmatched
        // instead of batch() putting it off again and again.
        selection.threads.push_back(thread);
    }
    return selection;
}

GmailProvider::PartCodes GmailProvider::inspect(const MultipartBatchResponse &answer)
{
    PartCodes codes;
    bool unauthorised = false;
    for (const MultipartBatchResponse::Part &part : answer.parts) {
        const std::optional<QJsonObject> error = jsonObject(part.object, u"error");
        const std::optional<qint64> code = error ? jsonInteger(*error, u"code") : std::nullopt;
        // A part without a numeric error code counts as no failure here. Other codes, such as 404,
        // are left alone as well: they concern one item, and resolve() logs them.
        if (!code)
            continue;
        if (*code == 429)
            codes.failure = 429;
        else if (*code == 401)
            unauthorised = true;
        else if (*code >= 500 && *code <= 599)
            codes.serverError = true;
    }
    // A 401 is applied only after all parts are read, so 429 wins in whatever order they come.
    // Codes 401, 503, 429 give failure 429 with serverError set; 401 and 503 alone give failure
    // 401 with serverError set.
    if (!codes.failure && unauthorised)
        codes.failure = 401;
    return codes;
}

Observable<MultipartBatchResponse> GmailProvider::batch(
    const QStringList &threadIds, const QStringList &messageIds, const QString &token) const
{
    return GmailBatchRequest::send(threadIds, messageIds, token);
}

void GmailProvider::batch(const std::vector<Thread> &threads)
{
    // Invitations already downloaded reduce this batch once and are then forgotten: a fetch limit
    // of 50 with 7 invitations leaves 43 ids, and the next batch starts from the full limit unless
    // more were fetched meanwhile.
    const int limit = fetchLimit() - m_calendarInvitesFetched;
    m_calendarInvitesFetched = 0;
    Selection selection = select(threads, limit);
    // Threads beyond the budget wait for a later pass, unmarked.
    if (selection.threads.size() < threads.size()) {
        if (const std::shared_ptr<ThreadStore> store = threadStore()) {
            // Starting at the size of the selection is right only because select() takes threads
            // from the front without gaps. Clearing the ongoing mark lets these threads be picked
            // up again.
            for (size_t index = selection.threads.size(); index < threads.size(); ++index)
                store->removeOngoingFetch(threads[index].id);
        }
    }

    // Noted before anything asynchronous starts, so that an answer belonging to an earlier session
    // can be told apart and dropped when it arrives.
    const quint64 generation = sessionGeneration();
    // The clock starts before the token is asked for, so time spent on the token counts towards
    // the one-second pace.
    const Instant begun = TimeSource::instance().now();
    // The provider owns m_work and m_work holds these callbacks; a strong pointer in them would
    // close a circle and keep the provider alive as long as the work is held.
    const std::weak_ptr<GmailProvider> weak = self();
    const Observable<MultipartBatchResponse> answer
        = token()
              .flatMap([weak, threadIds = selection.threadIds, messageIds = selection.messageIds](
                           const QString &token) -> Observable<MultipartBatchResponse> {
                  const std::shared_ptr<GmailProvider> provider = weak.lock();
                  if (!provider)
                      return ImmediateErrorObservable<MultipartBatchResponse>(APIError::clientError());
                  return provider->batch(threadIds, messageIds, token);
              })
              .flatMap([](const MultipartBatchResponse &answer) -> Observable<MultipartBatchResponse> {
                  // A refused token or the rate limit stops the whole batch:
                  // its other parts are no better off.
                  if (const std::optional<int> failure = inspect(answer).failure)
                      return ImmediateErrorObservable<MultipartBatchResponse>(HTTPStatusError { *failure });
                  return SingleEmitObservable(answer);
              })
              .observeOn(Scheduler::serial(syncQueue()));
    // The answer was moved to the sync queue just above, so both handlers run there and may touch
    // the pacing and the counter without a lock.
    m_work->hold<MultipartBatchResponse>(
        answer,
        [weak, selection, generation, begun](const MultipartBatchResponse &answer) {
            const std::shared_ptr<GmailProvider> provider = weak.lock();
            // The provider may have been cleaned up or moved to another session while the request
            // was under way; its answer must then not be written to the store.
            if (!provider || provider->isCleanedUp() || !provider->isCurrentSession(generation))
                return;
            provider->handleAnswer(selection, answer, secondsSince(begun));
        },
        [weak, generation, begun](const Error &error) {
            const std::shared_ptr<GmailProvider> provider = weak.lock();
            if (!provider)
                return;
            // Passes on what is left of the second since the batch began: a failure after 0.3 s
            // gives 0.7, one after 4 s gives 0 and not a negative wait.
            provider->handleBatchError(QStringLiteral("Batch thread request failed"), error,
                std::max(0.0, 1.0 - secondsSince(begun)), generation);
        });
}

void GmailProvider::handleAnswer(const Selection &selection, const MultipartBatchResponse &answer, double elapsed)
{
    // An answer that could be parsed shows that the connection works, even if some of its parts
    // carry errors.
    if (NetworkStore *network = dependencies().networkStore)
        network->emit(NetworkStoreAction::poorConnection(false));

    // An answer not read whole says nothing about the threads it lacks: they
    // stay for a later pass rather than being dropped. Threads that could not
    // be asked for would come back every pass, so they go as usual.
    const bool whole = !inspect(answer).serverError && answer.unusable == 0;
    // Resolved before the outcome is judged, so the good parts are saved even when others failed.
    // Say A, B and C were asked for, D could not be, and B came back with 503: A and C are
    // resolved, B is in the keep set and stays, and D is treated as unmatched. In a whole answer
    // the keep set is empty.
    resolve(selection.threads, answer.objects(), whole ? QSet<QString>() : selection.asked);
    if (!whole) {
        // Backs off without the reset below, so repeated incomplete answers keep lengthening the
        // wait.
        tryResume();
        return;
    }
    // Puts the retry time back to its starting value, from which the next back-off grows.
    setTimeToRetry(1);
    noteCleanBatch();
    updateFetchLimit(false);
    const std::weak_ptr<GmailProvider> weak = self();
    // Waits for the rest of the second that began with the batch: after 0.3 s there are 0.7 s to
    // go. This timer is not held in m_work, so it has to check for cleanup itself when it fires.
    syncQueue().queue().asyncAfter(millisecondsFromSeconds(1.0 - elapsed), [weak] {
        const std::shared_ptr<GmailProvider> provider = weak.lock();
        if (provider && !provider->isCleanedUp())
            provider->single();
    });
}

// ---- Resolution

void GmailProvider::resolve(
    const std::vector<Thread> &threads, const QList<QJsonObject> &gmailResponses, const QSet<QString> &keep)
{
    // By the thread's id, in the order of first appearance.
    QHash<QString, QList<QJsonObject>> resources;
    // A QHash keeps no order, so the order of first appearance is recorded beside it, and the
    // threads are resolved in that order.
    QStringList order;
    QSet<QString> matched;
    // The reference points into the hash and may dangle after the next insertion; use it at once
    // and do not keep it.
    const auto entry = [&](const QString &threadId) -> QList<QJsonObject> & {
        if (!resources.contains(threadId))
            order.append(threadId);
        return resources[threadId];
    };

    for (const QJsonObject &object : gmailResponses) {
        const std::optional<QString> id = jsonString(object, u"id");
        // A thread resource: its messages replace what an earlier one gave.
        if (const std::optional<QList<QJsonObject>> messages = jsonObjectArray(object, u"messages"); id && messages) {
            if (const Thread *thread = threadWithApiId(threads, *id)) {
                entry(thread->id) = *messages;
                // Marked here although the loop below marks it again. An empty message list also
                // counts as an answer, so such a thread is resolved with no messages instead of
                // being removed.
                matched.insert(thread->id);
            }
        }
        // A message resource, also a thread's first message, whose id is the
        // thread's.
        if (const std::optional<QString> threadId = jsonString(object, u"threadId"); threadId && id) {
            // Messages of one thread arrive as separate parts, so they are gathered under the
            // thread's own id, which is not the Gmail id used for the lookup.
            if (const Thread *thread = threadWithApiId(threads, *threadId))
                entry(thread->id).append(object);
        }
        // An error object by itself matches no thread. Unless another part names its thread, that
        // thread goes through the loop over unmatched threads at the end.
        if (const std::optional<QJsonObject> error = jsonObject(object, u"error")) {
            Logger::instance().log(LogLevel::Error, QStringLiteral("Could not resolve threads"),
                QJsonObject { { QStringLiteral("type"), providerName() }, { QStringLiteral("account"), accountId() },
                    { QStringLiteral("error"), jsonString(*error, u"message").value_or(QString()) },
                    { QStringLiteral("code"), jsonInteger(*error, u"code").value_or(0) } },
                false);
        }
    }

    {
        // Joined and written in one hold: nothing written between is lost.
        const std::unique_lock lock = writeLock(threadStore());
        Resolution all;
        for (const QString &threadId : order) {
            const auto thread = std::find_if(
                threads.begin(), threads.end(), [&](const Thread &candidate) { return candidate.id == threadId; });
            if (thread == threads.end())
                continue;
            matched.insert(threadId);
            const Resolution one = resolve(*thread, resources.value(threadId));
            all.threads.insert(all.threads.end(), one.threads.begin(), one.threads.end());
            all.messages.append(one.messages);
        }
        // One save for the whole batch, still under the lock taken before the first thread was
        // joined.
        batchSave(all);
    }

    const std::shared_ptr<ThreadStore> store = threadStore();
    for (const Thread &thread : threads) {
        if (matched.contains(thread.id))
            continue;
        if (keep.contains(thread.id)) {
            // The thread keeps its stored state and only loses its ongoing mark, so a later pass
            // can ask for it again.
            if (store)
                store->removeOngoingFetch(thread.id);
            continue;
        }
        // Called before the lock is taken. The lock is then held for one deletion at a time, so
        // other writers get a turn between threads.
        MessageStore::instance().repair(thread.id);
        const std::unique_lock lock = writeLock(store);
        cache().delete_(Query {
            .entity = Thread::entityName(), .parameters = QueryParameters { { QStringLiteral("id"), thread.id } } });
    }
}

MailProvider::Resolution GmailProvider::resolve(const Thread &thread, const QList<QJsonObject> &gmailMessages)
{
    QList<Message> messages;
    for (const QJsonObject &resource : gmailMessages) {
        const std::optional<QString> id = jsonString(resource, u"id");
        if (!id)
            continue;
        const auto summary = std::find_if(thread.messages.begin(), thread.messages.end(),
            [&](const ThreadMessage &candidate) { return candidate.id == *id; });
        // A message that the thread has no summary for is left out, since the conversion needs the
        // summary as well as Gmail's resource.
        if (summary == thread.messages.end())
            continue;
        messages.append(Message::fromGmailResponse(resource, *summary));
    }

    // Invitations are fetched at once so that the calendar can show them;
    // they count against the next batch's budget.
    std::vector<Observable<std::shared_ptr<Attachment>>> invitations;
    for (const Message &message : messages) {
        for (const std::shared_ptr<Attachment> &attachment : message.attachments) {
            if (attachment && attachment->name.endsWith(QLatin1String(".ics")))
                invitations.push_back(MessageStore::instance().fetch(attachment));
        }
    }
    if (!invitations.empty()) {
        const std::weak_ptr<GmailProvider> weak = self();
        using Fetched = std::vector<std::shared_ptr<Attachment>>;
        // The count is added when the whole group of downloads has finished, on the queue where
        // batch() reads it, so it is charged to the first batch that begins after that. If the
        // group fails, the catch supplies an empty list and the count grows by 0.
        m_work->hold<Fetched>(
            zip(std::move(invitations))
                .catch_([](const Error &) { return Observable<Fetched>(SingleEmitObservable(Fetched {})); })
                .observeOn(Scheduler::serial(syncQueue())),
            [weak](const Fetched &fetched) {
                if (const std::shared_ptr<GmailProvider> provider = weak.lock())
                    provider->m_calendarInvitesFetched += int(fetched.size());
            });
    }
    // Hands the converted messages to the inherited overload, without waiting for the invitations.
    return resolve(thread, messages);
}

// ---- Single fetches

Observable<std::optional<Message>> GmailProvider::fetch(const ThreadMessage &message)
{
    // The stream captures the API object and not the provider, so a request under way does not
    // depend on the provider staying alive.
    const std::shared_ptr<APIProtocol> api = m_api;
    const QString path = QStringLiteral("v1/users/me/messages/") + API::pathSegment(message.id);
    const Observable<std::optional<Message>> fetched
        = token()
              .flatMap([api, path](const QString &token) {
                  return api->gmailRequest(HTTPMethod::get, path, token, std::nullopt);
              })
              .map([message](const std::optional<QJsonValue> &body) -> std::optional<Message> {
                  // A missing body or one that is not an object ends as a successful empty result,
                  // not as an error, and is therefore not logged.
                  if (!body || !body->isObject())
                      return std::nullopt;
                  return Message::fromGmailResponse(body->toObject(), message);
              });
    return loggingFailure(fetched, QStringLiteral("Message fetch failed"), accountId());
}

Observable<QList<Message>> GmailProvider::fetchMessages(const Thread &thread)
{
    // Without a Gmail thread id there is no path to ask for. This error is returned directly and
    // does not pass through loggingFailure().
    if (!thread.apiId)
        return ImmediateErrorObservable<QList<Message>>(APIError::clientError());
    const std::shared_ptr<APIProtocol> api = m_api;
    const QString path = QStringLiteral("v1/users/me/threads/") + API::pathSegment(*thread.apiId);
    const Observable<QList<Message>> fetched
        = token()
              .flatMap([api, path](const QString &token) {
                  return api->gmailRequest(HTTPMethod::get, path, token, std::nullopt);
              })
              .flatMap([thread](const std::optional<QJsonValue> &body) -> Observable<QList<Message>> {
                  const std::optional<QList<QJsonObject>> resources
                      = body && body->isObject() ? jsonObjectArray(body->toObject(), u"messages") : std::nullopt;
                  // An answer without a message array is a failure, unlike one whose messages have
                  // no matching summary: that yields an empty list. The result follows Gmail's
                  // order, not that of the summaries.
                  if (!resources)
                      return ImmediateErrorObservable<QList<Message>>(APIError::clientError());
                  QList<Message> messages;
                  for (const QJsonObject &resource : *resources) {
                      const std::optional<QString> id = jsonString(resource, u"id");
                      if (!id)
                          continue;
                      const auto summary = std::find_if(thread.messages.begin(), thread.messages.end(),
                          [&](const ThreadMessage &candidate) { return candidate.id == *id; });
                      if (summary != thread.messages.end())
                          messages.append(Message::fromGmailResponse(resource, *summary));
                  }
                  return SingleEmitObservable(messages);
              });
    return loggingFailure(fetched, QStringLiteral("Messages fetch for thread failed"), accountId());
}

Observable<APIDownload> GmailProvider::fetch(const Attachment &attachment)
{
    // Both ids must be known before a path can be built, so nothing is sent if one is absent.
    if (!attachment.messageId || !attachment.accountId)
        return ImmediateErrorObservable<APIDownload>(APIError::serverError());
    const std::shared_ptr<APIProtocol> api = m_api;
    // The two ids are encoded separately, so a slash within an id cannot add a path segment.
    const QString path = QStringLiteral("v1/users/me/messages/") + API::pathSegment(*attachment.messageId)
        + QStringLiteral("/attachments/") + API::pathSegment(attachment.id);
    const Observable<APIDownload> download = token().flatMap([api, path](const QString &token) {
        return api->download(HTTPMethod::get, AccountType::google, path, token, std::nullopt, std::nullopt);
    });
    return loggingFailure(download, QStringLiteral("Attachment fetch failed"), accountId());
}

Observable<QString> GmailProvider::saveGmailAttachmentToCache(const Attachment &attachment)
{
    // The returned stream may outlive the provider, so the provider is looked up again at each
    // subscription.
    const std::weak_ptr<GmailProvider> weak = self();
    return Observable<QString>::create([weak, attachment](const Observer<QString> &down) -> Disposable {
        MessageStore &store = MessageStore::instance();
        // The folder is prepared before the check, so it is in place when the download is written
        // later.
        store.createDirectoryForAttachment(attachment);
        // Checked at subscription and not when the stream is made, so a file saved in between is
        // found and no request is sent.
        if (attachment.saved()) {
            down.onNext(attachment.id);
            down.onCompleted();
            return Disposable();
        }
        const std::shared_ptr<GmailProvider> provider = weak.lock();
        if (!provider) {
            down.onError(Error(APIError::clientError()));
            return Disposable();
        }
        // Held by the provider, not the subscriber: the file is worth having
        // even when nobody waits for it any more.
        provider->m_work->hold<APIDownload>(
            provider->fetch(attachment).filter([](const APIDownload &event) {
                // The download stream can carry events other than the result; they have no
                // finished file to save and are dropped.
                return event.kind() == APIDownload::Kind::result;
            }),
            [down, attachment](const APIDownload &event) {
                const std::optional<QUrl> written
                    = MessageStore::instance().saveAttachmentFile(event.data(), attachment);
                if (!written) {
                    down.onError(Error(APIError::edgeCase(QStringLiteral("The attachment could not be saved"))));
                    return;
                }
                down.onNext(attachment.id);
                down.onCompleted();
            },
            [down](const Error &error) { down.onError(error); });
        return Disposable();
    });
}

} // namespace orvanta
