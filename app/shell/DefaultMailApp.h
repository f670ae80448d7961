#pragma once

#include <QString>

namespace orvanta {

// The desktop's handler of "mailto:" links, through xdg-mime. Registering
// keeps the handler it replaces in the user defaults ("previousMailHandler");
// unregistering puts that one back, and with none kept changes nothing.
// A missing or failing xdg-mime is logged; nothing changes then.
class DefaultMailApp {
public:
    static inline const QString desktopFileName = QStringLiteral("orvanta.desktop");

    explicit DefaultMailApp(QString program = QStringLiteral("xdg-mime"));

    void registerDefault(bool on) const;
    // Whether the desktop names our entry (in any letter case).
    bool isDefault() const;

private:
    // The default handler's desktop file; empty when none or xdg-mime failed.
    QString currentHandler() const;
    bool setHandler(const QString &desktopFile) const;

    QString m_program;
};

} // namespace orvanta
