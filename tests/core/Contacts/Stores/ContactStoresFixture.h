#pragma once

// The group and note stores over a real store file and the service double,
// which answers what no test scripts from the local service's demo state; a
// signed-in demo user, with or without a current team; a bus of the test's
// own; and what each store published, with the thread it came on.

#include "support/ServiceRequestFixture.h"

#include "Contacts/ContactDispatcher.h"
#include "Contacts/ContactGroupStore.h"
#include "Contacts/ContactNoteStore.h"
#include "localservice/LocalServiceState.h"

#include <QJsonObject>
#include <QStringList>

#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace orvanta::test {

// Lines written from any thread, each with whether it came on the main thread.
class Published {
public:
    void add(const QString &line);
    QStringList lines() const;
    bool allOnMain() const;
    void clear();

private:
    mutable std::mutex m_mutex;
    QStringList m_lines;
    QList<bool> m_onMain;
};

class ContactStoresFixture : public ServiceRequestFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // The team the user has chosen, or none.
    static void setCurrentTeam(const std::optional<QString> &team);

    // The demo user's records at the service, copied out under its lock.
    std::map<QString, QJsonObject> serviceGroups() const;
    std::map<QString, QJsonObject> serviceNotes() const;
    // "<object> new|updated|deleted <id>" for each history record the
    // service appended since the test began.
    QStringList history() const;
    // "<method> <path>" of each request the double received.
    QStringList requestLines() const;

    ContactDispatcher bus;
    std::shared_ptr<localservice::LocalServiceState> state;
    std::shared_ptr<ContactGroupStore> groups;
    std::shared_ptr<ContactNoteStore> notes;
    Published groupEvents;
    Published noteEvents;
    QStringList busActions; // on the test's thread: the stores publish nothing here

private:
    qint64 m_historyStart = 0;
};

} // namespace orvanta::test
