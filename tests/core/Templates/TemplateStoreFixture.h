#pragma once

// The template engines (the user's and team T1's) and the template store over
// the local service's routes on a state of the test's own, on virtual time
// and a real store file.

#include "Base/RealTime/RealTime.h"
#include "Drafts/AttachmentCommitStore.h"
#include "Observables/PublishSubject.h"
#include "Templates/MessageTemplateSync.h"
#include "Templates/Store/MessageTemplateStore.h"
#include "Templates/TeamTemplateSync.h"
#include "localservice/LocalServiceState.h"

#include "support/ServiceRequestFixture.h"

#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>

namespace orvanta::test {

// Lines written from any thread, read by the test.
class Lines {
public:
    void add(const QString &line);
    QStringList all() const;
    int count(const QString &line) const;
    void clear();

private:
    mutable std::mutex m_mutex;
    QStringList m_lines;
};

class TemplateStoreFixture : public ServiceRequestFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Engines, attachment queue and store; engineApi is the user's engine's
    // client. Passes run only once allowPasses is set.
    void makeStore(std::shared_ptr<APIProtocol> engineApi = nullptr);
    // Lets passes run and runs a full pass of both engines to its end.
    void syncBoth();
    // A template of the service's, stored in the test's state.
    void putOnService(const QJsonObject &json);
    std::optional<QJsonObject> onService(const QString &id) const;
    void storeLocally(const MessageTemplate &messageTemplate);
    // Stored ids, sorted.
    QStringList storedIds() const;
    std::optional<MessageTemplate> stored(const QString &id) const;
    // The requests that reached the service, as "METHOD path".
    QStringList requestLines() const;

    std::shared_ptr<localservice::LocalServiceState> state;
    // The engines' realtime client, connected by the tests that use it.
    std::unique_ptr<RealTime> realtime;
    std::atomic<bool> allowPasses = false;
    PublishSubject<HistorySyncAction> userHistory;
    std::shared_ptr<MessageTemplateSync> engine;
    std::shared_ptr<TeamTemplateSync> teamEngine;
    std::shared_ptr<AttachmentCommitStore> attachments;
    std::shared_ptr<MessageTemplateStore> store;
    Lines engineLog; // "<personal|team> <action>"
    Lines storeLog; // "created id", "saving id", ...
    Lines tracked;
};

} // namespace orvanta::test
