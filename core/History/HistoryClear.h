#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace orvanta {

// What a history record asks the client to wipe; the raw value is its wire name.
enum class HistoryClear { all, queries, none };

QString rawValue(HistoryClear clear);
// The case whose wire name is exactly text; absent for any other text.
std::optional<HistoryClear> historyClearFromRawValue(QStringView text);

} // namespace orvanta
