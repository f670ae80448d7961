#include "Mail/Providers/Office365Provider.h"

#include "Base/Dispatch/TimeSource.h"
#include "Base/Network/API.h"
#include "Base/Network/HTTPStatusError.h"
#include "Base/Network/NetworkStore.h"
#include "Base/Network/Session.h"
#include "KeyValue/KeyValueStore.h"
#include "Mail/Providers/MailProviderFactory.h"
#include "Mail/Providers/Office365BatchRequest.h"
#include "Mail/Providers/ProviderFetchLimit.h"
#include "Observables/ImmediateErrorObservable.h"
#include "Observables/Scheduler.h"
#include "Observables/TransientSubscriptions.h"
#include "SupportingFiles/ServerConfig.h"
#include "User/Account.h"
#include "User/User.h"

#include <algorithm>
#include <chrono>

namespace orvanta {

namespace {

const QString batchFailed = QStringLiteral("Batch thread request failed");

double secondsSince(Instant begun)
{
    return std::chrono::duration<double>(TimeSource::instance().now() - begun).count();
}

} // namespace

std::shared_ptr<Office365Provider> Office365Provider::create(
    const QString &accountId, Dependencies dependencies, std::shared_ptr<APIProtocol> api)
{
    if (!api)
        api = API::create();
    return std::shared_ptr<Office365Provider>(
        new Office365Provider(accountId, std::move(dependencies), std::move(api)));
}

void Office365Provider::installMaker()
{
    MailProviderFactory::instance().install(
        MailProviderFactory::Kind::office365, [](const QString &accountId) -> std::shared_ptr<MailProvider> {
            const std::shared_ptr<Office365Provider> provider = create(accountId);
            provider->start();
            return provider;
        });
}

Office365Provider::Office365Provider(
    const QString &accountId, Dependencies dependencies, std::shared_ptr<APIProtocol> api)
    : MailProvider(accountId, QStringLiteral("microsoft"), std::move(dependencies))
    , m_api(std::move(api))
    , m_batches(std::make_shared<TransientSubscriptions>())
{
    forever().add(m_batches->asDisposable());
}

void Office365Provider::updateFetchLimit(bool force)
{
    const ServerConfig config
        = KeyValueStore::sharedInstance().get<ServerConfig>(ServerConfig::key()).value_or(ServerConfig());
    m_messageFetchLimit.store(int(std::clamp<qint64>(config.microsoftMessageLimit, 1, 1'000)));
    m_fetchDelay.store(int(std::clamp<qint64>(config.microsoftFetchDelay, 0, 3'600)));
    setFetchLimit(
        std::min(maxFetchLimit, ProviderFetchLimit::current(ProviderFetchLimit::Size::microsoft, fetchLimit(), force)));
}

Observable<QString> Office365Provider::token() const
{
    if (!dependencies().fetchToken)
        return ImmediateErrorObservable<QString>(APIError::clientError());
    return dependencies().fetchToken(accountId());
}

std::optional<QString> Office365Provider::anchorMailbox(const QString &accountId)
{
    const std::shared_ptr<User> user = Session::instance().currentUser();
    const std::shared_ptr<Account> account = user ? user->accountForId(accountId) : nullptr;
    if (!account)
        return std::nullopt;
    const QString email = account->email();
    if (email.contains(QLatin1Char('\r')) || email.contains(QLatin1Char('\n')))
        return std::nullopt;
    return email;
}

Observable<MultipartBatchResponse> Office365Provider::batch(
    const QStringList &conversationIds, const QString &token) const
{
    return Office365BatchRequest::send(conversationIds, messageFetchLimit(), token, anchorMailbox(accountId()));
}

void Office365Provider::batch(const std::vector<Thread> &threads)
{
    const Instant begun = TimeSource::instance().now();
    const quint64 generation = sessionGeneration();
    QStringList ids;
    for (const Thread &thread : threads) {
        if (thread.apiId)
            ids.append(*thread.apiId);
    }
    const std::weak_ptr<Office365Provider> weak = std::static_pointer_cast<Office365Provider>(shared_from_this());
    // The token may come from the service on the main thread; the request
    // and everything after it run on MailSync.
    const Observable<MultipartBatchResponse> chain
        = token().observeOn(Scheduler::serial(syncQueue())).flatMap([weak, ids](const QString &token) {
              const std::shared_ptr<Office365Provider> provider = weak.lock();
              if (!provider)
                  return ImmediateErrorObservable<MultipartBatchResponse>(APIError::clientError());
              return provider->batch(ids, token);
          });
    m_batches->hold<MultipartBatchResponse>(
        chain,
        [weak, threads, begun, generation](const MultipartBatchResponse &answer) {
            if (const std::shared_ptr<Office365Provider> provider = weak.lock())
                provider->batchArrived(answer, threads, begun, generation);
        },
        [weak, begun, generation](const Error &error) {
            if (const std::shared_ptr<Office365Provider> provider = weak.lock())
                provider->handleBatchError(batchFailed, error, std::max(0.0, 1.0 - secondsSince(begun)), generation);
        });
}

void Office365Provider::batchArrived(
    const MultipartBatchResponse &answer, const std::vector<Thread> &threads, Instant begun, quint64 generation)
{
    if (isCleanedUp() || !isCurrentSession(generation))
        return;
    bool whole = answer.unusable == 0;
    for (const MultipartBatchResponse::Part &part : answer.parts) {
        // A refused token or rate fails the whole batch: the threads of this
        // pass did not get a fair answer.
        if (part.status == 401 || part.status == 429) {
            handleBatchError(batchFailed, Error(HTTPStatusError { part.status }),
                std::max(0.0, 1.0 - secondsSince(begun)), generation);
            return;
        }
        if (part.status >= 500)
            whole = false;
    }
    if (NetworkStore *network = dependencies().networkStore)
        network->emit(NetworkStoreAction::poorConnection(false));
    if (whole) {
        setTimeToRetry(1);
        noteCleanBatch();
        updateFetchLimit(false);
    }
    const double pause = std::max(0.0, double(fetchDelay()) - secondsSince(begun));
    resolve(answer.objects(), threads, whole);
    if (!whole) {
        tryResume();
        return;
    }
    const std::weak_ptr<Office365Provider> weak = std::static_pointer_cast<Office365Provider>(shared_from_this());
    syncQueue().queue().asyncAfter(millisecondsFromSeconds(pause), [weak] {
        const std::shared_ptr<Office365Provider> provider = weak.lock();
        if (provider && !provider->isCleanedUp())
            provider->single();
    });
}

} // namespace orvanta
