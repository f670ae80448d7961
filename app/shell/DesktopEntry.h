#pragma once

#include <QString>

namespace orvanta {

// The desktop entry that makes the desktop hand "orvanta:" and "mailto:"
// links to this program: "orvanta.desktop" in $XDG_DATA_HOME/applications,
// its Exec line naming this executable with the link as its argument.
class DesktopEntry {
public:
    // The entry's text for the executable.
    static QString text(const QString &executable);
    // Writes the entry when it is missing or differs from text() in any way
    // (another executable, an older entry); true when it is in place
    // afterwards. Failures are logged.
    static bool install(const QString &executable);
    static QString path();
};

} // namespace orvanta
