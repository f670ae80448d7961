#pragma once

#include <QString>

#include <functional>

namespace orvanta::app {

// The key-value record that throttles update checks.
inline const QString checkUpdatesKey = QStringLiteral("check-updates");
inline const QString helpCenterURL = QStringLiteral("https://help.orvanta.invalid/");
// The product's home page; the default signatures link to it.
inline const QString productWebsiteURL = QStringLiteral("https://www.orvanta.invalid/");
// The main window's frame, saved at quit and restored when it is made.
inline const QString oldFrameName = QStringLiteral("oldFrame");
// The staging switch is offered only where this file exists, in
// applicationSupportPath().
inline const QString stagingMarkerFileName = QStringLiteral("stagingPrivilegesEnabled.json");

// Where feedback goes: the user default "supportAddress", else ours.
QString supportAddress();
// The onboarding's introduction page: the account web base (the staging one
// in staging mode) followed by "onboarding/intro".
QString introVideoURL();

inline constexpr double leftSideBarCollapsedWidth = 78;
inline constexpr double leftSideBarMinimumWidth = 155;
inline constexpr double leftSideBarMaximumWidth = 260;

// The local store's data folder followed by "/"; creates nothing.
QString applicationSupportPath();

// Runs closure on the main thread later, in the order given; returns at once.
void main(std::function<void()> closure);
// Runs closure on a high-priority pool (the library's highPriority()), never
// on the main thread; returns at once. The library's background() is the
// low-priority one. When the application object goes, every closure handed
// over before runs, as the library's queues and pools settle at exit.
void background(std::function<void()> closure);
// Runs closure on the main thread once seconds have passed on the time
// source, as the library's delay() does (whole nanoseconds; zero, negative
// and not-a-number as soon as possible; huge values clamped).
void delay(double seconds, std::function<void()> closure);

} // namespace orvanta::app
