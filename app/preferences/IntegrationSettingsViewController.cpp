#include "preferences/IntegrationSettingsViewController.h"

namespace orvanta {

namespace {

std::optional<bool> &shownWith()
{
    static std::optional<bool> created;
    return created;
}

} // namespace

void IntegrationSettingsViewController::showWithCreated(bool created)
{
    shownWith() = created;
}

std::optional<bool> IntegrationSettingsViewController::lastCreated()
{
    return shownWith();
}

} // namespace orvanta
