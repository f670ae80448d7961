#include "Track/TrackStore.h"

#include "Base/Dispatch/Queue.h"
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

TrackStore::TrackStore(std::shared_ptr<APIProtocol> api)
    : m_api(std::move(api))
{
}

void TrackStore::fakeTrack(const Draft &draft)
{
    // The outcome does not matter to the send that follows: the client has
    // logged a failure by the time it arrives here.
    m_api
        ->requestEmpty(HTTPMethod::post, QStringLiteral("v1/me/onboarding/read"), onboardingRead(draft),
            Scheduler::serial(Queue::Sync))
        .subscribe([](const Empty &) {}, [](const Error &) {})
        .addTo(forever());
}

} // namespace orvanta
