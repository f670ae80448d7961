#pragma once

#include "SupportingFiles/ShownNames.h"

#include <QLabel>
#include <QPointer>
#include <QString>

#include <optional>

namespace orvanta {

class PopoverWindowController;

// A label standing for one participant of a message. It shows a ready text,
// or the name part of an address string; holding an address, a click opens
// the address popover (Show Profile, copy) under it, and with showHover the
// label dims while the pointer is over it. Texts are shown as plain text.
//
// Each click makes a fresh popover; an earlier one closes through its own
// outside-click rule and is freed once it has faded out.
class ContactTextField : public QLabel {
public:
    explicit ContactTextField(QWidget *parent = nullptr);

    static constexpr double hoverAlpha = 0.6;
    static constexpr double dimSeconds = 0.25;

    // The popover the last click opened, while it exists.
    PopoverWindowController *popover() const { return m_popover; }
    const std::optional<QString> &email() const { return m_email; }
    bool showHover() const { return m_showHover; }

    // Shows text as it is; the field no longer opens a popover.
    void setFromString(const QString &text, bool showHover = false);
    // Shows the display name of an address string ("Jane" <jane@x.org>) and
    // opens that address's popover on a click.
    void setFromEmail(const QString &email, bool showHover = false);
    // The text shown, elided at the right to width: of a name, only the name
    // is elided, and the real address beside it stays whole.
    QString elidedText(const QFontMetrics &metrics, int width) const;

    // For a row being reused: no address and no popover; the text and the
    // hover flag stay until the next set.
    void prepareForReuse();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    bool openPopover();

    QPointer<PopoverWindowController> m_popover;
    std::optional<QString> m_email;
    // The name shown for m_email.
    ShownName m_name;
    bool m_showHover = false;
};

} // namespace orvanta
