#pragma once

#include "Activity/Activity.h"
#include "Activity/ActivityDataSourceFilter.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace orvanta {

// One row of the activity feed: an activity, the load-more row that ends a
// page, or the empty-state row shown while nothing is known.
//
// Order (<): newest first by sortDate(), the load-more row after every other
// row. Equality (==), which lets a new value take a stored row's place: the
// load-more row equals nothing, itself included; two empty rows are equal;
// two activities are equal when their dates are, whatever else differs.
class ActivityDataSourceItem {
public:
    enum class Case { activity, loadMore, empty };

    static ActivityDataSourceItem activity(Activity activity);
    static ActivityDataSourceItem loadMore() { return ActivityDataSourceItem(Case::loadMore); }
    static ActivityDataSourceItem empty() { return ActivityDataSourceItem(Case::empty); }

    Case kind() const { return m_case; }
    // The activity of an activity row; null for the others.
    const Activity *activityValue() const { return m_activity ? &*m_activity : nullptr; }

    // "activity-" followed by the activity's id, "loadMore" or "empty".
    QString identifier() const;
    // The activity's date; for the other rows the time source's now, read
    // at each call.
    QDateTime sortDate() const;

    friend bool operator<(const ActivityDataSourceItem &a, const ActivityDataSourceItem &b);
    friend bool operator==(const ActivityDataSourceItem &a, const ActivityDataSourceItem &b);
    friend bool operator!=(const ActivityDataSourceItem &a, const ActivityDataSourceItem &b) { return !(a == b); }
    friend bool operator<=(const ActivityDataSourceItem &a, const ActivityDataSourceItem &b) { return !(b < a); }
    friend bool operator>(const ActivityDataSourceItem &a, const ActivityDataSourceItem &b) { return b < a; }
    friend bool operator>=(const ActivityDataSourceItem &a, const ActivityDataSourceItem &b) { return !(a < b); }

private:
    explicit ActivityDataSourceItem(Case kind, std::optional<Activity> activity = std::nullopt)
        : m_case(kind)
        , m_activity(std::move(activity))
    {
    }

    Case m_case;
    std::optional<Activity> m_activity;
};

// What the feed lists: search (activities whose recipient or subject holds
// the query, of the filters' kinds), feed (of the filters' kinds) or none
// (everything). No filter admits every kind.
class ActivityDataSourceMode {
public:
    enum class Kind { search, feed, none };

    static ActivityDataSourceMode search(QString query, std::vector<ActivityDataSourceFilter> filters)
    {
        return ActivityDataSourceMode(Kind::search, std::move(query), std::move(filters));
    }
    static ActivityDataSourceMode feed(std::vector<ActivityDataSourceFilter> filters)
    {
        return ActivityDataSourceMode(Kind::feed, std::nullopt, std::move(filters));
    }
    static ActivityDataSourceMode none() { return ActivityDataSourceMode(Kind::none, std::nullopt, {}); }

    Kind kind() const { return m_kind; }
    // Empty for none.
    const std::vector<ActivityDataSourceFilter> &filters() const { return m_filters; }
    // Only for search.
    const std::optional<QString> &query() const { return m_query; }

private:
    ActivityDataSourceMode(Kind kind, std::optional<QString> query, std::vector<ActivityDataSourceFilter> filters)
        : m_kind(kind)
        , m_query(std::move(query))
        , m_filters(std::move(filters))
    {
    }

    Kind m_kind;
    std::optional<QString> m_query;
    std::vector<ActivityDataSourceFilter> m_filters;
};

} // namespace orvanta
