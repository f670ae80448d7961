#include "User/PreferenceSettings.h"

#include <array>

namespace orvanta {

namespace {

template<typename Enum, std::size_t N> using Table = std::array<std::pair<Enum, const char16_t *>, N>;

constexpr Table<DisplayMode, 2> displayModes { { { DisplayMode::Expanded, u"default" },
    { DisplayMode::Compact, u"compact" } } };
constexpr Table<DockCount, 4> dockCounts { { { DockCount::all, u"all" }, { DockCount::unread, u"unread" },
    { DockCount::bool_, u"bool" }, { DockCount::none, u"none" } } };
constexpr Table<LeftSideBarCount, 2> leftSideBarCounts { { { LeftSideBarCount::all, u"all" },
    { LeftSideBarCount::unread, u"unread" } } };
constexpr Table<HotkeyPreference, 2> hotkeyPreferences { { { HotkeyPreference::standard, u"default" },
    { HotkeyPreference::gmail, u"gmail" } } };
constexpr Table<UnsubscribeBehavior, 3> unsubscribeBehaviors { { { UnsubscribeBehavior::none, u"none" },
    { UnsubscribeBehavior::archive, u"archive" }, { UnsubscribeBehavior::trash, u"trash" } } };
constexpr Table<MarkReadOnPreference, 2> markReadOnPreferences { { { MarkReadOnPreference::none, u"none" },
    { MarkReadOnPreference::archive, u"archive" } } };

template<typename Enum, std::size_t N> QString rawValueIn(const Table<Enum, N> &table, Enum value)
{
    return QString::fromUtf16(table[static_cast<std::size_t>(value)].second);
}

template<typename Enum, std::size_t N> std::optional<Enum> caseIn(const Table<Enum, N> &table, QStringView rawValue)
{
    for (const auto &[value, raw] : table) {
        if (QStringView(raw) == rawValue)
            return value;
    }
    return std::nullopt;
}

} // namespace

QString rawValue(DisplayMode value)
{
    return rawValueIn(displayModes, value);
}

QString rawValue(DockCount value)
{
    return rawValueIn(dockCounts, value);
}

QString rawValue(LeftSideBarCount value)
{
    return rawValueIn(leftSideBarCounts, value);
}

QString rawValue(HotkeyPreference value)
{
    return rawValueIn(hotkeyPreferences, value);
}

QString rawValue(UnsubscribeBehavior value)
{
    return rawValueIn(unsubscribeBehaviors, value);
}

QString rawValue(MarkReadOnPreference value)
{
    return rawValueIn(markReadOnPreferences, value);
}

std::optional<DisplayMode> displayModeFromRawValue(QStringView rawValue)
{
    return caseIn(displayModes, rawValue);
}

std::optional<DockCount> dockCountFromRawValue(QStringView rawValue)
{
    return caseIn(dockCounts, rawValue);
}

std::optional<LeftSideBarCount> leftSideBarCountFromRawValue(QStringView rawValue)
{
    return caseIn(leftSideBarCounts, rawValue);
}

std::optional<HotkeyPreference> hotkeyPreferenceFromRawValue(QStringView rawValue)
{
    return caseIn(hotkeyPreferences, rawValue);
}

std::optional<UnsubscribeBehavior> unsubscribeBehaviorFromRawValue(QStringView rawValue)
{
    return caseIn(unsubscribeBehaviors, rawValue);
}

std::optional<MarkReadOnPreference> markReadOnPreferenceFromRawValue(QStringView rawValue)
{
    return caseIn(markReadOnPreferences, rawValue);
}

} // namespace orvanta
