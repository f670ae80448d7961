// Arbitrary text as the HTML body of a received message, through the whole
// chain. What it leaves in body and history, parsed again, must hold nothing
// the allow-list filter would take out (a second pass changes nothing, CSS
// naming no address but the message's own parts among it), and
// the history must still start with its marker. Crashes, sanitizer reports
// and hangs are the other failures.
#include "FuzzText.h"

#include "Mail/Records/Message.h"
#include "SupportingFiles/HtmlDocument.h"
#include "SupportingFiles/HtmlSanitizer.h"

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

    Message message;
    message.subject = QStringLiteral("Re: fuzz");
    message.setBodyAndHistory(fuzz::textFrom(data, size), false);
    message.processBody();
    if (!message.body)
        std::abort();
    HtmlDocument body(*message.body);
    if (HtmlSanitizer::sanitize(body, {}, &HtmlSanitizer::isOwnPart))
        std::abort();
    if (message.history) {
        if (!message.history->startsWith(Message::historyMarker()))
            std::abort();
        HtmlDocument history(*message.history);
        if (HtmlSanitizer::sanitize(history, {}, &HtmlSanitizer::isOwnPart))
            std::abort();
    }
    return 0;
}
