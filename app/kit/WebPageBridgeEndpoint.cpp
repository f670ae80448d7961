/*
 * Passes the page's calls to the bridge, turning its numbers into integers on the way.
 */
#include "kit/WebPageBridgeEndpoint.h"

#include "kit/WebPageBridge.h"

namespace orvanta::kit {

WebPageBridgeEndpoint::WebPageBridgeEndpoint(WebPageBridge *bridge)
    : QObject(bridge)
    , m_bridge(bridge)
{
}

double WebPageBridgeEndpoint::attach()
{
    return double(m_bridge->attachDocument());
}

void WebPageBridgeEndpoint::answer(double generation, double serial, const QJsonValue &answer)
{
    // The negated test also rejects NaN. Up to 9e15, below 2^53, a double holds whole numbers
    // exactly, so the casts stay in range.
    if (!(generation >= 1 && serial >= 1) || generation > 9e15 || serial > 9e15)
        return;
    m_bridge->takeAnswer(quint64(generation), quint64(serial), answer);
}

void WebPageBridgeEndpoint::report(double generation, const QJsonValue &report)
{
    if (!(generation >= 1) || generation > 9e15)
        return;
    m_bridge->takeReport(quint64(generation), report);
}

} // namespace orvanta::kit
