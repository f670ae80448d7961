#pragma once

#include "User/Session/UserStore.h"
#include "localservice/DemoSeed.h"
#include "localservice/LocalServiceState.h"

#include "support/Outcome.h"
#include "support/ServiceDouble.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QSettings>

#include <memory>

namespace orvanta::test {

// The demo state of 1 Dec 2026, seeded as the local service seeds it and
// served by the double, whose address the environment now names; the stored
// build is the current one, so no launch resets the store.
inline std::shared_ptr<localservice::LocalServiceState> serveDemoState(ServiceDouble &service)
{
    const QDateTime start(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC);
    auto state = std::make_shared<localservice::LocalServiceState>(start.toMSecsSinceEpoch());
    if (const auto failed = localservice::DemoSeed(localservice::DemoSeed::defaultSeed, start).seed(*state)) {
        ADD_FAILURE() << "the demo state could not be seeded";
        return nullptr;
    }
    service.exportEnvironment();
    service.serveLocalState(state);
    QSettings(QStringLiteral("Orvanta"), QStringLiteral("Orvanta")).setValue(QStringLiteral("buildVersion"), 63);
    return state;
}

// The demo user signed in through the library, loaded as the launch loads
// it; the onboarding flags fetched with it are waited for.
inline bool signInDemoUser()
{
    Outcome<QString> token;
    token.subscribe(
        UserStore::sharedInstance().login(QStringLiteral("demo@orvanta.invalid"), QStringLiteral("orvanta-demo")));
    if (!token.waitForEnd() || token.values().size() != 1)
        return false;
    UserStore::setOnboarding(std::nullopt);
    Outcome<std::shared_ptr<User>> user;
    user.subscribe(UserStore::sharedInstance().fetch(true));
    return user.waitForEnd() && UserStore::sharedInstance().currentUser()
        && waitFor([] { return UserStore::onboarding().has_value(); });
}

} // namespace orvanta::test
