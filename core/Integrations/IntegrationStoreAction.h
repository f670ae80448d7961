#pragma once

#include "Integrations/Integrations.h"

namespace orvanta {

// What IntegrationStore announces, on the thread that publishes it:
//
// | case    | payload            | when                                            |
// |---------|--------------------|-------------------------------------------------|
// | updated | the whole list     | the list was read from the key-value store or   |
// |         |                    | fetched from the service                        |
class IntegrationStoreAction {
public:
    enum class Case { updated };

    static IntegrationStoreAction updated(Integrations integrations)
    {
        return { Case::updated, std::move(integrations) };
    }

    Case kind() const { return m_case; }
    const Integrations &integrations() const { return m_integrations; }

private:
    IntegrationStoreAction(Case kind, Integrations integrations)
        : m_case(kind)
        , m_integrations(std::move(integrations))
    {
    }

    Case m_case;
    Integrations m_integrations;
};

} // namespace orvanta
