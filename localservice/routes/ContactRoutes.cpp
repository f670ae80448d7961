// Answers GET/POST and GET/PATCH/DELETE <id> of v2/contacts, v1/contactGroups and v1/contactNotes.
#include "localservice/routes/RecordRoutes.h"

namespace orvanta::localservice::routes {

namespace {

const RecordKind contactKind { &UserRecords::contacts, "contact", "ContactUpdated", "contacts" };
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
