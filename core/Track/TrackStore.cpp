#include "Track/TrackStore.h"

#include "Base/Dispatch/Queue.h"
#include "Base/Network/API.h"
#include "Base/Network/Session.h"
#include "Configuration/OnboardingAddress.h"
#include "Drafts/Draft.h"
#include "User/Account.h"
#include "User/User.h"

#include <QJsonObject>

namespace orvanta {

namespace {

QJsonObject onboardingRead(const Draft &draft)
{
    QString account;
    if (draft.accountId) {
        account = *draft.accountId;
    } else if (const std::shared_ptr<User> user = Session::instance().currentUser()) {
        if (const std::shared_ptr<Account> sender = user->defaultFromAccount())
            account = sender->id();
    }
    const QString recipient = draft.to.isEmpty() ? onboardingAddress() : draft.to.first();
    return QJsonObject { { QStringLiteral("account"), account }, { QStringLiteral("draft"), draft.id },
        { QStringLiteral("recipient"), recipient } };
}

} // namespace

TrackStore::TrackStore(Dependencies dependencies)
    : LazyStore(std::move(dependencies))
{
}

std::optional<Track> TrackStore::fetchCache(const QString &threadId, const QString &messageId) const
{
    Track asked;
    asked.threadId = threadId;
    asked.messageId = messageId;
    return cache().fetchSingle<Track>(asked.singleQuery());
}

Observable<Track> TrackStore::fetch(const QString &threadId, const QString &messageId)
{
    return get(threadId, messageId);
}

Observable<Track> TrackStore::get(const QString &threadId, const QString &messageId)
{
    const QString path = QStringLiteral("v2/tracks/") + API::pathSegment(threadId) + u'/' + API::pathSegment(messageId);
    return api()
        ->requestObject<Track>(HTTPMethod::get, path, std::nullopt, Scheduler::serial(Queue::MailSearch))
        .map([weak = weak_from_this()](const Track &track) {
            // Written before it is passed on, so a fetchCache() after the
            // value sees it; whether the write took does not matter here.
            if (const std::shared_ptr<LazyStore> store = weak.lock())
                store->cache().write(track);
            return track;
        });
}

void TrackStore::fakeTrack(const Draft &draft)
{
    // The outcome does not matter to the send that follows: the client has
    // logged a failure by the time it arrives here.
    api()
        ->requestEmpty(HTTPMethod::post, QStringLiteral("v1/me/onboarding/read"), onboardingRead(draft),
            Scheduler::serial(Queue::Sync))
        .subscribe([](const Empty &) {}, [](const Error &) {})
        .addTo(forever());
}

} // namespace orvanta
