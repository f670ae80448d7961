#pragma once

// The contact and contact-note listings of the service double on virtual
// time, and a signed-in user.

#include "support/ServiceDouble.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"

#include "Base/Sync/APISyncHistory.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QStringList>

#include <optional>

namespace orvanta::test {

// Records in a stable order; "from" lists those after the record with that
// id, at most pageSize of them.
class Listing {
public:
    explicit Listing(int pageSize = 2)
        : m_pageSize(pageSize)
    {
    }
    void add(const QJsonObject &record);
    QJsonArray page(const std::optional<QString> &from) const;

private:
    mutable QMutex m_mutex;
    const int m_pageSize;
    QList<QJsonObject> m_records;
};

// Signs in a user whose mailbox belongs to team, when one is given.
void signIn(const std::optional<QString> &team = std::nullopt);
void signOut();

class ContactServiceFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // "from[,team]" of each request to path, in order ("-" for no "from").
    QStringList requests(const QString &path) const;
    std::optional<APISyncHistory> checkpoint(const QString &key) const;
    // The note page after from, kept back until released.
    ServiceExpectation heldNotes(const QString &from);

    VirtualClock *clock = nullptr;
    ServiceDouble service;
    Listing notes;
    Listing contacts;
};

// A note record of the service, updated at minute m of the test's calendar.
QJsonObject noteJson(const QString &id, int minute);
QJsonObject contactJson(const QString &id, const QString &email, const std::optional<QString> &team = std::nullopt);
QDateTime minute(int m);

} // namespace orvanta::test
