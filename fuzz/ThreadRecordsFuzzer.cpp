// Reads arbitrary JSON as a thread and as a thread query record. What either
// writes must read back the same; crashes, sanitizer reports and hangs are
// the other failures.
#include "Mail/APIQuery.h"
#include "Mail/Thread.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace orvanta;
    // Unsupported query parameters are logged at every call; only the checks
    // below matter here.
    static const bool quiet = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("orvanta.system.warning=false"));
        return true;
    }();
    (void)quiet;
    const QJsonDocument document
        = QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!document.isObject())
        return 0;

    const Thread thread(document.object());
    const QJsonObject written = thread.json();
    if (Thread(written).json() != written)
        std::abort();
    (void)thread.starred();
    (void)thread.sent();
    (void)thread.mailbox().compareCode(true);

    const APIQuery query(document.object());
    if (APIQuery(query.json()).json() != query.json())
        std::abort();
    (void)APIQuery::idFor(QStringLiteral("Thread"), query.parameters);
    return 0;
}
