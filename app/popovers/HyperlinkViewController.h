#pragma once

#include "kit/ViewController.h"
#include "kit/WidthConstraint.h"

#include <QString>

class QLineEdit;

namespace orvanta {

class Button;
class DesignableView;

// What the link editor tells its opener; the opener applies the result and
// closes the pop-over.
class HyperlinkViewControllerDelegate {
public:
    virtual ~HyperlinkViewControllerDelegate() = default;
    // After OK or Return, with the address the typed text normalises to.
    virtual void hyperlinkEntered(const QString &address) = 0;
    // After Remove.
    virtual void hyperlinkRemoved() = 0;
};

// The link editor ("ThreadDetail"/"hyperlinkViewController"): one line with
// the address field, OK and Remove. It never touches the document and never
// closes its pop-over after OK or Remove; Escape closes it (the pop-over's
// own rule) without a word to the delegate. Made anew for every opening.
class HyperlinkViewController : public ViewController {
public:
    explicit HyperlinkViewController(QObject *parent = nullptr);

    static QString storyboard() { return QStringLiteral("ThreadDetail"); }
    static QString identifier() { return QStringLiteral("hyperlinkViewController"); }
    // Registers the scene with the controller factory, once.
    static void registerController();

    // The text as a link address, the first rule that matches, on the text
    // exactly as typed: a mail address that says "mailto" (any case) as is;
    // another mail address after "mailto:"; "tel:..." as is; "http://..."
    // or "https://..." of at least 8 characters as is (exact case); anything
    // else, the empty text too, after "http://".
    static QString normalizedLink(const QString &text);

    HyperlinkViewControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(HyperlinkViewControllerDelegate *delegate) { m_delegate = delegate; }
    // The address of the link being edited; empty for a new link.
    const QString &url() const { return m_url; }
    void setUrl(const QString &url) { m_url = url; }

    DesignableView *backgroundView();
    QLineEdit *textField();
    Button *okButton();
    Button *removeButton();
    kit::WidthConstraint &removeButtonWidthConstraint() { return m_removeWidth; }

    // Normalises the text and hands it to the delegate.
    void enterLink(const QString &text);
    void okButtonPressed();
    void removeButtonPressed();

    // Brings the panel forward, focuses the field 0.2 s later, and shows an
    // existing link's address with the Remove button 30 wide.
    void viewDidAppear() override;

    static constexpr int height = 30;
    static constexpr int removeButtonWidth = 30;

protected:
    QWidget *loadView() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    HyperlinkViewControllerDelegate *m_delegate = nullptr;
    QString m_url;
    DesignableView *m_background = nullptr;
    QLineEdit *m_field = nullptr;
    Button *m_ok = nullptr;
    Button *m_remove = nullptr;
    kit::WidthConstraint m_removeWidth;
};

} // namespace orvanta
