#pragma once

#include <QString>

class QWidget;

namespace orvanta {

// A window's frame kept in the user defaults under a name ("oldFrame"), to
// put it back at the next launch. Where the window system places windows
// itself (Wayland), only the size is restored.
class WindowFrames {
public:
    static void save(const QWidget *window, const QString &name);
    // Whether a saved frame was found and applied.
    static bool restore(QWidget *window, const QString &name);
};

} // namespace orvanta
