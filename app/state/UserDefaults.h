#pragma once

#include <QSettings>

#include <memory>

namespace orvanta::app {

// The application's user defaults: a new settings object per use, on the
// calling thread (QSettings is reentrant, not thread-safe). Objects of one
// process see each other's writes at once.
inline std::unique_ptr<QSettings> userDefaults()
{
    return std::make_unique<QSettings>(QStringLiteral("Orvanta"), QStringLiteral("Orvanta"));
}

} // namespace orvanta::app
