// Answers GET/POST v1/drafts, GET/PATCH/DELETE v1/drafts/<id> and POST v1/drafts/<id>/cancelSend.
#include "localservice/routes/RecordRoutes.h"

namespace orvanta::localservice::routes {

namespace {

const RecordKind draftKind { &UserRecords::drafts, "draft", "DraftUpdated", nullptr };

Outcome cancelSend(Context &context, const QString &id)
{
    auto &drafts = context.user->drafts;
    const auto found = drafts.find(id);
    if (found == drafts.end())
        return failure(404, QStringLiteral("no such draft"));
    for (const char *key : { "send", "sendAt", "scheduled" })
        found->second.remove(QLatin1String(key));
    found->second.insert(QStringLiteral("updated"), nowText());
    recordChanged(context, draftKind, id, &found->second, false);
    return answer(found->second);
}

} // namespace

void registerDraftRoutes(RouteTable &table)
{
    using P = const QStringList &;
    registerRecordRoutes(table, "v1/drafts", draftKind, true);
    table.add("POST", "v1/drafts/:/cancelSend", [](Context &c, const Call &, P p) { return cancelSend(c, p[0]); });
}

} // namespace orvanta::localservice::routes
