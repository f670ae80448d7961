#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace orvanta {

// The kind of object a history record is about; the raw value is its wire name.
enum class HistoryObject {
    thread,
    contact,
    contactNote,
    contactGroup,
    draft,
    template_,
    teamMember,
    integration,
    team,
    unknown,
};

QString rawValue(HistoryObject object);
// The case whose wire name is exactly text; absent for any other text.
std::optional<HistoryObject> historyObjectFromRawValue(QStringView text);

} // namespace orvanta
