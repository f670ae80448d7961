#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace orvanta {

// The sections of the contact sidebar's list; the raw values ("None", "All",
// "Mail", "Notes", "Tracking", "Files") are the application's names for them.
enum class ResourceDataSourceMode { none, all, mail, notes, tracking, attachments };

QString rawValue(ResourceDataSourceMode mode);
// The mode whose raw value is exactly text (case matters); none otherwise.
std::optional<ResourceDataSourceMode> resourceDataSourceModeFromRawValue(QStringView text);

} // namespace orvanta
