#include "popovers/ContactTextField.h"

#include "SupportingFiles/EmailAddressHelpers.h"
#include "kit/PopoverWindowController.h"
#include "kit/ViewAlpha.h"
#include "popovers/ContactPopoverViewController.h"
#include "state/AppGlobals.h"

#include <QFontMetrics>
#include <QMouseEvent>

#include <algorithm>

namespace orvanta {

ContactTextField::ContactTextField(QWidget *parent)
    : QLabel(parent)
{
    // Addresses and names come from mail: never markup.
    setTextFormat(Qt::PlainText);
}

void ContactTextField::setFromString(const QString &text, bool showHover)
{
    m_email.reset();
    m_name = {};
    m_showHover = showHover;
    setText(text);
}

void ContactTextField::setFromEmail(const QString &email, bool showHover)
{
    m_email = email;
    m_name = shownSender(email);
    m_showHover = showHover;
    setText(m_name.text());
}

QString ContactTextField::elidedText(const QFontMetrics &metrics, int width) const
{
    // The whole text, also after a caller set an elided one.
    const QString shown = m_email ? m_name.text() : text();
    if (!m_email || metrics.horizontalAdvance(shown) <= width)
        return metrics.elidedText(shown, Qt::ElideRight, width);
    const QString suffix = m_name.addressSuffix();
    const int nameWidth = std::max(0, width - metrics.horizontalAdvance(suffix));
    return m_name.text(metrics.elidedText(m_name.name, Qt::ElideRight, nameWidth));
}

void ContactTextField::prepareForReuse()
{
    m_email.reset();
    m_popover = nullptr;
}

void ContactTextField::enterEvent(QEnterEvent *event)
{
    QLabel::enterEvent(event);
    if (m_showHover)
        kit::animateAlpha(this, hoverAlpha, dimSeconds);
}

void ContactTextField::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    if (m_showHover)
        kit::animateAlpha(this, 1.0, dimSeconds);
}

void ContactTextField::mousePressEvent(QMouseEvent *event)
{
    QLabel::mousePressEvent(event);
    // Taken here: a press going on to the window would count as a click
    // outside the popover just opened.
    if (event->button() == Qt::LeftButton && openPopover())
        event->accept();
}

bool ContactTextField::openPopover()
{
    // A field that is not in a window is its own top level.
    if (!m_email || isWindow() || !window()->isVisible())
        return false;
    const QString address = extractEmailString(*m_email);
    // The completion closes the popover the field holds when it runs.
    auto *content = new ContactPopoverViewController(address, [field = QPointer<ContactTextField>(this)] {
        if (field && field->m_popover)
            field->m_popover->close();
    });
    if (PopoverWindowController *earlier = m_popover) {
        // Normally already closing by its outside-click rule; freed once faded.
        if (!earlier->isClosing())
            earlier->close();
        app::delay(PopoverWindowController::closeSeconds + 0.1,
            [earlier = QPointer<PopoverWindowController>(earlier)] { delete earlier.data(); });
    }
    m_popover = new PopoverWindowController(content, true, 5.0, false, this);
    const QSize size = content->preferredSize(width());
    m_popover->showRelativeTo(this, window(), size.height(), size.width());
    return true;
}

} // namespace orvanta
