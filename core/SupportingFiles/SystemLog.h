#pragma once

#include <QLoggingCategory>

namespace orvanta {

// The system log: plain-text lines for developers, never posted anywhere.
// Failures that reach no caller are written here at warning level; neutral
// notes at info level.
const QLoggingCategory &systemLog();

} // namespace orvanta
