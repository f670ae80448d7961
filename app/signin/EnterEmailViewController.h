#pragma once

#include "kit/ViewController.h"

#include "IMAP/MailProviderType.h"

#include <optional>

namespace orvanta {

class Button;
class TextField;

// Asks for the address of a mailbox on any IMAP server before the custom
// account form, which takes this step's place in its window. Return in the
// field is Continue.
class EnterEmailViewController : public ViewController {
public:
    // Set by the provider chooser once the step is shown.
    std::optional<MailProviderType> provider;

    TextField *emailTextField() const { return m_email; }
    Button *continueButton() const { return m_continue; }

    void viewDidAppear() override;
    void continueButtonPressed();
    void cancelButtonPressed();

protected:
    void viewDidLoad() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TextField *m_email = nullptr;
    Button *m_continue = nullptr;
    Button *m_cancel = nullptr;
};

} // namespace orvanta
