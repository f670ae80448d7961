/*
 * Converts six preference enums to and from their raw values, each through a table of its own that
 * serves both directions. Writing picks the table by the overloaded argument type; reading has one
 * named function per enum. Writing always gives some text, while reading gives nothing for text
 * the table lacks, which leaves the choice of a default to the caller.
 */
#include "User/PreferenceSettings.h"

#include "SupportingFiles/EnumTable.h"

namespace orvanta {

namespace {

constexpr EnumTable<DisplayMode, 2> displayModes { {
    { DisplayMode::Expanded, u"default" },
    { DisplayMode::Compact, u"compact" },
} };
// A new enumerator needs a row and both counts raised, the one in the table's type and the one
// here.
static_assert(tableCoversEnumerators(displayModes, 2));

// bool_ has its underscore because bool is a keyword; the raw value is plain "bool".
constexpr EnumTable<DockCount, 4> dockCounts { {
    { DockCount::all, u"all" },
    { DockCount::unread, u"unread" },
    { DockCount::bool_, u"bool" },
    { DockCount::none, u"none" },
} };
static_assert(tableCoversEnumerators(dockCounts, 4));

constexpr EnumTable<LeftSideBarCount, 2> leftSideBarCounts { {
    { LeftSideBarCount::all, u"all" },
    { LeftSideBarCount::unread, u"unread" },
} };
static_assert(tableCoversEnumerators(leftSideBarCounts, 2));

// The raw value "default" is also used by DisplayMode, so the text alone does not tell the
// setting: it reads as standard here and as Expanded there.
constexpr EnumTable<HotkeyPreference, 2> hotkeyPreferences { {
    { HotkeyPreference::standard, u"default" },
    { HotkeyPreference::gmail, u"gmail" },
} };
static_assert(tableCoversEnumerators(hotkeyPreferences, 2));

constexpr EnumTable<UnsubscribeBehavior, 3> unsubscribeBehaviors { {
    { UnsubscribeBehavior::none, u"none" },
    { UnsubscribeBehavior::archive, u"archive" },
    { UnsubscribeBehavior::trash, u"trash" },
} };
static_assert(tableCoversEnumerators(unsubscribeBehaviors, 3));

constexpr EnumTable<MarkReadOnPreference, 2> markReadOnPreferences { {
    { MarkReadOnPreference::none, u"none" },
    { MarkReadOnPreference::archive, u"archive" },
} };
static_assert(tableCoversEnumerators(markReadOnPreferences, 2));

} // namespace

// The last argument is the text for a value without a row; in each of these overloads it equals
// the raw value of the table's first row.
QString rawValue(DisplayMode value)
{
    return tableRawValue(displayModes, value, u"default");
}

QString rawValue(DockCount value)
{
    return tableRawValue(dockCounts, value, u"all");
}

QString rawValue(LeftSideBarCount value)
{
    return tableRawValue(leftSideBarCounts, value, u"all");
}

QString rawValue(HotkeyPreference value)
{
    return tableRawValue(hotkeyPreferences, value, u"default");
}

QString rawValue(UnsubscribeBehavior value)
{
    return tableRawValue(unsubscribeBehaviors, value, u"none");
}

QString rawValue(MarkReadOnPreference value)
{
    return tableRawValue(markReadOnPreferences, value, u"none");
}

// The readers need distinct names because C++ cannot overload on the return type alone.
std::optional<DisplayMode> displayModeFromRawValue(QStringView rawValue)
{
    return tableFromRawValue(displayModes, rawValue);
}

std::optional<DockCount> dockCountFromRawValue(QStringView rawValue)
{
    return tableFromRawValue(dockCounts, rawValue);
}

std::optional<LeftSideBarCount> leftSideBarCountFromRawValue(QStringView rawValue)
{
    return tableFromRawValue(leftSideBarCounts, rawValue);
}

std::optional<HotkeyPreference> hotkeyPreferenceFromRawValue(QStringView rawValue)
{
    return tableFromRawValue(hotkeyPreferences, rawValue);
}

std::optional<UnsubscribeBehavior> unsubscribeBehaviorFromRawValue(QStringView rawValue)
{
    return tableFromRawValue(unsubscribeBehaviors, rawValue);
}

// "trash" is a valid UnsubscribeBehavior but gives nothing here, as this table has only "none" and
// "archive".
std::optional<MarkReadOnPreference> markReadOnPreferenceFromRawValue(QStringView rawValue)
{
    return tableFromRawValue(markReadOnPreferences, rawValue);
}

} // namespace orvanta
