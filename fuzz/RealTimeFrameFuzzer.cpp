// Decodes arbitrary bytes as one realtime notice. Besides crashes and
// sanitizer reports, a failure is an event that breaks what its listeners
// rely on: a payload on a case that carries none, or a description that does
// is not the wire name followed by the team as received.
#include "Base/RealTime/RealTimeFrame.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace orvanta;
    using Case = RealTimeEvent::Case;
    const QByteArray message = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<RealTimeEvent> event = RealTimeFrame::decode(message);
    if (!event)
        return 0;

    const Case kind = event->kind();
    const bool carriesTeam = kind == Case::templateUpdated || kind == Case::historyUpdated || kind == Case::teamUpdated;
    if (event->team() && !carriesTeam)
        std::abort();
    if (event->historyId() && kind != Case::historyUpdated)
        std::abort();
    if (event->notificationValue().has_value() != (kind == Case::notification))
        std::abort();
    if (!event->searchResultValue().isEmpty() && kind != Case::searchResult)
        std::abort();

    // The description is the bare wire name, then "-" and the team or id as received.
    const QString bare = RealTimeEvent(kind).description();
    const QString expected = event->team() ? bare + QLatin1Char('-') + *event->team() : bare;
    if (event->description() != expected)
        std::abort();
    // A copy is the same event.
    const RealTimeEvent copy = *event;
    if (!(copy == *event))
        std::abort();
    return 0;
}
