/*
 * Gives feed rows their identity, order and equality, which the list uses to place and replace
 * them.
 */
#include "Activity/ActivityDataSourceItem.h"

#include "Base/Dispatch/TimeSource.h"

namespace orvanta {

ActivityDataSourceItem ActivityDataSourceItem::activity(Activity activity)
{
    return ActivityDataSourceItem(Case::activity, std::move(activity));
}

QString ActivityDataSourceItem::identifier() const
{
    switch (m_case) {
    case Case::activity:
        return QStringLiteral("activity-") + m_activity->id;
    case Case::loadMore:
        return QStringLiteral("loadMore");
    case Case::empty:
        return QStringLiteral("empty");
    }
    return {};
}

QDateTime ActivityDataSourceItem::sortDate() const
{
    if (m_case == Case::activity)
        return m_activity->date;
    // The empty row therefore sorts ahead of activities dated in the past.
    return TimeSource::instance().currentDateTime();
}

bool operator<(const ActivityDataSourceItem &a, const ActivityDataSourceItem &b)
{
    using Case = ActivityDataSourceItem::Case;
    // Testing a first makes two load-more rows compare false both ways, as a strict ordering
    // requires.
    if (a.m_case == Case::loadMore)
        return false;
    if (b.m_case == Case::loadMore)
        return true;
    return a.sortDate() > b.sortDate();
}

bool operator==(const ActivityDataSourceItem &a, const ActivityDataSourceItem &b)
{
    using Case = ActivityDataSourceItem::Case;
    if (a.m_case == Case::loadMore || b.m_case == Case::loadMore)
        return false;
    if (a.m_case == Case::empty || b.m_case == Case::empty)
        return a.m_case == b.m_case;
    // Both are activities by now, so m_activity is set on each side.
    return a.m_activity->date == b.m_activity->date;
}

} // namespace orvanta
