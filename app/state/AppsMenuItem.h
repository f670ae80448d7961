#pragma once

#include <QPixmap>
#include <QString>
#include <QStringView>

#include <optional>

namespace orvanta {

// The web apps of the apps menu, in declaration order; the menu lists them
// in its own order.
enum class AppsMenuItem { teamAnalytics, campaigns };

// "teamAnalytics" or "campaigns".
QString rawValue(AppsMenuItem item);
// The item of exactly that raw value (case counts); none for any other text.
std::optional<AppsMenuItem> appsMenuItem(QStringView rawValue);
// The title the menu shows.
QString title(AppsMenuItem item);
// The name of the menu's icon image, and the image itself.
QString iconName(AppsMenuItem item);
QPixmap icon(AppsMenuItem item);

// What the apps panel's prompt says when the app needs a team first.
struct AppsPromptTexts {
    QString header;
    QString body;
    QString button;
};
AppsPromptTexts promptTexts(AppsMenuItem item);

} // namespace orvanta
