/*
 * Serves paged listings held in memory through a service double, with time and the signed-in user
 * under the test's control. A test adds records to a Listing, and the handlers set in SetUp build
 * a page from it when a request arrives, so records added after SetUp are served too. SetUp fixes
 * the clock at minute 100, then configures the core, exports the service's environment and signs
 * in last; TearDown signs out and then drains the contact queue.
 */
#include "ContactServiceFixture.h"

#include "support/QueueWait.h"

#include "Base/Network/Session.h"
#include "KeyValue/KeyValueStore.h"
#include "SupportingFiles/WireDates.h"
#include "User/User.h"

#include <QMutexLocker>

namespace orvanta::test {

void Listing::add(const QJsonObject &record)
{
    QMutexLocker lock(&m_mutex);
    m_records.append(record);
}

QJsonArray Listing::page(const std::optional<QString> &from) const
{
    QMutexLocker lock(&m_mutex);
    qsizetype start = 0;
    if (from) {
        // With p1, p2 and p3 and a page size of 2, no from gives p1 and p2, p2 starts at index 2
        // and gives p3, and p3 gives an empty page. An id that isn't found leaves start past the
        // end, which gives an empty page as well.
        while (start < m_records.size() && m_records[start].value("id").toString() != *from)
            ++start;
        ++start;
    }
    QJsonArray page;
    for (qsizetype i = start; i < m_records.size() && page.size() < m_pageSize; ++i)
        page.append(m_records[i]);
    return page;
}

void signIn(const std::optional<QString> &team)
{
    QJsonObject mailbox { { "id", "acc1" }, { "type", "google" } };
    if (team)
        mailbox.insert("team", *team);
    Session::instance().setCurrentUser(
        std::make_shared<User>(QJsonObject { { "id", "u1" }, { "accounts", QJsonArray { mailbox } } }));
}

void signOut()
{
    Session::instance().setCurrentUser(nullptr);
}

QDateTime minute(int m)
{
    return QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC).addSecs(60 * m);
}

QJsonObject noteJson(const QString &id, int m)
{
    return QJsonObject { { "id", id }, { "updated", toISO8601String(minute(m)) }, { "body", "note " + id },
        { "contact", "c-" + id } };
}

QJsonObject contactJson(const QString &id, const QString &email, const std::optional<QString> &team)
{
    QJsonObject json { { "id", id }, { "email", email }, { "updated", toISO8601String(minute(1)) } };
    if (team)
        json.insert("team", *team);
    return json;
}

void ContactServiceFixture::SetUp()
{
    clock = &VirtualClock::install(minute(100));
    TestCoreConfiguration::configure();
    service.exportEnvironment();
    const auto serve = [](const Listing &listing) {
        return [&listing](const HttpRequest &request) {
            std::optional<QString> from;
            if (request.hasQueryItem("from"))
                from = request.queryItem("from");
            return HttpReply::json(200, listing.page(from));
        };
    };
    service.allow("GET", "/service/v1/contactNotes").handle(serve(notes));
    service.allow("GET", "/service/v2/contacts").handle(serve(contacts));
    signIn();
}

ServiceExpectation ContactServiceFixture::heldNotes(const QString &from)
{
    // The cursor is part of the expected address, and the page is built when the handler runs, not
    // when the hold is set up.
    return service.expect("GET", "/service/v1/contactNotes?from=" + from)
        .handle([this, from](const HttpRequest &) { return HttpReply::json(200, notes.page(from)); })
        .held();
}

void ContactServiceFixture::TearDown()
{
    signOut();
    drain(Queue::Contact);
}

QStringList ContactServiceFixture::requests(const QString &path) const
{
    QStringList lines;
    for (const HttpRequest &request : service.requests()) {
        if (request.path != path)
            continue;
        // A request from p2 for team t7 gives "p2,t7"; a first request without a team gives "-".
        QString line = request.hasQueryItem("from") ? request.queryItem("from") : QStringLiteral("-");
        if (request.hasQueryItem("team"))
            line += "," + request.queryItem("team");
        lines << line;
    }
    return lines;
}

std::optional<APISyncHistory> ContactServiceFixture::checkpoint(const QString &key) const
{
    return KeyValueStore::sharedInstance().get<APISyncHistory>(key, false);
}

} // namespace orvanta::test
