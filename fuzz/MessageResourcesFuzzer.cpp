// Any JSON object as a Gmail message resource, built into a message with a
// fixed service summary. The body that comes out, parsed again, must hold
// nothing the allow-list filter would take out; crashes, sanitizer reports
// and hangs are the other failures.
#include "Mail/Message.h"
#include "Mail/ThreadMessage.h"
#include "SupportingFiles/HtmlDocument.h"
#include "SupportingFiles/HtmlSanitizer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace orvanta;
    static const bool quiet = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("orvanta.system.warning=false"));
        return true;
    }();
    (void)quiet;
    const QJsonDocument document
        = QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!document.isObject())
        return 0;
    static const ThreadMessage meta(QJsonObject { { QStringLiteral("id"), QStringLiteral("m1") } },
        QStringLiteral("box1"), QStringLiteral("t1"), std::nullopt);
    const Message message = Message::fromGmailResponse(document.object(), meta);
    if (message.body) {
        HtmlDocument body(*message.body);
        if (HtmlSanitizer::sanitize(body))
            std::abort();
    }
    if (message.history && !message.history->startsWith(Message::historyMarker()))
        std::abort();
    for (const auto &attachment : message.attachments) {
        if (!attachment || attachment->messageId != message.id)
            std::abort();
    }
    return 0;
}
