#pragma once

#include "Integrations/Integration.h"

#include <QUrl>

#include <optional>

namespace orvanta {

class IntegrationStore;
class TeamStore;

// The one road of the integration screens to a connection: the address at
// which the user signs in to the outside system (or re-authorises a lapsed
// link) is asked of the integration store and published on the team store
// as salesforceAuthentication, for the shell to open; the screens never open
// it themselves.
//
// Without a current team nothing is asked. The first integration of type in
// the store's list decides: "invalid" asks for the re-authorisation address,
// anything else (also none, or no list) for the sign-in address. A failed
// request is followed by one re-authorisation request, whose failure is
// shown in one alert ("Error getting Salesforce Integration"). An absent
// answer, or one that is no web address, does nothing. The request runs to
// its end by itself, on the main thread. Main thread.
void connectIntegration(IntegrationStore &integrations, TeamStore &teams, IntegrationType type);

// The first integration of type in the store's list; none without a list
// or such an element.
std::optional<Integration> firstIntegration(const IntegrationStore &integrations, IntegrationType type);

// An address that parses strictly, is http or https and has a host.
std::optional<QUrl> webAddress(const QString &text);

} // namespace orvanta
