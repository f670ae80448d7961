/*
 * Ties the two entries of the apps menu to their raw text, title, icon and team prompt, and turns
 * raw text back into an item. Nothing is stored: the reverse lookup compares its input with what
 * rawValue() returns, so the two directions can't drift apart.
 */
#include "state/AppsMenuItem.h"

#include "kit/NamedImage.h"

namespace orvanta {

QString rawValue(AppsMenuItem item)
{
    switch (item) {
    case AppsMenuItem::teamAnalytics:
        return QStringLiteral("teamAnalytics");
    case AppsMenuItem::campaigns:
        return QStringLiteral("campaigns");
    }
    return {};
}

std::optional<AppsMenuItem> appsMenuItem(QStringView rawValue)
{
    // A new item has to be added to this list as well, or its raw text is never found.
    for (AppsMenuItem item : { AppsMenuItem::teamAnalytics, AppsMenuItem::campaigns }) {
        // The parameter hides the function of the same name, so the call has to name the
        // namespace.
        if (rawValue == orvanta::rawValue(item))
            return item;
    }
    return std::nullopt;
}

QString title(AppsMenuItem item)
{
    switch (item) {
    case AppsMenuItem::teamAnalytics:
        return QStringLiteral("Team Analytics");
    case AppsMenuItem::campaigns:
        return QStringLiteral("Campaigns");
    }
    return {};
}

QString iconName(AppsMenuItem item)
{
    switch (item) {
    case AppsMenuItem::teamAnalytics:
        return QStringLiteral("AnalyticsIcon-Green");
    case AppsMenuItem::campaigns:
        return QStringLiteral("mailMergeIcon");
    }
    return {};
}

QPixmap icon(AppsMenuItem item)
{
    return kit::namedImage(iconName(item));
}

AppsPromptTexts promptTexts(AppsMenuItem item)
{
    // The three texts fill header, body and button by position.
    switch (item) {
    case AppsMenuItem::teamAnalytics:
        return { QStringLiteral("See how your team's emails perform"),
            QStringLiteral("Start a team to compare open and reply rates across everyone's outreach."),
            QStringLiteral("Create a Team") };
    case AppsMenuItem::campaigns:
        return { QStringLiteral("Send campaigns together"),
            QStringLiteral("Start a team to share campaigns and follow how everyone's sends perform."),
            QStringLiteral("Create a Team") };
    }
    return {};
}

} // namespace orvanta
