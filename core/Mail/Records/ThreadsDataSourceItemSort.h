#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace orvanta {

// Which date of a thread orders its row in a thread list.
enum class ThreadsDataSourceItemSort {
    SortDate, // "sortDate": the sort date, later first
    Internal, // "internal": the internal date, later first
    LastSent, // "lastSent": the last sent date, else the internal date, later first
    When, // "when": the sort date, earlier first (read later)
};

QString rawValue(ThreadsDataSourceItemSort sort);
// The case with exactly this raw value (case matters); none otherwise.
std::optional<ThreadsDataSourceItemSort> threadsDataSourceItemSortFromRawValue(QStringView rawValue);

} // namespace orvanta
