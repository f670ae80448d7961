// Reads arbitrary JSON as one history record. Besides crashes and sanitizer
// reports, a failure is a list read with another length than its array, or
// a record whose json() does not read back to the same id and kind.
#include "History/History.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>

namespace {

// The length a model list must have: the array's when every element is an
// object, else none.
qsizetype expectedLength(const QJsonObject &json, const char *key)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (!value.isArray())
        return 0;
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isObject())
            return 0;
    }
    return value.toArray().size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace orvanta;
    const QJsonDocument document
        = QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!document.isObject())
        return 0;
    const QJsonObject json = document.object();
    const History history(json);
    if (history.threads.size() != expectedLength(json, "threads")
        || history.teamMembers.size() != expectedLength(json, "teamMembers")
        || history.contacts.size() != expectedLength(json, "contacts")
        || history.contactGroups.size() != expectedLength(json, "contactGroups")
        || history.contactNotes.size() != expectedLength(json, "contactNotes"))
        std::abort();
    const QJsonObject written = history.json();
    const History back(written);
    if (written.size() != 2 || back.id != history.id || back.object != history.object)
        std::abort();
    return 0;
}
