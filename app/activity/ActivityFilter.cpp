/*
 * Maps each menu choice to its title and back through one table, and to the filters handed to the
 * activity list. Both title lookups scan that table, so they cannot disagree.
 */
#include "activity/ActivityFilter.h"

#include <array>
#include <utility>

namespace orvanta {

namespace {

// The size of 4 is fixed in the type, so a new choice needs the number raised, a row here and a
// case in dataSourceFilters().
constexpr std::array<std::pair<ActivityFilter, const char *>, 4> titles { {
    { ActivityFilter::allActivity, "All Activity" },
    { ActivityFilter::read, "Read" },
    { ActivityFilter::clicked, "Clicked" },
    { ActivityFilter::downloaded, "Downloaded" },
} };

} // namespace

QString rawValue(ActivityFilter filter)
{
    for (const auto &[choice, title] : titles) {
        if (choice == filter)
            return QString::fromLatin1(title);
    }
    // Reached only by a value that has no row in the table; the title is then a null string.
    return {};
}

std::optional<ActivityFilter> activityFilterFromRawValue(QStringView text)
{
    for (const auto &[choice, title] : titles) {
        // The match is exact and case sensitive: "Read" gives read, while "read" or "Read " gives
        // none.
        if (text == QLatin1String(title))
            return choice;
    }
    return std::nullopt;
}

std::vector<ActivityDataSourceFilter> dataSourceFilters(ActivityFilter filter)
{
    // Without a default label, compilers that check enum switches can point out a choice not
    // handled here.
    switch (filter) {
    case ActivityFilter::allActivity:
        return {};
    case ActivityFilter::read:
        return { ActivityDataSourceFilter::open };
    case ActivityFilter::clicked:
        return { ActivityDataSourceFilter::link };
    case ActivityFilter::downloaded:
        return { ActivityDataSourceFilter::attachment };
    }
    return {};
}

} // namespace orvanta
