#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace orvanta {

// The closed settings of the user's preferences, each with the raw value the
// service stores. Reading a raw value is exact (case matters); any other text
// gives none.

// Density of the thread list.
enum class DisplayMode { Expanded, Compact }; // "default", "compact"
// What the dock badge shows: the count of all threads, the unread count, a
// mark without a number, nothing.
enum class DockCount { all, unread, bool_, none }; // "all", "unread", "bool", "none"
// Which count the sidebar's mailboxes show.
enum class LeftSideBarCount { all, unread }; // "all", "unread"
// Keyboard-shortcut scheme.
enum class HotkeyPreference { standard, gmail }; // "default", "gmail"
// What happens to a thread after unsubscribing from it.
enum class UnsubscribeBehavior { none, archive, trash }; // "none", "archive", "trash"
// Whether archiving a thread also marks it read.
enum class MarkReadOnPreference { none, archive }; // "none", "archive"

QString rawValue(DisplayMode value);
QString rawValue(DockCount value);
QString rawValue(LeftSideBarCount value);
QString rawValue(HotkeyPreference value);
QString rawValue(UnsubscribeBehavior value);
QString rawValue(MarkReadOnPreference value);

std::optional<DisplayMode> displayModeFromRawValue(QStringView rawValue);
std::optional<DockCount> dockCountFromRawValue(QStringView rawValue);
std::optional<LeftSideBarCount> leftSideBarCountFromRawValue(QStringView rawValue);
std::optional<HotkeyPreference> hotkeyPreferenceFromRawValue(QStringView rawValue);
std::optional<UnsubscribeBehavior> unsubscribeBehaviorFromRawValue(QStringView rawValue);
std::optional<MarkReadOnPreference> markReadOnPreferenceFromRawValue(QStringView rawValue);

} // namespace orvanta
