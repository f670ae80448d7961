// Answers GET/POST and GET/PATCH/DELETE <id> of v2/contacts, v1/contactGroups and v1/contactNotes.
#include "localservice/routes/RecordRoutes.h"

namespace orvanta::localservice::routes {

namespace {

// A picture the service serves itself is kept by its path ("img/avatar/3.png")
// and served at the base the caller reached.
QJsonObject servedContact(const QJsonObject &record, const Call &call)
{
    const QJsonValue photo = record.value(QLatin1String("photoUrl"));
    if (!photo.isString() || !photo.toString().startsWith(QLatin1String("img/")) || call.host.isEmpty())
        return record;
    QJsonObject served = record;
    served.insert(QStringLiteral("photoUrl"),
        QStringLiteral("http://") + QString::fromLatin1(call.host) + servicePrefix + photo.toString());
    return served;
}

const RecordKind contactKind { &UserRecords::contacts, "contact", "ContactUpdated", "contacts", &servedContact };
const RecordKind groupKind { &UserRecords::contactGroups, "contactGroup", "ContactUpdated", "contactGroups" };
const RecordKind noteKind { &UserRecords::contactNotes, "contactNote", "ContactUpdated", "contactNotes" };

} // namespace

void registerContactRoutes(RouteTable &table)
{
    registerRecordRoutes(table, "v2/contacts", contactKind, false);
    registerRecordRoutes(table, "v1/contactGroups", groupKind, false);
    registerRecordRoutes(table, "v1/contactNotes", noteKind, false);
}

} // namespace orvanta::localservice::routes
