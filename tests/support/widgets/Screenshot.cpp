/*
 * Grabs a widget into a PNG file when an environment variable names a folder; a folder or file
 * that cannot be written becomes a non-fatal test failure and an empty path, so the test goes on.
 */
#include "support/widgets/Screenshot.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace orvanta::test {

QString saveScreenshot(QWidget *widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return {};
    if (!QDir().mkpath(folder)) {
        ADD_FAILURE() << "Cannot create the screenshot folder " << folder.toStdString();
        return {};
    }
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    if (!widget->grab().save(path)) {
        ADD_FAILURE() << "Cannot write the screenshot " << path.toStdString();
        return {};
    }
    return path;
}

} // namespace orvanta::test
