#pragma once

#include <QString>

#include <functional>

class QUrl;

namespace orvanta::kit {

// Opens a file the program wrote (a download) with the desktop's handler for
// its type. Files come from mail, which is hostile: only a regular file,
// never a symbolic link, is opened, and a file that could run (a program, a
// script, a shared library, a desktop launcher, an installer or archive the
// desktop would start, told by its name and by its contents, each asked on
// its own) is not opened: its folder is, so the user sees it saved. True
// when something was handed to the desktop. Main thread.
bool openLocalFile(const QString &path);

// Whether the file's type by name or by contents is one that could run.
bool isLaunchableFile(const QString &path);

// What hands a local URL to the desktop; QDesktopServices::openUrl unless a
// test replaced it. An empty function puts the desktop's back.
using LocalFileOpener = std::function<bool(const QUrl &url)>;
void setLocalFileOpener(LocalFileOpener opener);

} // namespace orvanta::kit
