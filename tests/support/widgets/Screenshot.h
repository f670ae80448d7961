#pragma once

#include <QString>

class QWidget;

namespace orvanta::test {

// Writes what the widget shows to "<name>.png" in the folder named by
// ORVANTA_SCREENSHOT_DIR; does nothing when it is not set. Returns the path
// written, or an empty text.
QString saveScreenshot(QWidget *widget, const QString &name);

} // namespace orvanta::test
