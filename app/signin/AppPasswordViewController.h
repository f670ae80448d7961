#pragma once

#include "kit/ViewController.h"

#include <QString>

class QLabel;

namespace orvanta {

class Button;
class PopoverWindowController;

// The panel that tells the user a provider wants an app password for its
// mail: a title, an explanation, a button that opens the provider's help page
// (then closes the panel) and one that only closes it. It knows nothing of
// providers; the account form passes the texts and the address. Main thread.
class AppPasswordViewController : public ViewController {
public:
    AppPasswordViewController(QString title, QString description, QString buttonString, QString url);
    ~AppPasswordViewController() override;

    static constexpr int width = 500;
    static constexpr int height = 340;

    // A new panel in a new popover, which replaces the class-level one; shown
    // centred on the active window, else made and kept but not shown.
    static void show(const QString &title, const QString &description, const QString &buttonString, const QString &url);
    // The popover of the last show; null before the first.
    static PopoverWindowController *popover();

    const QString &titleString() const { return m_titleString; }
    const QString &descriptionString() const { return m_descriptionString; }
    const QString &buttonString() const { return m_buttonString; }
    const QString &url() const { return m_url; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *descriptionLabel() const { return m_descriptionLabel; }
    Button *createPasswordButton() const { return m_createPasswordButton; }
    Button *continueButton() const { return m_continueButton; }

    // Opens the help page when it is a web address, then closes the panel.
    void createPasswordButtonPressed();
    void continueButtonPressed();

protected:
    void viewDidLoad() override;

private:
    static void closePopover();

    const QString m_titleString;
    const QString m_descriptionString;
    const QString m_buttonString;
    const QString m_url;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_descriptionLabel = nullptr;
    Button *m_createPasswordButton = nullptr;
    Button *m_continueButton = nullptr;
};

} // namespace orvanta
