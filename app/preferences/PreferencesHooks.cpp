#include "preferences/PreferencesHooks.h"

namespace orvanta {

namespace {

PreferencesHooks &hooks()
{
    static PreferencesHooks installed;
    return installed;
}

} // namespace

void setPreferencesHooks(PreferencesHooks replacement)
{
    hooks() = std::move(replacement);
}

const PreferencesHooks &preferencesHooks()
{
    return hooks();
}

} // namespace orvanta
