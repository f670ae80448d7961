// Answers POST v1/me/devices, PATCH/DELETE v1/me/devices/<id>, GET v1/me/devices/<id>/config.
#include "localservice/routes/RouteSupport.h"

namespace orvanta::localservice::routes {

namespace {

// The body's fields are stored as they come, apart from the id and the two dates, which are set
// here. The answer is the stored device, from which the client learns its id.
Outcome addDevice(Context &context, const Call &call)
{
    // Without this test a missing body would turn into an empty object and be stored as a blank
    // device.
    if (!call.json.isObject())
        return failure(400, badBody);
    QJsonObject device = call.json.toObject();
    // The id and dates go in after the body was copied, so values the client sent under those
    // names are replaced.
    const QString id = LocalServiceState::newId();
    device.insert(QStringLiteral("id"), id);
    device.insert(QStringLiteral("created"), nowText());
    device.insert(QStringLiteral("updated"), nowText());
    context.user->devices[id] = device;
    meUpdated(context);
    return answer(device);
}

// Changes a stored device in place and never creates one: an unknown id is a 404.
Outcome patchDevice(Context &context, const Call &call, const QString &id)
{
    if (!call.json.isObject())
        return failure(400, badBody);
    const auto found = context.user->devices.find(id);
    if (found == context.user->devices.end())
        return failure(404, QStringLiteral("no such device"));
    merge(found->second, call.json.toObject(), { QLatin1StringView("id") });
    // Written after the merge, so that the time set here wins over an "updated" in the body.
    found->second.insert(QStringLiteral("updated"), nowText());
    meUpdated(context);
    return answer(found->second);
}

// The count from erase tells whether the device existed, so deleting the same id twice answers 404
// the second time and reports no change.
Outcome deleteDevice(Context &context, const QString &id)
{
    if (context.user->devices.erase(id) == 0)
        return failure(404, QStringLiteral("no such device"));
    meUpdated(context);
    return answer(QJsonObject());
}

// The id is only checked for existence; the settings are fixed and the same for every device.
Outcome deviceConfig(Context &context, const QString &id)
{
    if (!context.user->devices.count(id))
        return failure(404, QStringLiteral("no such device"));
    return answer(QJsonObject { { QStringLiteral("id"), QStringLiteral("serverConfig") },
        { QStringLiteral("googleBatchFetchSize"), 20 }, { QStringLiteral("microsoftBatchFetchSize"), 20 },
        { QStringLiteral("microsoftFetchDelay"), 0 }, { QStringLiteral("microsoftMessageLimit"), 100 } });
}

} // namespace

void registerDeviceRoutes(RouteTable &table)
{
    using P = const QStringList &;
    table.add("POST", "v1/me/devices", [](Context &c, const Call &call, P) { return addDevice(c, call); });
    table.add("PATCH", "v1/me/devices/:", [](Context &c, const Call &call, P p) { return patchDevice(c, call, p[0]); });
    table.add("DELETE", "v1/me/devices/:", [](Context &c, const Call &, P p) { return deleteDevice(c, p[0]); });
    table.add("GET", "v1/me/devices/:/config", [](Context &c, const Call &, P p) { return deviceConfig(c, p[0]); });
}

} // namespace orvanta::localservice::routes
