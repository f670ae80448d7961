#pragma once

#include "app/compose/RecipientsHeaderFixture.h"

#include "state/StateStore.h"

#include "Base/Network/SessionHooks.h"
#include "Base/Network/SessionToken.h"
#include "Drafts/DraftStore.h"
#include "localservice/LocalServiceState.h"

#include "support/ServiceDouble.h"

#include <QJsonObject>

#include <memory>
#include <mutex>

namespace orvanta::test {

// The header fixture with the service double serving a local state on the
// virtual clock's time, signed in there as u1: the draft store's uploads go
// to it. A fixture adds its own records in seedService.
class ComposeServiceFixture : public RecipientsHeaderFixture {
protected:
    void SetUp() override
    {
        RecipientsHeaderFixture::SetUp();
        service.exportEnvironment();
        ASSERT_TRUE(SessionToken::save("session-secret"));
        serviceState = std::make_shared<localservice::LocalServiceState>(clock->currentDateTime().toMSecsSinceEpoch());
        {
            std::lock_guard lock(serviceState->mutex);
            localservice::UserRecords &user = serviceState->users[QStringLiteral("u1")];
            user.id = QStringLiteral("u1");
            user.user = QJsonObject { { "id", "u1" } };
            serviceState->sessions[QStringLiteral("session-secret")] = QStringLiteral("u1");
            seedService(user);
        }
        service.serveLocalState(serviceState);
        StateStore::sharedInstance().setInOnboarding(false);
    }
    void TearDown() override
    {
        // What the case started for the session (a draft pass, the template
        // chooser's sync and the history pass it makes) would ask the service
        // after it is gone, on a loaded machine: signed out, no pass starts
        // again, and those under way end as at a sign-out.
        signIn(nullptr);
        SessionHooks::stopSessionWork();
        RecipientsHeaderFixture::TearDown();
        SessionToken::remove();
    }

    // More of the service's state before it is served, its lock held.
    virtual void seedService(localservice::UserRecords & /*user*/) { }

    ServiceDouble service;
    std::shared_ptr<localservice::LocalServiceState> serviceState;
};

} // namespace orvanta::test
