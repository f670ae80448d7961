#pragma once

#include "Base/Sync/HistoryObject.h"

#include <QStringList>

namespace orvanta {

// The events of the history engines:
//   deleted       objects of one kind, by id, were deleted on the service
//                 (also published with an empty list);
//   needFullSync  every collection should be fetched again;
//   teamUpdated   the user's team changed.
class HistorySyncAction {
public:
    enum class Case { deleted, needFullSync, teamUpdated };

    static HistorySyncAction deleted(HistoryObject object, QStringList ids)
    {
        return HistorySyncAction(Case::deleted, object, std::move(ids));
    }
    static HistorySyncAction needFullSync()
    {
        return HistorySyncAction(Case::needFullSync, HistoryObject::unknown, {});
    }
    static HistorySyncAction teamUpdated() { return HistorySyncAction(Case::teamUpdated, HistoryObject::unknown, {}); }

    Case kind() const { return m_case; }
    // The kind and ids of deleted; unknown and empty for the other cases.
    HistoryObject object() const { return m_object; }
    const QStringList &ids() const { return m_ids; }

private:
    HistorySyncAction(Case kind, HistoryObject object, QStringList ids)
        : m_case(kind)
        , m_object(object)
        , m_ids(std::move(ids))
    {
    }

    Case m_case;
    HistoryObject m_object;
    QStringList m_ids;
};

} // namespace orvanta
